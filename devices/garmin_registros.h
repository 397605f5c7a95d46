#pragma once
// Garmin data records: the binary layouts a receiver announces by number (D100,
// D108, D301, D800 ...) turned into the program's waypoints, routes, tracks and
// fixes and back, and the capability record that says which number the receiver
// uses for each kind of data. Every decoder checks that the packet holds the whole
// record before it reads a field; every failure is a TErrorPr of code 1.
#include <cstdint>

#include "core/dstring.h"
#include "core/temps.h"
#include "devices/garmin_enlace.h"
#include "geodesy/puntos.h"

class TBaliza;
class TRuta;
class TVolGPS;
class TPuntVol;
class TDatosGPSActual;

// ---- Conversions shared by the records ----
// Seconds between 1970-01-01 and the Garmin epoch 1989-12-31 00:00:00 UTC.
inline constexpr uint32_t kEpocaGarmin = 631065600;
uint32_t Tiempo_A_Garmin(const TTemps& t);
TTemps Garmin_A_Tiempo(uint32_t segundos);
// 8 bytes at `p`: latitude then longitude in semicircles, WGS 84. Stores the
// position in the current datum (also out of range); true only when the shift
// worked and it lies within +-180 / +-90 (the invalid marker 0x7FFFFFFF does not).
bool Lee_Posicion_Garmin(const uint8_t* p, TPuntoCoord& out);
// Writes the position (current datum) as WGS 84 semicircles; a failed shift throws.
void Escribe_Posicion_Garmin(uint8_t* p, const TPuntoCoord& posicion);
// Texts of the records are in Garmin's character set (devices/texto_dispositivo.h).
// The text cut at its first '.', upper-cased (Latin-1 letters too), in Garmin's
// character set, cut to and padded with blanks to `ancho` bytes.
void Texto_Fijo_Garmin(uint8_t* p, int ancho, const char* texto);
DString Lee_Texto_Fijo_Garmin(const uint8_t* p, int ancho);
// a NUL b NUL NUL NUL into `area` of `sitio` bytes, a and b in Garmin's character
// set; the length written.
int Str_a_GarminVarios(uint8_t* area, int sitio, const char* a, const char* b);
// Garmin colour index <-> colour 0x00BBGGRR (255 when no index has that colour).
uint32_t Color_Garmin(int indice);
int Indice_Color_Garmin(uint32_t color);

// Fixed size plus the most text bytes of a record number; an unknown number throws.
int Tamanyo_Estructura_Garmin(int numero);

// ---- Records ----
void Lee_Baliza_Garmin(int numero, const BufferGarmin& datos, TBaliza& b);
BufferGarmin Escribe_Baliza_Garmin(int numero, const TBaliza& b);
void Lee_Cabecera_Ruta_Garmin(int numero, const BufferGarmin& datos, TRuta& r);
BufferGarmin Escribe_Cabecera_Ruta_Garmin(int numero, const TRuta& r);
// The default route link record of that number (the link carries no data of ours).
BufferGarmin Crea_Enlace_Ruta_Garmin(int numero);
void Lee_Punto_Track_Garmin(int numero, const BufferGarmin& datos, TPuntVol& p);
BufferGarmin Escribe_Punto_Track_Garmin(int numero, const TPuntVol& p);
void Lee_Cabecera_Track_Garmin(int numero, const BufferGarmin& datos, TVolGPS& t);
// Headers D310-D312, and the lap and course records D906, D1006, D1007.
BufferGarmin Escribe_Cabecera_Track_Garmin(int numero, TVolGPS& t);
void Lee_Fecha_Hora_Garmin(int numero, const BufferGarmin& datos, TTemps& t);
BufferGarmin Escribe_Fecha_Hora_Garmin(int numero, const TTemps& t);
// Almanac numbers are known but never decoded: an unknown one throws.
void Comprueba_Almanaque_Garmin(int numero);
// The real-time record; its time is taken in the 1024-week cycle nearest the
// clock's present (some firmware wraps its week count into the dates it reports).
void Lee_PVT_Garmin(int numero, const BufferGarmin& datos, TDatosGPSActual& fix);
// The satellite packet as the program's own satellite sentence in the fix.
void Sentencia_Satelites_Garmin(const BufferGarmin& datos, TDatosGPSActual& fix);

// ---- What the receiver announced ----
class TProtCaps {
 public:
  // Everything to its default but the product id.
  void Pon_Defecto();
  // One entry of the capability list: tag 'L', 'A' or 'D' and its number.
  void Pon(char tag, int numero);
  // The defaults with the product id; the list of known products is empty.
  static TProtCaps Por_Producto(int producto);

  bool Tiene_A906() const { return a906 != 0; }
  bool Tiene_A1006() const { return a1006 != 0; }
  bool Track_No_A302() const { return a[3] != 302; }

  int producto = -1;
  int baliza = 100;
  int cabecera_ruta = 201;
  int enlace_ruta = -1;
  int punto_track = 300;
  int cabecera_track = -1;
  int almanaque = -1;
  int fecha_hora = 600;
  int posicion = 700;
  int pvt = -1;
  int enlace = 1;   // link protocol L001 or L002
  int a[10] = {-1, -1, 200, -1, -1, -1, -1, -1, -1, -1};  // A0xx .. A9xx (slot 4 unused)
  uint8_t a906 = 0;
  uint8_t a1006 = 0;
};
