// Editing the polylines of a vector map: the commands, the undo steps and
// the freehand stroke.
#include "app/edicion_polilineas.h"

#include <cmath>
#include <cstdint>
#include <optional>

#include "app/command_catalogue.h"
#include "app/command_ids.h"
#include "app/command_operations.h"
#include "app/dialogos_edicion.h"
#include "app/visor_base.h"
#include "graphics/map_view.h"
#include "raster/mapa.h"
#include "services/file_finder.h"
#include "services/idioma.h"
#include "services/registra.h"
#include "elements/vector_comandas.h"
#include "vector/cjto_polilineas.h"
#include "vector/mapa_vectorial.h"
#include "vector/zona_mapa.h"

namespace {

// Answers of the polyline-editing questions.
constexpr int kFlagsBorrar = 260;  // Yes/No, No the default
constexpr int kFlagsTrazo = 259;   // Yes/No/Cancel, No the default

// The redraw of the overlay only (the elements over the maps).
void Redibujo_Ligero(TVisor_Tarvolin_Comun& visor) {
  TRedrawOptions opciones;
  opciones.throttled = true;
  visor.RedrawView(&opciones);
}

}  // namespace

// Two casts lead to the polylines: the chart must be a raster map and its attached object a vector
// zone. Null for a null chart, another kind of chart or another attachment. The pointer leads into
// the attached zone, which keeps ownership, so it must not outlive that map.
TCjtoPolilineasCoords* Polilineas_Mapa(TChartBase* mapa) {
  auto* raster = dynamic_cast<TMapa*>(mapa);
  if (raster == nullptr) return nullptr;
  auto* zona = dynamic_cast<TZonaMapa*>(raster->adjunto.get());
  return zona != nullptr ? &zona->Polilineas() : nullptr;
}

// A set without a projection of its own is searched in the projection of the view.
const TProyeccion* Proyeccion_Busqueda(TCjtoPolilineasCoords& set, const IDCcoord& vista) {
  return set.Proyeccion().Vacia() ? vista.GetProyeccion() : &set.Proyeccion();
}

// With `polilinea` false the menu offers what needs no selected polyline; with it true, the
// entries depend on the type of the set's selected one.
void Menu_Polilineas(TVectorComandas& lista, bool polilinea, const TCjtoPolilineasCoords& set) {
  if (!polilinea) {
    for (int id : {kCmdEdicionTipo13_1602, kCmdEdicionTipo13_1603, kCmdEdicionTipo13_1604, kCmdNuevaArea,
                   kCmdNuevaLinea, kCmdNuevoPunto, kCmdPropiedadesBajoToque, kCmdImportaPoligono})
      lista.Anyade_Comando(id, false, "");
    return;
  }
  const int i = set.polilinea_sel;
  // A selection outside the set gives type -1: with 3 polylines, index 3 is already out. The menu
  // is then built as for something that is not a point, but without the entry reserved for lines.
  const int tipo = i >= 0 && i < set.Num_Polilineas() ? set.Polilinea(i)->tipo : -1;
  lista.Anyade_Comando(kCmdPuntosElemento, false, "");
  if (tipo == kPolPunto) {
    // A point has no vertex of its own to delete: deleting it says so.
    DString texto;
    CommandCaption(1609, texto);
    lista.Anyade_Comando(kCmdBorraPolilinea, false, texto.Text());
  } else {
    lista.Anyade_Comando(kCmdBorraPolilinea, false, "");
    lista.Anyade_Comando(kCmdBorraVertice, false, "");
  }
  lista.Anyade_Comando(kCmdEdicionTipo13_1611, false, "");
  if (tipo == kPolLinea) lista.Anyade_Comando(kCmdEdicionTipo13_1612, false, "");
  if (tipo != kPolPunto) {
    lista.Anyade_Comando(kCmdDuplicaPolilinea, false, "");
    lista.Anyade_Comando(kCmdPropiedadesBajoToque, false, "");
  }
}

