#pragma once
// The protocol classes of the protocol list: each one's name, code, baud rates and
// capability answers. Their exchanges with the devices are built on this base
// (connection, transfers, real-time reading), class by class.
#include <cstdint>
#include <string>
#include <vector>

#include "devices/lector_lineas.h"
#include "devices/protocolo.h"

class TSentenciaNMEA;

// "Auto-Detect": tries candidate protocols on the link until one identifies the
// device, then answers for it (protocolo_global.cpp). The candidates are the
// protocol list's own objects and the one found is kept in the port (its list
// index), so one object serves every link without state of its own.
class TProtocoloGlobal : public TProtocolo {
 public:
  TProtocoloGlobal();

  // The candidates for an order on port `numero_puerto`, as protocol list indices
  // in trial order (those the list holds).
  static std::vector<int> Crea_Candidatos(int orden, int numero_puerto);

  // Tries the candidates in turn, from the one that answered last (setting
  // "Last_Autodetect_Protocol"), until one gives an identification: the first
  // trial is made twice; each trial is announced (MSG_COMM_AUTODETECCION) and
  // made at the candidate's rate. Without `persiste` one round over the
  // candidates, else rounds until an answer or a cancel. 1 (the identification
  // may be empty after a round without answer); 0 with `error` when cancelled.
  int ConectaP(TEventoGPS* evento, TPuertoCom& puerto, DString& identificacion, const TCancelacion& cancel,
               void* contexto, int orden, DString& texto2, DString& texto3, DString& texto4, int persiste,
               TErrorPr& error) override;

  // Forwarded to the protocol found on the link; refused (the NOP error) before
  // one was found.
  void Identifica(TEventoGPS* evento, DString& identificacion, TPuertoCom& puerto, void* contexto,
                  const TCancelacion& cancel, int persiste, DString& texto2, DString& texto3, DString& texto4,
                  int orden) override;
  void Descarga_Tracks(TEventoGPS* evento, VectorI<TVolGPS>& tracks, TPuertoCom& puerto,
                       const TCancelacion& cancel) override;
  void Descarga_Tracks_Elegido(TEventoGPS* evento, VectorI<TVolGPS>& tracks, TPuertoCom& puerto,
                               const TCancelacion& cancel, uint8_t flag, int eleccion) override;
  void Envia_Balizas(TEventoGPS* evento, TBalizas& b, TPuertoCom& puerto, const TCancelacion& cancel) override;
  void Envia_Tracks(TEventoGPS* evento, VectorI<TVolGPS>& t, TPuertoCom& puerto, const TCancelacion& cancel) override;
  void Descarga_Balizas(TEventoGPS* evento, TBalizas& b, TPuertoCom& puerto, const TCancelacion& cancel) override;
  void Envia_Rutas(TEventoGPS* evento, TRuta& r, TPuertoCom& puerto, const TCancelacion& cancel) override;
  void Descarga_Rutas(TEventoGPS* evento, VectorI<TRuta>& r, TPuertoCom& puerto, const TCancelacion& cancel) override;
  // 0 with the NOP error before a protocol was found.
  int Pregunta_Datos_Actual(LoteDatosGPSActual& lote, TPuertoCom& puerto, const TCancelacion& cancel, int flag,
                            TErrorPr& error) override;
  void Apaga_Dispositivo(TPuertoCom& puerto) override;
  void Pon_Nombre_Dispositivo(const DString& nombre, TPuertoCom& puerto) override;
  void Borra_Tracks(TPuertoCom& puerto) override;
  void Orden_13(TPuertoCom& puerto, void* datos) override;
  void Orden_17(TEventoGPS* evento, TPuertoCom& puerto, void* datos, int cancelado) override;
  void Orden_18(TEventoGPS* evento, TPuertoCom& puerto, void* datos, int cancelado) override;
  void Envia_Fecha_Hora(TPuertoCom& puerto, void* datos) override;
  void Lista_Tracks(TPuertoCom& puerto, TVectorTracksDisp& lista) override;

  // Forwarded when the link has a protocol found, else this class's own answer.
  int Baudios_Forzados(const TPuertoCom* puerto, int orden) const override;
  int Descarga_Balizas_Con_Tracks() const override { return ficha_.balizas_con_tracks; }
  int Admite(Capacidad c, const TPuertoCom* puerto) const override;
  int Texto_Instrucciones(const TPuertoCom* puerto, int orden, DString& texto) const override;
  void Retorna_Nombre(DString& out, const TPuertoCom* puerto) const override;
  void Retorna_Codigo(DString& out, const TPuertoCom* puerto) const override;
  void Retorna_Codigo_Efectivo(DString& out, const TPuertoCom* puerto) const override;
  // No rate of its own: the candidates bring theirs.
  void Registro_Opciones(Vector<int>&, int&) const override {}

