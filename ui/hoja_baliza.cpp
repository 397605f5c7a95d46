// The waypoint property sheet: pages 161 (symbol and style), 145
// (coordinates), 162 (general) and 169 (attached files).
#include "ui/hoja_baliza.h"

#include <memory>
#include <string>

#include "app/abridor_ficheros.h"
#include "app/command_catalogue.h"
#include "app/datos_tarvolin.h"
#include "app/visor_base.h"
#include "app/visor_pocket.h"
#include "core/filenames.h"
#include "core/units.h"
#include "elements/baliza.h"
#include "elements/balizas.h"
#include "elements/fitxcont.h"
#include "platform/dialog.h"
#include "platform/list_view.h"
#include "platform/property_sheet.h"
#include "services/config.h"
#include "services/idioma.h"
#include "ui/dialogo_color.h"
#include "ui/dialogo_coordenadas.h"
#include "ui/dialogo_modal.h"
#include "ui/dialogos_simples.h"
#include "ui/dll_dialogos.h"
#include "ui/ficheros_elementos.h"
#include "ui/fin_al_quitar.h"
#include "ui/menu_comandos.h"
#include "ui/mensajes.h"
#include "ui/pide_fichero.h"

using platform::ControlKind;
using platform::Dialog;
using platform::Message;

