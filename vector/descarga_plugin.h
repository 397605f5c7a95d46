#pragma once
// TServicioDescargaHost: the download service lent to the plug-in of one open
// raster image. The plug-in fills a download request and calls the service,
// which fetches the URL through the program's HTTP client into a file or into
// the plug-in's buffer.
//
// Safety: certificates are verified and https is never continued over http
// (the client's defaults); answers are capped in size; only http and https
// URLs are taken; a file is written only directly inside the private
// temporary folder the program gave the plug-in; the file name a server
// announces is handed to the plug-in as information, never used as a path.
//
// Threads: a download runs on the thread of the plug-in call that asks for it;
// several may run at once (each has a connection of its own).
#include <cstdint>

#include "core/dstring.h"
#include "vector/plugin_abi.h"

class TServicioDescargaHost {
 public:
  // The most bytes one answer may bring, in memory and into a file.
  static constexpr int64_t kMaxMemoria = 64LL << 20;
  static constexpr int64_t kMaxFichero = 1LL << 30;
  // The identification sent to servers (web-map servers expect a browser's).
  static constexpr const char* kAgente =
      "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; .NET CLR 1.1.4322)";

  // For the image whose record is `raster` (its plug-in index names the
  // plug-in, and so its temporary folder, at the time of each download).
  explicit TServicioDescargaHost(const plugin_abi::TRasterPlugIn& raster);
  TServicioDescargaHost(const TServicioDescargaHost&) = delete;
  TServicioDescargaHost& operator=(const TServicioDescargaHost&) = delete;

  plugin_abi::TServicioDescargaPlugIn* Record() { return &record_; }
  // Trusted certificate authorities (PEM file; empty: the system's).
  void Pon_Autoridades(const char* pem) { autoridades_ = pem; }
  // Lower caps on the answers than the defaults above.
  void Pon_Limites(int64_t memoria, int64_t fichero) {
    max_memoria_ = memoria;
    max_fichero_ = fichero;
  }

 private:
  static int32_t Descarga(void* contexto, plugin_abi::TPeticionDescargaPlugIn* peticion);
  bool Descarga(plugin_abi::TPeticionDescargaPlugIn& p, DString& error);

  plugin_abi::TServicioDescargaPlugIn record_;
  const plugin_abi::TRasterPlugIn& raster_;
  DString autoridades_;
  int64_t max_memoria_ = kMaxMemoria;
  int64_t max_fichero_ = kMaxFichero;
};