 private:
  // The protocol found on the link, or null.
  TProtocolo* Detectado(const TPuertoCom* puerto) const;
  TProtocolo& Reenvio(TPuertoCom& puerto) const;
};

// Garmin receivers on a serial line (garmin_protocolo.cpp). What the receiver
// announced when it was identified (product, capability list) and whether it
// streams positions belong to the link: they live in the port.
class TProtocoloGarmin : public TProtocolo {
 public:
  TProtocoloGarmin();
  int Baudios_Forzados(const TPuertoCom*, int) const override { return ficha_.baudios_forzados; }
  int Descarga_Balizas_Con_Tracks() const override { return ficha_.balizas_con_tracks; }

  // Asks for the product and its capability list until the receiver answers (with
  // `persiste`; else one round). The identification is "id=<product>  <description>";
  // texto2 gets the unit number ("NA" when it could not be read), texto4 the further
  // product texts and the capability list; `contexto`, when given, is an int that
  // receives the product id.
  void Identifica(TEventoGPS* evento, DString& identificacion, TPuertoCom& puerto, void* contexto,
                  const TCancelacion& cancel, int persiste, DString& texto2, DString& texto3, DString& texto4,
                  int orden) override;
  // The tracks (and the laps that split them, when the receiver lists laps) go into
  // the collection: the first device track into its last track while that is empty,
  // further ones appended.
  void Descarga_Tracks(TEventoGPS* evento, VectorI<TVolGPS>& tracks, TPuertoCom& puerto,
                       const TCancelacion& cancel) override;
  void Descarga_Balizas(TEventoGPS* evento, TBalizas& balizas, TPuertoCom& puerto,
                        const TCancelacion& cancel) override;
  void Descarga_Rutas(TEventoGPS* evento, VectorI<TRuta>& rutas, TPuertoCom& puerto,
                      const TCancelacion& cancel) override;
  void Envia_Balizas(TEventoGPS* evento, TBalizas& balizas, TPuertoCom& puerto, const TCancelacion& cancel) override;
  void Envia_Rutas(TEventoGPS* evento, TRuta& ruta, TPuertoCom& puerto, const TCancelacion& cancel) override;
  // Throws TErrorPr code 1 with the count when some points could not be sent.
  void Envia_Tracks(TEventoGPS* evento, VectorI<TVolGPS>& tracks, TPuertoCom& puerto,
                    const TCancelacion& cancel) override;
  // The position, velocity and time stream when the receiver has one, else the
  // position and the date polled. 1; 0 with `error` filled when the exchange failed.
  int Pregunta_Datos_Actual(LoteDatosGPSActual& lote, TPuertoCom& puerto, const TCancelacion& cancel, int flag,
                            TErrorPr& error) override;
  void Apaga_Dispositivo(TPuertoCom& puerto) override;
  void Orden_17(TEventoGPS*, TPuertoCom&, void*, int) override {}
  void Orden_18(TEventoGPS*, TPuertoCom&, void*, int) override {}
  // `datos`: the UTC time to set (a TTemps), or null for now.
  void Envia_Fecha_Hora(TPuertoCom& puerto, void* datos) override;

  // Chooses the name tracks are sent under, on the UI thread: true with the name
  // (empty: each track's own), false to send nothing. Unset: the first track's name.
  static bool (*elige_nombre_track)(VectorI<TVolGPS>& tracks, DString& nombre);
};

// SiRF binary receivers (sirf.cpp): positions and satellites only.
class TProtocolo_Sirf : public TProtocolo {
 public:
  TProtocolo_Sirf();
  int Baudios_Forzados(const TPuertoCom*, int) const override { return ficha_.baudios_forzados; }
  int Descarga_Balizas_Con_Tracks() const override { return ficha_.balizas_con_tracks; }
  // Reads frames until one arrives ("Sirf"); 0 at once when the bytes are not SiRF.
  int ConectaP(TEventoGPS* evento, TPuertoCom& puerto, DString& identificacion, const TCancelacion& cancel,
               void* contexto, int orden, DString& texto2, DString& texto3, DString& texto4, int persiste,
               TErrorPr& error) override;
  void Identifica(TEventoGPS* evento, DString& identificacion, TPuertoCom& puerto, void* contexto,
                  const TCancelacion& cancel, int persiste, DString& texto2, DString& texto3, DString& texto4,
                  int orden) override;
  // Frames until a navigation message gives the fix (1); the tracker messages on
  // the way fill its satellites. 0 with `error` filled otherwise.
  int Pregunta_Datos_Actual(LoteDatosGPSActual& lote, TPuertoCom& puerto, const TCancelacion& cancel, int flag,
                            TErrorPr& error) override;
};

