#pragma once
// One recorded fix of a track (TPuntVol) and the segment record carried by the first
// point of each segment (TDatosTramoTrack).
//
// A track may hold millions of points, so the point is a fixed-size record that needs
// no allocation when default-built: everything optional (segment record, attached
// files) hangs behind an owned pointer that is null on the ordinary point.
//
// Units: altitudes metres, speeds metres per second, the wind direction and the
// heading in degrees, distances metres, times UTC.
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/containers.h"
#include "core/dstring.h"
#include "core/temps.h"
#include "core/vectores.h"
#include "geodesy/puntos.h"
#include "tracks/campos_punto.h"

class TElementoGPS;
class TRectProy;
class TValCampo;
class TVecFitxCont;
class TCampoPuntVol;
class TBloqueExtensiones;
class TItemXML;

// A track point as a plug-in's track reader delivers it (the record's own size
// field comes first in the plug-in's layout and is not kept here).
struct TPuntoPlugIn {
  double lon = 0, lat = 0;         // WGS 84 degrees
  double altitud_gps = 0;          // metres
  double altitud_baro = 0;         // metres
  double segundos = 0;             // UTC seconds since 1970-01-01
};

// Altitudes at or below this are "none" in the GPS and barometric fields.
constexpr float kAltitudNinguna = -999.0f;
// What a missing altitude is written as in the program's own files.
constexpr float kAltitudSinDato = -9999.0f;
constexpr const char* kMarcaSinAltitudTRK = "-9999";

// Style and name of one segment of a track; the first point of the segment owns it.
class TDatosTramoTrack {
 public:
  int32_t color = -1;          // line colour 0x00BBGGRR; -1 = the track's colour
  DString nombre;              // segment name
  int16_t ancho = -1;          // line width in pixels; -1 = the track's width
  float ancho_metros = -1.0f;  // line width on the ground in metres; -1 = not set
  int16_t estilo = -1;         // pen style; -1 = the track's style
  TRectProy* extension = nullptr;   // extent of the segment; null = unknown; owned
  TVecFitxCont* adjuntos = nullptr;  // files attached to the segment; owned
  // Made only to hold the comment lines another logger wrote after the point:
  // the point stays on the line of the segment before it (no segment starts).
  uint8_t comentario = 0;

  TDatosTramoTrack() = default;
  TDatosTramoTrack(const TDatosTramoTrack&) = delete;
  TDatosTramoTrack& operator=(const TDatosTramoTrack&) = delete;
  virtual ~TDatosTramoTrack();

  // Colour, name, widths and style of `o` (not its extent, not its attachments).
  void Copia_Estilo(const TDatosTramoTrack& o);
  // Nothing set: colour -1, empty name, no width, no style and no attachments (such
  // a record is not written to the own text format).
  bool Es_Defecto() const;
};

// One recorded fix.
//
// Layout: the values every fix has are held inline (72 bytes; the projected and
// screen positions are the drawing's, kept per view); the segment record, the
// attached files and the instrument values few tracks carry (airspeed, wind,
// temperature) hang behind one pointer that is null on
// the ordinary point. A point read from an IGC log with extension records names
// its row of the log's extension values (TBloqueExtensiones) in that same word
// while it has no record of its own (in the record when it has one), and answers
// the instrument values from the row until one is set. The time is one count of milliseconds since 1970 (UTC).
// Altitudes, ground speed and course are optional values: stored as NaN when there
// is none, answered as std::optional, set together with their validity; only the
// file writers spell "none" as their format's marker.
class TPuntVol {
 public:
  // Fix-flag bits: position known, altitude known, and three further fix qualities;
  // a valid 3-D fix has all five.
  static constexpr uint8_t kFijaPosicion = 0x01;
  static constexpr uint8_t kFijaAltitud = 0x02;
  static constexpr uint8_t kFijaCompleta = 0x1F;

