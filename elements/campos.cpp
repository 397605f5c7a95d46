/*
 * Turns field ids into names, value types, units and codes, and handles the lists of fields that
 * elements show. Ids below kPrimerCampoRegistrado are answered from fixed tables; the rest come
 * from one program-wide registry that grows as names are registered. Registry ids follow the order
 * of registration, so the name, not the number, identifies such a field outside the program. The
 * registry is guarded by a shared mutex and its entries are never removed, which keeps ids and
 * name pointers valid. The list functions convert to and from text, and the last ones do the same
 * for IGC lines and sensor codes.
 */
#include "elements/campos.h"

#include <cstdlib>
#include <cstring>
#include <shared_mutex>

#include "core/dstring_parse.h"
#include "core/units.h"
#include "elements/campos_tablas.h"
#include "services/config.h"
#include "services/idioma.h"

namespace {

// ---- The registry of named fields ----

class TRegistroCampos {
 public:
  // Gives the id of the name, adding an entry if it is new. The exclusive lock covers both the
  // search and the insertion, so two threads registering the same name get the same id.
  int Registra(const char* nombre, const char* descripcion, int tipo) {
    std::unique_lock<std::shared_mutex> escritura(mutex_);
    for (int i = 0; i < campos_.Count(); ++i) {
      TCampoRegistrado* c = campos_.At(i);
      if (c->nombre.Compare(nombre) == 0) {
        // Registering a known name again replaces its type but keeps its first description.
        c->tipo = tipo;
        return c->id;
      }
    }
    // The id is the base plus the position in the list, so the third field registered gets the
    // base plus 2. Con_Campo reverses this, which is why entries must never be removed or
    // reordered.
    auto* c = new TCampoRegistrado{kPrimerCampoRegistrado + campos_.Count(), DString(nombre), DString(descripcion),
                                   tipo, Tipo_Propietario(nombre)};
    campos_.Insert(c);
    return c->id;
  }

  // Runs f on the entry of an id under the shared lock; false when there is none.
  template <class F>
  bool Con_Campo(int id, F f) const {
    // The lock is held while f runs, so f must not register a field: the mutex is not recursive
    // and the thread would block itself.
    std::shared_lock<std::shared_mutex> lectura(mutex_);
    const int i = id - kPrimerCampoRegistrado;
    if (i < 0 || i >= campos_.Count()) return false;
    f(*campos_.At(i));
    return true;
  }

  int Num() const {
    std::shared_lock<std::shared_mutex> lectura(mutex_);
    return campos_.Count();
  }

 private:
  // The owner part is the text before the first ':' (none when the name starts with it).
  static int Tipo_Propietario(const char* nombre) {
    // "Wpt:Depth" has its colon at 3, so exactly three characters are compared and the result is
    // 2. The lengths must match as well, so that "TrkPnt:" is not taken for "Trk" nor "Wpts:" for
    // "Wpt".
    const char* dos_puntos = std::strchr(nombre, ':');
    if (dos_puntos == nullptr || dos_puntos == nombre) return -1;
    const std::size_t n = static_cast<std::size_t>(dos_puntos - nombre);
    auto es = [&](const char* s) { return std::strlen(s) == n && std::strncmp(nombre, s, n) == 0; };
    if (es("TrkPnt")) return 33;
    if (es("Wpt")) return 2;
    if (es("Trk")) return 0;
    return -1;
  }

