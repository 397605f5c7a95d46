#pragma once
// TEdicionPolilineas: editing the polylines of a vector map on the map view.
// One polyline set is edited at a time (the viewer's `polilineas_editadas`);
// its polylines are created, duplicated and deleted, their vertices inserted,
// moved and deleted, and a freehand stroke is applied to a line or combined
// with an area. Before each change an undo step is recorded, so that undo
// brings back the exact polyline as it was; the list keeps the last 20 steps.
// Creating a polyline is a change too: undoing it takes the polyline away.
//
// The command handler and the stylus call the operations below; they keep
// no state of their own beyond the undo list and the freehand stroke.
//
// Threads: the user-interface thread.
#include <vector>

#include "app/tabla_comandos.h"
#include "core/rect.h"
#include "vector/polilinea.h"
#include "vector/undo_polilineas.h"

class IDCcoord;
class TChartBase;
class TCjtoPolilineasCoords;
class TProyeccion;
class TVectorComandas;
class TDialogosEdicion;
class TElementoGPS;
class TVisor_Tarvolin_Comun;

class TEdicionPolilineas {
 public:
  // Freehand points closer than this (|dx| + |dy| pixels) are not stored.
  static constexpr double kPasoTrazo = 11.0;

  // Neither is owned; both outlive the editing.
  TEdicionPolilineas(TVisor_Tarvolin_Comun& visor, TDialogosEdicion& dialogos);

  // The commands run here are the catalogue's rows on the module
  // "polylines" (TComandosEdicion, app/command_operations.h); a new area, line
  // or point called with a non-zero number starts at the last tap point.

  // ---- Starting and ending ----
  // Ends editing when a set is edited; otherwise the user chooses among the
  // open maps whose vector map can be edited (none: a message) and editing
  // of its set starts.
  void Edita_Mapa_Vectorial();
  // Ends editing, or starts it for the map that holds the element.
  void Edita_Mapa_Elemento(TElementoGPS* elemento);
  // Editing of the set starts (a full redraw, edit mode 4).
  void Edita_Conjunto(TCjtoPolilineasCoords* conjunto);
  void Termina_Edicion();
  // The set being edited, null when none.
  TCjtoPolilineasCoords* Conjunto() const;

  // ---- Polylines ----
  // kind 3 area, 4 line, 9 point object.
  void Nueva_Polilinea(int tipo, int parametro);
  void Duplica_Polilinea();
  // The user picks a shapefile in the file browser; its first area under the
  // screen point joins the edited set as a new polyline with its attribute
  // row, and becomes the current one. A file that cannot be read, or holds
  // no area there, is said and changes nothing.
  void Importa_Poligono(const PointI& punto);
  // Asks first; the current polyline is deleted on Yes.
  void Borra_Polilinea();
  void Borra_Vertice();
  // The field editor of the element (1610) when it is a polyline, else of
  // the polyline nearest to the last tap point (5 pixels) in the visible
  // vector maps, which becomes the current element.
  void Propiedades_Polilinea(TElementoGPS* elemento);
  // 1638: the field editor of the polyline under the last tap point.
  void Propiedades_Bajo_Toque();

  // ---- Sub-states (0 none, 1 after the current vertex, 2 nearest, 3 freehand) ----
  void Conmuta_Trazo();
  void Conmuta_Insercion_Cercana();
  void Conmuta_Insercion_Tras();

  // ---- The stylus's changes in edit mode 4 ----
  // Inserts a point into the current element (a polyline or a route) at the
  // release point `suelta`: after the current point, where the polyline lies
  // nearest (sub-state 2), or as its first vertex (sub-state 1 at vertex 0);
  // `tocado` is what the hit test found there (a waypoint goes into a route
  // as a copy). The current point becomes the new one. False when nothing
  // was inserted (an error text is shown).
  bool Inserta_Punto(const PointI& suelta, TElementoGPS* tocado);
  // Moves point `indice` of the element (-1: the whole element) to the
  // position under `suelta`.
  void Mueve_Punto(TElementoGPS* elemento, int indice, const PointI& suelta);

  // ---- Freehand stroke (screen pixels) ----
  void Empieza_Trazo(const PointI& punto);
  void Mueve_Trazo(const PointI& punto);
  // Asks how to apply the stroke (an area: union, difference or
  // intersection; a line: yes or no) and applies it to the current polyline.
  void Termina_Trazo(const PointI& suelta);
  // Draws the whole stroke (`todos`) or its last segment.
  void Dibuja_Trazo(bool todos);
  bool Trazo_Activo() const { return trazo_activo_; }
  const std::vector<TPuntoTrazo>& Trazo() const { return trazo_; }

  // ---- Undo ----
  // Records a step for the polyline when it belongs to the edited set.
  void Anota_Deshacer(TElementoGPS* polilinea, bool borrada, bool creada = false);
  void Deshaz_Edicion();
  const ListaUndoPolilineas& Lista_Undo() const { return undo_; }

 private:
  friend struct TComandosEdicion;
  // The current element as a polyline of the edited set; null otherwise.
  TPolilineaVectorial* Polilinea_Actual() const;
  // The position under a screen point; false when it has none.
  bool Posicion(const PointI& punto, TPuntoCoord& posicion) const;
  // The polyline becomes the set's current one (vertex 0) and the viewer's
  // selected and current element.
  void Hace_Actual(TCjtoPolilineasCoords& conjunto, TPolilineaVectorial* p);

  TVisor_Tarvolin_Comun& visor_;
  TDialogosEdicion& dialogos_;
  ListaUndoPolilineas undo_;
  bool trazo_activo_ = false;
  std::vector<TPuntoTrazo> trazo_;
};

// The editable polyline set of a map's vector map; null when the map has none
// (no vector map, or one whose files cannot be written).
TCjtoPolilineasCoords* Polilineas_Mapa(TChartBase* mapa);

// The projection the polylines of `set` are looked for in under a tap: the
// set's own, or for a set in degrees (a shapefile without a projection file,
// whose holder is empty) the view's, in which its lines are drawn. Null when
// neither has one.
const TProyeccion* Proyeccion_Busqueda(TCjtoPolilineasCoords& set, const IDCcoord& vista);

// The context menu while the polyline set `set` is edited: without a
// selected polyline (`polilinea` false) the commands that make one; with
// one, those on it, as its kind allows.
void Menu_Polilineas(TVectorComandas& lista, bool polilinea, const TCjtoPolilineasCoords& set);
