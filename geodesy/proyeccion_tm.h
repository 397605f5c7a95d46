#pragma once
// The projection classes built directly on the transverse Mercator series
// (geodesy/tm_serie.h): a transverse Mercator with five free parameters (type 3, the
// base of the national grids and the user projection files), UTM in one zone and
// hemisphere (type 0), and the automatic UTM whose zone its owner sets (type 19).
#include <cstdint>

#include "geodesy/proyeccion_virtual.h"
#include "geodesy/tm_serie.h"

class TProyeccionTransversalMercator : public TProyeccionClonable<TProyeccionTransversalMercator> {
 public:
  // The UTM zone 31 values: central meridian 3, origin 0, FN 0, FE 500000, k0 0.9996.
  TProyeccionTransversalMercator();

  TParametrosTM param;

  // Central meridian, origin latitude, false northing, false easting, scale, each with
  // 8 decimals and ','.
  void Escribe_Parametros(DString& texto) const override;
  // Fields 1..5 in the order written (at least 6 fields).
  bool Lee_Parametros(const Vector<DString>& campos) override;
  // Foreign setup order: field 1 origin latitude, 2 central meridian, 3 scale,
  // 4 false easting, 5 false northing.
  bool Lee_Parametros_Ext(const Vector<DString>& campos) override;
  // z carries the altitude both ways.
  bool Grados_a_Proy(const TPuntoGrados& in, vector3D& out, int datum) const override;
  bool Proy_a_Grados(const vector3D& in, TPuntoGrados& out, int datum) const override;
  DString Nombre_Corto() const override;
  DString Nombre_Largo() const override;
  bool Seleccionable_Para_Mapa(int in_dialog) const override;
  // Central meridian +- kMaxDesvioTM degrees, the domain of the series.
  bool Longitudes_Uso(double& oeste, double& este) const override;

 protected:
  explicit TProyeccionTransversalMercator(int tipo);
};

class TProyeccionUTM : public TProyeccionClonable<TProyeccionUTM> {
 public:
  // Zone 0 means "not yet set"; the letter starts as 'T' (north) or 'D' (south).
  TProyeccionUTM(int zona, bool norte);

  signed char zona = 0;
  char letra = 'T';   // band letter of the zone pair; 'A'..'M' compute the south
  uint8_t norte = 1;  // 1 northern hemisphere, 0 southern

  // Zone and 'N' or 'S', each followed by ','.
  void Escribe_Parametros(DString& texto) const override;
  // Field 1 the zone (0..60; anything else is refused), field 2 the hemisphere
  // ('S' or 's' south, anything else or no field north).
  bool Lee_Parametros(const Vector<DString>& campos) override;
  bool Grados_a_Proy(const TPuntoGrados& in, vector3D& out, int datum) const override;
  // The altitude comes back as -9999 (none).
  bool Proy_a_Grados(const vector3D& in, TPuntoGrados& out, int datum) const override;
  DString Nombre_Corto() const override;
  DString Nombre_Largo() const override;
  void Descripcion(DString& out) const override;
  void Lista_Parametros(VectorP<TParamProy>& lista, int for_editor) override;
  // A UTM point on the current datum moves into this zone directly (one of the other
  // hemisphere takes this projection's false northing); anything else goes through
  // its geographic form.
  bool Coord_a_Proy(const TPuntoProy& in, vector3D& out, int datum) const override;
  // A UTM point of this zone, its letter the band of the northing (altitude -9999).
  bool Proy_a_Coord(const vector3D& in, TPuntoProy& out, int datum) const override;
  // Letter 'T' in the north, 'G' in the south.
  bool Recalcula() override;
  // Zone and letter; the hemisphere follows the letter, so a southern letter makes the
  // projection southern in what it computes and in what it writes. A zone outside
  // 0..60 is ignored.
  void Pon_Zona_Letra(char zona, char letra) override;
  // A letter of 0 is given as 'T' (north) or 'D' (south).
  void Zona_Letra(char* zl) const override;
  bool Admite_Coordenadas() const override;
  bool Seleccionable_Para_Mapa(int in_dialog) const override;
  bool Usa_Zona() const override;
  bool Zona_UTM() const override;
  // Central meridian +- kMaxDesvioTM degrees, the domain of the series.
  bool Longitudes_Uso(double& oeste, double& este) const override;

 protected:
  TProyeccionUTM(int tipo, int zona, bool norte);
};

// UTM whose zone the owner sets (the map readers set the zone of the map being read).
class TProyeccionDefault : public TProyeccionClonable<TProyeccionDefault, TProyeccionUTM> {
 public:
  TProyeccionDefault();

  DString Nombre_Corto() const override;
  DString Nombre_Largo() const override;
  // Nothing for the parameter dialog; the two UTM parameters for a comparison.
  void Lista_Parametros(VectorP<TParamProy>& lista, int for_editor) override;
  bool Admite_Coordenadas() const override;
  // Never offered by the projection parameters dialog (in_dialog 1).
  bool Seleccionable_Para_Mapa(int in_dialog) const override;
};
