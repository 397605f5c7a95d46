#pragma once
// TPolilineaCoords: an ordered list of geographic positions with a display
// style, element kind 7. This is the core the vector-map layer builds its
// features on (layers, parts, attribute records, binary records and editing
// are added there); routes use it as the road geometry of a leg (kind 4) and
// as their profile.
//
// Lengths are metres on the sphere of the track and route distances (distance
// method 1), kept in doubles: the stored total and the cumulative distance of
// every vertex from vertex 0, built when first needed and dropped whenever the
// points change through this class.
//
// Nearest-point searches work in the plane of a projection the caller gives.
// The projected points and a BoxTree of the segments over them (packed in the
// line's order, one pass) are built on the first search in a projection and
// kept until the points or the projection change, so a search looks only at
// the segments near the position: following a road of 100,000 vertices costs
// about the same per fix as one of 1,000, and a line that folds on itself
// costs no more than a straight one.
#include <cstdint>
#include <memory>

#include "core/containers.h"
#include "elements/elemento_gps.h"
#include "geodesy/caja_grados.h"
#include "geodesy/puntos.h"

class TDibIGGirable;
class TPantalla;
class TProyeccion;

// The display style of a polyline (and, in the vector layer, of a layer). A
// value equal to its default is unset.
struct TEstiloPolilinea {
  float opacidad_relleno = -1.0f;
  uint32_t color = 0xFFFFFFFFu;        // 0x00BBGGRR; from 0xFF000000 up: unset
  uint32_t color_2 = 0xFFFFFFFFu;      // fill, or the inner colour of composite pens
  int8_t estilo_relleno = -1;          // 0 solid, 1 clear
  int16_t estilo_linea = -1;           // pen style codes 0-10
  int32_t ancho_minimo = -1;           // pixels: never drawn thinner
  float ancho_metros = -1.0f;          // width on the ground
  float limite_visibilidad = 0.0f;     // metres per pixel; 0 or less: always
  float elevacion = -9999.0f;
  float elevacion_extra = -9999.0f;
  TDibIGGirable* simbolo = nullptr;    // of the symbol cache, not owned

  bool Color_Definido() const { return color < 0xFF000000u; }
};

class TPolilineaCoords : public TElementoGPS {
 public:
  static constexpr int8_t kTipoLinea = 4;  // the kind of a route leg
  // Busca_Punto_Cercano flags.
  static constexpr int kBuscaVertices = 1;
  static constexpr int kBuscaSegmentos = 2;
  static constexpr int kDaPunto = 4;
  static constexpr int kDaPuntoYDistancia = 8;

  explicit TPolilineaCoords(TElementoGPS* padre = nullptr);
  ~TPolilineaCoords() override;
  TPolilineaCoords(const TPolilineaCoords&) = delete;
  TPolilineaCoords& operator=(const TPolilineaCoords&) = delete;

  // ---- Points ----
  int Num_Puntos() const { return puntos_.Count(); }
  const TPuntoCoord& Punto(int i) const { return *puntos_.At(i); }
  // Sets the altitude of point i (metres).
  void Pon_Altitud(int i, float altitud) { puntos_.At(i)->altitud = altitud; }
  // Inserts a copy at i (-1: at the end).
  void Inserta_Punto(const TPuntoCoord& p, int i = -1);
  using TElementoGPS::Inserta_Punto;
  // Empties the points (the style stays).
  void Vacia_Puntos();
  // Reverses the order of the points.
  void Invierte();
  // Copies the other's points, kind, style, box and length.
  void Copia_Puntos(const TPolilineaCoords& otra);

  // ---- Style and kind ----
  int8_t tipo = 0;
  // The style, created with every value unset when missing.
  TEstiloPolilinea* Retorna_Atributos();
  const TEstiloPolilinea* Estilo() const { return estilo_.get(); }

  // ---- Boxes and lengths ----
  // The geographic box of the points (unset without points).
  void Calcula_Caja();
  const TCajaGrados& Caja() const { return caja_; }
  // Every change of the box takes a new number from a counter all polylines
  // share, so that a holder of many polylines (the vector map's set) finds
  // the boxes that changed since it last looked: those stamped after the
  // counter's value it saw.
  uint64_t Sello_Caja() const { return sello_caja_; }
  static uint64_t Ultimo_Sello_Caja();
  // Recomputes and stores the total length (metres).
  double Calcula_Longitud();
  double Longitud() const { return longitud_; }
  // Builds the cumulative distances when missing.
  void Calcula_Distancias();
  // Metres along the line from vertex `de` to vertex `a` (clamped to the
  // points; negative when a < de).
  double Distancia_Entre_Vertices(int de, int a);
  // Metres from vertex 0 to vertex i (the cumulative distances are built first).
  double Distancia_Vertice(int i);

  // The nearest vertex (flag 1) or point of a segment (flag 2) to a position,
  // within `tolerancia` metres in the projection's plane (0 means 10). [out]
  // vertice and segmento are the index found, the other -1; valor the plane
  // distance; with flag 4 or 8 `cercano` the nearest position, with flag 8
  // `distancia` the metres along the line from vertex 0 to it. Null projection,
  // or one that cannot take the position: nothing found. Outputs are written
  // only when something is found.
  bool Busca_Punto_Cercano(const TPuntoCoord& posicion, int& vertice, int& segmento, double& valor, int reservado,
                           double tolerancia, TPuntoCoord* cercano, double* distancia, const TProyeccion* proyeccion,
                           int flags);

  // ---- Drawing ----
  // The line in its style's colour (black when unset) and pen style, as wide
  // as the width in metres at the view's scale, at least the minimum width
  // and at least `ancho_defecto` pixels. Points that do not project split it.
  void Dibuja_Linea(TPantalla& vista, int ancho_defecto);

  // ---- Element operations ----
  void Vacia() override { Vacia_Puntos(); }
  bool Guarda_Stream(TFicheroQJX&) override { return false; }
  bool Lee_Stream(TFicheroQJX&) override { return false; }
  void Cambia_Datum(int datum_de, int datum_a) override;
  bool Anyade_Limites(TRectProy& caja, int flag) override;
  bool Copia_En(int tipo_destino, TElementoGPS* destino) override;

 protected:
  // For the vector map's polyline, which edits these same points and style.
  VectorQ<TPuntoCoord>& Puntos_Editables() { return puntos_; }
  TCajaGrados& Caja_Editable() { return Caja_Cambia(); }
  void Pon_Longitud(double metros) { longitud_ = metros; }
  void Borra_Estilo() { estilo_.reset(); }
  // Called whenever the points change through this class (after its caches
  // are dropped), so that a derived class drops its own.
  virtual void Puntos_Cambiados() {}
  // Drops the caches over the points; a derived class calls it after editing
  // Puntos_Editables().
  void Cambio_Puntos();

 private:
  TCajaGrados& Caja_Cambia();

  struct Plano;  // the projected points and the segment tree of one projection
  struct BorraPlano {
    void operator()(Plano* p) const;
  };

  VectorQ<TPuntoCoord> puntos_;
  std::unique_ptr<TEstiloPolilinea> estilo_;
  TCajaGrados caja_;
  uint64_t sello_caja_ = 0;
  double longitud_ = 0.0;
  std::unique_ptr<double[]> acumuladas_;  // null until built; one per point
  std::unique_ptr<Plano, BorraPlano> plano_;
};
