/*
 * Turns the projection names and header lines of foreign files into a projection held by a
 * TProyeccion. The ECW, elevation and .map readers rely on Lee_Nombre, which tries the program's
 * own names and then the table kReglas, stopping at the first match. The ECW reader consults the
 * table folder before that, and the .map reader hands its setup line to the projection just
 * created. An elevation header is read line by line, and a known key takes effect at once, so the
 * order of its lines matters.
 */
#include "geodesy/proy_extranjeras.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/containers.h"
#include "core/dstring_parse.h"
#include "core/filenames.h"
#include "geodesy/datum.h"
#include "geodesy/lambert.h"
#include "geodesy/lista_proyecciones.h"
#include "geodesy/mallas_nacionales.h"
#include "geodesy/proyeccion.h"
#include "geodesy/proyeccion_tm.h"
#include "geodesy/proyecciones_simples.h"
#include "platform/folders.h"
#include "services/fichero.h"

namespace {

// How a rule compares the name.
enum Forma { kIgual, kPrefijo };

// With kPrefijo, texto must include the closing parenthesis, because it is compared for equality
// with the cut prefix. That is what keeps "(I)" from matching a name that starts with "(II)".
struct Regla {
  Forma forma;
  const char* texto;
  int tipo;  // type code of the projection held
};

// Names of foreign files, compared exactly (case counts); a prefix is the name cut
// after its first ')'. The first rule that matches decides.
constexpr int kReglasUTM = 4;  // the rules before the zone-carrying names
// kReglasUTM is an index into this table: a rule added or removed above the inner comment needs
// the constant changed with it, or the zone-carrying names are tried at another point.
constexpr Regla kReglas[] = {
    {kIgual, "(UTM) Universal Transverse Mercator", kProyUTM},
    {kIgual, "Universal Transverse Mercator", kProyUTM},
    {kIgual, "UTM", kProyUTM},
    {kPrefijo, "(UTM)", kProyUTM},
    // Here the names that carry a zone ("NUTM", "MGA", "SUTM") are tried.
    {kIgual, "Latitude/Longitude", kProyLatLon},
    {kIgual, "geographic", kProyLatLon},
    {kIgual, "GEOGRAPHIC", kProyLatLon},
    {kIgual, "GEODETIC", kProyLatLon},
    {kIgual, "Mercator", kProyMercator},
    {kIgual, "MERCATOR", kProyMercator},
    {kIgual, "Transverse Mercator", kProyTransversalMercator},
    {kIgual, "TRANSVERSE MERCATOR", kProyTransversalMercator},
    {kIgual, "Lambert Conformal Conic", kProyLambert2SP},
    {kIgual, "LAMBERT CONFORMAL CONIC", kProyLambert2SP},
    {kIgual, "(IG) Irish Grid", kProyIrish},
    {kIgual, "Irish Grid", kProyIrish},
    {kPrefijo, "(IG)", kProyIrish},
    {kIgual, "(BNG) British National Grid", kProyBNG},
    {kIgual, "BGN (British National Grid)", kProyBNG},
    {kPrefijo, "(BNG)", kProyBNG},
    {kIgual, "TMOSGB", kProyBNG},
    {kIgual, "(SUI) Swiss Grid", kProySuiza},
    {kIgual, "Swiss Grid", kProySuiza},
    {kPrefijo, "(SUI)", kProySuiza},
    {kIgual, "Polyconic (American)", kProyPolyconic},
    {kIgual, "Polyconic", kProyPolyconic},
    {kPrefijo, "(I)", kProyLambertI},
    {kPrefijo, "(II)", kProyLambertII},
    {kIgual, "LM2FRANC", kProyLambertII},
    {kIgual, "LM1FRE2D", kProyLambertII},
    {kIgual, "LM1FRA2D", kProyLambertII},
    {kPrefijo, "(III)", kProyLambertIII},
    {kPrefijo, "(IV)", kProyLambertIV},
    {kIgual, "(SG) Swedish Grid", kProySuecia},
    {kPrefijo, "(SG)", kProySuecia},
};

// The UTM zone after a prefix of `largo` letters: a decimal integer (blanks and a sign
// allowed, 0 without digits). Zones outside 0..60 do not exist and are refused.
bool Zona_Tras(const DString& nombre, int largo, int& zona) {
  // Call only after Empieza has matched the prefix, since this steps `largo` characters into the
  // text without checking its length.
  zona = DString(nombre.Text() + largo).ToInt();
  return zona >= 0 && zona <= 60;
}

bool Empieza(const DString& nombre, const char* prefijo) {
  return std::strncmp(nombre.Text(), prefijo, std::strlen(prefijo)) == 0;
}

bool Coincide(const Regla& r, const DString& nombre, const DString& prefijo) {
  return (r.forma == kIgual ? nombre : prefijo) == r.texto;
}

// A kind of the ECW tables names a file of their folder: nothing but letters, digits,
// '_' and '-'.
bool Tipo_Seguro(const DString& tipo) {
  // An empty kind would ask for a file called just ".dat".
  if (tipo.IsEmpty()) return false;
  for (const char* c = tipo.Text(); *c != '\0'; ++c) {
    const bool ok = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') ||
                    *c == '_' || *c == '-';
    if (!ok) return false;
  }
  return true;
}

// The key of a table line: the text before its first ',', blanks trimmed.
DString Clave(const DString& linea) {
  const int coma = linea.FindChar(',');
  DString clave = coma >= 0 ? linea.Substring(0, coma) : linea;
  clave.Trim();
  return clave;
}

// False both for a file that does not open and for one that fails while being read; the callers
// report either as not found.
bool Lee_Lineas(const DString& path, Vector<DString>& lineas) {
  TFicheroQJX f;
  if (!f.Abre(path, TFicheroQJX::kRead | TFicheroQJX::kText | TFicheroQJX::kLegacyText)) return false;
  DString texto;
  if (!f.ReadAll(texto)) return false;
  SplitFields(texto.Text(), "\r\n", lineas);
  return true;
}

// The ECW table folder of the program folder: the first that holds "project.dat".
DString Carpeta_ECW() {
  // The user folder goes first, so a table placed there wins over the one in the data folders.
  std::vector<std::string> carpetas{platform::UserFolder()};
  for (const std::string& d : platform::DataFolders()) carpetas.push_back(d);
  for (const std::string& c : carpetas) {
    const DString carpeta = JoinPath(JoinPath(c.c_str(), "projections").Text(), "ecw");
    if (FileExists(JoinPath(carpeta.Text(), "project.dat").Text())) return carpeta;
  }
  // With no table anywhere the user's path is still returned; opening "project.dat" there then
  // fails, and the caller gets its error text from that.
  return JoinPath(JoinPath(platform::UserFolder().c_str(), "projections").Text(), "ecw");
}

}  // namespace

