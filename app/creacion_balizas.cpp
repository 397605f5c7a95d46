// Waypoints and routes made from the viewer, and the navigation commands.
#include "app/creacion_balizas.h"

#include <memory>

#include "app/command_ids.h"
#include "app/command_operations.h"
#include "app/dialogos_edicion.h"
#include "app/visor_base.h"
#include "elements/baliza.h"
#include "elements/direccion.h"
#include "elements/ruta.h"
#include "graphics/map_view.h"
#include "services/idioma.h"

namespace {

// The prefix of the waypoints made by the commands (the file's own default
// prefix names those made by tapping).
constexpr const char* kPrefijo = "wpt";

}  // namespace

// The viewer and the dialogs must outlive this object, whose methods keep working on them.
TCreacionBalizas::TCreacionBalizas(TVisor_Tarvolin_Comun& visor, TDialogosEdicion& dialogos)
    : visor_(visor), dialogos_(dialogos) {}

// ---- The operations of the catalogue's rows ----

void TComandosCreacion::IrABaliza(M c, L) { c.Ir_A_Baliza(); }
void TComandosCreacion::SigueRuta(M c, L) { c.Sigue_Ruta(); }
void TComandosCreacion::BalizaPosicionGPS(M c, L) { c.Baliza_Posicion_GPS(); }
void TComandosCreacion::CreaBaliza(M c, L) { c.Crea_Baliza(); }
void TComandosCreacion::BalizaEnPunto(M c, L) { c.Baliza_En_Punto(); }
void TComandosCreacion::NuevaRuta(M c, L) { c.Nueva_Ruta(); }
void TComandosCreacion::PropiedadesBaliza(M c, L l) { c.Propiedades_Baliza(l.elemento); }
void TComandosCreacion::EditaRuta(M c, L l) { c.Edita_Ruta(l.elemento); }
void TComandosCreacion::SigueRutaElemento(M c, L l) { c.Sigue_Ruta_Elemento(l.elemento); }
void TComandosCreacion::InsertaBalizaRuta(M c, L l) { c.Inserta_Baliza_Ruta(l.elemento); }
// A step of -1 moves the waypoint towards the start of the route, and 1 towards its end.
void TComandosCreacion::SubeBalizaRuta(M c, L l) { c.Mueve_Baliza_Ruta(l.elemento, -1); }
void TComandosCreacion::BajaBalizaRuta(M c, L l) { c.Mueve_Baliza_Ruta(l.elemento, 1); }
void TComandosCreacion::RutaDesdeBaliza(M c, L l) { c.Ruta_Desde_Baliza(l.elemento); }


// The waypoint goes into its parent, the file its sheet names, unless that
// file was closed while the sheet showed.
int TCreacionBalizas::Acepta_Nueva(TBaliza* baliza) {
  // Owns the waypoint from here on: if the sheet is not accepted it is deleted and -1 returned, so
  // callers may use their own pointer only after a result of 0 or more.
  std::unique_ptr<TBaliza> propia(baliza);
  if (!dialogos_.Propiedades_Baliza(*baliza, true)) return -1;
  TBalizas* destino = visor_.Busca_Balizas(baliza->Padre());
  if (destino == nullptr) destino = visor_.Balizas_Destino_Nueva();
  // Set again because the destination may be the fallback file rather than the parent chosen in
  // the sheet.
  baliza->Pon_Padre(destino);
  return destino->Anyade_Baliza(propia.release(), -1, true);
}

// ---- Waypoints ----

void TCreacionBalizas::Baliza_En_Punto() {
  TBalizas* balizas = visor_.Balizas_Destino_Nueva();
  auto* b = new TBaliza(balizas);
  TPuntoCoord posicion;
  bool definida = false;
  try {
    // The conversion can return false, give an invalid position or throw; in each case the sheet
    // still opens, only without a proposed position.
    definida = visor_.Vista()->ScreenToWorld(visor_.ultimo_toque, posicion) && posicion.Valida();
  } catch (...) {
    definida = false;  // the user sets the position in the sheet
  }
  if (definida) {
    // Where the relief gives no height, kSinAltitud is stored in its place.
    posicion.altitud = static_cast<float>(visor_.Retorna_Altura_DEM(posicion).value_or(TBaliza::kSinAltitud));
    b->posicion = posicion;
    TDireccion lugar;
    DString texto;
    if (visor_.Lugar_En_Vista(posicion, lugar) && lugar.Texto(texto)) b->comentario = texto;
  }
  // Named before the sheet opens, so the user sees the proposed name and can change it.
  balizas->Nombre_Unico(*b, kPrefijo);
  if (Acepta_Nueva(b) >= 0) visor_.RedrawView(nullptr);
}

