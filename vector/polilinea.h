#pragma once
// TPolilineaVectorial: the coordinate polyline of a vector map (element kind
// 7). It is the leg polyline of the elements layer grown with what a map
// feature needs: a kind (line, area, mesh, point feature), a layer and a
// level, parts, a label size, kilometre values, an attribute row, the binary
// record of the zone and map files, a cache of its points projected with one
// projection, and the geometry, editing and drawing over those.
//
// The points, the style, the box and the lengths are the base class's: this
// class adds no second copy of the geometry. Lengths are metres on the
// sphere of the track and route distances.
//
// Projected points belong to one projection at a time (compared by address,
// as the map view keeps the projections it retires alive); they are rebuilt
// when another projection is given, when the count no longer matches, and
// whenever the points change. A failed projection is remembered and refused
// at once until the projection changes.
//
// Threads: the window draws, edits and searches on its thread. The place
// lookup of the open maps searches from any thread, one lookup at a time
// (under the open maps' lock), in the projection it is given: it keeps
// projected points, bands and tree of its own (TUsoPlano::kLugar), so neither
// rebuilds what the other is reading and neither undoes the other's work.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/containers.h"
#include "core/dstring.h"
#include "core/vectores.h"
#include "elements/polilinea_coords.h"

class BoxTree;
class IDCcoord;
class TCapaPolilineas;
class TDatosShapeDBF;
class TEtiquetasColocadas;
struct TEstiloEfectivo;
class TBalizas;
class TFicheroQJX;
class TProyeccion;

// Polyline kinds.
enum TipoPolilinea : int8_t {
  kPolNivel = 0,         // contour line
  kPolArista = 1,
  kPolRio = 2,
  kPolArea = 3,          // filled, closed by repeating the first vertex
  kPolLinea = 4,
  kPolMalla = 5,         // quadrilaterals of four consecutive vertices
  kPolLineaCerrada = 6,  // drawn closed, not filled
  kPolPunto = 9,         // a single-position feature
};

// The size of a point feature's name.
struct TEtiquetaPolilinea {
  const char* fuente = nullptr;  // face name, not owned; null: the default face
  int16_t tamanyo = 0;
  int16_t tamanyo_2 = 0;  // stored, not drawn
  uint8_t estilo = 0;     // set by readers of other formats; neither stored nor drawn
};

// Whose projected points a search uses (see Threads above).
enum class TUsoPlano : uint8_t { kVista, kLugar };

// A screen point of a drawn stroke and its altitude.
struct TPuntoTrazo {
  double x = 0, y = 0;
  float altitud = 0;
};

class TPolilineaVectorial : public TPolilineaCoords {
 public:
  // Busca_Punto_Cercano flag: segments only when no vertex is near.
  static constexpr int kSegmentosSiNoVertice = 0x10;
  // Drawing modes.
  static constexpr int kModoNormal = 0;
  static constexpr int kModoResaltado = 1;
  static constexpr int kModoContraste = 2;

  explicit TPolilineaVectorial(TElementoGPS* padre = nullptr);
  ~TPolilineaVectorial() override;

  // The polyline's identity for as long as the program runs: never reused,
  // not copied with the points (an address can be reused after a delete).
  uint64_t Serie() const { return serie_; }

  // ---- Attributes ----
  int capa_id = 0;                    // the layer's id in the owning set's layers
  TCapaPolilineas* capa = nullptr;    // resolved from capa_id, not owned
  uint8_t nivel = 255;                // level index; 0-9 take part in visibility
  bool sentido_unico = false;
  int numero = -1;                    // number given by other formats' readers; -1 none

  // Parts: empty when the polyline is one part; else the size of each part
  // (its closing copy included), adding up to the point count.
  const std::vector<int>& Partes() const { return partes_; }
  bool Tiene_Partes() const { return !partes_.empty(); }
  void Pon_Partes(std::vector<int> tamanyos);
  // Derives the parts from the closing copies of each part's first position.
  void Detecta_Partes();
  // With parts: v is 0 or the first or last vertex of a part.
  bool Es_Limite_Parte(int v) const;
  // With parts: v is the last vertex of a part.
  bool Es_Fin_Parte(int v) const;

  TEtiquetaPolilinea* Etiqueta() const { return etiqueta_.get(); }
  TEtiquetaPolilinea* Crea_Etiqueta();
  TDatosShapeDBF* Datos_DBF() const { return datos_.get(); }
  void Pon_Datos_DBF(std::unique_ptr<TDatosShapeDBF> datos);

  // 2: every point carries a kilometre value (-1 none) in its extra value.
  uint8_t Tipo_Dato_Aux() const { return tipo_aux_; }
  // Becoming 2 sets every extra value to -1; any other change touches nothing.
  void Pon_Tipo_Dato_Aux(uint8_t tipo);