// The line-based protocols (NMEA and the instruments that talk in text lines). The
// state the reading keeps between sentences belongs to the link (its port's
// stream reader), never to this shared object.
class TProtocolo_Terminal : public TProtocolo {
 public:
  int Baudios_Forzados(const TPuertoCom*, int) const override { return ficha_.baudios_forzados; }
  int Descarga_Balizas_Con_Tracks() const override { return ficha_.balizas_con_tracks; }

  // The real-time read: lines of the port through its stream reader until one
  // completes a position (1). 0 with the reason in `error`: no line within the
  // setting "Comm_NNEA_Timeout" (code 1), bytes that are not sentences (code 0),
  // "Num_Mensajes_NMEA_Error" sentences without a position (code 1), cancelled.
  int Pregunta_Datos_Actual(LoteDatosGPSActual& lote, TPuertoCom& puerto, const TCancelacion& cancel, int flag,
                            TErrorPr& error) override;

  // Waits for a complete line in the port's pending input, reading chunks of at
  // most 100 bytes (100 ms each with `espera`, one 1 ms read without) within the
  // setting "Comm_NNEA_Timeout" (or `plazo_ms` when shorter and not negative); with
  // `espera` the wait restarts while bytes trickle in and fewer than 100 are pending.
  // A set `cancel` ends the wait between two reads ("Comunicaciones" 8).
  // The line end's position, or -1 (with `espera`, `error` says why). `marca` gets
  // the milliseconds the reads took.
  int Espera_Linea_NMEA(TPuertoCom& puerto, bool espera, uint32_t& marca, TErrorPr& error, int plazo_ms = -1,
                        const TCancelacion* cancel = nullptr) const;
  // Espera_Linea_NMEA, then the line (line end included) cut off the pending input.
  int Recibe_Linea_NMEA(TPuertoCom& puerto, std::string& linea, bool espera, uint32_t& marca, TErrorPr& error,
                        const TCancelacion* cancel = nullptr) const;

  // The connect wait: nothing for the orders that only send (1, 3, 6, 15); else
  // waits in 300 ms reads (DTR raised; a pseudo-terminal's refusal does not matter)
  // until a sentence start arrives, keeping it and what follows as pending input.
  // Bytes without one are dropped while fewer than 100; more end the wait with the
  // no-nmea error (code 0). One pass when `persiste` is 0. The identification text
  // is left as it is.
  int ConectaP(TEventoGPS* evento, TPuertoCom& puerto, DString& identificacion, const TCancelacion& cancel,
               void* contexto, int orden, DString& texto2, DString& texto3, DString& texto4, int persiste,
               TErrorPr& error) override;

  // The line reader of the device dialogues (Lee_Linea_Completa, `read_timeout` ms
  // per read of at most `trozo` bytes): the next whole line of the port's pending
  // input, its LF cut off; what came is taken as the line when the device stops
  // within it. With `lanza`, silence throws TErrorPr code 1 ("Comunicaciones" 1);
  // without, silence gives an empty line. The line's length.
  int Lee_Linea(TPuertoCom& puerto, std::string& linea, bool lanza, int vacias, int trozo = 1000) const;
  // Lee_Linea, once more when the line holds no "$" and `reintenta` is set; the line
  // goes to the log when the setting "Comm_Register_All" is on. -1 for silence
  // without `lanza`.
  int Lee_Linea_NMEA(TPuertoCom& puerto, std::string& linea, bool reintenta, bool lanza, int vacias) const;

  // Line reads of the dialogues that had to wait for the device, and those of
  // them that brought a whole line: a device that stops within its lines shows as
  // reads without lines.
  int Lecturas() const { return cuenta_.reads.load(); }
  int Lineas() const { return cuenta_.lines.load(); }

 protected:
  // Lee_Linea_Completa at `read_timeout` ms per read, counted: -1 for silence
  // without `lanza`.
  int Lee_Linea_Contada(TPuertoCom& puerto, std::string& linea, bool lanza, int vacias,
                        int trozo = kTrozoLinea) const;

  // Only the concrete protocols are built.
  TProtocolo_Terminal(const char* nombre, const char* codigo) : TProtocolo(nombre, codigo) {}

  uint8_t kenwood_mode = 0;  // waypoint sentences are other stations' fixes
  int read_timeout = 500;    // ms per chunk of the dialogue line reader

