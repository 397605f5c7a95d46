#include "geodesy/proyeccion.h"

#include <atomic>

#include "core/dstring_parse.h"
#include "core/units.h"
#include "geodesy/conversiones.h"
#include "geodesy/lambert.h"
#include "geodesy/lista_proyecciones.h"
#include "geodesy/mallas_nacionales.h"
#include "geodesy/param_proy.h"
#include "geodesy/proyeccion_tm.h"
#include "geodesy/proyecciones_simples.h"
#include "geodesy/puntos.h"
#include "services/fichero.h"

namespace {

// The classes the holder builds itself; null for the codes cloned from the list.
TProyeccionVirtual* Nueva_Proyeccion(int tipo) {
  switch (tipo) {
    case kProyUTM: return new TProyeccionUTM(0, true);
    case kProyLatLon: return new TProyeccionLatLon;
    case kProyMercator: return new TProyeccionMercator;
    case kProyTransversalMercator: return new TProyeccionTransversalMercator;
    case kProyLambert2SP: return new TProyeccionLambert_2SP;
    case kProyLambert1SP: return new TProyeccionLambert_1SP;
    case kProyBNG: return new TProyeccion_TM_BNG;
    case kProyIrish: return new TProyeccion_TM_Irish;
    case kProyLambertI: return new TProyeccionLambert_I;
    case kProyLambertII: return new TProyeccionLambert_II;
    case kProyLambertIII: return new TProyeccionLambert_III;
    case kProyLambertIV: return new TProyeccionLambert_IV;
    case kProyLambertIIEtendu: return new TProyeccionLambert_II_etendu;
    case kProySuiza: return new TProyeccionSuiza;
    case kProySuecia: return new TProyeccionSuecia;
    case kProyLatLonGrados: return new TProyeccionLatLonGrados;
    case kProyPolyconic: return new TProyeccionPolyconic;
    case kProyDefault: return new TProyeccionDefault;
    case kProyECEF:
    case kProyECEFEsfera: return new TProyeccionECEF(tipo);
    default: return nullptr;
  }
}

}  // namespace

TProyeccion::~TProyeccion() { delete proy_; }

TProyeccion::TProyeccion(const TProyeccion& o)
    : unidad(o.unidad),
      unidad_altura(o.unidad_altura),
      offset(o.offset),
      factor_altura(o.factor_altura),
      proy_(o.proy_ != nullptr ? o.proy_->Clona() : nullptr) {}

TProyeccion& TProyeccion::operator=(const TProyeccion& o) {
  if (this != &o) {
    Copia(&o);
    factor_altura = o.factor_altura;
    identidad_ = Nueva_Identidad();
  }
  return *this;
}

std::uint64_t TProyeccion::Nueva_Identidad() {
  static std::atomic<std::uint64_t> siguiente{1};
  return siguiente.fetch_add(1, std::memory_order_relaxed);
}

// ------------------------------------------------------------------------- projection

bool TProyeccion::Crea_Por_Tipo(int tipo) {
  if (proy_ != nullptr && proy_->Tipo() == tipo) return true;
  Borra();
  proy_ = Nueva_Proyeccion(tipo);
  if (proy_ == nullptr) {
    const TProyeccionVirtual* prototipo = ListaProyecciones().Busca_Tipo(tipo);
    if (prototipo != nullptr) proy_ = prototipo->Clona();
  }
  return proy_ != nullptr;
}

void TProyeccion::Pon_TM(double meridiano_central) {
  auto* tm = new TProyeccionTransversalMercator;
  tm->param.lon_origin = meridiano_central;
  Pon_Proyeccion(tm);
}

void TProyeccion::Pon_Proyeccion(TProyeccionVirtual* p) {
  if (p == proy_) return;
  delete proy_;
  proy_ = p;
}

void TProyeccion::Borra() { Pon_Proyeccion(nullptr); }

int TProyeccion::Tipo() const { return proy_ != nullptr ? proy_->Tipo() : -1; }
int TProyeccion::Datum() const { return proy_ != nullptr ? proy_->Datum() : -1; }

void TProyeccion::Descripcion(DString& out) const {
  if (proy_ != nullptr) proy_->Descripcion(out);
  else out.Clear();
}

