// MLR receivers and the track loggers that share their "$PMLR" commands: the NMEA
// dialogues, the binary transfers at a higher baud, and the loggers' commands.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

#include "devices/descarga_util.h"
#include "devices/evento_gps.h"
#include "devices/mlr_paquetes.h"
#include "devices/protocolos.h"
#include "devices/puerto_com.h"
#include "devices/sentencia_nmea.h"
#include "devices/sentencias_dispositivo.h"
#include "elements/baliza.h"
#include "elements/balizas.h"
#include "elements/ruta.h"
#include "platform/clock.h"
#include "services/config.h"
#include "services/idioma.h"
#include "services/registra.h"
#include "tracks/punt_vol.h"
#include "tracks/vol_gps.h"

namespace {

constexpr const char* kModoNMEA = "$PMLR,06,00,02A9\r\n";
constexpr const char* kIdentifica = "$PMLR,26,01,01,0339\r\n";
constexpr const char* kBorra = "$PMLR,99,00,02B5\r\n";
// Every binary read waits this long for its bytes.
constexpr int kEsperaBinaria = 3000;
// A track-point count query is answered among at most this many other lines.
constexpr int kMaxLineasRespuesta = 100;
// The firmware whose binary times are on the GPS scale.
constexpr const char* kFirmwareHoraGPS = "MLR  SP24XC 2.70  VL1  21/01/02   VOL LIBRE";

struct SentenciaBaudios {
  int baudios;
  const char* sentencia;
};
// The checksum of the 4800-baud sentence is the receivers' own, not the sum.
constexpr SentenciaBaudios kTransferenciaTrack[] = {{19200, "$PMLR,24,02,0100,0398\r\n"},
                                                    {38400, "$PMLR,24,02,0101,0399\r\n"},
                                                    {57600, "$PMLR,24,02,0102,039A\r\n"},
                                                    {115200, "$PMLR,24,02,0103,039B\r\n"},
                                                    {4800, "$PMLR,24,02,0110,0388\r\n"}};
constexpr SentenciaBaudios kTransferenciaBalizas[] = {{19200, "$PMLR,24,02,0300,039A\r\n"},
                                                      {38400, "$PMLR,24,02,0301,039B\r\n"}};

DString Comunicaciones(int n) { return LanguageText("Comunicaciones", n); }


void Escribe(TPuertoCom& puerto, const DString& texto) { puerto.Write(texto.Text(), texto.Length()); }
void Escribe(TPuertoCom& puerto, const char* texto) { puerto.Write(texto, static_cast<int>(std::strlen(texto))); }

void Duerme(int ms) { platform::SleepMillis(static_cast<uint32_t>(ms)); }


const char* Sentencia_De(const SentenciaBaudios* tabla, size_t n, int baudios) {
  for (size_t i = 0; i < n; ++i)
    if (tabla[i].baudios == baudios) return tabla[i].sentencia;
  return nullptr;
}

// A reply that is not the one asked for: the language's message, with which
// check failed and what came as the detail.
[[noreturn]] void Respuesta_No_Entendida(const char* codigo, const std::string& detalle) {
  LanzaError(TErrorPr::kFailed, Comunicaciones(153).Text(), (std::string(codigo) + ": " + detalle).c_str());
}

// Parses a line; a line that is no sentence raises the parser's error.
void Analiza(const std::string& linea, TSentenciaNMEA& s) {
  TErrorPr error;
  if (!s.Lee(linea.c_str(), error)) LanzaError(error);
}



// Sets the port to the transfer baud; the milliseconds it took.
int Cambia_Baudios_Transferencia(TPuertoCom& puerto, int baudios) {
  const uint64_t t0 = platform::MonotonicMillis();
  if (baudios != 4800) {
    puerto.SetBaudRate(baudios);
    puerto.Escape(5);
  }
  puerto.Purge(false);
  puerto.lector_nmea.Vacia();
  return static_cast<int>(platform::MonotonicMillis() - t0);
}

// The port at the transfer baud as the source of packet bytes.
class FuentePuerto : public TFuenteMLR {
 public:
  FuentePuerto(TPuertoCom& puerto, const TCancelacion& cancel) : puerto_(puerto), cancel_(cancel) {}
  int Lee(uint8_t* destino, int n) override {
    const uint64_t limite = platform::MonotonicMillis() + kEsperaBinaria;
    int hay = 0;
    while (hay < n) {
      const uint64_t ahora = platform::MonotonicMillis();
      if (ahora >= limite) break;
      const int r = puerto_.ReadAvailable(static_cast<int>(limite - ahora), reinterpret_cast<char*>(destino) + hay,
                                          n - hay, true);
      if (r <= 0) break;
      hay += r;
    }
    return hay;
  }
  bool Cancelado() const override { return cancel_.load() != 0; }

