#include "raster/rutas_mapa.h"

#include <vector>

#include "core/filenames.h"
#include "raster/mapa.h"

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

// A file named inside a map file may lie anywhere in the map file's folder tree,
// nowhere else: a downloaded map must not pull other files of the user into the
// session. A drive-letter path from a foreign file is taken by its file name in
// that folder.
bool TMapa::Resuelve_Ruta_Interna(const char* referencia, const DString& ruta, DString& out, DString& error) {
  const std::string carpeta = Ruta_Normalizada(DirectoryOf(referencia).Text());
  std::string destino;
  if (HasDriveLetter(ruta.Text())) {
    destino = Ruta_Normalizada(JoinPath(carpeta.c_str(), FileNameOf(ruta.Text()).Text()).Text());
  } else if (IsAbsolutePath(ruta.Text())) {
    destino = Ruta_Normalizada(ruta.Text());
  } else {
    destino = Ruta_Normalizada(JoinPath(carpeta.c_str(), ruta.Text()).Text());
  }
  const bool dentro = carpeta.empty() ? destino.compare(0, 2, "..") != 0 && destino[0] != '/'
                                      : destino.size() > carpeta.size() + 1 &&
                                            destino.compare(0, carpeta.size(), carpeta) == 0 &&
                                            (carpeta == "/" || destino[carpeta.size()] == '/');
  if (!dentro) {
    error = "The map file names a file outside its folder: ";
    error.Append(ruta);
    return false;
  }
  out = destino.c_str();
  return true;
}
