// Garmin waypoint, route, date and real-time records, the capability record and
// the conversions they share.
#include "devices/garmin_registros.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "core/filenames.h"
#include "devices/datos_gps_actual.h"
#include "devices/garmin_bytes.h"
#include "devices/semana_gps.h"
#include "devices/texto_dispositivo.h"
#include "elements/baliza.h"
#include "elements/iconos_garmin.h"
#include "elements/ruta.h"
#include "geodesy/datum.h"
#include "platform/clock.h"
#include "services/idioma.h"

using namespace garmin_bytes;

namespace {

// Converts raw Garmin packet bytes to and from the program's waypoints, routes, times and fixes.
// The record number chooses the byte offsets. Writers of fixed-size records start from a
// zero-filled buffer sized by Tamanyo_Estructura_Garmin, and those that end in free text shrink it
// to the bytes used. Positions pass through a datum change in both directions, because the packets
// hold WGS84. TProtCaps gathers, from tag and number pairs, which records a unit uses. An
// unsupported record number ends in LanzaError.
constexpr int kDatumWGS84 = 0;
constexpr double kSemicirculo = 2147483648.0;  // 2^31 semicircles are 180 degrees

// Altitude rules of the records: a float outside +-1e10 (or not a number) is no
// altitude; a depth strictly between 0 and 20000 m stands for the altitude's negative.
float Altitud_Valida(float v) { return v > -1.0e10f && v < 1.0e10f ? v : TBaliza::kSinAltitud; }
// What the float records write for no altitude.
constexpr float kAltitudDesconocida = 1.0e25f;
float Aplica_Profundidad(float altitud, float profundidad) {
  // A depth of 30 with an altitude of 5 gives -30. A depth of 0, or a huge filler such as 1e25,
  // fails the range test and leaves the altitude alone.
  return profundidad > 0.0f && profundidad < 20000.0f ? -profundidad : altitud;
}

// The first two NUL-terminated texts from `desde`; a text missing its NUL ends at
// the packet's end.
void Lee_Dos_Textos(const BufferGarmin& d, int desde, DString& a, DString& b) {
  int i = desde;
  // The lambda captures i by reference, so the second call resumes where the first one stopped.
  auto uno = [&](DString& out) {
    const int inicio = i;
    while (i < static_cast<int>(d.size()) && d[static_cast<size_t>(i)] != 0) ++i;
    out = Texto_Recibido(reinterpret_cast<const char*>(d.data()) + inicio, i - inicio);
    // Steps over the NUL only if there was one. At the packet's end i stays at d.size(), and the
    // next text comes out empty.
    if (i < static_cast<int>(d.size())) ++i;
  };
  uno(a);
  uno(b);
}

const struct {
  int indice;
  uint32_t color;
} kColores[] = {{0, 0x000000}, {1, 0x000077}, {2, 0x007700}, {3, 0x007777}, {4, 0x770000}, {5, 0x777700},
                {6, 0x777700}, {7, 0x999999}, {8, 0x777777}, {9, 0x0000FF}, {10, 0x00FF00}, {11, 0x00FFFF},
                {12, 0xFF0000}, {13, 0xFF00FF}, {14, 0xFFFF00}, {15, 0xFFFFFF}};

// Bytes that a writer does not set go out as zero. For records with free text the size is the
// largest allowed, so the caller must resize before sending.
BufferGarmin Registro(int numero) { return BufferGarmin(static_cast<size_t>(Tamanyo_Estructura_Garmin(numero)), 0); }

// The waypoint's symbol from a Garmin symbol id; ids above 20000 are not symbols.
void Pon_Simbolo_Garmin(TBaliza& b, int id) {
  if (id > 20000) id = 18;
  b.simbolo = id;
  b.nombre_simbolo = Retorna_Nombre_Icono_Garmin(id);
}

// The symbol's name wins over its number, which counts only when the name is empty.
int Id_Simbolo(const TBaliza& b) {
  return b.nombre_simbolo.IsEmpty() ? b.simbolo : Busca_Id_Icono_Garmin(b.nombre_simbolo.Text());
}

}  // namespace

uint32_t Tiempo_A_Garmin(const TTemps& t) {
  // Rounds down to a whole second before moving to the Garmin epoch, so a time 10.7 s after the
  // epoch gives 10.
  const double s = std::floor(t.ToSeconds()) - kEpocaGarmin;
  // Clamps before the cast, since converting a double outside the uint32_t range is undefined.
  // Times before the epoch become 0.
  return s <= 0 ? 0u : s >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(s);
}