  TPuntoCoord posicion{-1.0f, 0.0f, 200.0, 0.0};  // current datum; altitud = shown altitude

 private:
  static constexpr int64_t kSinTiempo = INT64_MIN;
  // The values few points carry; made on the first one set.
  struct TAnexos {
    TDatosTramoTrack* tramo = nullptr;   // owned
    TVecFitxCont* adjuntos = nullptr;    // owned
    float velocidad_aire = 0.0f;
    float viento_velocidad = 0.0f;
    int32_t viento_direccion = 0;
    float temperatura = -1.0f;
    uint64_t fila = 0;                   // row of extension values; 0 = none; held
    std::shared_ptr<const TItemXML> gpx;  // the "trkpt" as read, when it held more than the program reads
  };

  int64_t ms_ = kSinTiempo;             // milliseconds since 1970 UTC; kSinTiempo = no time
  // 0, the owned record, or (bit 0 set) the reference to a row of extension values.
  uint64_t anexos_ = 0;
  float alt_gps_ = NAN;                 // metres; NaN = none
  float alt_baro_ = NAN;                // metres; NaN = none
  float velocidad_ = NAN;               // ground speed as recorded; NaN = none

 public:
  float vario = -1000.0f;               // vertical speed as recorded; <= -100 = computed by the track

 private:
  float rumbo_ = NAN;                   // heading or course in degrees; NaN = none

 public:
  float distancia = -1.0f;              // metres from the first point; -1 = not computed
  float distancia_ruta = -1.0f;         // distance along a followed route
  int8_t satelites = -1;                // satellites in use; negative = none
  uint8_t conectado = 1;                // 0: the point starts a new line (a break)
  char validez = 0;                     // IGC 'A' or 'V' as read; 0 = from the flags
  uint8_t flags = 0xFF;                 // fix flags (bits above)
  uint8_t estado = 0;                   // the recording device's own status value of the fix (0-15)
  // Bits 1 and 2 of the fix flags: the fix has an altitude (a 3-D fix).
  static constexpr uint8_t kFixConAltitud = 0x06;

  TPuntVol() = default;
  // Deep copy: segment record style and attachments included (see Copia).
  TPuntVol(const TPuntVol& o) { Copia(o); }
  TPuntVol& operator=(const TPuntVol& o) {
    if (this != &o) Copia(o);
    return *this;
  }
  ~TPuntVol();

  // Every value of `o`; the segment record gets o's style (created when missing,
  // deleted when o has none), the attachments are copied (or deleted likewise).
  void Copia(const TPuntVol& o);

  // ---- Time ----
  bool Tiene_Tiempo() const { return ms_ != kSinTiempo; }
  // The time as calendar fields; unset when the point has none.
  TTempsUTC Tiempo() const;
  // Seconds since 1970 (0 without a time, as TTemps::ToSeconds of an unset time).
  double Segundos() const { return ms_ == kSinTiempo ? 0.0 : static_cast<double>(ms_) * 0.001; }
  // Milliseconds since 1970; 0 without a time.
  int64_t Milisegundos() const { return ms_ == kSinTiempo ? 0 : ms_; }
  // An unset time removes the point's time.
  void Pon_Tiempo(const TTemps& t);
  // Seconds since 1970, rounded to the millisecond; a value that is not finite or
  // lies beyond the calendar's range removes the time.
  void Pon_Segundos(double s);
  void Borra_Tiempo() { ms_ = kSinTiempo; }

