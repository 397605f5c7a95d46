/*
 * Keeps the program's list of geodetic datums and shifts points between them. The list is filled
 * from a built-in binary file and an optional user file; each record is read, checked and only
 * then given its derived ellipsoid constants. An index below zero means the datum named in the
 * settings, and lookups by name or code turn external texts into list indices.
 * Transforma_Grados_Datum takes two such indices and applies the standard Molodensky formulas to
 * the point in place. The list is one shared object, so Lee_Datums must have succeeded before a
 * datum is asked for.
 */
#include "geodesy/datum.h"

#include <cmath>

#include "core/dstring_parse.h"
#include "core/fatal.h"
#include "core/filenames.h"
#include "geodesy/puntos.h"
#include "services/config.h"
#include "services/fichero.h"

namespace {

constexpr double kGradARad = 0.017453292519943295;
constexpr double kRadAGrad = 57.29577951308232;
// Upper bound for the record count a file may declare, tested before the count sizes a list.
constexpr int kMaxDatumsFichero = 1000;

// The setting that names the current datum (section "Coordenadas", key "Datum").
// Read on every conversion: the settings object exists from start-up on, so its
// pointer is read directly rather than through the locked Config().
TConfig& Ajustes() { return g_config != nullptr ? *g_config : Config(); }
// The stored value as it is, possibly out of range; Indice_Actual turns an invalid one into 0.
int Ajuste_Datum() { return Ajustes().Datum.Value(); }
void Pon_Ajuste_Datum(int v) { Ajustes().Datum.Set(v); }

bool Finito(double v) { return std::isfinite(v); }

}  // namespace

// ---------------------------------------------------------------------------- TDatum

void TDatum::Calcula() {
  // Everything below derives from a, inv_aplanamiento and texto_alias, so this must run again
  // after any of them changes. With a = 6378137 and inv_aplanamiento = 298.257223563, f is
  // 0.00335281, e2 is 0.00669438 and b is 6356752.314.
  const double f = 1.0 / inv_aplanamiento;
  if (f < 0) RaiseFatalError("Negative flattening in TDatum::Calcula()");
  const double ee = 2 * f - f * f;
  e = std::sqrt(ee);
  e2 = e * e;
  e2_prima = e2 / (1 - e2);
  b = a * std::sqrt(1 - e2);
  c = (a / b) * a;
  const double r = std::sqrt(1 - e2);
  n = (1 - r) / (1 + r);
  const double e4 = e2 * e2, e6 = e4 * e2;
  // Coefficients of the meridian arc series, in the order latitude, sin 2, sin 4 and sin 6 times
  // the latitude. They are stored as magnitudes: the series subtracts the second and fourth terms.
  arco[0] = a * (1 - e2 / 4 - 3 * e4 / 64 - 5 * e6 / 256);
  arco[1] = a * (3 * e2 / 8 + 3 * e4 / 32 + 45 * e6 / 1024);
  arco[2] = a * (15 * e4 / 256 + 45 * e6 / 1024);
  arco[3] = a * (35 * e6 / 3072);
  const double n2 = n * n, n3 = n2 * n, n4 = n2 * n2;
  // The inverse series, from rectifying to footpoint latitude, in powers of n: factors of the
  // sines of 2, 4, 6 and 8 times the angle.
  pie[0] = 3 * n / 2 - 27 * n3 / 32;
  pie[1] = 21 * n2 / 16 - 55 * n4 / 32;
  pie[2] = 1.5729166666666665 * n3;  // 151/96
  pie[3] = 1097.0 / 512.0 * n4;
  inv_1_menos_e2 = 1 / (1 - e2);
  inv_a = 1 / a;
  inv_arco0 = 1 / arco[0];
  SplitFields(texto_alias.Text(), ";", alias);
}

void TDatum::Copia(const TDatum& o) {
  // Only the source values are copied; Calcula rebuilds the rest from them.
  nombre = o.nombre;
  nombre_corto = o.nombre_corto;
  inv_aplanamiento = o.inv_aplanamiento;
  a = o.a;
  dx = o.dx;
  dy = o.dy;
  dz = o.dz;
  codigo = o.codigo;
  texto_alias = o.texto_alias;
  Calcula();
}

