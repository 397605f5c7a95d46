// The viewer's small services: redraw requests, the view after the data
// changed (with the empty placeholder map that gives an empty view a
// projection), the view placement and zoom operations, the pause of GPS
// source 0 around device transfers, elevation models, the perspective and
// overlay toggles, recording, waypoints at the mobile and the track-point search.
#include <cmath>
#include <memory>
#include <vector>

#include "app/ficheros_modelo.h"
#include "app/visor_base.h"
#include "core/geometria.h"
#include "core/report.h"
#include "elements/balizas.h"
#include "elements/thread_block_elem.h"
#include "geodesy/conversiones.h"
#include "geodesy/proyeccion.h"
#include "geodesy/proyeccion_virtual.h"
#include "graphics/map_view.h"
#include "raster/mapa.h"
#include "raster/relieve.h"
#include "services/config.h"
#include "services/file_finder.h"
#include "services/idioma.h"
#include "tracks/vol_gps.h"

namespace {

// The file browser's kind of elevation models.
constexpr int kTipoFicheroRelieves = 14;
// How close (Manhattan pixels) a track point must be for the point search to
// take it without looking at the segments.
constexpr double kDistanciaPunto = 10.0;
// Above this many points a track's segments are not searched.
constexpr int kMaxPuntosSegmentos = 9999;

}  // namespace

// ---- Redraw and the view after a change ----

void TVisor_Tarvolin_Comun::RedrawView(const TRedrawOptions* opciones) {
  // Once the viewer has drawn, the data behind a redraw request may have moved
  // the view's transform.
  if (dibujado != 0) vista_->needs_redraw = 1;
  vista_->Invalidate(opciones);
}

// The projection an empty view takes: the elevation model's when one is
// loaded (a geographic one only when reliefs show as maps), else Mercator.
static TProyeccion Proyeccion_Vista_Vacia(TRelieves& relieves) {
  TProyeccion p;
  p.Crea_Por_Tipo(kProyMercator);
  if (relieves.Num_Relieves() == 0) return p;
  auto* relieve = dynamic_cast<TMapa*>(relieves.Relieve(0));
  if (relieve == nullptr || relieve->proyeccion.Vacia()) return p;
  if (relieve->proyeccion.Tipo() == kProyLatLon && !Config().Dems_as_Maps) return p;
  p.Copia(&relieve->proyeccion);
  return p;
}

void TVisor_Tarvolin_Comun::ApplyAction(int motivo, TElementoGPS* elemento) {
  TRectProy datos;
  Calcula_Extension_Datos(datos, true);
  TPuntoCoord centro;
  double escala = 0.0;
  if (Vista_Vacia() || !vista_->GetCentreAndScale(centro, escala)) {
    vista_->Unscroll();
    motivo = 1;
  }
  vista_->needs_redraw = 1;
  Vista_Reiniciada();
  Vista_Reiniciada_Datos();
  vista_->NotifyScrollPosition();
  vista_->Invalidate(nullptr);
  const TProyeccion proyeccion = Proyeccion_Vista_Vacia(Coleccion_Relieves);
  if (Coleccion_Mapas.Hay_Mapas()) {
    TChartBase* ultimo = Coleccion_Mapas.Ultimo_Mapa();
    const bool cambia_vacio =
        Coleccion_Mapas.Num_Mapas() == 1 && ultimo->Es_Vacio() && !ultimo->proyeccion.Igual(proyeccion);
    TRectProy visible;
    if (!cambia_vacio && (ultimo->Tiene_Visor() || motivo == 0) &&
        (motivo == 0 || (Extension_Visible(visible, 1.0) && visible.Solapa(datos)))) {
      Accion_Aplicada(elemento);
      return;
    }
    if (ultimo->Es_Vacio()) {
      vista_->BorraProyeccion();
      polilineas_editadas = nullptr;
      Coleccion_Mapas.Vacia();
    }
  }
  if (!Coleccion_Mapas.Hay_Mapas() && datos.valida != 0) Crea_Mapa_Vacio(datos, &proyeccion);
  Accion_Aplicada(elemento);
  if (motivo == 1) {
    if (datos.valida != 0) vista_->ZoomToBox(datos, true);
  } else if (escala > 1e-8) {
    vista_->CentreAt(centro, escala);
  }
}

bool TVisor_Tarvolin_Comun::Calcula_Extension_Datos(TRectProy& caja, bool /*flag*/) {
  caja.Invalida();
  Calcula_Limites(caja, false);
  vista_->data_box = caja;
  return caja.valida != 0;
}