TTemps Garmin_A_Tiempo(uint32_t segundos) {
  TTemps t;
  t.FromSeconds(static_cast<double>(segundos) + kEpocaGarmin);
  return t;
}

bool Lee_Posicion_Garmin(const uint8_t* p, TPuntoCoord& out) {
  // The packet has latitude first and longitude at +4, while TPuntoGrados takes longitude first. A
  // raw 2^30 becomes 90 degrees. The altitude already in `out` feeds the datum change but is not
  // written back.
  TPuntoGrados g(I32(p + 4) * 180.0 / kSemicirculo, I32(p) * 180.0 / kSemicirculo, out.altitud);
  DString error;
  if (!Transforma_Grados_Datum(g, kDatumWGS84, -1, error)) return false;
  out.lon = g.x;
  out.lat = g.y;
  // An out-of-range result returns false after `out` has been overwritten, whereas a failed datum
  // change returns false with `out` untouched.
  return std::fabs(g.x) <= 180.0 && std::fabs(g.y) <= 90.0;
}

void Escribe_Posicion_Garmin(uint8_t* p, const TPuntoCoord& posicion) {
  TPuntoGrados g(posicion.lon, posicion.lat);
  DString error;
  if (!Transforma_Grados_Datum(g, -1, kDatumWGS84, error)) LanzaError(TErrorPr::kFailed, error.Text());
  auto semi = [](double grados) {
    const double s = std::trunc(grados * kSemicirculo / 180.0);
    // 180 degrees scales to exactly 2^31, one more than int32_t can hold, so it is clamped to
    // 2147483647. -180 degrees gives -2^31, which fits.
    return static_cast<int32_t>(s >= 2147483647.0 ? 2147483647.0 : s < -2147483648.0 ? -2147483648.0 : s);
  };
  PonI32(p, semi(g.y));
  PonI32(p + 4, semi(g.x));
}

void Texto_Fijo_Garmin(uint8_t* p, int ancho, const char* texto) {
  DString t(texto);
  // Text from the first dot on is dropped: "Camp.gpx" in a field of 6 becomes "CAMP" and two
  // spaces.
  const int punto = t.FindChar('.');
  if (punto >= 0) t.Assign(t.Text(), punto);
  t.ToUpper(true);
  // One byte a character: the cut keeps whole characters.
  const std::string bytes = Texto_A_Garmin(t.Text());
  const int n = static_cast<int>(bytes.size()) < ancho ? static_cast<int>(bytes.size()) : ancho;
  std::memcpy(p, bytes.data(), static_cast<size_t>(n));
  // Pads with spaces and adds no NUL, so a text as wide as the field fills it completely.
  std::memset(p + n, ' ', static_cast<size_t>(ancho - n));
}

DString Lee_Texto_Fijo_Garmin(const uint8_t* p, int ancho) {
  int n = 0;
  while (n < ancho && p[n] != 0) ++n;  // a NUL ends a text some receivers fill short
  DString t = Texto_Recibido(reinterpret_cast<const char*>(p), n);
  t.Trim();
  return t;
}

int Str_a_GarminVarios(uint8_t* area, int sitio, const char* texto_a, const char* texto_b) {
  const std::string garmin_a = Texto_A_Garmin(texto_a), garmin_b = Texto_A_Garmin(texto_b);
  const char* a = garmin_a.c_str();
  const char* b = garmin_b.c_str();
  const int la = static_cast<int>(garmin_a.size()), lb = static_cast<int>(garmin_b.size());
  // Checked before any byte is copied, because the lengths come from user text of any size.
  if (sitio < la + lb + 6) LanzaError(TErrorPr::kFailed, "Error 2 in Str_a_GarminVarios");
  std::memcpy(area, a, static_cast<size_t>(la));
  area[la] = 0;
  std::memcpy(area + la + 1, b, static_cast<size_t>(lb));
  area[la + 1 + lb] = 0;
  // Two further empty texts follow the two real ones, which is why the count returned is la + lb +
  // 4.
  area[la + lb + 2] = 0;
  area[la + lb + 3] = 0;
  const int escrito = la + lb + 4;
  // Slightly stricter than the first check: with an area of 165 bytes, the two texts may total 158
  // bytes but not 159.
  if (escrito + 2 >= sitio) LanzaError(TErrorPr::kFailed, "Error 1 in Str_a_GarminVarios");
  return escrito;
}