bool TDatum::Lee(TFicheroQJX& f, int version) {
  // The order of the fields is the file format and must match Escribe. Version 1 records end at
  // the aliases. Derived constants are not computed here, since the values have not been checked
  // yet.
  f.ReadString(nombre);
  f.ReadInt32(codigo);
  f.ReadDouble(inv_aplanamiento).ReadDouble(a).ReadDouble(dx).ReadDouble(dy).ReadDouble(dz);
  f.ReadString(texto_alias);
  if (version >= 2) f.ReadString(nombre_corto);
  return !f.HasError();
}

void TDatum::Escribe(TFicheroQJX& f) const {
  f.WriteText(nombre);
  f.WriteInt(codigo);
  f.WriteDouble(inv_aplanamiento).WriteDouble(a).WriteDouble(dx).WriteDouble(dy).WriteDouble(dz);
  f.WriteText(texto_alias);
  f.WriteText(nombre_corto);
}

DString TDatum::Nombre_Corto() const {
  // Without a short name of its own, a datum shows the first 15 characters of its full name.
  if (!nombre_corto.IsEmpty()) return nombre_corto;
  return nombre.SubstringLen(0, 15);
}

bool TDatum::Parametros_Validos() const {
  // An inverse flattening above 1 keeps f between 0 and 1, hence e2 = f(2 - f) below 1, so the
  // roots and divisions in Calcula are defined. A sphere written as 0 is refused.
  return Finito(a) && a > 0 && Finito(inv_aplanamiento) && inv_aplanamiento > 1 && Finito(dx) &&
         Finito(dy) && Finito(dz);
}

void TDatum::Escribe_Linea(TFicheroQJX& f) { f.WriteText(Linea().Text()); }

DString TDatum::Linea() { return "G  " + DatumAt(-1).nombre + "\r\n"; }

// ---------------------------------------------------------------------- TListaDatums

TListaDatums::TListaDatums() : fichero_interno_("datumsb.dat"), fichero_usuario_("datumsbp.dat") {}

TListaDatums::~TListaDatums() = default;

bool TListaDatums::Lee_Fichero(const DString& path, DString& error) {
  TFicheroQJX f;
  if (!f.Abre(path, TFicheroQJX::kRead | TFicheroQJX::kBinary)) {
    error = "Error opening ";
    error += FileNameOf(path.Text());
    return false;
  }
  int32_t version = 0, count = 0;
  f.ReadInt32(version);
  if (f.HasError() || version > 2 || version < 1) {
    error = "Version error in datumsb.dat";
    return false;
  }
  f.ReadInt32(count);
  // The unsigned cast lets one comparison refuse negative counts too: -1 becomes 4294967295. Zero
  // is accepted and adds nothing.
  if (f.HasError() || static_cast<uint32_t>(count) > kMaxDatumsFichero) {
    error = "n error in datumsb.dat";
    return false;
  }
  // Every record is read and checked before any is appended, so a faulty file adds
  // nothing and the datums already in the list stay as they are.
  VectorP<TDatum> leidos(count > 0 ? count : 1, 10);
  for (int i = 0; i < count; ++i) {
    TDatum* d = new TDatum;
    // Stored before it is read, so the early returns below leave no record outside a list.
    leidos.Insert(d, -1);
    if (!d->Lee(f, version)) {
      error.Format("Error reading datum %d of %s", i + 1, FileNameOf(path.Text()).Text());
      return false;
    }
    if (!d->Parametros_Validos()) {
      error.Format("Wrong parameters of datum %d (%s) in %s", i + 1, d->nombre.Text(),
                   FileNameOf(path.Text()).Text());
      return false;
    }
    // Has to follow the parameter check: Calcula divides by the inverse flattening and raises a
    // fatal error when it is negative.
    d->Calcula();
  }
  // Taking the first record each time keeps the file order, which fixes the indices.
  for (int i = 0; i < count; ++i) datums_.Insert(leidos.Extract(0), -1);
  return true;
}