TEdicionPolilineas::TEdicionPolilineas(TVisor_Tarvolin_Comun& visor, TDialogosEdicion& dialogos)
    : visor_(visor), dialogos_(dialogos) {}

// ---- The operations of the catalogue's rows ----

void TComandosEdicion::EditaMapaVectorial(M e, L) { e.Edita_Mapa_Vectorial(); }
void TComandosEdicion::TerminaEdicion(M e, L) { e.Termina_Edicion(); }
// The row's parameter decides whether the new area or line gets its first vertex at the last tap
// (non-zero) or starts empty (0).
void TComandosEdicion::NuevaArea(M e, L l) { e.Nueva_Polilinea(kPolArea, l.parametro); }
void TComandosEdicion::NuevaLinea(M e, L l) { e.Nueva_Polilinea(kPolLinea, l.parametro); }
void TComandosEdicion::NuevoPunto(M e, L l) { e.Nueva_Polilinea(kPolPunto, l.parametro); }
void TComandosEdicion::BorraPolilinea(M e, L) { e.Borra_Polilinea(); }
void TComandosEdicion::BorraVertice(M e, L) { e.Borra_Vertice(); }
// The current element's properties; without one, nothing.
void TComandosEdicion::PropiedadesPolilinea(M e, L) {
  if (e.visor_.elemento_actual != nullptr) e.Propiedades_Polilinea(e.visor_.elemento_actual);
}
void TComandosEdicion::ConmutaTrazo(M e, L) { e.Conmuta_Trazo(); }
void TComandosEdicion::ConmutaInsercionCercana(M e, L) { e.Conmuta_Insercion_Cercana(); }
void TComandosEdicion::ConmutaInsercionTras(M e, L) { e.Conmuta_Insercion_Tras(); }
void TComandosEdicion::PropiedadesBajoToque(M e, L) { e.Propiedades_Bajo_Toque(); }
void TComandosEdicion::DuplicaPolilinea(M e, L) { e.Duplica_Polilinea(); }
void TComandosEdicion::ImportaPoligono(M e, L) { e.Importa_Poligono(e.visor_.ultimo_toque); }
void TComandosEdicion::DeshazEdicion(M e, L) { e.Deshaz_Edicion(); }


// The set being edited, null when there is none. The two commands that start editing also use it
// to tell that they must end it instead.
TCjtoPolilineasCoords* TEdicionPolilineas::Conjunto() const {
  return dynamic_cast<TCjtoPolilineasCoords*>(visor_.polilineas_editadas);
}

// The viewer's current element may be of another kind, or a polyline of a map that is not being
// edited (Propiedades_Bajo_Toque can leave one there). The lookup in the edited set rules both
// out, so a non-null result also guarantees that Conjunto() is not null.
TPolilineaVectorial* TEdicionPolilineas::Polilinea_Actual() const {
  TCjtoPolilineasCoords* c = Conjunto();
  auto* p = dynamic_cast<TPolilineaVectorial*>(visor_.elemento_actual);
  return c != nullptr && p != nullptr && c->Indice_Polilinea(p) >= 0 ? p : nullptr;
}

// Turns a screen point into a valid position. An exception from the projection counts as no
// position, so callers can simply give up on false and must not use `posicion` then.
bool TEdicionPolilineas::Posicion(const PointI& punto, TPuntoCoord& posicion) const {
  try {
    return visor_.Vista()->ScreenToWorld(punto, posicion) && posicion.Valida();
  } catch (...) {
    return false;  // beyond the projection's domain
  }
}

// ---- Starting and ending ----

