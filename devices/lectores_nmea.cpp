#include "devices/lectores_nmea.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "raster/geoide.h"
#include "services/config.h"
#include "services/config_puertos.h"

namespace {

constexpr double kNudoAMs = 1852.0 / 3600.0;
constexpr double kPieAMetro = 0.3048;
constexpr double kGradoARad = M_PI / 180.0;
constexpr double kCeroCelsius = 273.15;
// Decimals of minutes of the GGA sentences written (a millimetre and a half).
constexpr int kDecimalesGGA = 6;
// Longest satellite text kept: a receiver that sends nothing but GSV sentences would
// otherwise grow it without end (nine GSV of four systems are about 3 KB).
constexpr int kMaxTextoSatelites = 8192;

bool UsaChecksum() { return Config().Use_Checksum_NMEA.Value(); }

// A field scaled to base units; an empty field is not known (not zero).
std::optional<double> Opcional(const TSentenciaNMEA& s, int campo, double escala) {
  if (s.Campo_Vacio(campo)) return std::nullopt;
  return s.Campo_Double(campo) * escala;
}

}  // namespace

namespace {

// The time of a position sentence into `tiempo` without touching the fix: a date
// field when given, else the fix's date (today's while it has none). An empty time
// field gives nothing (false), as a malformed one.
bool LeeTiempo(const char* hora, const char* fecha, const TTempsUTC& actual, TTempsUTC& tiempo) {
  if (hora[0] == '\0') return false;
  tiempo = actual;
  if (tiempo.year == 0) tiempo.SetNow();
  if (!Lee_Hora_Fecha(hora, fecha, tiempo)) return false;
  // Without a date of its own, the time of day is taken on the day that puts it
  // nearest the fix's: more than half a day before it, the receiver passed
  // midnight (23:59:59, 00:00:00); more than half a day after it, the sentence
  // came late from before midnight (00:00:00, then 23:59:59), and the date stays.
  constexpr double kMedioDia = 43200.0;
  const bool sin_fecha = fecha == nullptr || fecha[0] == '\0';
  if (sin_fecha && actual.year != 0) {
    const double diferencia = tiempo.ToSeconds() - actual.ToSeconds();
    if (diferencia < -kMedioDia) tiempo.AddSeconds(TDifTemps(2 * kMedioDia));
    else if (diferencia > kMedioDia) tiempo.AddSeconds(TDifTemps(-2 * kMedioDia));
  }
  return true;
}

// A time field that is given but is no time of day ("996000"): the sentence is
// damaged, and its position is not taken at some other time.
bool HoraErronea(const TSentenciaNMEA& s, int campo) {
  TTempsUTC t;
  return !s.Campo_Vacio(campo) && !Lee_Hora_Fecha(s.Campo(campo), nullptr, t);
}

// The position fields at `campo` (lat, N/S, lon, E/W): false when refused.
bool LeePosicion(const TSentenciaNMEA& s, int campo, const TConfigPuerto& config, TPuntoCoord& pos) {
  return Lee_Coordenada(s.Campo(campo), s.Campo(campo + 1), s.Campo(campo + 2), s.Campo(campo + 3), config.datum,
                        pos);
}

}  // namespace