 private:
  TPuertoCom& puerto_;
  const TCancelacion& cancel_;
};

// The start of a stored track: yymmddhhmmss.
bool Doce_Cifras(const char* t) {
  for (int i = 0; i < 12; ++i)
    if (t[i] < '0' || t[i] > '9') return false;
  return true;
}

DString Estado(int entrada, const char* clase, int ms) {
  DString t = Comunicaciones(entrada);
  t += clase;
  t.AppendInt(ms);
  return t;
}

// Runs a binary transfer; whatever happens, the receiver is put back into NMEA mode
// before the transfer's own failure goes on.
template <class F>
void En_Modo_Binario(const TProtocolo_MLR_Nmea& protocolo, TPuertoCom& puerto, F&& transferencia) {
  try {
    transferencia();
  } catch (...) {
    try {
      protocolo.Modo_NMEA(puerto);
    } catch (...) {
      // The transfer's own failure is the one reported.
    }
    throw;
  }
  protocolo.Modo_NMEA(puerto);
}

// Sends the transfer command of the port's rate (adjusted by the class) and switches
// to that rate; the status line tells how long the switch took.
void Pide_Transferencia(TEventoGPS* evento, TPuertoCom& puerto, int baudios, const SentenciaBaudios* tabla,
                        size_t n, const char* clase) {
  const char* orden = Sentencia_De(tabla, n, baudios);
  if (orden == nullptr) {
    DString velocidad;
    velocidad.AppendInt(baudios);
    LanzaError(TErrorPr::kFailed, FormatLanguageText(Comunicaciones(154).Text(), velocidad.Text()).Text(), "MLR-13");
  }
  Escribe(puerto, orden);
  Duerme(100);
  puerto.lector_nmea.Vacia();
  const int ms = Cambia_Baudios_Transferencia(puerto, baudios);
  Envia_Texto(evento, MSG_COMM_AUTODETECCION, Estado(41, clase, ms).Text());
}

}  // namespace

// ---------------------------------------------------------------- NMEA mode

int TProtocolo_MLR_Nmea::ConectaP(TEventoGPS* evento, TPuertoCom& puerto, DString& identificacion,
                                  const TCancelacion& cancel, void* contexto, int orden, DString& texto2,
                                  DString& texto3, DString& texto4, int persiste, TErrorPr& error) {
  return TProtocolo::ConectaP(evento, puerto, identificacion, cancel, contexto, orden, texto2, texto3, texto4, persiste,
                              error);
}

void TProtocolo_MLR_Nmea::Modo_NMEA(TPuertoCom& puerto) const {
  const int baudios = Baudios_Forzados(&puerto, 0);
  if (puerto.BaudRate() != baudios) {
    puerto.SetBaudRate(baudios);
    puerto.Escape(5);
    Duerme(100);
  }
  Escribe(puerto, kModoNMEA);
  Duerme(150);
  puerto.Purge(false);
  puerto.lector_nmea.Vacia();
}

