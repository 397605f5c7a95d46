/*
 * Turns the bit-packed flight records of the instrument into track points and finds the flights
 * inside a memory dump. Decodifica_Vuelo_Graviter takes bytes from its source through TVentana,
 * measures a record, applies it to one running TValoresGraviter and hands the result to
 * TVueloEnCurso, which builds the points. Most fields are deltas on the values before them, so
 * records must be decoded in order and none may be skipped. For dumps, TMemoriaGraviter first lays
 * the ring out straight, and Cadena then gives the range of bytes of each flight.
 */
#include "devices/graviter.h"

#include <cstring>
#include <memory>
#include <utility>

#include "core/error_pr.h"
#include "devices/evento_gps.h"
#include "geodesy/datum.h"
#include "platform/clock.h"
#include "tracks/punt_vol.h"
#include "tracks/registro_i_igc.h"
#include "tracks/vol_gps.h"

namespace {

// Record fields are read least significant bit first, from bit 0 of byte 0 up.
class TBits {
 public:
  explicit TBits(const uint8_t* b) : b_(b) {}
  // Gathers just the bytes the field touches, then shifts and masks. A 3-bit field at bit 18 reads
  // byte 2, shifts by 2 and keeps 3 bits. The sum is 64 bits wide because a 32-bit field that
  // starts at bit 7 of a byte spans five bytes.
  uint32_t Campo(int ancho) {
    uint64_t v = 0;
    const int primero = pos_ >> 3, desplaza = pos_ & 7;
    for (int i = 0; i * 8 < ancho + desplaza; ++i) v |= uint64_t{b_[primero + i]} << (8 * i);
    pos_ += ancho;
    return static_cast<uint32_t>((v >> desplaza) & ((uint64_t{1} << ancho) - 1));
  }
  void Salta(int n) { pos_ += n; }

 private:
  const uint8_t* b_;
  int pos_ = 0;
};

// Flag bits.
constexpr int kAltAbs = 0, kVarioAbs = 1, kAireAbs = 2, kRumboAbs = 3;
constexpr int kAltSigno = 4, kVarioSigno = 5, kAireSigno = 6, kRumboSigno = 7;
// Bit 8 is the last flag of a record whose kind is not 3. Kind 3 adds bit 9, and when that is set
// the flags run on to bit 17.
constexpr int kTiempoAbs = 8, kPosicion = 9, kVelAbs = 11, kLatAbs = 12, kLonAbs = 13;
constexpr int kVelSigno = 14, kLatSigno = 15, kLonSigno = 16, kDosPuntos = 17;

int Bit(const uint8_t* b, int n) { return (b[n >> 3] >> (n & 7)) & 1; }

// The kind is tested first because in other kinds bit 9 already belongs to the altitude field.
bool Con_Posicion(const uint8_t* b, int tipo) { return tipo == 3 && Bit(b, kPosicion); }

// An absolute field replaces the value (negated with its sign bit), a delta adds
// or subtracts.
int32_t Aplica(int32_t actual, uint32_t campo, bool absoluto, bool signo) {
  const int32_t v = static_cast<int32_t>(campo);
  if (absoluto) return signo ? -v : v;
  return signo ? actual - v : actual + v;
}

// An absolute angle is the bit pattern of a 32-bit float in radians, hence the copy instead of a
// conversion. A delta counts steps of 1e-7 radians, so the largest 7-bit one, 127, moves the
// latitude by about 81 m.
double Aplica_Angulo(double actual, uint32_t campo, bool absoluto, bool signo) {
  if (absoluto) {
    float f;
    std::memcpy(&f, &campo, sizeof f);
    return signo ? -static_cast<double>(f) : static_cast<double>(f);
  }
  const double delta = static_cast<double>(campo) * 1e-7;
  return signo ? actual - delta : actual + delta;
}

[[noreturn]] void Falla(const char* texto, const char* detalle = nullptr) {
  LanzaError(TErrorPr::kFailed, texto, detalle);
}

}  // namespace

TCabeceraGraviter Lee_Cabecera_Graviter(const uint8_t* b) {
  TCabeceraGraviter c;
  c.dia = b[0];
  c.mes = b[1];
  c.anyo = 2000 + b[2];
  c.hora = b[3];
  c.minuto = b[4];
  c.tipo = b[7];
  // The count has its high byte first, unlike the record fields: bytes 1 and 44 give 300.
  c.registros = (b[8] << 8) | b[9];
  return c;
}

