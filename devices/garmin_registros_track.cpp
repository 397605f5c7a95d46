// Garmin track point, track header and lap records.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "core/filenames.h"
#include "devices/garmin_bytes.h"
#include "devices/garmin_registros.h"
#include "devices/texto_dispositivo.h"
#include "services/idioma.h"
#include "tracks/punt_vol.h"
#include "tracks/vol_gps.h"

using namespace garmin_bytes;

namespace {

// Where each track point record keeps its altitude, depth and new-segment byte
// (-1: the record has none).
struct TFormatoPunto {
  int numero, tamanyo, altitud, profundidad, segmento;
};
// Offsets count from the start of the record, where the 8 position bytes and 4 time bytes come
// first. An offset plus the width of its field must fit in tamanyo, since that size is what gets
// checked before the fields are read.
constexpr TFormatoPunto kFormatos[] = {
    {300, 13, -1, -1, 12}, {301, 21, 12, 16, 20}, {302, 25, 12, 16, 24}, {303, 20, 12, -1, 17}, {304, 24, 12, -1, 22}};

const TFormatoPunto* Formato(int numero) {
  for (const TFormatoPunto& f : kFormatos)
    if (f.numero == numero) return &f;
  return nullptr;
}

// The track's name without extension in Garmin's character set, cut to `maximo`
// characters (a byte each).
std::string Nombre_Track(TVolGPS& t, size_t maximo) {
  // The conversion comes before the cut, so the limit counts bytes as the receiver stores them.
  std::string n = Texto_A_Garmin(FileTitleOf(t.Nombre().Text()).Text());
  n.resize(std::min(n.size(), maximo));
  return n;
}

}  // namespace

void Lee_Punto_Track_Garmin(int numero, const BufferGarmin& d, TPuntVol& p) {
  const TFormatoPunto* f = Formato(numero);
  if (f == nullptr) {
    DString m = LanguageText("Comunicaciones", 134) + " D";
    m.AppendInt(numero);
    LanzaError(TErrorPr::kFailed, m.Text());
  }
  Exige(d, f->tamanyo, numero);
  const uint8_t* b = d.data();
  // An invalid position does not drop the point: it stays in the track with its time and altitude,
  // marked 'V' and without the position flag.
  if (!Lee_Posicion_Garmin(b, p.posicion)) {
    p.Pon_Validez_IGC('V');
    p.flags = static_cast<uint8_t>(p.flags & ~TPuntVol::kFijaPosicion);
  }
  p.Pon_Tiempo(Garmin_A_Tiempo(U32(b + 8)));
  if (f->altitud < 0) {
    p.Pon_Altura(-9999.0f);
  } else {
    const float leida = F32(b + f->altitud);
    // Written so that NaN fails both comparisons and becomes -9999, the mark for no altitude, as
    // does a huge value such as 1.0e25.
    float alt = leida > -1.0e10f && leida < 1.0e10f ? leida : -9999.0f;
    if (f->profundidad >= 0 && numero != 304) {
      const float prof = F32(b + f->profundidad);
      // A plausible depth replaces the altitude as a negative height: 12.5 m deep gives -12.5.
      if (prof > 0.0f && prof < 20000.0f) alt = -prof;
    }
    p.Pon_Altura(alt);
    if ((numero == 303 || numero == 304) && alt == -9999.0f)
      p.flags = static_cast<uint8_t>(p.flags & ~TPuntVol::kFijaAltitud);
  }
  // The record's byte marks the start of a segment, while conectado means joined to the point
  // before, so the sense is inverted here and again when writing.
  p.conectado = b[f->segmento] == 0 ? 1 : 0;
  if (numero == 302) p.Pon_Temperatura(F32(b + 20));
  if (numero == 304) {
    const float dist = F32(b + 16);
    // NaN needs its own test because it passes both comparisons as false; -1 stands for no
    // distance.
    p.distancia = dist < 0.0f || dist > 1.0e10f || std::isnan(dist) ? -1.0f : dist;
  }
}

