#pragma once
// TPerfil: a workspace profile, the small text file (extension "CJT" or "PRF")
// that lists what the user had open (maps, tracks, waypoint files, routes,
// elevation models) and the part of the world the map view showed.
//
// The file: lines ending "\r\n", numbers in decimal, an empty value written as
// "VOID" so that it keeps its line. Lines in the order written (format 8):
//   1  "VOID" (the single map of the oldest form: a value here is a map entry)
//   2  T, then T track paths             3  E, then E elevation-model paths
//   4  the format version                5  south-west corner: easting, northing, zone
//   6  north-east corner, same three     7  R, then R route paths
//   8  M, then M map paths or URLs       9  text 1, text 2
//  10  W, then W waypoint-file paths    11  text 3
//  12  X, then X extra names            13  text 4
// Older versions stop earlier (see Lee); no version line is the oldest form.
//
// Reading takes whole lines (blank lines skipped, blanks around the value
// dropped): a ';' is part of a path, not a comment. A file that breaks the
// format (a count or version that is not a whole number, a file that ends
// before what its version promises) is refused with a text that says where, and
// the profile is then left empty, so a half-read profile is never loaded.
//
// Writing goes through a temporary file that replaces the target only when
// every line was written.
#include <vector>

#include "core/dstring.h"
#include "geodesy/rect_proy.h"

// One map entry of a profile.
struct TFitxPerfil {
  DString fichero;      // map file path or map URL
  int shown = 1;        // not stored in the file
  double factor = 1.0;  // not stored in the file
};

class TPerfil {
 public:
  // The newest format written; versions from here on are refused.
  static constexpr int kVersion = 8;
  static constexpr int kVersionNoSoportada = 9;
  // A profile larger than this is not one (the reader holds the file whole).
  static constexpr long long kTamanyoMaximo = 16ll << 20;

  std::vector<TFitxPerfil> mapas;
  TRectProy extension;            // south-west and north-east corners of the view
  int extension_leida = 0;        // 1 when both corners were read and accepted
  unsigned char extension_valida = 0;  // the loader zooms only when set
  std::vector<DString> tracks;
  std::vector<DString> balizas;   // waypoint files
  std::vector<DString> relieves;  // elevation models
  std::vector<DString> rutas;
  DString texto1, texto2, texto3, texto4;  // carried by the format; the program leaves them empty
  std::vector<DString> nombres_extra;      // carried by the format; left empty
  // The file this profile was read from: a drive-letter path in it is looked
  // for in that file's folder.
  DString fichero;

  // Reads a profile file. False with `error` set for another extension
  // ("Unknown file format: " and the path), a file that cannot be read
  // (language entry ZarerADE 50), a version of 9 or more (ZarerADE 49; the
  // lists before the version stay) and a file that breaks the format (the
  // profile is then emptied).
  bool Lee(const char* path, DString& error);
  // Drops the entries that no longer exist (Quita_Inexistentes), then writes
  // the profile in format 8. False with `error` set for another extension, a
  // value that holds a line break (it cannot be written as one line), or a file
  // that could not be written (ZarerADE 51; the old file stays as it was).
  bool Guarda(const char* path, DString& error);
  // Removes every map entry that is not an existing file unless it begins with
  // "http://" or "ecwp://" (exact case), and every track, waypoint-file,
  // elevation and route path that is not an existing file.
  void Quita_Inexistentes();

  void Vacia();

 private:
  class TLector;
  enum class TLectura { kBien, kVersion, kRoto };
  TLectura Lee_Lineas(TLector& lector, DString& error);
};

// The extension of a profile file ("CJT" or "PRF", any case).
bool Es_Fichero_Perfil(const char* path);
