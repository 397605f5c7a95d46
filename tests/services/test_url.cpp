// The one builder of web-service URLs: which scheme a host setting gets, and
// query values that can never add a parameter or change the path.
#include <gtest/gtest.h>

#include "services/url.h"

namespace {

TEST(UrlServicio, AHostNameMeansHttpsAndAWrittenSchemeIsKept) {
  struct Caso {
    const char* host;
    const char* url;
  };
  const Caso casos[] = {
      {"tracker.example.org", "https://tracker.example.org/login.php"},
      {"127.0.0.1:8443", "https://127.0.0.1:8443/login.php"},
      {"http://intranet.local/live/", "http://intranet.local/live/login.php"},
      {"https://tracker.example.org//", "https://tracker.example.org/login.php"},
      {"", "https:///login.php"},
  };
  for (const Caso& c : casos) EXPECT_STREQ(TUrlServicio(c.host, "login.php").Text().Text(), c.url) << c.host;
}

TEST(UrlServicio, EveryValueIsOneEscapedValue) {
  TUrlServicio u("h", "getbroad.php");
  u.Param("channel", "A&B=1").Param("sid", "x y+z/\xC3\xB1?#%").Param("n", "azAZ09-._~");
  EXPECT_STREQ(u.Text().Text(),
               "https://h/getbroad.php?channel=A%26B%3D1&sid=x%20y%2Bz%2F%C3%B1%3F%23%25&n=azAZ09-._~");
  EXPECT_STREQ(Escapa_Url("").Text(), "");
  EXPECT_STREQ(Escapa_Url("\r\n|").Text(), "%0D%0A%7C");
}

}  // namespace
