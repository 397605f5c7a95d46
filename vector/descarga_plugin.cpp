/*
 * Downloads a URL for a raster plug-in, into a file or into memory the plug-in supplies. The
 * plug-in calls the static Descarga through the record, passing back its context; that function
 * checks the request, clears the answers and hands over to the member function, which sets the
 * limits, runs the transfer and fills the answers in.
 */
#include "vector/descarga_plugin.h"

#include <algorithm>
#include <cstring>

#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/shared_library.h"
#include "services/http.h"
#include "vector/lista_plugins.h"
#include "vector/texto_plugin.h"

namespace {

// Copies at most size - 1 bytes of `texto` into a field, whole characters, and terminates it.
template <std::size_t N>
void Copia(char (&campo)[N], const DString& texto) {
  // With an 8-byte field, a two-byte character starting at the seventh byte is left out whole, and
  // 6 bytes are copied before the terminator.
  const std::size_t n = platform::Utf8CutBytes(texto.Text(), static_cast<std::size_t>(texto.Length()), N - 1);
  std::memcpy(campo, texto.Text(), n);
  campo[n] = '\0';
}

}  // namespace

TServicioDescargaHost::TServicioDescargaHost(const plugin_abi::TRasterPlugIn& raster) : raster_(raster) {
  record_.size = sizeof record_;
  record_.Descarga = &TServicioDescargaHost::Descarga;
  // The record points back at this object, so the object must stay alive at the same address while
  // a plug-in can call it.
  record_.contexto = this;
}

int32_t TServicioDescargaHost::Descarga(void* contexto, plugin_abi::TPeticionDescargaPlugIn* p) {
  // A request shorter than this program's has no room for the answers.
  if (contexto == nullptr || p == nullptr || p->size < static_cast<int32_t>(sizeof *p)) return 0;
  p->nombre_servidor[0] = p->tipo_contenido[0] = p->error[0] = '\0';
  p->longitud = 0;
  DString error;
  bool ok = false;
  // No exception may cross into the plug-in, whose code may be built with another runtime; it
  // becomes an error text and a 0.
  try {
    ok = static_cast<TServicioDescargaHost*>(contexto)->Descarga(*p, error);
  } catch (...) {
    error = "Out of memory";
    ok = false;
  }
  if (!ok) Copia(p->error, error.IsEmpty() ? DString("Download failed") : error);
  return ok ? 1 : 0;
}

bool TServicioDescargaHost::Descarga(plugin_abi::TPeticionDescargaPlugIn& p, DString& error) {
  if (p.url == nullptr) {
    error = "No URL to download";
    return false;
  }
  HttpConnection conexion;
  conexion.agent_name = kAgente;
  conexion.SetCaBundle(autoridades_.Text());
  conexion.SetMemoryLimit(max_memoria_);
  conexion.SetFileLimit(max_fichero_);
  TMonitorProc* monitor = TMonitorProcessPlugInPriv::Monitor_De(p.progreso);
  if (p.a_fichero != 0) {
    const TFormatMapaPlugIn* plugin = ListaPlugIns().PlugIn(raster_.indice_plugin);
    const char* fichero = p.fichero != nullptr ? p.fichero : "";
    // The plug-in names the file: only one in its own private folder, so a
    // name it relays from a server cannot reach the user's files.
    if (plugin == nullptr || plugin->carpeta_temporal.IsEmpty() ||
        !platform::IsNewOrPlainFileIn(plugin->carpeta_temporal.Text(), fichero)) {
      error = "The download file is outside the plug-in's temporary folder: ";
      error += fichero;
      return false;
    }
    DString nombre, tipo;
    if (!conexion.GetToFile(p.url, fichero, error, monitor, &nombre, &tipo)) return false;
    Copia(p.nombre_servidor, nombre);
    Copia(p.tipo_contenido, tipo);
    platform::FileStatus estado;
    // The length is taken from the file on disk; if its status can't be read it stays 0 and the
    // download still succeeds.
    if (platform::GetFileStatus(fichero, &estado)) p.longitud = estado.size;
    return true;
  }
  DString respuesta;
  int largo = 0;
  if (!conexion.GetToMemory(p.url, respuesta, error, monitor, &largo)) return false;
  p.longitud = largo;
  // The length reported is the whole response's, even when less is copied: 5000 bytes for a
  // 4096-byte buffer give 5000 and a copy of 4096, without a terminator. A negative size counts as
  // 0.
  const int copiar = std::min(largo, std::max(0, p.tamano_memoria));
  if (copiar > 0 && p.memoria != nullptr) std::memcpy(p.memoria, respuesta.Text(), static_cast<std::size_t>(copiar));
  return true;
}
