/*
 * Fills in the fixed answers of the protocol objects: capability bits, baud rates and datum/geoid
 * options, held together in ficha_. Constructors run from base to derived, and assigning a new row
 * replaces the inherited one whole, so options or the USB mark must be set again afterwards.
 * Fields outside the row, such as read_timeout and puntos_track_, keep the base's value until
 * overwritten. Two methods decide at call time instead: waypoint download for MLR and the forced
 * rate for TOP.
 */
#include "devices/protocolos.h"

#include "devices/puerto_com.h"

namespace {

// The answers to the capability questions in their order (Capacidad), as '0'/'1'.
constexpr uint16_t Bits(const char (&s)[kNumCapacidades + 1]) {
  // The array reference fixes the length, so a row with a missing or extra column does not
  // compile.
  uint16_t v = 0;
  // The first character becomes bit 0, the reverse of written binary: "01001000000000" sets bits 1
  // and 4, giving 18.
  for (int i = 0; i < kNumCapacidades; ++i)
    if (s[i] == '1') v |= uint16_t(1u << i);
  return v;
}

// The closing 0 is what ends a list, since the row keeps only a pointer and no length.
constexpr int kBaudiosGarmin[] = {9600, 0};
constexpr int kBaudiosMLR[] = {19200, 38400, 0};
constexpr int kBaudiosMagellan[] = {1200, 4800, 9600, 19200, 57600, 115200, 0};
constexpr int kBaudiosNMEA[] = {4800, 9600, 19200, 38400, 57600, 115200, 0};
constexpr int kBaudiosLogIt[] = {4800, 19200, 38400, 57600, 0};
constexpr int kBaudiosTracklogger[] = {4800, 19200, 38400, 57600, 115200, 0};
constexpr int kBaudiosTOP[] = {9600, 57600, 0};
constexpr int kBaudiosTOPRapido[] = {19200, 57600, 115200, 0};
constexpr int kBaudiosXC[] = {19200, 57600, 0};
constexpr int kBaudiosGalileo[] = {57600, 0};
constexpr int kBaudiosGraviter[] = {38400, 0};
constexpr int kBaudiosAPRS[] = {1200, 2400, 4800, 9600, 0};
constexpr int kBaudiosMLRNmea[] = {4800, 0};

// One row: capabilities, then the other answers.
TFichaProtocolo Ficha(const char (&capacidades)[kNumCapacidades + 1], int balizas_con_tracks, int forzados,
                      const int* baudios, int defecto) {
  TFichaProtocolo f;
  f.capacidades = Bits(capacidades);
  f.balizas_con_tracks = static_cast<uint8_t>(balizas_con_tracks);
  // -1 forces nothing and leaves the port's own setting in use.
  f.baudios_forzados = forzados;
  // Not copied: the array must outlive the protocol object, as the constants above do.
  f.baudios = baudios;
  f.baudio_defecto = defecto;
  return f;
}

// Call after Ficha, whose result would overwrite both options.
void Opciones(TFichaProtocolo& f, int datum, int geoide) {
  f.opcion_datum = static_cast<uint8_t>(datum);
  f.opcion_geoide = static_cast<uint8_t>(geoide);
}

}  // namespace

// Capability columns: identify, real time, track download, track upload, waypoint
// upload, waypoint download, delete tracks, delete waypoints, delete routes, command
// 1018, command 1011, route upload, route download, command 1020.

TProtocoloGarmin::TProtocoloGarmin() : TProtocolo("Garmin", "GAR") {
  ficha_ = Ficha("11111100001110", 1, 9600, kBaudiosGarmin, 9600);
}

TProtocolo_Sirf::TProtocolo_Sirf() : TProtocolo("Sirf", "Sirf") {
  ficha_ = Ficha("01000000000000", 1, -1, kBaudiosNMEA, 4800);
}

TProtocoloNMEA::TProtocoloNMEA(const char* nombre, const char* codigo) : TProtocolo_Terminal(nombre, codigo) {
  ficha_ = Ficha("01001000000000", 0, -1, kBaudiosNMEA, 4800);
  Opciones(ficha_, 1, 1);
}

TProtocolo_Kenwood_Nmea::TProtocolo_Kenwood_Nmea() : TProtocoloNMEA("Kenwood nmea", "NMEA") {
  kenwood_mode = 1;
  // Same as the NMEA row but without waypoint upload.
  ficha_ = Ficha("01000000000000", 0, -1, kBaudiosNMEA, 4800);
  Opciones(ficha_, 1, 0);
}

TProtocolo_MLR_Nmea::TProtocolo_MLR_Nmea(const char* nombre, const char* codigo) : TProtocoloNMEA(nombre, codigo) {
  ficha_ = Ficha("01111100000100", 0, 4800, kBaudiosMLRNmea, 4800);
  Opciones(ficha_, 1, 0);
}

