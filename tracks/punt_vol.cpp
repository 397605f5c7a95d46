/*
 * Implements a track point that keeps its rarer values outside itself, and converts it from and to
 * text lines, PLT lines and numbered fields. The member anexos_ is 0, a reference to a row of
 * extension values, or a pointer to a record that holds the row and whatever goes beyond it.
 * Setters of such values reach the record through Anexos, which makes it on demand, and then call
 * Suelta_Anexos, which frees it once it says no more than the row. A reference to the record must
 * therefore not be kept across a setter.
 */
#include "tracks/punt_vol.h"

#include <cmath>
#include <cfloat>
#include <climits>
#include <cstdint>
#include <cstdlib>

#include "core/dstring_parse.h"
#include "core/filenames.h"
#include "elements/fitxcont.h"
#include "elements/valcampo.h"
#include "geodesy/coord_texto.h"
#include "geodesy/datum.h"
#include "geodesy/rect_proy.h"
#include "services/config.h"
#include "tracks/bloque_extensiones.h"
#include "tracks/campos_punto.h"

namespace {

// A whole number of a file or a field value, truncated and held within [lo, hi]
// (a value beyond the type must not wrap or be undefined).
long long Entero(double v, long long lo, long long hi) {
  // NaN would pass both comparisons below and reach the cast, which is undefined for it.
  if (!(v == v)) return 0;  // not a number
  if (v <= static_cast<double>(lo)) return lo;
  if (v >= static_cast<double>(hi)) return hi;
  return static_cast<long long>(v);
}
int32_t Int32(double v) { return static_cast<int32_t>(Entero(v, INT32_MIN, INT32_MAX)); }
int16_t Int16(double v) { return static_cast<int16_t>(Entero(v, INT16_MIN, INT16_MAX)); }
int8_t Int8(double v) { return static_cast<int8_t>(Entero(v, INT8_MIN, INT8_MAX)); }
// A number narrowed into a float (held at the largest float beyond it).
float Float(double v) {
  if (!(v == v)) return 0.0f;
  return static_cast<float>(std::fmax(-FLT_MAX, std::fmin(FLT_MAX, v)));
}
// The leading number of a token. The whole numbers the writer gives are read
// straight; anything else goes to the C conversion.
double Numero_Entero(const char* t) {
  // Fifteen digits fit a long long and a double exactly. "-12" gives v = 12 and returns -12;
  // "12.5" stops at the point, an empty token has no digit and a sixteenth digit is left unread,
  // so these three go to strtod.
  const char* p = t + (*t == '-');
  long long v = 0;
  int digitos = 0;
  for (; *p >= '0' && *p <= '9' && digitos < 15; ++p, ++digitos) v = v * 10 + (*p - '0');
  if (digitos > 0 && *p == '\0') return static_cast<double>(*t == '-' ? -v : v);
  return std::strtod(t, nullptr);
}

}  // namespace

// ---- Segment record ----

TDatosTramoTrack::~TDatosTramoTrack() {
  delete extension;
  delete adjuntos;
}

// Copies how the segment looks and what it is called. `extension` and `adjuntos` belong to one
// record each, and copying the pointers would delete them twice.
void TDatosTramoTrack::Copia_Estilo(const TDatosTramoTrack& o) {
  color = o.color;
  nombre = o.nombre;
  ancho = o.ancho;
  ancho_metros = o.ancho_metros;
  estilo = o.estilo;
  comentario = o.comentario;
}

// The comment is not asked about, so a segment that has only a comment counts as default;
// Escribe_Texto relies on this to leave it out.
bool TDatosTramoTrack::Es_Defecto() const {
  return color == -1 && nombre.IsEmpty() && ancho <= 0 && ancho_metros <= 0 && estilo < 0 && adjuntos == nullptr;
}

// ---- Point ----

TPuntVol::~TPuntVol() {
  TAnexos* a = Anexo();
  if (a == nullptr) {
    // Without a record, anexos_ is itself the row reference or 0.
    TBloqueExtensiones::Suelta(anexos_);
    return;
  }
  delete a->tramo;
  delete a->adjuntos;
  TBloqueExtensiones::Suelta(a->fila);
  delete a;
}