void TEdicionPolilineas::Edita_Mapa_Vectorial() {
  visor_.Vista()->mode = TZoomScrolls::kModeNone;
  if (Conjunto() != nullptr) {
    // Termina_Edicion leaves the editing mode as it is, so it is reset here first.
    visor_.modo_edicion = 0;
    Termina_Edicion();
    return;
  }
  // The two lists grow together: the number chosen among the names is the index of the set. Maps
  // without polylines are in neither, so it is not the map's index in the collection.
  std::vector<TCjtoPolilineasCoords*> conjuntos;
  Vector<DString> nombres;
  for (int i = 0; i < visor_.Coleccion_Mapas.Num_Mapas(); ++i) {
    TChartBase* mapa = visor_.Coleccion_Mapas.Mapa(i);
    if (TCjtoPolilineasCoords* c = Polilineas_Mapa(mapa)) {
      conjuntos.push_back(c);
      nombres.Add(mapa->Nombre());
    }
  }
  if (conjuntos.empty()) {
    visor_.Mensaje(LanguageText("ZarerADE", 313), LanguageText("ZarerADE", 1), kMensajeError);
    return;
  }
  // A single candidate is taken without asking.
  int eleccion = 0;
  if (conjuntos.size() > 1) {
    eleccion = dialogos_.Elige_Opcion(nombres, LanguageText("ZarerADE", 1), LanguageText("Mapas", 197));
    if (eleccion < 0 || eleccion >= static_cast<int>(conjuntos.size())) return;
  }
  Edita_Conjunto(conjuntos[static_cast<size_t>(eleccion)]);
}

// Starts editing the map that `elemento` belongs to, or ends the editing under way, whatever the
// element is.
void TEdicionPolilineas::Edita_Mapa_Elemento(TElementoGPS* elemento) {
  visor_.Vista()->mode = TZoomScrolls::kModeNone;
  if (Conjunto() != nullptr) {
    visor_.polilineas_editadas = nullptr;
    visor_.elemento_seleccionado = visor_.elemento_actual = nullptr;
    visor_.Actualiza_Interfaz();
    Redibujo_Ligero(visor_);
    return;
  }
  for (int i = 0; i < visor_.Coleccion_Mapas.Num_Mapas(); ++i) {
    TChartBase* mapa = visor_.Coleccion_Mapas.Mapa(i);
    TCjtoPolilineasCoords* c = Polilineas_Mapa(mapa);
    if (c == nullptr) continue;
    // The element may be the map itself, its polyline set, or something either of them holds. Null
    // matches no map, so nothing starts.
    const bool es_suyo = elemento == mapa || elemento == c ||
                         (elemento != nullptr && c->Indice_Elemento(elemento) >= 0) ||
                         (elemento != nullptr && mapa->Indice_Elemento(elemento) >= 0);
    if (es_suyo) {
      Edita_Conjunto(c);
      return;
    }
  }
}

// Both ways of starting end up here. The check applies to sets whose parent is a vector map; a set
// with another parent, or none, goes straight on.
void TEdicionPolilineas::Edita_Conjunto(TCjtoPolilineasCoords* conjunto) {
  // A map whose file could not take the edits says so before any is made.
  if (const auto* mapa = dynamic_cast<const TMapaVectorial*>(conjunto->Padre());
      mapa != nullptr && !mapa->No_Guardable().IsEmpty()) {
    visor_.Mensaje(mapa->No_Guardable(), LanguageText("ZarerADE", 1), kMensajeError);
    return;
  }
  visor_.polilineas_editadas = conjunto;
  visor_.Vista()->mode = TZoomScrolls::kModeNone;
  visor_.subestado_edicion = 0;
  visor_.RedrawView(nullptr);
  visor_.modo_edicion = 4;
  visor_.Actualiza_Interfaz();
}

// Forgets the edited set, the selection, the sub-state and a stroke half drawn. The polylines keep
// their changes, and the recorded undo steps are not touched here.
void TEdicionPolilineas::Termina_Edicion() {
  visor_.polilineas_editadas = nullptr;
  visor_.elemento_seleccionado = visor_.elemento_actual = nullptr;
  visor_.subestado_edicion = 0;
  trazo_activo_ = false;
  trazo_.clear();
  visor_.Actualiza_Interfaz();
  Redibujo_Ligero(visor_);
}

// ---- Polylines ----