void TProtocolo_MLR_Nmea::Siguiente_WPL(TPuertoCom& puerto, const TCancelacion& cancel, std::string& linea,
                                        TSentenciaNMEA& s) const {
  for (;;) {
    if (cancel.load() != 0) Lanza_Cancelado();
    Lee_Linea_NMEA(puerto, linea, false, true, 8);
    TErrorPr error;
    // Other sentences of the receiver pass by.
    if (s.Lee(linea.c_str(), error) && s.Campo_Es(0, "GPWPL")) return;
  }
}

void TProtocolo_MLR_Nmea::Identifica(TEventoGPS* evento, DString& identificacion, TPuertoCom& puerto, void*,
                                     const TCancelacion& cancel, int persiste, DString& texto2, DString& texto3,
                                     DString&, int) {
  puerto.Escape(5);
  Modo_NMEA(puerto);
  Escribe(puerto, kIdentifica);
  TSentenciaNMEA s;
  std::string linea;
  for (int otras = 0;;) {
    Lee_Linea_NMEA(puerto, linea, otras == 0, true, persiste ? 8 : 1);
    Analiza(linea, s);
    if (s.Campo_Es(0, "PMLR")) break;
    ++otras;
    Envia_Texto(evento, MSG_COMM_AUTODETECCION, Comunicaciones(otras > 20 ? 17 : 4).Text());
    if (cancel.load() != 0) Lanza_Cancelado();
  }
  if (!s.Campo_Es(1, "IDGPS")) Respuesta_No_Entendida("MLR-16", linea);
  if (s.Num_Campos() < 4) Respuesta_No_Entendida("MLR-18", linea);
  identificacion = s.Campo(3);
  for (int i = 6; i <= 7 && i < s.Num_Campos(); ++i) {
    identificacion += ' ';
    identificacion += s.Campo(i);
  }
  // The receiver fills a field it has no text for with bytes 0xFF, which the
  // sentence reads as Windows-1252 y-diaeresis.
  texto3 = std::strncmp(s.Campo(4), "\xC3\xBF", 2) == 0 ? "" : s.Campo(4);
  texto2 = s.Campo(5);
  Modo_NMEA(puerto);
}

void TProtocolo_MLR_Nmea::Descarga_Tracks(TEventoGPS* evento, VectorI<TVolGPS>& tracks, TPuertoCom& puerto,
                                          const TCancelacion& cancel) {
  TVolGPS& track = Primer_Track(tracks);
  Modo_NMEA(puerto);
  Envia_Rango(evento, 1000);
  track.Vacia();
  Envia_Texto(evento, MSG_COMM_AUTODETECCION, "Waiting for paquete TR0000");
  bool empezado = false;
  int ajenas = 0;
  for (;;) {
    std::string linea;
    TSentenciaNMEA s;
    Siguiente_WPL(puerto, cancel, linea, s);
    const char* nombre = s.Campo(5);
    const bool tr = std::strncmp(nombre, "TR", 2) == 0;
    if (!empezado) {
      empezado = std::strncmp(nombre, "TR0000", 6) == 0;
      if (!empezado) {
        if (!tr && ++ajenas > 10) LanzaError(TErrorPr::kFailed, "No TR points received.");
        continue;
      }
    }
    auto* punto = new TPuntVol();
    int numero = 0;
    try {
      Lee_Punto_Track_MLR(s, *punto, numero);
    } catch (...) {
      delete punto;
      throw;
    }
    // The number follows the "TR" of the name.
    if (tr) numero = DString(nombre + 2).ToInt();
    if (numero == 0 && track.Num_Puntos() > 0) {
      // The device has started its list again.
      delete punto;
      break;
    }
    if (numero != track.Num_Puntos()) {
      delete punto;
      LanzaError(TErrorPr::kFailed, LanguageText("Comunicaciones", 126).Text(), linea.c_str());
    }
    Anyade_Punto_Descargado(track, punto);
    Envia_Paso(evento, track.Num_Puntos());
  }
  track.Recalculate();
}

