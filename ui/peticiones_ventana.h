#pragma once
// What requests of other programs reach in the window program
// (app/interfaz_programas.h): files through the handheld viewer's opener with
// its restrictions, NMEA sentences fed to the own GPS, commands posted to the
// map window for the current element, closing through the viewer with its
// save questions, and the end of the main window.
//
// Threads: the UI thread (the interface calls these from message 17698).
#include "app/interfaz_programas.h"
#include "platform/window_system.h"

class TVisor_TarvolinPocket;

// Neither the viewer nor the window system is owned; both outlive the services.
TServiciosPeticiones Servicios_Peticiones_Ventana(TVisor_TarvolinPocket& visor, platform::WindowSystem& ventanas,
                                                 platform::WinHandle principal, platform::WinHandle mapa);