 private:
  mutable TCuentaLecturas cuenta_;
};

// Up to 8 hexadecimal digits (upper case), the missing leading ones extending the
// sign of the first: "FFFE" is -2, "7FF" 2047, "8" -8.
int32_t Texto_Hex_A_Entero(const char* texto);
// The first position of `patron` (length -1: its text length) in the buffer, or -1.
int Busca_Bytes(const char* buffer, int longitud, const char* patron, int longitud_patron);

class TProtocoloNMEA : public TProtocolo_Terminal {
 public:
  TProtocoloNMEA() : TProtocoloNMEA("NMEA", "NMEA") {}

  // With `persiste` set, "NMEA" without listening. Else listens: the first sentence
  // that fills a fix or is a GSV identifies "NMEA"; throws TErrorPr code 1 after five
  // that do not, when no line comes, or when cancelled.
  void Identifica(TEventoGPS* evento, DString& identificacion, TPuertoCom& puerto, void* contexto,
                  const TCancelacion& cancel, int persiste, DString& texto2, DString& texto3, DString& texto4,
                  int orden) override;
  // The connect wait; where a connection must be answered (a port search, with
  // `persiste` 0) the sentences that come within the read time-out identify the
  // device.
  int ConectaP(TEventoGPS* evento, TPuertoCom& puerto, DString& identificacion, const TCancelacion& cancel,
               void* contexto, int orden, DString& texto2, DString& texto3, DString& texto4, int persiste,
               TErrorPr& error) override;
  // Writes the fix as a GGA sentence (the program's own extended GGA for another
  // station's fix); 1.
  int Envia_Punto(TPuertoCom& puerto, const TDatosGPSActual& fix) override;
  // One WPL sentence per waypoint, 500 ms apart (names made sentence-safe); a cancel
  // throws "Comunicaciones" 8 after the waypoint under way.
  void Envia_Balizas(TEventoGPS* evento, TBalizas& balizas, TPuertoCom& puerto, const TCancelacion& cancel) override;
  // Each track as a position stream: one GGA sentence per point, 2 s apart; a cancel
  // stops it without error.
  void Envia_Tracks(TEventoGPS* evento, VectorI<TVolGPS>& tracks, TPuertoCom& puerto,
                    const TCancelacion& cancel) override;
  // Routes cannot be sent as plain sentences: the NOP error.
  void Envia_Rutas(TEventoGPS* evento, TRuta& ruta, TPuertoCom& puerto, const TCancelacion& cancel) override;

 protected:
  TProtocoloNMEA(const char* nombre, const char* codigo);
};

class TProtocolo_Kenwood_Nmea : public TProtocoloNMEA {
 public:
  TProtocolo_Kenwood_Nmea();
};

class TProtocolo_MLR_Nmea : public TProtocoloNMEA {
 public:
  TProtocolo_MLR_Nmea() : TProtocolo_MLR_Nmea("MLR nmea mode", "MLR") {}

  // The connection is the identification loop of the base class.
  int ConectaP(TEventoGPS* evento, TPuertoCom& puerto, DString& identificacion, const TCancelacion& cancel,
               void* contexto, int orden, DString& texto2, DString& texto3, DString& texto4, int persiste,
               TErrorPr& error) override;
  // "$PMLR,26": the identification, texto2 the serial number, texto3 the other text.
  void Identifica(TEventoGPS* evento, DString& identificacion, TPuertoCom& puerto, void* contexto,
                  const TCancelacion& cancel, int persiste, DString& texto2, DString& texto3, DString& texto4,
                  int orden) override;
  // The receiver's cyclic list of "TR" waypoints into the first track.
  void Descarga_Tracks(TEventoGPS* evento, VectorI<TVolGPS>& tracks, TPuertoCom& puerto,
                       const TCancelacion& cancel) override;
  // Waypoint sentences until the device repeats its list.
  void Descarga_Balizas(TEventoGPS* evento, TBalizas& balizas, TPuertoCom& puerto,
                        const TCancelacion& cancel) override;
  void Envia_Balizas(TEventoGPS* evento, TBalizas& balizas, TPuertoCom& puerto, const TCancelacion& cancel) override;
  void Envia_Tracks(TEventoGPS*, VectorI<TVolGPS>&, TPuertoCom&, const TCancelacion&) override {}
  // The route's waypoints, then its route sentences.
  void Envia_Rutas(TEventoGPS* evento, TRuta& ruta, TPuertoCom& puerto, const TCancelacion& cancel) override;
  // `datos`: a VectorI<TTrackRutaBase>; every point of each goes as a track point.
  void Orden_16(TEventoGPS* evento, TPuertoCom& puerto, void* datos, const TCancelacion& cancel) override;
  int Texto_Instrucciones(const TPuertoCom* puerto, int orden, DString& texto) const override;
  // The number of points a track download expects (the progress range): fixed by
  // the class, or asked of a logger that stores several tracks (t < 1: the current
  // one); without a port such a logger answers 32000.
  virtual int Num_Puntos_Track(TPuertoCom* puerto, int t);