// Adds up the same widths that Decodifica_Registro_Graviter reads, so a change to a field must be
// made in both. Kind 3 without a position and with deltas throughout takes 10+3+4+3+2+3 = 25 bits,
// or 4 bytes; with a position and absolute values throughout it takes 145 bits, the 19 bytes of
// kRegistroMaximoGraviter.
int Longitud_Registro_Graviter(const uint8_t* b, int n, int tipo) {
  if (n < 2) return 0;
  const bool posicion = Con_Posicion(b, tipo);
  int bits = tipo != 3 ? 9 : posicion ? 18 : 10;
  // With a position the flags reach into a third byte, so two bytes can tell that there is one but
  // not yet the length.
  if (n < (bits + 7) / 8) return 0;
  bits += Bit(b, kAltAbs) ? 16 : 3;
  bits += Bit(b, kVarioAbs) ? 8 : 4;
  bits += Bit(b, kAireAbs) ? 8 : 3;
  bits += Bit(b, kRumboAbs) ? 6 : 2;
  bits += Bit(b, kTiempoAbs) ? 17 : 3;
  if (posicion) {
    bits += Bit(b, kVelAbs) ? 8 : 3;
    bits += Bit(b, kLatAbs) ? 32 : 7;
    bits += Bit(b, kLonAbs) ? 32 : 7;
  }
  return (bits + 7) / 8;
}

void Decodifica_Registro_Graviter(const uint8_t* b, int tipo, TValoresGraviter& v) {
  TBits r(b);
  const bool posicion = Con_Posicion(b, tipo);
  r.Salta(tipo != 3 ? 9 : posicion ? 18 : 10);
  const auto campo = [&](int abs_bit, int ancho_abs, int ancho_delta) {
    return r.Campo(Bit(b, abs_bit) ? ancho_abs : ancho_delta);
  };
  // The statements follow the order of the fields in the record, because each call of campo moves
  // the reading position on.
  v.altitud = Aplica(v.altitud, campo(kAltAbs, 16, 3), Bit(b, kAltAbs), Bit(b, kAltSigno));
  v.vario = Aplica(v.vario, campo(kVarioAbs, 8, 4), Bit(b, kVarioAbs), Bit(b, kVarioSigno));
  v.velocidad_aire = Aplica(v.velocidad_aire, campo(kAireAbs, 8, 3), Bit(b, kAireAbs), Bit(b, kAireSigno));
  v.rumbo = Aplica(v.rumbo, campo(kRumboAbs, 6, 2), Bit(b, kRumboAbs), Bit(b, kRumboSigno));
  // Time deltas are always forward.
  v.tiempo = Aplica(v.tiempo, campo(kTiempoAbs, 17, 3), Bit(b, kTiempoAbs), false);
  // A record without a position leaves ground speed, latitude and longitude as they were, and
  // later deltas build on those.
  if (posicion) {
    v.velocidad = Aplica(v.velocidad, campo(kVelAbs, 8, 3), Bit(b, kVelAbs), Bit(b, kVelSigno));
    v.lat = Aplica_Angulo(v.lat, campo(kLatAbs, 32, 7), Bit(b, kLatAbs), Bit(b, kLatSigno));
    v.lon = Aplica_Angulo(v.lon, campo(kLonAbs, 32, 7), Bit(b, kLonAbs), Bit(b, kLonSigno));
  }
  v.posicion = posicion;
  // Every kind-3 record is asked, whatever its flag area holds at that bit.
  v.dos_puntos = tipo == 3 && Bit(b, kDosPuntos);
}

namespace {

// Turns the records of one flight into track points.
class TVueloEnCurso {
 public:
  TVueloEnCurso(const TCabeceraGraviter& c, TVolGPS& track) : track_(track) {
    dia_ = platform::DaysFromCivil(c.anyo, c.mes, c.dia);
    // The header's start time seeds the midnight test, so a flight begun at 23:59 whose first
    // record falls after 0:00 already gets the next day.
    anterior_ms_ = Ms(c.hora * 3600 + c.minuto * 60);
    anterior_hora_ = c.hora;
  }
  ~TVueloEnCurso() {
    for (TPuntVol* p : pendientes_) delete p;
  }

