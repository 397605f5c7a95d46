#pragma once
// TChartBase and TRelieves: the base of every map (element kind 8) with the
// record a map file describes, and the relief set. The maps themselves
// (calibrated images, tiled rasters, vector and plug-in maps, elevation layers)
// are TMapa of the raster layer and the classes derived from it; the map set of
// the data model (TCjtoCharts) holds them through this base, so the collections
// of the data model live beside the other collections.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/containers.h"
#include "core/dstring.h"
#include "core/rect.h"
#include "core/temps.h"
#include "core/vectores.h"
#include "elements/elemento_gps.h"
#include "elements/polilinea_coords.h"
#include "geodesy/proyeccion.h"
#include "geodesy/puntos.h"

class TDireccion;
struct TParamsLeeRaster;

// How a place is looked up: at the metres per pixel the user sees (a tap's
// reach, the levels shown) and in the view's projection. Unset (0, null):
// the map's own, for a lookup that no view asks for (a fix's place).
struct TVistaLugar {
  double metros_pixel = 0.0;
  const TProyeccion* proyeccion = nullptr;
};

// How a map shows now (its display state).
struct TEstadoMapa {
  bool contenido = true;    // it has something to show at this view
  bool translucido = false;
  int opacidad = 255;
};

// One calibration point of a map.
struct TPuntoUnion {
  vector2D pixel{-1.0, -1.0};          // image position; (-1, -1) unset
  vector2D pixel_trabajo;              // (x, -y), filled before each fit
  TPuntoProy dada;                     // the position as the file gives it, map's datum
  TPuntoProy posicion;                 // the same in the current datum
  vector2D proyectada;                 // in the map's projection
  vector2D proyectada_bruta{-1.0, -1.0};  // as a definition gave it in the map's projection
  uint8_t usado = 1;

  bool Valido() const { return usado != 0 && pixel.x >= -0.5 && pixel.y >= -0.5; }
};

class TChartBase;
// The sub-maps and the child elements of a group or package (both owning).
struct ListaMapasElementos {
  VectorP<TChartBase> submapas{10, 10, true};
  VectorP<TElementoGPS> hijos{3, 10, true};
};

// Kind bits of a map (Tipo_Mapa).
enum : uint32_t {
  kMapaCampo = 0x01,      // off-road map
  kMapaCarretera = 0x02,  // on-road map
  kMapaVectorial = 0x04,
  kMapaRaster = 0x08,
  kMapaRemoto = 0x40,
};

// A map, element kind 8. The shown flag is the element's kVisible flag.
class TChartBase : public TElementoGPS {
 public:
  // The colour a new map holds as its transparent colour, and with which the map
  // set draws a map of no colour of its own.
  static constexpr int32_t kColorDefecto = 0x894317;
  // Colours that mean "no map colour".
  static bool Color_Definido(int32_t color) {
    return color != -1 && color != 0 && static_cast<uint32_t>(color) != 0xFF000000u;
  }

  explicit TChartBase(TElementoGPS* padre, uint8_t tipo = kTipoMapa);
  ~TChartBase() override;
  TChartBase(const TChartBase&) = delete;
  TChartBase& operator=(const TChartBase&) = delete;

  // ---- The map's record ----
  DString fichero_imagen;       // "Bitmap=": absolute or relative to the map file
  DString fichero_vectorial;    // "VectorMap="
  VectorP<TPuntoUnion> puntos{2, 8, true};  // calibration points; a new map holds two
  int32_t ancho = -1;           // image pixels; -1 unknown
  int32_t alto = -1;
  int32_t datum = -1;           // of the calibration positions and the border; -1 none
  TProyeccion proyeccion;       // the one the calibration is fitted in
  std::unique_ptr<TProyeccion> proyeccion_vista;  // "ProjectionToView"; null when none
  TPolilineaCoords borde;       // the useful area as positions (a closed line)
  VectorP<vector2D> poligono_bitmap{4, 10, true};  // the same outline in pixels
  int32_t bits_pixel = 0;       // 0 unknown
  int32_t tipo_transformacion = 0;  // 1: two points fit separate x and y scales
  uint8_t reservado = 0;
  vector2D offset;              // added to the projected calibration before the fit
  uint8_t flag_imp = 0;         // carried by the binary record
  std::unique_ptr<ListaMapasElementos> listas;  // created on first use
  uint32_t tipo_bits = 0;       // kind bits as stored (Tipo_Mapa)
  TTemps fecha_fichero;         // modification time of the map file

  // ---- Display state the map set keeps ----
  bool translucido = false;     // drawn as the semi-transparent overlay
  int opacidad = 255;
  int32_t color = kColorDefecto;  // transparent colour (0x00BBGGRR), -1 none
  double angulo_imagen = 0.0;   // the image's angle on screen, radians (Rota_Vista)
  bool pendiente_abrir = false; // marked to be opened in the background

  ListaMapasElementos& Listas();
  virtual int Num_Submapas() { return listas ? listas->submapas.Count() : 0; }
  virtual TChartBase* Submapa(int i) { return listas->submapas.At(i); }

  // The kind bits after the rules of the map's kind; the base keeps them.
  virtual uint32_t Actualiza_Tipo(uint32_t tipo) { return tipo; }
  // The kind bits as stored (call Actualiza_Tipo first when they may be stale).
  virtual uint32_t Tipo_Mapa() { return tipo_bits; }