  // ---- Optional values ----
  // Device altitudes: a value at or below kAltitudNinguna is none, as the devices
  // and files spell it.
  std::optional<float> Altitud_GPS() const { return Opcional(alt_gps_); }
  std::optional<float> Altitud_Baro() const { return Opcional(alt_baro_); }
  void Pon_Altitud_GPS(std::optional<float> v) { alt_gps_ = Altitud_O_Nada(v); }
  void Pon_Altitud_Baro(std::optional<float> v) { alt_baro_ = Altitud_O_Nada(v); }
  // The ground speed as recorded (m/s); the track computes its own where this is
  // none or not above 0.
  std::optional<float> Velocidad() const { return Opcional(velocidad_); }
  void Pon_Velocidad(std::optional<float> v) { velocidad_ = v ? *v : NAN; }
  // Heading or course (degrees); a negative value is none.
  std::optional<float> Rumbo() const { return Opcional(rumbo_); }
  void Pon_Rumbo(std::optional<float> v) { rumbo_ = v && *v >= 0.0f ? *v : NAN; }

  // ---- Instrument values few tracks carry ----
  float Velocidad_Aire() const { return Instrumento(&TAnexos::velocidad_aire, campos_punto::kVelocidadAire, 0.0f); }
  float Viento_Velocidad() const { return Instrumento(&TAnexos::viento_velocidad, campos_punto::kVientoVelocidad, 0.0f); }
  int32_t Viento_Direccion() const;
  // Degrees; above -1 is a reading.
  float Temperatura() const { return Instrumento(&TAnexos::temperatura, campos_punto::kTemperatura, -1.0f); }
  void Pon_Velocidad_Aire(float v);
  void Pon_Viento_Velocidad(float v);
  void Pon_Viento_Direccion(int32_t v);
  void Pon_Temperatura(float v);

  // ---- Segment record and attached files (owned) ----
  TDatosTramoTrack* Tramo() const { return Anexo() != nullptr ? Anexo()->tramo : nullptr; }
  // A segment starts here: a segment record that is not only a comment holder.
  bool Empieza_Tramo() const { return Tramo() != nullptr && Tramo()->comentario == 0; }
  // The segment record, made when missing.
  TDatosTramoTrack* Crea_Tramo();
  // Takes `t` over (null deletes the record).
  void Pon_Tramo(TDatosTramoTrack* t);
  void Borra_Tramo() { Pon_Tramo(nullptr); }
  TVecFitxCont* Adjuntos() const { return Anexo() != nullptr ? Anexo()->adjuntos : nullptr; }

  // ---- What a GPX file held of the point beyond position, altitude and time ----
  // The point's "trkpt" as read (extensions, name, fix, DOPs...), written back by a
  // GPX save (elements/gpx_conservado.h); null when it held nothing more. Shared by copies.
  const TItemXML* Leido_GPX() const { return Anexo() != nullptr ? Anexo()->gpx.get() : nullptr; }
  void Pon_Leido_GPX(std::shared_ptr<const TItemXML> nodo);
  // Takes `o`'s node as read (shared), none when it has none.
  void Comparte_Leido_GPX(const TPuntVol& o) { Pon_Leido_GPX(o.Anexo() != nullptr ? o.Anexo()->gpx : nullptr); }

  // ---- The row of IGC extension values (see TBloqueExtensiones) ----
  // The reference to the point's row; 0 for none.
  uint64_t Fila_Extensiones() const { return (anexos_ & 1) != 0 ? anexos_ : anexos_ != 0 ? Anexo()->fila : 0; }
  // Takes over one hold of the row `ref` names (0: none) in place of the row the
  // point had.
  void Pon_Fila_Extensiones(uint64_t ref);
  // The attachment list, made for `propietario` when missing.
  TVecFitxCont* Crea_Adjuntos(TElementoGPS* propietario);
  // Takes `a` over (null deletes the list).
  void Pon_Adjuntos(TVecFitxCont* a);

