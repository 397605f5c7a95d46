// Brauniger and Flytec flight instruments: $PBR requests, $PBR answers, and flights
// as IGC text. What the instrument said of itself (its firmware version) belongs to
// the link and lives in the port.
#include <algorithm>
#include <memory>
#include <string>

#include "core/filenames.h"
#include "devices/evento_gps.h"
#include "devices/galileo_flujo.h"
#include "devices/protocolos.h"
#include "devices/puerto_com.h"
#include "devices/sentencia_nmea.h"
#include "devices/sentencias_dispositivo.h"
#include "elements/baliza.h"
#include "elements/balizas.h"
#include "elements/ruta.h"
#include "elements/thread_block_elem.h"
#include "platform/folders.h"
#include "services/config.h"
#include "services/fichero.h"
#include "services/idioma.h"
#include "services/registra.h"
#include "tracks/punt_vol.h"
#include "tracks/vol_gps.h"

namespace {

constexpr char kXOFF = 0x13;
constexpr int kEsperaXON = 5000;    // ms the instrument may hold an upload back
constexpr int kTrozoVuelo = 200;    // bytes per read of a flight
constexpr int kEsperaVuelo = 1000;  // ms per read of a flight, and between requests
// A cancelled flight shorter than this is dropped; a longer one is kept, marked.
constexpr size_t kMinimoParcial = 5000;
// Sentences of other kinds the identification passes over before it gives up (an
// NMEA receiver on the port would otherwise keep it talking for ever).
constexpr int kMaxAjenas = 20;

struct TEstadoGalileo : TEstadoEnlace {
  DString version;  // the firmware version text of the last identification
};

[[noreturn]] void Cancelado() { LanzaError(TErrorPr::kFailed, LanguageText("Comunicaciones", 8).Text()); }

void Estado(TEventoGPS* evento, const char* texto) { Envia_Texto(evento, MSG_COMM_AUTODETECCION, texto); }

// A request with `vacios` empty fields (or the one field given).
void Pide(TPuertoCom& puerto, const char* tipo, int vacios = 1, const char* campo = nullptr, bool espera = false) {
  TSentenciaNMEA s(tipo, TSentenciaNMEA::kBrauniger);
  if (campo != nullptr) s.Anyade_Campo(campo);
  for (int i = 0; i < vacios; ++i) s.Anyade_Campo("");
  DString texto;
  s.Genera(texto);
  TProtocoloGalileo::Envia_Sentencia_PBR(puerto, texto, espera);
}

// The next line of the instrument, read and counted by the protocol's dialogue
// reader; with `reintenta`, once more when it holds no sentence start; with
// `lanza`, silence throws. False when the instrument is silent.
bool Lee(const TProtocoloGalileo& protocolo, TPuertoCom& puerto, std::string& linea, bool reintenta, bool lanza,
         int vacias) {
  return protocolo.Lee_Linea_NMEA(puerto, linea, reintenta, lanza, vacias) >= 0;
}

// Parses a received line (its parse error is thrown).
void Analiza(const std::string& linea, TSentenciaNMEA& s) {
  TErrorPr error;
  if (!s.Lee(linea.c_str(), error)) LanzaError(error);
}

// The flight text goes beside the program's other per-user files, never to a shared
// or working folder, and replaces the old one only once it is whole.
void Guarda_Copia_Vuelo(const std::string& texto) {
  const std::string ruta = platform::UserFolder() + "galileo.igc";
  TFicheroQJX f;
  if (!f.Abre(ruta.c_str(), TFicheroQJX::kWrite | TFicheroQJX::kBinary | TFicheroQJX::kSafeSave)) return;
  f.WriteBlock(texto.data(), static_cast<int64_t>(texto.size()));
  f.Close();  // a copy for the user: its failure does not fail the download
}

// The flight read from the text takes the place of the track's points; the points
// join it under its lock.
void Pon_Vuelo(TVolGPS& track, TVolGPS& leido) {
  {
    TThreadBlockElem cerrojo(&track, true);
    if (!cerrojo) LanzaError(TErrorPr::kFailed, "The track is in use; the flight could not be stored");
    track.Borra_Puntos([](int) { return true; });
  }
  track.Copia_Datos(leido, 0, -1);
  for (int i = 0; i < leido.puntos.Count(); ++i)
    if (!track.Anyade_Punto(new TPuntVol(leido.puntos[i]), false))
      LanzaError(TErrorPr::kFailed, "The track stayed locked; the flight could not be stored");
}

}  // namespace