float TPuntVol::De_Fila(int campo, float defecto) const {
  double v;
  return TBloqueExtensiones::Valor(Fila_Extensiones(), campo, v) ? Float(v) : defecto;
}

int32_t TPuntVol::Viento_Direccion() const {
  if (anexos_ == 0) return 0;
  if (const TAnexos* a = Anexo()) return a->viento_direccion;
  double v;
  return TBloqueExtensiones::Valor(anexos_, campos_punto::kVientoDireccion, v) ? Int32(v) : 0;
}

// De_Fila reads the point's row while the wind direction is read through `a.fila`, so both must
// name the same row when this is called. A value the row lacks gets its default, such as -1 for
// the temperature.
void TPuntVol::Valores_Fila(TAnexos& a) const {
  a.velocidad_aire = De_Fila(campos_punto::kVelocidadAire, 0.0f);
  a.viento_velocidad = De_Fila(campos_punto::kVientoVelocidad, 0.0f);
  double v;
  a.viento_direccion = TBloqueExtensiones::Valor(a.fila, campos_punto::kVientoDireccion, v) ? Int32(v) : 0;
  a.temperatura = De_Fila(campos_punto::kTemperatura, -1.0f);
}

TPuntVol::TAnexos& TPuntVol::Anexos() {
  if (TAnexos* a = Anexo()) return *a;
  auto* a = new TAnexos;
  // The row moves into the record, which starts from the row's values.
  a->fila = anexos_;
  if (a->fila != 0) Valores_Fila(*a);
  anexos_ = reinterpret_cast<uint64_t>(a);
  return *a;
}

// Builds what the row alone would give and compares: the record goes only when it holds no
// segment, attachments or GPX node and its four values equal the row's. With a row temperature of
// 12, setting 15 keeps a record and setting 12 again frees it.
void TPuntVol::Suelta_Anexos() {
  const TAnexos* a = Anexo();
  if (a == nullptr || a->tramo != nullptr || a->adjuntos != nullptr || a->gpx != nullptr) return;
  TAnexos fila;
  fila.fila = a->fila;
  if (fila.fila != 0) Valores_Fila(fila);
  if (a->velocidad_aire != fila.velocidad_aire || a->viento_velocidad != fila.viento_velocidad ||
      a->viento_direccion != fila.viento_direccion || a->temperatura != fila.temperatura)
    return;
  anexos_ = a->fila;
  delete a;
}

// Takes over the caller's reference to `ref`, so whoever shares a row calls Toma first, as Copia
// does. A record already in place keeps its four values, which may now differ from the new row's
// and so keep the record alive.
void TPuntVol::Pon_Fila_Extensiones(uint64_t ref) {
  if (TAnexos* a = Anexo()) {
    TBloqueExtensiones::Suelta(a->fila);
    a->fila = ref;
    Suelta_Anexos();
    return;
  }
  TBloqueExtensiones::Suelta(anexos_);
  anexos_ = ref;
}

// A point with neither record nor row already reads the record's defaults: setting
// one (every line of a file without these values does) need not make the record
// only for Suelta_Anexos to free it again.
void TPuntVol::Pon_Velocidad_Aire(float v) {
  if (anexos_ == 0 && v == TAnexos{}.velocidad_aire) return;
  Anexos().velocidad_aire = v;
  Suelta_Anexos();
}

void TPuntVol::Pon_Viento_Velocidad(float v) {
  if (anexos_ == 0 && v == TAnexos{}.viento_velocidad) return;
  Anexos().viento_velocidad = v;
  Suelta_Anexos();
}

void TPuntVol::Pon_Viento_Direccion(int32_t v) {
  if (anexos_ == 0 && v == TAnexos{}.viento_direccion) return;
  Anexos().viento_direccion = v;
  Suelta_Anexos();
}

void TPuntVol::Pon_Temperatura(float v) {
  if (anexos_ == 0 && v == TAnexos{}.temperatura) return;
  Anexos().temperatura = v;
  Suelta_Anexos();
}

TDatosTramoTrack* TPuntVol::Crea_Tramo() {
  TAnexos& a = Anexos();
  if (a.tramo == nullptr) a.tramo = new TDatosTramoTrack;
  return a.tramo;
}

