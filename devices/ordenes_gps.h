#pragma once
// The front ends of the transfer orders (UI thread): each gathers its order's data
// and runs the transfer dialog; true when the order succeeded, unless said
// otherwise. `propietario` is the window the dialog belongs to.
#include "core/containers.h"
#include "core/dstring.h"
#include "devices/orden_gps.h"
#include "platform/gui_types.h"

class TBalizas;
class TRuta;
class TVolGPS;

bool Orden_Envia_Balizas(platform::WinHandle propietario, TBalizas& balizas, int indice_config);
// An empty collection first gets one empty track (it takes the device's texts).
bool Orden_Descarga_Tracks(platform::WinHandle propietario, VectorI<TVolGPS>& tracks, uint8_t flag);
bool Orden_Envia_Tracks(platform::WinHandle propietario, VectorI<TVolGPS>& tracks);
bool Orden_Identifica(platform::WinHandle propietario, DString& identificacion, DString& otro, DString& numero_serie,
                      DString& extra);
bool Orden_Descarga_Balizas(platform::WinHandle propietario, TBalizas& balizas);
bool Orden_Envia_Rutas(platform::WinHandle propietario, TRuta& ruta);
bool Orden_Descarga_Rutas(platform::WinHandle propietario, VectorI<TRuta>& rutas);
bool Orden_Prueba_Tiempo_Real(platform::WinHandle propietario);
// Waits for a valid position when the main source's protocol can send one; true
// without waiting when it cannot.
bool Orden_Envia_Punto(platform::WinHandle propietario, int indice_config);
// The device path, protocol ("NMEA" or "Sirf") and rate of a talking receiver
// (the device the first source names by its path is listened to first); the
// message is always given, the rest only when one was found (true).
bool Orden_Autodetecta(platform::WinHandle propietario, DString& ruta, DString& protocolo, int& baudios,
                       DString& mensaje);
// Tests source `indice_config`: connects and reads for a few seconds, then the
// dialog says what answered (protocol, rate, a fix or not) or why nothing did; false.
bool Orden_Prueba_Conexion(platform::WinHandle propietario, void* datos, int indice_config);

// Any order, for device commands.
bool Orden_Generica(platform::WinHandle propietario, OrdenGPS orden, void* datos, int indice_config);
bool Orden_Nombre_Dispositivo(platform::WinHandle propietario, DString& nombre);
bool Orden_Borra_Tracks(platform::WinHandle propietario);
bool Orden_Apaga(platform::WinHandle propietario);
bool Orden_13(platform::WinHandle propietario, void* datos);
bool Orden_Borra_Balizas(platform::WinHandle propietario);
bool Orden_Borra_Rutas(platform::WinHandle propietario);
bool Orden_16(platform::WinHandle propietario, void* datos);
bool Orden_17(platform::WinHandle propietario, void* datos);
bool Orden_18(platform::WinHandle propietario, void* datos);
bool Orden_Fecha_Hora(platform::WinHandle propietario, void* datos);
// Order 23, then, when the main protocol says so for what it left, order 24.
bool Orden_Par(platform::WinHandle propietario);
