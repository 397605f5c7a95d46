// The course-ahead terrain check: a 12 km line on the current course whose leg
// carries the terrain profile, and where the expected glide path comes within
// 300 m of the ground or meets it.
#include <cmath>
#include <vector>

#include "elements/mapa.h"
#include "elements/polilinea_coords.h"
#include "geodesy/distancias.h"
#include "live/movil_moving_map.h"

namespace {

// Rebuilds wait this long (seconds) and for a course change of 20 degrees.
constexpr double kEsperaConstruccion = 60.0;
constexpr double kGiroReconstruccion = 0.3490658503988659;
// Analyses run at most this often (seconds).
constexpr double kEsperaAnalisis = 10.0;
// Glide ratios that cannot be flown are taken as this.
constexpr double kPlaneoDefecto = 100.0;
constexpr double kPlaneoMinimo = 0.01;
// A collision nearer than this gives no valid warning (metres).
constexpr double kColisionMinima = 100.0;

}  // namespace

double TDatosMovilMovingMap::Planeo_Actual() {
  if (actual.glide_ratio) return *actual.glide_ratio;
  return rastro.Planeo(rastro.puntos.Count() - 1, 1);
}

void TDatosMovilMovingMap::Ruta_Proa(const TProyeccion*) {
  std::lock_guard<std::recursive_mutex> movil(cerrojo_movil);
  TPuntoCoord inicio, fin;
  Retorna_Ultima_Posicion(inicio);
  if (!inicio.Valida()) return;
  Punto_A_Distancia_Rumbo(inicio, fin, rumbo, kLongitudProa);
  if (!fin.Valida()) return;
  inicio.altitud = fin.altitud = 0.0f;
  auto nueva = std::make_unique<TRuta>(this);
  TBaliza* a = nueva->Anyade_Baliza_En(inicio, "");
  TBaliza* b = nueva->Anyade_Baliza_En(fin, "");
  auto* perfil = new TPolilineaCoords(nueva.get());
  std::vector<TPuntoCoord> puntos;
  TRelieves* relieves = modelo != nullptr ? modelo->Relieves() : nullptr;
  if (relieves != nullptr) relieves->Calcula_Perfil(inicio, fin, puntos, kPasoPerfil, false);
  for (const TPuntoCoord& p : puntos) perfil->Inserta_Punto(p);
  perfil->Calcula_Longitud();
  if (puntos.size() > 2) {
    a->posicion.altitud = puntos.front().altitud;
    // The relief may end before the line does.
    b->posicion = puntos.back();
  }
  nueva->Asigna_Polilinea_Tramo(perfil, 0);
  ruta_proa = std::move(nueva);
  paso_perfil = kPasoPerfil;
  rumbo_proa = rumbo;
  ultima_construccion.SetNow();
}

void TDatosMovilMovingMap::Actualiza_Ruta_Proa(const TProyeccion* p) {
  if (!proa_activa || sentido_giro != 0) return;
  TTempsUTC ahora;
  ahora.SetNow();
  if (!ultima_construccion.IsUnset() && SecondsBetween(ahora, ultima_construccion).value < kEsperaConstruccion) return;
  if (ruta_proa && std::fabs(AngleNormalizePi(rumbo, rumbo_proa)) < kGiroReconstruccion) return;
  Ruta_Proa(p);
}

void TDatosMovilMovingMap::Analiza_Ruta_Proa() {
  TTempsUTC ahora;
  ahora.SetNow();
  if (!punto_nuevo ||
      (!ultimo_analisis.IsUnset() && SecondsBetween(ahora, ultimo_analisis).value < kEsperaAnalisis))
    return;
  ultimo_analisis = ahora;
  punto_nuevo = 0;
  aviso_valido = 0;
  if (!ruta_proa || ruta_proa->Num_Balizas() < 1) return;
  const TPolilineaCoords* perfil = ruta_proa->Retorna_Baliza(0)->Polilinea_Tramo();
  if (perfil == nullptr) return;

  planeo_usado = Planeo_Actual();
  if (planeo_usado < 0.0 || std::fabs(planeo_usado) < kPlaneoMinimo) planeo_usado = kPlaneoDefecto;
  distancia_aviso = distancia_conflicto = distancia_colision = -1.0;

  TPuntoCoord ultima;
  Retorna_Ultima_Posicion(ultima);
  const double altura = rastro.puntos[rastro.puntos.Count() - 1].Altura();
  const int n = perfil->Num_Puntos();
  for (int i = 1; i < n; ++i) {
    const double d = i * paso_perfil;
    const double m = d - distancia_proa;
    if (m != 0.0) {
      const double esperada = altura - m / planeo_usado;
      const double margen = esperada - perfil->Punto(i).altitud;
      if (margen < kMargenAviso && distancia_aviso < 0.0) distancia_aviso = m;
      if (margen < 0.0 && distancia_conflicto < 0.0) {
        distancia_conflicto = distancia_colision = m;
        Punto_A_Distancia_Rumbo(ultima, punto_colision, rumbo, m);
      }
    }
    if (i == n - 1) {
      if (distancia_aviso < 0.0) distancia_aviso = m;
      if (distancia_conflicto < 0.0) distancia_colision = d;
    }
  }
  if (distancia_aviso > distancia_colision) distancia_colision = distancia_aviso;
  aviso_valido = distancia_colision > kColisionMinima ? 1 : 0;
}

bool TDatosMovilMovingMap::Lee_Datos_Track(double& planeo, double& aviso, double& colision) {
  Analiza_Ruta_Proa();
  if (!aviso_valido) return false;
  planeo = planeo_usado;
  aviso = distancia_aviso;
  colision = distancia_colision;
  return true;
}
