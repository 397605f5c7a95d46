// The Digifly instruments' dialogue: one-letter commands, the identification line,
// the last flight and the whole flight memory.
#include <algorithm>
#include <string>
#include <vector>

#include "devices/evento_gps.h"
#include "devices/graviter.h"
#include "devices/protocolos.h"
#include "devices/puerto_com.h"
#include "platform/codepage.h"
#include "platform/folders.h"
#include "services/fichero.h"
#include "services/idioma.h"
#include "services/registra.h"
#include "tracks/vol_gps.h"

namespace {

// The model the instrument named, per link.
class TEstadoGraviter : public TEstadoEnlace {
 public:
  // The identification as Identifica cut it, which may keep trailing spaces.
  DString modelo;
  int tipo = 0;  // 1 "DIGIFLY RUNNER", 2 "DIGIFLY FLYER", 0 another
};

// Returns the port's state, creating it when there is none or when another protocol left its own
// there: the cast gives null in both cases. A new state has tipo 0, so until Identifica has run
// the instrument is treated as "another".
TEstadoGraviter& Estado(TPuertoCom& puerto) {
  auto* e = dynamic_cast<TEstadoGraviter*>(puerto.estado_enlace.get());
  if (e == nullptr) {
    auto nuevo = std::make_unique<TEstadoGraviter>();
    e = nuevo.get();
    puerto.estado_enlace = std::move(nuevo);
  }
  return *e;
}

DString Comunicaciones(int n) { return LanguageText("Comunicaciones", n); }
[[noreturn]] void Cancelado() { LanzaError(TErrorPr::kNotOffered, Comunicaciones(8).Text()); }
// An empty detail is passed on as null, so callers can hand over what they read without testing
// it.
[[noreturn]] void Falla(const char* texto, const std::string& detalle = {}) {
  LanzaError(TErrorPr::kFailed, texto, detalle.empty() ? nullptr : detalle.c_str());
}
[[noreturn]] void No_Admitida() { LanzaError(TErrorPr::kNotOffered, "NOP"); }

// Up to `n` bytes in one timed read; what came.
std::string Lee(TPuertoCom& puerto, int ms, int n) {
  // The length comes from the read's result and not from a terminator, so zero bytes in binary
  // data survive. A time-out and a failed read both give an empty string.
  DString r;
  const int leidos = puerto.Read(ms, r, n, true);
  return leidos > 0 ? std::string(r.Text(), static_cast<size_t>(leidos)) : std::string();
}

// Feeds the flight decoder straight from the link. Negative results become 0, so the decoder sees
// a failed read as no data. The port is only referenced and must outlive the source.
class TFuentePuerto : public TFuenteGraviter {
 public:
  TFuentePuerto(TPuertoCom& p, int ms) : puerto_(p), ms_(ms) {}
  int Lee(uint8_t* destino, int maximo) override {
    return std::max(0, puerto_.ReadAvailable(ms_, reinterpret_cast<char*>(destino), maximo, true));
  }

 private:
  TPuertoCom& puerto_;
  int ms_;
};

// Feeds the same decoder from bytes already received. It does not own them, so the buffer must
// outlive it. Ten bytes asked for in fours come out as 4, 4, 2 and then 0.
class TFuenteMemoria : public TFuenteGraviter {
 public:
  TFuenteMemoria(const uint8_t* b, size_t n) : b_(b), n_(n) {}
  int Lee(uint8_t* destino, int maximo) override {
    const size_t k = std::min(n_ - hecho_, static_cast<size_t>(maximo));
    std::copy(b_ + hecho_, b_ + hecho_ + k, destino);
    hecho_ += k;
    return static_cast<int>(k);
  }

