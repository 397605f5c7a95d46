#pragma once
// TMapa and TRelieves: what the map set of the data model (TCjtoCharts) needs of
// a map and of the relief set. The maps themselves (calibrated images, tiled
// rasters, vector and plug-in maps, elevation layers) belong to the raster and
// vector layers above; they derive from these classes. The interface is declared
// here, in the lowest layer that holds maps, so that the collections of the data
// model live beside the other collections.
#include <cstdint>

#include "core/containers.h"
#include "core/dstring.h"
#include "core/rect.h"
#include "elements/elemento_gps.h"

class TDireccion;
struct TParamsLeeRaster;

// How a map shows now (its display state).
struct TEstadoMapa {
  bool contenido = true;    // it has something to show at this view
  bool translucido = false;
  int opacidad = 255;
};

// A map, element kind 8. The shown flag is the element's kVisible flag.
class TMapa : public TElementoGPS {
 public:
  // Colours that mean "no map colour".
  static bool Color_Definido(int32_t color) {
    return color != -1 && color != 0 && static_cast<uint32_t>(color) != 0xFF000000u;
  }

  explicit TMapa(TElementoGPS* padre) : TElementoGPS(kTipoMapa, padre) {}

  DString fichero_imagen;       // the image file; empty for a map without image
  bool translucido = false;
  int opacidad = 255;
  int32_t color = -1;           // the map's colour; see Color_Definido
  double angulo_imagen = 0.0;   // the image's angle on screen, radians (Rota_Vista)
  bool pendiente_abrir = false; // marked to be opened in the background

  // Draws the map into the view. `peticion` is the raster read request (null for
  // maps drawn without one); `texto` receives a message to show, if any.
  using TElementoGPS::Dibuja;
  virtual void Dibuja(IDCcoord* vista, DString& texto, int argumento, bool paso, TParamsLeeRaster* peticion) = 0;
  // Metres per pixel: the stored value, and the one computed from the calibration.
  virtual double Escala() = 0;
  virtual double Calcula_Escala() { return Escala(); }
  // Bytes the map will take once open, and bytes it takes now.
  virtual int64_t Memoria_Estimada() = 0;
  virtual int64_t Memoria_Ocupada() = 0;
  // The kind bits of the map (raster, vector, elevation ...).
  virtual uint32_t Tipo_Mapa() = 0;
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
  virtual bool Geocodifica(const TPuntoCoord&, TDireccion&) { return false; }

  // ---- Sub-maps and relief ----
  virtual int Num_Submapas() { return 0; }
  virtual TMapa* Submapa(int) { return nullptr; }
  // The relief layer this map provides; null when none.
  virtual TMapa* Relieve() { return nullptr; }
};

// The relief set of the data model, element kind 29: the relief layers the open
// maps provide (the second list) and the layers drawn (the first list), which
// Actualiza_Lista rebuilds from the second. Neither list owns its layers: each
// belongs to the map that provides it. Without elevation code of its own the set
// draws every layer the maps provide.
class TRelieves : public TElementoGPS {
 public:
  explicit TRelieves(TElementoGPS* padre = nullptr) : TElementoGPS(kTipoRelieves, padre) {}
  VectorI<TMapa> capas{5, 5, false};     // first list: the layers in use
  VectorI<TMapa> ofrecidas{5, 5, false}; // second list: the layers the maps provide
  virtual void Actualiza_Lista();
};