void TProtocoloGalileo::Envia_Sentencia_PBR(TPuertoCom& puerto, const DString& texto, bool espera) {
  puerto.Write(texto.Text(), texto.Length());
  if (!espera) return;
  char c = 0;
  const int n = puerto.ReadAvailable(Config().Comm_TimeWait_Galileo.Value(), &c, 1, false);
  if (n == 1 && c == kXOFF) puerto.ReadAvailable(kEsperaXON, &c, 1, false);
}

int TProtocoloGalileo::ConectaP(TEventoGPS* evento, TPuertoCom& puerto, DString& identificacion,
                                const TCancelacion& cancel, void* contexto, int orden, DString& texto2,
                                DString& texto3, DString& texto4, int persiste, TErrorPr& error) {
  return TProtocolo::ConectaP(evento, puerto, identificacion, cancel, contexto, orden, texto2, texto3, texto4,
                              persiste, error);
}

void TProtocoloGalileo::Identifica(TEventoGPS* evento, DString& identificacion, TPuertoCom& puerto, void*,
                                   const TCancelacion& cancel, int persiste, DString& texto2, DString& texto3,
                                   DString&, int) {
  Pide(puerto, "SNP");
  for (int i = 0; i <= kMaxAjenas && cancel.load() == 0; ++i) {
    std::string linea;
    Lee(*this, puerto, linea, i == 0, true, persiste != 0 ? 8 : 1);
    TSentenciaNMEA s;
    Analiza(linea, s);
    if (s.address != "PBRSNP" || s.Checksum_Erroneo()) {
      Estado(evento, LanguageText("Comunicaciones", 4).Text());
      continue;
    }
    if (s.Campo_Es(1, "GALILEO")) identificacion = "Brauniger Compeo ";
    else if (s.Campo_Es(1, "5030")) identificacion = "Flytech 5030 ";
    else identificacion = DString(s.Campo(1)) + " ";
    if (s.Num_Campos() < 5) LanzaError(TErrorPr::kFailed, "Error Galileo-2", s.raw_text.Text());
    texto3 = s.Campo(2);
    texto2 = s.Campo(3);
    auto estado = std::make_unique<TEstadoGalileo>();
    estado->version = s.Campo(4);
    identificacion += estado->version;
    puerto.estado_enlace = std::move(estado);
    return;
  }
}

void TProtocoloGalileo::Descarga_Tracks(TEventoGPS* evento, VectorI<TVolGPS>& tracks, TPuertoCom& puerto,
                                        const TCancelacion& cancel) {
  Descarga_Tracks_Elegido(evento, tracks, puerto, cancel, 0, -1);
}

