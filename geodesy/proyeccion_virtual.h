#pragma once
// The projection interface: every map projection of the program implements
// TProyeccionVirtual. A projection converts geographic degrees on a given datum to
// plane coordinates and back, names itself, writes and reads its parameters as text,
// lists them for the parameter editor and answers the questions the user interface
// asks before it offers it. A small type code tells the kinds apart; files store it.
//
// Conversions are const and change nothing in the object, so one object (a prototype
// of the projection list, say) may convert on several threads at once. Datum arguments
// are indexes into the datum list, -1 = the current datum. Conversions answer false on
// failure and throw nothing.
#include <cstdint>

#include "core/containers.h"
#include "core/dstring.h"
#include "core/vectores.h"

class TParamProy;
class TPuntoCoord;
class TPuntoGrados;
class TPuntoProy;
class TPuntoProyZona;
class TRectProy;

// Type codes stored in files and settings.
enum TipoProyeccion : int {
  kProyUTM = 0,
  kProyLatLon = 1,
  kProyMercator = 2,
  kProyTransversalMercator = 3,
  kProyLambert2SP = 4,
  kProyLambert1SP = 5,
  kProyBNG = 6,
  kProyIrish = 7,
  kProyLambertI = 8,
  kProyLambertII = 9,
  kProyLambertIII = 10,
  kProyLambertIV = 11,
  kProyLambertIIEtendu = 12,
  kProySuiza = 14,
  kProySuecia = 15,
  kProyLatLonGrados = 17,  // built by the holder's factory; the object reports 1
  kProyPolyconic = 18,
  kProyDefault = 19,       // automatic UTM, zone set by the owner
  kProyLambertAlps = 21,
  kProyHolanda = 22,
  kProyECEF = 23,
  kProyECEFEsfera = 24,
  kProyAlbers = 25,
  kProyFicheroTM = 100,    // 100, 101, ...: user transverse Mercator files
};

class TProyeccionVirtual {
 public:
  explicit TProyeccionVirtual(int tipo) : tipo_(tipo) {}
  virtual ~TProyeccionVirtual() = default;
  TProyeccionVirtual& operator=(const TProyeccionVirtual&) = delete;

  int Tipo() const { return tipo_; }
  bool Metros() const { return metros_ != 0; }
  // The datum the projection is bound to (national grids), -1 when none.
  int Datum() const { return datum_; }
  void Pon_Datum(int datum) { datum_ = datum; }

  // Appends the parameters, each followed by ','.
  virtual void Escribe_Parametros(DString& texto) const;
  // Reads the parameters from the fields of the text form (field 0 is the name);
  // false, leaving the object as it was, when fields are missing.
  virtual bool Lee_Parametros(const Vector<DString>& campos);
  // Reads the parameters from the fields of a foreign "Projection Setup," line.
  virtual bool Lee_Parametros_Ext(const Vector<DString>& campos);
  // Geographic degrees to projected x, y (z carries the altitude where a class says so).
  virtual bool Grados_a_Proy(const TPuntoGrados& in, vector3D& out, int datum) const = 0;
  virtual bool Proy_a_Grados(const vector3D& in, TPuntoGrados& out, int datum) const = 0;
  // A new object of the same class with the same state; the caller owns it. Every
  // class gets it from TProyeccionClonable below.
  virtual TProyeccionVirtual* Clona() const = 0;
  virtual DString Nombre_Corto() const = 0;
  virtual DString Nombre_Largo() const = 0;
  // The long name, a blank, and "meters" or "degrees".
  virtual void Descripcion(DString& out) const;
  // Appends one record per editable parameter, pointing into this object; for_editor
  // is 1 when the parameter dialog asks and 0 when two projections are compared.
  virtual void Lista_Parametros(VectorP<TParamProy>& lista, int for_editor);
  // A point in any projection to this projection, through its geographic form.
  virtual bool Coord_a_Proy(const TPuntoProy& in, vector3D& out, int datum) const;
  // This projection's coordinates to a geographic point.
  virtual bool Proy_a_Coord(const vector3D& in, TPuntoProy& out, int datum) const;
  // Recomputes derived constants after the parameters changed; false when unusable.
  virtual bool Recalcula();
  virtual void Pon_Zona_Letra(char zona, char letra);
  // Zone number and band letter; projections without zones write 0 into zl[0] only.
  virtual void Zona_Letra(char* zl) const;
  virtual void Pon_Unidades_Metros(bool metros);
  // Offered as the coordinate system of shown and entered positions.
  virtual bool Admite_Coordenadas() const;
  // Offered in the projection choice of the projection parameters dialog (in_dialog 1).
  virtual bool Seleccionable_Para_Mapa(int in_dialog) const;
  // The grid form: zone text plus coordinates in the zone; the base copies x and y.
  virtual bool Texto_Referencia_Rejilla(const vector3D& in, TPuntoProyZona& out) const;
  virtual bool Lee_Referencia_Rejilla(const TPuntoProyZona& in, vector3D& out) const;
  virtual bool Usa_Zona() const;
  virtual bool Zona_UTM() const;
  virtual void Factores_Escala_Punto(const TPuntoCoord& p, double& fx, double& fy) const;
  // Clamps a box to the region where the projection is usable: to the longitudes,
  // then the latitudes of its area of use; a box is left alone where it is unlimited.
  void Limita_Caja(TRectProy& caja) const;

  // The longitudes (degrees) of the projection's area of use; false when unlimited.
  virtual bool Longitudes_Uso(double& oeste, double& este) const;
  // The latitudes (degrees) of the projection's area of use; false when unlimited.
  virtual bool Latitudes_Uso(double& sur, double& norte) const;

 protected:
  // Only Clona copies a projection, through the copy constructor of its own class.
  TProyeccionVirtual(const TProyeccionVirtual&) = default;

  int tipo_;
  uint8_t metros_ = 1;
  int datum_ = -1;
};

// The one Clona of every projection class: a class derives from
// TProyeccionClonable<itself, its base> and its copy is made by its own copy
// constructor, so every member (parameters, bound datum, units, zone and band letter,
// derived constants) is copied and the copy converts exactly as the original. A class
// adding members keeps this for free; one adding a resource adds a copy constructor.
template <class Derivada, class Base = TProyeccionVirtual>
class TProyeccionClonable : public Base {
 public:
  using Base::Base;

  TProyeccionVirtual* Clona() const override { return new Derivada(static_cast<const Derivada&>(*this)); }
};

// Entry n of a language section of the program's language file (the projection names
// of section "Mapas" and the zone label of section "ZarerADE").
DString Texto_Idioma(const char* seccion, int n);