// $GPGGA,093802,5213.1439,N,02100.6511,E,2,10,0.9,137.2,M,36.2,M,,*43
// time, lat, N/S, lon, E/W, quality, satellites, HDOP, altitude, unit, geoid separation, unit
MascaraFix Lee_GGA(const TSentenciaNMEA& s, TDatosGPSActual& fix, const TConfigPuerto& config) {
  // An empty quality field is no fix, as quality 0; a fix without a position is none.
  bool valido = !s.Campo_Vacio(6) && !s.Campo_Es(6, "0") && std::strlen(s.Campo(2)) > 2;
  TPuntoCoord pos = fix.position;
  if (HoraErronea(s, 1) || (valido && !LeePosicion(s, 2, config, pos))) return 0;
  MascaraFix m = kCambioEstado | kCambioSentencia;
  TTempsUTC t;
  if (LeeTiempo(s.Campo(1), nullptr, fix.time, t)) {
    fix.time = t;
    m |= kCambioTiempo;
  }
  fix.sentence_text = s.raw_text;
  fix.fix_valid = valido;
  fix.differential = s.Campo_Es(6, "2");
  if (s.Num_Campos() > 7 && !s.Campo_Vacio(7)) {
    fix.satellites = s.Campo_Int(7);
    m |= kCambioSatelites;
  }
  if (!valido) return m;
  fix.position = pos;
  m |= kCambioPosicion;
  if (s.Num_Campos() > 8 && !s.Campo_Vacio(8)) {
    fix.hdop = s.Campo_Double(8);
    m |= kCambioSatelites;
  }
  if (s.Num_Campos() > 10) {
    m |= kCambioAltitud;
    fix.altitude.reset();
    double alt = s.Campo_Double(9);
    if (std::fabs(alt) >= 0.001) {
      // A missing separation field reads as 0 and is then taken from the grid.
      double sep = s.Campo_Double(11);
      if (s.Campo_Empieza(10, 'f')) {
        alt *= kPieAMetro;
        sep *= kPieAMetro;
      }
      alt += config.valor_protocolo;
      if (config.opcion) {
        if (std::fabs(sep) < 0.001) sep = Altura_Geoide(fix.position);
        alt -= sep;
      }
      fix.altitude = static_cast<float>(alt);
    }
  }
  return m;
}

// $GPRMC,093802,A,5213.1439,N,02100.6511,E,000.0,226.0,160305,004.2,E,D*15
// time, status, lat, N/S, lon, E/W, speed (knots), course (degrees), date
MascaraFix Lee_RMC(const TSentenciaNMEA& s, TDatosGPSActual& fix, const TConfigPuerto& config) {
  const bool valido = s.Campo_Es(2, "A") && std::strlen(s.Campo(3)) >= 3;
  TPuntoCoord pos = fix.position;
  if (HoraErronea(s, 1) || (valido && !LeePosicion(s, 3, config, pos))) return 0;
  MascaraFix m = kCambioEstado | kCambioSentencia;
  TTempsUTC t;
  if (s.Num_Campos() >= 10 && !s.Campo_Vacio(9) && LeeTiempo(s.Campo(1), s.Campo(9), fix.time, t)) {
    fix.time = t;
    m |= kCambioTiempo | kCambioFecha;
  } else if (LeeTiempo(s.Campo(1), nullptr, fix.time, t)) {
    // No date, or a damaged one ("2303x4"): the time of day on the fix's date,
    // as GGA gives it.
    fix.time = t;
    m |= kCambioTiempo;
  }
  fix.sentence_text = s.raw_text;
  fix.fix_valid = valido;
  if (valido) {
    fix.position = pos;
    m |= kCambioPosicion;
  }
  if (s.Num_Campos() > 7) {
    fix.speed = Opcional(s, 7, kNudoAMs);
    m |= kCambioVelocidad;
  }
  if (s.Num_Campos() > 8) {
    fix.course = Opcional(s, 8, kGradoARad);
    m |= kCambioRumbo;
  }
  return m;
}

// $GPGLL,5213.1439,N,02100.6511,E,093802,A,D*48
// lat, N/S, lon, E/W, time, status; the oldest receivers stop after the longitude
// (no status: the fix keeps its state).
MascaraFix Lee_GLL(const TSentenciaNMEA& s, TDatosGPSActual& fix, const TConfigPuerto& config) {
  const bool con_estado = s.Num_Campos() > 6;
  const bool valido = (con_estado ? s.Campo_Empieza(6, 'a') : fix.fix_valid != 0) && std::strlen(s.Campo(1)) > 2;
  TPuntoCoord pos = fix.position;
  if (valido && !LeePosicion(s, 1, config, pos)) return 0;
  MascaraFix m = kCambioEstado | kCambioSentencia | kCambioTiempo;
  // No date in this sentence: today's.
  TTempsUTC t;
  t.SetNow();
  fix.time_valid = s.Num_Campos() > 5 && !s.Campo_Vacio(5) && Lee_Hora_Fecha(s.Campo(5), nullptr, t);
  if (fix.time_valid) fix.time = t;
  fix.sentence_text = s.raw_text;
  fix.fix_valid = valido;
  if (valido) {
    fix.position = pos;
    m |= kCambioPosicion;
  }
  return m;
}

