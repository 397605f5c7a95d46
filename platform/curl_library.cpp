#include "platform/curl_library.h"

namespace platform {
namespace {

constexpr char kCurlNotAvailable[] = "Network library not available: ";

// The address of `name` in `library` as a function of type F; the first name
// missing is kept in `missing`.
template <class F>
void FindCurlFunction(const SharedLibrary& library, const char* name, F* function, std::string* missing) {
  *function = reinterpret_cast<F>(library.Symbol(name));
  if (*function == nullptr && missing->empty()) *missing = name;
}

struct LoadedCurl {
  SharedLibrary library;
  CurlLibrary api;
  std::string error;
  bool ready = false;
};

}  // namespace

bool LoadCurlLibrary(const char* soname, SharedLibrary& library, CurlLibrary* api, std::string* error) {
  std::string why;
  if (!library.OpenSystem(soname, why)) {
    *error = kCurlNotAvailable + why;
    return false;
  }
  std::string missing;
  FindCurlFunction(library, "curl_global_init", &api->global_init, &missing);
  FindCurlFunction(library, "curl_easy_init", &api->easy_init, &missing);
  FindCurlFunction(library, "curl_easy_cleanup", &api->easy_cleanup, &missing);
  FindCurlFunction(library, "curl_easy_setopt", &api->easy_setopt, &missing);
  FindCurlFunction(library, "curl_easy_getinfo", &api->easy_getinfo, &missing);
  FindCurlFunction(library, "curl_easy_perform", &api->easy_perform, &missing);
  FindCurlFunction(library, "curl_easy_strerror", &api->easy_strerror, &missing);
  FindCurlFunction(library, "curl_easy_send", &api->easy_send, &missing);
  FindCurlFunction(library, "curl_easy_recv", &api->easy_recv, &missing);
  FindCurlFunction(library, "curl_url", &api->url, &missing);
  FindCurlFunction(library, "curl_url_cleanup", &api->url_cleanup, &missing);
  FindCurlFunction(library, "curl_url_set", &api->url_set, &missing);
  FindCurlFunction(library, "curl_url_get", &api->url_get, &missing);
  FindCurlFunction(library, "curl_free", &api->free_text, &missing);
  if (missing.empty()) return true;
  *error = kCurlNotAvailable + std::string(soname) + " has no " + missing + " (too old a version?)";
  library.Close();
  *api = CurlLibrary();
  return false;
}

const CurlLibrary* Curl(std::string* error) {
  // Made once, by whichever thread comes first, and never unloaded.
  static const LoadedCurl* const loaded = [] {
    auto* l = new LoadedCurl;
    if (LoadCurlLibrary("libcurl.so.4", l->library, &l->api, &l->error)) {
      l->ready = l->api.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
      if (!l->ready) l->error = std::string(kCurlNotAvailable) + "libcurl.so.4 could not be initialised";
    }
    return l;
  }();
  if (loaded->ready) return &loaded->api;
  if (error != nullptr) *error = loaded->error;
  return nullptr;
}

}  // namespace platform