  // Back to NMEA output at 4800 baud, the line emptied: before and after every exchange.
  void Modo_NMEA(TPuertoCom& puerto) const;

 protected:
  TProtocolo_MLR_Nmea(const char* nombre, const char* codigo);
  // Sends the waypoints as sentences, 500 ms apart.
  void Envia_WPL(TEventoGPS* evento, TBalizas& balizas, TPuertoCom& puerto, const TCancelacion& cancel) const;
  // Reads lines until a waypoint sentence; the user's cancel is the cancel error.
  void Siguiente_WPL(TPuertoCom& puerto, const TCancelacion& cancel, std::string& linea, TSentenciaNMEA& s) const;

  uint8_t varios_tracks_ = 0;  // the logger stores several tracks
  uint8_t barometrica_ = 0;    // binary track altitudes are barometric
  int puntos_track_ = 8000;    // Num_Puntos_Track of a one-track device
};

class TProtocoloMLR : public TProtocolo_MLR_Nmea {
 public:
  TProtocoloMLR() : TProtocoloMLR("MLR", "MLR") {}
  // Waypoint download: any MLR device until identified, then only the SP24XC.
  int Admite(Capacidad c, const TPuertoCom* puerto) const override;

  // The binary track transfer at the port's baud (adjusted); `eleccion` > 0 selects
  // a stored track first.
  void Descarga_Tracks(TEventoGPS* evento, VectorI<TVolGPS>& tracks, TPuertoCom& puerto,
                       const TCancelacion& cancel) override;
  void Descarga_Tracks_Elegido(TEventoGPS* evento, VectorI<TVolGPS>& tracks, TPuertoCom& puerto,
                               const TCancelacion& cancel, uint8_t flag, int eleccion) override;
  // The binary waypoint transfer (19200 or 38400 baud only).
  void Descarga_Balizas(TEventoGPS* evento, TBalizas& balizas, TPuertoCom& puerto,
                        const TCancelacion& cancel) override;
  // Sent, then read back and compared.
  void Envia_Balizas(TEventoGPS* evento, TBalizas& balizas, TPuertoCom& puerto, const TCancelacion& cancel) override;
  void Descarga_Rutas(TEventoGPS* evento, VectorI<TRuta>& rutas, TPuertoCom& puerto,
                      const TCancelacion& cancel) override;
  void Apaga_Dispositivo(TPuertoCom& puerto) override;

  // A baud the class cannot use becomes its default.
  virtual void Ajusta_Baudios(int& baudios) const;
  // Whether a failed packet read may be tried once more.
  virtual bool Sigue_Tras_Error(int) const { return false; }

 protected:
  TProtocoloMLR(const char* nombre, const char* codigo);
};

class TProtocolo_Log_It : public TProtocoloMLR {
 public:
  TProtocolo_Log_It() : TProtocolo_Log_It("Log_It", "MLR") {}
  int Admite(Capacidad c, const TPuertoCom* puerto) const override { return TProtocolo::Admite(c, puerto); }
  void Descarga_Balizas(TEventoGPS* evento, TBalizas& balizas, TPuertoCom& puerto,
                        const TCancelacion& cancel) override;
  // The name padded with spaces and cut to 9 characters (made sentence-safe).
  void Pon_Nombre_Dispositivo(const DString& nombre, TPuertoCom& puerto) override;
  // Erases every stored track.
  void Borra_Tracks(TPuertoCom& puerto) override;

 protected:
  TProtocolo_Log_It(const char* nombre, const char* codigo);
};

class TProtocolo_MuzzyLogger : public TProtocolo_Log_It {
 public:
  TProtocolo_MuzzyLogger();
  // The stored tracks with their start times; none when the logger holds one.
  void Lista_Tracks(TPuertoCom& puerto, TVectorTracksDisp& lista) override;
};

class TProtocolo_Tracklogger : public TProtocolo_Log_It {
 public:
  TProtocolo_Tracklogger();
};

class TProtocolo_Renschler : public TProtocoloMLR {
 public:
  TProtocolo_Renschler();
  int Admite(Capacidad c, const TPuertoCom* puerto) const override { return TProtocolo::Admite(c, puerto); }
  void Descarga_Balizas(TEventoGPS* evento, TBalizas& balizas, TPuertoCom& puerto,
                        const TCancelacion& cancel) override;
  int Texto_Instrucciones(const TPuertoCom* puerto, int orden, DString& texto) const override;
};

