#pragma once
// The HTTP library (libcurl), loaded when a run first needs the network rather
// than at every start: with its TLS, compression and name libraries it is about
// a third of what the program would map, and most runs never use it. Only the
// network units of this folder use it; its header gives the types.
#include <curl/curl.h>

#include <string>

#include "platform/shared_library.h"

namespace platform {

// The library's functions the program calls.
struct CurlLibrary {
  decltype(&::curl_global_init) global_init = nullptr;
  decltype(&::curl_easy_init) easy_init = nullptr;
  decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&::curl_easy_setopt) easy_setopt = nullptr;
  decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&::curl_easy_perform) easy_perform = nullptr;
  decltype(&::curl_easy_strerror) easy_strerror = nullptr;
  decltype(&::curl_easy_send) easy_send = nullptr;
  decltype(&::curl_easy_recv) easy_recv = nullptr;
  decltype(&::curl_url) url = nullptr;
  decltype(&::curl_url_cleanup) url_cleanup = nullptr;
  decltype(&::curl_url_set) url_set = nullptr;
  decltype(&::curl_url_get) url_get = nullptr;
  decltype(&::curl_free) free_text = nullptr;
};

// The system's library, loaded and prepared by the first call of the process
// and kept to its end (a transfer on another thread may outlive any owner).
// Null when it cannot be used, with *error (when given) set to "Network
// library not available: " and the reason.
const CurlLibrary* Curl(std::string* error = nullptr);

// Loads the library of the given name into `library` and finds every function
// of `api` in it; false with the same kind of message. Curl() loads the
// system's; any other name is for checking the messages.
bool LoadCurlLibrary(const char* soname, SharedLibrary& library, CurlLibrary* api, std::string* error);

}  // namespace platform
