// The pages of the options sheet that reach outside the settings: the moving
// map and track recording (142: cursor bitmaps, the colour and width dialogs,
// the alarm sound file) and the folders (151: the data folder and the map
// folders, whose change starts one map scan when the page is left).
#include <memory>

#include "app/shell_services.h"
#include "core/units.h"
#include "live/proceso_lento.h"
#include "platform/list_box.h"
#include "services/config.h"
#include "services/idioma.h"
#include "ui/dialogo_color.h"
#include "ui/dialogo_modal.h"
#include "ui/dialogos_simples.h"
#include "ui/file_browser.h"
#include "ui/paginas_opciones.h"
#include "ui/pide_sonido.h"

using platform::Dialog;
using platform::Message;

namespace opciones_carpetas {
namespace {

// ---- Page 142: moving map and track recording ----

constexpr int kModos[] = {1082, 1083, 1084, 1173};
constexpr int kIntervalo = 1049, kUnidad = 1085, kAlarma = 1090, kSonido = 1013;

// While the page fills its interval field, the echo of that text is not a change.
bool g_llenando = false;

// Modes 0 (seconds) and 1 (a short distance) have a value to edit; for modes 2 and 3 the field and
// its unit are hidden and their text is left alone.
void Muestra_Intervalo(Dialog& d) {
  TConfig& c = Config();
  const int modo = c.Modo_Intervalo_Grabacion;
  d.ShowItem(kIntervalo, modo < 2);
  d.ShowItem(kUnidad, modo < 2);
  // Raised before the first text is set: otherwise the edit-change command would reach
  // Guarda_Intervalo and a distance would be stored again after a trip through display units.
  g_llenando = true;
  if (modo == 0) {
    d.SetItemInt(kIntervalo, c.Intervalo_Grabacion);
    d.SetItemText(kUnidad, "s");
  } else if (modo == 1) {
    d.SetItemText(kIntervalo, paginas_opciones::Distancia_Corta(c.Intervalo_Grabacion_Dist));
    d.SetItemText(kUnidad, CurrentUnitName(kMagShortDistance).Text());
  }
  g_llenando = false;
}

// An interval as it is typed: only a value above 0 is stored.
void Guarda_Intervalo(Dialog& d) {
  TConfig& c = Config();
  double v = 0;
  // Runs at each change of the field, so a half-typed or cleared text is passed over without a
  // message and the last good value stays. Typing 15 into an empty field stores 1, then 15.
  if (!paginas_opciones::Numero(d.ItemText(kIntervalo), v) || v <= 0) return;
  if (c.Modo_Intervalo_Grabacion == 0) {
    bool entero = false;
    const int s = d.ItemInt(kIntervalo, &entero);
    if (entero) c.Intervalo_Grabacion.Set(s);
  } else if (c.Modo_Intervalo_Grabacion == 1) {
    // The distance is typed in the user's short-distance unit and converted before it is stored;
    // Muestra_Intervalo converts it the other way.
    c.Intervalo_Grabacion_Dist.Set(FromDisplayUnits(v, kMagShortDistance));
  }
}

// There is no separate on/off setting: an empty file name means no alarm, so both the check box
// and the file button follow from the name.
void Muestra_Alarma(Dialog& d) {
  const bool hay = !Config().Nombre_Fitx_Alarma.Get().IsEmpty();
  d.SetCheck(kAlarma, hay);
  d.EnableItem(kSonido, hay);
}

// The alarm sound: a file the player plays, or nothing is stored.
void Elige_Alarma(Dialog& d) {
  DString fichero = Config().Nombre_Fitx_Alarma.Get();
  if (Pide_Sonido(fichero)) {
    DString error;
    if (Es_Sonido(fichero.Text(), error))
      Config().Nombre_Fitx_Alarma.Set(fichero);
    else
      paginas_opciones::Error(d, error);
  }
  // Done after a cancel or a refused file too: a box just ticked goes back to unticked when no
  // file name is stored.
  Muestra_Alarma(d);
}

void Pide_Grosor(Dialog& d) {
  DString texto;
  texto.AppendInt(Config().Espesor__Track_Movingmap.Value());
  const std::string prompt = Texto_Dialogo("ZarerADE", 108), titulo = Texto_Dialogo("ZarerADE", 1);
  if (!InputTextDialog(prompt.c_str(), titulo.c_str(), texto)) return;
  const int grosor = texto.ToInt();
  // Comparing the number's text with what was typed refuses anything but a single digit from 1 to
  // 9: "07" or "3 mm" differs from the text of whatever number ToInt reads in it.
  if (grosor >= 1 && grosor <= 9 && DString(std::to_string(grosor).c_str()) == texto)
    Config().Espesor__Track_Movingmap.Set(grosor);
  else
    paginas_opciones::Error(d, DString(prompt.c_str()) + ": a whole number from 1 to 9");
}

void Init_Moving_Map(Dialog& d) {
  TConfig& c = Config();
  // One pair for each mode, in the order of kModos: the section (0 "Opciones", 1 "DaviriRev") and
  // the entry in it. The third, {1, 41}, labels control 1084 with entry 41 of "DaviriRev".
  const int textos[][2] = {{0, 57}, {0, 58}, {1, 41}, {1, 91}};
  for (int i = 0; i < 4; ++i) {
    d.SetItemText(kModos[i], Texto_Dialogo(textos[i][0] == 0 ? "Opciones" : "DaviriRev", textos[i][1]));
    d.SetCheck(kModos[i], c.Modo_Intervalo_Grabacion == i);
  }
  // The entry is a field's name, "long|short": the label beside the edit has
  // room for the short one.
  const std::string intervalo = Texto_Dialogo("Vuelos", 19);
  // "Distance|Dist" gives "Dist". Without a bar, find gives npos, and npos + 1 wraps to 0, so the
  // whole text is used.
  d.SetItemText(1048, intervalo.substr(intervalo.find('|') + 1));
  d.SetItemText(1050, Texto_Dialogo("Opciones", 52));
  d.SetItemText(1012, Texto_Dialogo("Vuelos", 21));
  d.SetItemText(1108, Texto_Dialogo("ZarerADE", 108));
  d.SetItemText(kAlarma, Texto_Dialogo("DaviriRev", 40));
  d.SetItemText(kSonido, Texto_Dialogo("Opciones", 98));
  d.SetItemText(1141, Texto_Dialogo("Opciones", 150));
  Llena_Combo_Simbolos(d, 1017, c.dir_icons__movingmap_2.Get().Text(), c.Nom_Bitmap_MovingMap.Get().Text(), false);
  d.SetCheck(1141, c.Voice_Message_GPS_Connect);
  Muestra_Intervalo(d);
  Muestra_Alarma(d);
}

// ---- Page 151: folders ----

constexpr int kDatos = 1078, kLista = 1008;

// The map folder list changed since the page last started a scan.
bool g_carpetas_cambiadas = false;

void Llena_Carpetas(Dialog& d) {
  platform::ListBox& lista = *d.Control<platform::ListBox>(kLista);
  // Read before the list is emptied, which loses the selection.
  const int sel = lista.CurSel();
  lista.ResetContent();
  const TCarpetasMapas& carpetas = Config().Carpetas_Mapas;
  for (int i = 0; i < carpetas.Count(); ++i) lista.AddString(carpetas[i + carpetas.Base()].Text());
  // Keeps the same row selected, or the new last one when that row is gone: with row 2 of three
  // removed, 2 is not below the new count of 2, so row 1 is selected. No selection (-1) stays so.
  lista.SetCurSel(sel < lista.Count() ? sel : lista.Count() - 1);
}

// Every edit of the map folder list ends here. The list is changed in place, so it is saved at
// once, while the scan is only marked as due: several edits on one visit cost one scan.
void Carpetas_Cambiadas(Dialog& d) {
  Config().Carpetas_Mapas.Save();
  g_carpetas_cambiadas = true;
  Llena_Carpetas(d);
}

// The data folder goes into the five folder settings of the user's data.
void Guarda_Datos(const DString& carpeta) {
  TConfig& c = Config();
  for (TstringConfig* s : {&c.Vuelos, &c.Vuelos_moving_map, &c.Directorios_Balizas, &c.Directorios_Rutas, &c.Perfiles})
    s->Set(carpeta);
}

// Adapts the scan to the slow-task signature. `datos` must point to a TBuscaMapas, as
// Busca_Mapas_Si_Cambiadas passes it; the scan returns nothing, so the task reports success once
// it comes back.
bool Tarea_Busca_Mapas(void* datos, DString&, TMonitorProc* monitor) {
  (*static_cast<const TBuscaMapas*>(datos))(monitor);
  return true;
}


// Add (`reemplaza` false) or replace the selected map folder with one chosen.
void Elige_Carpeta_Mapas(Dialog& d, bool reemplaza) {
  TCarpetasMapas& carpetas = Config().Carpetas_Mapas;
  const int sel = d.Control<platform::ListBox>(kLista)->CurSel();
  if (reemplaza && sel < 0) return;
  // List rows count from 0 and the folders from Base(), hence the sum wherever a row becomes a
  // folder. A replacement starts the chooser at the old folder, an addition at none.
  DString carpeta = reemplaza ? carpetas[sel + carpetas.Base()] : DString();
  if (!Dialogo_Elige_Carpeta(Texto_Dialogo("Opciones", 11).c_str(), carpeta)) return;
  if (reemplaza)
    carpetas[sel + carpetas.Base()] = carpeta;
  else
    carpetas.Add(carpeta);
  Carpetas_Cambiadas(d);
}

// Gives 1 for a command of this page, even when it changed nothing, and 0 for any other.
intptr_t Comando_Carpetas(Dialog& d, int id, int codigo) {
  TCarpetasMapas& carpetas = Config().Carpetas_Mapas;
  if (id == 1012) {
    DString carpeta = d.ItemText(kDatos).c_str();
    if (Dialogo_Elige_Carpeta(Texto_Dialogo("Opciones", 99).c_str(), carpeta)) {
      Guarda_Datos(carpeta);
      // The field now shows what was stored, so the comparison made when the page is left finds
      // nothing more to store.
      d.SetItemText(kDatos, carpeta.Text());
    }
  } else if (id == 1087) {
    Elige_Carpeta_Mapas(d, false);
  } else if (id == 1013 || (id == kLista && codigo == platform::kCommandDoubleClick)) {
    Elige_Carpeta_Mapas(d, true);
  } else if (id == 1088) {
    const int sel = d.Control<platform::ListBox>(kLista)->CurSel();
    // The last map folder cannot be removed: the list keeps at least one entry here.
    if (sel < 0 || carpetas.Count() < 2) return 1;
    carpetas.RemoveAt(sel + carpetas.Base());
    Carpetas_Cambiadas(d);
  } else if (id == 1172) {
    if (Anyade_Tarjetas_Mapas(carpetas)) Carpetas_Cambiadas(d);
  } else {
    return 0;
  }
  return 1;
}

}  // namespace
}  // namespace opciones_carpetas

