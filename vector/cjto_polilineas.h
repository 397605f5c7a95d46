#pragma once
// TCjtoPolilineasCoords: the polylines of one vector map (element kind 9)
// with the map's layers and levels, its projection, an optional attribute
// table (one row per polyline, in order) and the editing selection. It draws
// its polylines with their layers' styles and scale limits (double-line
// layers optionally in two passes: every casing first, then every inner
// line), finds the polyline near a position, binds polylines to layers, builds
// a polyline from a track and carries the map view's editing operations.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/box_tree.h"
#include "core/containers.h"
#include "geodesy/proyeccion.h"
#include "geodesy/rect_proy.h"
#include "vector/capa_polilineas.h"
#include "vector/polilinea.h"

class TMonitorProc;
class TTablaAtributos;
class TVolGPS;

class TCjtoPolilineasCoords : public TElementoGPS {
 public:
  explicit TCjtoPolilineasCoords(TElementoGPS* padre = nullptr);
  ~TCjtoPolilineasCoords() override;

  int polilinea_sel = -1;
  int vertice_sel = -1;
  bool dos_pasadas = false;
  // Named points per metre of the map's extent (0: none); the map derives it.
  double densidad_etiquetas = 0.0;

  int Num_Polilineas() const { return polilineas_.Count(); }
  TPolilineaVectorial* Polilinea(int i) const { return polilineas_.At(i); }
  TCapasPolilineas& Capas() { return capas_; }
  TCapasPolilineas& Niveles() { return niveles_; }
  TProyeccion& Proyeccion() { return proyeccion_; }
  const TRectProy& Caja() const { return caja_; }
  // Grows the box by a polyline's box (one added outside Anyade_Polilinea).
  void Extiende_Caja(const TCajaGrados& caja) { caja_.Extiende_Caja(caja); }
  // Takes the table (null: none).
  void Pon_Tabla(std::unique_ptr<TTablaAtributos> tabla);
  TTablaAtributos* Tabla() const { return tabla_.get(); }

  // Takes the polyline; with a table it gets a new row. Its index.
  int Anyade_Polilinea(TPolilineaVectorial* p);
  // A one-point feature (kind 9) of a name and code at a position.
  int Anyade_Punto(const TPuntoCoord& posicion, const char* nombre, int codigo);
  // Deletes polyline i (the parent map is offered it first); its row stays in
  // the table until a save. False for an invalid index.
  bool Borra_Polilinea(int i);
  int Indice_Polilinea(const TPolilineaVectorial* p) const;
  // The index of the polyline of that identity, -1 when it has left the set.
  int Indice_Serie(uint64_t serie) const;

  void Dibuja_Polilineas(IDCcoord& vista);
  void Dibuja_Polilinea_Sel(IDCcoord& vista, int modo);
  // The polyline near a position within `tolerancia` metres (negative: 10
  // pixels at `mpp` metres per pixel; 0: 100 m); for the window the selected
  // one first. indice -1 when none; with `areas` an area holding the position
  // answers. The place lookup (kLugar) may search from another thread while
  // the window draws: it reads no selection and uses its own projected points.
  void Busca_Polilinea_Cercana(const TPuntoCoord& posicion, int64_t& indice, int& insercion, int& vertice,
                               int& segmento, const TProyeccion* p, double tolerancia, double mpp, bool areas,
                               TUsoPlano uso = TUsoPlano::kVista);
  // The last area whose box and outline hold the position.
  bool Poligono_En(const TPuntoCoord& posicion, int64_t& indice, const TProyeccion* p,
                   TUsoPlano uso = TUsoPlano::kVista);
  bool Proyecta_Todas(const TProyeccion* p);
  // Every polyline bound to the layer of its id (created when missing).
  void Enlaza_Capas(TMonitorProc* monitor);
  double Escala_Etiquetas_Auto() const;
  int Memoria() const;
  // Deletes the layer from its set; with `borra_polilineas` also the
  // polylines of its id (its level for a level layer).
  void Borra_Capa(TCapaPolilineas* capa, bool borra_polilineas);
  void Mueve_Vertice_Sel(const std::vector<TPuntoTrazo>& trazo, IDCcoord& vista, const vector2D& suelta,
                         int operacion);
  // Fills the polyline from track points a..b (negative b: to the end).
  void Crea_de_Track(TVolGPS& track, TPolilineaVectorial& p, int a, int b);

  // The one geometry kind of a shapefile map (areas, lines, points); any
  // kind for a map of another format.
  bool Es_Shape_Areas() const { return Es_Shape(kPolArea); }
  bool Es_Shape_Lineas() const { return Es_Shape(kPolLinea); }
  bool Es_Shape_Puntos() const { return Es_Shape(kPolPunto); }

  // 2313: the layers; 2404: the levels.
  bool Retorna_Opciones_Campo(int campo, VectorP<TValCampo>& opciones) override;
  void Vacia() override;
  // Deletes every polyline (the layers and levels stay), asking no one.
  void Vacia_Polilineas();
  void Cambia_Datum(int datum_de, int datum_a) override;
  // The box of every polyline. A set whose places lie across the 180 degree
  // meridian, asked alone (an unset box), gets its Caja_Lugares.
  bool Anyade_Limites(TRectProy& caja, int flag) override;
  // The box of the places: across the 180 degree meridian, a geographic box
  // from the west edge eastward, the east longitude past 180.
  TRectProy Caja_Lugares() const;
  void Anyade_Hijos(TListaElementos& lista, int flag) override;
  int Num_Hijos() override { return polilineas_.Count(); }
  void Marca_Modificado() override;
  bool Anyade_Soltado(TElementoGPS* item) override;
  bool Quita_Hijo(TElementoGPS* hijo) override;
  int Indice_Elemento(const TElementoGPS* polilinea) override;

 private:
  void Niveles_Visibles(double m, bool visibles[10]) const;
  bool Es_Shape(int tipo) const;
  // The indexes, in order, of the polylines whose box holds geo (longitude,
  // latitude) grown by margen degrees. The window's searches and the place
  // lookup's share the tree: one at a time, under cerrojo_arbol_.
  void Cajas_Con(const vector2D& geo, double margen, std::vector<int>& indices);
  // The list of polylines changed: the tree of their boxes is built anew.
  void Cambia_Lista() {
    std::lock_guard<std::mutex> cerrojo(cerrojo_arbol_);
    arbol_valido_ = false;
    busquedas_sin_arbol_ = 0;
  }

  VectorP<TPolilineaVectorial> polilineas_;
  TRectProy caja_;
  TCapasPolilineas capas_;
  TCapasPolilineas niveles_;
  TProyeccion proyeccion_;
  std::unique_ptr<TTablaAtributos> tabla_;
  // The polylines' boxes (item: index). Built by a search once the searches
  // since the list changed have scanned every box about as often as a build
  // costs; a box that changed since (stamped after sello_arbol_) is widened
  // in it.
  std::mutex cerrojo_arbol_;
  BoxTree arbol_;
  bool arbol_valido_ = false;
  int busquedas_sin_arbol_ = 0;
  int cajas_crecidas_ = 0;
  uint64_t sello_arbol_ = 0;
};
