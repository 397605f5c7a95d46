#pragma once
// The live tracks the fleet keeps itself while no application data model is
// installed: one track per file name, owned here, saved by the mobiles that
// record into them.
#include <memory>
#include <mutex>
#include <vector>

#include "live/servicios_movil.h"

class TTracksPropios : public TTracksModelo {
 public:
  TTracksPropios();
  ~TTracksPropios() override;
  TVolGPS* Busca_o_Crea_Track(const DString& fichero, const TPreparaTrack& prepara) override;
  bool Busca_Track(const TVolGPS* track) override;
  int Num_Tracks() const;

 private:
  mutable std::mutex cerrojo_;
  std::vector<std::unique_ptr<TVolGPS>> tracks_;
};
