#include "raster/rutas_mapa.h"

#include <algorithm>
#include <vector>

#include "core/filenames.h"
#include "platform/files.h"
#include "raster/mapa.h"
#include "services/formatos_fichero.h"

std::string Ruta_Normalizada(const char* ruta) {
  const std::string texto(ruta);
  const bool absoluta = !texto.empty() && (texto[0] == '/' || texto[0] == '\\');
  std::vector<std::string> partes;
  std::string parte;
  auto cierra = [&]() {
    if (parte.empty() || parte == ".") {
    } else if (parte == ".." && !partes.empty() && partes.back() != "..") {
      partes.pop_back();
    } else if (!(parte == ".." && absoluta)) {
      partes.push_back(parte);
    }
    parte.clear();
  };
  for (char c : texto) {
    if (c == '/' || c == '\\') cierra();
    else parte.push_back(c);
  }
  cierra();
  std::string out = absoluta ? "/" : "";
  for (size_t i = 0; i < partes.size(); ++i) out += (i > 0 ? "/" : "") + partes[i];
  return out;
}

namespace {

// Whether `destino` lies inside the folder `carpeta` (both normalised; an empty
// folder is the working folder, "/" the root).
bool Dentro_De(const std::string& carpeta, const std::string& destino) {
  if (carpeta.empty()) return destino.compare(0, 2, "..") != 0 && !destino.empty() && destino[0] != '/';
  return destino.size() > carpeta.size() + 1 && destino.compare(0, carpeta.size(), carpeta) == 0 &&
         (carpeta == "/" || destino[carpeta.size()] == '/');
}

// Whether a part of `ruta` that `base` does not share begins with '.': a hidden
// folder or file of the user (~/.ssh, ~/.config) is never what a map shows,
// while a map that itself lives under a hidden folder may name its neighbours.
bool Parte_Oculta(const std::string& base, const std::string& ruta) {
  auto partes = [](const std::string& texto) {
    std::vector<std::string> out;
    size_t inicio = 0;
    while (inicio <= texto.size()) {
      const size_t fin = std::min(texto.find('/', inicio), texto.size());
      out.push_back(texto.substr(inicio, fin - inicio));
      inicio = fin + 1;
    }
    return out;
  };
  const std::vector<std::string> b = partes(base), r = partes(ruta);
  size_t comun = 0;
  while (comun < b.size() && comun < r.size() && b[comun] == r[comun]) ++comun;
  for (size_t i = comun; i < r.size(); ++i)
    if (!r[i].empty() && r[i][0] == '.' && r[i] != "." && r[i] != "..") return true;
  return false;
}

std::string Real(const std::string& ruta) { return platform::RealPathNarrow(ruta.empty() ? "." : ruta.c_str()); }

// An image outside the map's folder tree is taken when it is what a user's own
// map names: a plain, readable image file in no hidden folder, whether named or
// reached through links. A link to such a file is taken as the file itself.
bool Imagen_Exterior(const std::string& carpeta, const std::string& destino) {
  const std::string real = Real(destino);
  if (real.empty() || platform::GetPathKind(real.c_str(), false) != platform::PathKind::kFile) return false;
  if (!Es_Imagen_Mapa(destino.c_str()) || !Es_Imagen_Mapa(real.c_str()) || !platform::CanReadNarrow(real.c_str()))
    return false;
  return !Parte_Oculta(carpeta, destino) && !Parte_Oculta(Real(carpeta), real);
}

enum class Veredicto { kDentro, kFuera, kEnlaceFuera, kNoFichero };

// Where a normalised path named by a map leads, against the map's folder. A
// path that is not there yet (an image still to come, a package member) is
// judged by its text alone.
Veredicto Juzga(const std::string& carpeta, const std::string& destino) {
  if (!Dentro_De(carpeta, destino)) return Veredicto::kFuera;
  const platform::PathKind tipo = platform::GetPathKind(destino.c_str(), false);
  if (tipo == platform::PathKind::kNone) return Veredicto::kDentro;
  if (tipo == platform::PathKind::kOther || platform::GetPathKind(destino.c_str(), true) == platform::PathKind::kOther)
    return Veredicto::kNoFichero;
  // A link may lead out of the tree its name lies in (a downloaded map can
  // bring links too).
  const std::string real = Real(destino), real_carpeta = Real(carpeta);
  if (real.empty() || real_carpeta.empty() || !Dentro_De(real_carpeta, real)) return Veredicto::kEnlaceFuera;
  return Veredicto::kDentro;
}

bool Resuelve(const char* referencia, const DString& ruta, DString& out, DString& error, bool imagen) {
  const std::string carpeta = Ruta_Normalizada(DirectoryOf(referencia).Text());
  std::string destino;
  if (HasDriveLetter(ruta.Text())) {
    destino = Ruta_Normalizada(JoinPath(carpeta.c_str(), FileNameOf(ruta.Text()).Text()).Text());
  } else if (IsAbsolutePath(ruta.Text())) {
    destino = Ruta_Normalizada(ruta.Text());
  } else {
    destino = Ruta_Normalizada(JoinPath(carpeta.c_str(), ruta.Text()).Text());
  }
  const Veredicto v = Juzga(carpeta, destino);
  if (v == Veredicto::kDentro || (imagen && v != Veredicto::kNoFichero && Imagen_Exterior(carpeta, destino))) {
    out = destino.c_str();
    return true;
  }
  switch (v) {
    case Veredicto::kNoFichero: error = "The map file names something that is not a file: "; break;
    case Veredicto::kEnlaceFuera: error = "The map file names a link that leads outside its folder: "; break;
    default:
      error = imagen ? "The map file names a file outside its folder that is no plain image file: "
                     : "The map file names a file outside its folder: ";
      break;
  }
  error.Append(ruta);
  return false;
}

}  // namespace

// A file named inside a map file may lie anywhere in the map file's folder tree,
// nowhere else: a downloaded map must not pull other files of the user into the
// session, nor reach out of its tree through a link or open a device. A
// drive-letter path from a foreign file is taken by its file name in that folder.
bool TMapa::Resuelve_Ruta_Interna(const char* referencia, const DString& ruta, DString& out, DString& error) {
  return Resuelve(referencia, ruta, out, error, false);
}

bool TMapa::Resuelve_Ruta_Imagen(const char* referencia, const DString& ruta, DString& out, DString& error) {
  return Resuelve(referencia, ruta, out, error, true);
}
