// Navigation of a mobile: to a target waypoint, along a route leg by leg, or home;
// the values recomputed after every fix.
#include <cmath>

#include "elements/fitxcont.h"
#include "elements/thread_block_elem.h"
#include "geodesy/distancias.h"
#include "live/movil_moving_map.h"

namespace {

// Cross-track distances (metres): on the route below kEnRuta; approach prompts
// only below kAvisoCerca.
constexpr double kEnRuta = 50.0;
constexpr double kAvisoCerca = 20.0;
// The speed toward the target below which no time to go is given (m/s).
constexpr double kVelocidadNula = 0.0001;
// The attachment kind that holds a waypoint's description text.
constexpr int kAdjuntoDescripcion = 10;
// Straight distances on the sphere, as the route's legs are measured.
constexpr int kMetodoDistancia = 1;

int Parte_Entera(double v) { return static_cast<int>(std::floor(v)); }

}  // namespace

void TDatosMovilMovingMap::Cancela_Navegacion() {
  std::lock_guard<std::recursive_mutex> movil(cerrojo_movil);
  ruta = nullptr;
  destino = nullptr;
  posicion_ruta = -1.0;
  distancia_ruta = -1.0;
  distancia_siguiente = distancia_final = -1.0;
  tiempo_siguiente = tiempo_final = -1.0;
  velocidad_aproximacion = -1.0;
  rumbo_destino = -1.0;
  distancia_transversal = -1.0;
  en_tramo = 0;
}

void TDatosMovilMovingMap::Fija_Destino(TBaliza* baliza) {
  std::lock_guard<std::recursive_mutex> movil(cerrojo_movil);
  destino = baliza;
  if (ruta != nullptr) {
    const int i = ruta->Indice_Hijo(baliza);
    if (i >= 0)
      posicion_ruta = i - 1;
    else
      ruta = nullptr;
  }
  en_tramo = 0;
  Calcula_Navegacion();
}

void TDatosMovilMovingMap::Fija_Ruta(TRuta* r, int inicio) {
  std::lock_guard<std::recursive_mutex> movil(cerrojo_movil);
  if (r == ruta) return;
  if (r == nullptr) destino = nullptr;
  ruta = r;
  posicion_ruta = inicio - 1;
  en_tramo = 0;
  Calcula_Navegacion();
}

void TDatosMovilMovingMap::Avanza_Baliza_Ruta(int n) {
  if (ruta == nullptr) return;
  posicion_ruta += n;
  if (posicion_ruta < -1.0) posicion_ruta = -1.0;
  Calcula_Navegacion();
}

void TDatosMovilMovingMap::Ir_a_Casa() {
  std::lock_guard<std::recursive_mutex> movil(cerrojo_movil);
  if (!casa) casa = std::make_unique<TBaliza>(this);
  TPuntoCoord p;
  Retorna_Ultima_Posicion(p);
  casa->posicion = p;
  casa->nombre = "Home";
  casa->Pon_Simbolo("Residence 2");
  destino = casa.get();
  ruta = nullptr;
  posicion_ruta = -1.0;
  en_tramo = 0;
  Calcula_Navegacion();
}