  // The altitude the point shows: the position altitude (when not below
  // kAltitudNinguna) when neither device altitude is known; else the one device
  // altitude that is known; else (both known or both missing) the GPS altitude when
  // `modo_gps` is not 0, the barometric one otherwise. None when that has none.
  // Inline: the statistics ask it several times for every point.
  std::optional<float> Altitud(int modo_gps) const {
    const bool gps = !std::isnan(alt_gps_), baro = !std::isnan(alt_baro_);
    if (gps && (!baro || modo_gps != 0)) return alt_gps_;
    if (baro) return alt_baro_;
    if (posicion.altitud >= kAltitudNinguna) return posicion.altitud;
    return std::nullopt;
  }
  // The same with the setting Altitude_Mode_Baro_GPS of section Tracks.
  std::optional<float> Altitud() const;
  // The shown altitude as a number for the track's formulas, kAltitudSinDato when
  // there is none (below every bound they test).
  float Altura(int modo_gps) const { return Altitud(modo_gps).value_or(kAltitudSinDato); }
  float Altura() const { return Altitud().value_or(kAltitudSinDato); }
  // GPS, barometric and position altitude all become `v` (none for the devices'
  // altitudes at or below kAltitudNinguna; the position keeps the number).
  void Pon_Altura(float v);
  bool Valida() const { return posicion.Valida(); }
  // Between two datums (-1 = the current one).
  void Cambia_Datum(int from, int to) { posicion.Cambia_Datum(from, to); }
  // The point owns an attachment list or a segment record.
  bool Tiene_Adjuntos() const { return Adjuntos() != nullptr || Tramo() != nullptr; }

  // ---- Data fields (a field the point does not keep answers false) ----
  // The point's own value of a field: 4 airspeed, 6 altitude, 11 temperature
  // ("-" without a reading), 13 satellites, 24 position (text and pointer), 43 and 44
  // the device altitudes (-1000 at most below), 97 the attachments' description.
  bool Retorna_Val_Campo(int campo, TValCampo& valor) const;
  // Stores a field value: 1 date (ISO date and time, ISO date or d-m-y text, or
  // seconds since 1970 with an empty text: only the date changes), 2 time of day, 3
  // ground speed, 4 airspeed, 5 connected, 6 GPS altitude, 8 wind speed, 9 wind
  // direction, 10 vertical speed, 11 temperature, 13 satellites, 16 heading, 38 fix
  // bit 0, 43 and 44 the device altitudes, 717 the attachment list (taken over).
  // False for any other field.
  bool Asigna_Val_Campo(int campo, const TValCampo& valor);

  // A point from a plug-in's reader: position shifted from WGS 84 into the current
  // datum (false when that fails), altitudes, shown altitude and time.
  bool Pon_Datos_PlugIn(const TPuntoPlugIn& r);

  // ---- Attachments ----
  // Reads one attachment line into the point's list, or with `tramo` into its
  // segment record's list (nothing without a segment record); a list made for the
  // line is dropped again when the line names no file.
  bool Lee_Adjunto(const char* linea, TElementoGPS* propietario, bool tramo);
  // Sets the picture attachment (kind 3) of the point; both texts empty remove it
  // (and an emptied list).
  void Pon_Imagen(const char* fichero, const char* descripcion, TElementoGPS* propietario);
  // The picture is the symbol "symbols/<category>/<name>.bmp" of the program folder.
  void Pon_Simbolo(const char* categoria, const char* nombre, const char* descripcion, TElementoGPS* propietario);

  // 'A' or 'V' for an IGC B record: the validity read with the point, else 'A' for
  // a fix with bits 0, 3 and 4 and either an altitude fix bit or an altitude above
  // -100 m.
  char Validez_IGC() const;
  // The validity of a B record: 'A' sets fix bits 0-4, anything else clears 0-2 and
  // sets 3 and 4.
  void Pon_Validez_IGC(char v);

