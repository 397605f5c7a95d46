/*
 * Composes a start-up report and writes it line by line to the terminal's output stream. The first
 * line counts the contents of the global lists, which must therefore be filled before the call;
 * the lines after it name folders, mostly from the configuration.
 */
#include "ui/informe_arranque.h"

#include "core/dstring.h"
#include "devices/lista_protocolos.h"
#include "geodesy/datum.h"
#include "geodesy/lista_proyecciones.h"
#include "platform/folders.h"
#include "platform/terminal.h"
#include "services/config.h"
#include "services/idioma.h"
#include "vector/lista_plugins.h"

namespace {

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
  // The plug-ins are asked with made-up file names. With PNG and shapefiles but no JPEG, the text
  // grows from "PNG" to "PNG maps" to "PNG maps and shapefiles".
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

}  // namespace

void Informe_Arranque(TConfig& config) {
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
  // Just a count of 1 takes the singular; 0 reads "0 plug-ins".
  line.Append(ListaPlugIns().Numero() == 1 ? " plug-in" : " plug-ins");
  line.Append(MapsThatOpen());
  Say(line);
  SayFolder("Settings", DString(platform::ConfigFolder().c_str()));
  SayFolder("Tracks", config.Vuelos.Get());
  SayFolder("Waypoints", config.Directorios_Balizas.Get());
  SayFolder("Routes", config.Directorios_Rutas.Get());
  DString maps;
  // Two folders A and B give "A; B". Without folders the text stays empty and SayFolder prints
  // "(none)".
  for (int i = 0; i < config.Carpetas_Mapas.Count(); ++i) {
    if (i > 0) maps.Append("; ");
    maps.Append(config.Carpetas_Mapas[i]);
  }
  SayFolder("Map folders", maps);
  SayFolder("Temporary files", config.Temporal.Get());
}

