#include "tracks/track_a_ruta.h"

#include <memory>

#include "elements/fitxcont.h"
#include "elements/polilinea_coords.h"
#include "elements/ruta.h"
#include "elements/vec_rutas.h"
#include "tracks/reduccion.h"

namespace {

// A copy of the track's points and texts.
std::unique_ptr<TVolGPS> Copia(const TVolGPS& track) {
  auto copia = std::make_unique<TVolGPS>(nullptr);
  copia->Copia_Datos(track, 0, track.puntos.Count() - 1);
  return copia;
}

int Puntos_Con_Adjuntos(const TVolGPS& t) {
  int n = 0;
  for (int k = 0; k < t.puntos.Count(); ++k) n += t.puntos.At(k)->Adjuntos() != nullptr ? 1 : 0;
  return n;
}

// Gives the route's last waypoint the open leg and starts a new one at `p`.
TPolilineaCoords* Cierra_Tramo(TRuta& ruta, TPolilineaCoords* tramo) {
  ruta.Asigna_Polilinea_Tramo(tramo, ruta.Num_Balizas() - 1);
  return new TPolilineaCoords(&ruta);
}

}  // namespace

void Convierte_Track_a_Ruta(const TVolGPS& track, TRuta& ruta, int modo, double cuantos) {
  if (modo != 0) return;
  // Invalid times become times at 100 m/s from now, on a copy.
  std::unique_ptr<TVolGPS> retimed;
  if (track.tiempos_invalidos != 0) {
    retimed = Copia(track);
    retimed->Pon_Tiempos_Velocidad(TTempsUTC(), 100.0);
  }
  const TVolGPS& s = retimed ? *retimed : track;

  const int objetivo = static_cast<int>(cuantos);
  std::unique_ptr<TVolGPS> reducida;
  int d = 0;
  if (objetivo >= 1) {
    reducida = Copia(s);
    TFuenteReduccion fuente;
    Inicia_Reduccion_Track(fuente, reducida.get());
    TContextoReduccion ctx;
    ctx.fuente = &fuente;
    Reduce_Puntos(ctx, objetivo);
    d = reducida->puntos.Count();
  }
  if (Puntos_Con_Adjuntos(s) > 2) d = 0;

  ruta.Vacia();
  int j = 1;
  std::unique_ptr<TPolilineaCoords> tramo;
  const int n = s.puntos.Count();
  for (int k = 0; k < n; ++k) {
    const TPuntVol& punto = *s.puntos.At(k);
    TPuntoCoord p = punto.posicion;
    p.altitud = punto.Altura();
    if (k == 0) {
      ruta.Anyade_Baliza_En(p, "Start");
      tramo = std::make_unique<TPolilineaCoords>(&ruta);
    }
    tramo->Inserta_Punto(p);

    // The numbers go to points after the start: the start has its waypoint, and a
    // track whose times are all equal would otherwise get an empty first leg.
    DString nombre;
    if (punto.Adjuntos() != nullptr) {
      nombre = punto.Adjuntos()->Descripcion();
    } else if (k > 0 && d > 0 && j < d && reducida->puntos.At(j)->Segundos() <= punto.Segundos()) {
      nombre.AppendInt(j);
      ++j;
    }
    if (k == n - 1) nombre = "End";
    if (nombre.IsEmpty()) continue;

    tramo.reset(Cierra_Tramo(ruta, tramo.release()));
    TBaliza* b = ruta.Anyade_Baliza_En(p, nombre.Text());
    if (const TVecFitxCont* adjuntos = punto.Adjuntos()) {
      b->adjuntos = new TVecFitxCont(b);
      b->adjuntos->Copia(*adjuntos);
      if (const TFitxCont* simbolo = adjuntos->Busca_Tipo(3)) b->Pon_Simbolo(simbolo->Nombre().Text());
    }
    tramo->Inserta_Punto(p);
  }
}

TRuta* Crea_Ruta_De_Track(const TVolGPS& track, TVecRutas& rutas, double cuantos) {
  if (cuantos < 3) cuantos = 3;
  TRuta* ruta = new TRuta(&rutas);
  Convierte_Track_a_Ruta(track, *ruta, 0, cuantos);
  ruta->Marca_Modificado();
  rutas.Anyade_Ruta(ruta);
  return ruta;
}
