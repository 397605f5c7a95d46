#pragma once
// TProtocolo: the base of every device and server protocol. One object per class
// lives in the protocol list and is shared by every link (the real-time readers of
// up to three GPS sources, the transfer thread, the UI): what belongs to one link
// (its port, identification, detected protocol) is in the caller's TPuertoCom and
// fix batch, never in the protocol object.
//
// Each operation states its default. "Fatal NOP" defaults raise the program's fatal
// error "NOP": the capability answers keep callers from reaching them. "NOP error"
// is a TErrorPr of code 0 with the text "NOP", which a transfer reports as failed.
#include <atomic>
#include <cstdint>
#include <mutex>

#include "core/containers.h"
#include "core/dstring.h"
#include "core/error_pr.h"

class TEventoGPS;
class TPuertoCom;
class LoteDatosGPSActual;
class TDatosGPSActual;
class TBalizas;
class TRuta;
class TVolGPS;

// The cancel byte of a transfer or a reading, set by the UI and polled by the worker.
using TCancelacion = std::atomic<uint8_t>;

// A track stored in a device, as a listing protocol offers it for choice.
struct TTracksDisp {
  DString texto;
  int clave = 0;
};
struct TVectorTracksDisp : public VectorP<TTracksDisp> {
  TVectorTracksDisp() : VectorP<TTracksDisp>(30, 30, true) {}
  uint8_t flag = 0;
};

// The capability questions, in the order of the command-state table. Three have no
// name of their own: they are asked for commands 1018, 1011 and 1020.
enum Capacidad : int {
  kAdmiteIdentificar,
  kAdmiteTiempoReal,
  kAdmiteDescargaTracks,
  kAdmiteEnvioTracks,
  kAdmiteEnvioBalizas,
  kAdmiteDescargaBalizas,
  kAdmiteBorrarTracks,
  kAdmiteBorrarBalizas,
  kAdmiteBorrarRutas,
  kAdmiteOrden1018,
  kAdmiteOrden1011,
  kAdmiteEnvioRutas,
  kAdmiteDescargaRutas,
  kAdmiteOrden1020,
  kNumCapacidades
};

// What a protocol class answers without asking its device: its row of the class
// table. The defaults are those of the base class.
struct TFichaProtocolo {
  uint16_t capacidades = 0;           // bit k: the answer to Capacidad k
  uint8_t fuente_continua = 1;        // talks through a serial port
  uint8_t se_ofrece = 1;              // offered in the port options page
  uint8_t envio_punto = 1;            // Admite_Envio_Punto
  uint8_t balizas_con_tracks = 1;     // Descarga_Balizas_Con_Tracks
  uint8_t usb = 0;                    // accepts the USB port
  uint8_t opcion_datum = 0, opcion_geoide = 0;  // Opciones_Puerto
  int baudios_forzados = -1;          // -1: the port setting
  const int* baudios = nullptr;       // offered rates in order, 0-terminated
  int baudio_defecto = 0;             // the default among them
};

class TProtocolo {
 public:
  // A null code gives "XXX".
  TProtocolo(const char* nombre, const char* codigo);
  virtual ~TProtocolo() = default;
  TProtocolo(const TProtocolo&) = delete;
  TProtocolo& operator=(const TProtocolo&) = delete;

  // ---- Connection ----
  // Identifies the device (Identifica) until it answers, unless cancelled; with
  // `persiste` 0 one attempt. 1, or 0 with `error` filled when cancelled.
  virtual int ConectaP(TEventoGPS* evento, TPuertoCom& puerto, DString& identificacion, const TCancelacion& cancel,
                       void* contexto, int orden, DString& texto2, DString& texto3, DString& texto4, int persiste,
                       TErrorPr& error);
  // Called after every order and every failed connection; harmless when not connected.
  virtual void Desconecta() {}
  // Default: the identification "!!!!".
  virtual void Identifica(TEventoGPS* evento, DString& identificacion, TPuertoCom& puerto, void* contexto,
                          const TCancelacion& cancel, int persiste, DString& texto2, DString& texto3,
                          DString& texto4, int orden);

