/*
 * Builds a user-defined transverse Mercator projection from a text file of settings. Construction
 * fills in a full default grid, then Lee_Fichero cuts the text into lines and hands them in turn
 * to Aplica_Linea, which overwrites the inherited parameters until a line is refused.
 */
#include "geodesy/tm_usuario.h"

#include "geodesy/datum.h"
#include "services/fichero.h"

TProyeccion_TM_File::TProyeccion_TM_File(const DString& path, int tipo)
    : TProyeccionClonable(tipo), path_(path) {
  // These defaults are set only here, so a second Lee_Fichero on the same object starts from the
  // values the first one left.
  datum_ = -1;
  param.lon_origin = 5.38763;
  param.lat_origin = 0;
  param.false_northing = -5316592;
  param.false_easting = 155000;
  param.scale_factor = 0.9999079;
}

bool TProyeccion_TM_File::Aplica_Linea(const DString& linea, bool& contenido) {
  DString clave, valor;
  if (!linea.SplitKeyValue(clave, valor)) return false;
  clave.ToUpper(true);
  if (clave == "PREFERED_DATUM") {
    datum_ = FindDatumByName(valor);
    // Returns before `contenido` is set, since a datum alone describes no projection.
    return true;
  }
  if (clave == "VERSION") {
    if (valor.ToInt() != 1) return false;
  } else if (clave == "PROJECTION") {
    if (valor != "Transveral Mercator") return false;
  } else if (clave == "NAME") {
    nombre_ = valor;
  } else if (clave == "LON_ORIGIN") {
    param.lon_origin = valor.ToDouble();
  } else if (clave == "LAT_ORIGIN") {
    param.lat_origin = valor.ToDouble();
  } else if (clave == "SCALE_FACTOR") {
    param.scale_factor = valor.ToDouble();
  } else if (clave == "FN") {
    param.false_northing = valor.ToDouble();
  } else if (clave == "FE") {
    param.false_easting = valor.ToDouble();
  } else {
    return false;
  }
  contenido = true;
  return true;
}

bool TProyeccion_TM_File::Lee_Fichero() {
  DString texto;
  {
    TFicheroQJX f;
    if (!f.Abre(path_, TFicheroQJX::kRead | TFicheroQJX::kText | TFicheroQJX::kLegacyText)) return false;
    if (!f.ReadAll(texto)) return false;
  }
  bool contenido = false;
  const char* p = texto.Text();
  while (*p != '\0') {
    const char* fin = p;
    while (*fin != '\0' && *fin != '\r' && *fin != '\n') ++fin;
    // CR LF ends a line twice: in "FN=0\r\nFE=5" the scan stops at index 4, restarts at 5 on the
    // LF, finds an empty line there and skips it.
    if (fin > p) {
      DString linea;
      linea.Assign(p, static_cast<int>(fin - p));
      if (!Aplica_Linea(linea, contenido)) return false;
    }
    // At the terminator p stays put, so the loop ends instead of stepping past the text.
    p = *fin != '\0' ? fin + 1 : fin;
  }
  return contenido;
}

// The parameters come from the file, so these overrides write nothing and accept any fields.
void TProyeccion_TM_File::Escribe_Parametros(DString&) const {}
bool TProyeccion_TM_File::Lee_Parametros(const Vector<DString>&) { return true; }
bool TProyeccion_TM_File::Lee_Parametros_Ext(const Vector<DString>&) { return true; }

DString TProyeccion_TM_File::Nombre_Corto() const { return nombre_; }
DString TProyeccion_TM_File::Nombre_Largo() const { return nombre_; }
bool TProyeccion_TM_File::Admite_Coordenadas() const { return true; }