void TProtocolo_MLR_Nmea::Descarga_Balizas(TEventoGPS* evento, TBalizas& balizas, TPuertoCom& puerto,
                                           const TCancelacion& cancel) {
  balizas.Vacia();
  Envia_Rango(evento, 1000);
  for (;;) {
    std::string linea;
    TSentenciaNMEA s;
    Siguiente_WPL(puerto, cancel, linea, s);
    auto baliza = std::make_unique<TBaliza>();
    Lee_WPL_MLR(s, *baliza);
    // The device repeats its list: the first name seen again ends it.
    if (balizas.Busca_Baliza(baliza->nombre.Text()) >= 0) break;
    balizas.Anyade_Baliza(baliza.release(), -1, true);
    Envia_Paso(evento, balizas.Num_Balizas());
  }
}

void TProtocolo_MLR_Nmea::Envia_WPL(TEventoGPS* evento, TBalizas& balizas, TPuertoCom& puerto,
                                    const TCancelacion& cancel) const {
  const auto wpl = [&](int i, DString& texto) { Genera_WPL_MLR(*balizas.Retorna_Baliza(i), texto); };
  if (!Envia_Sentencias(evento, puerto, balizas.Num_Balizas(), 500, cancel, wpl)) Lanza_Cancelado();
}

void TProtocolo_MLR_Nmea::Envia_Balizas(TEventoGPS* evento, TBalizas& balizas, TPuertoCom& puerto,
                                        const TCancelacion& cancel) {
  Envia_WPL(evento, balizas, puerto, cancel);
}

void TProtocolo_MLR_Nmea::Envia_Rutas(TEventoGPS* evento, TRuta& ruta, TPuertoCom& puerto,
                                      const TCancelacion& cancel) {
  const int k = Num_Sentencias_RTE_MLR(ruta);
  Envia_Rango(evento, ruta.Num_Balizas() + k);
  int paso = 0;
  for (int i = 0; i < ruta.Num_Balizas(); ++i) {
    DString s;
    Genera_WPL_MLR(*ruta.Retorna_Baliza(i), s);
    Escribe(puerto, s);
    const bool sigue = Pausa_Cancelable(500, cancel);
    Envia_Paso(evento, ++paso);
    if (!sigue) Lanza_Cancelado();
  }
  for (int j = 0; j < k; ++j) {
    DString s;
    Genera_RTE_MLR(ruta, 1, j, s);
    Escribe(puerto, s);
    Envia_Paso(evento, ++paso);
    if (!Pausa_Cancelable(500, cancel)) Lanza_Cancelado();
  }
}

void TProtocolo_MLR_Nmea::Orden_16(TEventoGPS* evento, TPuertoCom& puerto, void* datos, const TCancelacion& cancel) {
  if (datos == nullptr) LanzaError(TErrorPr::kNotOffered, "TThreadComm: the order has no data");
  VectorI<TTrackRutaBase>& lista = *static_cast<VectorI<TTrackRutaBase>*>(datos);
  Envia_Rango(evento, 333);
  int paso = 0;
  for (int e = 0; e < lista.Count(); ++e) {
    TTrackRutaBase* elemento = lista.Get(e);
    if (elemento == nullptr) continue;
    for (int i = 0; i < elemento->Num_Puntos(); ++i) {
      const TPuntoCoord* pos = elemento->Retorna_Posicion(i);
      if (pos == nullptr) continue;
      TPuntVol punto;
      punto.posicion = *pos;
      DString s;
      Genera_Punto_Track_MLR(punto, i == 0, s);
      Escribe(puerto, s);
      const bool sigue = Pausa_Cancelable(500, cancel);
      Envia_Paso(evento, ++paso);
      if (!sigue) Lanza_Cancelado();
    }
  }
}

int TProtocolo_MLR_Nmea::Texto_Instrucciones(const TPuertoCom*, int orden, DString& texto) const {
  texto = Comunicaciones(orden == 3 || orden == 16 ? 44 : orden == 7 ? 36 : 47);
  return 1;
}