void TEdicionPolilineas::Hace_Actual(TCjtoPolilineasCoords& conjunto, TPolilineaVectorial* p) {
  // The selection is kept twice: in the set, where the menu and the freehand stroke read it, and
  // in the viewer, where the other commands do. Both are set together here. The polyline must
  // already be in the set for its index to be found.
  conjunto.polilinea_sel = conjunto.Indice_Polilinea(p);
  conjunto.vertice_sel = 0;
  visor_.elemento_seleccionado = visor_.elemento_actual = p;
  visor_.indice_seleccionado = visor_.punto_actual = 0;
  visor_.subindice_seleccionado = visor_.subpunto_actual = 0;
}

void TEdicionPolilineas::Nueva_Polilinea(int tipo, int parametro) {
  TCjtoPolilineasCoords* c = Conjunto();
  if (c == nullptr) return;
  auto* p = new TPolilineaVectorial(c);
  p->tipo = static_cast<int8_t>(tipo);
  p->capa_id = c->Capas().Busca_Capa_Marcada(true, true);
  c->Anyade_Polilinea(p);
  // A point object is its one vertex: it stands where the menu was asked for.
  TPuntoCoord posicion;
  // A point takes its position whatever the parameter says; an area or a line does so when asked.
  // Without a valid position under the last tap no vertex is put in.
  if ((parametro != 0 || tipo == kPolPunto) && Posicion(visor_.ultimo_toque, posicion)) {
    p->Inserta_Punto(posicion);
    p->Marca_Modificado();
  }
  // This comes after the polyline joined the set, because Anota_Deshacer ignores one that is not
  // in it.
  Anota_Deshacer(p, false, true);
  Hace_Actual(*c, p);
  if (tipo != kPolPunto) {
    visor_.modo_edicion = 4;
    // The call is a toggle: made while sub-state 2 is already on, it would switch the insertion
    // off.
    if (visor_.subestado_edicion != 2) Conmuta_Insercion_Cercana();
  }
  visor_.RedrawView(nullptr);
}

void TEdicionPolilineas::Duplica_Polilinea() {
  TCjtoPolilineasCoords* c = Conjunto();
  TPolilineaVectorial* actual = Polilinea_Actual();
  // A current polyline implies an edited set, so `c` needs no check of its own.
  if (actual == nullptr) return;
  auto* p = new TPolilineaVectorial(c);
  p->Copia_Puntos(*actual);
  c->Anyade_Polilinea(p);
  // The copy is an edit of the map like any other: the exit offers to save it.
  p->Marca_Modificado();
  Anota_Deshacer(p, false, true);
  Hace_Actual(*c, p);
  visor_.RedrawView(nullptr);
}

void TEdicionPolilineas::Borra_Polilinea() {
  TPolilineaVectorial* p = Polilinea_Actual();
  if (p == nullptr) return;
  if (visor_.Mensaje(LanguageText("Relieves", 39), LanguageText("ZarerADE", 1), kFlagsBorrar) !=
      platform::kIdYes)
    return;
  visor_.subestado_edicion = 0;
  // The step is recorded while the polyline is still in the set; after the deletion it would be
  // ignored.
  Anota_Deshacer(p, true);
  visor_.Borra_Polilinea(*Conjunto(), p);
  visor_.RedrawView(nullptr);
}

void TEdicionPolilineas::Borra_Vertice() {
  TElementoGPS* e = visor_.elemento_actual;
  if (e == nullptr) return;
  // The state before the deletion is what undo needs, so it is recorded first. For an element that
  // is not a polyline of the edited set no step is kept, yet the deletion is still tried.
  Anota_Deshacer(e, false);
  if (e->Borra_Punto(visor_.punto_actual)) visor_.punto_actual = visor_.subpunto_actual = -1;
  Redibujo_Ligero(visor_);
}

