#pragma once
// Writes a language definition file for a test: every section of the program's
// file, in its order, with `entries` entries each, whose texts (and optional
// key lines) a function of the section and entry number gives. The file
// appears whole (a temporary file renamed): test programs running side by side
// write it to the same place, and one must never read another's half-written file.
#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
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
  const std::string temporal = path + ".tmp" + std::to_string(std::random_device()());
  std::ofstream f(temporal, std::ios::binary | std::ios::trunc);
  f << "[Idiomas]\n\"English|eng\"\nFINIDIOMA\n";
  for (const char* s : kSections) {
    f << "\n[" << s << "]\nnumero=" << entries << "\n";
    for (int n = 0; n < entries; ++n) {
      const LanguageEntry e = entry(s, n);
      if (!e.key.empty()) f << e.key << "=\n";
      f << "\"" << e.text << "\"\nFINIDIOMA\n";
    }
  }
  f.close();
  std::rename(temporal.c_str(), path.c_str());
}

}  // namespace testenv