// $GPGGAM,hhmmss,lat,N,lon,E,1,5,0,alt,M,0,M,0,0,speed km/h,course deg,name,text,,text
// The program's own GGA with the speed, course and name of a mobile. The speed is in
// km/h both ways; the date is the receiver's today.
MascaraFix Lee_GGAM(const TSentenciaNMEA& s, TDatosGPSActual& fix, const TConfigPuerto& config) {
  if (!s.checksum_ok && UsaChecksum()) return 0;
  const bool valido = !s.Campo_Es(6, "0") && std::strlen(s.Campo(2)) >= 3;
  TPuntoCoord pos = fix.position;
  if (valido && !LeePosicion(s, 2, config, pos)) return 0;
  MascaraFix m = kCambioEstado | kCambioSentencia | kCambioSatelites | kCambioVelocidad | kCambioRumbo;
  TTempsUTC t;
  t.SetNow();
  if (s.Campo_Vacio(1) || Lee_Hora_Fecha(s.Campo(1), nullptr, t)) {
    fix.time = t;
    m |= kCambioTiempo;
  }
  fix.sentence_text = s.raw_text;
  fix.status = kEstadoRecibiendo;
  fix.fix_valid = valido;
  fix.satellites = s.Campo_Int(7);
  fix.speed.reset();
  fix.course.reset();
  if (!valido) return m;
  fix.position = pos;
  fix.hdop = s.Campo_Double(8);
  double alt = s.Campo_Int(9), sep = s.Campo_Int(11);
  if (s.Campo_Empieza(10, 'f')) alt *= kPieAMetro;
  if (s.Campo_Empieza(12, 'f')) sep *= kPieAMetro;
  // The writer leaves the altitude empty when it has none.
  if (s.Campo_Vacio(9)) fix.altitude.reset();
  else fix.altitude = static_cast<float>(alt + sep);
  m |= kCambioPosicion | kCambioAltitud;
  const int n = s.Num_Campos();
  // The sender writes -1 for a speed or course it does not know.
  if (n > 15 && !s.Campo_Vacio(15) && s.Campo_Double(15) >= -0.5) fix.speed = s.Campo_Double(15) / 3.6;
  if (n > 16 && !s.Campo_Vacio(16) && s.Campo_Double(16) >= -0.5) fix.course = s.Campo_Double(16) * kGradoARad;
  if (n > 17) {
    fix.mobile_name = s.Campo(17);
    m |= kCambioMovil;
  }
  if (n > 18) fix.extra_text_1 = s.Campo(18);
  if (n > 20) fix.extra_text_2 = s.Campo(20);
  return m;
}

// $GPVTG,226,T,222,M,000.0,N,0000.0,K,D*12: course true, magnetic, speed knots, km/h
MascaraFix Lee_VTG(const TSentenciaNMEA& s, TDatosGPSActual& fix) {
  fix.course = Opcional(s, 1, kGradoARad);
  fix.speed = Opcional(s, 5, kNudoAMs);
  return kCambioRumbo | kCambioVelocidad;
}

namespace {

// $--VWR,angle,L/R,speed knots,N,...: the wind angle off the bow, 0 to 2 pi clockwise.
bool LeeViento(const TSentenciaNMEA& s, double& angulo, double& velocidad) {
  if (s.Campo_Vacio(1) || s.Campo_Vacio(3)) return false;
  double a = s.Campo_Double(1) * kGradoARad;
  if (s.Campo_Empieza(2, 'L')) a = -a;
  if (a < 0) a += 2 * M_PI;
  angulo = a;
  velocidad = s.Campo_Double(3) * kNudoAMs;
  return true;
}

}  // namespace

MascaraFix Lee_VWR(const TSentenciaNMEA& s, TDatosGPSActual& fix) {
  if (!LeeViento(s, fix.relative_wind_angle, fix.relative_wind_speed)) return 0;
  fix.relative_wind_ok = 1;
  return kCambioViento;
}