  void Registro(const TValoresGraviter& v, int tipo) {
    if (tipo == 2) return;
    // A previo_seg_ of 0 means that no record has given a point yet. Otherwise the extra point
    // goes halfway: after 36000 s, a record at 36004 s gives points at 36002 and 36004. Without a
    // predecessor the same point is added twice.
    if (v.dos_puntos && previo_seg_ != 0) {
      Punto(v, previo_seg_ + (v.tiempo - previo_seg_) / 2, (previo_lat_ + v.lat) / 2, (previo_lon_ + v.lon) / 2,
            false);
      Punto(v, v.tiempo, v.lat, v.lon, true);
    } else {
      for (int i = v.dos_puntos ? 2 : 1; i > 0; --i) Punto(v, v.tiempo, v.lat, v.lon, true);
    }
  }

  // Points still waiting for a position join the track as they are.
  void Termina() {
    // The slot is emptied before the point is handed over, so the destructor does not delete a
    // point the track holds if a later one throws.
    for (TPuntVol*& p : pendientes_) Anyade(std::exchange(p, nullptr));
    pendientes_.clear();
  }

 private:
  int64_t Ms(int64_t segundos_dia) const { return ((dia_ + dias_extra_) * 86400 + segundos_dia) * 1000; }

  // A point at `segundos` of the day and (lat, lon) in radians; `propios`: the
  // record's own values, which become the previous ones (a halfway point's do not).
  void Punto(const TValoresGraviter& v, int32_t segundos, double lat, double lon, bool propios) {
    auto p = std::make_unique<TPuntVol>();
    p->flags = v.posicion ? 0xFF : static_cast<uint8_t>(0xFF & ~TPuntVol::kFijaPosicion);
    // Longitude comes first, as x, and radians become degrees.
    TPuntoGrados g(lon * 57.295779, lat * 57.295779);
    DString error;
    if (Transforma_Grados_Datum(g, 0, -1, error)) {
      p->posicion.lon = g.x;
      p->posicion.lat = g.y;
    } else {
      p->posicion = TPuntoCoord();
      p->posicion.altitud = -9999.0f;
      // The point is kept when the datum shift fails, but no longer counts as having a position.
      p->flags = static_cast<uint8_t>(p->flags & ~TPuntVol::kFijaPosicion);
    }
    // The running time may pass 86400, so the hour is reduced to the day: 86410 s becomes 0:00:10.
    const int hora = (segundos / 3600) % 24;
    int64_t ms = Ms(hora * 3600 + (segundos / 60) % 60 * 60 + segundos % 60);
    // Past midnight the date moves on, for this point and every later one.
    if (ms < anterior_ms_ && hora < 2 && anterior_hora_ > 22) {
      // Midnight is a step from hour 23 to hour 0 or 1; other steps back in time keep the date. Ms
      // has already run with the old day count, so this point gets its day added by hand and later
      // ones get it through Ms.
      ++dias_extra_;
      ms += 86400000;
    }
    p->Pon_Segundos(static_cast<double>(ms) * 0.001);
    anterior_ms_ = ms;
    anterior_hora_ = hora;
    // Set after the datum step, which may have put -9999 here.
    p->posicion.altitud = static_cast<float>(v.altitud);
    p->Pon_Altitud_Baro(static_cast<float>(v.altitud));
    // The records give km/h and the point takes m/s; the vario below goes from tenths to whole
    // units, 25 becoming 2.5 m/s.
    p->Pon_Velocidad(static_cast<float>(v.velocidad / 3.6));
    p->Pon_Velocidad_Aire(static_cast<float>(v.velocidad_aire / 3.6));
    p->Pon_Rumbo(static_cast<float>(v.rumbo));
    p->vario = static_cast<float>(v.vario * 0.1);
    if (propios) {
      previo_seg_ = v.tiempo;
      previo_lat_ = v.lat;
      previo_lon_ = v.lon;
    }
    // Once a fix has been seen, a point without a position goes straight to the track with its
    // flag cleared.
    if (!v.posicion && !con_posicion_) {
      pendientes_.push_back(p.release());
      return;
    }
    if (v.posicion && !con_posicion_) {
      // The points before the first fix take its position (each keeps its altitude).
      con_posicion_ = true;
      // They go in ahead of the current point to keep the order of the records. Their position
      // flag stays cleared, so a borrowed position can still be told from a measured one.
      for (TPuntVol*& q : pendientes_) {
        q->posicion.lon = p->posicion.lon;
        q->posicion.lat = p->posicion.lat;
        Anyade(std::exchange(q, nullptr));
      }
      pendientes_.clear();
    }
    Anyade(p.release());
  }

