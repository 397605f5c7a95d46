#include "app/abridor_espacio_visor.h"

#include "app/abridor_ficheros.h"
#include "app/visor_base.h"
#include "core/filenames.h"
#include "platform/dialog.h"
#include "services/idioma.h"

bool TAbridorEspacioVisor::Abre_Mapa(const DString& ruta, int modo) {
  return visor_.Abre_Mapa(ruta.Text(), modo, true, false) != nullptr;
}

bool TAbridorEspacioVisor::Anyadir_Vuelo_GPS(const DString& ruta) {
  return visor_.Abridor().Anyadir_Vuelo_GPS(ruta.Text(), false) != nullptr;
}

bool TAbridorEspacioVisor::Abre_Balizas(const DString& ruta) {
  if (HasExtension(ruta.Text(), "gpx")) return Abre_GPX(ruta);
  return visor_.Abridor().Abre_Balizas(ruta.Text()) != nullptr;
}

bool TAbridorEspacioVisor::Abre_GPX(const DString& ruta) {
  // As File > Open opens it: each element once, those of a file of several
  // kinds belonging to it together.
  if (visor_.Abridor().Es_Codigo(ruta.Text())) return false;
  return visor_.Abridor().Abre_Espacio_Trabajo(ruta.Text(), true);
}

bool TAbridorEspacioVisor::Carga_Relieve(const DString& ruta) {
  return visor_.Carga_Relieve(ruta.Text(), true) != nullptr;
}

bool TAbridorEspacioVisor::Abre_Ruta(const DString& ruta) {
  if (HasExtension(ruta.Text(), "gpx")) return Abre_GPX(ruta);
  return visor_.Abre_Ruta(ruta.Text()) != nullptr;
}

void TAbridorEspacioVisor::Avisa(const DString& texto) {
  visor_.Mensaje(texto, LanguageText("ZarerADE", 1), kMensajeError);
}

bool TAbridorEspacioVisor::Confirma(const DString& texto) {
  return visor_.Mensaje(texto, LanguageText("ZarerADE", 1), kMensajeYesNo | kMensajePregunta) == platform::kIdYes;
}
