/*
 * Turns the text of a property file into lookup tables and then ties them to the field ids of a
 * real attribute table. Lee cuts the text into lines, Aplica_Linea routes each key by its prefix,
 * and Aplica_Columna files the column settings. Bindings are held by column name until Asigna_Id
 * fills in their ids, so Lee has to come first, followed by a call for each column. The lookups
 * then read the filled tables.
 */
#include "vector/propiedades_dbf.h"

#include <string>

#include "services/fichero.h"
#include "services/legacy_text.h"
#include "vector/pagina_codigos_dbf.h"

namespace {

// Spaces and tabs off both ends.
DString Recortado(const char* p, int n) {
  DString s;
  s.Assign(p, n);
  s.TrimBlanks();
  return s;
}

bool Empieza(const DString& s, const char* prefijo, DString& resto) {
  const int n = static_cast<int>(std::char_traits<char>::length(prefijo));
  if (s.Compare(prefijo, n) != 0) return false;
  resto = s.Text() + n;
  return true;
}

// "column{v=w,...}": the column, and the pairs between the braces.
void Lee_Relacion(const DString& valor, TRelacionDbfPolyTarvo& r) {
  // For DIR{FT=1,TF=-1,N=0} the brace is at 3, so the column is DIR and the list gives three
  // pairs. Without an opening brace the whole value is the column; without a closing one the list
  // runs to the end.
  const char* t = valor.Text();
  const int llave = valor.FindChar('{');
  r.columna = Recortado(t, llave < 0 ? valor.Length() : llave);
  r.tabla.clear();
  if (llave < 0) return;
  const int cierre = valor.FindCharFrom('}', llave + 1);
  const std::string lista(t + llave + 1, t + (cierre < 0 ? valor.Length() : cierre));
  size_t desde = 0;
  while (desde <= lista.size()) {
    size_t coma = lista.find(',', desde);
    if (coma == std::string::npos) coma = lista.size();
    const std::string par = lista.substr(desde, coma - desde);
    const size_t igual = par.find('=');
    if (igual != std::string::npos)
      r.tabla.push_back({Recortado(par.data(), static_cast<int>(igual)),
                         Recortado(par.data() + igual + 1, static_cast<int>(par.size() - igual - 1))});
    desde = coma + 1;
  }
}

// Whether a column name read from a value of the file names the table's
// column. Values are trimmed when read, so a column whose stored name is padded
// with spaces is also reached by its name without them.
bool Nombra_Columna(const DString& escrito, const DString& columna) {
  DString sin_relleno(columna);
  sin_relleno.TrimBlanks();
  return escrito.Compare(sin_relleno) == 0;
}

}  // namespace

// Stops at the first match, so the replacement is not looked up again: with A=B,B=C a stored A
// becomes B, not C. Values not listed stay as they are.
void TRelacionDbfPolyTarvo::Aplica(DString& valor) const {
  for (const TTablaRels& par : tabla)
    if (par.valor.Compare(valor) == 0) {
      valor = par.usar;
      return;
    }
}