// The point takes ownership of `t`. Giving it the segment it already has must return early, or the
// delete below would destroy the one being set.
void TPuntVol::Pon_Tramo(TDatosTramoTrack* t) {
  if (t == Tramo()) return;
  if (Anexo() == nullptr && t == nullptr) return;
  TAnexos& a = Anexos();
  delete a.tramo;
  a.tramo = t;
  Suelta_Anexos();
}

void TPuntVol::Pon_Leido_GPX(std::shared_ptr<const TItemXML> nodo) {
  if (Anexo() == nullptr && nodo == nullptr) return;
  Anexos().gpx = std::move(nodo);
  Suelta_Anexos();
}

TVecFitxCont* TPuntVol::Crea_Adjuntos(TElementoGPS* propietario) {
  TAnexos& a = Anexos();
  if (a.adjuntos == nullptr) a.adjuntos = new TVecFitxCont(propietario);
  return a.adjuntos;
}

void TPuntVol::Pon_Adjuntos(TVecFitxCont* l) {
  if (l == Adjuntos()) return;
  if (Anexo() == nullptr && l == nullptr) return;
  TAnexos& a = Anexos();
  delete a.adjuntos;
  a.adjuntos = l;
  Suelta_Anexos();
}

TTempsUTC TPuntVol::Tiempo() const {
  TTempsUTC t;
  if (ms_ != kSinTiempo) t.FromSeconds(static_cast<double>(ms_) * 0.001);
  return t;
}

void TPuntVol::Pon_Tiempo(const TTemps& t) {
  if (t.IsUnset())
    ms_ = kSinTiempo;
  else
    Pon_Segundos(t.ToSeconds());
}

// Rounds to whole milliseconds: 1.2346 s becomes 1235. NaN, infinities and anything beyond the
// limit leave the point without a time, so that the cast to int64 cannot overflow.
void TPuntVol::Pon_Segundos(double s) {
  // The calendar's own range (about 200,000 years) is far inside an int64 of ms.
  constexpr double kLimite = 6.4e15;
  const double ms = std::round(s * 1000.0);
  ms_ = std::isfinite(ms) && std::fabs(ms) < kLimite ? static_cast<int64_t>(ms) : kSinTiempo;
}

void TPuntVol::Copia(const TPuntVol& o) {
  posicion = o.posicion;
  ms_ = o.ms_;
  conectado = o.conectado;
  flags = o.flags;
  validez = o.validez;
  velocidad_ = o.velocidad_;
  vario = o.vario;
  satelites = o.satelites;
  rumbo_ = o.rumbo_;
  alt_gps_ = o.alt_gps_;
  alt_baro_ = o.alt_baro_;
  distancia = o.distancia;
  distancia_ruta = o.distancia_ruta;
  const uint64_t fila = o.Fila_Extensiones();
  if (fila != Fila_Extensiones()) {
    // Pon_Fila_Extensiones keeps the reference it is given and `o` still holds its own, so the
    // point needs one more.
    TBloqueExtensiones::Toma(fila);
    Pon_Fila_Extensiones(fila);
  }
  const TAnexos* b = o.Anexo();
  if (b == nullptr && Anexo() == nullptr) return;
  if (b == nullptr) {
    // Nothing of o's own: the record goes whole, its row stays the point's.
    TAnexos* a = Anexo();
    delete a->tramo;
    delete a->adjuntos;
    anexos_ = a->fila;
    delete a;
    return;
  }
  // This reference is done with before the segment and attachment steps: Pon_Adjuntos(nullptr) may
  // free the record, and the calls that need it later fetch it again.
  TAnexos& a = Anexos();
  a.velocidad_aire = b->velocidad_aire;
  a.viento_velocidad = b->viento_velocidad;
  a.viento_direccion = b->viento_direccion;
  a.temperatura = b->temperatura;
  a.gpx = b->gpx;
  if (b->tramo != nullptr)
    Crea_Tramo()->Copia_Estilo(*b->tramo);
  else
    Borra_Tramo();
  if (b->adjuntos != nullptr)
    Crea_Adjuntos(b->adjuntos->Propietario())->Copia(*b->adjuntos);
  else
    Pon_Adjuntos(nullptr);
  Suelta_Anexos();
}

