#pragma once
// Writes a language definition file for a test: every section of the program's
// file, in its order, with `entries` entries each, whose texts (and optional
// key lines) a function of the section and entry number gives.
#include <fstream>
#include <functional>
#include <string>

namespace testenv {

struct LanguageEntry {
  std::string text;
  std::string key;  // empty: no key line
};

inline void WriteLanguageFile(const std::string& path, int entries,
                              const std::function<LanguageEntry(const std::string&, int)>& entry) {
  static const char* const kSections[] = {
      "Windows",  "Printer",  "Macros",          "ZarerADE", "Competicion", "Opciones", "Menu",     "Vuelos",
      "Rutas",    "Mapas",    "Balizas",         "Comunicaciones", "Relieves", "Race",  "OLC",      "TrackServer",
      "DaviriRev", "Graphs",  "TarvoPocketComm", "Layers",   "3D",          "Fotos",    "Video",
  };
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << "[Idiomas]\n\"English|eng\"\nFINIDIOMA\n";
  for (const char* s : kSections) {
    f << "\n[" << s << "]\nnumero=" << entries << "\n";
    for (int n = 0; n < entries; ++n) {
      const LanguageEntry e = entry(s, n);
      if (!e.key.empty()) f << e.key << "=\n";
      f << "\"" << e.text << "\"\nFINIDIOMA\n";
    }
  }
}

}  // namespace testenv
