/*
 * Small helpers for line-oriented text files: opening them, cutting a line's value out,
 * interpreting datum and extent values through that same cut, and writing the coordinate system
 * line from the saved setting.
 */
#include "elements/lineas_propias.h"

#include "core/containers.h"
#include "core/dstring_parse.h"
#include "elements/lector_xml.h"
#include "geodesy/datum.h"
#include "services/config.h"
#include "services/fichero.h"

DString Formato_Desconocido(const char* fichero) { return DString("Unknown file format: ") + fichero; }

bool Abre_Lectura(TFicheroQJX& file, const char* fichero, DString& error) {
  if (file.Abre(fichero, TFicheroQJX::kRead | TFicheroQJX::kText | TFicheroQJX::kLegacyText)) return true;
  error = Texto_Error_Fichero(50, fichero);
  if (file.HasError()) error += ": " + file.ErrorText();
  return false;
}

// A line under two characters gives an empty value; "G  WGS 84" gives "WGS 84".
DString Valor_Recortado(const DString& linea) {
  DString v = linea.Substring(linea.Length() >= 2 ? 2 : linea.Length(), linea.Length());
  v.TrimBlanks();
  return v;
}

int Datum_Linea(const DString& linea) {
  const int d = ListaDatums().Busca_Nombre(Valor_Recortado(linea));
  return d >= 0 ? d : -1;
}

// The count is checked before numeros is written, so a false result leaves the caller's array
// untouched.
bool Lee_Linea_Extension(const DString& linea, double numeros[4]) {
  Vector<DString> f(4, 4);
  SplitFieldsTrimmed(Valor_Recortado(linea).Text(), ",", f);
  if (f.Count() != 4) return false;
  for (int i = 0; i < 4; ++i) numeros[i] = f[i].ToDouble();
  return true;
}

int Sistema_Escritura() {
  const int s = Config().Sistema_Guardar;
  return s == 0 || s == 1 ? s : 1;
}

// Tests the setting, not sistema: with setting 2, Sistema_Escritura gives 1 and "U  1" is written.
void Anyade_Linea_Sistema(DString& cabecera, int sistema) {
  if (Config().Sistema_Guardar == 0) return;
  cabecera.Append("U  ");
  cabecera.AppendInt(sistema);
  cabecera.Append("\r\n");
}
