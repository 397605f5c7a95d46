#pragma once
// The satellite view: the satellites in sight with their position in the sky, signal
// and use in the fix, read from the GSV and GSA sentences a receiver sent (any
// satellite system: GP, GL, GA, BD, GN talkers) or from the program's own satellite
// sentence built from binary receivers.
#include <cstdint>

#include "core/containers.h"
#include "core/dstring.h"
#include "core/rect.h"
#include "graphics/dib.h"

class IDC;
class TDatosGPSActual;

// The satellite systems by their NMEA system id; 0 when the sentence does not say.
enum SistemaSatelites : int {
  kSistemaDesconocido = 0,
  kSistemaGPS = 1,
  kSistemaGLONASS = 2,
  kSistemaGalileo = 3,
  kSistemaBeiDou = 4,
  kSistemaQZSS = 5,
  kSistemaNavIC = 6,
};

class TInfoSatelite {
 public:
  int prn = 0;
  int sistema = kSistemaDesconocido;  // from the talker of its GSV
  double elevation = 0;  // degrees above the horizon
  double azimuth = 0;    // degrees clockwise from north
  double snr = 0;        // the signal as received, dB-Hz (0: none given)
  double signal = 0;     // the bar: 0 to 100, full from 50 dB-Hz
  uint8_t used = 0;      // used in the fix
};

class TVistaSatelites {
 public:
  // Rebuilds the list from a text holding GSV sentences and GSA sentences, or one
  // satellite sentence of the program's own kind ("$QJXSIRFGSV"), which then
  // stands alone; both give signals in dB-Hz. The two flags are the caller's
  // knowledge; a complete GSA overrides the fix flag. A GSA marks used only the satellites of its own system
  // (its system id field when that is a known whole number, else its talker), as
  // numbers repeat across systems; BeiDou's 201-237 are its satellites 1-37.
  void Lee_NMEA(const char* texto, bool hay_fix, bool hay_datos);

  // The satellites page: the fix text, the signal bars and the sky plot, side by
  // side in a landscape rectangle, stacked in a portrait one. The context's pen,
  // brush and font are put back afterwards. The first drawing loads the plot's
  // background picture (symbols/internal/satelites.bmp); a failed load is not
  // tried again and the plot goes without it.
  void Dibuja(IDC& dc, const RectI& rect);

  int Num_Satelites() const { return satelites_.Count(); }
  const TInfoSatelite& Satelite(int i) const { return *satelites_.At(i); }

  uint8_t hay_datos = 0;
  uint8_t hay_fix = 0;
  uint8_t fix_3d = 0;
  uint8_t modo_manual = 0;  // the GSA mode is not "A" (automatic)
  double pdop = 0, hdop = 0, vdop = 0;

 private:
  void Dibuja_Texto_Fix(IDC& dc, const RectI& r) const;
  void Dibuja_Barras(IDC& dc, const RectI& r) const;
  void Dibuja_Cielo(IDC& dc, const RectI& r);
  void Lee_Propia(const char* sentencia);
  void Lee_GSV(const char* sentencia);
  void Lee_GSA(const char* sentencia, bool& primera);

  VectorP<TInfoSatelite> satelites_{12, 12, true};
  TDibIG fondo_;
  uint8_t fondo_fallido_ = 0;
};

// The process's satellite view, built on first use.
TVistaSatelites& VistaSatelites();

// The cells of a GPS source in the mobile list. The rectangle is cut into three
// horizontal bands. Band `banda` (0-2) shows the source's state: "V" (vario), "D"
// (differential fix), the protocol code and, while data arrives, the satellites in
// use; white while connecting, green with a fix, yellow without, red when the data
// stopped. The third band shows a status text on cyan, on red when `alarma` is set.
void Dibuja_Estado_GPS(IDC& dc, const RectI& rect, const TDatosGPSActual& fix, int banda);
void Dibuja_Texto_Estado(IDC& dc, const RectI& rect, const char* texto, const char* alarma);
