#include "live/tracks_propios.h"

#include "platform/files.h"
#include "services/registra.h"
#include "tracks/vol_gps.h"

TTracksPropios::TTracksPropios() = default;
TTracksPropios::~TTracksPropios() = default;

TVolGPS* TTracksPropios::Busca_o_Crea_Track(const DString& fichero, const TPreparaTrack& prepara) {
  std::lock_guard<std::mutex> l(cerrojo_);
  for (const auto& t : tracks_)
    if (t->Nombre() == fichero) return t.get();
  auto t = std::make_unique<TVolGPS>(nullptr);
  // A live track of an earlier run of the day goes on; one that cannot be read
  // is left as it is, and nothing records over it.
  if (platform::GetFileAttributesNarrow(fichero.Text()) >= 0) {
    DString error;
    if (!t->Lee(fichero.Text(), error, nullptr)) {
      DString linea("Live track not continued: ");
      linea += fichero;
      linea += ": ";
      linea += error;
      ProgramLog().Write(linea, true);
      return nullptr;
    }
  }
  t->Pon_Nombre(fichero.Text());
  if (prepara) prepara(*t);
  tracks_.push_back(std::move(t));
  return tracks_.back().get();
}

bool TTracksPropios::Busca_Track(const TVolGPS* track) {
  std::lock_guard<std::mutex> l(cerrojo_);
  for (const auto& t : tracks_)
    if (t.get() == track) return true;
  return false;
}

int TTracksPropios::Num_Tracks() const {
  std::lock_guard<std::mutex> l(cerrojo_);
  return static_cast<int>(tracks_.size());
}