 private:
  const uint8_t* b_;
  size_t n_, hecho_ = 0;
};

// The dump as it arrived, kept where only this user can reach it: 'y', the write
// address, then the bytes. A failed save is logged; the download goes on.
void Guarda_Volcado(const uint8_t d[3], const std::vector<uint8_t>& volcado) {
  const std::string ruta =
      platform::UserFolder() + TProtocoloGraviter::kFicheroVolcado;
  TFicheroQJX f;
  // The mode applies when the file is created, so it has to be set before Abre.
  f.SetCreationMode(0600);
  bool ok = f.Abre(ruta.c_str(), TFicheroQJX::kWrite | TFicheroQJX::kBinary | TFicheroQJX::kSafeSave);
  if (ok) {
    const uint8_t y = 'y';
    f.WriteBlock(&y, 1);
    f.WriteBlock(d, 3);
    f.WriteBlock(volcado.data(), static_cast<int64_t>(volcado.size()));
    ok = f.Close();
  }
  if (!ok) {
    DString m = "Digifly: could not save ";
    m += ruta.c_str();
    ProgramLog().Write(m.Text(), true);
  }
}

void Ultimo_Vuelo(TEventoGPS* evento, VectorI<TVolGPS>& tracks, TPuertoCom& puerto, const TCancelacion& cancel,
                  int ms) {
  // Leftover bytes would be taken for the echo, so the input is emptied before the command goes
  // out.
  puerto.Purge(true);
  puerto.Write("z", 1);
  const std::string eco = Lee(puerto, ms, 1);
  if (eco.empty()) Falla("Error Graviter 9", eco);
  if (tracks.Count() == 0) tracks.Insert(new TVolGPS(nullptr));
  TFuentePuerto fuente(puerto, ms);
  // The length is passed as -1 because the flight is decoded while it arrives and its size is not
  // known beforehand.
  Decodifica_Vuelo_Graviter(fuente, -1, *tracks.At(0), evento, cancel);
}

// Downloads the whole memory first, checks it, and only then decodes flights, so a broken transfer
// leaves the tracks untouched. The reply is an echoed 'y', a three-byte write address, the data
// and a four-byte trailer.
void Memoria(TEventoGPS* evento, VectorI<TVolGPS>& tracks, TPuertoCom& puerto, const TCancelacion& cancel,
             uint8_t un_track_por_vuelo, int tipo, int ms) {
  puerto.Purge(true);
  puerto.Write("y", 1);
  const std::string eco = Lee(puerto, ms, 1);
  if (eco.empty()) Falla("Error Graviter 5");
  // The cast keeps the reported code positive: a byte 0xF9 shows as 249, not as -7 where char is
  // signed.
  if (eco[0] != 'y') Falla("Error Graviter 6", std::to_string(static_cast<uint8_t>(eco[0])));
  std::string direccion;
  // The address may arrive in pieces, and each read asks only for what is missing: after one byte,
  // the next asks for two. An empty read ends the wait.
  for (std::string r; direccion.size() < 3 && !(r = Lee(puerto, ms, 3 - static_cast<int>(direccion.size()))).empty();)
    direccion += r;
  if (direccion.size() < 3) Falla("Error Graviter 7");
  const uint8_t d[3] = {static_cast<uint8_t>(direccion[0]), static_cast<uint8_t>(direccion[1]),
                        static_cast<uint8_t>(direccion[2])};

  // An upper limit, trailer included. A dump that falls silent earlier is still accepted if its
  // trailer is in place.
  const int esperado = tipo == 1 ? 64000 : 132000;
  Envia_Rango(evento, esperado);
  std::vector<uint8_t> volcado;
  volcado.reserve(static_cast<size_t>(esperado));
  int ultimo = 0, trozo = 0;
  while (static_cast<int>(volcado.size()) < esperado && cancel.load() == 0) {
    // The last read is cut to what remains, so nothing past the limit is taken. Full reads of 500
    // make 128 for 64000 bytes and 264 for 132000.
    trozo = std::min(500, esperado - static_cast<int>(volcado.size()));
    const std::string r = Lee(puerto, ms, trozo);
    ultimo = static_cast<int>(r.size());
    if (r.empty()) break;
    volcado.insert(volcado.end(), r.begin(), r.end());
    Envia_Paso(evento, static_cast<int>(volcado.size()), kPasoRefresca);
  }
  // Tested before the trailer, since a cancelled dump is cut short and would be reported as a
  // damaged one.
  if (cancel.load() != 0) Cancelado();
  const size_t n = volcado.size();
  // The trailer starts with '*' and the checksum follows it: with n = 64000 they sit at 63996 and
  // 63997. The size test must come first, because n is unsigned and n - 4 would wrap.
  if (n < 4 || volcado[n - 4] != '*') {
    const std::string detalle = " n=" + std::to_string(ultimo) + " lb=" + std::to_string(n) +
                                " f=" + std::to_string(trozo);
    Falla("Error Graviter 17 ", detalle);
  }
  // The checksum is the XOR of the address and every byte before the '*'. An address of 01 02 04
  // starts it at 07, and a data byte 07 then brings it to 00. Writing i + 4 < n avoids an unsigned
  // subtraction.
  uint8_t suma = d[0] ^ d[1] ^ d[2];
  for (size_t i = 0; i + 4 < n; ++i) suma ^= volcado[i];
  // Kept before the verdict, so that a damaged dump can be looked at.
  Guarda_Volcado(d, volcado);
  if (suma != volcado[n - 3])
    Falla("Error Graviter 14", " (checksum  " + std::to_string(suma) + "," + std::to_string(volcado[n - 3]) + ")");

  // The address comes with its high byte first: 01 02 03 gives 0x010203, or 66051.
  const uint32_t escritura = uint32_t{d[0]} << 16 | uint32_t{d[1]} << 8 | d[2];
  // The trailer is left out, so its bytes cannot be read as flight data.
  const TMemoriaGraviter memoria(volcado.data(), n - 4, escritura);
  Envia_Texto(evento, MSG_COMM_AUTODETECCION, "pas1");
  Envia_Texto(evento, MSG_COMM_AUTODETECCION, "pas2");
  const std::vector<TVueloGraviter> vuelos = memoria.Cadena();
  Envia_Texto(evento, MSG_COMM_AUTODETECCION, "pas3");
  if (tracks.Count() == 0) tracks.Insert(new TVolGPS(nullptr));
  int indice = 0;
  for (const TVueloGraviter& v : vuelos) {
    if (cancel.load() != 0) Cancelado();
    Envia_Texto(evento, MSG_COMM_AUTODETECCION, "pas4");
    // Tracks already in the list are reused before new ones are added: one track and three flights
    // make two insertions. When un_track_por_vuelo is 0, indice stays at 0 and every flight is
    // decoded into the first track.
    if (un_track_por_vuelo && tracks.Count() <= indice) {
      auto* t = new TVolGPS(nullptr);
      t->Pon_Color_Nuevo();
      tracks.Insert(t);
    }
    TVolGPS& track = *tracks.At(indice);
    track.Pon_Valores_Defecto();
    Envia_Texto(evento, MSG_COMM_AUTODETECCION, "pas6");
    // A flight's start is an offset into memoria.bytes, not into volcado, so memoria has to live
    // until the loop ends.
    TFuenteMemoria fuente(memoria.bytes.data() + v.inicio, v.longitud);
    Decodifica_Vuelo_Graviter(fuente, static_cast<long>(v.longitud), track, evento, cancel);
    if (un_track_por_vuelo) ++indice;
  }
}

}  // namespace

