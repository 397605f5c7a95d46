#pragma once
// TMapaVectorialBase: the base of every vector map element (the zone maps and
// the fast vector maps). A raster map holds its attached vector map through
// this class and calls only the operations below; each derived class states
// which of them it overrides. The defaults answer "nothing here": false to
// the queries, -1 from the nearest-polyline search, no change otherwise.
#include <cstdint>

#include "core/containers.h"
#include "core/dstring.h"
#include "core/temps.h"
#include "raster/mapa_adjunto.h"

class IDCcoord;
class TCapaPolilineas;
class TCapasPolilineas;
class TDireccion;
class TPolilineaCoords;

class TMapaVectorialBase : public TMapaAdjunto {
 public:
  TMapaVectorialBase(uint8_t tipo, TElementoGPS* padre);
  ~TMapaVectorialBase() override;

  // ---- Carried header values ----
  DString texto_propietario;        // zone maps: the owner text, deciphered
  bool marca_cabecera = false;      // zone maps: a header flag carried as read
  int datum = -1;                   // datum index of the coordinates held; -1 until read
  int32_t valor_cabecera = 0;       // fast maps: a value of the file header
  TTempsUTC fecha;                  // fast maps: the header's date (all zero: unset)
  double real_cabecera = 0.0;       // fast maps: a value of the header
  DString texto_cabecera;           // fast maps: a text of the header

  int Datum() override { return datum; }
  uint32_t Valor_Tipo() override { return static_cast<uint32_t>(valor_cabecera); }
  uint8_t Marca_Fichero() override { return marca_cabecera ? 1 : 0; }

  // ---- Vector-map operations ----
  // Reads the file's border into `borde` (may be null); with `solo_cabecera`
  // only what the header holds.
  bool Lee_Borde(const char* fichero, DString& error, TMonitorProc* monitor, TPolilineaCoords* borde,
                 bool solo_cabecera) override = 0;
  // One drawing pass of the map's polylines into the view; false when nothing
  // was drawn.
  virtual bool Dibuja_Polilineas(IDCcoord& vista, int pasada) = 0;
  // The content pass of the map holding it (flag 4) draws the polylines.
  void Dibuja(IDCcoord* vista, int flags) override;
  virtual TCapasPolilineas* Retorna_Capas() = 0;
  virtual TCapasPolilineas* Retorna_Niveles() { return nullptr; }
  double Escala_Etiquetas() override = 0;
  // The holder of the map's projection (never null in a derived class).
  virtual TProyeccion* Proyeccion_Mapa() = 0;
  bool Retorna_Proyeccion_Mapa(TProyeccion& out) override;
  // Bytes the map occupies; `recuenta` recomputes a cached figure.
  virtual int64_t Memoria_Estimada(bool recuenta) = 0;
  int64_t Memoria_Estimada() override { return Memoria_Estimada(false); }
  bool Es_Vacio_Mapa() override = 0;
  void Pon_Escala_Etiquetas(double metros_pixel) override = 0;
  // The place at a position: `tolerancia` metres (negative: `pixeles` pixels
  // at `mpp` metres per pixel) for maps that search by distance.
  bool Identifica_Elemento(const TPuntoCoord& posicion, double tolerancia, double mpp, TDireccion& direccion,
                           const TProyeccion* proyeccion) override;
  // The positions at a kilometre of a road named in the query, appended to the list.
  bool Busca_Punto_Kilometrico(const TDireccion& consulta, VectorP<TDireccion>& resultado) override;
  virtual void Cambia_Proyeccion(const TProyeccion& proyeccion);
  // The polyline nearest to a position at a view scale (pixels per metre):
  // its identification, the vertex (-1 for a segment) and two further values
  // of the derived class; all -1 when none.
  virtual void Polilinea_Cercana(const TPuntoCoord& posicion, int64_t& identificacion, double& vertice,
                                 int& otro_1, int& otro_2, double escala);
  // May the map be opened as a map while its datum differs from the current one.
  virtual bool Abre_Con_Otro_Datum() { return true; }
  virtual bool Es_No_Shape() { return true; }
  // The "<Layers>" block of a map definition into the layer set, and back.
  bool Lee_Capas(TFicheroQJX& f, DString& error) override;
  bool Escribe_Capas(TFicheroQJX& f) override;
  virtual void Borra_Capa(TCapaPolilineas* capa, bool borra_polilineas);
};

// Creates the vector map for a raster map's vector map file: a fast vector
// map for the extensions "mpvf" and "vmap", a vector map element otherwise.
// Installed as the raster maps' factory, with the query of the plug-ins'
// vector formats, by Instala_Mapas_Vectoriales.
TMapaAdjunto* Crea_Mapa_Vectorial(TMapa* padre, const DString& fichero_vectorial);
void Instala_Mapas_Vectoriales();