int TProtocolo_MLR_Nmea::Num_Puntos_Track(TPuertoCom* puerto, int t) {
  if (varios_tracks_ == 0) return puntos_track_;
  if (puerto == nullptr) return 32000;
  TSentenciaNMEA s;
  std::string linea;
  if (t < 1) {
    Escribe(*puerto, Sentencia_PMLR("$PMLR,58,00,"));
    for (int i = 0;; ++i) {
      // A device that never answers among its other sentences fails the query.
      if (i >= kMaxLineasRespuesta) Respuesta_No_Entendida("MLR-76", "no $PMLR reply");
      Lee_Linea_NMEA(*puerto, linea, false, true, 1);
      Analiza(linea, s);
      if (s.Campo_Es(0, "PMLR")) break;
    }
    if (!s.Campo_Es(1, "NUMTRACKPOINTS")) Respuesta_No_Entendida("MLR-77", linea);
    if (s.Num_Campos() < 3) Respuesta_No_Entendida("MLR-78", linea);
    const int n = s.Campo_Int(2);
    Modo_NMEA(*puerto);
    return n;
  }
  DString pregunta;
  pregunta.Format("$PMLR,58,02,%04d,", t);
  Escribe(*puerto, Sentencia_PMLR(pregunta.Text()));
  Lee_Linea_NMEA(*puerto, linea, true, true, 1);
  Analiza(linea, s);
  if (!s.Campo_Es(0, "PMLR") || s.Num_Campos() < 5) Respuesta_No_Entendida("MLR-79", linea);
  return s.Campo_Int(3);
}

// ---------------------------------------------------------------- binary mode

void TProtocoloMLR::Ajusta_Baudios(int& baudios) const {
  for (const int* b = ficha_.baudios; b != nullptr && *b != 0; ++b)
    if (*b == baudios) return;
  baudios = ficha_.baudio_defecto;
}

void TProtocoloMLR::Descarga_Tracks(TEventoGPS* evento, VectorI<TVolGPS>& tracks, TPuertoCom& puerto,
                                    const TCancelacion& cancel) {
  Descarga_Tracks_Elegido(evento, tracks, puerto, cancel, 0, -1);
}

void TProtocoloMLR::Descarga_Tracks_Elegido(TEventoGPS* evento, VectorI<TVolGPS>& tracks, TPuertoCom& puerto,
                                            const TCancelacion& cancel, uint8_t, int eleccion) {
  TVolGPS& track = Primer_Track(tracks);
  En_Modo_Binario(*this, puerto, [&] {
    Modo_NMEA(puerto);
    Duerme(200);
    Envia_Rango(evento, Num_Puntos_Track(&puerto, eleccion));
    if (eleccion > 0) {
      DString elige;
      elige.Format("$PMLR,58,03,%d,", eleccion);
      Escribe(puerto, Sentencia_PMLR(elige.Text()));
      Duerme(200);
    }
    int baudios = puerto.baudios_config;
    Ajusta_Baudios(baudios);
    Pide_Transferencia(evento, puerto, baudios, kTransferenciaTrack, std::size(kTransferenciaTrack), " (trk) ");

    FuentePuerto fuente(puerto, cancel);
    TPaqueteMLR paquete;
    Espera_Inicio_MLR(fuente, 'T', paquete);
    int puntos = 0;
    for (;;) {
      try {
        Lee_Paquete_MLR(fuente, false, paquete);
      } catch (const TErrorPr&) {
        if (!Sigue_Tras_Error(puntos)) throw;
        Lee_Paquete_MLR(fuente, false, paquete);
      }
      if (paquete.papel == TPaqueteMLR::kFin) break;
      if (paquete.papel != TPaqueteMLR::kDatos)
        Paquete_MLR_Danyado("MLR-12", paquete.Descripcion().Text());
      for (int i = 0; i < paquete.datos.Count(); ++i) {
        auto* punto = new TPuntVol();
        Lee_Punto_MLR(*paquete.datos.At(i), *punto, barometrica_ != 0);
        Anyade_Punto_Descargado(track, punto);
        if (++puntos % 20 == 0) Envia_Paso(evento, puntos);
      }
    }
    if (puntos == 0) ProgramLog().Write("Reading Track from MLR with 0 points", true);
    if (track.modelo_dispositivo == kFirmwareHoraGPS) track.Corrige_Segundos_GPS();
  });
  track.Recalculate();
}

