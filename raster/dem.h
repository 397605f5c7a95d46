#pragma once
// Tdem: an elevation model, element kind 23: a regular grid of altitudes read
// from a BIL grid (a text header "*.hdr" with its projection header "*.prj" or
// "default.prj", optional world "*.blw" and offset "*.ext" files, the samples in
// "*.bil" or "*.dem") or from the program's own "*.qdem" file (a tiled raster
// container whose extra text is "<header>|<projection header>").
//
// It answers the altitude at a position (bilinear between the four samples
// around it, no-data samples left out), samples profiles, fills the altitudes
// of polylines, and builds the hypsometric picture of the grid inside the map
// element that shows it (its display map).
//
// Grid coordinates: sample (i, j) is column i, row j from the top; its centre
// lies at (x minimum + i XDIM, ytop - j YDIM) in the model's projection, ytop
// being the grid's top edge when YDIM > 0 (rows running south). Positions are
// in the current datum; the grid box is the grid's extent converted to it.
//
// Sizes are 64-bit; headers with absurd dimensions are refused, so no size
// computed from a header can wrap.
//
// Threads: loaded and drawn on the user-interface thread; altitude queries may
// come from any thread while the model is not being loaded or deleted (samples
// from a container go through a small tile cache under its own lock).
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

#include "core/dstring.h"
#include "elements/elemento_gps.h"
#include "geodesy/proyeccion.h"
#include "geodesy/rect_proy.h"
#include "graphics/dib.h"
#include "raster/dem_rapida.h"

class TContenedorRaster;
class TFiltroDibDem;
class TMapa;
class TPolilineaCoords;

// What a grid header gives (the text header with its world and offset files).
struct TCabeceraDEM {
  int bytes_muestra = 0;     // NBITS / 8
  int64_t filas = 0;         // NROWS
  int64_t columnas = 0;      // NCOLS
  int bandas = 1;            // NBANDS
  bool little_endian = false;  // BYTEORDER I
  double ulx = 0.0, uly = 0.0;  // ULXMAP, ULYMAP: centre of the first sample
  double xdim = 1.0, ydim = 1.0;
  int sin_dato = -9999;       // NODATA
};

// Largest number of rows or columns a grid may claim.
constexpr int64_t kMaxLadoDEM = 1 << 20;

// Reads a grid header text from the file's position to its end; false with the
// reason in `error`. Rows and columns are checked by the caller.
bool Lee_Texto_HDR(TFicheroQJX& f, TCabeceraDEM& cabecera, DString& error);
// Applies a world file ("*.blw": XDIM, two ignored lines, the row spacing,
// ULXMAP, ULYMAP); false, the header unchanged, when it does not hold six numbers.
bool Lee_Mundo_BLW(TFicheroQJX& f, TCabeceraDEM& cabecera);
// Reads the offsets of an "*.ext" file ("offset_grid_x = n", "offset_grid_y = n").
void Lee_Offsets_EXT(TFicheroQJX& f, int& columna, int& fila);

class Tdem : public TElementoGPS {
 public:
  // Altitude no sample gives.
  static constexpr double kSinAltura = -9999.0;

  // `mapa`: the display map (the relief layer that owns the model), or null:
  // the model makes its own when it builds the picture.
  Tdem(TElementoGPS* padre, TMapa* mapa);
  ~Tdem() override;

  // ---- Loading ----
  // Loads a model ("*.hdr" or "*.qdem"); the samples only when `muestras`.
  bool Lee2(const char* ruta, DString& error, bool muestras, TMonitorProc* monitor);
  bool Lee_Cabecera(const char* ruta, DString& error) { return Lee2(ruta, error, false, nullptr); }
  // Lee2 with the samples, then the picture (forced).
  bool Lee(const char* ruta, DString& error, TMonitorProc* monitor) override;
  // The record the map index keeps of a model: sizes, spacing, corners,
  // projection and datum. Reading it sets the extent but reads no samples.
  void Guarda_Cabecera_DEM(TFicheroQJX& f) const;
  bool Lee_Cabecera_DEM(TFicheroQJX& f, DString& error);