MascaraFix Lee_VWT(const TSentenciaNMEA& s, TDatosGPSActual& fix) {
  if (!LeeViento(s, fix.wind_direction, fix.wind_speed)) return 0;
  fix.wind_ok = 1;
  return kCambioViento;
}

// $INMTW,17.9,C*1B: water temperature in Celsius
MascaraFix Lee_MTW(const TSentenciaNMEA& s, TDatosGPSActual& fix) {
  if (s.Campo_Vacio(1)) return 0;
  fix.water_temperature = s.Campo_Double(1) + kCeroCelsius;
  fix.water_temperature_ok = 1;
  return kCambioAgua;
}

// $--VHW,heading T,T,heading M,M,speed knots,N,speed km/h,K
MascaraFix Lee_VHW(const TSentenciaNMEA& s, TDatosGPSActual& fix) {
  if (s.Campo_Vacio(5)) return 0;
  fix.water_speed = s.Campo_Double(5) * kNudoAMs;
  fix.water_speed_ok = 1;
  return kCambioAgua;
}

// $SDDBT,7.7,f,2.3,M,1.3,F: depth below the transducer; field 1 in the unit of field 2
MascaraFix Lee_DBT(const TSentenciaNMEA& s, TDatosGPSActual& fix, double& profundidad) {
  if (s.Campo_Vacio(1)) return 0;
  profundidad = s.Campo_Double(1) * (s.Campo_Empieza(2, 'f') ? kPieAMetro : 1.0);
  fix.depth = profundidad;
  fix.depth_ok = 1;
  return kCambioAgua | kCambioProfundidad;
}

// $--HDT,heading,T: true heading in degrees
MascaraFix Lee_HDT(const TSentenciaNMEA& s, TDatosGPSActual& fix) {
  if (s.Campo_Vacio(1)) return 0;
  fix.true_heading = s.Campo_Double(1) * kGradoARad;
  return kCambioRumboVerdadero;
}

// $d,vario in decimetres per second
MascaraFix Lee_d(const TSentenciaNMEA& s, TDatosGPSActual& fix) {
  if (s.Campo_Vacio(1)) return 0;
  fix.vario = s.Campo_Double(1) * 0.1;
  fix.vario_ok = 1;
  return kCambioInstrumentos;
}

double Altitud_Barometrica(double hPa) {
  // A polynomial fit of the standard atmosphere, in the steps and precisions that
  // the instruments use, so altitudes agree with theirs to the centimetre.
  const float x = static_cast<float>((hPa - 260.0) * 0.0012642225031605564);
  const double a = static_cast<double>(3746.0f * x);
  double h = ((((((a - 15261) * x + 26848) * x - 28086) * x + 21997) * x - 19661) * x) + 10107;
  if (!(h <= 9999.0)) h = 9999.0;
  if (h < -300.0) h = -300.0;
  return h;
}

// $D,vario dm/s,pressure Pa x 100,value 3,value 4,temperature C,value 6,value 7 km/h,
//    value 8,wind speed km/h,wind direction,,value 12 km/h
MascaraFix Lee_D(const TSentenciaNMEA& s, TDatosGPSActual& fix) {
  if (!s.Campo_Vacio(1)) {
    fix.vario = s.Campo_Double(1) * 0.1;
    fix.vario_ok = 1;
  }
  if (!s.Campo_Vacio(2)) {
    fix.baro_altitude = Altitud_Barometrica(s.Campo_Double(2) * 0.01);
  }
  fix.value3 = s.Campo_Double(3);
  if (!s.Campo_Vacio(4)) {
    fix.value4 = s.Campo_Double(4);
    fix.value4_ok = 1;
  }
  if (!s.Campo_Vacio(5)) {
    fix.air_temperature = s.Campo_Double(5) + kCeroCelsius;
    fix.air_temperature_ok = 1;
  }
  fix.value6 = s.Campo_Double(6);
  fix.value7 = s.Campo_Double(7) / 3.6;
  fix.value8 = s.Campo_Double(8);
  if (!s.Campo_Vacio(9)) {
    fix.wind_speed = s.Campo_Double(9) / 3.6;
    fix.wind_direction = s.Campo_Double(10);
    fix.wind_ok = 1;
  }
  if (!s.Campo_Vacio(12)) {
    fix.value12 = s.Campo_Double(12) / 3.6;
    fix.value12_ok = 1;
  }
  return kCambioInstrumentos | (s.Campo_Vacio(9) ? 0u : static_cast<MascaraFix>(kCambioViento));
}