void TProyeccion::Copia(const TProyeccion* otro) {
  if (otro == this) return;
  Borra();
  if (otro == nullptr) return;
  if (otro->proy_ != nullptr) proy_ = otro->proy_->Clona();
  unidad = otro->unidad;
  unidad_altura = otro->unidad_altura;
  offset = otro->offset;
}

bool TProyeccion::Igual(const TProyeccion& otro) const {
  if (proy_ != nullptr && proy_ == otro.proy_) return true;
  if (proy_ == nullptr || otro.proy_ == nullptr || proy_->Tipo() != otro.proy_->Tipo()) return false;
  // The records only point at the parameters; nothing is written through them here.
  VectorP<TParamProy> a(5, 5, true), b(5, 5, true);
  const_cast<TProyeccionVirtual*>(proy_)->Lista_Parametros(a, 0);
  const_cast<TProyeccionVirtual*>(otro.proy_)->Lista_Parametros(b, 0);
  if (a.Count() != b.Count()) return false;
  for (int i = 0; i < a.Count(); ++i) {
    if (!TParamProy::Igual(a[i], b[i])) return false;
  }
  // The records are what the dialog edits, and many projections list none (a
  // transverse Mercator of any central meridian would pass for any other): the
  // text form holds every parameter that places a point, and a grid is bound to
  // its datum.
  if (proy_->Datum() != otro.proy_->Datum()) return false;
  DString pa, pb;
  pa.SetPrecision(8);
  pb.SetPrecision(8);
  proy_->Escribe_Parametros(pa);
  otro.proy_->Escribe_Parametros(pb);
  return pa == pb;
}

void TProyeccion::Pon_Zona_Letra(char zona, char letra) {
  if (proy_ != nullptr) proy_->Pon_Zona_Letra(zona, letra);
}

void TProyeccion::Zona_Letra(char* zl) const {
  zl[0] = 0;
  zl[1] = 0;
  if (proy_ != nullptr) proy_->Zona_Letra(zl);
}

void TProyeccion::Pon_Unidades_Metros(bool metros) {
  if (proy_ != nullptr && proy_->Tipo() == kProyLatLon) proy_->Pon_Unidades_Metros(metros);
}

bool TProyeccion::Unidades_Metros() const {
  return proy_ != nullptr && proy_->Tipo() == kProyLatLon ? proy_->Metros() : true;
}

void TProyeccion::Lista_Parametros(VectorP<TParamProy>& lista) {
  if (proy_ != nullptr) proy_->Lista_Parametros(lista, 1);
}

bool TProyeccion::Recalcula() { return proy_ != nullptr && proy_->Recalcula(); }

bool TProyeccion::Seleccionable_Para_Mapa(int in_dialog) const {
  return proy_ != nullptr && proy_->Seleccionable_Para_Mapa(in_dialog);
}

void TProyeccion::Factores_Escala(const TPuntoCoord& p, double& fx, double& fy) const {
  if (proy_ != nullptr) {
    proy_->Factores_Escala_Punto(p, fx, fy);
  } else {
    fx = 1.0;
    fy = 1.0;
  }
}

// ------------------------------------------------------------------------ conversions

void TProyeccion::Salida(double& x, double& y) const {
  if (unidad != kUnidadMetros) {
    x = ConvertUnits(x, kMagDistance, kUnidadMetros, unidad);
    y = ConvertUnits(y, kMagDistance, kUnidadMetros, unidad);
  }
  x -= offset.x;
  y -= offset.y;
}

void TProyeccion::Entrada(double& x, double& y) const {
  x += offset.x;
  y += offset.y;
  if (unidad != kUnidadMetros) {
    x = ConvertUnits(x, kMagDistance, unidad, kUnidadMetros);
    y = ConvertUnits(y, kMagDistance, unidad, kUnidadMetros);
  }
}

bool TProyeccion::Proyecta(const TPuntoCoord& in, vector3D& out, int datum) const {
  if (proy_ == nullptr) return false;
  out.z = in.altitud * factor_altura;
  TPuntoGrados g;
  in.A_Grados(g);
  g.altitud *= factor_altura;
  const bool ok = proy_->Grados_a_Proy(g, out, datum);
  Salida(out.x, out.y);
  return ok;
}

bool TProyeccion::Proyecta(const TPuntoCoord& in, vector2D& out, int datum) const {
  vector3D v(out.x, out.y, 0);
  if (!Proyecta(in, v, datum)) return false;
  out.x = v.x;
  out.y = v.y;
  return true;
}