  void Anyade(TPuntVol* p) {
    if (!track_.Anyade_Punto(p, false)) Falla("Error Graviter: the track is busy");
  }

  TVolGPS& track_;
  int64_t dia_ = 0, dias_extra_ = 0;
  int64_t anterior_ms_ = 0;
  int anterior_hora_ = 0;
  int32_t previo_seg_ = 0;
  double previo_lat_ = 0.0, previo_lon_ = 0.0;
  bool con_posicion_ = false;
  std::vector<TPuntVol*> pendientes_;
};

// The bytes of a flight as they are taken: the record at the head, then the rest.
class TVentana {
 public:
  TVentana(TFuenteGraviter& f, bool acotado) : fuente_(f), acotado_(acotado) {}
  // At least `n` bytes at the head; false when the source ends first (bounded
  // sources), an error when the port brings nothing.
  bool Asegura(int n) {
    while (Disponibles() < n) {
      // Consumed bytes are dropped only when nothing is left behind them, which avoids moving data
      // after each record.
      if (inicio_ > 0 && inicio_ == bytes_.size()) {
        bytes_.clear();
        inicio_ = 0;
      }
      uint8_t trozo[512];
      const int leidos = fuente_.Lee(trozo, static_cast<int>(sizeof trozo));
      if (leidos <= 0) {
        if (acotado_) return false;
        Falla("Error Graviter 20");
      }
      bytes_.insert(bytes_.end(), trozo, trozo + leidos);
    }
    return true;
  }
  int Disponibles() const { return static_cast<int>(bytes_.size() - inicio_); }
  // The pointer holds until the next Asegura, which may move the buffer, so callers fetch it anew
  // after asking for bytes.
  const uint8_t* Cabeza() const { return bytes_.data() + inicio_; }
  void Consume(int n) { inicio_ += static_cast<size_t>(n); }

 private:
  TFuenteGraviter& fuente_;
  bool acotado_;
  std::vector<uint8_t> bytes_;
  size_t inicio_ = 0;
};

}  // namespace

void Decodifica_Vuelo_Graviter(TFuenteGraviter& fuente, long limite, TVolGPS& track, TEventoGPS* evento,
                               const TCancelacion& cancel) {
  TVentana ventana(fuente, limite >= 0);
  // A bounded flight may only be short of its header through the source's end.
  bool completa = false;
  try {
    // An open source that brings nothing throws inside Asegura; the empty handler turns that into
    // the same header error as a bounded flight that is too short.
    completa = ventana.Asegura(kCabeceraGraviter);
  } catch (const TErrorPr&) {
  }
  if (!completa) Falla("Error Graviter 1");
  const TCabeceraGraviter c = Lee_Cabecera_Graviter(ventana.Cabeza());
  ventana.Consume(kCabeceraGraviter);
  // Checked before the date is used to count days. The fields come from unsigned bytes, so the
  // hour and minute need no lower limit.
  if (c.mes < 1 || c.mes > 12 || c.dia < 1 || c.dia > 31 || c.hora > 23 || c.minuto > 59) {
    DString detalle;
    detalle.Format("date %d/%d/%d %d:%d", c.dia, c.mes, c.anyo, c.hora, c.minuto);
    Falla("Error Graviter 1", detalle.Text());
  }
  Envia_Rango(evento, c.registros);
  TVueloEnCurso vuelo(c, track);
  TValoresGraviter v;
  for (int hechos = 0; hechos < c.registros && cancel.load() == 0; ++hechos) {
    // The flags first, then the whole record; a bounded flight that ends inside a
    // record has no more points.
    int longitud = 0;
    // Asks for one byte more each round until the flags are complete: 2 bytes are enough for most
    // kinds of record, 3 are needed with a position. A bounded source that ends here leaves
    // longitud at 0.
    for (int n = 2; (longitud = Longitud_Registro_Graviter(ventana.Cabeza(), ventana.Disponibles(), c.tipo)) == 0;
         ++n)
      if (!ventana.Asegura(n)) break;
    if (longitud == 0 || !ventana.Asegura(longitud)) break;
    // The whole record is in the window by now, which the decoder relies on since it checks no
    // lengths itself.
    Decodifica_Registro_Graviter(ventana.Cabeza(), c.tipo, v);
    ventana.Consume(longitud);
    vuelo.Registro(v, c.tipo);
    if ((hechos + 1) % 20 == 0) Envia_Paso(evento, hechos + 1, hechos + 1 >= 301 ? kPasoRefresca : 0);
  }
  // Also reached after a cancel or an early end, so a flight that never had a fix still keeps its
  // points.
  vuelo.Termina();
  DString extensiones = "I043639VAR4042IAS4345HDM4648GSP\r\n";
  Lee_Registro_I_IGC(track.extensiones, extensiones.Text(), nullptr);
  track.Recalculate();
}