TProtocoloMLR::TProtocoloMLR(const char* nombre, const char* codigo) : TProtocolo_MLR_Nmea(nombre, codigo) {
  // The forced 4800 is the NMEA mode's rate and is absent from the list, which holds the binary
  // transfer rates.
  ficha_ = Ficha("11111100000110", 1, 4800, kBaudiosMLR, 38400);
  Opciones(ficha_, 1, 0);
}

// Waypoint download bypasses the row: without a port the answer is 1, with one it depends on
// "SP24XC" appearing in the identification.
int TProtocoloMLR::Admite(Capacidad c, const TPuertoCom* puerto) const {
  if (c != kAdmiteDescargaBalizas) return TProtocolo::Admite(c, puerto);
  return puerto == nullptr || puerto->identificacion.FindText("SP24XC") >= 0;
}

TProtocolo_Log_It::TProtocolo_Log_It(const char* nombre, const char* codigo) : TProtocoloMLR(nombre, codigo) {
  // No Opciones call follows, so the datum option set by the MLR constructors is dropped here.
  ficha_ = Ficha("10100010010000", 1, 4800, kBaudiosLogIt, 57600);
  puntos_track_ = 32000;
}

TProtocolo_MuzzyLogger::TProtocolo_MuzzyLogger() : TProtocolo_Log_It("Muzzy Logger", "MLR") {
  ficha_ = Ficha("10100010010000", 1, 4800, kBaudiosLogIt, 57600);
  // The expected point count is now asked of the logger, not taken from puntos_track_.
  varios_tracks_ = 1;
}

TProtocolo_Tracklogger::TProtocolo_Tracklogger() : TProtocolo_Log_It("GPS Tracklogger", "MLR") {
  ficha_ = Ficha("10100010010000", 1, 4800, kBaudiosTracklogger, 57600);
  varios_tracks_ = 1;
}

TProtocolo_Renschler::TProtocolo_Renschler() : TProtocoloMLR("Renschler SOL", "MLR") {
  ficha_ = Ficha("10100000000000", 1, 4800, kBaudiosMLR, 38400);
  barometrica_ = 1;
  puntos_track_ = 50000;
}

TProtocoloMagellan::TProtocoloMagellan() : TProtocolo_Terminal("Magellan", "MAG") {
  ficha_ = Ficha("11111111100110", 1, -1, kBaudiosMagellan, 4800);
  // Must follow Ficha, which starts from a fresh row.
  ficha_.usb = 1;
}

TProtocoloTOP::TProtocoloTOP(const char* nombre) : TProtocolo_Terminal(nombre, "ATN") {
  ficha_ = Ficha("00101100000110", 0, 9600, kBaudiosTOP, 9600);
  // Also holds for the derived TOP classes, which replace only the row.
  read_timeout = 600;
}

// Order 2 gives -1, so the port's rate stands; order 3 gives 9600. The faster TOP classes inherit
// this, and reach their higher rates only through these three orders.
int TProtocoloTOP::Baudios_Forzados(const TPuertoCom*, int orden) const {
  return orden == 2 || orden == 8 || orden == 20 ? -1 : ficha_.baudios_forzados;
}

TProtocoloTOP_Rapido::TProtocoloTOP_Rapido(const char* nombre) : TProtocoloTOP(nombre) {
  ficha_ = Ficha("00101100000110", 0, 9600, kBaudiosTOPRapido, 19200);
}

TProtocoloAircotec_XC_MXP::TProtocoloAircotec_XC_MXP() : TProtocoloTOP_Rapido("Aircotec XC Trainer MXP") {
  ficha_ = Ficha("00101100000110", 0, 9600, kBaudiosXC, 19200);
  version_larga_ = 1;
}

TProtocoloGalileo::TProtocoloGalileo(const char* nombre) : TProtocolo_Terminal(nombre, "BRA") {
  // Track upload is 0, in line with Envia_Tracks, which only reports an error.
  ficha_ = Ficha("11101101100111", 1, 57600, kBaudiosGalileo, 57600);
}

TProtocoloGraviter::TProtocoloGraviter() : TProtocolo_Terminal("Digifly", "DGR") {
  ficha_ = Ficha("10100000010001", 1, 38400, kBaudiosGraviter, 38400);
}

TProtocolo_APRS::TProtocolo_APRS() : TProtocolo_Terminal("APRS", nullptr) {
  // Real time is the sole capability.
  ficha_ = Ficha("01000000000000", 1, -1, kBaudiosAPRS, 4800);
  Opciones(ficha_, 1, 0);
}