  // ---- Transfers (orders of the transfer thread) ----
  virtual void Descarga_Tracks(TEventoGPS* evento, VectorI<TVolGPS>& tracks, TPuertoCom& puerto,
                               const TCancelacion& cancel);  // fatal NOP
  // The track download of the transfer orders, with the order's flag and the key of
  // the stored track the user chose (-1: the device offered no list, Lista_Tracks).
  // Default: Descarga_Tracks, for protocols that have neither.
  virtual void Descarga_Tracks_Elegido(TEventoGPS* evento, VectorI<TVolGPS>& tracks, TPuertoCom& puerto,
                                       const TCancelacion& cancel, uint8_t flag, int eleccion);
  virtual void Envia_Balizas(TEventoGPS*, TBalizas&, TPuertoCom&, const TCancelacion&) {}
  virtual void Envia_Tracks(TEventoGPS*, VectorI<TVolGPS>&, TPuertoCom&, const TCancelacion&) {}
  virtual void Descarga_Balizas(TEventoGPS*, TBalizas&, TPuertoCom&, const TCancelacion&) {}
  virtual void Envia_Rutas(TEventoGPS*, TRuta&, TPuertoCom&, const TCancelacion&) {}
  virtual void Descarga_Rutas(TEventoGPS*, VectorI<TRuta>&, TPuertoCom&, const TCancelacion&) {}
  // Fills the newest record of the batch; non-zero when it holds a new fix, else 0
  // with the reason in `error`. Default: 0.
  virtual int Pregunta_Datos_Actual(LoteDatosGPSActual& lote, TPuertoCom& puerto, const TCancelacion& cancel,
                                    int flag, TErrorPr& error);
  virtual void Apaga_Dispositivo(TPuertoCom&) {}
  virtual void Pon_Nombre_Dispositivo(const DString&, TPuertoCom&) {}
  virtual void Borra_Tracks(TPuertoCom&) {}
  virtual void Borra_Balizas(TPuertoCom&) {}
  virtual void Borra_Rutas(TPuertoCom&) {}
  virtual void Orden_13(TPuertoCom&, void*) {}
  virtual void Orden_16(TEventoGPS*, TPuertoCom&, void*, const TCancelacion&);  // fatal NOP
  virtual void Orden_17(TEventoGPS*, TPuertoCom&, void*, int cancelado);       // fatal NOP
  virtual void Orden_18(TEventoGPS*, TPuertoCom&, void*, int cancelado);       // fatal NOP
  virtual void Envia_Fecha_Hora(TPuertoCom&, void*);                           // fatal NOP
  // Sends the current position to the device; default 0 (not sent).
  virtual int Envia_Punto(TPuertoCom&, const TDatosGPSActual&) { return 0; }
  // Default: no tracks (the list emptied).
  virtual void Lista_Tracks(TPuertoCom& puerto, TVectorTracksDisp& lista);
  // (device datum choice, geoid correction choice) of the port options page.
  virtual void Opciones_Puerto(int& datum, int& geoide) const;
  virtual void Orden_23(TPuertoCom&, void*, TEventoGPS*, const TCancelacion&) {}
  virtual void Orden_24(TPuertoCom&, void*, TEventoGPS*, const TCancelacion&) {}
  // Whether order 24 follows order 23, given what order 23 filled; default 0.
  virtual int Sigue_Orden_24(void*) { return 0; }