uint32_t Color_Garmin(int indice) {
  for (const auto& c : kColores)
    if (c.indice == indice) return c.color;
  // An unknown index gives the same value as index 0, so callers cannot tell the two apart.
  return 0x000000;
}

int Indice_Color_Garmin(uint32_t color) {
  // The mask ignores the top byte: 0xFF0000FF is compared as 0x0000FF and gives 9. A colour that
  // is not in the table gives 255.
  for (const auto& c : kColores)
    if (c.color == (color & 0xFFFFFF)) return c.indice;
  return 255;
}

int Tamanyo_Estructura_Garmin(int numero) {
  switch (numero) {
    case 100: return 58;
    case 103: return 60;
    case 104: case 107: return 65;
    // The sums are the fixed part plus 165 bytes of room for texts. The first term must match
    // `fijo` in the waypoint reader and writer.
    case 108: return 48 + 165;
    case 109: return 52 + 165;
    case 110: return 62 + 165;
    case 150: return 115;
    case 151: case 152: return 124;
    case 154: return 126;
    case 155: return 127;
    case 201: return 21;
    case 202: return 30;
    case 210: return 20 + 30;
    case 300: return 13;
    case 301: return 21;
    case 302: return 25;
    case 303: return 20;
    case 304: return 24;
    case 310: case 312: return 2 + 51;
    case 311: return 2;
    case 600: return 8;
    case 906: case 1007: return 32;
    case 1006: return 22;
    default: break;
  }
  DString m = LanguageText("Comunicaciones", 147) + " D";
  m.AppendInt(numero);
  LanzaError(TErrorPr::kFailed, m.Text());
}

// ---------------------------------------------------------------- waypoints

void Lee_Baliza_Garmin(int numero, const BufferGarmin& d, TBaliza& b) {
  const uint8_t* p = d.data();
  switch (numero) {
    // These four share name, position and comment offsets and differ in the symbol. D100 carries
    // none, so the waypoint's symbol stays as it was, and none of them touches the altitude.
    case 100: case 103: case 104: case 107: {
      Exige(d, numero == 100 ? 58 : numero == 103 ? 60 : 65, numero);
      b.nombre = Lee_Texto_Fijo_Garmin(p, 6);
      Lee_Posicion_Garmin(p + 6, b.posicion);
      b.comentario = Lee_Texto_Fijo_Garmin(p + 18, 40);
      if (numero == 103) {
        // D103 has a one-byte code of its own, so it is turned into a name first and the id is
        // then found from that name.
        b.nombre_simbolo = Nombre_Icono_Por_Codigo(p[58]);
        b.simbolo = Busca_Id_Icono_Garmin(b.nombre_simbolo.Text());
      } else if (numero == 104) {
        Pon_Simbolo_Garmin(b, U16(p + 62));
      } else if (numero == 107) {
        Pon_Simbolo_Garmin(b, p[58]);
      }
      return;
    }
    case 108: case 109: case 110: {
      const int fijo = numero == 108 ? 48 : numero == 109 ? 52 : 62;
      // Only the fixed part is required here, since Lee_Dos_Textos copes with texts that are cut
      // short or absent.
      Exige(d, fijo, numero);
      Pon_Simbolo_Garmin(b, U16(p + 4));
      Lee_Posicion_Garmin(p + 24, b.posicion);
      float alt = Altitud_Valida(F32(p + 32));
      // Runs after the validity test, so a usable depth sets the altitude even when the altitude
      // field held none.
      if (numero != 108) alt = Aplica_Profundidad(alt, F32(p + 36));
      b.posicion.altitud = alt;
      Lee_Dos_Textos(d, fijo, b.nombre, b.comentario);
      return;
    }
    // The position starts at byte 9 here, not 6 as in the other fixed-text records, and the
    // altitude is a 16-bit integer.
    case 150: {
      Exige(d, 115, numero);
      b.nombre = Lee_Texto_Fijo_Garmin(p, 6);
      Lee_Posicion_Garmin(p + 9, b.posicion);
      b.posicion.altitud = static_cast<float>(I16(p + 17));
      b.comentario = Lee_Texto_Fijo_Garmin(p + 75, 40);
      return;
    }
    case 151: case 152: case 154: case 155: {
      Exige(d, numero == 154 ? 126 : numero == 155 ? 127 : 124, numero);
      b.nombre = Lee_Texto_Fijo_Garmin(p, 6);
      Lee_Posicion_Garmin(p + 6, b.posicion);
      b.comentario = Lee_Texto_Fijo_Garmin(p + 18, 40);
      b.posicion.altitud = static_cast<float>(I16(p + 118));
      // Only D154 and D155 are long enough to hold a symbol at byte 124. D151 and D152 end there.
      if (numero >= 154) Pon_Simbolo_Garmin(b, U16(p + 124));
      return;
    }
    default: break;
  }
  DString m = LanguageText("Comunicaciones", 127) + ": D";
  m.AppendInt(numero);
  LanzaError(TErrorPr::kFailed, m.Text());
}