bool TVisor_Tarvolin_Comun::Extension_Visible(TRectProy& caja, double ratio) {
  if (!Coleccion_Mapas.Hay_Mapas()) return false;
  RectI r = vista_->GetRect();
  if (ratio < 0.99) {
    const double f = 1.0 - ratio;
    r.Inflate(-static_cast<int>(f * r.Width()), -static_cast<int>(f * r.Height()));
  }
  try {
    TPuntoCoord a, b;
    if (!vista_->ScreenToWorld(PointI(r.left, r.top), a) || !vista_->ScreenToWorld(PointI(r.right, r.bottom), b))
      return false;
    // A north-up view across 180 degrees: its east edge past 180, as boxes hold it.
    if (b.lon < a.lon && vista_->rotation == 0.0) b.lon += 360.0;
    caja.Desde_Coords(a, b);
    caja.Ordena();
    return true;
  } catch (...) {
    return false;  // a corner beyond the projection's domain
  }
}

void TVisor_Tarvolin_Comun::Proyeccion_Vista_Mapa() {
  auto* mapa = dynamic_cast<TMapa*>(Coleccion_Mapas.Ultimo_Mapa());
  if (mapa == nullptr) return;
  // Plane y grows to the north, screen y downward.
  vista_->axis = TMatriz3(1, 0, 0, 0, -1, 0, 0, 0, 1);
  vista_->SetProjection(mapa->Proyeccion_Vista());
  vista_->UpdateTransform();
}

void TVisor_Tarvolin_Comun::Proyeccion_Vista_Para(const TRectProy& caja) {
  const TProyeccion* actual = vista_->GetProyeccion();
  TPuntoCoord centro;
  vector2D q;
  if (caja.valida == 0 || !caja.Centro(centro)) return;
  const TPuntoCoord esquinas[3] = {A_Coord(caja.p1, -1), A_Coord(caja.p2, -1), centro};
  bool alcanza = actual != nullptr && !actual->Vacia();
  for (const TPuntoCoord& c : esquinas) alcanza = alcanza && actual->Proyecta(c, q, -1);
  if (alcanza) return;
  vista_->axis = TMatriz3(1, 0, 0, 0, -1, 0, 0, 0, 1);
  vista_->rotation = 0.0;
  vista_->SetProjection(Proyeccion_Vista_Vacia(Coleccion_Relieves));
  vista_->UpdateTransform();
}

bool TVisor_Tarvolin_Comun::Crea_Mapa_Vacio(const TRectProy& extension, const TProyeccion* proyeccion) {
  auto mapa = std::make_unique<TMapa>(&Coleccion_Mapas);
  int ancho = 0, alto = 0;
  vista_->GetSize(ancho, alto);
  bool marca = false;
  if (ancho <= 0 || alto <= 0 ||
      !mapa->Calibra_Por_Rectangulo(A_Coord(extension.p1, -1), A_Coord(extension.p2, -1), ancho, alto,
                                    proyeccion) ||
      !Coleccion_Mapas.Anyade_Mapa(mapa.get(), 0, nullptr, marca)) {
    vista_->BorraProyeccion();
    return false;
  }
  const double pixeles_metro = mapa.release()->Escala();
  Proyeccion_Vista_Mapa();
  vista_->scale = pixeles_metro;
  vista_->UpdateTransform();
  return true;
}

// ---- Placing and zooming the view ----

void TVisor_Tarvolin_Comun::Muestra_Todo(int motivo) {
  Antes_De_Mostrar_Todo(motivo);
  Antes_De_Zoom();
  vista_->needs_redraw = 1;
  TRectProy caja;
  if (!Calcula_Extension_Datos(caja, true)) return;
  // A map's zone may not reach all that is open (a track far from its
  // meridian): the view then takes the projection an empty view would.
  Proyeccion_Vista_Para(caja);
  vista_->rotation = 0.0;
  vista_->UpdateTransform();
  vista_->ZoomToBox(caja, true);
  vista_->MarkZoomChanged();
}

// A factor is the share of the view the new view shows (below 1 zooms in);
// a negative one (zoom in) or one below 1e-6 (zoom out) asks for the standard step.
void TVisor_Tarvolin_Comun::Zoom_Entra(const PointI& punto, bool llama_hook, double factor) {
  if (llama_hook) Antes_De_Zoom();
  vista_->ZoomAt(factor < 0.0 ? 0.8 : factor, &punto, true);
  vista_->MarkZoomChanged();
}