BufferGarmin Escribe_Punto_Track_Garmin(int numero, const TPuntVol& p) {
  const TFormatoPunto* f = Formato(numero);
  if (f == nullptr) LanzaError(TErrorPr::kFailed, LanguageText("Comunicaciones", 134).Text());
  // The buffer starts zeroed, so a field that is not written below goes out as 0.
  BufferGarmin d(static_cast<size_t>(f->tamanyo), 0);
  uint8_t* b = d.data();
  Escribe_Posicion_Garmin(b, p.posicion);
  // 300 and 304 carry the point's time; the other layouts, and a point without a time, send 0.
  if (numero == 300 || numero == 304) PonU32(b + 8, p.Tiene_Tiempo() ? Tiempo_A_Garmin(p.Tiempo()) : 0u);
  if (f->altitud >= 0) {
    // Heights below zero go out as 0, which also keeps the -9999 mark from reaching the receiver
    // as a real altitude.
    const float alt = std::max(0.0f, p.Altura());
    PonF32(b + f->altitud, alt);
    if (numero == 301 || numero == 302) PonF32(b + 16, alt);
  }
  if (numero == 302) PonF32(b + 20, p.Temperatura());
  if (numero == 304) {
    PonF32(b + 16, p.distancia);
    b[20] = 0;
    b[21] = 255;
    b[23] = 0;
  }
  if (numero != 300) b[f->segmento] = p.conectado == 0 ? 1 : 0;
  return d;
}

void Lee_Cabecera_Track_Garmin(int numero, const BufferGarmin& d, TVolGPS& t) {
  int color = 0;
  if (numero == 310 || numero == 312) {
    Exige(d, 3, numero);
    color = d[1];
    // The name ends at its NUL or, when there is none, at the end of the packet, so the length
    // passed on never reaches beyond the data.
    const int fin = static_cast<int>(std::find(d.begin() + 2, d.end(), uint8_t{0}) - d.begin());
    t.nombre_track_dispositivo = Texto_Recibido(reinterpret_cast<const char*>(d.data()) + 2, fin - 2);
  } else if (numero == 311) {
    Exige(d, 2, numero);
    t.nombre_track_dispositivo.Clear();
  } else {
    DString m = "Error, Unknown D31X structure ";
    m.AppendInt(numero);
    LanzaError(TErrorPr::kFailed, m.Text());
  }
  // 255 is also what Indice_Color_Garmin gives for a colour without an index, so such a track gets
  // a new colour instead of a table entry.
  if (color == 255) t.Pon_Color_Nuevo();
  else t.Pon_Color(Color_Garmin(color));
}

BufferGarmin Escribe_Cabecera_Track_Garmin(int numero, TVolGPS& t) {
  const int num_track = std::max(0, static_cast<int>(t.indice_track_dispositivo));
  switch (numero) {
    case 310: case 312: {
      const std::string nombre = Nombre_Track(t, 50);
      // The 3 extra bytes are the two before the name and the NUL after it, which the zero fill
      // provides.
      BufferGarmin d(3 + nombre.size(), 0);
      d[0] = 1;
      d[1] = static_cast<uint8_t>(Indice_Color_Garmin(t.Color()));
      std::memcpy(d.data() + 2, nombre.data(), nombre.size());
      return d;
    }
    case 311: {
      BufferGarmin d(2, 0);
      PonI16(d.data(), static_cast<int16_t>(num_track));
      return d;
    }
    case 906: {
      BufferGarmin d(32, 0);
      uint8_t* b = d.data();
      PonU32(b, static_cast<uint32_t>(num_track));
      const double centesimas = t.Duracion() * 100.0;
      // Hundredths of a second, so 90.5 s is sent as 9050. The range test comes first because
      // converting a double that does not fit in 32 bits is undefined; such a value, or NaN, is
      // sent as 0.
      PonU32(b + 4, centesimas > 0 && centesimas < 4294967295.0 ? static_cast<uint32_t>(centesimas) : 0u);
      PonF32(b + 8, static_cast<float>(t.Distancia_Total()));
      if (t.puntos.Count() < 2) {
        // Without two points there is no start and end to give, so the four coordinates take the
        // invalid marker.
        for (int i = 12; i < 28; i += 4) PonU32(b + i, 0x7FFFFFFFu);
      } else {
        Escribe_Posicion_Garmin(b + 12, t.puntos.At(0)->posicion);
        Escribe_Posicion_Garmin(b + 20, t.puntos.At(t.puntos.Count() - 1)->posicion);
      }
      return d;
    }
    case 1006: {
      BufferGarmin d(22, 0);
      PonI16(d.data(), static_cast<int16_t>(num_track));
      const std::string nombre = Nombre_Track(t, 15);
      // At most 15 bytes from offset 4 reach offset 18, which leaves byte 19 as the closing NUL
      // before the number at 20.
      std::memcpy(d.data() + 4, nombre.data(), nombre.size());
      PonI16(d.data() + 20, static_cast<int16_t>(num_track));
      return d;
    }
    case 1007:
      return BufferGarmin(32, 0);
    default:
      break;
  }
  DString m = "Error, Unknown D31X structure ";
  m.AppendInt(numero);
  LanzaError(TErrorPr::kFailed, m.Text());
}