  // The first vertex's altitude for contour lines and areas with points, else
  // the style's elevation (0 without style).
  double Elevacion() const;

  // ---- Copies ----
  // Points first..last (-1: from the start / to the end) and the attributes of
  // the other; the other's style only when it has one, the row's values when
  // both have a row. Kilometre kind, label and number are not copied.
  void Copia_Rango(const TPolilineaVectorial& otra, int primero, int ultimo);
  void Copia_Puntos(const TPolilineaVectorial& otra) { Copia_Rango(otra, -1, -1); }
  // The points become copies of the waypoints' positions.
  void Asigna_de_Balizas(const TBalizas& balizas);
  // Appends copies of the other's points; box and length recomputed.
  void Asigna_de_Puntos(const TPolilineaCoords& otra);
  // Applies the attribute row: colours, symbol, name, layer and direction.
  void Aplica_Atributos_DBF();

  // ---- Binary record (version V of the zone or map file) ----
  // geograficas: points as three doubles (else UTM). Reading bounds every
  // count and length by the bytes left; false with `error` on a damaged record.
  bool Guarda_Binario(TFicheroQJX& f, bool geograficas, int version) const;
  bool Lee_Binario(TFicheroQJX& f, bool geograficas, int version, DString& error);

  // ---- Projected points ----
  // Makes the projected points current with p (false when they cannot be);
  // plano: the positions' longitude and latitude are the plane coordinates.
  bool Calcula_Proyectados(const TProyeccion* p, bool plano = false);
  const std::vector<vector2D>& Proyectados() const { return vista_.puntos; }
  const TProyeccion* Proyeccion_Proyectados() const { return vista_.proyeccion; }

  // ---- Geometry ----
  // Signed area of the projected points (their units squared).
  double Area();
  // The position lies inside the closed polyline: an odd number of its
  // segments (none joining two parts; for closed lines the closing one too)
  // cross the ray from the position towards growing x.
  bool Contiene_Punto(const TPuntoCoord& posicion, const TProyeccion* p, TUsoPlano uso = TUsoPlano::kVista);
  // Nearest vertex (flag 1) or segment (flag 2; 0x10: only when no vertex is
  // near) within `tolerancia` metres (negative: 10). [out] vertice and segmento
  // (one of them -1), insercion the index to insert after; with flag 4 or 8
  // `cercano` the nearest position, with flag 8 `distancia` the metres along
  // the line. False with nothing found.
  bool Busca_Cercano(const TPuntoCoord& posicion, int& insercion, int& vertice, int& segmento, double tolerancia,
                     TPuntoCoord* cercano, double* distancia, const TProyeccion* p, int flags);
  // The same from an already projected position with a squared plane tolerance.
  bool Busca_Cercano_Plano(const vector2D& q, double tolerancia2, int& insercion, int& vertice, int& segmento,
                           TPuntoCoord* cercano, double* distancia, const TProyeccion* p, int flags,
                           TUsoPlano uso = TUsoPlano::kVista);
  // Nearest point of the line for inserting after `indice`; false when empty.
  bool Punto_Cercano_Proyectado(const TPuntoCoord& posicion, int64_t& indice, const TProyeccion* p,
                                TPuntoCoord* cercano);
  // The first vertex within 10 pixels of a screen point.
  bool Busca_Vertice_Pantalla(const vector2D& pantalla, IDCcoord& vista, int& vertice);
  // The position at kilometre K (kilometre values when the points carry them).
  bool Punto_Kilometrico(double km, TPuntoCoord& posicion);
  // Kilometre number and metres past it at vertex v (lines only).
  bool Kilometro_Vertice(int v, int& km, double& metros);
  // The style's visibility limit allows the view's scale.
  bool Visible_Escala(const IDCcoord& vista) const;

  // ---- Editing ----
  using TPolilineaCoords::Inserta_Punto;
  // Inserts after *indice (-2: after the nearest point of the line); indice
  // becomes the new vertex. False when refused or when the point went first
  // or after the old end.
  bool Inserta_Punto(const TPuntoCoord& posicion, std::optional<float> altitud, int& indice, int& sub_indice,
                     TElementoGPS* insertar, DString& error, TProyeccion* proyeccion) override;
  // Moves vertex v (its kilometre value kept).
  bool Mueve_Vertice(const TPuntoCoord& posicion, int v);
  void Mueve_A(const TPuntoCoord& posicion, int indice) override { Mueve_Vertice(posicion, indice); }
  // Part boundaries are refused so that a part keeps its closing vertex.
  bool Borra_Punto(int vertice) override;
  bool Busca_Punto(IDCcoord* vista, const PointI& punto, int& vertice) override;
  // Reshapes with a stroke of screen points: areas are clipped (1 difference,
  // 2 intersection, other union); lines take the stroke between the selected
  // vertex and the vertex under the release point.
  void Edita_Con_Trazo(const std::vector<TPuntoTrazo>& trazo, IDCcoord& vista, int seleccionado,
                       const vector2D& suelta, int operacion);