// $VABD,altitude,,baro altitude,,vario,,,,value 4,,temperature C,,value 13
MascaraFix Lee_VABD(const TSentenciaNMEA& s, TDatosGPSActual& fix) {
  fix.altitude = static_cast<float>(s.Campo_Double(1));
  fix.baro_altitude = s.Campo_Double(3);
  fix.vario = s.Campo_Double(5);
  fix.value4 = s.Campo_Double(9);
  fix.air_temperature = s.Campo_Double(11) + kCeroCelsius;
  if (s.Num_Campos() > 13) {
    fix.value13 = s.Campo_Double(13);
    fix.value13_ok = 0;
  }
  fix.vario_ok = fix.value4_ok = fix.air_temperature_ok = 1;
  return kCambioInstrumentos | kCambioAltitud;
}

MascaraFix Lee_WPL_Movil(const TSentenciaNMEA& s, TDatosGPSActual& fix, const TConfigPuerto& config) {
  if (!LeePosicion(s, 1, config, fix.position)) return 0;
  fix.mobile_name = s.Campo(5);
  fix.time.SetNow();
  fix.fix_valid = 1;
  return kCambioPosicion | kCambioEstado | kCambioTiempo | kCambioMovil;
}

namespace {

void GuardaTexto(const TSentenciaNMEA& s, DString& texto, bool nueva_serie) {
  if (nueva_serie || texto.Length() + s.raw_text.Length() > kMaxTextoSatelites) texto.Clear();
  texto += '$';
  texto += s.raw_text;
}

}  // namespace

void Guarda_GSV(const TSentenciaNMEA& s, TDatosGPSActual& fix, const char* tipo_anterior) {
  GuardaTexto(s, fix.gsv_text, std::strcmp(tipo_anterior, "GSV") != 0);
}

void Guarda_GSA(const TSentenciaNMEA& s, TDatosGPSActual& fix, const char* tipo_anterior) {
  GuardaTexto(s, fix.gsa_text, std::strcmp(tipo_anterior, "GSA") != 0);
}

// ----------------------------------------------------------------------- the table

