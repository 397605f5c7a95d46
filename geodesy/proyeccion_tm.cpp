#include "geodesy/proyeccion_tm.h"

#include "geodesy/param_proy.h"
#include "geodesy/puntos.h"
#include "geodesy/zona_utm.h"

namespace {

// The area of use is the domain of the series: beyond it the conversions refuse.
constexpr double kMargenUso = kMaxDesvioTM;

void Anyade_Real(DString& texto, double v) {
  texto.AppendDouble(v);
  texto += ',';
}

}  // namespace

// ------------------------------------------------------------- transverse Mercator

TProyeccionTransversalMercator::TProyeccionTransversalMercator()
    : TProyeccionTransversalMercator(kProyTransversalMercator) {}

TProyeccionTransversalMercator::TProyeccionTransversalMercator(int tipo) : TProyeccionClonable(tipo) {
  param.lon_origin = 3.0;
  param.lat_origin = 0;
  param.false_northing = 0;
  param.false_easting = 500000;
  param.scale_factor = 0.9996;
}

void TProyeccionTransversalMercator::Escribe_Parametros(DString& texto) const {
  texto.SetPrecision(8);
  Anyade_Real(texto, param.lon_origin);
  Anyade_Real(texto, param.lat_origin);
  Anyade_Real(texto, param.false_northing);
  Anyade_Real(texto, param.false_easting);
  Anyade_Real(texto, param.scale_factor);
}

bool TProyeccionTransversalMercator::Lee_Parametros(const Vector<DString>& campos) {
  if (campos.Count() < 6) return false;
  param.lon_origin = campos[1].ToDouble();
  param.lat_origin = campos[2].ToDouble();
  param.false_northing = campos[3].ToDouble();
  param.false_easting = campos[4].ToDouble();
  param.scale_factor = campos[5].ToDouble();
  Recalcula();
  return true;
}

bool TProyeccionTransversalMercator::Lee_Parametros_Ext(const Vector<DString>& campos) {
  if (campos.Count() < 6) return false;
  param.lat_origin = campos[1].ToDouble();
  param.lon_origin = campos[2].ToDouble();
  param.scale_factor = campos[3].ToDouble();
  param.false_easting = campos[4].ToDouble();
  param.false_northing = campos[5].ToDouble();
  return true;
}

bool TProyeccionTransversalMercator::Grados_a_Proy(const TPuntoGrados& in, vector3D& out,
                                                   int datum) const {
  vector2D v;
  if (!Grados_a_TM_Serie(in, v, datum, param)) return false;
  out.x = v.x;
  out.y = v.y;
  out.z = in.altitud;
  return true;
}

bool TProyeccionTransversalMercator::Proy_a_Grados(const vector3D& in, TPuntoGrados& out,
                                                   int datum) const {
  if (!TM_Serie_a_Grados(vector2D(in.x, in.y), out, datum, param)) return false;
  out.altitud = in.z;
  return true;
}

DString TProyeccionTransversalMercator::Nombre_Corto() const { return "Transversal Mercator"; }
DString TProyeccionTransversalMercator::Nombre_Largo() const { return "Transversal Mercator"; }
bool TProyeccionTransversalMercator::Seleccionable_Para_Mapa(int) const { return true; }

bool TProyeccionTransversalMercator::Longitudes_Uso(double& oeste, double& este) const {
  oeste = param.lon_origin - kMargenUso;
  este = param.lon_origin + kMargenUso;
  return true;
}

// -------------------------------------------------------------------------------- UTM

TProyeccionUTM::TProyeccionUTM(int zona_, bool norte_) : TProyeccionUTM(kProyUTM, zona_, norte_) {}

TProyeccionUTM::TProyeccionUTM(int tipo, int zona_, bool norte_)
    : TProyeccionClonable(tipo),
      zona(static_cast<signed char>(zona_)),
      letra(norte_ ? 'T' : 'D'),
      norte(norte_ ? 1 : 0) {}

void TProyeccionUTM::Escribe_Parametros(DString& texto) const {
  texto.AppendInt(static_cast<int>(zona));
  texto += ',';
  texto += norte ? 'N' : 'S';
  texto += ',';
}

bool TProyeccionUTM::Lee_Parametros(const Vector<DString>& campos) {
  if (campos.Count() < 2) return false;
  const int z = campos[1].ToInt();
  if (z < 0 || z > 60) return false;
  zona = static_cast<signed char>(z);
  if (campos.Count() > 2) {
    const char h = campos[2].CharAt(0);
    norte = (h != 'S' && h != 's') ? 1 : 0;
  }
  Recalcula();
  return true;
}

bool TProyeccionUTM::Grados_a_Proy(const TPuntoGrados& in, vector3D& out, int datum) const {
  const char zl[2] = {static_cast<char>(zona), letra};
  TPuntoUTM u;
  DString error;
  if (!Grados_a_TM(in, u, datum, datum, error, zl)) return false;
  out.x = u.x;
  out.y = u.y;
  return true;
}