  // ---- Altitudes ----
  // The altitude at a position (current datum), or `defecto`. Inline: loops of
  // queries take the short way without a call.
  double Altura_Punto(const TPuntoCoord& posicion, double defecto) {
    double altura;
    return rapida_.Altura(posicion, altura) ? altura : Altura_Punto_General(posicion, defecto);
  }
  // The same answer without the short way (what it falls back on).
  double Altura_Punto_General(const TPuntoCoord& posicion, double defecto);
  // The short way itself (it declines where the general query must answer).
  const TRejillaRapida& Rapida() const { return rapida_; }
  // Whether the grid (grown by one sample when `borde`) covers the position;
  // with `sin_datos` a no-data sample there answers false.
  bool Tiene_Datos_Punto(const TPuntoCoord& posicion, bool borde, bool sin_datos);
  // Samples the line from A to B (B excluded) every `paso_minimo` metres or
  // every sample, whichever is longer, appending a point for each altitude
  // found; with `ajusta` no altitude falls below the straight line from A's
  // altitude to B's.
  void Calcula_Perfil(const TPuntoCoord& a, const TPuntoCoord& b, std::vector<TPuntoCoord>& puntos,
                      double paso_minimo, bool ajusta);
  // Every point gets the altitude at its position (-1 where there is none).
  void Aplica_Alturas(TPolilineaCoords& polilinea);
  // The lowest and highest altitudes from -499 to 9999 m, computed once from
  // samples in memory.
  void Rango_Alturas();
  int64_t Tamanyo_Datos() const { return bytes_fila_ * filas_; }
  double Pixeles_Por_Metro() const { return tamanyo_pixel_ > 0.0001 ? 1.0 / tamanyo_pixel_ : 0.0; }
  double Tamanyo_Pixel() const { return tamanyo_pixel_; }

  // ---- The picture ----
  // Builds the display map (calibrated on the grid) and its hypsometric picture,
  // unless it exists and `forzado` is false. Grids in memory larger than the
  // setting DEM/DEM_Max_Size_Filtering get the calibrated map without picture.
  void Crea_Imagen_Hipsometrica(bool forzado, TMonitorProc* monitor);
  TMapa* Mapa() const { return mapa_; }

  // ---- Element operations ----
  bool Guarda_Como(const char*, DString&, TMonitorProc*) override { return false; }
  void Cambia_Datum(int datum_de, int datum_a) override;
  bool Retorna_Val_Campo_Global(int campo, TValCampo& valor, bool bruto, bool con_unidad) override;
  bool Anyade_Limites(TRectProy& caja, int flag) override;
  bool Anyade_Limites_Vista(TLimitesVista& vista, int flag) override;
  void Retorna_Icono(int& icono, DString& fichero_simbolo) override;

  // ---- The grid as read ----
  int Filas() const { return static_cast<int>(filas_); }
  int Columnas() const { return static_cast<int>(columnas_); }
  int Bytes_Muestra() const { return bytes_muestra_; }
  double XDIM() const { return xdim_; }
  double YDIM() const { return ydim_; }
  int Sin_Dato() const { return sin_dato_; }
  double Metros_Muestra() const { return metros_muestra_; }
  int Datum_Modelo() const { return datum_; }
  bool Little_Endian() const { return little_endian_; }
  int Offset_Columna() const { return offset_columna_; }
  int Offset_Fila() const { return offset_fila_; }
  int Minimo() const { return minimo_; }
  int Maximo() const { return maximo_; }
  bool Tiene_Contenedor() const { return contenedor_ != nullptr; }
  const TProyeccion& Proyeccion() const { return proyeccion_; }
  const TRectProy& Extension() const { return extension_; }
  // The grid box in the model's projection: x minimum, x maximum, y maximum, y minimum.
  const double* Caja() const { return caja_; }
  // The sample of column i, row j as stored, in the grid's height unit
  // (offsets added, clamped into the grid); -1 outside the samples in memory
  // and for an unknown sample size. Altitudes are in metres.
  double Muestra(int64_t i, int64_t j, int nivel = 1);
  // The fractional grid position of a position; false when it does not project.
  bool Posicion_Rejilla(const TPuntoCoord& posicion, double& fx, double& fy) const;