// ------------------------------------------------------------------ memory dumps

TMemoriaGraviter::TMemoriaGraviter(const uint8_t* imagen, size_t n, uint32_t d) : tamanyo(n), d(d) {
  // d may equal the address just past the image; the whole image is then repeated.
  if (d < kPrimeraDireccion || d > kPrimeraDireccion + n) {
    DString detalle;
    detalle.AppendInt(static_cast<int>(d));
    for (size_t i = 0; i < 6 && i < n; ++i) {
      detalle += ",";
      detalle.AppendInt(imagen[i]);
    }
    LanzaError(TErrorPr::kFailed, "Error Graviter 18 ", detalle.Text());
  }
  const size_t antes = d - kPrimeraDireccion;
  // With 1000 bytes and d at 2000, the 300 bytes before d are repeated, 1300 in all. Address 1750,
  // once wrapped, is read at index 1050, which holds the same byte as index 50.
  bytes.reserve(n + antes);
  bytes.assign(imagen, imagen + n);
  bytes.insert(bytes.end(), imagen, imagen + antes);
}

std::vector<TVueloGraviter> TMemoriaGraviter::Cadena() const {
  std::vector<TVueloGraviter> vuelos;
  // Addresses below d wrapped round the ring: they are read one image further on.
  const auto indice = [&](uint64_t direccion) { return direccion - kPrimeraDireccion; };
  const auto fuera = [&](const char* que, uint64_t direccion) {
    DString detalle = que;
    detalle += " ";
    detalle.AppendInt(static_cast<int>(direccion));
    LanzaError(TErrorPr::kFailed, "Error Graviter 18 ", detalle.Text());
  };
  const auto puntero = [&](uint64_t a) {
    if (indice(a) + 3 > bytes.size()) fuera("pointer at", a);
    const uint8_t* b = bytes.data() + indice(a);
    return static_cast<uint32_t>(b[0] << 16 | b[1] << 8 | b[2]);
  };
  uint64_t a = d;
  // At each address stand 3 bytes, high byte first, with the address where the flight ends and the
  // next pointer begins. From 2000, a pointer to 2600 gives a flight at index 303 of 597 bytes.
  for (uint32_t u = puntero(a); u < kFinCadena; u = puntero(a)) {
    if (u < kPrimeraDireccion) fuera("pointer", u);
    const uint64_t siguiente = u < d ? uint64_t{u} + tamanyo : u;
    // Keeps the unsigned length below from wrapping round. It also moves the chain on by at least
    // 3 bytes a turn, so it cannot loop; a flight of no bytes is accepted.
    if (siguiente < a + 3) {
      DString detalle;
      detalle.Format("%u,%u", static_cast<unsigned>(a), u);
      LanzaError(TErrorPr::kFailed, "Error Graviter 15", detalle.Text());
    }
    if (indice(siguiente) > bytes.size()) fuera("flight end", siguiente);
    if (static_cast<int>(vuelos.size()) >= kMaximoVuelos) LanzaError(TErrorPr::kFailed, "Error Graviter 19");
    vuelos.push_back({indice(a) + 3, siguiente - a - 3});
    a = siguiente;
  }
  return vuelos;
}