bool TListaDatums::Lee_Datums(DString& error) {
  // The folders are known only once the program runs, so the names are resolved here.
  PathInProgramDir(fichero_interno_);
  PathInProgramDir(fichero_usuario_);
  DString texto;
  // The built-in file is required. A faulty user file still gives true, with its message in error,
  // so callers must look at both. A second call would append the datums again.
  if (!Lee_Fichero(fichero_interno_, texto)) {
    error = "Error reading file DATUMSB.DAT ";
    error += texto;
    return false;
  }
  internos_ = Numero();
  if (FileExists(fichero_usuario_.Text()) && !Lee_Fichero(fichero_usuario_, texto)) error = texto;
  return true;
}

int TListaDatums::Numero() const { return datums_.Count(); }

bool TListaDatums::Indice_Valido(int indice) const { return datums_.IsValidIndex(indice); }

int TListaDatums::Indice_Actual() const {
  const int v = Ajuste_Datum();
  return Indice_Valido(v) ? v : 0;
}

const TDatum& TListaDatums::At(int indice) const {
  // Only negative indices are resolved here; others should have passed Indice_Valido.
  return *datums_.At(indice < 0 ? Indice_Actual() : indice);
}

TDatum& TListaDatums::Datum_Editable(int indice) {
  // After editing the axis, flattening or alias text through this reference, call Calcula.
  return *datums_.At(indice < 0 ? Indice_Actual() : indice);
}

void TListaDatums::Nombre(DString& out, int indice) const { out = At(indice).nombre; }

void TListaDatums::Nombre_Actual(DString& out) const { out = At(-1).nombre; }

int TListaDatums::Busca_Por_Codigo(int codigo) const {
  for (int i = 0; i < Numero(); ++i) {
    if (datums_.At(i)->codigo == codigo) return i;
  }
  return -1;
}

int TListaDatums::Busca_Nombre(const DString& nombre) const {
  if (nombre.IsEmpty()) return -1;
  DString s = nombre;
  s.Trim();
  // A blank name names nothing (it would match every datum without a short name).
  if (s.IsEmpty()) return -1;
  if (s == "Europeo 1979") {
    s = "European 1979";
  } else if (s == "WGS84" || s == "WGS-84" || s == "World Geodetic System 1984") {
    s = "WGS 84";
  }
  if (s.Compare("Auto Shift", 10) == 0) return Ajuste_Datum();
  // Full names and aliases of the whole list are tried before any short name, so a later datum's
  // alias wins over an earlier datum's short name. Within each pass the lowest index wins.
  for (int i = 0; i < Numero(); ++i) {
    const TDatum& d = *datums_.At(i);
    if (d.nombre.EqualsNoCase(s)) return i;
    for (int k = 0; k < d.alias.Count(); ++k) {
      if (d.alias.At(k)->EqualsNoCase(s)) return i;
    }
  }
  for (int i = 0; i < Numero(); ++i) {
    if (datums_.At(i)->nombre_corto.EqualsNoCase(s)) return i;
  }
  return -1;
}

void TListaDatums::Llena_Combo(TComboDatums& combo, int seleccion) const {
  combo.Vacia();
  for (int i = 0; i < Numero(); ++i) {
    const int pos = combo.Anyade(datums_.At(i)->nombre);
    if (i == seleccion) combo.Selecciona(pos);
  }
}

int TListaDatums::Datum_Combo(TComboDatums& combo) const {
  const int pos = combo.Seleccion();
  if (pos < 0) return -1;
  DString texto;
  if (!combo.Texto(pos, texto)) return -1;
  // The entry is found again by its text, so a combo position need not equal a list index.
  return Busca_Nombre(texto);
}

int TListaDatums::Anyade_Datum(const DString& nombre) {
  TDatum* d = new TDatum;
  // Datum 0 serves as template, giving valid parameters at once. Its code, short name and aliases
  // come along too, and lookups by those find datum 0 first until they are edited.
  d->Copia(*datums_.At(0));
  d->nombre = nombre;
  return datums_.Insert(d, -1);
}

bool TListaDatums::Escribe_Fichero(const DString& path, int first, int last) const {
  TFicheroQJX f;
  if (!f.Abre(path, TFicheroQJX::kWrite | TFicheroQJX::kBinary | TFicheroQJX::kSafeSave)) return false;
  // Version 2, the layout Escribe produces. Both ends of the range are included: first 5 and last
  // 7 write a count of 3.
  f.WriteInt(2);
  f.WriteInt(last - first + 1);
  for (int i = first; i <= last; ++i) datums_.At(i)->Escribe(f);
  return f.Close();
}