// The holder is cleared before the search, so a name that is not accepted does not leave the
// previous projection in place. The program's own names come before the foreign rules, and the
// holder receives a clone, which leaves the prototype in the list untouched.
bool TProyeccion::Lee_Nombre(const DString& nombre) {
  Borra();
  const TProyeccionVirtual* prototipo = ListaProyecciones().Busca_Nombre(nombre);
  if (prototipo != nullptr) {
    Pon_Proyeccion(prototipo->Clona());
    return true;
  }
  DString prefijo = nombre;
  // "(IG) Ireland" gives the prefix "(IG)". Without a ')' the prefix is the whole name, which no
  // prefix rule can equal because their texts all end in ')'.
  const int parentesis = nombre.FindChar(')');
  if (parentesis > 0) prefijo = nombre.Substring(0, parentesis + 1);
  constexpr int kReglasTotal = static_cast<int>(sizeof(kReglas) / sizeof(kReglas[0]));
  for (int i = 0; i < kReglasTotal; ++i) {
    if (i == kReglasUTM) {
      struct { const char* prefijo; bool norte; } const zonas[] = {{"NUTM", true}, {"MGA", false}, {"SUTM", false}};
      for (const auto& z : zonas) {
        if (!Empieza(nombre, z.prefijo)) continue;
        int zona;
        // A bad zone ends the whole search: "NUTM75" is refused here without trying the remaining
        // rules, while "MGA55" becomes zone 55 south.
        if (!Zona_Tras(nombre, static_cast<int>(std::strlen(z.prefijo)), zona)) return false;
        Pon_Proyeccion(new TProyeccionUTM(zona, z.norte));
        return true;
      }
    }
    const Regla& r = kReglas[i];
    if (!Coincide(r, nombre, prefijo)) continue;
    if (!Crea_Por_Tipo(r.tipo)) return false;
    // Only the foreign names for latitude and longitude switch the metre units off; a match among
    // the program's own names returns earlier with the clone's units as they are.
    if (r.tipo == kProyLatLon) Proyeccion()->Pon_Unidades_Metros(false);
    return true;
  }
  return false;
}