  mutable std::shared_mutex mutex_;
  // Holds pointers, so entries stay where they are in memory when the list grows;
  // Nombre_Campo_Registrado relies on that.
  VectorP<TCampoRegistrado> campos_{10, 10, true};
};

// Built on first use, which the language makes thread-safe, so fields can be registered even
// during static initialisation.
TRegistroCampos& Registro() {
  static TRegistroCampos registro;
  return registro;
}

// A kind read from a file may be anything; only the value kinds are kept.
int Tipo_Valido(int tipo) { return (tipo >= 0 && tipo <= 24 && tipo != 16) ? tipo : 0; }

// The name of an id that nobody names.
DString Sin_Nombre() { return LanguageText("ZarerADE", 296); }

// The name of a fixed id before its '&' and '|' are dealt with.
bool Nombre_Fijo(int id, DString& out) {
  const NombreCampoFijo* n = Nombre_Campo_Fijo(id);
  if (n == nullptr) return false;
  int entrada = n->entrada;
  // The track-naming setting renames the end of a track its landing.
  if (id == id_campo::kFinal && (g_config == nullptr || g_config->Use_Flight_for_Track.Value())) entrada = 158;
  out = LanguageText(n->seccion, entrada);
  if (id == id_campo::kFecha || id == id_campo::kHora) out.Append(" (UTC)");
  return true;
}

// Short names that are not the short form of the display name.
bool Nombre_Corto_Propio(int id, DString& out) {
  // A false result leaves out untouched and sends Nombre_Corto_Campo to the short form of the
  // display name.
  switch (id) {
    case 0: out.Assign(" "); return true;
    case id_campo::kTemperatura: out = LanguageText("ZarerADE", 18); return true;
    case id_campo::kCoordenadasGps: out = LanguageText("ZarerADE", 297); return true;
    case id_campo::kVelocidadSuelo: out = LanguageText("ZarerADE", 298); return true;
    case id_campo::kPiloto: out = LanguageText("ZarerADE", 92); return true;
    case id_campo::kLugar: out = LanguageText("ZarerADE", 93); return true;
    case id_campo::kFichero: out = LanguageText("ZarerADE", 91); return true;
    case id_campo::kSimbolo: out = LanguageText("Vuelos", 24); return true;
    case id_campo::kDistancia: out = LanguageText("ZarerADE", 299); return true;
    case id_campo::kNumeroBaliza: out.Assign("#"); return true;
    default: return false;
  }
}

struct CodigoSensor {
  const char* codigo;
  int campo;
};
// Several codes may lead to one field, such as HDM and HDT to 16. Codigo_Sensor takes the first
// match when going from field to code, so the order of the rows matters for fields absent from
// kSensoresEscritos.
constexpr CodigoSensor kSensores[] = {
    {"VAR", 10}, {"IAS", 4},  {"TAS", 4},  {"HDM", 16}, {"HDT", 16}, {"GSP", 3},  {"SIV", 13}, {"SIU", 13},
    {"WDI", 9},  {"WVE", 8},  {"TMP", 11}, {"ACX", 50}, {"ACY", 51}, {"ACZ", 52}, {"PUL", 56}, {"DST", 14},
    {"RPM", 94},
};

// The code written for a field that has two: the airspeed is written as
// indicated, the heading as true, the satellites as used.
constexpr CodigoSensor kSensoresEscritos[] = {{"IAS", 4}, {"HDT", 16}, {"SIU", 13}};

// The order here is the order of the fields in the default list.
constexpr int kCamposPorDefecto[] = {
    19,  21,  41,  62,  74,  300, 301, 302, 303, 304,  305,  307, 308, 306, 313,  317,  22,   89,   90,   91,   92,
    37,  17,  39,  25,  46,  95,  96,  309, 310, 311,  314,  601, 607, 608, 609,  602,  605,  606,  152,  57,   58,
    59,  1502, 1503, 61, 64,  65,  63,  68,  69,  75,   76,   88,  312, 315, 316,  70,   79,   71,   72,   99,   80,
    98,  73,  81,  82,  2609, 2601, 2602, 2603, 2604, 2605, 2606, 2607, 2608, 611, 610, 824, 838, 612, 330,
};

constexpr const char kPrefijoIGC[] = "LXQV FIELD:";

}  // namespace

// The pointer is cleared so that a second call does nothing and Anyade_Campo_Elemento can start a
// new list.
void TDatosCampo::Borra_Subcampos() {
  delete subcampos;
  subcampos = nullptr;
}

// A name may hold a long and a short form separated by '|'. "Vertical &speed|Vario" loses its '&'
// first, which puts the bar at 14; the long form is then "Vertical speed" and the short one
// "Vario". Without a bar both forms are the whole text.
void Nombre_Campo(int id, DString& out, bool corto) {
  out.Clear();
  if (!Nombre_Fijo(id, out))
    Registro().Con_Campo(id, [&](const TCampoRegistrado& c) { out.Assign(c.descripcion); });
  // Covers an unknown id and also a field registered with an empty description.
  if (out.IsEmpty()) out = Sin_Nombre();
  out.RemoveAmpersand();
  const int barra = out.FindChar('|');
  if (barra < 0) return;
  out = corto ? out.Substring(barra + 1, out.Length()) : out.Substring(0, barra);
}