void TDatosMovilMovingMap::Calcula_Navegacion() {
  TPuntoCoord pos;
  Retorna_Ultima_Posicion(pos);
  if (!pos.Valida()) return;

  // 1. Where along the course-ahead line the position lies.
  if (ruta_proa) {
    double indice = 0.0;
    uint8_t encontrado = 0;
    TPuntoCoord cercano;
    ruta_proa->Calcula_Progreso(indice, distancia_proa, pos, encontrado, cercano, &proyeccion);
  }

  // The straight distance to a waypoint, measured once: the approach prompt and
  // step 5 both ask for the one to the next waypoint.
  const TBaliza* medida = nullptr;
  double recta = -1.0;
  const auto Recta = [&](const TBaliza* b) {
    if (b != medida) {
      medida = b;
      recta = Distancia(pos, b->posicion, kMetodoDistancia);
    }
    return recta;
  };

  // 2. Along the followed route.
  double resto = 0.0;
  en_tramo = 0;
  if (ruta != nullptr) {
    TThreadBlockElem cerrojo(ruta, false);
    TRuta* r = ruta;
    const TRuta::TDistanciasFijas distancias(*r);
    const int nb = r->Num_Balizas();
    uint8_t encontrado = 0;
    TPuntoCoord cercano;
    const bool pasada = r->Calcula_Progreso(posicion_ruta, distancia_ruta, pos, encontrado, cercano, &proyeccion);
    {
      TThreadBlockElem cerrojo_rastro(&rastro, true);
      if (cerrojo_rastro.Adquirido())
        rastro.puntos[rastro.puntos.Count() - 1].distancia_ruta = static_cast<float>(distancia_ruta);
    }
    distancia_transversal = 0.0;
    const int siguiente = Parte_Entera(posicion_ruta + 1.0);
    resto = siguiente >= 0 && siguiente < nb ? r->Distancia_Hasta_Final(siguiente) : 0.0;
    if (siguiente >= 0 && siguiente < nb) {
      TBaliza* b = r->Retorna_Baliza(siguiente);
      destino = b;
      bool en_ruta = false;
      if (encontrado) {
        en_tramo = 1;
        destino_sintetico.posicion = cercano;
        destino_sintetico.nombre = b->nombre;
        destino_sintetico.comentario = b->comentario;
        destino_sintetico.Pon_Simbolo(b->nombre_simbolo.Text());
        if (b->adjuntos != nullptr) {
          for (int k = 0; k < b->adjuntos->Count(); ++k) {
            const TFitxCont* f = b->adjuntos->At(k);
            if (f->Tipo_Efectivo() == kAdjuntoDescripcion && !f->Ruta().IsEmpty()) {
              destino_sintetico.comentario = f->Ruta();
              destino_sintetico.Pon_Simbolo("");
              break;
            }
          }
        }
        destino = &destino_sintetico;
        distancia_siguiente = r->Distancia_Desde_Inicio(siguiente) - distancia_ruta;
        distancia_transversal = Distancia(pos, cercano, kMetodoDistancia);
        en_ruta = distancia_transversal < kEnRuta;
      }
      if (en_ruta) {
        fuera_ruta = 0;
      } else {
        if (fuera_ruta == 0) hora_fuera_ruta.SetNow();
        ++fuera_ruta;
      }
    } else if (siguiente >= nb && nb >= 2) {
      // Past the last waypoint: its prompt, then navigation ends by itself.
      TBaliza* ultima = r->Retorna_Baliza(nb - 1);
      if (pasada && avisos != nullptr) avisos->Aviso_Ruta(*this, ultima, true, 0.0);
      Cancela_Navegacion();
      return;
    }
    if (pasada) {
      const int p = Parte_Entera(posicion_ruta);
      if (p >= 0 && p < nb && avisos != nullptr) avisos->Aviso_Ruta(*this, r->Retorna_Baliza(p), true, 0.0);
    } else if (siguiente >= 0 && siguiente < nb && distancia_transversal < kAvisoCerca && posicion_ruta > 0.001) {
      // Off a road leg the distance to the waypoint is the straight one of this
      // fix (step 5 below sets it for the fields): the last fix's would make
      // every announcement late by one fix.
      TBaliza* b = r->Retorna_Baliza(siguiente);
      const double d = en_tramo ? distancia_siguiente : Recta(b);
      if (avisos != nullptr) avisos->Aviso_Ruta(*this, b, false, d);
    }
  } else if (destino != nullptr) {
    // 3. Straight to the target.
    distancia_siguiente = Recta(destino);
    TThreadBlockElem cerrojo_rastro(&rastro, true);
    if (cerrojo_rastro.Adquirido())
      rastro.puntos[rastro.puntos.Count() - 1].distancia_ruta = static_cast<float>(-distancia_siguiente);
  }

  // 4.
  if (destino == nullptr) return;
  // 5. The synthetic target exists only on a leg.
  if (!en_tramo) distancia_siguiente = Recta(destino);
  // 6 - 7.
  rumbo_destino = Rumbo(pos, destino->posicion);
  distancia_final = distancia_siguiente + resto;
  // 8. Positive while the mobile progresses.
  velocidad_aproximacion = rastro.Velocidad_Ruta(rastro.puntos.Count() - 1);
  // 9.
  if (std::fabs(velocidad_aproximacion) < kVelocidadNula) {
    tiempo_siguiente = tiempo_final = -1.0;
  } else {
    tiempo_siguiente = distancia_siguiente / velocidad_aproximacion;
    tiempo_final = distancia_final / velocidad_aproximacion;
  }
}