  // Draws the map into the view. `peticion` is the raster read request (null for
  // maps drawn without one); `texto` receives a message to show, if any.
  using TElementoGPS::Dibuja;
  virtual void Dibuja(IDCcoord* vista, DString& texto, int argumento, bool paso, TParamsLeeRaster* peticion) = 0;
  // Metres per pixel of the map.
  virtual double Escala_Metros_Pixel() = 0;
  // Bytes the map will take once open, and bytes it takes now.
  virtual int64_t Memoria_Estimada() = 0;
  virtual int64_t Memoria_Ocupada() = 0;
  // Opens the map's image: mode 1 at once, mode 2 in the background. False when
  // it cannot be opened; `marca` is set as the map's opener asks.
  virtual bool Abre(int modo, void* argumentos, bool& marca) = 0;
  virtual bool Tiene_Visor() = 0;
  virtual bool Contiene_Punto(const TPuntoCoord& posicion, int modo) = 0;
  virtual TEstadoMapa Estado() { return TEstadoMapa{true, translucido, opacidad}; }
  // The angle of the image on screen at the view's present transform, radians.
  virtual double Angulo_Imagen(IDCcoord*) { return 0.0; }

  // ---- The attached map object (a vector map or a plug-in map) ----
  virtual bool Tiene_Objeto() { return false; }
  virtual bool Tiene_Mapa_Vectorial() { return false; }
  // The attached object stands in for a map without image.
  virtual bool Objeto_Sustituye_Mapa() { return false; }
  // The attached object passes on its mark (Ninguno_Marcado).
  virtual bool Marcado() { return false; }
  // Index of the object of the vector map at a screen point; -1 when none.
  virtual int Busca_Objeto(IDCcoord*, const PointI&) { return -1; }
  // The attached object's query at a screen point; true when it answered.
  virtual bool Consulta(IDCcoord*, const PointI&, int, DString&, void*) { return false; }
  // The place at a position (reverse geocoding); false without a vector map or a
  // viewer, or when nothing is found there.
  virtual bool Geocodifica(const TPuntoCoord&, TDireccion&, const TVistaLugar&) { return false; }

  // ---- Relief ----
  // The relief layer this map provides; null when none. A relief layer is its
  // own, and answers the queries below from its elevation model; any other map
  // has no altitudes.
  virtual TChartBase* Relieve() { return nullptr; }
  // The altitude at a position (current datum), or `defecto`.
  virtual double Altura_Punto(const TPuntoCoord&, double defecto) { return defecto; }
  // Whether the relief has a sample at the position (its grid grown by one
  // sample when `borde`); with `sin_datos` a no-data sample does not count.
  virtual bool Tiene_Datos_Punto(const TPuntoCoord&, bool, bool) { return false; }
  // Appends the profile from A to B (see Tdem::Calcula_Perfil).
  virtual void Calcula_Perfil(const TPuntoCoord&, const TPuntoCoord&, std::vector<TPuntoCoord>&, double, bool) {}
  // Every point of the polyline gets its altitude.
  virtual void Aplica_Alturas(TPolilineaCoords&) {}
  // Metres per sample of the relief's model; 0 without one.
  virtual double Tamanyo_Pixel_Relieve() { return 0.0; }
};

// The relief set of the data model, element kind 29 (default name "Relleus").
// Three lists: the reliefs the user loaded (owned, finest first), the reliefs
// the open maps provide (filled by the map set, owned by their maps) and all of
// them, own first. The active list, which every query works on, is all of them
// while the setting Mapa/Dems_as_Maps is on, else the own reliefs.
class TRelieves : public TElementoGPS {
 public:
  explicit TRelieves(TElementoGPS* padre = nullptr);
  ~TRelieves() override;

  VectorP<TChartBase> propios{10, 10, true};    // own reliefs, owned
  VectorI<TChartBase> ofrecidas{10, 10, false}; // map reliefs
  VectorI<TChartBase> capas{10, 10, false};     // own reliefs, then map reliefs
  // Rebuilds the list of all reliefs.
  virtual void Actualiza_Lista();

  // ---- The active list ----
  int Primer_Indice() const { return 0; }
  int Num_Relieves();
  bool Existe_Relieve(int i);
  bool Hay_Relieves() { return Num_Relieves() > 0; }
  // Entry i (a bad index is a fatal container error).
  TChartBase* Relieve(int i);
  // Inserts an own relief (at `indice`, -1 appends; the set takes it) and
  // keeps the own reliefs in ascending order of pixel size.
  bool Anyade_Relieve(TChartBase* relieve, int indice = -1);
  // Deletes own relief i.
  void Borra_Relieve(int i);
  TChartBase* Busca_Relieve_Fichero(const char* nombre);
  // The first entry that covers the position (hidden ones only when
  // `ocultos`); -1 when none.
  int Busca_Relieve_Punto(const TPuntoCoord& posicion, bool ocultos);
  double Altura_Punto(const TPuntoCoord& posicion, double defecto);
  // The first entry's profile; nothing without reliefs.
  void Calcula_Perfil(const TPuntoCoord& a, const TPuntoCoord& b, std::vector<TPuntoCoord>& puntos,
                      double paso_minimo, bool ajusta);
  // The first entry fills the altitudes of the polyline's points.
  void Aplica_Relieve(TPolilineaCoords& polilinea);

  // ---- Element operations ----
  void Vacia() override;
  void Cambia_Datum(int datum_de, int datum_a) override;
  bool Retorna_Val_Campo_Global(int campo, TValCampo& valor, bool bruto, bool con_unidad) override;
  bool Anyade_Limites(TRectProy& caja, int flag) override;
  void Anyade_Hijos(TListaElementos& lista, int flag) override;
  int Num_Hijos() override { return propios.Count() > 0 ? 1 : 0; }
  void Retorna_Icono(int& icono, DString& fichero_simbolo) override;
  void Retorna_Lista_Campos(TListaCampos& lista) override;
  uint32_t Operaciones() override { return 4; }
  bool Construye_Menu(TVectorComandas& lista, int flags) override;

 private:
  VectorI<TChartBase>& Activa();
  void Ordena_Propios();
};
