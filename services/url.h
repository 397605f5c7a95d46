#pragma once
// The one builder of web-service URLs: a base taken from a host setting, a
// path, and query parameters whose values are always percent-encoded, so that
// no text from a user, a file or a server can add a parameter or change the path.
#include "core/dstring.h"

class TUrlServicio {
 public:
  // `host` as a setting holds it: a host name (with ":port" when it has one),
  // which is reached over https, or a base written with its scheme
  // ("http://host" or "https://host/folder"), kept as the user wrote it.
  // `path` is appended after one '/'.
  TUrlServicio(const char* host, const char* path);
  // Appends "?key=value" or "&key=value"; the key is ours, the value is encoded.
  TUrlServicio& Param(const char* key, const char* value);
  const DString& Text() const { return url_; }

 private:
  DString url_;
  bool query_ = false;
};

// Every byte but the unreserved ones (letters, digits, '-', '.', '_', '~')
// as "%XX".
DString Escapa_Url(const char* value);