void TVisor_Tarvolin_Comun::Zoom_Sale(const PointI& punto, bool llama_hook, double factor) {
  if (llama_hook) Antes_De_Zoom();
  vista_->ZoomAt(factor < 1e-6 ? 1.25 : 1.0 / factor, &punto, true);
  vista_->MarkZoomChanged();
}

void TVisor_Tarvolin_Comun::Zoom_Elemento(TElementoGPS* elemento, double escala) {
  TRectProy caja;
  if (elemento == nullptr || !elemento->Anyade_Limites(caja, 0) || caja.valida == 0) return;
  TPuntoCoord centro;
  if (escala > 1e-5 && caja.Centro(centro)) {
    vista_->CentreAt(centro, 1.0 / escala);
    RedrawView(nullptr);
    return;
  }
  Zoom_Caja(caja, 100.0);
}

void TVisor_Tarvolin_Comun::Zoom_Caja(TRectProy caja, double margen) {
  if (caja.valida == 0) return;
  // A point or a short line gets some ground around it.
  if (caja.Ancho() < 50.0 && caja.Alto() < 50.0) caja.Amplia(margen);
  vista_->ZoomToBox(caja, true);
  RedrawView(nullptr);
}

void TVisor_Tarvolin_Comun::Centra_En_Posicion(const TPuntoCoord& posicion) {
  PointI q;
  if (!vista_->WorldToScreen(posicion, q)) return;
  RectI r = vista_->GetRect();
  const PointI c = r.Centre();
  r.Offset(q.x - c.x, q.y - c.y);
  vista_->ZoomToRect(r, false, false, nullptr, true);
}

// ---- Queries ----

bool TVisor_Tarvolin_Comun::Vista_Vacia() {
  if (vista_->GetProyeccion() == nullptr) return true;
  if (Flota.Hay_Moviles_Activos()) return false;
  return !Coleccion_Mapas.Hay_Mapas();
}

double TVisor_Tarvolin_Comun::Escala_Relativa() {
  if (Vista_Vacia()) return 0.0;
  return vista_->GetScale() / Escala_Mapa_Actual();
}

bool TVisor_Tarvolin_Comun::Posicion_Centro(TPuntoCoord& posicion) {
  if (Vista_Vacia()) return false;
  try {
    return vista_->ScreenToWorld(vista_->GetRect().Centre(), posicion);
  } catch (...) {
    return false;  // the centre lies beyond the projection's domain
  }
}

// ---- Maps, sources and elevation models ----

// The editing of a vector map's polylines ends at its map's notice
// (Suelta_Elemento), not before the user may refuse to close.
bool TVisor_Tarvolin_Comun::Cierra_Mapas() {
  {
    WaitCursor espera;
    if (!Coleccion_Mapas.Cierra_Todos()) return false;
  }
  ApplyAction(0, nullptr);
  return true;
}

bool TVisor_Tarvolin_Comun::Pausa_GPS() {
  if (!Flota.Hay_Moviles_Activos()) return false;
  Flota.Borra_Moviles_Fuente(0);
  Actualiza_Interfaz();
  return true;
}

TChartBase* TVisor_Tarvolin_Comun::Carga_Relieve(const char* ruta, bool reciente, bool muestra_errores,
                                                DString* error) {
  TChartBase* relieve = Abre_Relieve(ruta, muestra_errores, error);
  if (relieve == nullptr) {
    // A load nobody asked for (the moving map's) is noted, not shown in a box.
    if (!muestra_errores && error == nullptr)
      ReportProgress(0, LanguageText("ZarerADE", 321) + " " + ruta, kReportErrorLimited);
    return nullptr;
  }
  if (auto* mapa = dynamic_cast<TMapa*>(relieve)) mapa->vista_avisar = vista_;
  if (reciente) Config().AddRecentFile(ruta);
  return relieve;
}

bool TVisor_Tarvolin_Comun::Pregunta_Guardar_Relieves() {
  for (int i = 0; i < Coleccion_Relieves.Num_Relieves(); ++i)
    if (!Ficheros().Pregunta_Guardar(Coleccion_Relieves.Relieve(i), true)) return false;
  return true;
}