// `tipo` and `linea` are written only on success and `error` only on failure. A line "ABC,lamcon2"
// in "project.dat" sends the search for "ABC" on to "lamcon2.dat".
bool Busca_Proyeccion_ECW(const DString& nombre, DString& error, DString& tipo, DString& linea,
                          const char* carpeta) {
  const DString dir = carpeta != nullptr ? DString(carpeta) : Carpeta_ECW();
  Vector<DString> proyecciones;
  if (!Lee_Lineas(JoinPath(dir.Text(), "project.dat"), proyecciones)) {
    error = "File project.dat not found";
    return false;
  }
  for (int i = 0; i < proyecciones.Count(); ++i) {
    const DString& l = proyecciones[i];
    if (Clave(l) != nombre) continue;
    Vector<DString> campos;
    SplitFields(l.Text(), ",", campos);
    // A line without a kind, or with one that Tipo_Seguro refuses, is passed over, so a later line
    // with the same name can still match.
    if (campos.Count() < 2) continue;
    DString encontrado = campos[1];
    encontrado.Trim();
    if (!Tipo_Seguro(encontrado)) continue;
    const DString path = JoinPath(dir.Text(), (encontrado + ".dat").Text());
    Vector<DString> parametros;
    if (!Lee_Lineas(path, parametros)) {
      error = DString("File ") + path + " not found";
      return false;
    }
    for (int k = 0; k < parametros.Count(); ++k) {
      if (Clave(parametros[k]) == nombre) {
        tipo = encontrado;
        linea = parametros[k];
        return true;
      }
    }
    // The first line with a usable kind decides: when its file lacks the name, later lines of
    // "project.dat" are not tried.
    error = "Projection not found in the ecw dat files";
    return false;
  }
  error = "Projection not found in the ECW project.dat file";
  return false;
}

// A failed table search is not final, because the name alone may still be enough for Lee_Nombre.
// The search may have filled `error` by then, which is why both successful ways out clear it.
bool Lee_Proyeccion_ECW(TProyeccion& h, const DString& nombre, DString& error) {
  DString tipo, linea;
  // The search must be the first operand, since it fills the `tipo` that the next ones compare.
  if (Busca_Proyeccion_ECW(nombre, error, tipo, linea) && (tipo == "lamcon2" || tipo == "lambert2") &&
      Lambert_ECW_Soportado()) {
    h.Pon_Proyeccion(new TProyeccionLambert_2SP);
    error.Clear();
    return true;
  }
  if (h.Lee_Nombre(nombre)) {
    error.Clear();
    return true;
  }
  error = DString("Error reading ECW, projection not accepted: ") + nombre;
  return false;
}

bool Lee_Proyeccion_DEM(TProyeccion& h, const DString& nombre, DString& error) {
  if (h.Lee_Nombre(nombre)) return true;
  error = DString("Error reading DEM, projection not accepted: ") + nombre;
  return false;
}

bool Lee_Proyeccion_MAP(TProyeccion& h, const DString& linea_proyeccion, const DString& linea_setup,
                        DString& error) {
  Vector<DString> campos;
  SplitFields(linea_proyeccion.Text(), ",", campos);
  // Field 0 is the label of the line and field 1 the projection name, so at least two are needed.
  // The holder is cleared here because Lee_Nombre, which otherwise does it, is not reached.
  if (campos.Count() <= 1) {
    h.Borra();
    error = "Error reading MAP file.";
    return false;
  }
  if (!h.Lee_Nombre(campos[1])) {
    error = DString("Error reading MAP file: projection not compatible with Tarvolin: ") + campos[1];
    return false;
  }
  Vector<DString> setup;
  // Empty fields are kept so that those after them hold their place: in "Projection Setup,,9" the
  // 9 stays in field 2.
  SplitFields(linea_setup.Text(), ",", setup, -1, true);
  return h.Proyeccion()->Lee_Parametros_Ext(setup);
}

