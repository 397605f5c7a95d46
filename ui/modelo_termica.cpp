#include "ui/modelo_termica.h"

#include "core/vectores.h"
#include "geodesy/distancias.h"

void TModeloTermica::Paso(double rumbo, int sentido, double vario) {
  const double anterior = angulo_;
  const double mates = AngleFromNorth(rumbo);
  bool reinicia = false;
  if (sentido != 0) {
    sin_giro_ = 0;
    reinicia = sentido != sentido_;
    sentido_ = sentido;
  } else if (++sin_giro_ > kRefrescosSinGiro) {
    sentido_ = 0;
    reinicia = true;
  }
  // Seen from the circle's centre the aircraft is a quarter turn off its
  // heading, on the side of the turn it is taken to fly: a refresh or two
  // without a direction mid-turn still circles, and its climb belongs where
  // the aircraft is, not a quarter turn away.
  const double desvio = sentido_ == -1 ? kPi / 2 : sentido_ == 1 ? -kPi / 2 : 0.0;
  angulo_ = AngleNormalize2Pi(mates + desvio);
  giro_ += AngleNormalizePi(angulo_, anterior);
  if (reinicia) Reinicia_Sectores();
  if (sentido_ == 0) return;
  const int k = static_cast<int>(angulo_ * 8 / kPi);
  if (k < 0 || k >= kSectores) return;
  sectores_[static_cast<size_t>(k)] = {vario, angulo_, giro_};
  // Sectors not passed within the last full turn take the newest value. The
  // walk goes back over the sectors just flown and the turn is counted in the
  // sense of circling: a clockwise turn makes the accumulated turn fall.
  const int signo = sentido_;
  for (int n = 0; n < kSectores - 1; ++n) {
    TDatoSectorCirculo& s = sectores_[static_cast<size_t>(((k - signo * (1 + n)) % kSectores + kSectores) % kSectores)];
    if (signo * s.marca < signo * giro_ - 2 * kPi) {
      s.valor = vario;
      s.marca = giro_ + signo * n * kPi / 8;
    }
  }
  Busca_Extremos();
}

void TModeloTermica::Reinicia_Sectores() { sectores_.fill(TDatoSectorCirculo{}); }

void TModeloTermica::Busca_Extremos() {
  for (size_t i = 0; i < sectores_.size(); ++i) {
    const TDatoSectorCirculo& s = sectores_[i];
    if (i == 0 || s.valor > maximo_) {
      maximo_ = s.valor;
      angulo_maximo_ = s.angulo;
    }
    if (i == 0 || s.valor < minimo_) {
      minimo_ = s.valor;
      angulo_minimo_ = s.angulo;
    }
  }
}
