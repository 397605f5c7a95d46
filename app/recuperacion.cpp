#include "app/recuperacion.h"

#include <string>
#include <utility>

#include "core/filenames.h"
#include "elements/elemento_gps.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "services/fichero.h"
#include "services/registra.h"

namespace {

// The extension of the copy and the title of one never saved, by kind; null
// for a kind that has no copy.
const char* Extension(const TElementoGPS& e, const char*& titulo) {
  switch (e.Tipo()) {
    case kTipoBalizas: titulo = "Waypoints"; return "gpx";
    case kTipoRuta: titulo = "Route"; return "rte";
    case kTipoTrack: titulo = "Track"; return "trk";
    default: return nullptr;
  }
}

void Registra(const DString& linea) { LogGlobal(linea.Text()); }

}  // namespace

TRecuperacion::TRecuperacion(std::string carpeta) : carpeta_(std::move(carpeta)) {}

std::string TRecuperacion::Carpeta() { return platform::UserFolder() + "recovery/"; }

bool TRecuperacion::Guarda(TElementoGPS& elemento) {
  const DString original = elemento.Tiene_Flag(kFlagSinFichero) ? DString() : elemento.Nombre();
  const DString nombre = original.IsEmpty() ? DString("(never saved)") : original;
  const char* titulo = nullptr;
  const char* extension = Extension(elemento, titulo);
  DString error;
  if (extension == nullptr) {
    error = "no recovery copy for this kind of element";
  } else if (!DirectoryExists(carpeta_.c_str()) && !platform::CreateDirectoryNarrow(carpeta_.c_str())) {
    error = DString("the folder ") + carpeta_.c_str() + " could not be made";
  }
  if (!error.IsEmpty()) {
    Registra(DString("Unsaved edits not kept: ") + nombre + ": " + error);
    return false;
  }
  // A new name in the folder: the copies of earlier ends stay.
  const DString base = original.IsEmpty() ? DString(titulo) : FileTitleOf(original.Text());
  DString copia;
  for (int n = 1;; ++n) {
    copia = JoinPath(carpeta_.c_str(), base.Text());
    if (n > 1) copia += DString("-") + std::to_string(n).c_str();
    copia += DString(".") + extension;
    if (!FileExists(copia.Text())) break;
  }
  if (!elemento.Guarda_Como(copia.Text(), error, nullptr)) {
    Registra(DString("Unsaved edits not kept: ") + nombre + ": " + error);
    return false;
  }
  Registra(DString("Unsaved edits kept for recovery: ") + nombre + " in " + copia);
  escritas_.push_back({copia, original});
  return true;
}

bool TRecuperacion::Cierra() {
  if (escritas_.empty()) return true;
  std::vector<TCopiaRecuperacion> todas = Pendientes();
  todas.insert(todas.end(), escritas_.begin(), escritas_.end());
  TFicheroQJX f;
  bool ok = f.Abre(Lista().c_str(), TFicheroQJX::kWrite | TFicheroQJX::kText | TFicheroQJX::kSafeSave);
  f.SetSeparator(0);
  // One copy a line: its path, a tab, the element's own file.
  for (const TCopiaRecuperacion& c : todas) {
    if (!ok) break;
    f.WriteText(c.copia + "\t" + c.original + "\n");
  }
  ok = ok && !f.HasError();
  const DString error = f.ErrorText();
  ok = f.Close() && ok;
  if (!ok) Registra(DString("The list of recovery copies was not written: ") + Lista().c_str() + ": " + error);
  escritas_.clear();
  return ok;
}

std::vector<TCopiaRecuperacion> TRecuperacion::Pendientes() const {
  std::vector<TCopiaRecuperacion> copias;
  if (!FileExists(Lista().c_str())) return copias;
  TFicheroQJX f;
  if (!f.Abre(Lista().c_str(), TFicheroQJX::kRead | TFicheroQJX::kText)) return copias;
  for (;;) {
    DString linea;
    f.ReadRawLine(linea);
    if (linea.IsEmpty() && f.Eof()) break;
    const std::string l(linea.Text());
    const size_t tab = l.find('\t');
    TCopiaRecuperacion c{DString(l.substr(0, tab).c_str()),
                         DString(tab == std::string::npos ? "" : l.substr(tab + 1).c_str())};
    if (!c.copia.IsEmpty() && FileExists(c.copia.Text())) copias.push_back(c);
  }
  f.Close();
  return copias;
}

void TRecuperacion::Olvida_Pendientes() const { platform::DeleteFileNarrow(Lista().c_str()); }