// Magellan receivers (magellan.cpp): transfers in the receivers' own sentences,
// positions as plain NMEA.
class TProtocoloMagellan : public TProtocolo_Terminal {
 public:
  TProtocoloMagellan();
  // Refuses the USB connection; else identifies the receiver, then raises DTR.
  int ConectaP(TEventoGPS* evento, TPuertoCom& puerto, DString& identificacion, const TCancelacion& cancel,
               void* contexto, int orden, DString& texto2, DString& texto3, DString& texto4, int persiste,
               TErrorPr& error) override;
  // STOP, HANDON, VERSION until a version sentence answers (one round without
  // `persiste`): the identification is its two texts.
  void Identifica(TEventoGPS* evento, DString& identificacion, TPuertoCom& puerto, void* contexto,
                  const TCancelacion& cancel, int persiste, DString& texto2, DString& texto3, DString& texto4,
                  int orden) override;
  // The receiver's track into the first track of the collection (emptied first); a
  // pause of more than 600 s between two points starts a new segment.
  void Descarga_Tracks(TEventoGPS* evento, VectorI<TVolGPS>& tracks, TPuertoCom& puerto,
                       const TCancelacion& cancel) override;
  void Descarga_Balizas(TEventoGPS* evento, TBalizas& balizas, TPuertoCom& puerto,
                        const TCancelacion& cancel) override;
  // The waypoints first (the routes name them), then the routes.
  void Descarga_Rutas(TEventoGPS* evento, VectorI<TRuta>& rutas, TPuertoCom& puerto,
                      const TCancelacion& cancel) override;
  void Envia_Balizas(TEventoGPS* evento, TBalizas& balizas, TPuertoCom& puerto, const TCancelacion& cancel) override;
  void Envia_Rutas(TEventoGPS* evento, TRuta& ruta, TPuertoCom& puerto, const TCancelacion& cancel) override;
  void Envia_Tracks(TEventoGPS* evento, VectorI<TVolGPS>& tracks, TPuertoCom& puerto,
                    const TCancelacion& cancel) override;
  void Borra_Tracks(TPuertoCom& puerto) override;
  void Borra_Balizas(TPuertoCom& puerto) override;
  void Borra_Rutas(TPuertoCom& puerto) override;
};

class TBaliza;

class TProtocoloTOP : public TProtocolo_Terminal {
 public:
  TProtocoloTOP() : TProtocoloTOP("Aircotec TOP Navigator TNCOM") {}
  // The port setting for track downloads (orders 2, 8 and 20), else 9600.
  int Baudios_Forzados(const TPuertoCom* puerto, int orden) const override;
  // Nothing to wait for: the instrument sends its flight lines or packets (no
  // sentences) when its user says so; they stay pending for the order.
  int ConectaP(TEventoGPS* evento, TPuertoCom& puerto, DString& identificacion, const TCancelacion& cancel,
               void* contexto, int orden, DString& texto2, DString& texto3, DString& texto4, int persiste,
               TErrorPr& error) override;

  void Identifica(TEventoGPS* evento, DString& identificacion, TPuertoCom& puerto, void* contexto,
                  const TCancelacion& cancel, int persiste, DString& texto2, DString& texto3, DString& texto4,
                  int orden) override;
  // The flight the user sends from the instrument (TNCOM lines) into the first track.
  void Descarga_Tracks(TEventoGPS* evento, VectorI<TVolGPS>& tracks, TPuertoCom& puerto,
                       const TCancelacion& cancel) override;
  void Envia_Tracks(TEventoGPS* evento, VectorI<TVolGPS>& tracks, TPuertoCom& puerto,
                    const TCancelacion& cancel) override;
  // Waypoint packets, each answered, until the user cancels.
  void Descarga_Balizas(TEventoGPS* evento, TBalizas& balizas, TPuertoCom& puerto,
                        const TCancelacion& cancel) override;
  // One packet per waypoint, each waited for the instrument's answer.
  void Envia_Balizas(TEventoGPS* evento, TBalizas& balizas, TPuertoCom& puerto, const TCancelacion& cancel) override;
  void Envia_Rutas(TEventoGPS* evento, TRuta& ruta, TPuertoCom& puerto, const TCancelacion& cancel) override;
  void Descarga_Rutas(TEventoGPS* evento, VectorI<TRuta>& rutas, TPuertoCom& puerto,
                      const TCancelacion& cancel) override;
  void Apaga_Dispositivo(TPuertoCom& puerto) override;
  int Texto_Instrucciones(const TPuertoCom* puerto, int orden, DString& texto) const override;

