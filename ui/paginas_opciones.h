#pragma once
// The pages of the options sheet, for the sheet runner: each page's template
// (registered once by Registra_Paginas_Opciones) and procedure, by dialog id.
#include <string>

#include "platform/dialog.h"
#include "ui/opciones.h"

// Registers the templates of the eleven pages and of dialog 158.
void Registra_Paginas_Opciones();
// The procedure of page `dialogo` (148, 153, 123, 122, 142, 151, 121, 168, 154,
// 182, 164); an unknown id is a programming error (fatal).
platform::DialogProc Procedimiento_Pagina(int dialogo);

// The communication page (a file of its own). Parameter: the GPS source it
// edits, 0 the first, 1 the second.
intptr_t Pagina_Comunicaciones(platform::Dialog& d, platform::Message& m);
// Dialog 158 for the port configuration `config`; 1 after OK, 2 after Cancel.
int Dialogo_Opciones_GPS(int config);

// The moving-map page (142) and the folders page (151), whose parameter is the
// TBuscaMapas to run when the map folders changed (null: none).
intptr_t Pagina_Moving_Map(platform::Dialog& d, platform::Message& m);
intptr_t Pagina_Carpetas(platform::Dialog& d, platform::Message& m);
// Starts the map scan, as a slow task, when the folders page changed the map
// folder list since its last scan: when the page is left, and after the sheet
// (closed with Cancel, a page is not left).
void Busca_Mapas_Si_Cambiadas(const TBuscaMapas* busca);

// Page helpers shared by the page files.
namespace paginas_opciones {
// The notify code of a kMsgNotify message (kPageSetActive, kPageKillActive...).
int CodigoNotificacion(const platform::Message& m);
// A message of the sheet's error style: a box captioned with the program's
// name, error icon, owned by the page.
void Error(platform::Dialog& d, const DString& texto);
// A whole text read as a decimal number (blanks around it allowed); false
// for anything else, infinities included.
bool Numero(const std::string& texto, double& valor);
// The value of a distance in the short-distance unit with that unit's decimals.
std::string Distancia_Corta(double metros);
}  // namespace paginas_opciones
