#pragma once
// TMapaVectorialFast: a read-only fast vector map (files "mpvf" and "vmap"),
// element kind 20. Its geometry is cut into a grid of cells for each of up to
// 100 detail levels, each cell a tile found through a table of file offsets.
// The map chooses the level that suits the view's scale (at most 4 cells per
// view), reads the cells under the view on demand into one cache of 9 cells
// shared by every open fast map, draws them, and answers identification and
// nearest-polyline queries.
//
// Threads: a cell is read holding the map file's lock, so reads of the same
// file never interleave; the cache itself is used by the drawing thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/rect.h"
#include "geodesy/proyeccion.h"
#include "geodesy/rect_proy.h"
#include "vector/capa_polilineas.h"
#include "vector/dib_vect.h"
#include "vector/fichero_threaded.h"
#include "vector/mapa_vectorial_base.h"

class TMapaVectorialFast;

// One detail level: a grid of cells over the map box.
class TCapaVectorialFast {
 public:
  TCapaVectorialFast(TMapaVectorialFast* mapa, int64_t cabecera, int indice);
  ~TCapaVectorialFast();

  // Reads the level header when not yet read; false for a damaged one.
  bool Carga_Cabecera(DString& error);
  // The tile of a cell: from the cache, or read from the file; null when it
  // cannot be read or lies outside the grid.
  TDibVect* Celda(int fila, int columna);
  // The cell of a point in map coordinates; false outside the grid.
  bool Celda_De(const vector2D& punto, int& fila, int& columna) const;

  TMapaVectorialFast* mapa;
  bool cargada = false;
  int64_t cabecera;
  int64_t tabla = 0;
  BoxD caja;
  int columnas = 0, filas = 0;
  int indice;
  double limite = 0.0;  // serves while the view's metres per pixel are below it; < 0.00001 no limit
};

// The cell cache shared by every fast vector map.
namespace CeldasMPVF {
// At most this many cells stay cached.
constexpr int kMaximo = 9;
// The sum of the memory figures of the cached tiles.
int64_t Total();
int Numero();
// The cached tile of a level's cell (restamped), or null.
TDibVect* Busca(const TCapaVectorialFast* nivel, int fila, int columna);
// Makes room for one more cell (the least recently used goes), then takes the tile.
void Anyade(const TCapaVectorialFast* nivel, TDibVect* tile);
// Deletes every cell of the level.
void Borra_Nivel(const TCapaVectorialFast* nivel);
}  // namespace CeldasMPVF

class TMapaVectorialFast : public TMapaVectorialBase {
 public:
  static constexpr int kVersionMinima = 4;
  static constexpr int kVersionMaxima = 17;
  static constexpr int kMaxNiveles = 100;
  // Most cells a level may draw for one view.
  static constexpr int kMaxCeldasVista = 4;

  explicit TMapaVectorialFast(TElementoGPS* padre = nullptr);
  ~TMapaVectorialFast() override;

  int Version() const { return version_; }
  int Modo_Teselas() const { return modo_teselas_; }
  int Version_Tesela() const { return version_ <= 12 ? 0 : version_ <= 14 ? 9 : 10; }
  const BoxD& Caja() const { return caja_; }
  const TRectProy& Extension() const { return extension_; }
  int Num_Niveles() const { return static_cast<int>(niveles_.size()); }
  TCapaVectorialFast* Nivel(int i) const { return niveles_[static_cast<size_t>(i)].get(); }
  TFicheroThreaded& Fichero() { return fichero_; }
  TCapasPolilineas& Capas() { return capas_; }
  // The level drawn at `mpp` metres per pixel: the first without a limit or
  // with a limit above it, else the last; -1 when none.
  int Nivel_Para(double mpp) const;
  // Draws a level's cells under the view for the drawing passes; false when
  // the view covers more than kMaxCeldasVista cells (or, in quick repaint,
  // none was cached).
  bool Dibuja_Nivel(IDCcoord& vista, TCapaVectorialFast& nivel);
  // The cells (first and last column and row) a level covers in the view.
  bool Celdas_Vista(IDCcoord& vista, TCapaVectorialFast& nivel, int& c0, int& c1, int& f0, int& f1);

  // The two identification words of a polyline: level in bits 0-7 and column
  // in bits 8-23 of the first, row in bits 0-15 of the second; the polyline's
  // index within its tile travels in the bits left (second word bits 16-31
  // its low 16 bits, first word bits 24-31 its high 8 bits).
  static int64_t Identificacion(int nivel, int columna, int fila, int polilinea);
  static void Desempaqueta(int64_t id, int& nivel, int& columna, int& fila, int& polilinea);
  // The name of an identified polyline, and its layer's name after "\r\n".
  DString& Descripcion(DString& out, int64_t identificacion);

  // ---- Element operations ----
  DString& Retorna_Descripcion(DString& out) override { return Descripcion(out, seleccion); }
  void Cambia_Datum(int, int) override {}
  bool Retorna_Val_Campo_Global(int campo, TValCampo& valor, bool bruto, bool con_unidad) override;
  bool Anyade_Limites(TRectProy& caja, int flag) override;
  void Anyade_Hijos(TListaElementos& lista, int flag) override;
  int Num_Hijos() override { return 1; }
  bool Contiene(const TElementoGPS* elemento) override { return capas_.Contiene(elemento); }
  void Marca_Modificado() override {}
  bool Esta_Modificado() override { return false; }

  // ---- Vector-map operations ----
  bool Lee_Borde(const char* fichero, DString& error, TMonitorProc* monitor, TPolilineaCoords* borde,
                 bool solo_cabecera) override;
  bool Dibuja_Polilineas(IDCcoord& vista, int pasada) override;
  TCapasPolilineas* Retorna_Capas() override { return &capas_; }
  double Escala_Etiquetas() override { return escala_etiquetas_; }
  TProyeccion* Proyeccion_Mapa() override { return &proyeccion_; }
  using TMapaVectorialBase::Memoria_Estimada;
  int64_t Memoria_Estimada(bool) override { return (static_cast<int64_t>(niveles_.size()) + 6) * 80; }
  bool Es_Vacio_Mapa() override { return false; }
  void Pon_Escala_Etiquetas(double) override {}
  bool Identifica_Elemento(const TPuntoCoord& posicion, double tolerancia, double mpp, TDireccion& direccion,
                           const TProyeccion* proyeccion) override;
  // identificacion: the two words (Identificacion); otro_1, otro_2 -1.
  void Polilinea_Cercana(const TPuntoCoord& posicion, int64_t& identificacion, double& vertice, int& otro_1,
                         int& otro_2, double escala) override;
  // Reading happens in Lee_Borde.
  bool Abre(const char*, const TProyeccion&, int, DString&, TMonitorProc*, const char*) override { return true; }

  // The identification Retorna_Descripcion describes.
  int64_t seleccion = -1;

 private:
  // A position (geographic, current datum) in map coordinates.
  bool A_Mapa(const TPuntoCoord& posicion, vector2D& punto) const;
  void Dibuja_Celda(IDCcoord& vista, TDibVect& celda, int pasada);

  TProyeccion proyeccion_;
  TRectProy extension_;
  BoxD caja_;
  double escala_etiquetas_ = 0.0;
  int32_t modo_teselas_ = 0;
  TCapasPolilineas capas_;
  std::vector<std::unique_ptr<TCapaVectorialFast>> niveles_;
  TFicheroThreaded fichero_;
  int32_t version_ = 0;
};