// Also false when the read fails. Nothing is cleared beforehand, so a second file read into the
// same object adds to the lists of the first.
bool TPropiedadesCapaDBF::Lee(const char* fichero) {
  TFicheroQJX f;
  std::string texto;
  if (!f.Abre(fichero, TFicheroQJX::kRead | TFicheroQJX::kBinary) || !f.ReadAll(texto)) return false;
  f.Close();
  // A property file follows the rule of the program's older text files.
  std::string utf8;
  if (DecodeLegacyText(texto, utf8) == LegacyDecoding::kDecoded) texto.swap(utf8);
  bool cabecera = true;
  size_t desde = 0;
  while (desde < texto.size()) {
    size_t fin = texto.find_first_of("\r\n", desde);
    if (fin == std::string::npos) fin = texto.size();
    std::string linea = texto.substr(desde, fin - desde);
    desde = fin + 1;
    if (cabecera) {
      // Blank lines leave the flag set, so the first line with text is the one swallowed as
      // header, even if it holds an '='.
      cabecera = Recortado(linea.data(), static_cast<int>(linea.size())).IsEmpty();
      continue;
    }
    // Cut before the VOID and '=' tests, so "VOID ; end" still ends the file and no value can
    // contain a semicolon.
    const size_t comentario = linea.find(';');
    if (comentario != std::string::npos) linea.resize(comentario);
    const DString entera = Recortado(linea.data(), static_cast<int>(linea.size()));
    if (entera.Compare("VOID") == 0) break;
    const size_t igual = linea.find('=');
    if (igual == std::string::npos) continue;
    DString clave;
    clave.Assign(linea.data(), static_cast<int>(igual));
    Aplica_Linea(clave, Recortado(linea.data() + igual + 1, static_cast<int>(linea.size() - igual - 1)));
  }
  return true;
}

void TPropiedadesCapaDBF::Aplica_Linea(const DString& clave, const DString& valor) {
  // Searching from 1 guarantees a prefix of at least one character. ROAD.color.A.B splits at 4
  // into ROAD and color.A.B, so a stored value may contain dots.
  const int punto = clave.FindCharFrom('.', 1);
  if (punto < 1) return;
  DString prefijo;
  prefijo.Assign(clave.Text(), punto);
  DString atributo(clave.Text() + punto + 1);
  atributo.TrimBlanks();
  if (prefijo.Compare("*") == 0) {
    if (atributo.Compare("layerid") == 0) Lee_Relacion(valor, capa);
    else if (atributo.Compare("name") == 0) Lee_Relacion(valor, nombre);
    else if (atributo.Compare("routenum") == 0) Lee_Relacion(valor, num_ruta);
    else if (atributo.Compare("oneway") == 0) Lee_Relacion(valor, sentido);
    // Returns for unknown attributes too; otherwise "*" would reach Aplica_Columna and be entered
    // as a column.
    return;
  }
  if (prefijo.Compare("@") == 0) {
    if (atributo.Compare("cache") == 0) cache = valor.ToInt() != 0;
    return;
  }
  Aplica_Columna(prefijo, atributo, valor);
}

void TPropiedadesCapaDBF::Aplica_Columna(const DString& columna, const DString& atributo, const DString& valor) {
  DString resto;
  if (atributo.Compare("visible") == 0) {
    Dato_O_Nuevo(columna).visible = valor.ToInt() != 0;
  } else if (atributo.Compare("visibleCond") == 0) {
    TDatoAuxCampoDBF& d = Dato_O_Nuevo(columna);
    const int igual = valor.FindChar('=');
    if (igual < 0) return;
    // Accepts one or two equals signs: in STATE=2 igual is 5 and the value starts at 6, in
    // STATE==2 it starts at 7.
    const int despues = igual + 1 + (valor.CharAt(igual + 1) == '=' ? 1 : 0);
    d.columna_condicion = Recortado(valor.Text(), igual);
    d.valor_condicion = Recortado(valor.Text() + despues, valor.Length() - despues);
  } else if (atributo.Compare("modificable") == 0) {
    Dato_O_Nuevo(columna).editable = valor.ToInt() != 0;
  } else if (Empieza(atributo, "item.", resto)) {
    Dato_O_Nuevo(columna).items.push_back({resto, valor});
  } else if (Empieza(atributo, "color.", resto)) {
    // The last column with such a key becomes the colour column, while the map gathers the pairs
    // of all of them. Nothing after the dot names the column without adding a pair.
    columna_color = columna;
    if (!resto.IsEmpty()) colores.push_back({resto, static_cast<int>(valor.HexToInt())});
  } else if (Empieza(atributo, "colorB.", resto)) {
    columna_color2 = columna;
    if (!resto.IsEmpty()) colores2.push_back({resto, static_cast<int>(valor.HexToInt())});
  } else if (Empieza(atributo, "icon.", resto)) {
    columna_icono = columna;
    if (!resto.IsEmpty()) iconos.push_back({resto, valor});
  } else if (atributo.Compare("SaveDateChanged") == 0) {
    columna_fecha = columna;
  } else if (atributo.Compare("SaveAreaChanged") == 0) {
    columna_area = columna;
  }
}