// A polyline shows its points; for any other element the polyline under the last tap is looked for
// instead.
void TEdicionPolilineas::Propiedades_Polilinea(TElementoGPS* elemento) {
  if (elemento == nullptr) return;
  if (dynamic_cast<TPolilineaVectorial*>(elemento) != nullptr) {
    visor_.Muestra_Puntos(elemento, 0, 0);
    return;
  }
  Propiedades_Bajo_Toque();
}

void TEdicionPolilineas::Propiedades_Bajo_Toque() {
  TPuntoCoord posicion;
  if (!Posicion(visor_.ultimo_toque, posicion)) return;
  IDC_Tarvolin& vista = *visor_.Vista();
  const double ppm = vista.ScaleAtPosition(posicion);
  // Written this way the test also stops a NaN, besides zero and negative scales, before the
  // division.
  if (!(ppm > 0)) return;
  const double mpp = 1.0 / ppm;
  VectorI<TChartBase> visibles(10, 10, false);
  visor_.Coleccion_Mapas.Mapas_Visibles(visibles);
  for (int i = 0; i < visibles.Count(); ++i) {
    TCjtoPolilineasCoords* c = Polilineas_Mapa(visibles.At(i));
    if (c == nullptr) continue;
    int64_t indice = -1;
    int insercion = -1, vertice = -1, segmento = -1;
    // The reach is five pixels in metres: at 0.5 pixels per metre, one pixel is 2 m and the reach
    // 10 m.
    c->Busca_Polilinea_Cercana(posicion, indice, insercion, vertice, segmento, Proyeccion_Busqueda(*c, vista),
                               5.0 * mpp, mpp, false);
    if (indice < 0) continue;
    TPolilineaVectorial* p = c->Polilinea(static_cast<int>(indice));
    // When the polyline found is hidden at this scale, the search goes on with the next visible
    // map, not with another polyline of the same one.
    if (!p->Visible_Escala(vista)) continue;
    visor_.elemento_actual = p;
    visor_.Muestra_Puntos(p, 0, 0);
    return;
  }
}

// ---- Sub-states ----

void TEdicionPolilineas::Conmuta_Trazo() {
  visor_.Vista()->mode = TZoomScrolls::kModeNone;
  // The sub-states share one variable, so choosing one leaves the others: from 2 this goes to 3,
  // and from 3 back to 0.
  visor_.subestado_edicion = visor_.subestado_edicion == 3 ? 0 : 3;
  visor_.Actualiza_Interfaz();
}

void TEdicionPolilineas::Conmuta_Insercion_Cercana() {
  visor_.Vista()->mode = TZoomScrolls::kModeNone;
  visor_.subestado_edicion = visor_.subestado_edicion == 2 ? 0 : 2;
  visor_.Actualiza_Interfaz();
}

void TEdicionPolilineas::Conmuta_Insercion_Tras() {
  TPolilineaVectorial* p = Polilinea_Actual();
  if (p == nullptr) {
    visor_.subestado_edicion = 0;
    return;
  }
  visor_.Vista()->mode = TZoomScrolls::kModeNone;
  if (visor_.subestado_edicion == 1) {
    visor_.subestado_edicion = 0;
  } else if (!p->Tiene_Partes()) {
    // A polyline of several parts has no single last vertex to follow.
    visor_.subestado_edicion = 1;
    // Insertion starts from the end of the polyline: with 8 points the current vertex becomes 7,
    // and with none it becomes -1.
    visor_.punto_actual = p->Num_Puntos() - 1;
    visor_.subpunto_actual = 0;
    Redibujo_Ligero(visor_);
  }
  visor_.Actualiza_Interfaz();
}

// ---- The stylus's changes ----