void TListaDatums::Borra_Datum(int indice) {
  // Datum 0 stays because Indice_Actual falls back on it and Anyade_Datum copies it.
  if (indice == 0) return;
  datums_.Delete(indice);
}

// ------------------------------------------------------------------------ free functions

TListaDatums& ListaDatums() {
  static TListaDatums lista;
  return lista;
}

const TDatum& DatumAt(int indice) { return ListaDatums().At(indice); }

int Datum_Actual_Indice() { return ListaDatums().Indice_Actual(); }

int FindDatumByName(const DString& nombre) { return ListaDatums().Busca_Nombre(nombre); }

int FindDatumByGcsName(const DString& nombre) {
  DString s = nombre;
  s.ReplaceChar('_', ' ');
  const int d = FindDatumByName(s);
  if (d >= 0) return d;
  // Starts again from the original text because the prefixes contain underscores. "GCS_" goes
  // first, then one of the other two: "D_European_1950" is looked up as "European 1950".
  s = nombre;
  if (s.Compare("GCS_", 4) == 0) s.DropFirst(4);
  if (s.Compare("Datum_", 6) == 0) s.DropFirst(6);
  else if (s.Compare("D_", 2) == 0) s.DropFirst(2);
  s.ReplaceChar('_', ' ');
  return FindDatumByName(s);
}

bool Transforma_Grados_Datum(TPuntoGrados& p, int from, int to, DString& error) {
  if (!Es_Posicion(p.x, p.y)) {
    error = "Transforma_Grados_Datum: not a position (latitude beyond a pole or not a number)";
    return false;
  }
  TListaDatums& lista = ListaDatums();
  const int ajuste = Ajuste_Datum();
  // An invalid setting is rewritten as 0, so a conversion can change the stored settings.
  if (!lista.Indice_Valido(ajuste)) Pon_Ajuste_Datum(0);
  const int actual = lista.Indice_Actual();
  if (from < 0) from = actual;
  if (to < 0) to = actual;
  if (from == to) return true;
  // The longitude shift divides by the cosine of the latitude, which vanishes at the poles; this
  // close to one the point is returned unchanged, as a success.
  if (std::fabs(p.y) > 89.9999) return true;

  const TDatum& S = lista.At(from);
  const TDatum& T = lista.At(to);
  const double phi = p.y * kGradARad;
  const double lam = p.x * kGradARad;
  const double f = 1.0 / S.inv_aplanamiento;
  const double e2 = 2 * f - f * f;
  const double a = S.a;
  const double da = T.a - S.a;
  const double df = 1.0 / T.inv_aplanamiento - f;
  // Source minus target, so the shift goes directly from one datum to the other: dx of -87 and 0
  // give dX = -87.
  const double dX = S.dx - T.dx, dY = S.dy - T.dy, dZ = S.dz - T.dz;
  const double sphi = std::sin(phi), cphi = std::cos(phi);
  const double slam = std::sin(lam), clam = std::cos(lam);
  const double w = 1 - e2 * sphi * sphi;
  if (w < 0) {
    error = "Transforma_Grados_Datum: the position is off the ellipsoid";
    return false;
  }
  // Radii of curvature of the source ellipsoid at this latitude: N in the prime vertical, M along
  // the meridian.
  const double N = a / std::sqrt(w);
  const double M = a * (1 - e2) / (w * std::sqrt(w));
  // Molodensky's latitude shift in radians for a point at height zero: the origin shift, then the
  // changes of axis and of flattening. The point is written only after both shifts are known.
  const double dphi = (-dX * sphi * clam - dY * sphi * slam + dZ * cphi +
                       da * N * e2 * sphi * cphi / a +
                       df * (M / (1 - f) + N * (1 - f)) * sphi * cphi) / M;
  const double dlam = (-dX * slam + dY * clam) / (N * cphi);
  p.y = (phi + dphi) * kRadAGrad;
  p.x = (lam + dlam) * kRadAGrad;
  return true;
}