namespace {

constexpr int kNombre = 1041, kComentario = 1042, kSimbolo = 1017, kColor = 1013, kFondo = 1105, kExterna = 1159;
constexpr int kEditRadio = 1046, kListaAdjuntos = 1045;
// The number for adding is both a command of the hold menu and the id of the button under the
// list, so one case in Pagina_Adjuntos answers both.
constexpr int kAbreAdjunto = 2000, kBorraAdjunto = 2001, kAnyadeAdjunto = 2002;
// The opener's kind for "whichever kind the attachment is".
constexpr int kAdjuntoCualquiera = 5;
constexpr int kMaxTexto = 100;
// Dialog kind of "any file" of the file request.
constexpr int kDialogoTodos = 44;
constexpr int kImagenAdjunto = 7;

// The controls carry no text here: Pagina_Estilo fills in the captions at kMsgInitDialog, in the
// language in use. The button for the external editor starts hidden and is shown there only if the
// dialog DLL loads.
platform::DialogTemplate Plantilla_Estilo() {
  platform::DialogTemplate t{161, "", {0, 0, 236, 232}, platform::kDialogDoneButton, {}};
  t.controls = {{ControlKind::kStatic, 1043, {4, 4, 70, 22}, ""},
                {ControlKind::kEdit, kNombre, {74, 2, 232, 22}, "", 0, kMaxTexto},
                {ControlKind::kStatic, 1044, {4, 30, 70, 48}, ""},
                {ControlKind::kEdit, kComentario, {74, 28, 232, 48}, "", 0, kMaxTexto},
                {ControlKind::kStatic, 1080, {4, 58, 70, 76}, ""},
                {ControlKind::kComboList, kSimbolo, {74, 56, 232, 76}, ""},
                {ControlKind::kButton, kColor, {4, 86, 116, 108}, ""},
                {ControlKind::kButton, kFondo, {120, 86, 232, 108}, ""},
                {ControlKind::kButton, kExterna, {4, 116, 232, 138}, "", platform::kControlHidden},
                {ControlKind::kStatic, 1012, {4, 146, 232, 164}, ""}};
  return t;
}

platform::DialogTemplate Plantilla_General() {
  platform::DialogTemplate t{162, "", {0, 0, 236, 232}, platform::kDialogDoneButton, {}};
  t.controls = {{ControlKind::kStatic, 1120, {4, 4, 232, 22}, ""},
                {ControlKind::kEdit, kEditRadio, {4, 26, 150, 46}, "", 0, kMaxTexto},
                {ControlKind::kStatic, 1121, {154, 28, 232, 46}, ""}};
  return t;
}

// The list, and under it the button that adds a file (the list's hold menu
// offers the same, but a hold on an empty list is found by no one).
platform::DialogTemplate Plantilla_Adjuntos() {
  platform::DialogTemplate t{169, "", {0, 0, 236, 232}, platform::kDialogDoneButton, {}};
  t.controls = {{ControlKind::kListView, kListaAdjuntos, {3, 3, 233, 203}, "",
                 platform::kListNoHeader | platform::kListFullRowSelect},
                {ControlKind::kButton, kAnyadeAdjunto, {3, 207, 117, 229}, ""}};
  return t;
}

// The order of the tests matters: lparam is read as a pointer only once the message is known to be
// a notification and the pointer is not null.
bool Es_Notificacion(const Message& m, int codigo) {
  return m.code == platform::kMsgNotify && m.lparam != 0 &&
         reinterpret_cast<const platform::NotifyHeader*>(m.lparam)->code == codigo;
}

// The waypoint file that receives the waypoint: its own file, else the
// model's current one for a waypoint not yet in a file.
TBalizas* Fichero_Destino(TBaliza* b, TDatos_Tarvolin* modelo) {
  // The type is tested first because the static_cast checks nothing. A waypoint whose parent is
  // something else goes to the current file, or to none when there is no model.
  if (b->Padre() != nullptr && b->Padre()->Tipo() == kTipoBalizas) return static_cast<TBalizas*>(b->Padre());
  return modelo != nullptr ? modelo->Retorna_Balizas_Actual() : nullptr;
}

// Saves the waypoint's file without asking; the view refreshed when it was saved.
bool Guarda_Fichero(TBaliza* b, TDatos_Tarvolin* modelo) {
  // False means that nothing was saved: either no file is there to receive the waypoint or the
  // save itself failed.
  TBalizas* fichero = Fichero_Destino(b, modelo);
  if (fichero == nullptr) return false;
  fichero->Pon_Flag(kFlagGuardarSinPreguntar);
  if (!Guarda_Elemento(ManejadorMensajes(), fichero)) return false;
  if (modelo != nullptr) modelo->Actualiza(0, b);
  return true;
}

// ---- page 161

void Muestra_Estilo(Dialog& d, const TBaliza& b) {
  d.SetItemText(kNombre, b.nombre.Text());
  d.SetItemText(kComentario, b.comentario.Text());
  Llena_Combo_Simbolos(d, kSimbolo, Config().IconosBalizas_Combo_2.Get().Text(), b.nombre_simbolo.Text(), true);
}

// Works on the waypoint itself, not on a copy: colours and symbol are written as soon as they are
// chosen, name and comment when the page is left.
intptr_t Pagina_Estilo(TBaliza* b, TDatos_Tarvolin* modelo, Dialog& d, Message& m) {
  if (m.code == platform::kMsgInitDialog) {
    d.ShowItem(kExterna, Carga_Dll_Dialogos(DllDialogos()));
    d.SetItemText(1043, Texto_Dialogo("Balizas", 6));
    d.SetItemText(1044, Texto_Dialogo("Balizas", 5));
    d.SetItemText(1012, Texto_Dialogo("ZarerADE", 106));
    d.SetItemText(kColor, Texto_Dialogo("Balizas", 16));
    d.SetItemText(kFondo, Texto_Dialogo("Balizas", 17));
    d.SetItemText(1080, Texto_Dialogo("Vuelos", 24));
    Muestra_Estilo(d, *b);
    return 1;
  }
  if (Es_Notificacion(m, platform::kPageKillActive)) {
    b->nombre = Texto_Item(d, kNombre, kMaxTexto);
    b->comentario = Texto_Item(d, kComentario, kMaxTexto);
    b->Marca_Modificado();
    // The style just chosen is the one new waypoints get.
    TConfig& c = Config();
    // These four settings are written each time the page is left, even if nothing was changed on
    // it, so they follow the waypoint last shown here.
    c.Simbolo.Set(b->nombre_simbolo);
    c.Texto_Transp.Set(b->texto_transparente != 0);
    c.Color_Fondo.Set(static_cast<int>(b->color_fondo));
    c.Color.Set(static_cast<int>(b->color_texto));
    return 0;
  }
  if (m.code != platform::kMsgCommand) return 0;
  switch (platform::CommandId(m)) {
    case kColor: {
      int color = static_cast<int>(b->color_texto);
      // The dialog works on a local int and the field is set only when it returns true, so a
      // dismissed dialog leaves the colour as it was.
      if (Dialogo_Color(color, nullptr)) b->color_texto = static_cast<uint32_t>(color);
      return 1;
    }
    case kFondo: {
      int color = static_cast<int>(b->color_fondo);
      // The dialog also gets the address of the transparency flag, so that it can change the flag
      // along with the background colour.
      if (Dialogo_Color(color, &b->texto_transparente)) b->color_fondo = static_cast<uint32_t>(color);
      return 1;
    }
    case kExterna:
      // The file is saved once before the external editor runs, and again only if the editor
      // returns true. The controls are then filled anew, since they would otherwise go on showing
      // the values from before the edit.
      Guarda_Fichero(b, modelo);
      if (Edita_Baliza_Externa(DllDialogos(), d.Handle(), b)) {
        Guarda_Fichero(b, modelo);
        Muestra_Estilo(d, *b);
      }
      return 1;
    case kSimbolo:
      if (platform::CommandCode(m) == platform::kCommandSelChange) {
        DString simbolo;
        Lee_Combo(d, kSimbolo, simbolo);
        // The "no symbol" entry clears it; Pon_Simbolo drops the cached image.
        if (simbolo == LanguageText("Balizas", TBaliza::kTextoSinSimbolo)) simbolo.Clear();
        b->Pon_Simbolo(simbolo.Text());
      }
      return 1;
    default: return 0;
  }
}

// ---- page 162

intptr_t Pagina_General(TBaliza* b, Dialog& d, Message& m) {
  if (m.code == platform::kMsgInitDialog) {
    d.SetItemText(1120, Texto_Dialogo("Competicion", 127));
    d.SetItemText(1121, CurrentUnitName(kMagShortDistance).Text());
    if (b->radio > 0) {
      DString texto;
      texto.Format("%.*f", UnitDecimals(CurrentUnit(kMagShortDistance)), ToDisplayUnits(b->radio, kMagShortDistance));
      d.SetItemText(kEditRadio, texto.Text());
    } else {
      d.SetItemText(kEditRadio, "");
    }
    return 1;
  }
  if (!Es_Notificacion(m, platform::kPageKillActive)) return 0;
  DString texto = Texto_Item(d, kEditRadio, kMaxTexto);
  // An empty field is stored as -1. The next opening shows a radius of zero or less as an empty
  // field, so "no radius" survives the round trip.
  if (texto.IsEmpty()) texto = "-1";
  double radio = texto.ToDouble();
  // Only a positive number is a distance to convert from the user's unit; zero and negative values
  // just mean "no radius" and are stored as they are.
  if (radio > 0) radio = FromDisplayUnits(radio, kMagShortDistance);
  b->radio = static_cast<float>(radio);
  return 0;
}

// ---- page 169

// The file the element is kept in: its own name, else its parent's.
DString Fichero_Datos(TElementoGPS* e) {
  if (!e->Nombre().IsEmpty() || e->Padre() == nullptr) return e->Nombre();
  return e->Padre()->Nombre();
}

// Rebuilds the whole view from the attachments, so that row i is attachment i; Pagina_Adjuntos
// uses the selected row directly as the index. A null list, the state before the first attachment
// is added, gives an empty view.
void Llena_Adjuntos(Dialog& d, const TVecFitxCont* adjuntos) {
  platform::ListView* lista = d.Control<platform::ListView>(kListaAdjuntos);
  lista->DeleteAllItems();
  // This runs again after each addition or deletion, so the column is inserted only when the view
  // has none yet.
  if (lista->ColumnCount() == 0) lista->InsertColumn(0, "", d.ClientRect().Width());
  if (adjuntos == nullptr) return;
  for (int i = 0; i < adjuntos->Count(); ++i)
    lista->InsertItem(i, FileNameOf(adjuntos->At(i)->Ruta().Text()).Text(), kImagenAdjunto, i);
}

// Opens an attachment as a tap asks for it, through the viewer's opener and
// its rules (documents of allowed kinds only, after a question; never code).
void Abre_Adjunto(TVecFitxCont* adjuntos, int fila, TElementoGPS* propietario, TDatos_Tarvolin* modelo) {
  auto* visor = dynamic_cast<TVisor_Tarvolin_Comun*>(modelo);
  // The cast gives null both for a null model and for one that is not the viewer. Rows below zero
  // or past the end are refused here, so callers may pass the selected row unchecked.
  if (visor == nullptr || adjuntos == nullptr || fila < 0 || fila >= adjuntos->Count()) return;
  const DString nombre = propietario->Tipo() == kTipoBaliza ? static_cast<TBaliza*>(propietario)->nombre
                                                             : FileNameOf(Fichero_Datos(propietario).Text());
  visor->Abridor().Abre_Adjuntos(adjuntos, kAdjuntoCualquiera, fila, 0, nombre, TAbridorFicheros::TOrigen::kToque);
}

// The list comes as a reference to the pointer because the first addition creates it, and the
// owner's own pointer must then see the new list. Both the sheet and Dialogo_Adjuntos run this
// page.
intptr_t Pagina_Adjuntos(TVecFitxCont*& adjuntos, TElementoGPS* propietario, TDatos_Tarvolin* modelo, Dialog& d,
                         Message& m) {
  if (m.code == platform::kMsgInitDialog) {
    DString anyade;
    CommandCaption(kAnyadeAdjunto, anyade);
    d.SetItemText(kAnyadeAdjunto, anyade.Text());
    Llena_Adjuntos(d, adjuntos);
    return 1;
  }
  const int fila = d.Control<platform::ListView>(kListaAdjuntos)->SelectedRow();
  if (m.code == platform::kMsgNotify && m.lparam != 0) {
    const auto& nota = *reinterpret_cast<const platform::ListViewNotify*>(m.lparam);
    // Notifications from other senders can arrive here too, so only the header is read until the
    // id shows that the structure is the list's.
    if (nota.header.id != kListaAdjuntos) return 0;
    // Tap-and-hold: open, add and delete.
    if (nota.header.code == platform::kGestureHold)
      Muestra_Menu_Comandos(d.Windows(), d.Handle(), d.Windows().ClientToScreen(d.Item(kListaAdjuntos), nota.point),
                            {kAbreAdjunto, kAnyadeAdjunto, kBorraAdjunto});
    if (nota.header.code == platform::kNotifyDoubleClick) Abre_Adjunto(adjuntos, fila, propietario, modelo);
    return 0;
  }
  if (m.code != platform::kMsgCommand) return 0;
  switch (platform::CommandId(m)) {
    case kAbreAdjunto:
      Abre_Adjunto(adjuntos, fila, propietario, modelo);
      return 1;
    case kAnyadeAdjunto: {
      // The browser starts beside the data file: attachments are usually kept with it.
      DString fichero;
      const DString carpeta = DirectoryOf(Fichero_Datos(propietario).Text());
      if (!Pide_Fichero(kDialogoTodos, fichero, 0, Texto_Dialogo("Menu", 138).c_str(), nullptr, carpeta.Text(),
                        nullptr, nullptr, nullptr))
        return 1;
      if (adjuntos == nullptr) adjuntos = new TVecFitxCont(propietario);
      adjuntos->Anyade(fichero.Text());
      break;
    }
    case kBorraAdjunto:
      if (adjuntos == nullptr || fila < 0 || fila >= adjuntos->Count()) return 1;
      adjuntos->Borra(fila);
      break;
    default: return 0;
  }
  // Reached only after an attachment was added or deleted. Opening one, a cancelled file request
  // and a deletion without a valid row return earlier, so they do not mark the owner as modified.
  propietario->Marca_Modificado();
  Llena_Adjuntos(d, adjuntos);
  return 1;
}

}  // namespace