bool TEdicionPolilineas::Inserta_Punto(const PointI& suelta, TElementoGPS* tocado) {
  TElementoGPS* e = visor_.elemento_actual;
  TPuntoCoord posicion;
  if (e == nullptr || !Posicion(suelta, posicion)) return false;
  // The relief's altitude, when one is open there; none is made up.
  const std::optional<double> dem = visor_.Retorna_Altura_DEM(posicion);
  const std::optional<float> altitud = dem ? std::optional<float>(static_cast<float>(*dem)) : std::nullopt;
  // Sub-state 2 replaces the current vertex with -2 and -1. Sub-state 1 turns vertex 0 of part 0
  // into -1 and -1, which is the case of a polyline with a single point. Otherwise the current
  // vertex goes in as it is.
  int indice = visor_.punto_actual, subindice = visor_.subpunto_actual;
  if (visor_.subestado_edicion == 2) {
    indice = -2;
    subindice = -1;
  } else if (visor_.subestado_edicion == 1 && indice == 0 && subindice == 0) {
    indice = subindice = -1;
  }
  Anota_Deshacer(e, false);
  DString error;
  IDC_Tarvolin& vista = *visor_.Vista();
  const bool hecho = e->Inserta_Punto(posicion, altitud, indice, subindice, tocado, error, vista.GetProyeccion());
  // What the two indices hold after the call becomes the current vertex, so the next insertion in
  // sub-state 1 goes on from there.
  visor_.punto_actual = indice;
  visor_.subpunto_actual = subindice;
  if (TCjtoPolilineasCoords* c = Conjunto(); c != nullptr && e == Polilinea_Actual()) c->vertice_sel = indice;
  if (hecho) visor_.RedrawView(nullptr);
  else Redibujo_Ligero(visor_);
  if (!error.IsEmpty()) visor_.Mensaje(error, LanguageText("ZarerADE", 1), 0);
  LogGlobal("edit4");
  return hecho;
}

void TEdicionPolilineas::Mueve_Punto(TElementoGPS* elemento, int indice, const PointI& suelta) {
  TPuntoCoord posicion;
  if (elemento == nullptr || !Posicion(suelta, posicion)) return;
  // Recorded once the position is known to be valid and before the move, so a release outside the
  // projection adds no step.
  Anota_Deshacer(elemento, false);
  elemento->Mueve_A(posicion, indice);
  visor_.RedrawView(nullptr);
}

// ---- Freehand stroke ----

void TEdicionPolilineas::Empieza_Trazo(const PointI& punto) {
  trazo_activo_ = true;
  trazo_.clear();
  // The stroke is kept in screen pixels; Termina_Trazo hands the view over along with it.
  trazo_.push_back({static_cast<double>(punto.x), static_cast<double>(punto.y), 0.0f});
  Dibuja_Trazo(false);
}

void TEdicionPolilineas::Mueve_Trazo(const PointI& punto) {
  if (!trazo_activo_ || trazo_.empty()) return;
  // This reference points into the vector and may dangle once push_back makes it grow: it must not
  // be used after that.
  const TPuntoTrazo& ultimo = trazo_.back();
  // Horizontal and vertical distances are added: 3 across and 2 down count as 5. Shorter moves are
  // dropped, which keeps the stroke from filling up with points.
  if (std::fabs(punto.x - ultimo.x) + std::fabs(punto.y - ultimo.y) < kPasoTrazo) return;
  trazo_.push_back({static_cast<double>(punto.x), static_cast<double>(punto.y), 0.0f});
  Dibuja_Trazo(false);
}