std::optional<float> TPuntVol::Altitud() const { return Altitud(Config().Altitude_Mode_Baro_GPS.Value()); }

void TPuntVol::Pon_Altura(float v) {
  Pon_Altitud_GPS(v);
  Pon_Altitud_Baro(v);
  posicion.altitud = v;
}

// A validity that was set wins. Otherwise 'A' needs flag bits 0x01, 0x08 and 0x10 and an altitude,
// shown by its flag or by a value above -100: flags of 0x19 at 500 m give 'A', 0x18 gives 'V'.
char TPuntVol::Validez_IGC() const {
  if (validez != 0) return validez;
  const bool fijo = (flags & 0x01) && (flags & 0x08) && (flags & 0x10);
  const bool altura = (flags & kFixConAltitud) != 0 || Altura() > -100.0f;
  return fijo && altura ? 'A' : 'V';
}

// Keeps the flags in step with the letter: 'A' sets the five low bits, anything else clears the
// lowest three and sets 0x08 and 0x10, so 0x1F becomes 0x18.
void TPuntVol::Pon_Validez_IGC(char v) {
  validez = v;
  if (v == 'A')
    flags |= 0x1F;
  else
    flags = static_cast<uint8_t>((flags & ~0x07u) | 0x18u);
}

// ---- Own text format ----

void TPuntVol::Escribe_Texto(DString& out, int sistema) const {
  if (sistema != 0) sistema = 1;
  DString pos, fecha;
  Texto_Grados(posicion, pos, " ", sistema);
  Tiempo().DateMonTimeText(fecha);
  // The format's markers of values the point does not have.
  const std::optional<float> alt = Altitud();
  DString altura;
  if (!alt || *alt < -1000.0f)
    altura = kMarcaSinAltitudTRK;
  else
    altura.Format("%.1f", *alt);
  // Split at blanks, with the position in tokens 1 to 3, this puts the date at 4, the time at 5,
  // the connection mark at 6 and the altitude at 7, the indexes Lee_Texto uses. Token 15 is the
  // fixed -1, which the reader skips, and the course is 16. Moving a value here would make the
  // reader take one for another.
  out.Format("T  %s %s %s %s %.1f %.1f %.1f %d %.1f %.1f %d -1 %.1f", pos.Text(), fecha.Text(), conectado ? "s" : "N",
             altura.Text(), Velocidad().value_or(0.0f), Velocidad_Aire(), Viento_Velocidad(), Viento_Direccion(), vario,
             Temperatura(), static_cast<int>(satelites), Rumbo().value_or(-1.0f));
  const TDatosTramoTrack* tramo = Tramo();
  // The text format has no comment lines: a comment holder is not written, so
  // that it never comes back as a segment.
  if (Empieza_Tramo() && !tramo->Es_Defecto()) {
    // A line break in the name would end the "t" line early and leave the rest to be read as a
    // line of its own.
    DString nombre(tramo->nombre);
    for (int i = 0; i < nombre.Length(); ++i)
      if (nombre.CharAt(i) == '\r' || nombre.CharAt(i) == '\n') nombre.At(i) = ' ';
    DString t;
    // The colour goes out unsigned: -1 is written as 4294967295, and strtoul in Lee_Tramo_Texto
    // brings it back to -1.
    t.Format("\r\nt %u|%s|%d|%d|%.1f", static_cast<unsigned>(tramo->color), nombre.Text(), tramo->ancho,
             tramo->estilo, tramo->ancho_metros);
    out += t;
    if (tramo->adjuntos != nullptr) {
      DString lineas;
      tramo->adjuntos->Escribe_Lineas(lineas, true);
      out += "\r\n";
      out += lineas;
    }
  }
  if (Adjuntos() != nullptr) {
    DString lineas;
    Adjuntos()->Escribe_Lineas(lineas, false);
    out += "\r\n";
    out += lineas;
  }
}