BufferGarmin Escribe_Baliza_Garmin(int numero, const TBaliza& b) {
  switch (numero) {
    case 100: case 101: case 102: case 103: case 104: case 107: case 108: case 109: case 110: case 150:
    case 151: case 152: case 154: case 155:
      break;
    default:
      LanzaError(TErrorPr::kFailed, LanguageText("Comunicaciones", 127).Text());
  }
  BufferGarmin d = Registro(numero);
  uint8_t* p = d.data();
  const DString nombre = b.Nombre_ASCII(), comentario = b.Comentario_ASCII();
  const int simbolo = Id_Simbolo(b);
  // From here on the branches compare number ranges, which works because the switch above has
  // already rejected unlisted numbers.
  if (numero <= 107) {
    Texto_Fijo_Garmin(p, 6, nombre.Text());
    Escribe_Posicion_Garmin(p + 6, b.posicion);
    Texto_Fijo_Garmin(p + 18, 40, comentario.Text());
    if (numero == 103) p[58] = static_cast<uint8_t>(Codigo_Icono_Por_Nombre(b.nombre_simbolo.Text()));
    if (numero == 104) PonI16(p + 62, static_cast<int16_t>(simbolo));
    if (numero == 107) p[58] = static_cast<uint8_t>(simbolo & 0xFF);
    return d;
  }
  if (numero <= 110) {
    const int fijo = numero == 108 ? 48 : numero == 109 ? 52 : 62;
    if (numero == 108) {
      p[1] = 255;
      p[3] = 0x60;
    } else {
      p[0] = 1;
      p[2] = 0x1F;
      p[3] = numero == 109 ? 0x70 : 0x80;
      PonU32(p + 48, 0xFFFFFFFFu);
    }
    PonI16(p + 4, static_cast<int16_t>(simbolo));
    std::memset(p + 10, 0xFF, 14);
    Escribe_Posicion_Garmin(p + 24, b.posicion);
    // The filler lies outside the range Altitud_Valida accepts, so a waypoint without altitude
    // still has none when read back.
    PonF32(p + 32, b.Tiene_Altitud() ? b.posicion.altitud : kAltitudDesconocida);
    std::memcpy(p + 44, "    ", 4);
    // Uses the original name and comment, not the ASCII forms that go in the fixed-width fields.
    // The record is then cut to what was written: in D109, a 4-byte name and a 6-byte comment give
    // 52 + 14 = 66 bytes.
    const int n = Str_a_GarminVarios(p + fijo, static_cast<int>(d.size()) - fijo, b.nombre.Text(),
                                     b.comentario.Text());
    d.resize(static_cast<size_t>(fijo + n));
    return d;
  }
  Texto_Fijo_Garmin(p, 6, nombre.Text());
  // Limits the value before rounding and narrowing, so 40000 is stored as 32767 and does not wrap
  // to a negative height.
  const int16_t alt = static_cast<int16_t>(std::lround(std::fmax(-32768.0, std::fmin(32767.0, b.posicion.altitud))));
  if (numero == 150) {
    Escribe_Posicion_Garmin(p + 9, b.posicion);
    PonI16(p + 17, alt);
    Texto_Fijo_Garmin(p + 75, 40, comentario.Text());
    return d;
  }
  Escribe_Posicion_Garmin(p + 6, b.posicion);
  Texto_Fijo_Garmin(p + 18, 40, comentario.Text());
  PonI16(p + 118, alt);
  if (numero >= 154) PonI16(p + 124, static_cast<int16_t>(simbolo));
  return d;
}

// ---------------------------------------------------------------- routes

void Lee_Cabecera_Ruta_Garmin(int numero, const BufferGarmin& d, TRuta& r) {
  if (numero == 201) {
    Exige(d, 21, numero);
    r.Pon_Nombre(Lee_Texto_Fijo_Garmin(d.data() + 1, 20).Text());
  } else if (numero == 202) {
    DString nombre, resto;
    // D202 is a single text, so the second result is discarded. An empty packet gives an empty
    // name.
    Lee_Dos_Textos(d, 0, nombre, resto);
    r.Pon_Nombre(nombre.Text());
  } else {
    LanzaError(TErrorPr::kFailed, LanguageText("Comunicaciones", 128).Text());
  }
}