namespace {

// The foot of the header format: the US survey foot.
constexpr double kPieTopografico = 1200.0 / 3937.0;

// The factor of a "Units" (or, with `alturas`, "Zunits") value; false when unknown.
bool Factor_Unidad(DString nombre, bool alturas, double& factor) {
  // The parameter is a copy, so trimming and changing case do not touch the caller's text; "feet"
  // and "FEET" are the same unit.
  nombre.Trim();
  nombre.ToUpper();
  struct Unidad {
    const char* nombre;
    double factor;
    bool de_alturas;  // also a unit of heights ("NO": heights in metres)
  };
  static constexpr Unidad kUnidades[] = {
      {"METERS", 1.0, true}, {"METRES", 1.0, true}, {"FEET", kPieTopografico, true}, {"NO", 1.0, true},
      {"DD", 1.0, false},    {"DM", 1.0 / 60, false}, {"DS", 1.0 / 3600, false},
  };
  for (const Unidad& u : kUnidades)
    if (nombre == u.nombre && (u.de_alturas || !alturas)) {
      factor = u.factor;
      return true;
    }
  // A number gives the units to the metre of the coordinates.
  const double n = StringToDouble(nombre.Text());
  // Heights take named units only. For coordinates, 100 means a hundred units to the metre and
  // gives 0.01; zero, negative, NaN and infinite numbers are refused, the NaN because it fails n >
  // 0.
  if (alturas || !(n > 0) || !std::isfinite(n)) return false;
  factor = 1.0 / n;
  return true;
}

}  // namespace

bool Lee_Cabecera_Proyeccion(TProyeccion& h, TFicheroQJX& f, DString& error, int& datum,
                             TUnidadesCabecera* unidades) {
  for (;;) {
    DString linea;
    f.ReadLine(linea);
    if (linea.IsEmpty()) {
      // The end is tested only when a line comes out empty, so a last line without a line end is
      // still handled and blank lines in between are skipped. A file with no known key also
      // answers true.
      if (f.Eof() || f.HasError()) return true;
      continue;
    }
    Vector<DString> campos;
    // The tab is tried first and the split stops at two fields, so a value such as "Universal
    // Transverse Mercator" keeps its blanks. Splitting at blanks first would cut a tabbed line
    // inside its value.
    SplitFields(linea.Text(), "\t", campos, 2);
    if (campos.Count() < 2) SplitFields(linea.Text(), " ", campos, 2);
    if (campos.Count() < 2) continue;
    DString clave = campos[0];
    clave.Trim();
    const DString& valor = campos[1];
    if (clave == "Projection") {
      DString nombre = valor;
      nombre.Trim();
      if (!Lee_Proyeccion_DEM(h, nombre, error)) {
        // A value with a comma may be the program's own text form of a projection, so it gets a
        // second try; when that succeeds, the error left by the first must go.
        if (nombre.FindChar(',') < 0 || !h.Lee_Texto(nombre, error)) return false;
        error.Clear();
      }
    } else if (clave == "Datum") {
      // The index is checked before it is stored, so the caller's `datum` does not become negative
      // through an unknown name.
      const int d = FindDatumByName(valor);
      if (d < 0) {
        error = Texto_Idioma("ZarerADE", 56) + valor;
        return false;
      }
      datum = d;
    } else if (clave == "Zone") {
      // The letter of the zone held keeps its hemisphere (a southern MGA or SUTM zone).
      if (!h.Vacia()) {
        // A "Zone" line counts only once a projection is held; one that comes before the
        // "Projection" line of an empty holder is passed over.
        char zl[2];
        h.Zona_Letra(zl);
        h.Pon_Zona_Letra(static_cast<char>(valor.ToInt()), zl[1]);
      }
    } else if ((clave == "Units" || clave == "Zunits") && unidades != nullptr) {
      // Without `unidades` these lines are ignored, even when their unit is unknown.
      const bool alturas = clave == "Zunits";
      if (!Factor_Unidad(valor, alturas, alturas ? unidades->z : unidades->xy)) {
        error = DString("Error reading DEM, unknown ") + clave + ": " + valor;
        return false;
      }
    } else if (clave == "Xshift") {
      // The shift is stored as written; the factor of a "Units" line is not applied to it,
      // whichever comes first.
      h.offset.x = valor.ToDouble();
    } else if (clave == "Yshift") {
      h.offset.y = valor.ToDouble();
    }
  }
}