bool TProyeccionUTM::Proy_a_Grados(const vector3D& in, TPuntoGrados& out, int datum) const {
  TPuntoUTM u;
  u.x = in.x;
  u.y = in.y;
  u.zona = static_cast<char>(zona);
  u.letra = letra;
  u.altitud = -9999.0f;
  // The band of the northing, as Proy_a_Coord takes it: a negative northing of a
  // southern zone lies north of the equator.
  Letra_Banda_UTM(u.Zona_Letra(), u.y, norte != 0);
  DString error;
  return TM_a_Grados(u, out, datum, datum, error);
}

DString TProyeccionUTM::Nombre_Corto() const { return "UTM"; }
DString TProyeccionUTM::Nombre_Largo() const { return Texto_Idioma("Mapas", 19); }

void TProyeccionUTM::Descripcion(DString& out) const {
  DString zona_texto = Texto_Idioma("ZarerADE", 12);
  zona_texto.RemoveAmpersand();
  out = Nombre_Largo();
  out += " ";
  out += zona_texto;
  out += " ";
  out.AppendInt(static_cast<int>(zona));
  if (!norte) out += " South";
}

void TProyeccionUTM::Lista_Parametros(VectorP<TParamProy>& lista, int) {
  TParamProy::Anyade_Byte(lista, &zona, Texto_Idioma("ZarerADE", 12), 1, 60);
  TParamProy::Anyade_Hemisferio(lista, &norte, "Hemisphere");
}

bool TProyeccionUTM::Coord_a_Proy(const TPuntoProy& in, vector3D& out, int datum) const {
  if (in.tipo != kProyUTM || datum != -1) return TProyeccionVirtual::Coord_a_Proy(in, out, datum);
  TPuntoUTM u;
  in.A_UTM(u, -1);
  if (zona == 0) return false;
  const char zl[2] = {static_cast<char>(zona), letra};
  if (u.Numero_Zona() != zona) {
    DString error;
    if (!TPuntoUTM::Cambia_Zona(u, zl, error)) return false;
  } else if (Es_Banda_Sur(u.Zona_Letra()) != Es_Banda_Sur(zl)) {
    // Same zone, other hemisphere: only the false northing differs, and it must be
    // the one this projection reads back.
    u.y += Es_Banda_Sur(zl) ? 10000000.0 : -10000000.0;
  }
  out.x = u.x;
  out.y = u.y;
  return true;
}

bool TProyeccionUTM::Proy_a_Coord(const vector3D& in, TPuntoProy& out, int) const {
  TPuntoUTM u;
  u.x = in.x;
  u.y = in.y;
  u.zona = static_cast<char>(zona);
  u.letra = letra;
  u.altitud = -9999.0f;
  Letra_Banda_UTM(u.Zona_Letra(), u.y, norte != 0);
  out.Desde_UTM(u);
  return true;
}

bool TProyeccionUTM::Recalcula() {
  letra = norte ? 'T' : 'G';
  return true;
}

void TProyeccionUTM::Pon_Zona_Letra(char zona_, char letra_) {
  const int z = static_cast<signed char>(zona_);
  if (z < 0 || z > 60) return;
  zona = static_cast<signed char>(z);
  letra = letra_;
  const char zl[2] = {zona_, letra_};
  norte = Es_Banda_Sur(zl) ? 0 : 1;
}

void TProyeccionUTM::Zona_Letra(char* zl) const {
  zl[0] = static_cast<char>(zona);
  zl[1] = letra != 0 ? letra : (norte ? 'T' : 'D');
}

bool TProyeccionUTM::Admite_Coordenadas() const { return true; }
bool TProyeccionUTM::Seleccionable_Para_Mapa(int) const { return true; }
bool TProyeccionUTM::Usa_Zona() const { return true; }
bool TProyeccionUTM::Zona_UTM() const { return true; }

bool TProyeccionUTM::Longitudes_Uso(double& oeste, double& este) const {
  const double lon0 = 6.0 * zona - 183.0;
  oeste = lon0 - kMargenUso;
  este = lon0 + kMargenUso;
  return true;
}

// ---------------------------------------------------------------------- automatic UTM

TProyeccionDefault::TProyeccionDefault() : TProyeccionClonable(kProyDefault, 0, true) {}

DString TProyeccionDefault::Nombre_Corto() const { return "Automatic"; }
DString TProyeccionDefault::Nombre_Largo() const { return Texto_Idioma("Mapas", 74); }

void TProyeccionDefault::Lista_Parametros(VectorP<TParamProy>& lista, int for_editor) {
  if (for_editor == 0) TProyeccionUTM::Lista_Parametros(lista, for_editor);
}

bool TProyeccionDefault::Admite_Coordenadas() const { return false; }
bool TProyeccionDefault::Seleccionable_Para_Mapa(int in_dialog) const { return in_dialog == 0; }