// Called when the folders page is left and again by ShowOptions after the sheet ends, which covers
// a sheet closed without that notification. The first call clears the flag, so the second does not
// scan again.
void Busca_Mapas_Si_Cambiadas(const TBuscaMapas* busca) {
  using namespace opciones_carpetas;
  if (!g_carpetas_cambiadas) return;
  g_carpetas_cambiadas = false;
  // The change is used up even when there is no scan to run, so it does not start one later.
  if (busca == nullptr || !*busca) return;
  // The run keeps its own copy: an abandoned scan may outlive the sheet.
  DString error;
  Ejecuta_Proceso_Lento(Tarea_Busca_Mapas, std::make_shared<TBuscaMapas>(*busca), error, Texto_Dialogo("ZarerADE", 323).c_str(),
                        Texto_Dialogo("ZarerADE", 1).c_str(), true);
}

intptr_t Pagina_Moving_Map(Dialog& d, Message& m) {
  using namespace opciones_carpetas;
  TConfig& c = Config();
  if (m.code == platform::kMsgInitDialog) {
    Init_Moving_Map(d);
    return 1;
  }
  if (m.code != platform::kMsgCommand) return 0;
  const int id = platform::CommandId(m);
  for (int i = 0; i < 4; ++i)
    if (id == kModos[i]) {
      c.Modo_Intervalo_Grabacion.Set(i);
      // Needs the mode stored first, since it reads the setting to choose which value and unit to
      // show.
      Muestra_Intervalo(d);
      return 1;
    }
  switch (id) {
    case kIntervalo:
      if (platform::CommandCode(m) == platform::kCommandEditChange && !g_llenando) Guarda_Intervalo(d);
      return 0;
    case 1017:
      if (platform::CommandCode(m) == platform::kCommandSelChange) {
        DString titulo;
        Lee_Combo(d, 1017, titulo);
        // The setting holds a file name and the combo a title: a row reading "glider" is stored as
        // "glider.bmp". An empty title leaves the setting as it was.
        if (!titulo.IsEmpty()) c.Nom_Bitmap_MovingMap.Set(titulo + ".bmp");
      }
      return 0;
    case 1012: {
      int color = c.ColorInicial__Movingmap;
      if (Dialogo_Color(color, nullptr)) c.ColorInicial__Movingmap.Set(color);
      return 1;
    }
    case 1108: Pide_Grosor(d); return 1;
    case kAlarma:
      // The box already has its new state: ticking it asks for a file, unticking it empties the
      // name. Muestra_Alarma then makes box and button agree with what was stored.
      if (d.IsChecked(kAlarma))
        Elige_Alarma(d);
      else
        c.Nombre_Fitx_Alarma.Set("");
      Muestra_Alarma(d);
      return 1;
    case kSonido: Elige_Alarma(d); return 1;
    case 1141: c.Voice_Message_GPS_Connect.Set(d.IsChecked(1141)); return 1;
    default: return 0;
  }
}