  // ---- What the class answers ----
  // The baud rate the protocol imposes for an order, -1 for the port setting.
  virtual int Baudios_Forzados(const TPuertoCom* puerto, int orden) const = 0;
  virtual int Es_Fuente_Continua() const { return ficha_.fuente_continua; }
  virtual int Se_Ofrece_En_Puertos() const { return ficha_.se_ofrece; }
  // The capability answers; `puerto` may be null (no link yet).
  virtual int Admite(Capacidad c, const TPuertoCom* puerto) const;
  int Admite_Identificar(const TPuertoCom* p) const { return Admite(kAdmiteIdentificar, p); }
  int Admite_Tiempo_Real(const TPuertoCom* p) const { return Admite(kAdmiteTiempoReal, p); }
  int Admite_Descarga_Tracks(const TPuertoCom* p) const { return Admite(kAdmiteDescargaTracks, p); }
  int Admite_Envio_Tracks(const TPuertoCom* p) const { return Admite(kAdmiteEnvioTracks, p); }
  int Admite_Envio_Balizas(const TPuertoCom* p) const { return Admite(kAdmiteEnvioBalizas, p); }
  int Admite_Descarga_Balizas(const TPuertoCom* p) const { return Admite(kAdmiteDescargaBalizas, p); }
  int Admite_Borrar_Tracks(const TPuertoCom* p) const { return Admite(kAdmiteBorrarTracks, p); }
  int Admite_Borrar_Balizas(const TPuertoCom* p) const { return Admite(kAdmiteBorrarBalizas, p); }
  int Admite_Borrar_Rutas(const TPuertoCom* p) const { return Admite(kAdmiteBorrarRutas, p); }
  int Admite_Envio_Rutas(const TPuertoCom* p) const { return Admite(kAdmiteEnvioRutas, p); }
  int Admite_Descarga_Rutas(const TPuertoCom* p) const { return Admite(kAdmiteDescargaRutas, p); }
  // Default: the answer of Admite_Tiempo_Real.
  virtual int Admite_Prueba_Tiempo_Real(const TPuertoCom* puerto) const;
  virtual int Admite_Envio_Punto() const { return ficha_.envio_punto; }
  // The offered baud rates appended in order, and the default one.
  virtual void Registro_Opciones(Vector<int>& baudios, int& defecto) const;
  virtual int Descarga_Balizas_Con_Tracks() const = 0;
  // The instruction text for an order; 0 when the protocol has none.
  virtual int Texto_Instrucciones(const TPuertoCom*, int, DString&) const { return 0; }
  virtual void Retorna_Nombre(DString& out, const TPuertoCom*) const { out = name; }
  virtual void Retorna_Codigo(DString& out, const TPuertoCom*) const { out = code; }
  virtual int Admite_USB() const { return ficha_.usb; }
  // The code of the protocol that really talks on the link.
  virtual void Retorna_Codigo_Efectivo(DString& out, const TPuertoCom*) const { out = code; }
  virtual int Pide_Numero_Track() const { return 1; }

  // Reads the device's waypoints back (this class's Descarga_Balizas) and checks
  // each sent one: throws TErrorPr code 0 for one that did not come back
  // ("Comunicaciones" 43) or came back more than 10 m away (33, with the name and
  // the distance).
  void Verifica_Balizas_Enviadas(TEventoGPS* evento, const TBalizas& enviadas, TPuertoCom& puerto,
                                 const TCancelacion& cancel);

  // Runs fn(arg) on the UI thread (message MSG_COMM_PREGUNTA through `evento`) and
  // waits for it: true when it ran. False at once when the message cannot be
  // posted. When the UI thread has not started it within `espera_ms`, the request
  // is withdrawn and the answer is false; once started it is waited for to the
  // end. The request is owned jointly by the worker and the message, so neither
  // side touches freed memory whichever ends first.
  static bool Ejecuta_En_Hilo_UI(TEventoGPS& evento, void (*fn)(void*), void* arg, uint32_t espera_ms = 5000);

  DString name;
  DString code;

  // The last text line received, and the last not understood (APRS): written by
  // the protocol's reading thread, read by the interface (fields 603 and 604).
  void Pon_Ultima_Linea(const char* linea, bool entendida);
  void Ultimas_Lineas(DString& linea, DString& no_entendida) const;

 protected:
  TFichaProtocolo ficha_;

 private:
  mutable std::mutex cerrojo_lineas_;
  DString last_line;
  DString last_unread_line;
};

// Waits `ms`, in slices, while the user has not cancelled; false when cancelled.
bool Pausa_Cancelable(int ms, const TCancelacion& cancel);