bool TPuntVol::Lee_Texto(const DString& linea, int sistema) {
  // The fields are cut in a copy, and the date and time taken in another, whose
  // blocks stay for the next line: a track reads a million of them.
  thread_local DString copia, campo;
  copia.Assign(linea);
  TokenSplitter t(copia, " ", 100);
  const int n = t.Count();
  // Everything up to the time (token 5) is required. Later tokens are optional, and a missing one
  // leaves its member as it was, except that without token 6 the point counts as connected.
  if (n <= 5) return false;
  if (!Lee_Campos(posicion, t, 1, sistema)) return false;
  TTemps tiempo = Tiempo();
  campo.Assign(t[4]);
  tiempo.ParseDateMon(campo);
  campo.Assign(t[5]);
  tiempo.ParseTime(campo);
  Pon_Tiempo(tiempo);
  conectado = n < 7 || t[6][0] != 'N' ? 1 : 0;
  if (n > 7) Pon_Altura(Float(StringToDouble(t[7])));
  const auto num = [&](int i) { return Float(StringToDouble(t[i])); };
  if (n > 8) Pon_Velocidad(std::fmax(num(8), -1.0f));
  if (n > 9) Pon_Velocidad_Aire(num(9));
  if (n > 10) Pon_Viento_Velocidad(num(10));
  if (n > 11) Pon_Viento_Direccion(Int32(Numero_Entero(t[11])));
  if (n > 12) vario = num(12);
  if (n > 13) Pon_Temperatura(num(13));
  if (n > 14) satelites = Int8(Numero_Entero(t[14]));
  if (n > 16) Pon_Rumbo(num(16));
  flags |= kFijaPosicion;
  return true;
}

bool TPuntVol::Lee_Tramo_Texto(const DString& linea) {
  if (linea.Length() < 2) return false;
  // Skips the two characters of the "t " mark that Escribe_Texto puts first. The fields after the
  // colour are optional, and a missing one leaves the segment's member as it is.
  DString resto(linea.Text() + 2);
  TokenSplitter t(resto, "|", -1, true);
  const int n = t.Count();
  if (n < 1) return false;
  TDatosTramoTrack* tramo = Crea_Tramo();
  DString color(t[0]);
  color.Trim();
  tramo->color = static_cast<int32_t>(std::strtoul(color.Text(), nullptr, 10));
  if (n > 1) tramo->nombre = t[1];
  if (n > 2) tramo->ancho = Int16(Numero_Entero(t[2]));
  if (n > 3) tramo->estilo = Int16(Numero_Entero(t[3]));
  if (n > 4) tramo->ancho_metros = Float(StringToDouble(t[4]));
  return true;
}

// ---- OziExplorer PLT ----

namespace {
// Day 0 of the day numbers of PLT files (1899-12-30) in seconds since 1970.
constexpr double kDia0PLT = -2209161600.0;
}  // namespace

// The fields are latitude, longitude, new-segment mark, altitude and day number. The point is
// changed only once the datum conversion has succeeded.
bool TPuntVol::Lee_PLT(const DString& linea, bool pies, int datum, int version) {
  Vector<DString> f;
  SplitFields(linea.Text(), ",", f, -1, true);
  for (int i = 0; i < f.Count(); ++i) f[i].Trim();
  if (f.Count() < 2) return false;
  TPuntoGrados g(StringToDouble(f[1].Text()), StringToDouble(f[0].Text()));
  DString error;
  if (!Transforma_Grados_Datum(g, datum, -1, error)) return false;
  posicion.lon = g.x;
  posicion.lat = g.y;
  if (version == 10) {
    Pon_Altura(kAltitudSinDato);
  } else {
    float alt = kAltitudSinDato;
    // -777 is the format's own "no altitude" (in feet or metres alike).
    if (f.Count() > 3 && !f[3].IsEmpty() && StringToDouble(f[3].Text()) != -777.0)
      alt = Float(StringToDouble(f[3].Text()) * (pies ? 0.3048 : 1.0));
    Pon_Altura(alt);
    conectado = f.Count() > 2 && StringToDouble(f[2].Text()) != 0.0 ? 0 : 1;
  }
  if (f.Count() > 4) {
    const double dias = StringToDouble(f[4].Text());
    // Seven decimals of a day resolve about 10 ms, and the files hold whole seconds.
    if (dias > 1.0) {
      TTemps t;
      // Day 25569 gives -2209161600 + 25569 * 86400 = 0, the start of 1970. Rounding removes the
      // part of a second that the decimals of the day leave.
      t.FromSeconds(std::round(kDia0PLT + dias * 86400.0));
      Pon_Tiempo(t);
    }
  }
  return true;
}