// Applies the stroke to the polyline selected in the set, not to the viewer's current element. It
// needs at least two points and an accepted question.
void TEdicionPolilineas::Termina_Trazo(const PointI& suelta) {
  TCjtoPolilineasCoords* c = Conjunto();
  TPolilineaVectorial* p = c != nullptr && c->polilinea_sel >= 0 && c->polilinea_sel < c->Num_Polilineas()
                               ? c->Polilinea(c->polilinea_sel)
                               : nullptr;
  bool aplicado = false;
  if (trazo_activo_ && trazo_.size() > 1 && p != nullptr) {
    // -1 means leave the polyline alone. An area offers three choices, 0 to 2; the other types are
    // asked Yes or No, and Yes counts as 0.
    int eleccion = -1;
    if (p->tipo == kPolArea) {
      Vector<DString> opciones;
      for (int k : {194, 195, 196}) opciones.Add(LanguageText("Mapas", k));
      eleccion = dialogos_.Elige_Opcion(opciones, LanguageText("ZarerADE", 1), DString());
    } else if (visor_.Mensaje(LanguageText("Mapas", 133), LanguageText("ZarerADE", 1), kFlagsTrazo) ==
               platform::kIdYes) {
      eleccion = 0;
    }
    if (eleccion >= 0) {
      WaitCursor espera;
      // Recorded after the answer, so a refused stroke leaves no undo step.
      Anota_Deshacer(p, false);
      // The area is clipped in the set's projection: its projected points
      // must be those of that projection.
      p->Calcula_Proyectados(&c->Proyeccion());
      c->Mueve_Vertice_Sel(trazo_, *visor_.Vista(), vector2D(suelta.x, suelta.y), eleccion);
      aplicado = true;
    }
  }
  trazo_.clear();
  if (!aplicado) {
    // A stroke that was not applied also ends the freehand sub-state; after an applied one it
    // stays on, ready for another.
    visor_.subestado_edicion = 0;
    visor_.Actualiza_Interfaz();
  }
  visor_.RedrawView(nullptr);
  trazo_activo_ = false;
}

void TEdicionPolilineas::Dibuja_Trazo(bool todos) {
  TCjtoPolilineasCoords* c = Conjunto();
  if (c == nullptr || trazo_.size() < 2 || !trazo_activo_) return;
  // The polyline's own style goes first, then that of its layer; 0 stays when neither defines a
  // colour.
  uint32_t color = 0;
  if (c->polilinea_sel >= 0 && c->polilinea_sel < c->Num_Polilineas()) {
    const TPolilineaVectorial* p = c->Polilinea(c->polilinea_sel);
    if (p->Estilo() != nullptr && p->Estilo()->Color_Definido()) color = p->Estilo()->color;
    else if (p->capa != nullptr && p->capa->estilo.Color_Definido()) color = p->capa->estilo.color;
  }
  IDC_Tarvolin& vista = *visor_.Vista();
  vista.SetPen(TColorIG(color), 2, kPenSolid);
  // While the stylus moves, just the newest segment is added: with 5 points it goes from point 3
  // to point 4. The size check above keeps this subtraction from wrapping round.
  const size_t desde = todos ? 0 : trazo_.size() - 2;
  vista.MoveToDouble(vector2D(trazo_[desde].x, trazo_[desde].y));
  for (size_t i = desde + 1; i < trazo_.size(); ++i) vista.LineToDouble(vector2D(trazo_[i].x, trazo_[i].y));
}

// ---- Undo ----

void TEdicionPolilineas::Anota_Deshacer(TElementoGPS* polilinea, bool borrada, bool creada) {
  TCjtoPolilineasCoords* c = Conjunto();
  auto* p = dynamic_cast<TPolilineaVectorial*>(polilinea);
  // Callers may pass any element: what is not a polyline of the edited set is skipped without a
  // word.
  if (c == nullptr || p == nullptr || c->Indice_Polilinea(p) < 0) return;
  undo_.Anota(c, p, borrada, creada);
  visor_.Actualiza_Interfaz();
}

void TEdicionPolilineas::Deshaz_Edicion() {
  TCjtoPolilineasCoords* c = Conjunto();
  if (c == nullptr) return;
  // A created polyline that the undo takes away leaves through the model's delete.
  undo_.Deshaz(c, [this](TCjtoPolilineasCoords& set, TPolilineaVectorial* p) { visor_.Borra_Polilinea(set, p); });
  // Undoing a creation can shorten the set: with 4 polylines left, a selection of 4 is out of
  // range, and both indices go back to none.
  if (c->polilinea_sel >= c->Num_Polilineas()) c->polilinea_sel = c->vertice_sel = -1;
  visor_.RedrawView(nullptr);
  visor_.Actualiza_Interfaz();
}
