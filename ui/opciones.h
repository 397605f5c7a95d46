#pragma once
// The options sheet: every setting of the program in one tabbed property
// sheet of eleven pages (maps, views, communication, coordinates, moving map,
// folders, language and units, tracks, waypoints, elevation models, live
// sending), run by the sheet runner the waypoint sheet shares. There is no OK
// or Apply step: a control stores its setting as it changes, an edit field
// when its page is left (a field out of its range keeps the page, with a
// message). What the new settings mean for what is open (elements in a new
// datum, texts in a new language, a GPS source restarted) is the caller's to
// do: the sheet tells it what changed.
//
// Threads: the user-interface thread.
#include <functional>
#include <vector>

#include "core/dstring.h"
#include "platform/dialog.h"
#include "platform/property_sheet.h"

class TDatos_Tarvolin;
class TMonitorProc;

// One page: its dialog template (registered by id), its procedure, its tab
// text and the parameter its kMsgInitDialog gets.
struct TPageOpciones {
  int dialogo = 0;
  platform::DialogProc procedimiento;
  DString titulo;
  intptr_t parametro = 0;
};

// A sheet: its caption and its pages in tab order. Sheets cover the screen of
// the handheld, so there is no size to choose.
struct THojaPropiedades {
  DString titulo;
  std::vector<TPageOpciones> paginas;
  int id = platform::kPropertySheetId;  // the dialog id scripts see
};

// A page's tab text: its title without its first '&', starting with a capital.
DString Texto_Pestanya(const DString& titulo);
// Runs the sheet modally over the current owner window, each tab showing
// Texto_Pestanya of its page's title. kIdOk or kIdCancel; -1 when a page's
// template is unknown; kIdCancel when no window system runs.
int ShowPropertySheet(const THojaPropiedades& hoja);

// The dialog ids of the options sheets (scripts see them).
constexpr int kHojaOpciones = -157;
constexpr int kHojaSegundaFuente = -158;

// What the options sheet changed, for the caller to act on.
enum CambioOpciones : unsigned {
  kCambioDatum = 1,          // `Datum` of "Coordenadas": convert the open elements
  kCambioIdioma = 2,         // `num_idioma`: load the texts of the new language
  kCambioPuertos = 4,        // a GPS source's port configuration: restart a running source
  kCambioCarpetasMapas = 8,  // the map folders (scanned when the folders page was left)
  kCambioPolar = 16,         // `Default_Polar`: load the polar of the new file
};

struct TResultadoOpciones {
  int respuesta = 0;     // the sheet's answer (kIdOk, kIdCancel)
  unsigned cambios = 0;  // CambioOpciones bits
};

// The map scan the folders page starts, as a slow task, when it is left with
// its folder list changed.
using TBuscaMapas = std::function<void(TMonitorProc* monitor)>;

// Mode 0: the eleven pages; mode 1: the communication page alone. The map
// scan is the data model's map index looking through the folders again.
TResultadoOpciones ShowOptions(TDatos_Tarvolin& datos, int modo);
// The same with the map scan given (null: none; the change is still told).
TResultadoOpciones ShowOptions(const TBuscaMapas& busca_mapas, int modo);