// ---- Data fields ----

namespace {

// The kind-3 picture attachment of a point (the symbol shown at it).
constexpr int kAdjuntoImagenPunto = 3;

// A device altitude as a field value: -1000 for none (and at most below).
float Hasta_Menos_Mil(std::optional<float> v) { return !v || *v < -1000.0f ? -1000.0f : *v; }

}  // namespace

bool TPuntVol::Retorna_Val_Campo(int campo, TValCampo& valor) const {
  switch (campo) {
    case campos_punto::kVelocidadAire:
      valor.valor = Velocidad_Aire();
      return true;
    case campos_punto::kAltitud:
      valor.valor = Altura();
      return true;
    case campos_punto::kTemperatura:
      if (Temperatura() > -1.0f) {
        valor.valor = Temperatura();
      } else {
        valor.valor = 0;
        valor.texto = "-";
      }
      return true;
    case campos_punto::kSatelites:
      valor.valor = satelites;
      if (satelites < 0)
        valor.texto = "-";
      else
        valor.texto.Format("%d", static_cast<int>(satelites));
      return true;
    case campos_punto::kPosicion:
      Texto(posicion, valor.texto, false);
      // The object is the point's own position, not a copy, so it is valid only as long as the
      // point lives.
      valor.objeto = const_cast<TPuntoCoord*>(&posicion);
      return true;
    case campos_punto::kAltitudGPS:
      valor.valor = Hasta_Menos_Mil(Altitud_GPS());
      return true;
    case campos_punto::kAltitudBaro:
      valor.valor = Hasta_Menos_Mil(Altitud_Baro());
      return true;
    case campos_punto::kDescripcionAdjuntos:
      if (Adjuntos() != nullptr) valor.texto = Adjuntos()->Descripcion();
      return true;
    default:
      return false;
  }
}

bool TPuntVol::Asigna_Val_Campo(int campo, const TValCampo& valor) {
  const float f = Float(valor.valor);
  switch (campo) {
    case campos_punto::kFecha:
      if (!valor.texto.IsEmpty()) {
        TTemps t = Tiempo();
        // The forms are tried in turn, stopping at the first that reads the text; if none does,
        // the point's time stays.
        if (t.ParseDateTimeIso(valor.texto) || t.ParseDateIso(valor.texto) || t.ParseDate(valor.texto)) Pon_Tiempo(t);
      } else if (valor.valor > 1.0) {
        TTemps d;
        d.FromSeconds(valor.valor);
        // Only the calendar day of the number is used; the time of day stays the point's.
        TTemps t = Tiempo();
        t.day = d.day;
        t.month = d.month;
        t.year = d.year;
        Pon_Tiempo(t);
      }
      return true;
    case campos_punto::kHora: {
      TTemps t = Tiempo();
      if (t.ParseTime(valor.texto)) Pon_Tiempo(t);
      return true;
    }
    case campos_punto::kVelocidad: Pon_Velocidad(f); return true;
    case campos_punto::kVelocidadAire: Pon_Velocidad_Aire(f); return true;
    case campos_punto::kConectado: conectado = valor.valor != 0 ? 1 : 0; return true;
    case campos_punto::kAltitud: Pon_Altitud_GPS(f); return true;
    case campos_punto::kVientoVelocidad: Pon_Viento_Velocidad(f); return true;
    case campos_punto::kVientoDireccion: Pon_Viento_Direccion(Int32(valor.valor)); return true;
    case campos_punto::kVario: vario = f; return true;
    case campos_punto::kTemperatura: Pon_Temperatura(f); return true;
    case campos_punto::kSatelites: satelites = Int8(valor.valor); return true;
    case campos_punto::kRumbo: Pon_Rumbo(f); return true;
    // Only bit 0 is replaced, by the lowest bit of the value, so 2 clears it; the other flags
    // stay.
    case campos_punto::kFijaPosicion: flags = static_cast<uint8_t>((flags & ~1u) | (static_cast<uint32_t>(Int32(valor.valor)) & 1u)); return true;
    case campos_punto::kAltitudGPS: Pon_Altitud_GPS(f); return true;
    case campos_punto::kAltitudBaro: Pon_Altitud_Baro(f); return true;
    case campos_punto::kListaAdjuntos:
      if (valor.objeto != Adjuntos()) {
        // The list is taken over (and the old one deleted) without freeing it twice.
        Pon_Adjuntos(static_cast<TVecFitxCont*>(valor.objeto));
      }
      return true;
    default:
      return false;
  }
}

