#include "ui/arranque.h"

#include "app/menus_popup.h"
#include "core/color.h"
#include "core/temps.h"
#include "devices/lista_protocolos.h"
#include "devices/track_aprs.h"
#include "devices/lista_puertos_serie.h"
#include "devices/track_sentencias.h"
#include "elements/cjto_charts.h"
#include "geodesy/datum.h"
#include "geodesy/lista_proyecciones.h"
#include "graphics/gui_look.h"
#include "live/avisos_ruta.h"
#include "live/proceso_lento.h"
#include "live/servicios_movil.h"
#include "live/sonido_estado_gps.h"
#include "live/thread_envio_mlp.h"
#include "live/thread_pitidos.h"
#include "platform/audio_out.h"
#include "platform/folders.h"
#include "raster/cache_celdas.h"
#include "raster/cache_celdas_general.h"
#include "raster/visores.h"
#include "services/config.h"
#include "services/config_puertos.h"
#include "services/idioma.h"
#include "services/registra.h"
#include "services/shell_hooks.h"
#include "ui/dialogo_proceso_lento.h"
#include "ui/ficheros_elementos.h"
#include "ui/informe_arranque.h"
#include "vector/lista_plugins.h"
#include "vector/mapa_vectorial_base.h"
#include "vector/track_plugin.h"
#include "vector/visor_plugin_rasters.h"

const char* Nombre_Paso(TPasoArranque paso) {
  switch (paso) {
    case TPasoArranque::kEntorno: return "environment";
    case TPasoArranque::kInstanciaUnica: return "single instance";
    case TPasoArranque::kSplash: return "splash";
    case TPasoArranque::kIdioma: return "language";
    case TPasoArranque::kDatums: return "datums";
    case TPasoArranque::kCargasArranque: return "projections, protocols, folders, palette, time zone";
    case TPasoArranque::kGanchos: return "hooks";
    case TPasoArranque::kVisorYModelo: return "viewer and model";
    case TPasoArranque::kVentanas: return "window shell";
    case TPasoArranque::kEleccionIdioma: return "first-run language";
    case TPasoArranque::kPlugIns: return "plug-ins";
    case TPasoArranque::kBusquedaMapas: return "map scan";
    case TPasoArranque::kInicioDiferido: return "deferred start";
    case TPasoArranque::kBucle: return "message loop";
    case TPasoArranque::kFin: return "end";
  }
  return "";
}

TPrograma::TPrograma(TPasosVentana pasos) : pasos_(std::move(pasos)) {}

TPrograma::~TPrograma() { Termina_Programa(); }

void TPrograma::Paso(TPasoArranque paso) {
  if (observador) observador(paso);
}

int TPrograma::Arranca_Programa(const std::vector<std::string>& argumentos) {
  argumentos_ = argumentos;
  // The settings first (every later object reads them), then the log, whose
  // start line comes before any other line of the run.
  Paso(TPasoArranque::kEntorno);
  TConfig& config = Config();
  ProgramLog();

  Paso(TPasoArranque::kInstanciaUnica);
  if (!Instancia_Unica()) return 0;

  Paso(TPasoArranque::kSplash);
  // Menus, toolbars and dialogs draw their texts from here on, the splash's first.
  InstallGuiLook();
  if (pasos_.splash) pasos_.splash(*this);

  DString error;
  if (!Cargas_Arranque(error)) {
    ShowMessage(nullptr, error.Text(), "Tarvolin", kMessageIconError);
    return 1;
  }
  Paso(TPasoArranque::kGanchos);
  Instala_Ganchos();

  Paso(TPasoArranque::kVisorYModelo);
  if (pasos_.visor_y_modelo && !pasos_.visor_y_modelo(*this)) return 1;
  Paso(TPasoArranque::kVentanas);
  if (pasos_.ventanas && !pasos_.ventanas(*this)) return 1;
  ventanas_ = true;
  Paso(TPasoArranque::kEleccionIdioma);
  if (primera_vez_ && pasos_.eleccion_idioma) pasos_.eleccion_idioma(*this);

  Paso(TPasoArranque::kPlugIns);
  Carga_PlugIns();
  // The map scan needs the PNG plug-in; without it the start goes on unscanned.
  Paso(TPasoArranque::kBusquedaMapas);
  if (!ListaPlugIns().Hay_PlugIn_PNG()) {
    ShowMessage(nullptr, "Error: TarvoPlugIn_PNG file not loaded", LanguageText("ZarerADE", 1).Text(),
                kMessageIconError);
  } else if (pasos_.busqueda_mapas) {
    pasos_.busqueda_mapas(*this);
  }
  Paso(TPasoArranque::kInicioDiferido);
  if (pasos_.inicio_diferido) pasos_.inicio_diferido(*this);

  // What the start set up, for a user who started the program from a terminal.
  Informe_Arranque(config);
  Paso(TPasoArranque::kBucle);
  return pasos_.bucle ? pasos_.bucle(*this) : 0;
}

