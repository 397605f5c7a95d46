#pragma once
// The protocol classes of the protocol list: each one's name, code, baud rates and
// capability answers. Their exchanges with the devices are built on this base
// (connection, transfers, real-time reading), class by class.
#include <cstdint>
#include <string>

#include "devices/protocolo.h"

// Automatic choice among the other protocols; answers for the protocol an
// auto-detection found on the link (its index in the port).
class TProtocoloGlobal : public TProtocolo {
 public:
  TProtocoloGlobal();
  int Baudios_Forzados(const TPuertoCom* puerto, int orden) const override;
  int Descarga_Balizas_Con_Tracks() const override { return ficha_.balizas_con_tracks; }
  int Admite(Capacidad c, const TPuertoCom* puerto) const override;
  // The rates of the protocol the last auto-detection found (setting
  // "Last_Autodetect_Protocol"); none before one has run.
  void Registro_Opciones(Vector<int>& baudios, int& defecto) const override;
  void Retorna_Codigo_Efectivo(DString& out, const TPuertoCom* puerto) const override;

 private:
  // The detected protocol of the link, or null.
  const TProtocolo* Detectado(const TPuertoCom* puerto) const;
};

class TProtocoloGarmin : public TProtocolo {
 public:
  TProtocoloGarmin();
  int Baudios_Forzados(const TPuertoCom*, int) const override { return ficha_.baudios_forzados; }
  int Descarga_Balizas_Con_Tracks() const override { return ficha_.balizas_con_tracks; }
};

class TProtocolo_Sirf : public TProtocolo {
 public:
  TProtocolo_Sirf();
  int Baudios_Forzados(const TPuertoCom*, int) const override { return ficha_.baudios_forzados; }
  int Descarga_Balizas_Con_Tracks() const override { return ficha_.balizas_con_tracks; }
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
  // setting "Comm_NNEA_Timeout"; with `espera` the wait restarts while bytes trickle
  // in and fewer than 100 are pending. The line end's position, or -1 (with
  // `espera`, `error` says why). `marca` gets the milliseconds the reads took.
  int Espera_Linea_NMEA(TPuertoCom& puerto, bool espera, uint32_t& marca, TErrorPr& error) const;
  // Espera_Linea_NMEA, then the line (line end included) cut off the pending input.
  int Recibe_Linea_NMEA(TPuertoCom& puerto, std::string& linea, bool espera, uint32_t& marca,
                        TErrorPr& error) const;

 protected:
  // Only the concrete protocols are built.
  TProtocolo_Terminal(const char* nombre, const char* codigo) : TProtocolo(nombre, codigo) {}

  uint8_t kenwood_mode = 0;  // waypoint sentences are other stations' fixes
};

// Up to 8 hexadecimal digits (upper case), the missing leading ones extending the
// sign of the first: "FFFE" is -2, "7FF" 2047, "8" -8.
int32_t Texto_Hex_A_Entero(const char* texto);
// The first position of `patron` (length -1: its text length) in the buffer, or -1.
int Busca_Bytes(const char* buffer, int longitud, const char* patron, int longitud_patron);

class TProtocoloNMEA : public TProtocolo_Terminal {
 public:
  TProtocoloNMEA() : TProtocoloNMEA("NMEA", "NMEA") {}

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

 protected:
  TProtocolo_MLR_Nmea(const char* nombre, const char* codigo);
};

class TProtocoloMLR : public TProtocolo_MLR_Nmea {
 public:
  TProtocoloMLR() : TProtocoloMLR("MLR", "MLR") {}
  // Waypoint download: any MLR device until identified, then only the SP24XC.
  int Admite(Capacidad c, const TPuertoCom* puerto) const override;

 protected:
  TProtocoloMLR(const char* nombre, const char* codigo);
};

class TProtocolo_Log_It : public TProtocoloMLR {
 public:
  TProtocolo_Log_It() : TProtocolo_Log_It("Log_It", "MLR") {}
  int Admite(Capacidad c, const TPuertoCom* puerto) const override { return TProtocolo::Admite(c, puerto); }

 protected:
  TProtocolo_Log_It(const char* nombre, const char* codigo);
};

class TProtocolo_MuzzyLogger : public TProtocolo_Log_It {
 public:
  TProtocolo_MuzzyLogger();
};

class TProtocolo_Tracklogger : public TProtocolo_Log_It {
 public:
  TProtocolo_Tracklogger();
};

class TProtocolo_Renschler : public TProtocoloMLR {
 public:
  TProtocolo_Renschler();
  int Admite(Capacidad c, const TPuertoCom* puerto) const override { return TProtocolo::Admite(c, puerto); }
};

class TProtocoloMagellan : public TProtocolo_Terminal {
 public:
  TProtocoloMagellan();
};

class TProtocoloTOP : public TProtocolo_Terminal {
 public:
  TProtocoloTOP() : TProtocoloTOP("Aircotec TOP Navigator TNCOM") {}
  // The port setting for track downloads (orders 2, 8 and 20), else 9600.
  int Baudios_Forzados(const TPuertoCom* puerto, int orden) const override;

 protected:
  explicit TProtocoloTOP(const char* nombre);
};

class TProtocoloTOP_Rapido : public TProtocoloTOP {
 public:
  TProtocoloTOP_Rapido() : TProtocoloTOP_Rapido("Aircotec Top Navigator PWC") {}

 protected:
  explicit TProtocoloTOP_Rapido(const char* nombre);
};

class TProtocoloAircotec_XC_MXP : public TProtocoloTOP_Rapido {
 public:
  TProtocoloAircotec_XC_MXP();
};

class TProtocoloGalileo : public TProtocolo_Terminal {
 public:
  TProtocoloGalileo() : TProtocoloGalileo("Brauniger IQ-Compeo") {}

 protected:
  explicit TProtocoloGalileo(const char* nombre);
};

class TProtocoloFlytech5030 : public TProtocoloGalileo {
 public:
  TProtocoloFlytech5030() : TProtocoloGalileo("Flytech 5030") {}
};

class TProtocoloGraviter : public TProtocolo_Terminal {
 public:
  TProtocoloGraviter();
};

// Reads positions in real time but is not offered for the real-time test.
class TProtocolo_APRS : public TProtocolo_Terminal {
 public:
  TProtocolo_APRS();
  int Admite_Prueba_Tiempo_Real(const TPuertoCom*) const override { return 0; }
};

// The live-tracking service: no serial port, not offered on the ports page.
class TProtocolo_VTR : public TProtocolo {
 public:
  TProtocolo_VTR() : TProtocolo_VTR("Tarvo-Friends", "Friends") {}
  int Baudios_Forzados(const TPuertoCom*, int) const override { return ficha_.baudios_forzados; }
  int Descarga_Balizas_Con_Tracks() const override { return ficha_.balizas_con_tracks; }

 protected:
  TProtocolo_VTR(const char* nombre, const char* codigo);
};

class TProtocolo_VTR_Broadcast : public TProtocolo_VTR {
 public:
  TProtocolo_VTR_Broadcast() : TProtocolo_VTR("Tarvo-Broadcast", "Brod") {}
};
