// Program entry point: builds the global objects in their start-up order and
// runs the start-up load of the subsystems that exist so far.
#include <cstdio>

#include "core/dstring.h"
#include "core/temps.h"
#include "geodesy/datum.h"
#include "geodesy/lista_proyecciones.h"
#include "platform/folders.h"
#include "services/config.h"
#include "services/idioma.h"
#include "services/registra.h"
#include "services/shell_hooks.h"

namespace {

// A failing language or datum load ends the program with a message box.
int Fail(const DString& error) {
  ShowMessage(nullptr, error.Text(), "Tarvolin", kMessageIconError);
  return 1;
}

}  // namespace

int main() {
  // Global objects, lowest first: the settings, then the log.
  TConfig& config = Config();
  TRegistraGPS& log = ProgramLog();

  DString error;
  const int language = config.num_idioma < 0 ? 0 : static_cast<int>(config.num_idioma);
  if (!Idioma().Configure(language, error)) return Fail(error);
  if (!ListaDatums().Lee_Datums(error)) return Fail(error);
  if (!error.IsEmpty()) log.Write(error.Text(), true);
  ListaProyecciones().Lee_Proyecciones_TM_Usuario();
  ReadTimeZoneOffset();

  std::printf("Tarvolin started: language \"%s\", %d datums, %d projections; settings in %s.\n",
              Idioma().LanguageName(Idioma().LanguageIndex()).Text(), ListaDatums().Numero(),
              ListaProyecciones().Count(), platform::ConfigFolder().c_str());
  std::printf("The map window and the rest of the program are not built yet.\n");
  return 0;
}