// The sheet proposes the view's centre and the file's next free name.
int TCreacionBalizas::Crea_Baliza() {
  TBalizas* balizas = visor_.Balizas_Destino_Nueva();
  auto* b = new TBaliza(balizas);
  TPuntoCoord centro;
  // With an empty view or no valid centre, the waypoint goes to the sheet without a position from
  // here.
  if (!visor_.Vista_Vacia() && visor_.Posicion_Centro(centro) && centro.Valida()) {
    centro.altitud = static_cast<float>(visor_.Retorna_Altura_DEM(centro).value_or(TBaliza::kSinAltitud));
    b->posicion = centro;
  }
  balizas->Nombre_Unico(*b, kPrefijo);
  const int indice = Acepta_Nueva(b);
  if (indice >= 0) visor_.ApplyAction(0, b);
  return indice;
}

void TCreacionBalizas::Baliza_Posicion_GPS() {
  // Tested before anything is allocated: with no active unit in the fleet there is no position to
  // record.
  if (!visor_.Flota.Hay_Moviles_Activos()) return;
  auto* b = new TBaliza(visor_.Balizas_Destino_Nueva());
  // The fleet fills in the position, so no relief height is looked up here, and no name is
  // proposed either.
  visor_.Flota.Retorna_Posicion_Actual(b->posicion);
  if (Acepta_Nueva(b) >= 0) visor_.ApplyAction(0, b);
}

// Makes a waypoint where the tap was released, without showing the sheet: the destination file
// creates it directly. Null when no map is open or the point has no valid position.
TBaliza* TCreacionBalizas::Baliza_Tocada(const PointI& suelta) {
  if (!visor_.Coleccion_Mapas.Hay_Mapas()) return nullptr;
  TPuntoCoord posicion;
  try {
    if (!visor_.Vista()->ScreenToWorld(suelta, posicion) || !posicion.Valida()) return nullptr;
  } catch (...) {
    return nullptr;  // beyond the projection's domain
  }
  posicion.altitud = static_cast<float>(visor_.Retorna_Altura_DEM(posicion).value_or(TBaliza::kSinAltitud));
  return visor_.Balizas_Destino_Nueva()->Crea_Baliza(visor_.Vista(), posicion, "waypoint");
}

void TCreacionBalizas::Propiedades_Baliza(TElementoGPS* elemento) {
  TBaliza* b = visor_.Busca_Baliza(elemento);
  if (b != nullptr && dialogos_.Propiedades_Baliza(*b, false)) visor_.RedrawView(nullptr);
}

// ---- Routes ----

void TCreacionBalizas::Nueva_Ruta() {
  auto* ruta = new TRuta(&visor_.Coleccion_Rutas);
  // Added before editing starts, because Edita_Ruta looks its route up through Busca_Ruta and does
  // nothing when that finds none.
  visor_.Coleccion_Rutas.Anyade_Ruta(ruta);
  visor_.Actualiza_Interfaz();
  Edita_Ruta(ruta);
}

void TCreacionBalizas::Ruta_Desde_Baliza(TElementoGPS* elemento) {
  TPuntoCoord posicion;
  try {
    // Converted before the route is allocated, so leaving on an exception has nothing to undo.
    visor_.Vista()->ScreenToWorld(visor_.ultimo_toque, posicion);
  } catch (...) {
    return;
  }
  auto ruta = std::make_unique<TRuta>(&visor_.Coleccion_Rutas);
  auto* b = new TBaliza(ruta.get());
  if (TBaliza* origen = visor_.Busca_Baliza(elemento)) {
    // The route gets a waypoint of its own, copied from the chosen one, which stays where it was.
    // Only a point built from the tap is given a new name.
    b->Copia(*origen);
  } else {
    b->posicion = posicion;
    b->posicion.altitud = TBaliza::kSinAltitud;
    // The relief is asked only about a valid position; otherwise the altitude keeps the value set
    // just above.
    if (posicion.Valida()) b->posicion.altitud = static_cast<float>(visor_.Retorna_Altura_DEM(posicion).value_or(TBaliza::kSinAltitud));
    ruta->Nombre_Unico(*b, kPrefijo);
  }
  ruta->Anyade_Baliza(b, -1, true);
  // The route is held by ruta until its first waypoint is in, and only then handed to the
  // collection.
  TRuta* r = ruta.release();
  visor_.Coleccion_Rutas.Anyade_Ruta(r);
  visor_.Actualiza_Interfaz();
  Edita_Ruta(r);
}

void TCreacionBalizas::Edita_Ruta(TElementoGPS* elemento) {
  TRuta* ruta = visor_.Busca_Ruta(elemento);
  if (ruta == nullptr) return;
  // Its item is checked while the route is edited: chosen again, the editing ends.
  if (visor_.modo_edicion == 4 && visor_.elemento_actual == ruta) {
    visor_.Termina_Edicion_Puntos();
    return;
  }
  visor_.elemento_actual = ruta;
  // Mode 4 is the value that the test above recognises as a route being edited, so the two must
  // agree.
  visor_.modo_edicion = 4;
  // Editing starts at the last waypoint: index 2 in a route of three, and -1 in a route that is
  // still empty.
  visor_.punto_actual = ruta->Num_Balizas() - 1;
  visor_.subpunto_actual = 0;
  TRedrawOptions ligero;
  ligero.throttled = true;
  visor_.RedrawView(&ligero);
}