BufferGarmin Escribe_Cabecera_Ruta_Garmin(int numero, const TRuta& r) {
  const DString nombre = FileTitleOf(r.Nombre().Text());
  if (numero == 201) {
    BufferGarmin d = Registro(201);
    Texto_Fijo_Garmin(d.data() + 1, 20, nombre.Text());
    return d;
  }
  if (numero == 202) {
    std::string id = Texto_A_Garmin(nombre.Text());
    // 29 bytes plus the NUL fill the 30 bytes of D202. The NUL itself comes from the zero-filled
    // buffer, and the resize below keeps it.
    id.resize(std::min<size_t>(id.size(), 29));  // one byte a character
    BufferGarmin d = Registro(202);
    if (id.size() + 1 > 40 || id.size() + 1 > d.size()) LanzaError(TErrorPr::kFailed, LanguageText("Comunicaciones", 129).Text());
    std::memcpy(d.data(), id.data(), id.size());
    d.resize(id.size() + 1);
    return d;
  }
  LanzaError(TErrorPr::kFailed, LanguageText("Comunicaciones", 130).Text());
}

// Takes no route points, so each link sent has the same contents.
BufferGarmin Crea_Enlace_Ruta_Garmin(int numero) {
  if (numero != 210) LanzaError(TErrorPr::kFailed, LanguageText("Comunicaciones", 130).Text());
  BufferGarmin d = Registro(210);
  PonI16(d.data(), 3);
  std::memset(d.data() + 8, 0xFF, 12);
  d[21] = 0xFF;
  d[22] = 0xFF;
  return d;
}

// ---------------------------------------------------------------- date, almanac, PVT

void Lee_Fecha_Hora_Garmin(int numero, const BufferGarmin& d, TTemps& t) {
  if (numero != 600 && numero != 601) LanzaError(TErrorPr::kFailed, LanguageText("Comunicaciones", 131).Text());
  Exige(d, 8, numero);
  const uint8_t* p = d.data();
  // The packet order is month, day, year, hour, minute, second, with year and hour two bytes wide;
  // the constructor wants the year first.
  t = TTemps(U16(p + 2), p[0], p[1], U16(p + 4), p[6], p[7]);
}

BufferGarmin Escribe_Fecha_Hora_Garmin(int numero, const TTemps& t) {
  if (numero != 600) LanzaError(TErrorPr::kFailed, LanguageText("Comunicaciones", 131).Text());
  BufferGarmin d = Registro(600);
  uint8_t* p = d.data();
  p[0] = static_cast<uint8_t>(t.month);
  p[1] = static_cast<uint8_t>(t.day);
  PonU16(p + 2, static_cast<uint16_t>(t.year));
  PonU16(p + 4, static_cast<uint16_t>(t.hour));
  p[6] = static_cast<uint8_t>(t.minute);
  // Drops the fraction, so 59.9 is sent as 59 and never as an invalid 60.
  p[7] = static_cast<uint8_t>(static_cast<int>(t.seconds));
  return d;
}

// Checks the record number only and decodes no almanac data.
void Comprueba_Almanaque_Garmin(int numero) {
  if (numero != 500 && numero != 501) LanzaError(TErrorPr::kFailed, LanguageText("Comunicaciones", 132).Text());
}