bool TVisor_Tarvolin_Comun::Carga_Relieves_Pide() {
  if (!Pregunta_Guardar_Relieves()) return false;
  std::vector<DString> rutas;
  if (!Pide_Ficheros(kTipoFicheroRelieves, LanguageText("Menu", 62), true, rutas) || rutas.empty()) return false;
  Borra_Relieves();
  TRectProy caja;
  for (const DString& ruta : rutas) {
    TChartBase* relieve = Carga_Relieve(ruta.Text(), true);
    if (relieve == nullptr) return false;
    relieve->Anyade_Limites(caja, 0);
  }
  Zoom_Caja(caja, 100.0);
  return true;
}

void TVisor_Tarvolin_Comun::Carga_Relieve_Zona(const TRectProy& caja) {
  if (Coleccion_Relieves.Num_Relieves() > 0 || !Indice_Mapas) return;
  const int i = Indice_Mapas->Busca_DEM_Rect(caja);
  if (i >= 0) Carga_Relieve(Indice_Mapas->DEM(i)->Nombre().Text(), true, false);
}

void TVisor_Tarvolin_Comun::Carga_Relieve_Movil() {
  if (Flota.Retorna_Indice_Actual() < 0) return;
  TPuntoCoord posicion;
  Flota.Retorna_Movil_Actual()->Retorna_Ultima_Posicion(posicion);
  if (!posicion.Valida()) return;
  TRectProy caja;
  caja.Extiende(posicion);
  Carga_Relieve_Zona(caja);
  Flota.Ruta_Proa();
}

// The map pixel under the screen centre stays there, at the same map pixels
// per screen pixel, when the map's calibration moves.
void TVisor_Tarvolin_Comun::Recalibra_Mapa(TMapa* mapa) {
  if (mapa == nullptr) return;
  const PointI c = vista_->GetRect().Centre();
  vector2D pixel;
  const bool centrado = mapa->Pantalla_a_Pixel(vista_, vector2D(c.x, c.y), pixel);
  const double antes = mapa->Escala_Metros_Pixel(), escala = vista_->GetScale();
  DString error;
  if (!mapa->Calcula_Calibracion(error) || !mapa->Ajusta_Calibracion()) {
    if (error.IsEmpty()) error = LanguageText("ZarerADE", 322);
    Mensaje(error, LanguageText("ZarerADE", 1), kMensajeError);
    return;
  }
  Proyeccion_Vista_Mapa();
  const double despues = mapa->Escala_Metros_Pixel();
  TPuntoCoord posicion;
  if (centrado && antes > 0.0 && despues > 0.0 && mapa->Pixel_a_Coord(pixel, posicion)) {
    vista_->CentreAt(posicion, escala * antes / despues);
    // The refresh below keeps the centre of the view rectangle: this one.
    vista_->SetViewRect();
  }
  Mapas_Cambiados();
  ApplyAction(0, nullptr);
  RedrawView(nullptr);
  mapa->Marca_Modificado();
}

// ---- Mobiles ----

void TVisor_Tarvolin_Comun::Navega_A_Baliza(TBaliza* baliza) {
  if (!Flota.Hay_Moviles_Activos()) Conmuta_MovingMap();
  Flota.Navega_a_Baliza(baliza);
}

void TVisor_Tarvolin_Comun::Selecciona_Movil(TDatosMovilMovingMap* movil) {
  const bool ya_actual = Flota.Retorna_Indice_Actual() >= 0 && Flota.Retorna_Movil_Actual().get() == movil;
  Flota.Selecciona_Movil(movil);
  elemento_actual = movil;
  if (!bloqueo_vista && !ya_actual) {
    TPuntoCoord posicion;
    movil->Retorna_Ultima_Posicion(posicion);
    if (posicion.Valida()) Centra_En_Posicion(posicion);
  }
  vista_->Invalidate(nullptr);
}

void TVisor_Tarvolin_Comun::Conmuta_Grabacion() {
  if (!Flota.Hay_Moviles_Activos()) {
    Config().GravarTrack_MovingMap.Set(!Config().GravarTrack_MovingMap);
    return;
  }
  if (Flota.Retorna_Indice_Actual() < 0) return;
  const TControlFlota::Movil movil = Flota.Retorna_Movil_Actual();
  TVolGPS* destino = nullptr;
  if (!Config().GravarTrack_MovingMap && movil->Track_Grabacion() == nullptr) {
    bool cancelado = false;
    destino = Elige_Track_Grabacion(cancelado);
    if (cancelado) return;
  }
  movil->Track_Resumen(destino);
  if (Config().GravarTrack_MovingMap) RedrawView(nullptr);
  Actualiza_Interfaz();
}