 protected:
  explicit TProtocoloTOP(const char* nombre);
  // One waypoint packet, answered: 1 with the waypoint, 0 when none came, -1 when
  // one started and its rest never came (the instrument has stopped sending).
  int Recibe_Paquete_WP(TPuertoCom& puerto, TBaliza& baliza, bool espera, const TCancelacion& cancel) const;
  // Sends `paquete` until the instrument answers; its first 4 bytes must be "@@OK".
  void Envia_Con_Respuesta(TEventoGPS* evento, TPuertoCom& puerto, const std::string& paquete, int esperados,
                           const TCancelacion& cancel, const char* error) const;

  uint8_t version_larga_ = 0;  // the flight header's version field has 4 characters
};

class TProtocoloTOP_Rapido : public TProtocoloTOP {
 public:
  TProtocoloTOP_Rapido() : TProtocoloTOP_Rapido("Aircotec Top Navigator PWC") {}
  // The PWC flight: a header that announces its position lines.
  void Descarga_Tracks(TEventoGPS* evento, VectorI<TVolGPS>& tracks, TPuertoCom& puerto,
                       const TCancelacion& cancel) override;
  int Texto_Instrucciones(const TPuertoCom* puerto, int orden, DString& texto) const override;

 protected:
  explicit TProtocoloTOP_Rapido(const char* nombre);
};

class TProtocoloAircotec_XC_MXP : public TProtocoloTOP_Rapido {
 public:
  TProtocoloAircotec_XC_MXP();
  int Texto_Instrucciones(const TPuertoCom* puerto, int orden, DString& texto) const override;
};

// Brauniger and Flytec flight instruments (galileo.cpp): waypoints and routes both
// ways in $PBR sentences, flights downloaded as IGC text. The instrument paces what
// it is sent with XON/XOFF.
class TProtocoloGalileo : public TProtocolo_Terminal {
 public:
  TProtocoloGalileo() : TProtocoloGalileo("Brauniger IQ-Compeo") {}

  // The plain identification loop (no wait for NMEA traffic: the instrument is
  // silent until asked).
  int ConectaP(TEventoGPS* evento, TPuertoCom& puerto, DString& identificacion, const TCancelacion& cancel,
               void* contexto, int orden, DString& texto2, DString& texto3, DString& texto4, int persiste,
               TErrorPr& error) override;
  // $PBRSNP: the identification is the model and the firmware version, texto2 the
  // serial number, texto3 the instrument's other text.
  void Identifica(TEventoGPS* evento, DString& identificacion, TPuertoCom& puerto, void* contexto,
                  const TCancelacion& cancel, int persiste, DString& texto2, DString& texto3, DString& texto4,
                  int orden) override;
  // The current flight ($PBRIGC).
  void Descarga_Tracks(TEventoGPS* evento, VectorI<TVolGPS>& tracks, TPuertoCom& puerto,
                       const TCancelacion& cancel) override;
  // Flight number `eleccion` ($PBRTR), or the current one when it is negative.
  void Descarga_Tracks_Elegido(TEventoGPS* evento, VectorI<TVolGPS>& tracks, TPuertoCom& puerto,
                               const TCancelacion& cancel, uint8_t flag, int eleccion) override;
  void Descarga_Balizas(TEventoGPS* evento, TBalizas& balizas, TPuertoCom& puerto,
                        const TCancelacion& cancel) override;
  void Descarga_Rutas(TEventoGPS* evento, VectorI<TRuta>& rutas, TPuertoCom& puerto,
                      const TCancelacion& cancel) override;
  void Envia_Balizas(TEventoGPS* evento, TBalizas& balizas, TPuertoCom& puerto, const TCancelacion& cancel) override;
  void Envia_Rutas(TEventoGPS* evento, TRuta& ruta, TPuertoCom& puerto, const TCancelacion& cancel) override;
  // Instruments take no tracks: an error.
  void Envia_Tracks(TEventoGPS* evento, VectorI<TVolGPS>& tracks, TPuertoCom& puerto,
                    const TCancelacion& cancel) override;
  // Instruments are not switched off from here: the NOP error.
  void Apaga_Dispositivo(TPuertoCom& puerto) override;
  void Borra_Balizas(TPuertoCom& puerto) override;
  void Borra_Rutas(TPuertoCom& puerto) override;
  // No list: the current flight or the number the caller gives.
  void Lista_Tracks(TPuertoCom&, TVectorTracksDisp&) override {}
  void Orden_23(TPuertoCom&, void*, TEventoGPS*, const TCancelacion&) override {}
  void Orden_24(TPuertoCom&, void*, TEventoGPS*, const TCancelacion&) override {}
  int Texto_Instrucciones(const TPuertoCom* puerto, int orden, DString& texto) const override;