 private:
  void Reinicia();
  bool Lee_HDR(const char* ruta, DString& error, bool muestras, TMonitorProc* monitor, int& paso);
  bool Lee_QDEM(const char* ruta, DString& error, bool muestras);
  bool Lee_PlugIn(const char* ruta, DString& error, bool muestras, TMonitorProc* monitor);
  bool Lee_Muestras(const char* ruta, DString& error, TMonitorProc* monitor);
  // Reads the whole sample file at `ruta` into the block (false on a short read or a cancel).
  bool Lee_En_Bandas(const char* ruta, TMonitorProc* monitor);
  // Takes a header: the sizes, spacing and grid corners.
  bool Pon_Cabecera(const TCabeceraDEM& c, DString& error);
  bool Comprueba_Espaciado(DString& error) const;
  // Reads the projection header and brings the grid into the projection's units:
  // the spacing, corners and shift in a header's feet (or other "Units") become
  // metres, and samples in feet ("Zunits") are answered in metres.
  bool Lee_Proyeccion(TFicheroQJX& f, DString& error);
  // The extent in the current datum, the grid box and the pixel size from the
  // grid corners.
  bool Calcula_Extension(DString& error);
  bool Calcula_Caja();
  double Muestra_Contenedor(int64_t i, int64_t j, int nivel);
  // The altitude at a fractional grid position; above level 1 the nearest sample.
  double Altura_Rejilla(double fx, double fy, double defecto, int nivel);
  // The fractional grid position of a position, not checked for finiteness.
  bool Proyecta_Rejilla(const TPuntoCoord& posicion, double& fx, double& fy) const;
  // Whether a fractional grid position has an altitude (at most one sample
  // outside the grid); clamps it into the grid and gives the sample at or
  // before it.
  bool En_Rejilla(double& fx, double& fy, int64_t& ix, int64_t& iy) const;
  // The bilinear altitude from the block in memory, its samples read by
  // `Lector` (ix, iy: the sample at or before the position).
  template <class Lector>
  double Altura_Memoria(double fx, double fy, int64_t ix, int64_t iy, double defecto) const;
  template <class Lector>
  double Altura_Punto_Memoria(const TPuntoCoord& posicion, double defecto) const;
  // Settles how the block in memory is read, once it is complete.
  void Fija_Formato();
  // Sets the short way of the altitude query from the grid as it now stands
  // (or none); called whenever the block, its format or the grid box changes.
  void Fija_Rapida();
  void Calibra_Mapa();

  int64_t tamanyo_datos_ = 0;
  int bytes_muestra_ = 0;
  int64_t filas_ = 0;
  int64_t columnas_ = 0;
  int64_t bytes_fila_ = 0;
  TProyeccion proyeccion_;
  double esquinas_[4] = {0, 0, 0, 0};  // grid corners as read: x, y south-west, x, y north-east
  TRectProy extension_;
  double caja_[4] = {0, 0, 0, 0};
  double xdim_ = 1.0;
  double ydim_ = 1.0;
  double metros_muestra_ = 1.0;  // metres per unit of a sample (Zunits)
  int bandas_ = 1;
  bool little_endian_ = false;
  double tamanyo_pixel_ = 5000.0;
  int datum_ = -1;
  int sin_dato_ = -9999;
  int offset_columna_ = 0;
  int offset_fila_ = 0;
  TMapa* mapa_ = nullptr;
  std::unique_ptr<TMapa> mapa_propio_;
  std::unique_ptr<uint8_t[]> datos_;  // the samples in memory, or null
  std::unique_ptr<TFiltroDibDem> filtro_;
  std::unique_ptr<TContenedorRaster> contenedor_;
  int minimo_ = -9999;
  int maximo_ = -9999;
  // How altitudes read the block in memory: settled once at load, so that a
  // query neither asks the sample size and byte order nor checks the block's
  // end (the block holds every row).
  enum class TFormato : uint8_t { kGeneral, kEntero16, kEntero16Invertido, kReal32, kReal32Invertido };
  TFormato formato_ = TFormato::kGeneral;
  // The projection is plain degrees: a position's longitude and latitude are
  // its grid coordinates, without the general projection call.
  bool grados_ = false;
  TRejillaRapida rapida_;

  // The last tiles of the container read for samples, most recent first.
  struct TeselaCache {
    size_t nivel = 0;
    int columna = 0, fila = 0;
    TDibIG dib;
    bool vacia = true;
  };
  std::list<std::unique_ptr<TeselaCache>> teselas_;
  std::mutex cerrojo_teselas_;
};