bool Dialogo_Adjuntos(TVecFitxCont*& adjuntos, TElementoGPS* propietario, TDatos_Tarvolin* modelo) {
  // Watches for the owner being removed while the dialog runs. It wraps the page's procedure and
  // is asked again afterwards, so it must outlive the dialog.
  TFinAlQuitar fin(modelo, propietario);
  const int r = Ejecuta_Dialogo(Plantilla_Adjuntos(), fin.Dialogo([&](Dialog& d, Message& m) -> intptr_t {
    if (m.code == platform::kMsgInitDialog) d.SetCaption(Texto_Dialogo("ZarerADE", 124));
    return Pagina_Adjuntos(adjuntos, propietario, modelo, d, m);
  }));
  // An OK does not count once the owner is gone. Additions and deletions made on the page are in
  // the list already, whatever is returned here.
  return r == platform::kIdOk && !fin.Quitado();
}

bool Hoja_Propiedades_Baliza(TBaliza* b, bool nueva, TDatos_Tarvolin* modelo) {
  platform::WindowSystem* windows = platform::WindowSystem::Current();
  if (b == nullptr || windows == nullptr) return false;
  // Held here as well as by its page, because the edited position is read from it after the sheet
  // has closed.
  auto coordenadas = std::make_shared<TPaginaCoordenadas>(b->posicion, modelo);
  // The registration comes first, since the template is looked up by its number just below.
  Registra_Dialogo_Coordenadas();
  platform::DialogTemplate pagina_coordenadas;
  platform::FindDialogTemplate(145, pagina_coordenadas);
  // Another program's request may delete the waypoint (or close its file)
  // while the sheet shows: the sheet then ends, and no page touches it again.
  TFinAlQuitar fin(modelo, b);
  std::vector<platform::PropertyPage> paginas;
  paginas.push_back({Plantilla_Estilo(),
                     fin.Pagina([b, modelo](Dialog& d, Message& m) { return Pagina_Estilo(b, modelo, d, m); }),
                     Texto_Dialogo("Vuelos", 64)});
  paginas.push_back({pagina_coordenadas, fin.Pagina(coordenadas->Procedimiento()), Texto_Dialogo("Opciones", 1)});
  paginas.push_back({Plantilla_General(), fin.Pagina([b](Dialog& d, Message& m) { return Pagina_General(b, d, m); }),
                     Texto_Dialogo("Balizas", 38)});
  paginas.push_back({Plantilla_Adjuntos(),
                     fin.Pagina([b, modelo](Dialog& d, Message& m) {
                       // Passing the member itself lets a list created by the page land in the
                       // waypoint.
                       return Pagina_Adjuntos(b->adjuntos, b, modelo, d, m);
                     }),
                     Texto_Dialogo("ZarerADE", 124)});
  // A new waypoint's sheet names the file it goes to.
  std::string titulo = Texto_Sin_Ampersand("Balizas", nueva ? 4 : 7);
  // For a new waypoint outside any waypoint file the cast yields null, and the title stays without
  // a file name.
  if (const auto* set = nueva ? dynamic_cast<const TBalizas*>(b->Padre()) : nullptr)
    titulo += std::string(": ") + TVisor_TarvolinPocket::Nombre_Fichero_Balizas(*set).Text();
  const int respuesta = platform::PropertySheet(*windows, 0, titulo, std::move(paginas));
  // This must come before any further use of b: after a removal the pointer is dangling, and even
  // the database id could not be read.
  if (fin.Quitado()) return false;
  const bool aceptada = respuesta == platform::kIdOk;
  if (!b->id_base_datos.IsEmpty()) {
    // A database waypoint is stored at once: its file is saved whatever the answer.
    b->posicion = coordenadas->Posicion();
    Guarda_Fichero(b, modelo);
    return true;
  }
  if (aceptada) b->posicion = coordenadas->Posicion();
  return aceptada;
}

bool ShowElementProperties(TBaliza* baliza, bool nueva, TDatos_Tarvolin* modelo) {
  return Hoja_Propiedades_Baliza(baliza, nueva, modelo);
}