  // Writes a built sentence; with `espera`, reads the instrument's pacing byte, and
  // after an XOFF waits up to 5 s for the XON.
  static void Envia_Sentencia_PBR(TPuertoCom& puerto, const DString& texto, bool espera);

 protected:
  explicit TProtocoloGalileo(const char* nombre);
};

class TProtocoloFlytech5030 : public TProtocoloGalileo {
 public:
  TProtocoloFlytech5030() : TProtocoloGalileo("Flytech 5030") {}
};

// Digifly flight instruments (protocolo_graviter.cpp): identification and flight
// downloads only. The model the instrument named belongs to the link (its port).
class TProtocoloGraviter : public TProtocolo_Terminal {
 public:
  TProtocoloGraviter();
  // The base connection (identification), not the text protocols' wait.
  int ConectaP(TEventoGPS* evento, TPuertoCom& puerto, DString& identificacion, const TCancelacion& cancel,
               void* contexto, int orden, DString& texto2, DString& texto3, DString& texto4, int persiste,
               TErrorPr& error) override;
  // "V": the identification (first 25 or 26 characters), texto2 the serial number,
  // texto3 the rest of the line. Throws TErrorPr code 1 when the instrument does not
  // answer (repeated while `persiste`) or the answer is not its identification line.
  void Identifica(TEventoGPS* evento, DString& identificacion, TPuertoCom& puerto, void* contexto,
                  const TCancelacion& cancel, int persiste, DString& texto2, DString& texto3, DString& texto4,
                  int orden) override;
  // The last flight (choice 1 or -1) or the whole memory (choice 0); the memory
  // dump is kept in the user's folder as "graviter.dat". With `flag` every flight
  // of the memory gets a track of its own. A model that cannot download refuses.
  void Descarga_Tracks_Elegido(TEventoGPS* evento, VectorI<TVolGPS>& tracks, TPuertoCom& puerto,
                               const TCancelacion& cancel, uint8_t flag, int eleccion) override;
  // The last flight (the models without a choice).
  void Descarga_Tracks(TEventoGPS* evento, VectorI<TVolGPS>& tracks, TPuertoCom& puerto,
                       const TCancelacion& cancel) override;
  // The two choices (last flight, whole memory) for the models that offer both.
  void Lista_Tracks(TPuertoCom& puerto, TVectorTracksDisp& lista) override;
  void Envia_Balizas(TEventoGPS*, TBalizas&, TPuertoCom&, const TCancelacion&) override;
  void Descarga_Balizas(TEventoGPS*, TBalizas&, TPuertoCom&, const TCancelacion&) override;
  void Envia_Rutas(TEventoGPS*, TRuta&, TPuertoCom&, const TCancelacion&) override;
  void Descarga_Rutas(TEventoGPS*, VectorI<TRuta>&, TPuertoCom&, const TCancelacion&) override;
  void Apaga_Dispositivo(TPuertoCom&) override;
  // How many points a flight download is expected to bring: the download's
  // progress range until the instrument's own count (the flight header's record
  // count, the memory dump's size) replaces it.
  int Tamanyo_Track_Esperado() const { return 32000; }

  // The file name of the kept memory dump, in the user's folder.
  static constexpr const char* kFicheroVolcado = "graviter.dat";
  int binary_timeout = 1000;  // ms per binary read
};

// Reads positions in real time but is not offered for the real-time test.
class TProtocolo_APRS : public TProtocolo_Terminal {
 public:
  TProtocolo_APRS();
  int Admite_Prueba_Tiempo_Real(const TPuertoCom*) const override { return 0; }
  // No exchange: the read interval becomes 300 ms and DTR then RTS are raised (a
  // pseudo-terminal's refusal does not matter); 1.
  int ConectaP(TEventoGPS* evento, TPuertoCom& puerto, DString& identificacion, const TCancelacion& cancel,
               void* contexto, int orden, DString& texto2, DString& texto3, DString& texto4, int persiste,
               TErrorPr& error) override;
  // Reads the controller's monitor lines until one carries a position (1); 0 when
  // cancelled or the port fails (the reason in `error`).
  int Pregunta_Datos_Actual(LoteDatosGPSActual& lote, TPuertoCom& puerto, const TCancelacion& cancel, int flag,
                            TErrorPr& error) override;
};