void TProtocoloGalileo::Descarga_Tracks_Elegido(TEventoGPS* evento, VectorI<TVolGPS>& tracks, TPuertoCom& puerto,
                                                const TCancelacion& cancel, uint8_t, int eleccion) {
  Envia_Rango(evento, -1);
  // Some firmware versions count their flights from the other end, but the
  // protocol never tells how many flights there are: the number goes as chosen.
  DString numero;
  if (eleccion >= 0) numero.Format("%02d", eleccion);
  const auto pide_vuelo = [&] {
    if (eleccion < 0) Pide(puerto, "IGC");
    else Pide(puerto, "TR", 0, numero.Text());
  };
  puerto.lector_nmea.Vacia();
  pide_vuelo();
  Pausa_Cancelable(kEsperaVuelo, cancel);
  Estado(evento, LanguageText("Comunicaciones", 9).Text());

  TFiltroFlujo filtro;
  char buf[kTrozoVuelo];
  while (cancel.load() == 0) {
    const int n = puerto.ReadAvailable(kEsperaVuelo, buf, kTrozoVuelo, false);
    if (n < 0) LanzaError(TErrorPr::kFailed, LanguageText("Comunicaciones", 1).Text());
    if (n > 0) {
      filtro.Anyade(buf, static_cast<size_t>(n));
      Envia_Paso(evento, -1);
      continue;
    }
    if (!filtro.Texto().empty() || eleccion >= 0) break;
    // No flight in memory yet: the instrument is asked again until one comes.
    if (!Pausa_Cancelable(kEsperaVuelo, cancel)) break;
    pide_vuelo();
  }
  const std::string& texto = filtro.Texto();
  const bool parcial = cancel.load() != 0;
  if (parcial && texto.size() < kMinimoParcial) Cancelado();

  Estado(evento, "Finished. Reading the IGC data...");
  Guarda_Copia_Vuelo(texto);
  if (tracks.Count() == 0) tracks.Insert(new TVolGPS(nullptr), -1);
  TVolGPS& track = *tracks.At(0);
  TVolGPS leido(nullptr);
  DString error;
  if (!Lee_Vuelo_Instrumento(texto, parcial, leido, error)) LanzaError(TErrorPr::kFailed, error.Text());
  if (parcial) {
    leido.descripcion.Format("Incomplete flight: the download was cancelled after %d characters",
                             static_cast<int>(texto.size()));
    Estado(evento, leido.descripcion.Text());
  }
  Pon_Vuelo(track, leido);
  track.Recalculate();
}

void TProtocoloGalileo::Descarga_Balizas(TEventoGPS* evento, TBalizas& balizas, TPuertoCom& puerto,
                                         const TCancelacion& cancel) {
  Envia_Rango(evento, -1);
  Pide(puerto, "WPS");
  while (cancel.load() == 0) {
    std::string linea;
    if (!Lee(*this, puerto, linea, false, false, 2)) return;  // the instrument has nothing more to say
    TSentenciaNMEA s;
    Analiza(linea, s);
    if (s.address != "PBRWPS" || s.Checksum_Erroneo()) continue;
    auto b = std::make_unique<TBaliza>();
    Lee_WPR(s, *b);
    b->comentario.Trim();
    balizas.Anyade_Baliza(b.release(), -1, true);
    Envia_Paso(evento, -1);
  }
  Cancelado();
}

void TProtocoloGalileo::Descarga_Rutas(TEventoGPS* evento, VectorI<TRuta>& rutas, TPuertoCom& puerto,
                                       const TCancelacion& cancel) {
  TBalizas balizas;
  Descarga_Balizas(evento, balizas, puerto, cancel);
  Envia_Rango(evento, 100);
  Pide(puerto, "RTS");
  const int primera = rutas.Count();
  TRuta* actual = nullptr;
  for (bool primera_lectura = true; cancel.load() == 0; primera_lectura = false) {
    std::string linea;
    if (!Lee(*this, puerto, linea, primera_lectura, false, 2)) break;
    TSentenciaNMEA s;
    Analiza(linea, s);
    if (s.address != "PBRRTS" || s.Checksum_Erroneo()) continue;
    if (s.Num_Campos() < 5) LanzaError(TErrorPr::kFailed, "Error Galileo-4", s.raw_text.Text());
    DString nombre(s.Campo(4));
    nombre.Trim();
    if (s.Campo_Int(3) == 0) {
      auto ruta = std::make_unique<TRuta>();
      ruta->Pon_Nombre(nombre.Text());
      ruta->numero_ruta = static_cast<uint8_t>(s.Campo_Int(1));
      actual = ruta.get();
      rutas.Insert(ruta.release(), -1);
    } else if (actual != nullptr) {
      // Every stored waypoint of that name: the instrument may hold it twice.
      for (int i = 0; i < balizas.Num_Balizas(); ++i) {
        DString propio = balizas.Retorna_Baliza(i)->nombre;
        propio.Trim();
        if (propio != nombre) continue;
        auto copia = std::make_unique<TBaliza>();
        copia->Copia(*balizas.Retorna_Baliza(i));
        actual->Anyade_Baliza(copia.release(), -1, true);
      }
    }
    Envia_Paso(evento, -1);
  }
  if (cancel.load() != 0) Cancelado();
  for (int i = rutas.Count() - 1; i >= primera; --i)
    if (rutas.At(i)->Num_Balizas() == 0) rutas.RemoveAt(i);
}