void Nombre_Corto_Campo(int id, DString& out) {
  if (!Nombre_Corto_Propio(id, out)) Nombre_Campo(id, out, true);
}

// An id from the registry range that nobody registered has type 0.
int Tipo_Valor_Campo(int id) {
  if (id < kPrimerCampoRegistrado) return Tipo_Campo_Fijo(id);
  int tipo = 0;
  Registro().Con_Campo(id, [&](const TCampoRegistrado& c) { tipo = c.tipo; });
  return tipo;
}

// The recharge period is always in minutes; other fields follow the unit currently chosen for
// their value type.
int Codigo_Unidad_Campo(int id) {
  constexpr int kUnidadMinuto = 101;
  return id == id_campo::kPeriodoRecarga ? kUnidadMinuto : CurrentUnit(Tipo_Valor_Campo(id));
}

DString Unidad_Campo(int id) { return UnitName(Codigo_Unidad_Campo(id)); }

int Ancho_Columna_Campo(int id) { return Ancho_Campo_Fijo(id); }

// The entry stays in the list; the returned pointer lets the caller fill in the rest, as
// Lee_Campos does with the width.
TDatosCampo* Anyade_Campo(TListaCampos& lista, int id) {
  auto* d = new TDatosCampo(id, -1);
  lista.Insert(d);
  return d;
}

TDatosCampo* Anyade_Campo_Elemento(TDatosCampo& grupo, int id) {
  if (grupo.subcampos == nullptr) grupo.subcampos = new TListaCampos;
  return Anyade_Campo(*grupo.subcampos, id);
}

// Gives the first match, or -1. Slots are tested with IsValidIndex before being read.
int Busca_Campo(const TListaCampos& lista, int id) {
  for (int i = 0; i < lista.Count(); ++i)
    if (lista.IsValidIndex(i) && lista.At(i)->id == id) return i;
  return -1;
}

void Borra_Campo(TListaCampos& lista, int id) {
  const int i = Busca_Campo(lista, id);
  if (i >= 0) lista.RemoveAt(i);
}

// Copies only the ids: widths and subfields are not carried over. The two lists must be different,
// because dst is emptied first.
void Copia_Campos(TListaCampos& dst, const TListaCampos& src) {
  dst.RemoveAll();
  for (int i = 0; i < src.Count(); ++i)
    if (src.IsValidIndex(i)) Anyade_Campo(dst, src.At(i)->id);
}

// Moves the subfields of each group to just after it. Both loops run backwards: the outer one so
// that insertions do not shift groups still to visit, the inner one to keep the order. With A,
// G(x, y), B, y goes in at 2 and then x at 2, giving A, G, x, y, B. The group stays, with an empty
// sublist, and groups nested among the moved fields are not expanded.
void Expande_Grupos_Campos(TListaCampos& lista) {
  for (int i = lista.Count() - 1; i >= 0; --i) {
    if (!lista.IsValidIndex(i)) continue;
    TListaCampos* grupo = lista.At(i)->subcampos;
    if (grupo == nullptr) continue;
    for (int j = grupo->Count() - 1; j >= 0; --j) lista.Insert(grupo->Extract(j), i + 1);
  }
}

// Appends to out without clearing it, each field ending in a comma and a width written only when
// positive: ids 19 and 21, the second 80 wide, give "19,21:80,". Subfields are not written.
void Campos_a_Texto(const TListaCampos& lista, DString& out) {
  for (int i = 0; i < lista.Count(); ++i) {
    if (!lista.IsValidIndex(i)) continue;
    const TDatosCampo* d = lista.At(i);
    out.AppendInt(d->id);
    if (d->ancho > 0) {
      out.AppendChar(':');
      out.AppendInt(d->ancho);
    }
    out.AppendChar(',');
  }
}

