#pragma once
// Ids of the data fields a track point answers or stores (the fixed ids of the
// data-field registry that belong to one fix).
namespace campos_punto {

constexpr int kFecha = 1;             // date
constexpr int kHora = 2;              // time of day
constexpr int kVelocidad = 3;         // ground speed
constexpr int kVelocidadAire = 4;     // airspeed
constexpr int kConectado = 5;         // joined to the point before
constexpr int kAltitud = 6;           // the altitude the point shows (stores the GPS one)
constexpr int kVientoVelocidad = 8;
constexpr int kVientoDireccion = 9;
constexpr int kVario = 10;            // vertical speed
constexpr int kTemperatura = 11;
constexpr int kSatelites = 13;
constexpr int kDistancia = 14;        // distance from the first point
constexpr int kRumbo = 16;            // heading or course
constexpr int kPosicion = 24;
constexpr int kFijaPosicion = 38;     // fix bit 0: position known
constexpr int kAltitudGPS = 43;
constexpr int kAltitudBaro = 44;
constexpr int kDescripcionAdjuntos = 97;
constexpr int kListaAdjuntos = 717;   // the attachment list itself (a pointer)

}  // namespace campos_punto