// Finds the route an element stands for. A route gives itself with indice -1; a waypoint gives the
// first route that holds it, with its place there; anything else gives null and -1. Callers rely
// on that -1 to tell a whole route from one of its waypoints.
TRuta* TCreacionBalizas::Ruta_De(TElementoGPS* elemento, int& indice) {
  indice = -1;
  if (TRuta* ruta = visor_.Busca_Ruta(elemento)) return ruta;
  const auto* baliza = dynamic_cast<const TBaliza*>(elemento);
  for (int i = 0; baliza != nullptr && i < visor_.Coleccion_Rutas.Num_Rutas(); ++i) {
    TRuta* ruta = visor_.Coleccion_Rutas.Ruta(i);
    indice = ruta->Indice_Baliza(baliza);
    if (indice >= 0) return ruta;
  }
  indice = -1;
  return nullptr;
}

void TCreacionBalizas::Inserta_Baliza_Ruta(TElementoGPS* elemento) {
  int en = -1;
  TRuta* ruta = Ruta_De(elemento, en);
  if (ruta == nullptr) return;
  TBalizas& balizas = *visor_.Retorna_Balizas_Actual();
  const int elegida = dialogos_.Elige_Baliza(balizas);
  // A choice outside the list, such as a negative index, leaves the route untouched.
  if (elegida < 0 || elegida >= balizas.Num_Balizas()) return;
  auto copia = std::make_unique<TBaliza>(ruta);
  copia->Copia(*balizas.Retorna_Baliza(elegida));
  // For an element that is the third waypoint of the route, en is 2; for the route itself it is
  // -1.
  ruta->Anyade_Baliza(copia.release(), en);
  visor_.RedrawView(nullptr);
}

void TCreacionBalizas::Mueve_Baliza_Ruta(TElementoGPS* elemento, int paso) {
  int de = -1;
  TRuta* ruta = Ruta_De(elemento, de);
  // A route on its own has no waypoint to move, so unlike Inserta_Baliza_Ruta this needs an index
  // of 0 or more.
  if (ruta == nullptr || de < 0) return;
  const int a = de + paso;
  // The ends do not wrap round: in a route of four, moving index 0 by -1 or index 3 by 1 changes
  // nothing.
  if (a < 0 || a >= ruta->Num_Balizas()) return;
  ruta->Mueve_Baliza(de, a);
  visor_.RedrawView(nullptr);
}

// ---- Navigation ----

void TCreacionBalizas::Ir_A_Baliza() {
  TBalizas* balizas = visor_.Retorna_Balizas_Actual();
  // Said, not answered with the open dialog: the user asked for a waypoint, not for a file.
  if (balizas->Num_Balizas() == 0) {
    visor_.Avisa_No_Se_Puede(LanguageText("Balizas", 57).Text());
    return;
  }
  const int i = dialogos_.Elige_Baliza(*balizas);
  if (i < 0 || i >= balizas->Num_Balizas()) return;
  // Navigation needs a current unit in the fleet; without one the choice has no effect.
  if (visor_.Flota.Retorna_Indice_Actual() >= 0) visor_.Navega_A_Baliza(balizas->Retorna_Baliza(i));
}

void TCreacionBalizas::Sigue_Ruta() {
  TVecRutas& rutas = visor_.Coleccion_Rutas;
  if (rutas.Num_Rutas() == 0) {
    dialogos_.Abre_Fichero_Rutas();
    // Counted again because the dialog may close without any route having been loaded.
    if (rutas.Num_Rutas() == 0) return;
  }
  // A single route is taken without asking.
  const int i = rutas.Num_Rutas() == 1 ? 0 : dialogos_.Elige_Ruta(rutas);
  if (i < 0 || i >= rutas.Num_Rutas()) return;
  Sigue_Desde(*rutas.Ruta(i));
}

void TCreacionBalizas::Sigue_Ruta_Elemento(TElementoGPS* elemento) {
  if (TRuta* ruta = visor_.Busca_Ruta(elemento)) Sigue_Desde(*ruta);
}

// Both ways of following a route end here, where the user picks the waypoint to start from. An
// empty route is never followed, since no index lies below a count of 0.
void TCreacionBalizas::Sigue_Desde(TRuta& ruta) {
  const int inicio = dialogos_.Elige_Baliza(ruta);
  if (inicio < 0 || inicio >= ruta.Num_Balizas()) return;
  visor_.Flota.Navega_Ruta(&ruta, inicio, 0);
}
