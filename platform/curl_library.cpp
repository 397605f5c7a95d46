/*
 * Resolves libcurl's functions at run time into a table of pointers and hands that table to
 * callers. LoadCurlLibrary opens a named library and fills the table completely or leaves it
 * empty. Curl runs it once for the process, then initialises libcurl, and keeps the outcome, good
 * or bad, for later calls.
 */
#include "platform/curl_library.h"

namespace platform {
namespace {

constexpr char kCurlNotAvailable[] = "Network library not available: ";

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
  // Every lookup runs before the one test below, so a single missing function rejects the library.
  std::string missing;
  FindFunction(library, "curl_global_init", &api->global_init, missing);
  FindFunction(library, "curl_easy_init", &api->easy_init, missing);
  FindFunction(library, "curl_easy_cleanup", &api->easy_cleanup, missing);
  FindFunction(library, "curl_easy_setopt", &api->easy_setopt, missing);
  FindFunction(library, "curl_easy_getinfo", &api->easy_getinfo, missing);
  FindFunction(library, "curl_easy_perform", &api->easy_perform, missing);
  FindFunction(library, "curl_easy_strerror", &api->easy_strerror, missing);
  FindFunction(library, "curl_easy_send", &api->easy_send, missing);
  FindFunction(library, "curl_easy_recv", &api->easy_recv, missing);
  FindFunction(library, "curl_url", &api->url, missing);
  FindFunction(library, "curl_url_cleanup", &api->url_cleanup, missing);
  FindFunction(library, "curl_url_set", &api->url_set, missing);
  FindFunction(library, "curl_url_get", &api->url_get, missing);
  FindFunction(library, "curl_free", &api->free_text, missing);
  if (missing.empty()) return true;
  *error = kCurlNotAvailable + std::string(soname) + " has no " + missing + " (too old a version?)";
  // The pointers lead into the closed library, so the table is emptied with it.
  library.Close();
  *api = CurlLibrary();
  return false;
}

const CurlLibrary* Curl(std::string* error) {
  // Made once, by whichever thread comes first, and never unloaded.
  static const LoadedCurl* const loaded = [] {
    auto* l = new LoadedCurl;
    if (LoadCurlLibrary("libcurl.so.4", l->library, &l->api, &l->error)) {
      // curl_global_init must succeed before other libcurl calls, so ready waits for it.
      l->ready = l->api.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
      if (!l->ready) l->error = std::string(kCurlNotAvailable) + "libcurl.so.4 could not be initialised";
    }
    return l;
  }();
  if (loaded->ready) return &loaded->api;
  // A failure is remembered too: later calls get the same message without another attempt.
  if (error != nullptr) *error = loaded->error;
  return nullptr;
}

}  // namespace platform
