#pragma once
// TMapaAdjunto: what a raster map asks of the map object attached to it (a
// vector map of the zone or fast formats). The vector layer sits above this one:
// its vector maps derive from this class and install the factory that creates
// one for a map. Until a factory is installed no object can be created, and a
// map that needs one reports that it cannot be opened or saved.
#include <cstdint>

#include "elements/direccion.h"
#include "elements/elemento_gps.h"

class TMapa;
class TMonitorProc;
class TPolilineaCoords;
class TProyeccion;

class TMapaAdjunto : public TElementoGPS {
 public:
  using TElementoGPS::TElementoGPS;

  // Holds nothing (no polylines).
  virtual bool Es_Vacio_Mapa() { return true; }
  // Stands as a map by itself (a vector map opened without an image).
  virtual bool Es_Mapa_Autonomo() { return false; }
  // The metres per pixel the map uses for it, and whether it was set explicitly.
  virtual double Escala_Etiquetas() { return 0.0; }
  virtual void Pon_Escala_Etiquetas(double) {}
  virtual bool Tiene_Escala_Etiquetas() { return false; }
  virtual int64_t Memoria_Estimada() { return 0; }
  virtual bool Punto_Dentro(const TPuntoCoord&, int) { return false; }
  virtual int Datum() { return -1; }
  virtual bool Retorna_Proyeccion_Mapa(TProyeccion&) { return false; }
  virtual void Calcula_Rects() {}
  // Opens the map's file with the map's projection and datum (`filtro`, a
  // filter text or null, goes to a plug-in's reader); the default cannot.
  virtual bool Abre(const char* /*fichero*/, const TProyeccion&, int /*datum*/, DString& /*error*/, TMonitorProc*,
                    const char* /*filtro*/) {
    return false;
  }
  // Reads the file's outline into `borde` (may be null); with `solo_cabecera`
  // only what the header holds. The default reads nothing.
  virtual bool Lee_Borde(const char* /*fichero*/, DString& error, TMonitorProc*, TPolilineaCoords* /*borde*/,
                         bool /*solo_cabecera*/) {
    error = "Format not supported";
    return false;
  }
  // The kind value and the flag byte its file carries, which a map shown
  // from it takes over.
  virtual uint32_t Valor_Tipo() { return 0; }
  virtual uint8_t Marca_Fichero() { return 0; }
  // The place at a position (geographic, current datum): the record filled
  // from the polyline near it (within `tolerancia` metres; negative: ten pixels
  // at `mpp` metres per pixel) or the area around it, seen through `proyeccion`;
  // false, the record reset, when there is none.
  virtual bool Identifica_Elemento(const TPuntoCoord&, double /*tolerancia*/, double /*mpp*/, TDireccion& direccion,
                                   const TProyeccion*) {
    direccion.Vacia();
    return false;
  }
  // The position at the query's kilometre of the road the query names: a copy
  // of the query at that position appended to `resultado`; false when no road
  // of that name reaches that kilometre.
  virtual bool Busca_Punto_Kilometrico(const TDireccion&, VectorP<TDireccion>&) { return false; }
  // The "<Layers>" block of a map definition, read from the line after its
  // opening tag through "</Layers>", and written as nested blocks.
  virtual bool Lee_Capas(TFicheroQJX&, DString& error) {
    error = "Layers not supported";
    return false;
  }
  virtual bool Escribe_Capas(TFicheroQJX&) { return true; }
};

// Creates the object for a map's vector map file (extension "mpvf" or "vmap":
// a fast vector map, else a zone vector map), with the map as its parent; null
// when it cannot.
using FabricaMapaAdjunto = TMapaAdjunto* (*)(TMapa* padre, const DString& fichero_vectorial);
void Pon_Fabrica_Mapa_Adjunto(FabricaMapaAdjunto fabrica);
FabricaMapaAdjunto Fabrica_Mapa_Adjunto();

// Whether a loaded plug-in reads and writes a file's extension as a vector
// map. Installed by the vector layer beside the factory; until then no
// extension is a plug-in's.
using FormatoVectorialPlugIn = bool (*)(const char* fichero);
void Pon_Formato_Vectorial_PlugIn(FormatoVectorialPlugIn formato);
bool Es_Formato_Vectorial_PlugIn(const char* fichero);