  // ---- IGC flight logs (punt_vol_igc.cpp) ----
  // Appends the point's lines, each ended by CR LF: an "HFDTE" record when its day
  // differs from the running time's or 12 hours or more have passed since it, the
  // B record with the extension values at their columns (from the point's row when
  // it is of block `propio`: see Extensiones_De_Fila), then the segment, break and
  // attachment L records. `corriente` (seconds since 1970, negative = unset) is
  // the previous point's time and becomes this one's. False with `error` set when
  // the position cannot be written.
  bool Guarda_IGC(std::string& out, const Vector<TCampoPuntVol>& extensiones, double& corriente, DString& error,
                  const TBloqueExtensiones* propio = nullptr) const;
  // Reads a B record of `n` characters dated by the running time `corriente` (a time
  // more than 23 hours before it is on the next day); the running time becomes the
  // point's. False for a short line, a bad position or a failed datum shift.
  // With `bloque` the record's extension text becomes a row of the block, which
  // answers the instrument values; the other fields are kept in the point.
  bool Lee_IGC(const char* linea, int n, double& corriente, const Vector<TCampoPuntVol>& extensiones,
               TBloqueExtensiones* bloque = nullptr);
  // The fields of a segment L record: connected flag, then colour, pixel width,
  // style and width in metres of the segment record (made when missing).
  void Lee_Tramo_IGC(const char* texto);
  // The value an extension entry writes for this point (base units; the row's
  // value for a field the point has no place for; 0 when neither keeps it).
  double Valor_Extension(int campo) const;
  // Appends the B record's extension text from the point's row when the row is of
  // block `propio`, with the value of every entry of `extensiones` with a field
  // written over it where the point's value differs from the row's (an edit, or
  // an entry the row has not). False, nothing appended, for a point without a
  // row of that block.
  bool Extensiones_De_Fila(const TBloqueExtensiones* propio, const Vector<TCampoPuntVol>& extensiones,
                           std::string& out) const;

  // ---- The point line "T" of the own track format (coordinate system 0 UTM or 1
  // degrees; another system is written as 1) ----
  // Replaces `out`; a segment line "t" follows after CR LF when the point has a
  // segment record that is not all default. No final line break.
  void Escribe_Texto(DString& out, int sistema) const;
  // Reads a "T" line in the file's system; false for five tokens or fewer or an
  // unreadable position (fields already read stay). The position is in the file's
  // datum.
  bool Lee_Texto(const DString& linea, int sistema);
  // Reads a segment line "t  colour|name|width|style|metres" into the segment record
  // (created when missing); missing fields keep the record's values.
  bool Lee_Tramo_Texto(const DString& linea);

  // An OziExplorer PLT point line "lat,lon,break,altitude,days,date,time" in the
  // datum `datum`: feet altitudes with `pies`; a version-10 file (1.0) carries no
  // altitude and no breaks. The day number (days since 1899-12-30, UTC) gives the
  // time. False for fewer than two fields or a failed datum shift.
  bool Lee_PLT(const DString& linea, bool pies, int datum, int version);

 private:
  static std::optional<float> Opcional(float v) {
    if (std::isnan(v)) return std::nullopt;
    return v;
  }
  static float Altitud_O_Nada(std::optional<float> v) { return v && *v > kAltitudNinguna ? *v : NAN; }
  TAnexos* Anexo() const { return (anexos_ & 1) == 0 ? reinterpret_cast<TAnexos*>(anexos_) : nullptr; }
  // The value of a field in the point's row, `defecto` without a row or entry.
  float De_Fila(int campo, float defecto) const;
  float Instrumento(float TAnexos::*valor, int campo, float defecto) const {
    if (anexos_ == 0) return defecto;
    return Anexo() != nullptr ? Anexo()->*valor : De_Fila(campo, defecto);
  }
  // The values of every entry written after the fixed part of a B record that
  // ends `out` (the record as the point's own values give it).
  void Valores_B(std::string& out, const Vector<TCampoPuntVol>& extensiones) const;
  // The instrument values as the row (or, without one, the defaults) gives them.
  void Valores_Fila(TAnexos& a) const;
  TAnexos& Anexos();
  // Frees the record when it holds nothing but defaults.
  void Suelta_Anexos();
};
