#include "ui/peticiones_ventana.h"

#include "app/abridor_ficheros.h"
#include "app/canales_broadcast.h"
#include "app/command_catalogue.h"
#include "app/visor_pocket.h"

TServiciosPeticiones Servicios_Peticiones_Ventana(TVisor_TarvolinPocket& visor, platform::WindowSystem& ventanas,
                                                 platform::WinHandle principal, platform::WinHandle mapa) {
  TServiciosPeticiones s;
  s.Abre_Fichero = [&visor](const DString& fichero, DString& error) {
    // A file refused or failing to open is answered to the program that asked,
    // not shown in a box.
    visor.Abridor().Abre_Fichero_Peticion(fichero.Text(), error);
    visor.Actualiza_Interfaz();
    return error.IsEmpty();
  };
  s.Sentencia_GPS = [&visor](const DString& sentencia, DString& motivo) {
    return visor.Procesa_Sentencia_NMEA(sentencia, motivo);
  };
  // A command the main window runs itself (the panels, full screen, help) goes
  // to it as its menu's does; the others act on the map's current element.
  s.Comando = [&visor, &ventanas, principal, mapa](int comando, DString& motivo) {
    // A command that would only say it cannot act answers so, not "done".
    motivo = Motivo_Sin_Servidor(visor, comando);
    if (!motivo.IsEmpty()) return false;
    const platform::WinHandle destino = CommandRunByWindow(comando) ? principal : mapa;
    return ventanas.Post(destino, platform::kMsgCommand, platform::PackCommand(comando, 0));
  };
  s.Cierra = [&visor] { return visor.Cierra(true); };
  s.Termina = [&ventanas, principal] { ventanas.DestroyWindow(principal); };
  s.Redibuja = [&visor] { visor.RedrawView(nullptr); };
  return s;
}
