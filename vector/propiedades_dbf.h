#pragma once
// The layer property file (.prt) of an attribute table: which columns are
// shown, editable or enumerated, and which columns give a feature its
// colours, symbol, name, layer and one-way flag.
//
// Text: the first non-empty line is a header; then "key=value" lines (';'
// starts a comment, "VOID" ends the file). The key is "prefix.attribute",
// split at the first '.': a column name (exact case), "*" for the map-wide
// relations or "@" for options.
#include <vector>

#include "core/dstring.h"

// A column that drives a feature property, with an optional table of stored
// values and the values to use instead ("DIR{FT=1,TF=-1,N=0}").
struct TRelacionDbfPolyTarvo {
  struct TTablaRels {
    DString valor;    // as stored
    DString usar;     // to use
  };
  int id_campo = -1;  // -1 until the column is registered
  DString columna;
  std::vector<TTablaRels> tabla;

  // The stored value replaced through the table when it lists it (exact).
  void Aplica(DString& valor) const;
};

struct TItemListaCampoAuxDBF {
  DString clave;  // as stored
  DString texto;  // as shown
};

// What the property file says of one column.
struct TDatoAuxCampoDBF {
  int id_campo = -1;
  DString columna;
  bool visible = true;
  int id_condicion = -1;         // the column the visibility depends on
  DString columna_condicion;
  DString valor_condicion;       // compared ignoring case
  bool editable = true;
  std::vector<TItemListaCampoAuxDBF> items;
};

struct TTipoValColor {
  DString valor;
  int color = 0;
};

struct TTipoValIcono {
  DString valor;
  DString simbolo;
};

class TPropiedadesCapaDBF {
 public:
  // Reads a property file; false when it cannot be opened.
  bool Lee(const char* fichero);
  // Gives the field id to every binding that names that column.
  void Asigna_Id(const DString& columna, int id);

  // The entry of a field id, or of a column name; null when none.
  const TDatoAuxCampoDBF* Dato_Campo(int id) const;
  TDatoAuxCampoDBF* Dato_Columna(const DString& columna);
  const TDatoAuxCampoDBF* Dato_Columna(const DString& columna) const;
  // The colour (or symbol) of a stored value through a map, ignoring case.
  static bool Busca_Color(const std::vector<TTipoValColor>& mapa, const DString& valor, int& color);
  static bool Busca_Icono(const std::vector<TTipoValIcono>& mapa, const DString& valor, DString& simbolo);

  int id_color = -1, id_color2 = -1, id_icono = -1, id_fecha = -1, id_area = -1;
  TRelacionDbfPolyTarvo capa, nombre, num_ruta, sentido;
  bool cache = false;
  std::vector<TDatoAuxCampoDBF> campos;
  std::vector<TTipoValColor> colores, colores2;
  std::vector<TTipoValIcono> iconos;
  DString columna_fecha, columna_area, columna_color, columna_color2, columna_icono;

 private:
  void Aplica_Linea(const DString& clave, const DString& valor);
  void Aplica_Columna(const DString& columna, const DString& atributo, const DString& valor);
  TDatoAuxCampoDBF& Dato_O_Nuevo(const DString& columna);
};