  // ---- Drawing ----
  // The box, grown for a named point feature with a label size by the room
  // its label takes around it (half its size for each character): what a
  // view must overlap for the feature to show.
  TCajaGrados Caja_Dibujo() const;
  // estilo_capa: the layer's style (null: the polyline's layer's, if any);
  // etiquetas: the labels placed so far in this drawing, which a point
  // feature's name must not overlap (null: drawn wherever it falls).
  void Dibuja(IDCcoord& vista, int modo, const TEstiloPolilinea* estilo_capa, bool prueba_visibilidad,
              TEtiquetasColocadas* etiquetas = nullptr);
  void Dibuja(IDCcoord* vista, int flags) override;
  void Dibuja_Seleccion(IDCcoord* vista, const PointI& punto, int indice) override;

  // ---- Element operations ----
  void Vacia() override;
  void Marca_Modificado() override;
  bool Copia_En(int tipo_destino, TElementoGPS* destino) override;
  DString& Retorna_Nombre(DString& out) override;
  // The name, then the elevation in the user's altitude unit when above -0.5.
  DString& Retorna_Descripcion(DString& out) override;
  // The fill style and both colours become the settings of new areas.
  void Guarda_Estilo_Defecto() override;
  // Data fields 2301-2320 and 2404; others are the attribute row's.
  bool Retorna_Val_Campo_Global(int campo, TValCampo& valor, bool bruto, bool con_unidad) override;
  void Retorna_Lista_Campos(TListaCampos& lista) override;
  bool Es_Campo_Editable(int campo) override;
  void Asigna_Val_Campo_Texto(int campo, const char* texto, double numero) override;
  bool Retorna_Opciones_Campo(int campo, VectorP<TValCampo>& opciones) override;
  uint32_t Operaciones() override { return 7; }
  bool Se_Puede_Mover() override { return true; }
  // The box, then the extent of the points projected with the record's projection.
  bool Anyade_Limites_Vista(TLimitesVista& vista, int flag) override;
  // Memory estimate in bytes.
  int Memoria() const;

 protected:
  void Puntos_Cambiados() override;

 private:
  // The owning map's file is a shapefile: the row's fields are the only ones.
  bool Es_De_Shapefile();
  void Dibuja_Area(IDCcoord& vista, int modo, const TEstiloPolilinea* capa_estilo);
  void Dibuja_Punto(IDCcoord& vista, int modo, const TEstiloEfectivo& e, TEtiquetasColocadas* etiquetas);
  // The area clipped by the stroke's polygon, in the plane of its cached points.
  void Recorta_Con_Trazo(const std::vector<TPuntoTrazo>& trazo, IDCcoord& vista, int operacion);
  void Inserta_Trazo(const std::vector<TPuntoTrazo>& trazo, int desde, IDCcoord& vista);

  const uint64_t serie_;
  std::vector<int> partes_;
  std::unique_ptr<TEtiquetaPolilinea> etiqueta_;
  std::unique_ptr<TDatosShapeDBF> datos_;
  uint8_t tipo_aux_ = 0;
  // Points projected with one projection and what the searches build over
  // them: the segments by horizontal band (built by the first containment
  // test: segments within parts, the closing segment of closed lines) and in
  // an R-tree (built by the first nearest search: every segment), both
  // dropped when the projected points change.
  struct Bandas;
  struct Cache_Plano {
    const TProyeccion* proyeccion = nullptr;
    std::uint64_t identidad = 0;  // proyeccion's Identidad() then
    bool fallida = false;
    bool plano = false;  // longitude and latitude taken as plane coordinates
    std::vector<vector2D> puntos;
    std::shared_ptr<const Bandas> bandas;
    std::shared_ptr<const BoxTree> arbol;
    void Olvida_Bandas() {
      bandas.reset();
      arbol.reset();
    }
    // Rebuilt at the next use, with the same projection.
    void Olvida() {
      puntos.clear();
      Olvida_Bandas();
      fallida = false;
    }
  };
  // Makes the plane current with p (false when it cannot be).
  bool Proyecta(Cache_Plano& plano, const TProyeccion* p, bool geograficas);
  // The user's plane made current with p; null when it cannot be.
  Cache_Plano* Plano_Actual(TUsoPlano uso, const TProyeccion* p);
  Cache_Plano vista_;
  std::unique_ptr<Cache_Plano> lugar_;  // made by the first place lookup
};
