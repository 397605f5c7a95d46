#pragma once
// The data-field registry: the vocabulary of values that cells, list columns,
// profile graphs and one-line descriptions show. A field is an integer id that
// an element answers (Retorna_Val_Campo_Global) and FormatFieldValue formats.
//
// Fixed ids lie between 0 and 2801, grouped in hundreds by what answers them;
// each has a display name (a language text or a fixed text), a short name, a
// value kind and a default list-column width. Ids from 10000 up are named
// fields registered while the program runs (tracks, waypoints, IGC point
// extensions, attribute tables): dense from 10000 in order of first
// registration, so they differ from run to run.
//
// Threads: the registry of named fields is shared; a loader thread may register
// while the UI thread reads names and kinds (every call here is safe to make from
// any thread). Field lists are plain values of their owner.
#include "core/containers.h"
#include "core/dstring.h"

// Value kinds of fields: the unit magnitudes (core/units.h) and a few more.
enum TipoValorCampo {
  kCampoTexto = 0,
  kCampoDistancia = 1,
  kCampoAltitud = 2,
  kCampoVelocidad = 3,
  kCampoVario = 4,
  kCampoTemperatura = 5,
  kCampoAngulo = 6,
  kCampoAceleracion = 7,
  kCampoDistanciaCorta = 8,
  kCampoPotencia = 9,
  kCampoHora = 10,        // time of day, shown as text by the element
  kCampoNumero = 11,      // plain number (unit code 70)
  kCampoPorcentaje = 12,
  kCampoEscala = 13,
  kCampoColor = 14,       // "rgb=r,g,b"
  kCampoDuracion = 15,    // hours (id 828 in minutes)
  kCampoArea = 17,
  kCampoFechaHora = 18,   // date and time, shown as text by the element
  kCampoIcono = 19,
  kCampoNumero120 = 20,
  kCampoNumero121 = 21,
  kCampoSiNo = 22,
  kCampoEnergia = 23,
  kCampoMasa = 24,
};

// The first id of the named fields.
inline constexpr int kPrimerCampoRegistrado = 10000;

// Fixed field ids the code treats apart (the registry's table holds them all).
namespace id_campo {
inline constexpr int kFecha = 1;                 // date, UTC
inline constexpr int kHora = 2;                  // time, UTC
inline constexpr int kTemperatura = 11;
inline constexpr int kCoordenadasGps = 19;
inline constexpr int kVelocidadSuelo = 21;
inline constexpr int kPiloto = 101;
inline constexpr int kLugar = 102;
inline constexpr int kFinal = 111;               // "Landing" under the track-naming setting
inline constexpr int kFichero = 133;
inline constexpr int kSimbolo = 149;
inline constexpr int kHdop = 152;
inline constexpr int kDistanciaSiguiente = 300;  // to the next waypoint of the route
inline constexpr int kDistanciaFinal = 301;      // to the end of the route
inline constexpr int kDistancia = 404;
inline constexpr int kPeriodoRecarga = 828;      // in minutes where its kind says hours
inline constexpr int kNumeroBaliza = 1304;
}  // namespace id_campo

class TListaCampos;

// One entry of a field list: a field, or a group of fields when it has a sub-list.
struct TDatosCampo {
  int id = 0;
  int ancho = -1;  // column width in pixels; -1 = the field's default
  TListaCampos* subcampos = nullptr;  // owned; null for a plain field

  TDatosCampo() = default;
  TDatosCampo(int id_campo, int ancho_columna) : id(id_campo), ancho(ancho_columna) {}
  ~TDatosCampo() { Borra_Subcampos(); }
  TDatosCampo(const TDatosCampo&) = delete;
  TDatosCampo& operator=(const TDatosCampo&) = delete;
  void Borra_Subcampos();
};

// A field list: owning, capacity 20, grow step 10.
class TListaCampos : public VectorP<TDatosCampo> {
 public:
  TListaCampos() : VectorP<TDatosCampo>(20, 10, true) {}
};

// One named field.
struct TCampoRegistrado {
  int id;
  DString nombre;       // "<owner>:<own part>", e.g. "Trk:Time"
  DString descripcion;  // display name
  int tipo;             // value kind
  int tipo_propietario; // element kind of the owner part: 0 "Trk", 2 "Wpt", 33 "TrkPnt", else -1
};

// ---- Names, kinds, units, widths ----
// Display name; with corto the short form (the text after a '|' of the name).
// "Error" for an id nobody names.
void Nombre_Campo(int id, DString& out, bool corto = false);
void Nombre_Corto_Campo(int id, DString& out);
// Value kind; 0 for an unknown id.
int Tipo_Valor_Campo(int id);
// The current unit (name and code) of the field's kind; id 828 is in minutes.
DString Unidad_Campo(int id);
int Codigo_Unidad_Campo(int id);
int Ancho_Columna_Campo(int id);

// ---- Field lists ----
TDatosCampo* Anyade_Campo(TListaCampos& lista, int id);
// Appends a member to a group (the sub-list is made on first use).
TDatosCampo* Anyade_Campo_Elemento(TDatosCampo& grupo, int id);
int Busca_Campo(const TListaCampos& lista, int id);
void Borra_Campo(TListaCampos& lista, int id);
// dst gets a fresh entry per entry of src (ids only).
void Copia_Campos(TListaCampos& dst, const TListaCampos& src);
// Moves the members of every group right after the group entry.
void Expande_Grupos_Campos(TListaCampos& lista);
// Text form kept in the settings: "id[:width]," per entry.
void Campos_a_Texto(const TListaCampos& lista, DString& out);
// Appends the entries of a text form; never fails (unreadable ids are 0,
// negative ones are skipped).
void Lee_Campos(TListaCampos& lista, const char* texto);
// The default set of the field chooser.
void Campos_Por_Defecto(TListaCampos& lista);

// ---- Named fields ----
// The id of the named field, registering it when new. A known name keeps its id
// and description; its kind becomes the one given. Kinds that are no value kind
// become 0.
int Registra_Campo(const char* nombre, const char* descripcion, int tipo);
// The registered name of an id; null when the id is not registered. The text
// lives as long as the program.
const char* Nombre_Campo_Registrado(int id);
// A copy of the entry of an id; false when not registered.
bool Campo_Registrado(int id, TCampoRegistrado& out);
// Number of named fields registered so far.
int Num_Campos_Registrados();
// "LXQV FIELD:<name>,<display name>,<kind>"; the prefix alone for an id not registered.
void Linea_IGC_Campo(int id, DString& out);
// Registers the field of such a line (its first 11 characters are skipped); the
// id, or -1 when the line has fewer than three pieces.
int Registra_Campo_Texto(const char* linea);

// ---- Instrument channels of IGC point extensions ----
// The field id of a three-letter code (exact case); -1 when unknown.
int Tipo_Sensor_Por_Codigo(const char* codigo);
// The code of a field id; "XXX" when it has none.
void Codigo_Sensor(int id, DString& out);
