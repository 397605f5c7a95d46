#include "ui/pasos_ventana.h"

#include <cstdio>
#include <memory>
#include <string>

#include "app/abridor_ficheros.h"
#include "app/acerca_de.h"
#include "app/instancia_unica.h"
#include "app/espacio_trabajo.h"
#include "app/visor_pocket.h"
#include "core/filenames.h"
#include "core/report.h"
#include "elements/cjto_charts.h"
#include "platform/dialog.h"
#include "platform/display_sdl.h"
#include "platform/folders.h"
#include "platform/session_end.h"
#include "platform/window_system.h"
#include "raster/indice_mapas.h"
#include "services/config.h"
#include "services/idioma.h"
#include "services/registra.h"
#include "services/shell_hooks.h"
#include "ui/elige_idioma.h"
#include "ui/ficheros_modelo_dialogos.h"
#include "ui/ganchos_ventana.h"
#include "ui/mensajes.h"
#include "ui/peticiones_ventana.h"
#include "ui/ventana_principal.h"

namespace {

// What the window steps make, released in the reverse order by the end step.
struct TAplicacion {
  platform::ScreenModel pantalla;
  std::function<std::unique_ptr<platform::Display>()> fabrica_display;
  std::unique_ptr<platform::Display> display;
  std::unique_ptr<platform::WindowSystem> ventanas;
  std::unique_ptr<TGanchosVentana> ganchos;
  std::unique_ptr<TVisor_TarvolinPocket> visor;
  std::unique_ptr<TVentanaPrincipal> principal;
  std::unique_ptr<TInterfazProgramas> interfaz;
  MessageFunction mensajes_antes = nullptr;
  std::string error_pantalla;  // why the display could not be opened
  platform::WinHandle splash = 0;
};

int Mensaje_Dialogo(void*, const char* texto, const char* titulo, unsigned flags) {
  return Muestra_Mensaje(ManejadorMensajes(), DString(texto), DString(titulo), flags);
}

// The display and the window system, opened by the splash step so that the
// splash shows while the program loads; a failure is told by the window step.
void Abre_Pantalla(TAplicacion& app) {
  const bool escritorio = !app.fabrica_display;
  const platform::PicturePath camino =
      Config().Pantalla_Acelerada ? platform::PicturePath::kAccelerated : platform::PicturePath::kPlain;
  app.display = escritorio ? std::make_unique<platform::SdlDisplay>(camino) : app.fabrica_display();
  if ((escritorio && !platform::SdlDisplay::SessionHasDisplay()) ||
      !app.display->Open(app.pantalla, "Tarvolin", app.error_pantalla)) {
    app.display.reset();
    return;
  }
  // Which way the picture goes, as the setting asked and the desktop allowed.
  if (escritorio) {
    const auto& sdl = static_cast<platform::SdlDisplay&>(*app.display);
    const bool acelerada = sdl.PathInUse() == platform::PicturePath::kAccelerated;
    ProgramLog().Write(acelerada ? "Window picture: accelerated renderer"
                       : camino == platform::PicturePath::kAccelerated
                           ? "Window picture: plain framebuffer (no accelerated renderer could be made)"
                           : "Window picture: plain framebuffer",
                       true);
    if (!sdl.ComposeCacheProblem().empty())
      ProgramLog().Write(("Compose cache: no folder (" + sdl.ComposeCacheProblem() +
                          "); the keyboard's compose table is read anew at every start")
                             .c_str(),
                         true);
  }
  app.ventanas = std::make_unique<platform::WindowSystem>(app.pantalla, *app.display);
}

// On the desktop the session may end under the program: a termination signal
// ends it through the main window (exit code 0), the display gone ends it at
// once (exit code 1); either way the live tracks are saved first.
void Vigila_Fin_Sesion(TAplicacion& app) {
  platform::WatchTerminationSignals(
      [cola = app.ventanas->SharedQueue(), ventana = app.principal->Ventana()](int) {
        cola->Post(ventana, TVentanaPrincipal::kMsgFinSesion, 0, 0);
      });
  platform::OnDisplayLost([&app, pantallas = platform::SdlDisplay::SessionDisplays()] {
    std::fprintf(stderr, "Tarvolin: the display went away (%s); the program ends\n", pantallas.c_str());
    app.visor->Termina_Sesion();
    // The request queues it made go with it.
    app.interfaz.reset();
  });
}

bool Ventanas(TAplicacion& app) {
  // Without a display that shows the window there is nothing to show it on: one
  // line naming the display that failed, and exit 1.
  if (!app.ventanas) {
    const std::string pantallas = app.fabrica_display ? std::string() : platform::SdlDisplay::SessionDisplays();
    std::string motivo = pantallas.empty() && !app.fabrica_display ? "DISPLAY and WAYLAND_DISPLAY unset" : pantallas;
    if (!app.error_pantalla.empty()) motivo += (motivo.empty() ? "" : pantallas.empty() ? "; " : " ") + app.error_pantalla;
    std::fprintf(stderr, "Tarvolin: no display to show the window on (%s)\n", motivo.c_str());
    return false;
  }
  app.ganchos = std::make_unique<TGanchosVentana>(*app.ventanas);
  app.mensajes_antes = SetMessageFunction(Mensaje_Dialogo);
  app.principal = std::make_unique<TVentanaPrincipal>(*app.ventanas, *app.visor);
  if (!app.principal->Crea()) return false;
  // The splash stays in front until the start is done.
  if (platform::Dialog* splash = platform::DialogOf(*app.ventanas, app.splash)) app.ventanas->BringToTop(splash->Frame());
  ReportSink::Install(&TVentanaPrincipal::Notifica_Aviso, app.principal.get());
  TVisor_TarvolinPocket* visor = app.visor.get();
  // The GPS sources' real-time messages (5202) and device orders go to the main window.
  visor->Asigna_Ventana(app.ventanas->SharedQueue(), app.principal->Ventana());
  app.principal->abre_fichero = [visor](const std::string& f) {
    visor->Abridor().Abre_Fichero(f.c_str(), TAbridorFicheros::kModoAbrir | TAbridorFicheros::kPeticionExterna);
    visor->Actualiza_Interfaz();
  };
  // Other programs' requests; without the queues the program runs on (logged).
  // They wait in the queue until the start is done (Abre_Entradas_Externas).
  app.interfaz = std::make_unique<TInterfazProgramas>(
      *visor, Servicios_Peticiones_Ventana(*visor, *app.ventanas, app.principal->Ventana(), app.principal->Mapa().Ventana()));
  DString motivo;
  app.interfaz->Abre(kBaseColasApi, motivo);
  TInterfazProgramas* interfaz = app.interfaz.get();
  app.principal->peticion_programa = [interfaz](const platform::Message& m) { interfaz->Procesa_Peticion(m); };
  if (!app.fabrica_display) Vigila_Fin_Sesion(app);
  app.ventanas->RunUntilIdle();
  return true;
}

// What later starts hand over and other programs' requests reach the main window
// from here on, after the deferred start queued before them: none is taken while
// the start still loads the plug-ins or waits on the language chooser, whose
// loop would hand it to a program that cannot yet open every format.
void Abre_Entradas_Externas(TAplicacion& app, TPrograma& programa) {
  programa.Entrega_Instancia().Asigna_Ventana(&app.ventanas->Queue(), app.principal->Ventana());
  DString motivo;
  if (!app.interfaz) return;
  app.interfaz->Atiende(app.ventanas->Queue(), app.principal->Ventana(), motivo);
  // Said once in the window: the log alone leaves the user wondering why other programs get no answer.
  if (!app.interfaz->Cerrada_Por().IsEmpty())
    ReportProgress(0, FormatLanguageText(LanguageText("Comunicaciones", 75).Text(), app.interfaz->Cerrada_Por().Text()),
                   kReportError);
}

void Fin(TAplicacion& app, TPrograma& programa) {
  platform::OnDisplayLost(nullptr);
  // No thread posts to the window from here on.
  app.interfaz.reset();
  programa.Entrega_Instancia().Asigna_Ventana(nullptr, 0);
  ReportSink::Install(nullptr, nullptr);
  if (app.visor) app.visor->Flota.Para_Fuentes(-1);
  app.principal.reset();
  if (app.ventanas) SetMessageFunction(app.mensajes_antes);
  app.visor.reset();
  app.ganchos.reset();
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

TPasosVentana Pasos_Ventana_Programa(const platform::ScreenModel& pantalla,
                                     std::function<std::unique_ptr<platform::Display>()> display) {
  auto app = std::make_shared<TAplicacion>();
  app->pantalla = pantalla;
  app->fabrica_display = std::move(display);
  // Before any thread starts: the signals then reach only the watch of Vigila_Fin_Sesion.
  if (!app->fabrica_display) platform::BlockTerminationSignals();
  TPasosVentana pasos;
  pasos.splash = [app](TPrograma&) {
    Abre_Pantalla(*app);
    if (app->ventanas) CreateSplash(app->splash);
  };
  pasos.visor_y_modelo = [app](TPrograma&) {
    app->visor = std::make_unique<TVisor_TarvolinPocket>(app->pantalla);
    Instala_Ficheros_Dialogos(*app->visor);
    return true;
  };
  pasos.ventanas = [app](TPrograma&) { return Ventanas(*app); };
  // A new language is the bars' and menus' too.
  pasos.eleccion_idioma = [app](TPrograma&) {
    if (Elige_Idioma_Primera_Vez()) app->ventanas->Post(app->principal->Ventana(), kMsgRecargaMenus);
  };
  pasos.busqueda_mapas = [app](TPrograma&) {
    if (app->visor->Indice_Mapas) app->visor->Indice_Mapas->Busca_Mapas_Disco(nullptr, false);
  };
  pasos.inicio_diferido = [app](TPrograma& programa) {
    const DString linea = programa.Argumentos().empty() ? DString() : DString(programa.Argumentos()[0].c_str());
    app->principal->inicio_diferido = [app, linea] {
      // A start with nothing to open and no work saved from an earlier run
      // shows the sample map, so a new user meets a map at once.
      const bool nuevo = linea.IsEmpty() && !FileExists(Ruta_Espacio_Trabajo_Automatico().Text());
      app->visor->Inicio_Diferido(linea);
      const std::string ejemplo = Mapa_Ejemplo();
      if (nuevo && app->visor->Coleccion_Mapas.Num_Mapas() == 0 && !ejemplo.empty())
        app->visor->Abre_Mapa(ejemplo.c_str(), 2, true, false);
      if (Config().Ejecutar_Maximizada) {
        app->visor->pantalla_completa = 1;
        app->principal->Aplica_Pantalla_Completa();
      }
      app->principal->Actualiza_Interfaz();
    };
    app->ventanas->Post(app->principal->Ventana(), TVentanaPrincipal::kMsgArranqueDiferido);
    Abre_Entradas_Externas(*app, programa);
    // The last of the start: the splash goes.
    DestroySplash(app->splash);
  };
  pasos.bucle = [app](TPrograma&) {
    platform::Message m;
    while (app->ventanas->GetMessage(m)) app->ventanas->Dispatch(m);
    return static_cast<int>(m.wparam);
  };
  pasos.fin = [app](TPrograma& programa) { Fin(*app, programa); };
  return pasos;
}