bool TProyeccion::Proyecta_Punto(const TPuntoProy& in, vector3D& out, int datum) const {
  if (proy_ == nullptr) return false;
  TPuntoProy copia = in;
  out.z = in.altitud * factor_altura;
  copia.altitud = static_cast<float>(out.z);
  const bool ok = proy_->Coord_a_Proy(copia, out, datum);
  Salida(out.x, out.y);
  return ok;
}

bool TProyeccion::Desproyecta(const vector3D& in, TPuntoCoord& out, int datum) const {
  vector3D v = in;
  Entrada(v.x, v.y);
  if (proy_ == nullptr) return false;
  // Straight to degrees, the mirror of Proyecta: every projection's inverse to a
  // projected point followed by its conversion to degrees gives the same.
  TPuntoGrados g;
  g.altitud = in.z;
  if (!proy_->Proy_a_Grados(v, g, datum)) return false;
  TPuntoCoord r;
  r.lon = g.x;
  r.lat = g.y;
  r.valor_extra = out.valor_extra;
  r.altitud = static_cast<float>(in.z / factor_altura);
  out = r;
  return true;
}

bool TProyeccion::Desproyecta(const vector2D& in, TPuntoCoord& out, int datum) const {
  return Desproyecta(vector3D(in.x, in.y, 0), out, datum);
}

bool TProyeccion::Desproyecta_Punto(const vector3D& in, TPuntoProy& out, int datum) const {
  vector3D v = in;
  Entrada(v.x, v.y);
  if (proy_ == nullptr) return false;
  TPuntoProy p = out;
  p.altitud = static_cast<float>(in.z);
  if (!proy_->Proy_a_Coord(v, p, datum)) return false;
  p.altitud = static_cast<float>(in.z / factor_altura);
  out = p;
  return true;
}

bool TProyeccion::Desde_Referencia_Rejilla(const TPuntoProyZona& in, TPuntoCoord& out, int datum) const {
  if (proy_ == nullptr) return false;
  vector3D v;
  if (!proy_->Lee_Referencia_Rejilla(in, v)) return false;
  TPuntoProy p;
  if (!proy_->Proy_a_Coord(v, p, datum)) return false;
  return En_Coord(p, out, datum);
}

// --------------------------------------------------------------------- persistent forms

void TProyeccion::Escribe_Tipo(TFicheroQJX& f) const { f.WriteInt(Tipo()); }

bool TProyeccion::Lee_Tipo(TFicheroQJX& f) {
  int32_t tipo = -1;
  f.ReadInt32(tipo);
  if (f.HasError()) return false;
  return Crea_Por_Tipo(tipo);
}

void TProyeccion::Escribe_Texto(DString& out) const {
  if (proy_ == nullptr) return;
  out.AppendInt(proy_->Tipo());
  out += ',';
  out += proy_->Nombre_Corto();
  out += ',';
  out.SetPrecision(8);
  proy_->Escribe_Parametros(out);
}

bool TProyeccion::Lee_Texto(const DString& texto, DString& error) {
  const char c0 = texto.CharAt(0);
  const bool digito = c0 >= '0' && c0 <= '9';
  Vector<DString> campos;
  SplitFields(texto.Text(), ",", campos);
  if (campos.Count() <= 1 && digito) {
    if (Crea_Por_Tipo(texto.ToInt())) return true;
    error = DString("Error reading IMP file, projection not accepted: ") + texto;
    return false;
  }
  int tipo = -1;
  if (campos.Count() > 1 && digito) {
    tipo = campos[0].ToInt();
    campos.RemoveAt(0);
  }
  if (campos.Count() == 0) {
    Borra();
    error = "Error reading IMP file, projection not accepted: ";
    return false;
  }
  const DString nombre = campos[0];
  bool ok = Lee_Nombre(nombre);
  // Kinds that no list entry carries (the earth-centred ones) read back by their code
  // when the name is theirs.
  if (!ok && tipo >= 0 && Crea_Por_Tipo(tipo)) {
    ok = proy_->Nombre_Corto().EqualsNoCase(nombre);
    if (!ok) Borra();
  }
  if (!ok) {
    error = DString("Error reading IMP file, projection not accepted: ") + nombre;
    return false;
  }
  if (proy_->Lee_Parametros(campos)) return true;
  error = DString("Error reading IMP file: ") + nombre;
  return false;
}
