#pragma once
// TProyeccion: the projection holder that maps, elevation models, vector maps, tracks
// and the map view embed. It owns at most one projection object and adds what belongs
// to the file or view: the unit of the projected coordinates, an offset subtracted
// from them and a factor applied to heights. Every conversion between positions and
// projected coordinates goes through Proyecta and Desproyecta.
//
// Persistent forms: the type code alone (binary files) and the text
// "<type code>,<short name>,<parameters>" (8 decimals, each parameter followed by ',').
//
// Datum arguments are indexes into the datum list of the geographic side, negative =
// the current datum. Every conversion answers false when no projection is held.
#include <cstdint>

#include "core/containers.h"
#include "core/dstring.h"
#include "core/vectores.h"

class TFicheroQJX;
class TParamProy;
class TProyeccionVirtual;
class TPuntoCoord;
class TPuntoProy;
class TPuntoProyZona;

class TProyeccion {
 public:
  static constexpr int kUnidadMetros = 10;

  int unidad = kUnidadMetros;         // distance unit code of the projected x and y
  int unidad_altura = kUnidadMetros;  // unit code of heights (kept, not converted)
  vector3D offset;                    // subtracted from projected x and y; z is only kept
  double factor_altura = 1.0;         // heights are multiplied by it when projecting

  TProyeccion() = default;
  virtual ~TProyeccion();
  // A full copy, the height factor included (Copia leaves it).
  TProyeccion(const TProyeccion& o);
  TProyeccion& operator=(const TProyeccion& o);
  // A number no other holder had, renewed when one is assigned: what keeps
  // conversions by a holder's address checks it too, as the address of a freed
  // holder comes back for another one.
  std::uint64_t Identidad() const { return identidad_; }

  // ---- The projection held ----
  // Holds a new projection of the type code: built directly for the codes the program
  // knows itself, cloned from the projection list for the others. A projection of that
  // code already held stays as it is. False (holder empty) for an unknown code.
  bool Crea_Por_Tipo(int tipo);
  // A transverse Mercator with its defaults about the central meridian (degrees).
  void Pon_TM(double meridiano_central);
  // Takes over a projection object (null empties the holder).
  void Pon_Proyeccion(TProyeccionVirtual* p);
  void Borra();
  bool Vacia() const { return proy_ == nullptr; }
  const TProyeccionVirtual* Proyeccion() const { return proy_; }
  TProyeccionVirtual* Proyeccion() { return proy_; }
  // Type code, -1 when empty.
  int Tipo() const;
  // The datum the held projection is bound to, -1 when none.
  int Datum() const;
  void Descripcion(DString& out) const;
  // Clones the other's projection (none when it holds none) and copies its units and
  // offset; the height factor stays. A null holder empties this one and keeps the rest.
  void Copia(const TProyeccion* otro);
  // The same type code, equal parameter records, the same bound datum and the same
  // parameters in the text form; units (the geographic metres flag too), offsets and
  // height factors are not compared.
  bool Igual(const TProyeccion& otro) const;
  void Pon_Zona_Letra(char zona, char letra);
  // Both bytes cleared, then the held projection's zone and letter.
  void Zona_Letra(char* zl) const;
  // Only the geographic projection honours it.
  void Pon_Unidades_Metros(bool metros);
  // The metres flag of the geographic projection; true for any other or none.
  bool Unidades_Metros() const;
  void Lista_Parametros(VectorP<TParamProy>& lista);
  bool Recalcula();
  bool Seleccionable_Para_Mapa(int in_dialog) const;
  // 1 and 1 when empty.
  void Factores_Escala(const TPuntoCoord& p, double& fx, double& fy) const;

  // ---- Conversions ----
  // Position to holder coordinates: z = altitude x height factor; the unit and offset
  // are applied to x and y (also when the projection refused the point).
  bool Proyecta(const TPuntoCoord& in, vector3D& out, int datum) const;
  // The same keeping x and y; out is unchanged on failure.
  bool Proyecta(const TPuntoCoord& in, vector2D& out, int datum) const;
  // A point in any projection to holder coordinates.
  bool Proyecta_Punto(const TPuntoProy& in, vector3D& out, int datum) const;
  // Holder coordinates to a position; the altitude is z / height factor. The position
  // is unchanged on failure.
  bool Desproyecta(const vector3D& in, TPuntoCoord& out, int datum) const;
  // The same with height 0.
  bool Desproyecta(const vector2D& in, TPuntoCoord& out, int datum) const;
  // Holder coordinates to the projection's own point form (geographic, or UTM for UTM).
  bool Desproyecta_Punto(const vector3D& in, TPuntoProy& out, int datum) const;
  // A grid form (zone text and coordinates in the zone) to a position; no unit, offset
  // or height factor. False, the position unchanged, when the grid form does not read
  // or the point does not convert.
  bool Desde_Referencia_Rejilla(const TPuntoProyZona& in, TPuntoCoord& out, int datum) const;

  // ---- Persistent forms ----
  // The type code (-1 when empty) as one integer field.
  void Escribe_Tipo(TFicheroQJX& f) const;
  // Reads an integer and holds the projection of that code.
  bool Lee_Tipo(TFicheroQJX& f);
  // Appends "<code>,<short name>,<parameters>"; nothing when empty.
  void Escribe_Texto(DString& out) const;
  // Sets the projection from a text form or a bare name (a number alone is a type
  // code). False with the error text when it cannot.
  bool Lee_Texto(const DString& texto, DString& error);
  // Sets the projection from a name: the projection list's short and long names
  // (case ignored), then the names of foreign map files. False leaves the holder empty.
  bool Lee_Nombre(const DString& nombre);

 private:
  void Salida(double& x, double& y) const;
  void Entrada(double& x, double& y) const;

  static std::uint64_t Nueva_Identidad();

  TProyeccionVirtual* proy_ = nullptr;
  std::uint64_t identidad_ = Nueva_Identidad();
};