// False when a running start of the user took the arguments. A hand-over that
// cannot be made is logged and this start runs on its own.
bool TPrograma::Instancia_Unica() {
  std::string carpeta, error;
  if (!platform::InstanceFolder(carpeta, error)) {
    ProgramLog().Write(("Single instance: " + error).c_str(), true);
    return true;
  }
  const std::vector<std::string> entrega = Argumentos_Para_Entrega(argumentos_, platform::CurrentFolder());
  switch (instancia_.Start(carpeta, entrega, [this](std::vector<std::string> a) { entrega_.Recibe(std::move(a)); })) {
    case platform::SingleInstance::Role::kHandedOver: return false;
    case platform::SingleInstance::Role::kFirst: return true;
    case platform::SingleInstance::Role::kAlone: break;
  }
  ProgramLog().Write(("Single instance: " + instancia_.error()).c_str(), true);
  return true;
}

// The language, the datums (either failing ends the start) and the loads that
// follow them.
bool TPrograma::Cargas_Arranque(DString& error) {
  TConfig& config = Config();
  Paso(TPasoArranque::kIdioma);
  if (config.num_idioma < 0) {
    config.num_idioma.Set(0);
    primera_vez_ = true;
  }
  if (!Idioma().Configure(config.num_idioma, error)) return false;
  Paso(TPasoArranque::kDatums);
  if (!ListaDatums().Lee_Datums(error)) return false;
  // A user datum file that could not be read is logged; the built-in ones serve.
  if (!error.IsEmpty()) ProgramLog().Write(error.Text(), true);
  Paso(TPasoArranque::kCargasArranque);
  ListaProyecciones().Lee_Proyecciones_TM_Usuario();
  ListaProtocolos().FillProtocolList();
  Aplica_Patrones_Dispositivos();
  CreaCarpetaPuntos(config);
  SetPalette(config.Basic_Colors.Get().Text());
  ReadTimeZoneOffset();
  return true;
}

// The hooks that need no window (docs/hooks.md has them all).
void TPrograma::Instala_Ganchos() {
  // Maps: the program's tiled files, vector maps attached to raster maps, the
  // cache sizes the map set's fields show.
  InstalaVisoresRaster();
  Instala_Mapas_Vectoriales();
  Instala_Memoria_Caches({[] { return CacheCeldasGeneral().Memoria(); },
                          [] { return CacheCeldasContenedor().Memoria(); }, nullptr});
  // Tracks: receiver sentence logs and APRS logs read with the device layer's
  // readers, and the plug-ins' track formats.
  Instala_Lector_Track_Sentencias();
  Instala_Lector_Track_APRS();
  Instala_Lector_Track_PlugIn();
  // Dialogs: the recent files in the menus, slow tasks with their progress
  // dialog, the save question before a modified element closes.
  InstallRecentMenuUi(&MenusPopup().Menu_Recientes());
  Instala_Dialogos_Progreso();
  Instala_Pregunta_Guardar_Dialogos();
  // Live: the sender to the live-tracking server, spoken route prompts, and
  // the sound thread that plays status sounds, alarms and prompts.
  Instala_Emisor_MLP();
  avisos_ruta_ = std::make_unique<TAvisosRutaVoz>();
  TAvisadorRuta::Instala(avisos_ruta_.get());
  pitidos_ = std::make_unique<TThreadPitidos>(platform::MakeSdlAudioOut());
  TSonidoEstadoGPS::Instala(pitidos_.get());
  InstallReproductorAvisos(pitidos_.get());
  ganchos_ = true;
}

// A refused plug-in is shown and the program goes on without it.
void TPrograma::Carga_PlugIns() {
  DString errores;
  ListaPlugIns().Carga_PlugIns(errores);
  Instala_Lectores_PlugIn();
  if (!errores.IsEmpty()) {
    ShowMessage(nullptr, errores.Text(), LanguageText("ZarerADE", 1).Text(), kMessageIconError);
  }
}

void TPrograma::Termina_Programa() {
  if (terminado_) return;
  terminado_ = true;
  Paso(TPasoArranque::kFin);
  if (ventanas_ && pasos_.fin) pasos_.fin(*this);
  // Threads first, while everything they use still exists.
  instancia_.Stop();
  Termina_Procesos_Lentos();
  if (!ganchos_) return;
  InstallRecentMenuUi(nullptr);
  InstallReproductorAvisos(nullptr);
  TSonidoEstadoGPS::Instala(nullptr);
  pitidos_->Termina();
  TEmisorPosiciones::Libera();
  CacheCeldasGeneral().Para();
  // Then what the start made, last made first.
  pitidos_.reset();
  TAvisadorRuta::Instala(nullptr);
  avisos_ruta_.reset();
}
