// Program entry point: builds the global objects in their start-up order and
// runs the start-up load of the subsystems that exist so far, then reports what
// it set up.
#include "core/color.h"
#include "core/dstring.h"
#include "core/temps.h"
#include "devices/lista_protocolos.h"
#include "geodesy/datum.h"
#include "geodesy/lista_proyecciones.h"
#include "live/avisos_ruta.h"
#include "live/proceso_lento.h"
#include "live/sonido_estado_gps.h"
#include "live/thread_pitidos.h"
#include "live/thread_envio_mlp.h"
#include "platform/audio_out.h"
#include "platform/codepage.h"
#include "platform/folders.h"
#include "platform/terminal.h"
#include "raster/visores.h"
#include "services/config.h"
#include "services/config_puertos.h"
#include "services/idioma.h"
#include "services/registra.h"
#include "services/shell_hooks.h"
#include "ui/dialogo_proceso_lento.h"
#include "ui/ficheros_elementos.h"
#include "vector/lista_plugins.h"
#include "vector/mapa_vectorial_base.h"
#include "vector/visor_plugin_rasters.h"

namespace {

// The start-up load, in its order; false with the error text when the
// language or the datums cannot be loaded.
bool StartupLoad(TConfig& config, TRegistraGPS& log, DString& error) {
  if (config.num_idioma < 0) config.num_idioma.Set(0);
  if (!Idioma().Configure(config.num_idioma, error)) return false;
  if (!ListaDatums().Lee_Datums(error)) return false;
  if (!error.IsEmpty()) log.Write(error.Text(), true);
  ListaProyecciones().Lee_Proyecciones_TM_Usuario();
  ListaProtocolos().FillProtocolList();
  InstalaVisoresRaster();
  CreaCarpetaPuntos(config);
  SetPalette(config.Basic_Colors.Get().Text());
  ReadTimeZoneOffset();
  return true;
}

void Say(const DString& line) { platform::WriteTerminalLine(platform::TerminalStream::kOutput, line.Text()); }

// One line "  <what>: <folder>", "(none)" for an empty setting.
void SayFolder(const char* what, const DString& folder) {
  DString line("  ");
  line.Append(what);
  line.Append(": ");
  line.Append(folder.IsEmpty() ? DString("(none)") : folder);
  Say(line);
}

// The maps the plug-ins open: " (PNG and JPEG maps and shapefiles open)."
// with all three.
DString MapsThatOpen() {
  DString kinds;
  if (ListaPlugIns().Admite_Raster("a.png")) kinds.Append("PNG");
  if (ListaPlugIns().Admite_Raster("a.jpg")) kinds.Append(kinds.IsEmpty() ? "JPEG" : " and JPEG");
  if (!kinds.IsEmpty()) kinds.Append(" maps");
  if (ListaPlugIns().Admite_Vectorial("a.shp")) kinds.Append(kinds.IsEmpty() ? "shapefiles" : " and shapefiles");
  if (kinds.IsEmpty()) return DString(" (no plug-in reads PNG or JPEG maps or shapefiles).");
  DString text(" (");
  text.Append(kinds);
  text.Append(" open).");
  return text;
}

void ReportSetUp(TConfig& config) {
  DString line("Tarvolin started: language \"");
  line.Append(Idioma().LanguageName(Idioma().LanguageIndex()));
  line.Append("\", ");
  line.AppendInt(ListaDatums().Numero());
  line.Append(" datums, ");
  line.AppendInt(ListaProyecciones().Count());
  line.Append(" projections, ");
  line.AppendInt(ListaProtocolos().Count());
  line.Append(" device protocols, ");
  line.AppendInt(ListaPlugIns().Numero());
  line.Append(ListaPlugIns().Numero() == 1 ? " plug-in" : " plug-ins");
  line.Append(MapsThatOpen());
  Say(line);
  SayFolder("Settings", DString(platform::ConfigFolder().c_str()));
  SayFolder("Tracks", config.Vuelos.Get());
  SayFolder("Waypoints", config.Directorios_Balizas.Get());
  SayFolder("Routes", config.Directorios_Rutas.Get());
  DString maps;
  for (int i = 0; i < config.Carpetas_Mapas.Count(); ++i) {
    if (i > 0) maps.Append("; ");
    maps.Append(config.Carpetas_Mapas[i]);
  }
  SayFolder("Map folders", maps);
  SayFolder("Temporary files", config.Temporal.Get());
  Say("The map window and the rest of the program are not built yet.");
}

}  // namespace

int main() {
  // Global objects, lowest first: the settings, then the log.
  TConfig& config = Config();
  TRegistraGPS& log = ProgramLog();

  DString error;
  if (!StartupLoad(config, log, error)) {
    ShowMessage(nullptr, error.Text(), "Tarvolin", kMessageIconError);
    return 1;
  }
  // Raster maps create their attached vector maps through the vector layer.
  Instala_Mapas_Vectoriales();
  // Slow tasks show their progress dialog; closing a modified element asks.
  Instala_Dialogos_Progreso();
  Instala_Pregunta_Guardar_Dialogos();
  // The own position goes to the live-tracking server when the user switches sending on.
  Instala_Emisor_MLP();
  // The plug-ins, once the rest has started; a refused one is shown and the
  // program goes on without it.
  DString plugin_errors;
  ListaPlugIns().Carga_PlugIns(plugin_errors);
  Instala_Lectores_PlugIn();
  if (!plugin_errors.IsEmpty()) ShowMessage(nullptr, plugin_errors.Text(), "Tarvolin", kMessageIconError);
  // Status sounds, alarms and spoken prompts play on the sound thread.
  TThreadPitidos pitidos(platform::MakeSdlAudioOut());
  TSonidoEstadoGPS::Instala(&pitidos);
  InstallReproductorAvisos(&pitidos);
  ReportSetUp(config);
  // Workers of abandoned slow tasks end before the globals they may use.
  Termina_Procesos_Lentos();
  // The sound thread ends before the settings and the log it uses.
  InstallReproductorAvisos(nullptr);
  TSonidoEstadoGPS::Instala(nullptr);
  pitidos.Termina();
  // The live sender stops before the settings and the log it uses.
  TEmisorPosiciones::Libera();
  return 0;
}
