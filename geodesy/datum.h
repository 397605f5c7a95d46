#pragma once
// Datums (an ellipsoid and the geocentric shift of its centre to WGS 84), the one
// global datum list loaded at start-up, and the Molodensky datum shift.
//
// Every coordinate operation names a datum by its index in the list; a negative index
// stands for the current datum, the setting "Datum" of section "Coordenadas".
// The list is filled once on the UI thread at start-up and only read afterwards, so
// the conversions that run on worker threads read the datums without a lock; nothing
// in a datum changes after it was loaded.
#include <cstdint>

#include "core/containers.h"
#include "core/dstring.h"

class TFicheroQJX;
class TPuntoGrados;

class TDatum {
 public:
  DString nombre;        // shown in lists
  DString texto_alias;   // further names separated by ';'
  Vector<DString> alias{2, 2};  // texto_alias split at ';', empty pieces dropped
  int32_t codigo = -1;   // numeric datum code of a device protocol; -1 = none
  DString nombre_corto;  // alternative short name (empty in files of version 1)
  double inv_aplanamiento = 0;  // 1/f
  double a = 0;          // semi-major axis, metres
  double dx = 0, dy = 0, dz = 0;  // geocentric shift to WGS 84, metres

  // Derived by Calcula.
  double b = 0;          // semi-minor axis, metres: a sqrt(1 - e^2)
  double e2_prima = 0;   // second eccentricity squared e'^2 = e^2 / (1 - e^2)
  double e = 0;          // first eccentricity sqrt(2f - f^2)
  double n = 0;          // (1 - sqrt(1 - e^2)) / (1 + sqrt(1 - e^2))
  double e2 = 0;         // first eccentricity squared, e * e
  double c = 0;          // polar radius of curvature (a / b) a, metres
  // Transverse Mercator series coefficients, derived by Calcula (geodesy/tm_serie.h):
  // meridian arc M = arco[0] phi - arco[1] sin 2phi + arco[2] sin 4phi - arco[3] sin 6phi
  // (metres), and the footpoint terms of sin 2mu .. sin 8mu.
  double arco[4] = {0, 0, 0, 0};
  double pie[4] = {0, 0, 0, 0};
  double inv_1_menos_e2 = 0;  // 1 / (1 - e^2)
  double inv_a = 0;           // 1 / a, per metre
  double inv_arco0 = 0;       // 1 / arco[0], per metre

  TDatum() = default;
  TDatum(const TDatum&) = delete;
  TDatum& operator=(const TDatum&) = delete;
  virtual ~TDatum() = default;

  // Derives the constants above and splits the alias text. A negative flattening is a
  // fatal error ("Error de sqrt en TDatum::Calcula()"); the file reader refuses such
  // records before they get here.
  void Calcula();
  // Name, short name, the five stored doubles, code and alias text; then Calcula.
  void Copia(const TDatum& o);
  // One record of a datum file of the given version (the short name from version 2).
  // False when the file ended early.
  bool Lee(TFicheroQJX& f, int version);
  void Escribe(TFicheroQJX& f) const;
  // The short name, or the name cut to its first 15 characters.
  DString Nombre_Corto() const;
  // Usable parameters: a > 0, 1/f > 1 and finite shifts.
  bool Parametros_Validos() const;
  // Writes the current datum's name as the line "G  <name>\r\n" of the program's own
  // waypoint, route and track files.
  static void Escribe_Linea(TFicheroQJX& f);
  // That line's text.
  static DString Linea();
};

// The combo box of the options dialogs, reached through this small interface; the GUI
// layer supplies the implementation.
class TComboDatums {
 public:
  virtual ~TComboDatums() = default;
  virtual void Vacia() = 0;
  // Adds an item and answers its position.
  virtual int Anyade(const DString& texto) = 0;
  virtual void Selecciona(int posicion) = 0;
  // The selected position, negative when none.
  virtual int Seleccion() = 0;
  // The text at a position; false when there is none.
  virtual bool Texto(int posicion, DString& texto) = 0;
};

class TListaDatums {
 public:
  TListaDatums();
  ~TListaDatums();
  TListaDatums(const TListaDatums&) = delete;
  TListaDatums& operator=(const TListaDatums&) = delete;

  // Loads the built-in file "datumsb.dat", then the user file "datumsbp.dat" when it
  // exists. A failing built-in file answers false with the error text; a faulty user
  // file is refused as a whole (its text left in `error`) and the answer stays true.
  bool Lee_Datums(DString& error);
  // Reads one datum file and appends its datums; nothing is appended when any part of
  // the file is faulty.
  bool Lee_Fichero(const DString& path, DString& error);

  int Numero() const;
  int Numero_Internos() const { return internos_; }
  // The datum at an index; a negative index gives the current datum; a bad index is a
  // fatal container error.
  const TDatum& At(int indice) const;
  bool Indice_Valido(int indice) const;
  // The current datum's index: the setting, or 0 when it names no datum.
  int Indice_Actual() const;

  void Nombre(DString& out, int indice) const;
  void Nombre_Actual(DString& out) const;
  const TDatum& Datum_Actual() const { return At(-1); }
  int Busca_Por_Codigo(int codigo) const;
  // The datum of a name, alias or short name (see FindDatumByName).
  int Busca_Nombre(const DString& nombre) const;

  void Llena_Combo(TComboDatums& combo, int seleccion) const;
  int Datum_Combo(TComboDatums& combo) const;

  // Appends a copy of datum 0 under the name; answers its index.
  int Anyade_Datum(const DString& nombre);
  // Writes datums first..last as a datum file of version 2; false when it cannot.
  bool Escribe_Fichero(const DString& path, int first, int last) const;
  // Deletes a datum (never datum 0).
  void Borra_Datum(int indice);
  // Writable datum for editing (the datum dialog); never used while converting.
  TDatum& Datum_Editable(int indice);

  const DString& Fichero_Interno() const { return fichero_interno_; }
  const DString& Fichero_Usuario() const { return fichero_usuario_; }

 private:
  DString fichero_interno_;
  DString fichero_usuario_;
  VectorP<TDatum> datums_{120, 100};
  int internos_ = 0;
};

// The one datum list of the process (built on first use, destroyed at exit).
TListaDatums& ListaDatums();
// The datum at an index; negative = the current datum; a bad index is fatal.
const TDatum& DatumAt(int indice);
// The current datum setting, or 0 when it does not name a datum of the list.
int Datum_Actual_Indice();

// The datum with that name or alias (case ignored, whole texts), then by short name;
// -1 when none, and for an empty or blank name. Blanks around the name are ignored;
// "WGS84", "WGS-84" and "World Geodetic System 1984" mean "WGS 84" and "Europeo 1979"
// means "European 1979"; a name that begins with "Auto Shift" gives the current datum
// setting.
int FindDatumByName(const DString& nombre);
// A name as projection files (.prj) write it: FindDatumByName with '_' read as a blank,
// first as it stands ("Datum_73"), then without a leading "GCS_" and then "Datum_", or
// without ESRI's "D_" ("GCS_ETRS_1989", "D_OSGB_1936").
int FindDatumByGcsName(const DString& nombre);

// Standard Molodensky shift with zero ellipsoidal height of a point in degrees from one
// datum to another (-1 = current). Points beyond 89.9999 degrees of latitude and shifts
// between equal indexes leave the point as it is. The altitude is not changed. False,
// the point untouched, for one that is not finite or whose latitude is beyond a pole.
bool Transforma_Grados_Datum(TPuntoGrados& p, int from, int to, DString& error);