int TProtocoloGraviter::ConectaP(TEventoGPS* evento, TPuertoCom& puerto, DString& identificacion,
                                 const TCancelacion& cancel, void* contexto, int orden, DString& texto2,
                                 DString& texto3, DString& texto4, int persiste, TErrorPr& error) {
  return TProtocolo::ConectaP(evento, puerto, identificacion, cancel, contexto, orden, texto2, texto3, texto4,
                              persiste, error);
}

// Asks with "V" until a long enough line comes. With a persiste of 0 the first short answer
// throws, which the auto-detection takes as a failed trial; otherwise only an answer, a cancel or
// an error from the port ends the loop.
void TProtocoloGraviter::Identifica(TEventoGPS*, DString& identificacion, TPuertoCom& puerto, void*,
                                    const TCancelacion& cancel, int persiste, DString& texto2, DString& texto3,
                                    DString&, int) {
  std::string linea;
  for (;;) {
    if (cancel.load() != 0) Cancelado();
    DString r;
    const int n = puerto.Transact("V", r, 1000, 1, -1);
    // A negative result would become a huge length when converted to size_t.
    linea.assign(r.Text(), static_cast<size_t>(std::max(n, 0)));
    // Shorter answers are not the identification line.
    if (linea.size() > 41) break;
    if (!persiste) Falla("Error Graviter 4", linea);
  }
  // The length test above guarantees that column 31 exists. It is the space between the field at
  // columns 26 to 30 and the text from column 32 on.
  if (linea[31] != ' ') Falla("Error Graviter 10", linea);
  linea = linea.substr(0, linea.find('\r'));
  linea = linea.substr(0, linea.find('\n'));
  const auto parte = [&](size_t desde, size_t n) {
    // Cutting at the line end may have left fewer columns than were received, and substr throws
    // when its start lies past the end.
    return desde < linea.size() ? linea.substr(desde, n) : std::string();
  };
  texto3 = parte(32, std::string::npos).c_str();
  texto2 = parte(26, 5).c_str();
  // The model takes 25 columns, or 26 when column 25 holds something other than a space.
  const std::string id = parte(0, linea.size() > 25 && linea[25] != ' ' ? 26 : 25);
  TEstadoGraviter& e = Estado(puerto);
  e.modelo = id.c_str();
  // Searching backwards from position 0 can match only at the start, so this is a prefix test:
  // "DIGIFLY RUNNER X" gives 1.
  e.tipo = id.rfind("DIGIFLY RUNNER", 0) == 0 ? 1 : id.rfind("DIGIFLY FLYER", 0) == 0 ? 2 : 0;
  identificacion = e.modelo;
}