void Lee_PVT_Garmin(int numero, const BufferGarmin& d, TDatosGPSActual& fix) {
  if (numero != 800) LanzaError(TErrorPr::kFailed, "Error: Unknown D8XX structure.");
  Exige(d, 64, numero);
  const uint8_t* p = d.data();
  // D800 gives the position in radians, unlike the semicircles of the other records, so
  // Lee_Posicion_Garmin cannot be used here.
  TPuntoGrados g(F64(p + 34) * 180.0 / M_PI, F64(p + 26) * 180.0 / M_PI);
  DString error;
  if (!Transforma_Grados_Datum(g, kDatumWGS84, -1, error)) LanzaError(TErrorPr::kFailed, error.Text());
  fix.position.lon = g.x;
  fix.position.lat = g.y;
  // Days since the Garmin epoch, plus seconds, minus leap seconds: 7000 days, 100 s and 18 leap
  // seconds give 604800082.
  const double t = U32(p + 60) * 86400.0 + F64(p + 18) - I16(p + 58);
  // Written as a negated range so that a NaN, which fails both comparisons, is rejected too.
  if (!(t >= 0.0 && t < 4294967296.0)) LanzaError(TErrorPr::kFailed, LanguageText("Comunicaciones", 133).Text());
  // Firmware with the week wrap bug reports dates 1024 weeks back.
  static_cast<TTemps&>(fix.time).FromSeconds(Ciclo_GPS_Cercano(t + kEpocaGarmin, platform::NowUtcMillis()));
  const int tipo = I16(p + 16);
  fix.fix_valid = tipo != 0 && tipo != 1;
  const double este = F32(p + 42), norte = F32(p + 46);
  fix.speed = std::hypot(este, norte);
  // atan2 measures anticlockwise from east, while a course runs clockwise from north. Moving due
  // west gives pi/2 - pi = -pi/2, and the next line turns that into 3pi/2, or 270 degrees. The
  // result is in radians.
  double rumbo = M_PI / 2.0 - std::atan2(norte, este);
  if (rumbo < 0.0) rumbo += 2.0 * M_PI;
  fix.course = rumbo;
  // The first float is the height above the ellipsoid. Adding the ellipsoid's height above mean
  // sea level gives the altitude above the sea.
  fix.altitude = F32(p) + F32(p + 54);
  fix.hdop = F32(p + 4);
}

void Sentencia_Satelites_Garmin(const BufferGarmin& d, TDatosGPSActual& fix) {
  // Twelve entries of 7 bytes each make the 84 bytes that the loop reads.
  Exige(d, 84, 114);
  fix.gsa_text.Clear();
  DString s = "$QJXSIRFGSV,0,12,";
  int usados = 0;
  for (int i = 0; i < 12; ++i) {
    const uint8_t* e = d.data() + 7 * i;
    const int snr = U16(e + 1);
    // 4200 becomes 42.0. Zero and values from 0xFF00 up count as no signal.
    const double senyal = snr != 0 && snr < 0xFF00 ? snr * 0.01 : 0.0;  // hundredths of a dB-Hz
    const bool usado = (e[6] & 0x04) != 0;
    usados += usado;
    // An entry numbered 255 is written as 0 and not skipped, so the sentence keeps twelve groups
    // of five fields.
    s.AppendInt(e[0] == 255 ? 0 : static_cast<int>(e[0]));
    s += ",";
    s.AppendInt(static_cast<int>(e[3]));
    s += ",";
    s.AppendInt(static_cast<int>(U16(e + 4)));
    s += ",";
    s.AppendDouble(senyal);
    s += ",";
    s.AppendInt(usado ? 1 : 0);
    s += ",";
  }
  fix.gsv_text = s;
  // With no satellite in use the count is -1, not 0.
  fix.satellites = usados > 0 ? usados : -1;
}

// ---------------------------------------------------------------- capabilities

void TProtCaps::Pon_Defecto() {
  // The assignment below resets every field, so the product id has to be saved first and put back.
  const int id = producto;
  *this = TProtCaps();
  producto = id;
}

void TProtCaps::Pon(char tag, int n) {
  if (tag == 'L') {
    enlace = n;
  } else if (tag == 'A') {
    const int slot = n / 100;
    // The hundreds digit picks the slot: A100 goes to a[1], and a later number in the same hundred
    // replaces it. 1006 gives slot 10, outside the range, so only its flag records it, while 906
    // sets both a[9] and its flag.
    if (slot >= 0 && slot <= 9 && slot != 4) a[slot] = n;
    if (n == 1006) a1006 = 1;
    if (n == 906) a906 = 1;
  } else if (tag == 'D') {
    // Grouping by tens lets variants share a field, so D310 and D312 both set cabecera_track and
    // the last one given wins.
    switch (n / 10) {
      case 20: cabecera_ruta = n; break;
      case 21: enlace_ruta = n; break;
      case 30: punto_track = n; break;
      case 31: cabecera_track = n; break;
      case 50: almanaque = n; break;
      case 60: fecha_hora = n; break;
      case 70: posicion = n; break;
      case 80:
        // Here the first number is kept, unlike the other fields. This relies on pvt being
        // negative until it is set.
        if (pvt < 0) pvt = n;
        break;
      default:
        // Waypoint records cover several tens (D108, D110, D155), so they are matched by the
        // hundred.
        if (n / 100 == 1) baliza = n;
        break;
    }
  }
}

TProtCaps TProtCaps::Por_Producto(int id) {
  TProtCaps c;
  c.producto = id;
  return c;
}