// Adds to whatever the list already holds. "21:80" gives id 21 with width 80, while "21" and "21:"
// keep the width a new entry has. Negative ids are skipped.
void Lee_Campos(TListaCampos& lista, const char* texto) {
  Vector<DString> piezas;
  SplitFields(texto, ",", piezas);
  for (int i = 0; i < piezas.Count(); ++i) {
    const DString& pieza = *piezas.At(i);
    const int id = pieza.ToInt();  // the number before any ':'; 0 for a word
    if (id < 0) continue;
    TDatosCampo* d = Anyade_Campo(lista, id);
    const int dos_puntos = pieza.FindChar(':');
    if (dos_puntos >= 0 && pieza.CharAt(dos_puntos + 1) != '\0')
      d->ancho = pieza.Substring(dos_puntos + 1, pieza.Length()).ToInt();
  }
}

void Campos_Por_Defecto(TListaCampos& lista) {
  lista.RemoveAll();
  for (int id : kCamposPorDefecto) Anyade_Campo(lista, id);
}

// Null texts become empty ones and the type is checked here, so the registry never stores a null
// or an unknown kind.
int Registra_Campo(const char* nombre, const char* descripcion, int tipo) {
  return Registro().Registra(nombre ? nombre : "", descripcion ? descripcion : "", Tipo_Valido(tipo));
}

// Null for fixed ids as well as for unknown ones, since only the registry is searched.
const char* Nombre_Campo_Registrado(int id) {
  const char* nombre = nullptr;
  // The entry and its name are never changed or freed while the program runs.
  Registro().Con_Campo(id, [&](const TCampoRegistrado& c) { nombre = c.nombre.Text(); });
  return nombre;
}

// Copies the entry while the lock is held, because a later registration may change its type. When
// the id is not registered, out is left as it was.
bool Campo_Registrado(int id, TCampoRegistrado& out) {
  return Registro().Con_Campo(id, [&](const TCampoRegistrado& c) {
    out.id = c.id;
    out.nombre = c.nombre;
    out.descripcion = c.descripcion;
    out.tipo = c.tipo;
    out.tipo_propietario = c.tipo_propietario;
  });
}

int Num_Campos_Registrados() { return Registro().Num(); }

// Writes name, long display name and type, the three parts Registra_Campo_Texto reads back. For an
// id outside the registry out holds the prefix alone.
void Linea_IGC_Campo(int id, DString& out) {
  out.Assign(kPrefijoIGC);
  const char* nombre = Nombre_Campo_Registrado(id);
  if (nombre == nullptr) return;
  out.Append(nombre);
  out.AppendChar(',');
  DString descripcion;
  Nombre_Campo(id, descripcion);
  out.Append(descripcion);
  out.AppendChar(',');
  out.AppendInt(Tipo_Valor_Campo(id));
}

// Only the length is checked against the 11 characters of the prefix, so the caller must already
// have recognised the line. "LXQV FIELD:Wpt:Depth,Depth,5" splits at the commas into name
// "Wpt:Depth", description "Depth" and type 5. Fewer than three parts give -1.
int Registra_Campo_Texto(const char* linea) {
  const int prefijo = static_cast<int>(sizeof(kPrefijoIGC) - 1);
  if (linea == nullptr || static_cast<int>(std::strlen(linea)) < prefijo) return -1;
  Vector<DString> piezas;
  SplitFields(linea + prefijo, ",", piezas);
  if (piezas.Count() < 3) return -1;
  return Registra_Campo(piezas.At(0)->Text(), piezas.At(1)->Text(), piezas.At(2)->ToInt());
}

int Tipo_Sensor_Por_Codigo(const char* codigo) {
  if (codigo == nullptr) return -1;
  for (const CodigoSensor& s : kSensores)
    if (std::strcmp(s.codigo, codigo) == 0) return s.campo;
  return -1;
}

// The preferred codes are searched first: 16 gives HDT, although HDM comes earlier in kSensores.
// Field 10 is found only in the second table, as VAR, and a field in neither gives "XXX".
void Codigo_Sensor(int id, DString& out) {
  for (const CodigoSensor& s : kSensoresEscritos)
    if (s.campo == id) {
      out.Assign(s.codigo);
      return;
    }
  for (const CodigoSensor& s : kSensores)
    if (s.campo == id) {
      out.Assign(s.codigo);
      return;
    }
  out.Assign("XXX");
}