void TProtocoloGraviter::Lista_Tracks(TPuertoCom& puerto, TVectorTracksDisp& lista) {
  lista.RemoveAll();
  // Only instruments of type 0 offer a choice. The keys are what Descarga_Tracks_Elegido receives:
  // 1 for the last flight, 0 for the whole memory.
  if (Estado(puerto).tipo != 0) return;
  const int claves[2][2] = {{22, 1}, {23, 0}};
  for (const auto& c : claves) {
    auto* t = new TTracksDisp;
    t->texto = Comunicaciones(c[0]);
    t->clave = c[1];
    lista.Insert(t);
  }
}

void TProtocoloGraviter::Descarga_Tracks_Elegido(TEventoGPS* evento, VectorI<TVolGPS>& tracks, TPuertoCom& puerto,
                                                 const TCancelacion& cancel, uint8_t flag, int eleccion) {
  const int tipo = Estado(puerto).tipo;
  // The model keeps no flights to give: say so rather than end with nothing.
  if (tipo == 2) No_Admitida();
  Envia_Rango(evento, Tamanyo_Track_Esperado());
  // Any key but 0 means the last flight, including the -1 that Descarga_Tracks passes.
  if (eleccion != 0) Ultimo_Vuelo(evento, tracks, puerto, cancel, binary_timeout);
  else Memoria(evento, tracks, puerto, cancel, flag, tipo, binary_timeout);
}

void TProtocoloGraviter::Descarga_Tracks(TEventoGPS* evento, VectorI<TVolGPS>& tracks, TPuertoCom& puerto,
                                         const TCancelacion& cancel) {
  Descarga_Tracks_Elegido(evento, tracks, puerto, cancel, 0, -1);
}

// Waypoints, routes and switching off are refused before the port is touched.
void TProtocoloGraviter::Envia_Balizas(TEventoGPS*, TBalizas&, TPuertoCom&, const TCancelacion&) { No_Admitida(); }
void TProtocoloGraviter::Descarga_Balizas(TEventoGPS*, TBalizas&, TPuertoCom&, const TCancelacion&) {
  No_Admitida();
}
void TProtocoloGraviter::Envia_Rutas(TEventoGPS*, TRuta&, TPuertoCom&, const TCancelacion&) { No_Admitida(); }
void TProtocoloGraviter::Descarga_Rutas(TEventoGPS*, VectorI<TRuta>&, TPuertoCom&, const TCancelacion&) {
  No_Admitida();
}
void TProtocoloGraviter::Apaga_Dispositivo(TPuertoCom&) { No_Admitida(); }