namespace {

using Contexto = TContextoSentencia;

MascaraFix GGA(const TSentenciaNMEA& s, TDatosGPSActual& f, const Contexto& c) {
  return Posicion_Elegida("GGA") ? Lee_GGA(s, f, c.config) : 0;
}
MascaraFix RMC(const TSentenciaNMEA& s, TDatosGPSActual& f, const Contexto& c) {
  return Posicion_Elegida("RMC") ? Lee_RMC(s, f, c.config) : 0;
}
// GLL counts only until the receiver sends a better position sentence.
MascaraFix GLL(const TSentenciaNMEA& s, TDatosGPSActual& f, const Contexto& c) {
  return c.acepta_gll && Posicion_Elegida("GLL") ? Lee_GLL(s, f, c.config) : 0;
}
MascaraFix GGAM(const TSentenciaNMEA& s, TDatosGPSActual& f, const Contexto& c) { return Lee_GGAM(s, f, c.config); }
MascaraFix WPL(const TSentenciaNMEA& s, TDatosGPSActual& f, const Contexto& c) {
  return c.modo_kenwood ? Lee_WPL_Movil(s, f, c.config) : 0;
}
MascaraFix DBT(const TSentenciaNMEA& s, TDatosGPSActual& f, const Contexto&) {
  double profundidad = 0;
  return Lee_DBT(s, f, profundidad);
}
MascaraFix GSV(const TSentenciaNMEA& s, TDatosGPSActual& f, const Contexto& c) {
  Guarda_GSV(s, f, c.tipo_anterior);
  return kCambioTextoSatelites;
}
MascaraFix GSA(const TSentenciaNMEA& s, TDatosGPSActual& f, const Contexto& c) {
  Guarda_GSA(s, f, c.tipo_anterior);
  return kCambioTextoSatelites;
}
template <MascaraFix (*L)(const TSentenciaNMEA&, TDatosGPSActual&)>
MascaraFix Sin(const TSentenciaNMEA& s, TDatosGPSActual& f, const Contexto&) {
  return L(s, f);
}

using P = PapelSentencia;
constexpr TTipoSentencia kTabla[] = {
    {"GGA", 7, 1, GGA, P::kPosicion},
    {"RMC", 7, 1, RMC, P::kPosicion},
    {"GLL", 5, 5, GLL, P::kPosicion},
    {"VTG", 7, 0, Sin<Lee_VTG>, P::kParte},
    {"GGAM", 13, 0, GGAM, P::kRegistro},
    {"WPL", 6, 0, WPL, P::kRegistro},
    {"D", 13, 0, Sin<Lee_D>, P::kRegistro},
    {"d", 2, 0, Sin<Lee_d>, P::kRegistro},
    {"VABD", 13, 0, Sin<Lee_VABD>, P::kRegistro},
    {"GSV", 4, 0, GSV, P::kDato},
    {"GSA", 3, 0, GSA, P::kDato},
    {"VWR", 5, 0, Sin<Lee_VWR>, P::kDato},
    {"VWT", 5, 0, Sin<Lee_VWT>, P::kDato},
    {"MTW", 3, 0, Sin<Lee_MTW>, P::kDato},
    {"VHW", 7, 0, Sin<Lee_VHW>, P::kDato},
    {"DBT", 3, 0, DBT, P::kDato},
    {"HDT", 3, 0, Sin<Lee_HDT>, P::kDato},
};

}  // namespace

bool Posicion_Elegida(const char* tipo) {
  const TstringConfig& solo = Config().Comanda_NMEA_MovingMap;
  return solo.Equals("") || solo.Equals(tipo);
}

uint32_t Bit_Tipo_Sentencia(const TTipoSentencia& tipo) {
  static_assert(std::size(kTabla) < 32);
  return 1u << (&tipo - kTabla);
}

const TTipoSentencia* Busca_Tipo_Sentencia(const TSentenciaNMEA& s) {
  for (const TTipoSentencia& t : kTabla)
    if (s.address == t.tipo) return &t;
  for (const TTipoSentencia& t : kTabla)
    if (s.type == t.tipo) return &t;
  return nullptr;
}

void TSentenciaNMEA::Genera_GGA(const char* kind, const TDatosGPSActual& fix) {
  const bool extendida = std::strcmp(kind, "GGAM") == 0;
  Trunca_Campos(0);
  address = extendida ? "GPGGAM" : "GPGGA";
  type = kind;
  Anyade_Campo(address);
  // Hundredths when the time has any: a receiver giving several fixes a second
  // tells them apart by them, and a reader would take them for one fix.
  const long centesimas = std::min(std::lround(static_cast<double>(fix.time.seconds) * 100.0), 5999L);
  DString hora;
  if (centesimas % 100 == 0) hora.Format("%02d%02d%02ld", fix.time.hour, fix.time.minute, centesimas / 100);
  else hora.Format("%02d%02d%02ld.%02ld", fix.time.hour, fix.time.minute, centesimas / 100, centesimas % 100);
  Anyade_Campo(hora);
  Escribe_Coordenada(fix.position, -1, kDecimalesGGA);
  Anyade_Campo("1");
  Anyade_Campo("5");
  Anyade_Campo("0");
  if (fix.altitude) Anyade_Double(*fix.altitude, 1);
  else Anyade_Campo("");  // NMEA's own "not known"
  Anyade_Campo("M");
  Anyade_Campo("0");
  Anyade_Campo("M");
  Anyade_Campo("0");
  Anyade_Campo("0");
  if (!extendida) return;
  if (!fix.speed) Anyade_Campo("-1");
  else Anyade_Double(*fix.speed * 3.6, 1);
  if (!fix.course) Anyade_Campo("-1");
  else Anyade_Double(*fix.course / kGradoARad, 1);
  Anyade_Texto(fix.mobile_name.Text());
}