// The reference points into campos and is valid only until the next entry is added, as growth may
// move the vector.
TDatoAuxCampoDBF& TPropiedadesCapaDBF::Dato_O_Nuevo(const DString& columna) {
  if (TDatoAuxCampoDBF* d = Dato_Columna(columna)) return *d;
  campos.emplace_back();
  campos.back().columna = columna;
  return campos.back();
}

TDatoAuxCampoDBF* TPropiedadesCapaDBF::Dato_Columna(const DString& columna) {
  for (TDatoAuxCampoDBF& d : campos)
    if (d.columna.Compare(columna) == 0) return &d;
  return nullptr;
}

const TDatoAuxCampoDBF* TPropiedadesCapaDBF::Dato_Columna(const DString& columna) const {
  return const_cast<TPropiedadesCapaDBF*>(this)->Dato_Columna(columna);
}

const TDatoAuxCampoDBF* TPropiedadesCapaDBF::Dato_Campo(int id) const {
  // Entries not yet registered hold -1, so a negative id would match one of them.
  if (id < 0) return nullptr;
  for (const TDatoAuxCampoDBF& d : campos)
    if (d.id_campo == id) return &d;
  return nullptr;
}

void TPropiedadesCapaDBF::Asigna_Id(const DString& columna, int id) {
  // Names from values (relations, conditions) match the padded column too, but
  // never take a binding an exactly named column has (or will have) from it.
  auto enlaza = [&](const DString& escrito, int& id_enlace) {
    if (escrito.IsEmpty()) return;
    // An exact name overwrites, a padded one only fills an unset id. For a relation to DIR, a
    // padded DIR registered as 3 binds 3 until the exact DIR, registered as 7, replaces it; in the
    // reverse order 7 stays.
    if (escrito.Compare(columna) == 0 || (id_enlace < 0 && Nombra_Columna(escrito, columna))) id_enlace = id;
  };
  for (TRelacionDbfPolyTarvo* r : {&capa, &nombre, &num_ruta, &sentido}) enlaza(r->columna, r->id_campo);
  // The column prefixes of keys are taken as written: they name the column exactly.
  const std::pair<const DString*, int*> enlaces[] = {{&columna_color, &id_color},
                                                     {&columna_color2, &id_color2},
                                                     {&columna_icono, &id_icono},
                                                     {&columna_fecha, &id_fecha},
                                                     {&columna_area, &id_area}};
  for (const auto& [nombre_columna, id_enlace] : enlaces)
    if (!nombre_columna->IsEmpty() && nombre_columna->Compare(columna) == 0) *id_enlace = id;
  for (TDatoAuxCampoDBF& d : campos) {
    if (d.columna.Compare(columna) == 0) d.id_campo = id;
    enlaza(d.columna_condicion, d.id_condicion);
  }
}

// The first match wins when keys differ only in case, and color is left untouched on a miss, so a
// default set by the caller survives.
bool TPropiedadesCapaDBF::Busca_Color(const std::vector<TTipoValColor>& mapa, const DString& valor, int& color) {
  for (const TTipoValColor& e : mapa)
    if (e.valor.EqualsNoCase(valor)) {
      color = e.color;
      return true;
    }
  return false;
}

bool TPropiedadesCapaDBF::Busca_Icono(const std::vector<TTipoValIcono>& mapa, const DString& valor,
                                      DString& simbolo) {
  for (const TTipoValIcono& e : mapa)
    if (e.valor.EqualsNoCase(valor)) {
      simbolo = e.simbolo;
      return true;
    }
  return false;
}
