#include "tracks/lectores_track.h"

#include <vector>

#include "core/filenames.h"

namespace {

struct Lector {
  DString extensiones;
  TAdmiteTrack admite;  // null: the extensions decide
  TLectorTrack lector;
};

std::vector<Lector>& Lectores() {
  static std::vector<Lector> lectores;
  return lectores;
}

}  // namespace

void Registra_Lector_Track(const char* extensiones, TLectorTrack lector) {
  Lectores().insert(Lectores().begin(), Lector{DString(extensiones), nullptr, lector});
}

void Registra_Lector_Track_Si(TAdmiteTrack admite, TLectorTrack lector) {
  for (Lector& l : Lectores())
    if (l.admite == admite) {
      l.lector = lector;
      return;
    }
  Lectores().push_back(Lector{DString(), admite, lector});
}

TLectorTrack Lector_Track(const char* fichero) {
  for (const Lector& l : Lectores())
    if (l.admite == nullptr && HasExtensionIn(fichero, l.extensiones.Text())) return l.lector;
  for (const Lector& l : Lectores())
    if (l.admite != nullptr && l.admite(fichero)) return l.lector;
  return nullptr;
}