void TProtocoloMLR::Descarga_Balizas(TEventoGPS* evento, TBalizas& balizas, TPuertoCom& puerto,
                                     const TCancelacion& cancel) {
  En_Modo_Binario(*this, puerto, [&] {
    Modo_NMEA(puerto);
    Envia_Rango(evento, 10);
    int baudios = puerto.baudios_config;
    Ajusta_Baudios(baudios);
    const uint64_t t0 = platform::MonotonicMillis();
    Pide_Transferencia(evento, puerto, baudios, kTransferenciaBalizas, std::size(kTransferenciaBalizas),
                       " (wpt) ");

    FuentePuerto fuente(puerto, cancel);
    TPaqueteMLR paquete;
    Espera_Inicio_MLR(fuente, 'W', paquete);
    DString inicio = "Init ok...";
    inicio.AppendInt(static_cast<int>(platform::MonotonicMillis() - t0));
    Envia_Texto(evento, MSG_COMM_AUTODETECCION, inicio.Text());
    for (;;) {
      Lee_Paquete_MLR(fuente, false, paquete);
      if (paquete.papel == TPaqueteMLR::kFin) break;
      if (paquete.papel != TPaqueteMLR::kDatos)
        Paquete_MLR_Danyado("MLR-15", paquete.Descripcion().Text());
      for (int i = 0; i < paquete.datos.Count(); ++i) {
        auto* baliza = new TBaliza();
        Lee_Baliza_MLR(*paquete.datos.At(i), *baliza);
        balizas.Anyade_Baliza(baliza, -1, true);
        Envia_Paso(evento, -1);
      }
    }
  });
}

void TProtocoloMLR::Envia_Balizas(TEventoGPS* evento, TBalizas& balizas, TPuertoCom& puerto,
                                  const TCancelacion& cancel) {
  Envia_WPL(evento, balizas, puerto, cancel);
  Verifica_Balizas_Enviadas(evento, balizas, puerto, cancel);
}

void TProtocoloMLR::Descarga_Rutas(TEventoGPS* evento, VectorI<TRuta>& rutas, TPuertoCom& puerto,
                                   const TCancelacion& cancel) {
  TBalizas recibidas;
  Envia_Rango(evento, 1000);
  if (evento != nullptr) evento->Envia(MSG_COMM_RESERVADO_2, 0, 0);
  for (bool primera = true;; primera = false) {
    if (cancel.load() != 0) {
      Modo_NMEA(puerto);
      Lanza_Cancelado();
    }
    std::string linea;
    Lee_Linea_NMEA(puerto, linea, primera, false, 8);
    TSentenciaNMEA s;
    TErrorPr error;
    if (linea.empty() || !s.Lee(linea.c_str(), error)) continue;
    if (s.Campo_Es(0, "GPWPL")) {
      auto baliza = std::make_unique<TBaliza>();
      Lee_WPL_MLR(s, *baliza);
      if (std::strncmp(baliza->nombre.Text(), "TR", 2) == 0)
        LanzaError(TErrorPr::kFailed, LanguageText("Comunicaciones", 151).Text(), linea.c_str());
      if (recibidas.Busca_Baliza(baliza->nombre.Text()) >= 0) break;
      recibidas.Anyade_Baliza(baliza.release(), -1, false);
      Envia_Paso(evento, -1);
    } else if (s.Campo_Es(0, "GPRTE")) {
      auto ruta = std::make_unique<TRuta>();
      TRutaNMEA r;
      r.balizas = ruta.get();
      Lee_RTE_MLR(s, recibidas, r);
      if (ruta->Num_Balizas() == 0) continue;
      if (r.sentencia == 1 || rutas.Count() == 0) {
        ruta->Pon_Nombre(r.nombre.Text());
        rutas.Insert(ruta.release());
      } else {
        rutas.At(rutas.Count() - 1)->Mueve_Balizas(*ruta);
      }
    }
  }
  Modo_NMEA(puerto);
}

