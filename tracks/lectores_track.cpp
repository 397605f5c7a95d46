#include "tracks/lectores_track.h"

#include <vector>

#include "core/filenames.h"

namespace {

struct Lector {
  DString extensiones;
  TLectorTrack lector;
};

std::vector<Lector>& Lectores() {
  static std::vector<Lector> lectores;
  return lectores;
}

}  // namespace

void Registra_Lector_Track(const char* extensiones, TLectorTrack lector) {
  Lectores().insert(Lectores().begin(), Lector{DString(extensiones), lector});
}

TLectorTrack Lector_Track(const char* fichero) {
  for (const Lector& l : Lectores())
    if (HasExtensionIn(fichero, l.extensiones.Text())) return l.lector;
  return nullptr;
}
