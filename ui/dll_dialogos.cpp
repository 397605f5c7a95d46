#include "ui/dll_dialogos.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/filenames.h"
#include "elements/baliza.h"
#include "platform/codepage.h"
#include "platform/folders.h"
#include "services/config.h"
#include "services/registra.h"

namespace {

constexpr const char* kNombreDll = "dlldlg.so";
// The waypoint text goes in degrees: the library gets no header line that
// would name another coordinate system.
constexpr int kSistemaGrados = 1;

// The waypoint's text in a zero-filled buffer of the size the library expects;
// the text is cut short, at a whole character, rather than overrun it.
std::vector<char> Buffer_Baliza(const TBaliza& baliza) {
  DString texto;
  baliza.Escribe_Linea_WPT(texto, kSistemaGrados, -1, true);
  std::vector<char> buffer(kBufferDllDialogos, '\0');
  const size_t n = platform::Utf8CutBytes(texto.Text(), static_cast<size_t>(texto.Length()), buffer.size() - 1);
  std::memcpy(buffer.data(), texto.Text(), n);
  return buffer;
}

// A refused library is said in the program log, as the plug-in host says its
// refusals.
void Anota_Rechazo(const DString& path, const char* que, const std::string& motivo) {
  DString linea("Error reading waypoint dialog library: ");
  linea += path;
  linea += " Error: ";
  linea += que;
  linea += motivo.c_str();
  LogGlobal(linea.Text());
}

}  // namespace

TDllDialogos& DllDialogos() {
  static TDllDialogos dll;
  return dll;
}

bool Carga_Dll_Dialogos(TDllDialogos& dll) {
  if (dll.por_cargar) {
    dll.por_cargar = false;
    const DString carpeta =
        dll.carpeta.IsEmpty() ? DString(platform::ExecutableFolder().c_str()) : dll.carpeta;
    // Only from a known absolute folder, and only a file no one else could have
    // put or changed there: the library runs with the user's rights.
    const DString path = JoinPath(carpeta.Text(), kNombreDll);
    // The library is optional: one that is not there is not worth a line.
    if (carpeta.IsEmpty() || !FileExists(path.Text())) return false;
    std::string motivo;
    if (!platform::IsTrustedCodePath(carpeta.Text(), true, motivo)) {
      Anota_Rechazo(path, "unsafe folder: the folder ", motivo);
    } else if (!platform::IsTrustedCodePath(path.Text(), false, motivo)) {
      Anota_Rechazo(path, "unsafe file: the file ", motivo);
    } else if (!dll.modulo.Open(path.Text(), motivo)) {
      Anota_Rechazo(path, "LoadLibrary: ", motivo);
    } else {
      dll.edita = reinterpret_cast<TFuncEditWaypoint>(dll.modulo.Symbol("Func_Edit_Waypoint"));
      dll.borra = reinterpret_cast<TFuncDelWaypoint>(dll.modulo.Symbol("Func_Del_Waypoint"));
    }
  }
  return dll.edita != nullptr;
}

bool Edita_Baliza_Externa(TDllDialogos& dll, platform::WinHandle propietario, TBaliza* baliza) {
  if (baliza == nullptr || !Carga_Dll_Dialogos(dll)) return false;
  std::vector<char> buffer = Buffer_Baliza(*baliza);
  // No resource module on this system: the library draws its own dialog.
  if (dll.edita(nullptr, propietario, buffer.data()) == 0) return false;
  // The library's text may fill the buffer to its end, a character cut there.
  const size_t largo = strnlen(buffer.data(), buffer.size() - 1);
  buffer[largo == buffer.size() - 1 ? platform::Utf8WholePrefix(buffer.data(), largo) : largo] = '\0';
  const DString texto(buffer.data());
  const int datum = Config().Datum.Value();
  // Tried on a copy first: a text the library spoilt leaves the waypoint as it was.
  TBaliza prueba;
  prueba.Copia(*baliza);
  DString error;
  if (!prueba.Lee_Texto_WPT(texto, datum, error, kSistemaGrados)) return false;
  return baliza->Lee_Texto_WPT(texto, datum, error, kSistemaGrados);
}

void Envia_Baliza_Externa(TDllDialogos& dll, const TBaliza* baliza) {
  if (baliza == nullptr) return;
  Carga_Dll_Dialogos(dll);
  if (dll.borra == nullptr) return;
  const std::vector<char> buffer = Buffer_Baliza(*baliza);
  dll.borra(buffer.data());
}