void TProtocoloMLR::Apaga_Dispositivo(TPuertoCom&) { LanzaError(TErrorPr::kNotOffered, "NOP"); }

void TProtocolo_Renschler::Descarga_Balizas(TEventoGPS*, TBalizas&, TPuertoCom&, const TCancelacion&) {
  LanzaError(TErrorPr::kNotOffered, "NOP");
}

int TProtocolo_Renschler::Texto_Instrucciones(const TPuertoCom*, int orden, DString& texto) const {
  if (orden != 2 && orden != 8 && orden != 20) return 0;
  texto += Comunicaciones(18);
  return texto.IsEmpty() ? 0 : 1;
}

// ---------------------------------------------------------------- loggers

void TProtocolo_Log_It::Descarga_Balizas(TEventoGPS*, TBalizas&, TPuertoCom&, const TCancelacion&) {
  LanzaError(TErrorPr::kNotOffered, "NOP");
}

void TProtocolo_Log_It::Pon_Nombre_Dispositivo(const DString& nombre, TPuertoCom& puerto) {
  Modo_NMEA(puerto);
  // The name travels inside a sentence: nothing in it may end a field or the line.
  DString relleno = Texto_Seguro(nombre.Text(), -1);
  relleno += "          ";
  DString s = "$PMLR,IDGPS,01,";
  s += relleno.Substring(0, 9);
  s += ",-------,*00\r\n";
  Escribe(puerto, s);
  Duerme(50);
}

void TProtocolo_Log_It::Borra_Tracks(TPuertoCom& puerto) {
  Modo_NMEA(puerto);
  Duerme(200);
  Escribe(puerto, kBorra);
  Duerme(50);
}

void TProtocolo_MuzzyLogger::Lista_Tracks(TPuertoCom& puerto, TVectorTracksDisp& lista) {
  lista.RemoveAll();
  lista.flag = 1;
  Escribe(puerto, Sentencia_PMLR("$PMLR,58,01,0000,"));
  TSentenciaNMEA s;
  std::string linea;
  int cuantos = -1;
  for (int i = 0; i < 3 && cuantos < 0; ++i) {
    Lee_Linea_NMEA(puerto, linea, false, true, 1);
    Analiza(linea, s);
    if (s.Campo_Es(0, "PMLR") && s.Num_Campos() > 2 && s.Campo_Es(1, "NUMTRACKS")) cuantos = s.Campo_Int(2);
  }
  // A logger with a single track offers no choice.
  if (cuantos < 2) return;
  for (int j = 1; j <= cuantos; ++j) {
    DString pregunta;
    pregunta.Format("$PMLR,58,02,%04d,", j);
    Escribe(puerto, Sentencia_PMLR(pregunta.Text()));
    Lee_Linea_NMEA(puerto, linea, false, true, 1);
    Analiza(linea, s);
    auto entrada = std::make_unique<TTracksDisp>();
    entrada->texto = "?????";
    entrada->clave = j;
    const char* inicio = s.Campo(4);
    if (s.Campo_Es(0, "PMLR") && s.Num_Campos() > 4 && s.Campo_Es(1, "TRACKINFO") && Doce_Cifras(inicio)) {
      const auto dos = [&](int k) { return (inicio[k] - '0') * 10 + (inicio[k + 1] - '0'); };
      const TTemps t(dos(0), dos(2), dos(4), dos(6), dos(8), dos(10));
      t.DateTimeIsoText(entrada->texto);
    }
    lista.Insert(entrada.release());
  }
}