bool TPuntVol::Pon_Datos_PlugIn(const TPuntoPlugIn& r) {
  TPuntoGrados g(r.lon, r.lat);
  DString error;
  if (!Transforma_Grados_Datum(g, 0, -1, error)) return false;
  posicion.lon = g.x;
  posicion.lat = g.y;
  Pon_Altitud_GPS(Float(r.altitud_gps));
  Pon_Altitud_Baro(Float(r.altitud_baro));
  posicion.altitud = Altura();
  TTemps t;
  t.FromSeconds(r.segundos);
  Pon_Tiempo(t);
  return true;
}

// ---- Attachments ----

bool TPuntVol::Lee_Adjunto(const char* linea, TElementoGPS* propietario, bool en_tramo) {
  // An existing list takes the line directly. A new one is attached only after it has read its
  // first line, so a refused line leaves no empty list behind. With `en_tramo` the segment must
  // already exist; it is not made here.
  if (en_tramo) {
    TDatosTramoTrack* tramo = Tramo();
    if (tramo == nullptr) return false;
    if (tramo->adjuntos != nullptr) return tramo->adjuntos->Lee_Linea(linea);
  } else if (Adjuntos() != nullptr) {
    return Adjuntos()->Lee_Linea(linea);
  }
  auto* nueva = new TVecFitxCont(propietario);
  if (!nueva->Lee_Linea(linea)) {
    delete nueva;
    return false;
  }
  if (en_tramo)
    Tramo()->adjuntos = nueva;
  else
    Pon_Adjuntos(nueva);
  return true;
}

void TPuntVol::Pon_Imagen(const char* fichero, const char* descripcion, TElementoGPS* propietario) {
  const bool vacio = (fichero == nullptr || !*fichero) && (descripcion == nullptr || !*descripcion);
  TVecFitxCont* adjuntos = Adjuntos();
  if (vacio) {
    if (adjuntos == nullptr) return;
    // Counts downwards so that a removal does not shift the entries still to be checked.
    for (int i = adjuntos->Count() - 1; i >= 0; --i)
      if (adjuntos->At(i)->tipo == kAdjuntoImagenPunto) adjuntos->Borra(i);
    if (adjuntos->Vacia()) Pon_Adjuntos(nullptr);
    return;
  }
  if (adjuntos == nullptr) adjuntos = Crea_Adjuntos(propietario);
  // A picture already there is reused, so calling again changes it instead of adding a second.
  TFitxCont* f = adjuntos->Busca_Tipo(kAdjuntoImagenPunto);
  if (f == nullptr) f = adjuntos->Anyade(fichero, descripcion, kAdjuntoImagenPunto);
  f->Pon_Nombre(fichero != nullptr ? fichero : "");
  f->descripcion = descripcion != nullptr ? descripcion : "";
}

// Category "a" and name "b" give symbols/a/b.bmp under the program folder, without checking here
// that the file exists. The path is never empty, so this sets a picture and never takes
// Pon_Imagen's removing branch.
void TPuntVol::Pon_Simbolo(const char* categoria, const char* nombre, const char* descripcion,
                           TElementoGPS* propietario) {
  DString f = JoinPath(JoinPath(JoinPath(ProgramDir().Text(), "symbols").Text(), categoria).Text(), nombre);
  f += ".bmp";
  Pon_Imagen(f.Text(), descripcion, propietario);
}