void TProtocoloGalileo::Envia_Balizas(TEventoGPS* evento, TBalizas& balizas, TPuertoCom& puerto,
                                      const TCancelacion& cancel) {
  Envia_Rango(evento, balizas.Num_Balizas());
  for (int i = 0; i < balizas.Num_Balizas(); ++i) {
    if (cancel.load() != 0) Cancelado();
    DString texto;
    Genera_WPR(*balizas.Retorna_Baliza(i), texto);
    Envia_Sentencia_PBR(puerto, texto, true);
    Envia_Paso(evento, -1);
  }
}

void TProtocoloGalileo::Envia_Rutas(TEventoGPS* evento, TRuta& ruta, TPuertoCom& puerto,
                                    const TCancelacion& cancel) {
  const int n = ruta.Num_Balizas();
  Envia_Rango(evento, 2 * n + 1);
  for (int i = 0; i < n; ++i) {
    if (cancel.load() != 0) Cancelado();
    DString texto;
    Genera_WPR(*ruta.Retorna_Baliza(i), texto);
    Envia_Sentencia_PBR(puerto, texto, true);
    Envia_Paso(evento, -1);
  }
  DString texto;
  Genera_RTR_Cabecera(FileTitleOf(ruta.Nombre().Text()).Text(), ruta.numero_ruta, n, texto);
  Envia_Sentencia_PBR(puerto, texto, true);
  Envia_Paso(evento, -1);
  for (int i = 0; i < n; ++i) {
    Genera_RTR_Punto(*ruta.Retorna_Baliza(i), ruta.numero_ruta, n, i + 1, texto);
    Envia_Sentencia_PBR(puerto, texto, true);
    Envia_Paso(evento, -1);
    if (!Pausa_Cancelable(200, cancel)) Cancelado();
  }
}

void TProtocoloGalileo::Envia_Tracks(TEventoGPS*, VectorI<TVolGPS>&, TPuertoCom&, const TCancelacion&) {
  LanzaError(TErrorPr::kNotOffered, "It is not possible to send tracks to this GPS.");
}

void TProtocoloGalileo::Apaga_Dispositivo(TPuertoCom&) { LanzaError(TErrorPr::kNotOffered, "NOP"); }

namespace {

void Borra(const TProtocoloGalileo& protocolo, TPuertoCom& puerto, const char* tipo) {
  Pide(puerto, tipo, 2, nullptr, true);
  std::string respuesta;
  Lee(protocolo, puerto, respuesta, false, false, 2);
}

}  // namespace

void TProtocoloGalileo::Borra_Balizas(TPuertoCom& puerto) { Borra(*this, puerto, "WPX"); }
void TProtocoloGalileo::Borra_Rutas(TPuertoCom& puerto) { Borra(*this, puerto, "RTX"); }

int TProtocoloGalileo::Texto_Instrucciones(const TPuertoCom*, int orden, DString& texto) const {
  texto = LanguageText("Comunicaciones", 10);
  texto += "\r\n";
  if (orden == 2 || orden == 20) texto += LanguageText("Comunicaciones", 11);
  return 1;
}
