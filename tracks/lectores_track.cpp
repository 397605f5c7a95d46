/*
 * Keeps a list of format and reader pairs: registering replaces or adds a pair, and a lookup finds
 * the file's format first, then the reader stored for it.
 */
#include "tracks/lectores_track.h"

#include <utility>
#include <vector>

namespace {

// Made on first use, so registering also works during static initialisation.
std::vector<std::pair<TFormato, TLectorTrack>>& Lectores() {
  static std::vector<std::pair<TFormato, TLectorTrack>> lectores;
  return lectores;
}

}  // namespace

void Registra_Lector_Track(TFormato formato, TLectorTrack lector) {
  for (auto& l : Lectores())
    if (l.first == formato) {
      l.second = lector;
      return;
    }
  Lectores().emplace_back(formato, lector);
}

TLectorTrack Lector_Track(const char* fichero) {
  const TFormatoFichero* f = Formato_Fichero(fichero, kFicheroTrack);
  if (f == nullptr) return nullptr;
  for (const auto& l : Lectores())
    if (l.first == f->formato) return l.second;
  return nullptr;
}
