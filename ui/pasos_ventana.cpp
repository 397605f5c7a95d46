#include "ui/pasos_ventana.h"

#include <cstdio>
#include <memory>
#include <string>

#include "app/espacio_trabajo.h"
#include "core/filenames.h"
#include "core/report.h"
#include "elements/cjto_charts.h"
#include "graphics/map_view_window.h"
#include "platform/display_sdl.h"
#include "platform/folders.h"
#include "platform/window_system.h"
#include "raster/indice_mapas.h"
#include "services/registra.h"
#include "services/shell_hooks.h"
#include "ui/ficheros_modelo_dialogos.h"
#include "ui/mensajes.h"
#include "ui/ventana_principal.h"
#include "ui/visor_ventana.h"

namespace {

// What the window steps make, released in the reverse order by the end step.
struct TAplicacion {
  platform::ScreenModel pantalla;
  std::unique_ptr<platform::SdlDisplay> display;
  std::unique_ptr<platform::WindowSystem> ventanas;
  std::unique_ptr<TWindowSystemMapHost> anfitrion;
  std::unique_ptr<TVisorVentana> visor;
  std::unique_ptr<TVentanaPrincipal> principal;
  MessageFunction mensajes_antes = nullptr;
};

int Mensaje_Dialogo(void*, const char* texto, const char* titulo, unsigned flags) {
  return Muestra_Mensaje(ManejadorMensajes(), DString(texto), DString(titulo), flags);
}

bool Ventanas(TAplicacion& app, TPrograma& programa) {
  // Without a desktop session there is nothing to show the window on: one line and exit 1.
  std::string error;
  app.display = std::make_unique<platform::SdlDisplay>();
  if (!platform::SdlDisplay::SessionHasDisplay() || !app.display->Open(app.pantalla, "Tarvolin", error)) {
    std::fprintf(stderr, "Tarvolin: no display to show the window on (DISPLAY and WAYLAND_DISPLAY unset%s%s)\n",
                 error.empty() ? "" : "; ", error.c_str());
    app.display.reset();
    return false;
  }
  app.ventanas = std::make_unique<platform::WindowSystem>(app.pantalla, *app.display);
  app.anfitrion = std::make_unique<TWindowSystemMapHost>(*app.ventanas);
  InstallMapWindowHost(app.anfitrion.get());
  app.mensajes_antes = SetMessageFunction(Mensaje_Dialogo);
  app.principal = std::make_unique<TVentanaPrincipal>(*app.ventanas, *app.visor);
  if (!app.principal->Crea()) return false;
  ReportSink::Install(&TVentanaPrincipal::Notifica_Aviso, app.principal.get());
  TVisorVentana* visor = app.visor.get();
  app.principal->abre_fichero = [visor](const std::string& f) { visor->Abre_Mapa(f.c_str(), 2, true, false); };
  programa.Entrega_Instancia().Asigna_Ventana(&app.ventanas->Queue(), app.principal->Ventana());
  app.ventanas->RunUntilIdle();
  return true;
}

void Fin(TAplicacion& app, TPrograma& programa) {
  programa.Entrega_Instancia().Asigna_Ventana(nullptr, 0);
  ReportSink::Install(nullptr, nullptr);
  if (app.visor) app.visor->Flota.Para_Fuentes(-1);
  app.principal.reset();
  if (app.ventanas) SetMessageFunction(app.mensajes_antes);
  InstallMapWindowHost(nullptr);
  app.anfitrion.reset();
  app.visor.reset();
  app.ventanas.reset();
  app.display.reset();
}

}  // namespace

platform::ScreenModel Pantalla_Programa() { return {480, 640, 96}; }

std::string Mapa_Ejemplo() {
  for (const std::string& carpeta : platform::DataFolders()) {
    const std::string ruta = carpeta + "maps/sample_relief.imp";
    if (FileExists(ruta.c_str())) return ruta;
  }
  return {};
}

TPasosVentana Pasos_Ventana_Programa(const platform::ScreenModel& pantalla) {
  auto app = std::make_shared<TAplicacion>();
  app->pantalla = pantalla;
  TPasosVentana pasos;
  pasos.visor_y_modelo = [app](TPrograma&) {
    app->visor = std::make_unique<TVisorVentana>();
    Instala_Ficheros_Dialogos(*app->visor);
    return true;
  };
  pasos.ventanas = [app](TPrograma& programa) { return Ventanas(*app, programa); };
  pasos.busqueda_mapas = [app](TPrograma&) {
    if (app->visor->Indice_Mapas) app->visor->Indice_Mapas->Busca_Mapas_Disco(nullptr, false);
  };
  pasos.inicio_diferido = [app](TPrograma&) {
    app->principal->inicio_diferido = [app] {
      // A start with no work saved from an earlier run shows the sample map,
      // so a new user meets a map at once.
      if (app->visor->Coleccion_Mapas.Num_Mapas() > 0 || FileExists(Ruta_Espacio_Trabajo_Automatico().Text())) return;
      const std::string ejemplo = Mapa_Ejemplo();
      if (!ejemplo.empty()) app->visor->Abre_Mapa(ejemplo.c_str(), 2, true, false);
      app->principal->Actualiza_Interfaz();
    };
    app->ventanas->Post(app->principal->Ventana(), TVentanaPrincipal::kMsgArranqueDiferido);
  };
  pasos.bucle = [app](TPrograma&) {
    platform::Message m;
    while (app->ventanas->GetMessage(m)) app->ventanas->Dispatch(m);
    return static_cast<int>(m.wparam);
  };
  pasos.fin = [app](TPrograma& programa) { Fin(*app, programa); };
  return pasos;
}