void TVisor_Tarvolin_Comun::Baliza_En_Posicion() {
  if (!Flota.Hay_Moviles_Activos()) return;
  TPuntoCoord posicion;
  Flota.Retorna_Posicion_Actual(posicion);
  if (!posicion.Valida()) return;
  Retorna_Balizas_Actual()->Crea_Baliza(vista_, posicion);
  RedrawView(nullptr);
}

// ---- Toggles ----

// With the viewer tick the tilt is animated (the step reverses on a second
// call); without it the change is made at once.
void TVisor_Tarvolin_Comun::Conmuta_Perspectiva() {
  const bool perspectiva = vista_->IsPerspective();
  if (paso_inclinacion > 1e-4 || (std::fabs(paso_inclinacion) <= 1e-4 && perspectiva)) {
    paso_inclinacion = -0.1;
  } else {
    vista_->tilt = 0.0;
    vista_->SetPerspective(true);
    paso_inclinacion = 0.1;
  }
  if (!Arranca_Timer()) {
    paso_inclinacion = 0.0;
    vista_->SetPerspective(!perspectiva);
    vista_->tilt = IDC_Tarvolin::kMaxTilt;
  }
  Proyeccion_Vista_Mapa();
  RedrawView(nullptr);
  Actualiza_Interfaz();
}

void TVisor_Tarvolin_Comun::Conmuta_Superposicion() {
  TChartBase* primero = Coleccion_Mapas.Primer_Mapa();
  if (primero == nullptr) return;
  if (primero->translucido) {
    Coleccion_Mapas.Quita_Transparencias();
  } else {
    primero->opacidad = 128;
    primero->translucido = true;
    Coleccion_Mapas.Transparencia_Solo(primero);
  }
  RedrawView(nullptr);
}

void TVisor_Tarvolin_Comun::Conmuta_Cursor() {
  if (cursor_cruz.valido) {
    cursor_cruz.Oculta();
    Actualiza_Interfaz();
  } else if (!Vista_Vacia()) {
    cursor_cruz.Centra(*vista_);
    Actualiza_Interfaz();
  }
  vista_->Invalidate(nullptr);
}

// ---- The track-point search ----

bool TVisor_Tarvolin_Comun::Busca_Punto_Track(const PointI& punto, double& distancia, int& track, int& indice) {
  distancia = -1.0;
  track = -1;
  indice = -1;
  const vector2D toque(punto.x, punto.y);
  auto toma = [&](double d, int t, int i) {
    if (d < 0.0 || (distancia >= 0.0 && d >= distancia)) return;
    distancia = d;
    track = t;
    indice = i;
  };
  const std::vector<TVolGPS*> tracks = Tracks_Abiertos();
  const int num_tracks = static_cast<int>(tracks.size());
  for (int t = 0; t < num_tracks; ++t) {
    TVolGPS* v = tracks[static_cast<size_t>(t)];
    if (!v->Es_Visible()) continue;
    TThreadBlockElem lector(v, false);
    if (!lector) continue;
    for (int i = 0; i < v->puntos.Count(); ++i) {
      vector2D q;
      if (!vista_->WorldToScreenD(v->puntos[i].posicion, q)) continue;
      toma(std::fabs(q.x - toque.x) + std::fabs(q.y - toque.y), t, i);
    }
  }
  if (distancia >= 0.0 && distancia <= kDistanciaPunto) return false;
  for (int t = 0; t < num_tracks; ++t) {
    TVolGPS* v = tracks[static_cast<size_t>(t)];
    if (!v->Es_Visible()) continue;
    // A live track grows on its mobile's thread: counted under its lock.
    TThreadBlockElem lector(v, false);
    if (!lector) continue;
    const int n = v->puntos.Count();
    if (n < 2 || n > kMaxPuntosSegmentos) continue;
    vector2D a;
    bool hay_a = vista_->WorldToScreenD(v->puntos[0].posicion, a);
    for (int i = 1; i < n; ++i) {
      vector2D b;
      const bool hay_b = vista_->WorldToScreenD(v->puntos[i].posicion, b);
      if (hay_a && hay_b && v->puntos[i].conectado != 0) toma(PointSegmentDistance(toque, a, b), t, i);
      a = b;
      hay_a = hay_b;
    }
  }
  return true;
}

// ---- Other programs ----

void TVisor_Tarvolin_Comun::Comando_Externo(int codigo, const DString& texto) {
  // Code 17 carries numbers nothing uses.
  if (codigo == 17) return;
  Comando_Balizas_Externo(codigo, texto);
}