intptr_t Pagina_Carpetas(Dialog& d, Message& m) {
  using namespace opciones_carpetas;
  if (m.code == platform::kMsgInitDialog) {
    // A change left over from an earlier sheet must not start a scan in this one.
    g_carpetas_cambiadas = false;
    d.SetItemText(kDatos, Config().Vuelos.Get().Text());
    d.SetItemText(1079, Texto_Dialogo("Opciones", 99));
    d.SetItemText(1089, Texto_Dialogo("Opciones", 11));
    d.SetItemText(1012, "...");
    d.SetItemText(1087, Texto_Sin_Ampersand("Windows", 14));
    d.SetItemText(1013, Texto_Sin_Ampersand("Windows", 3));
    d.SetItemText(1088, Texto_Sin_Ampersand("Windows", 15));
    d.SetItemText(1172, Texto_Dialogo("Opciones", 153));
    Llena_Carpetas(d);
    return 1;
  }
  if (m.code == platform::kMsgCommand) return Comando_Carpetas(d, platform::CommandId(m), platform::CommandCode(m));
  const int codigo = paginas_opciones::CodigoNotificacion(m);
  if (codigo == platform::kPageSetActive) ShellSipPreference(d.Handle(), 0);
  if (codigo != platform::kPageKillActive) return 0;
  const DString datos = d.ItemText(kDatos).c_str();
  // Only the flights folder is shown, but storing writes all five settings. The comparison keeps
  // an untouched field from overwriting the other four where they differ from it.
  if (datos != Config().Vuelos.Get()) Guarda_Datos(datos);
  // The page's parameter is the address of the scan handed to ShowOptions, or null for none; it
  // has to stay valid as long as the sheet runs.
  Busca_Mapas_Si_Cambiadas(reinterpret_cast<const TBuscaMapas*>(d.Param()));
  ShellSipPreference(d.Handle(), 1);
  // Zero lets the page be left: no text in the folder field holds it back.
  return 0;
}
