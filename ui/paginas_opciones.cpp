// The settings pages of the options sheet that only show and store settings:
// maps, views, coordinates, language and units, tracks, waypoints, elevation
// models and live sending; the templates of every page; and the helpers the
// page files share.
#include "ui/paginas_opciones.h"

#include <charconv>
#include <cmath>

#include "core/fatal.h"
#include "core/filenames.h"
#include "core/units.h"
#include "app/shell_services.h"
#include "geodesy/datum.h"
#include "geodesy/lista_proyecciones.h"
#include "platform/combo_box.h"
#include "platform/folders.h"
#include "services/config.h"
#include "services/file_finder.h"
#include "services/idioma.h"
#include "tracks/polar.h"
#include "ui/combo_dialogo.h"
#include "ui/dialogo_fuente.h"
#include "ui/dialogo_modal.h"

using platform::ControlKind;
using platform::Dialog;
using platform::Message;

namespace paginas_opciones {

// Gives the notification code of a notify message and 0 for every other message. Only a notify
// message carries a header in lparam, so the message type is tested before the pointer is read.
// Pages can then compare the result with a page code without checking the type first.
int CodigoNotificacion(const Message& m) {
  return m.code == platform::kMsgNotify ? reinterpret_cast<const platform::NotifyHeader*>(m.lparam)->code : 0;
}

// The box is owned by the page's window and the call returns once it is closed, which is why
// callers that refuse a value move the focus to the faulty field after this call.
void Error(Dialog& d, const DString& texto) {
  platform::MessageBox(d.Windows(), d.Handle(), texto.Text(), Texto_Dialogo("ZarerADE", 1), 16);
}

// Reads a whole text as a finite number. Spaces around it are dropped, but the parse must end
// exactly at the last non-space character: " 12.5 " gives 12.5, while "12.5 m", "12,5" and a blank
// text are refused. from_chars ignores the locale, so the decimal sign is a point. It also accepts
// "inf" and "nan", hence the isfinite test. On a false result valor may already have been
// overwritten.
bool Numero(const std::string& texto, double& valor) {
  size_t i = texto.find_first_not_of(' ');
  const size_t fin = texto.find_last_not_of(' ');
  if (i == std::string::npos) return false;
  const char* p = texto.c_str();
  const auto r = std::from_chars(p + i, p + fin + 1, valor);
  return r.ec == std::errc() && r.ptr == p + fin + 1 && std::isfinite(valor);
}

// Turns metres into the current short-distance unit with that unit's number of decimals and no
// unit name. Pagina_Balizas uses it both to fill its field and to detect an edit, so the same
// metres and unit must give the same text each time.
std::string Distancia_Corta(double metros) {
  DString t;
  t.Format("%.*f", UnitDecimals(CurrentUnit(kMagShortDistance)), ToDisplayUnits(metros, kMagShortDistance));
  return t.Text();
}

namespace {

constexpr ControlKind kLabel = ControlKind::kStatic, kCheck = ControlKind::kCheck, kCombo = ControlKind::kComboList,
                      kEdit = ControlKind::kEdit, kButton = ControlKind::kButton, kRadio = ControlKind::kRadio;

// Gives the settings pages one common size, 240 by 260, so the rows laid out in
// Registra_Paginas_Opciones have to end within those bounds. The page title is left empty.
platform::DialogTemplate Pagina(int id, std::vector<platform::ControlTemplate> controles) {
  return {id, "", {0, 0, 240, 260}, 0, std::move(controles)};
}

// A check box row at `y`.
platform::ControlTemplate Casilla(int id, int y) { return {kCheck, id, {8, y, 232, y + 20}, ""}; }

// ---- Page 148: maps ----

intptr_t Pagina_Mapas(Dialog& d, Message& m) {
  // This page has no closing step: each change goes straight into the shared configuration when
  // its command arrives.
  TConfig& c = Config();
  if (m.code == platform::kMsgInitDialog) {
    d.SetItemText(1075, Texto_Dialogo("Opciones", 56));
    d.SetItemText(1074, Texto_Dialogo("Opciones", 36));
    d.SetItemText(1119, Texto_Dialogo("Opciones", 101));
    platform::ComboBox* n = d.Control<platform::ComboBox>(1017);
    for (const char* t : {"1", "2", "3"}) n->AddString(t);
    // The list positions are one less than the number of maps: 2 maps select position 1. A stored
    // 4 or more is shown as "3" (position 2), but the setting itself keeps its value until the
    // user picks an entry.
    n->SetCurSel(c.Num_Max_Mapas < 4 ? c.Num_Max_Mapas - 1 : 2);
    d.SetCheck(1074, c.Pintar_RecuadrosMapas);
    // The same setting is shown by box 1141 of the elevation page. Each page reads it once, when
    // it is initialised.
    d.SetCheck(1119, c.Pintar_Grid_Todo__DEM);
    return 1;
  }
  if (m.code != platform::kMsgCommand) return 0;
  const int id = platform::CommandId(m);
  if (id == 1017 && platform::CommandCode(m) == platform::kCommandSelChange) {
    // CurSel is negative when nothing is selected; without the test below, that would store 0
    // maps.
    const int sel = d.Control<platform::ComboBox>(1017)->CurSel();
    if (sel >= 0) c.Num_Max_Mapas.Set(sel + 1);
  } else if (id == 1074) {
    c.Pintar_RecuadrosMapas.Set(d.IsChecked(1074));
  } else if (id == 1119) {
    c.Pintar_Grid_Todo__DEM.Set(d.IsChecked(1119));
  }
  return 0;
}

// ---- Page 153: views ----

struct TCasillaVista {
  int id;
  const char* seccion;
  int n;
  // A pointer to member, so one loop can show and store every box: c.*ajuste is the setting of
  // this row inside the configuration.
  TboolConfig TConfig::*ajuste;
};
// Rows are tied to their boxes by control id, not by position, so their order here need not follow
// the layout. A new view setting needs a row here and a box with the same id in the template of
// page 153.
constexpr TCasillaVista kVistas[] = {
    {1081, "Opciones", 89, &TConfig::Cargar_Ultimos_Objetos}, {1136, "Opciones", 88, &TConfig::Ejecutar_Maximizada},
    {1178, "Opciones", 137, &TConfig::Map_Scale_Roler},       {1141, "ZarerADE", 75, &TConfig::Centrar_Tracks},
    {1176, "ZarerADE", 76, &TConfig::Centrar_Waypoints},      {1177, "ZarerADE", 77, &TConfig::Centrar_Mapas},
    {1183, "Opciones", 136, &TConfig::Continuous_Zoom}};

intptr_t Pagina_Vistas(Dialog& d, Message& m) {
  TConfig& c = Config();
  if (m.code == platform::kMsgInitDialog) {
    // A heading for the three centring boxes, not a setting, so it stays out of kVistas.
    d.SetItemText(1179, Texto_Dialogo("Menu", 70));
    for (const TCasillaVista& v : kVistas) {
      d.SetItemText(v.id, Texto_Dialogo(v.seccion, v.n));
      d.SetCheck(v.id, (c.*v.ajuste).Value());
    }
    return 1;
  }
  if (m.code != platform::kMsgCommand) return 0;
  const int id = platform::CommandId(m);
  // The three centring boxes are stored together.
  const bool centrar = id == 1141 || id == 1176 || id == 1177;
  // A click on 1176 stores 1141, 1176 and 1177 from their current state; a click on 1081 stores
  // only its own setting. A command from a control that is not in the table changes nothing.
  for (const TCasillaVista& v : kVistas)
    if (v.id == id || (centrar && (v.id == 1141 || v.id == 1176 || v.id == 1177)))
      (c.*v.ajuste).Set(d.IsChecked(v.id));
  return 0;
}

// ---- Page 122: coordinates ----

void Muestra_Formato(Dialog& d) { d.ShowItem(1023, Config().Sistema == 1); }

// Any change in one of the three combos stores them all again. The system is handled first because
// it can move the datum combo, which is read last.
intptr_t Pagina_Coordenadas(Dialog& d, Message& m) {
  TConfig& c = Config();
  TComboDialogo datums(d, 1026), sistemas(d, 1017);
  if (m.code == platform::kMsgInitDialog) {
    d.SetItemText(1022, Texto_Dialogo("Opciones", 8));
    d.SetItemText(1025, Texto_Dialogo("Opciones", 15));
    ListaDatums().Llena_Combo(datums, c.Datum);
    const TListaProyecciones& proyecciones = ListaProyecciones();
    for (int i = 0; i < proyecciones.Count(); ++i) {
      if (!proyecciones.Admite_Coordenadas(i)) continue;
      const int pos = sistemas.Anyade(proyecciones.Nombre(i));
      // Entries that do not admit coordinates are skipped, so a position in the combo is not an
      // index into the list. The type travels with the item as its data and is read back from
      // there when the selection changes.
      sistemas.Pon_Dato(pos, proyecciones.Tipo_En(i));
      if (proyecciones.Tipo_En(i) == c.Sistema) sistemas.Selecciona(pos);
    }
    platform::ComboBox* formatos = d.Control<platform::ComboBox>(1023);
    const std::string grado = Texto_Dialogo("ZarerADE", 97);
    for (const std::string& f : {"dd.dddddd" + grado, "dd" + grado + " mm.mmm'", "dd" + grado + " mm'ss.s\"",
                                 std::string("gr, France Decimal Degrees")})
      formatos->AddString(f);
    // The stored format is the position in this list, 0 to 3, so reordering the strings above
    // would change the meaning of saved settings.
    formatos->SetCurSel(c.Modo_Grados_Min_Seg);
    Muestra_Formato(d);
    return 1;
  }
  if (m.code != platform::kMsgCommand || platform::CommandCode(m) != platform::kCommandSelChange) return 0;
  const int sel = sistemas.Seleccion();
  // With no system selected, the stored system and the visibility of the format combo are left
  // alone; the format and the datum are still stored below.
  if (sel >= 0) {
    const int tipo = static_cast<int>(sistemas.Dato(sel));
    c.Sistema.Set(tipo);
    Muestra_Formato(d);
    // A national grid is bound to its datum.
    const TProyeccionVirtual* p = ListaProyecciones().Busca_Tipo(tipo);
    // This has to come before the datum is stored at the end, so that the datum bound to the
    // chosen system is what gets saved. A negative datum means the system is bound to none, and
    // the user's choice stands.
    if (p != nullptr && p->Datum() >= 0) datums.Selecciona(p->Datum());
  }
  const int formato = d.Control<platform::ComboBox>(1023)->CurSel();
  if (formato >= 0) c.Modo_Grados_Min_Seg.Set(formato);
  if (datums.Seleccion() >= 0) c.Datum.Set(ListaDatums().Datum_Combo(datums));
  return 0;
}

// ---- Page 121: language and units ----

// A unit combo of the page as the unit functions see it.
class TComboUnidades : public TUnitChooser {
 public:
  // The combo is looked up once and kept by reference. The dialog still owns it, so the adapter
  // must not outlive the dialog; the page builds one for each use. The id has to name an existing
  // combo, as the pointer is dereferenced unchecked.
  TComboUnidades(Dialog& d, int id) : combo_(*d.Control<platform::ComboBox>(id)) {}
  void ResetContent() override { combo_.ResetContent(); }
  void AddString(const char* text) override { combo_.AddString(text); }
  int Count() const override { return combo_.Count(); }
  DString Text(int i) const override { return combo_.ItemText(i).c_str(); }
  int Selection() const override { return combo_.CurSel(); }
  void SetSelection(int i) override { combo_.SetCurSel(i); }

 private:
  platform::ComboBox& combo_;
};

// One row per magnitude: its combo, its label, the label's text and the magnitude handed to the
// unit functions. The page procedure and the template of page 121 both walk the same table, so a
// row added here appears in both.
struct TUnidad {
  int combo;
  int etiqueta;
  int texto;  // entry of "Opciones"
  int magnitud;
};
constexpr TUnidad kUnidades[] = {{1032, 1028, 9, kMagDistance},        {1033, 1029, 45, kMagAltitude},
                                 {1020, 1030, 46, kMagSpeed},          {1027, 1031, 62, kMagShortDistance},
                                 {1034, 1035, 95, kMagAcceleration},   {1018, 1036, 47, kMagVario},
                                 {1019, 1037, 102, kMagArea}};

intptr_t Pagina_Idioma(Dialog& d, Message& m) {
  TConfig& c = Config();
  if (m.code == platform::kMsgInitDialog) {
    d.SetItemText(1021, Texto_Dialogo("Opciones", 3));
    platform::ComboBox* idiomas = d.Control<platform::ComboBox>(1017);
    for (int i = 0; i < Idioma().LanguageCount(); ++i) {
      DString nombre = Idioma().LanguageName(i);
      // The list shows only the part of the name before '|', without the menu ampersand.
      nombre.TruncateAt('|');
      nombre.RemoveAmpersand();
      idiomas->AddString(nombre.Text());
    }
    // A negative setting means no language has been stored, and the one currently in use is shown
    // instead. Merely showing it does not store it.
    idiomas->SetCurSel(c.num_idioma >= 0 ? c.num_idioma.Value() : Idioma().LanguageIndex());
    for (const TUnidad& u : kUnidades) {
      d.SetItemText(u.etiqueta, Texto_Dialogo("Opciones", u.texto));
      TComboUnidades combo(d, u.combo);
      FillUnitCombo(combo, u.magnitud);
    }
    return 1;
  }
  if (m.code != platform::kMsgCommand || platform::CommandCode(m) != platform::kCommandSelChange) return 0;
  if (platform::CommandId(m) == 1017) {
    const int sel = d.Control<platform::ComboBox>(1017)->CurSel();
    // Picking the language that is already stored writes nothing. When the setting is still
    // negative, any pick differs from it and is stored.
    if (sel >= 0 && sel != c.num_idioma) c.num_idioma.Set(sel);
    return 0;
  }
  // The message does not say which magnitude changed in terms of the table, so all the unit combos
  // are read again. The language combo has returned above and never gets here.
  for (const TUnidad& u : kUnidades) ReadUnitCombo(TComboUnidades(d, u.combo), u.magnitud, true);
  return 0;
}

// ---- Page 168: tracks ----

constexpr int kModosPuntos[] = {1142, 1143, 1144};

// Fills the combo and selects the polar in use, matching names without regard to case. If no file
// has that name, nothing is selected.
void Llena_Polares(platform::ComboBox& combo, const DString& actual) {
  for (const TPolar::TFichero& f : TPolar::Ficheros()) {
    const int pos = combo.AddString(f.nombre.Text());
    if (f.nombre.EqualsNoCase(actual)) combo.SetCurSel(pos);
  }
}

intptr_t Pagina_Tracks(Dialog& d, Message& m) {
  TConfig& c = Config();
  if (m.code == platform::kMsgInitDialog) {
    // The texts are paired by index with kModosPuntos, and that index is also the stored mode:
    // button 1142 is mode 0 and takes entry 239, button 1143 is mode 1 and takes entry 237.
    const int textos[] = {239, 237, 238};
    for (int i = 0; i < 3; ++i) {
      d.SetItemText(kModosPuntos[i], Texto_Dialogo("Vuelos", textos[i]));
      d.SetCheck(kModosPuntos[i], c.Modo_Pintar_Puntos_Track == i);
    }
    d.SetItemText(1174, Texto_Dialogo("Vuelos", 275));
    Llena_Polares(*d.Control<platform::ComboBox>(1017), c.Default_Polar.Get());
    return 1;
  }
  if (m.code != platform::kMsgCommand) return 0;
  const int id = platform::CommandId(m);
  // The button's index becomes the mode, so a command from 1144 stores 2. Other ids match nothing
  // and leave the mode as it was.
  for (int i = 0; i < 3; ++i)
    if (id == kModosPuntos[i]) c.Modo_Pintar_Puntos_Track.Set(i);
  if (id == 1017 && platform::CommandCode(m) == platform::kCommandSelChange) {
    // A file that does not read as a polar leaves the current polar and its setting.
    platform::ComboBox* polares = d.Control<platform::ComboBox>(1017);
    if (polares->CurSel() < 0) return 0;
    const DString nombre(polares->Text().c_str());
    DString error;
    // The polar is loaded before its name is stored, so the setting only ever receives a name that
    // was accepted here.
    if (TPolar::Elige_Polar(nombre, error)) {
      c.Default_Polar.Set(nombre);
    } else {
      Error(d, nombre + ": " + error);
      // The combo still shows the refused file. The selection is cleared first and then put back
      // on the stored polar, so it ends up empty when that polar is not in the list.
      polares->SetCurSel(-1);
      for (int i = 0; i < polares->Count(); ++i)
        if (DString(polares->ItemText(i).c_str()).EqualsNoCase(c.Default_Polar.Get())) polares->SetCurSel(i);
    }
  }
  return 0;
}

// ---- Page 154: waypoints ----

intptr_t Pagina_Balizas(Dialog& d, Message& m) {
  TConfig& c = Config();
  if (m.code == platform::kMsgInitDialog) {
    d.SetItemText(1046, Distancia_Corta(c.Radio_Default_Balizas_Ruta));
    d.SetItemText(1163, CurrentUnitName(kMagShortDistance).Text());
    d.SetItemText(1120, Texto_Dialogo("DaviriRev", 51));
    d.SetItemText(1141, Texto_Dialogo("Balizas", 54));
    d.SetItemText(1092, Texto_Dialogo("Opciones", 7));
    d.SetCheck(1141, c.Draw_Circle);
    return 1;
  }
  if (m.code == platform::kMsgCommand && platform::CommandId(m) == 1092) {
    TLogFont fuente = c.Balizas_Fuente.Font();
    if (Dialogo_Fuente(fuente)) c.Balizas_Fuente.Set(fuente);
    return 1;
  }
  const int codigo = CodigoNotificacion(m);
  // The call with 0 on entering the page is matched by the one with 1 on leaving it. A refused
  // radius returns before the second call, so the first stays in force while the user corrects the
  // text.
  if (codigo == platform::kPageSetActive) ShellSipPreference(d.Handle(), 0);
  if (codigo != platform::kPageKillActive) return 0;
  // The text shown is rounded to the unit's decimals: unless it was edited,
  // the stored metres stay as they are.
  const std::string texto = d.ItemText(1046);
  // Suppose the unit is metres with one decimal and 123.456 is stored: the field shows "123.5".
  // Left untouched, the texts are equal and 123.456 survives; storing the parsed text would have
  // turned it into 123.5.
  if (texto != Distancia_Corta(c.Radio_Default_Balizas_Ruta)) {
    double radio = 0;
    // Zero is a valid radius; only negative numbers and texts that are not numbers are refused.
    // Returning 1 keeps the page open, and as nothing has been stored yet, the circle setting is
    // unchanged too.
    if (!Numero(texto, radio) || radio < 0) {
      Error(d, DString(texto.c_str()) + ": not a distance");
      d.FocusItem(1046);
      return 1;
    }
    c.Radio_Default_Balizas_Ruta.Set(FromDisplayUnits(radio, kMagShortDistance));
  }
  c.Draw_Circle.Set(d.IsChecked(1141));
  ShellSipPreference(d.Handle(), 1);
  return 0;
}

// ---- Page 182: elevation models ----

constexpr double kSaltos[] = {100.0, 200.0, 500.0, 1000.0};

// Enables the controls that depend on others: shading and colour steps need the grid, and the step
// list and the contour box also need a step above 1. The step is taken from the configuration, not
// from box 1170, so callers must store it before calling this.
void Habilita_DEM(Dialog& d) {
  const bool rejilla = d.IsChecked(1141);
  d.EnableItem(1169, rejilla);
  d.EnableItem(1170, rejilla);
  const bool saltos = rejilla && Config().Salto_Color_Todo_DEM > 1.0;
  d.EnableItem(1017, saltos);
  d.EnableItem(1171, saltos);
}

intptr_t Pagina_DEM(Dialog& d, Message& m) {
  TConfig& c = Config();
  platform::ComboBox* salto = d.Control<platform::ComboBox>(1017);
  if (m.code == platform::kMsgInitDialog) {
    const int textos[] = {101, 108, 109, 110};
    const int ids[] = {1141, 1169, 1170, 1171};
    for (int i = 0; i < 4; ++i) d.SetItemText(ids[i], Texto_Dialogo("Opciones", textos[i]));
    for (const char* t : {" 100 m", " 200 m", " 500 m", "1000 m"}) salto->AddString(t);
    const double s = c.Salto_Color_Todo_DEM;
    // Any value outside the list, including the 0 that stands for no colour steps, selects " 200
    // m". Ticking 1170 for the first time therefore stores 200 unless the user picks another step.
    salto->SetCurSel(s == 1000.0 ? 3 : s == 500.0 ? 2 : s == 100.0 ? 0 : 1);
    d.SetCheck(1141, c.Pintar_Grid_Todo__DEM);
    d.SetCheck(1169, c.Sombreado_Todo_DEM);
    d.SetCheck(1170, s > 1.0);
    d.SetCheck(1171, c.Pintar_Curvas_Nivel_DEM);
    Habilita_DEM(d);
    return 1;
  }
  if (m.code != platform::kMsgCommand) return 0;
  // Every command stores the whole page again from the state of its controls, whichever control
  // sent it.
  c.Pintar_Grid_Todo__DEM.Set(d.IsChecked(1141));
  c.Sombreado_Todo_DEM.Set(d.IsChecked(1169));
  if (d.IsChecked(1170)) {
    // The fallback of 100 keeps kSaltos from being indexed with -1 when nothing is selected.
    c.Salto_Color_Todo_DEM.Set(salto->CurSel() >= 0 ? kSaltos[salto->CurSel()] : 100.0);
    c.Pintar_Curvas_Nivel_DEM.Set(d.IsChecked(1171));
  } else {
    // Switching the steps off overwrites the step with 0, but the combo keeps its selection: with
    // " 500 m" chosen, unticking 1170 stores 0 and ticking it again stores 500. That memory lasts
    // only as long as the page. The contour setting is not touched here.
    c.Salto_Color_Todo_DEM.Set(0.0);
  }
  Habilita_DEM(d);
  return 0;
}

// ---- Page 164: live tracking ----

// The server: no live-tracking service is built in, so the user names its web
// host and, when the positions go elsewhere, the position receiver's host
// ("host", "host:port" or "tls://host:port"; empty: the web host) and its port.
// Each label is its language entry of "Opciones".
struct TCampoServidor {
  int edit;
  int etiqueta;
  int texto;
  TstringConfig TConfig::*ajuste;
};
constexpr TCampoServidor kServidor[] = {{1201, 1202, 154, &TConfig::GPRS_Web_Host},
                                        {1203, 1204, 155, &TConfig::GPRS_Sending_Host}};

struct TCampoEnvio {
  int edit;
  int etiqueta;
  int texto;
  TintConfig TConfig::*ajuste;
};
// The accepted range is not in the table: each setting carries its own Lowest and Highest, which
// the page uses for both the check and the message.
constexpr TCampoEnvio kEnvio[] = {{1205, 1206, 156, &TConfig::GPRS_Sending_Port},
                                  {1046, 1175, 157, &TConfig::GPRS_Sending_Timing},
                                  {1053, 1181, 158, &TConfig::GPRS_Sending_PointsPerPacket},
                                  {1054, 1182, 159, &TConfig::GPRS_Kbyte_reconnect}};

// An address is one word: a blank or a control character would never reach a server.
bool Direccion_Valida(const DString& texto) {
  // The cast matters where char is signed: a byte such as 0xC3 would be negative, compare below '
  // ' and be refused as a blank. As unsigned it passes. An empty text also passes, since the loop
  // never runs.
  for (const char* c = texto.Text(); *c != '\0'; ++c)
    if (static_cast<unsigned char>(*c) <= ' ' || *c == 0x7F) return false;
  return true;
}

// Nothing is stored while the user types. On leaving the page, two loops check every field and two
// more store them, so one bad field at the end cannot leave the earlier ones half saved. The first
// bad field is reported, gets the focus and keeps the page open by returning 1.
intptr_t Pagina_Envio(Dialog& d, Message& m) {
  TConfig& c = Config();
  if (m.code == platform::kMsgInitDialog) {
    for (const TCampoServidor& f : kServidor) {
      d.SetItemText(f.etiqueta, Texto_Dialogo("Opciones", f.texto));
      d.SetItemText(f.edit, (c.*f.ajuste).Get().Text());
    }
    for (const TCampoEnvio& f : kEnvio) {
      d.SetItemText(f.etiqueta, Texto_Dialogo("Opciones", f.texto));
      d.SetItemInt(f.edit, (c.*f.ajuste).Value());
    }
    return 1;
  }
  if (CodigoNotificacion(m) != platform::kPageKillActive) return 0;
  // The sender divides by the points per packet and waits the timing between
  // sends: a value outside a field's range keeps the page, stores nothing.
  for (const TCampoServidor& f : kServidor) {
    DString texto(d.ItemText(f.edit).c_str());
    // Blanks around the address are forgiven and only those inside it are refused. The storing
    // loop trims again, so what is saved is the text that was checked.
    texto.Trim();
    if (Direccion_Valida(texto)) continue;
    Error(d, DString((Texto_Dialogo("Opciones", f.texto) + ": an address without blanks").c_str()));
    d.FocusItem(f.edit);
    return 1;
  }
  for (const TCampoEnvio& f : kEnvio) {
    const TintConfig& ajuste = c.*f.ajuste;
    bool ok = false;
    const int v = d.ItemInt(f.edit, &ok);
    // ok is false when the text is not a number, in which case v means nothing and must not be
    // compared alone.
    if (ok && v >= ajuste.Lowest() && v <= ajuste.Highest()) continue;
    DString texto;
    // A setting whose highest value is INT32_MAX has no limit worth telling the user, so the
    // message gives only the lower one.
    if (ajuste.Highest() == INT32_MAX)
      texto.Format("%s: a whole number of %d or more", Texto_Dialogo("Opciones", f.texto).c_str(), ajuste.Lowest());
    else
      texto.Format("%s: a whole number from %d to %d", Texto_Dialogo("Opciones", f.texto).c_str(), ajuste.Lowest(),
                   ajuste.Highest());
    Error(d, texto);
    d.FocusItem(f.edit);
    return 1;
  }
  for (const TCampoServidor& f : kServidor) {
    DString texto(d.ItemText(f.edit).c_str());
    texto.Trim();
    (c.*f.ajuste).Set(texto);
  }
  // The texts are read again without the ok flag, which is sound only because the loop above has
  // already accepted each of them.
  for (const TCampoEnvio& f : kEnvio) (c.*f.ajuste).Set(d.ItemInt(f.edit));
  return 0;
}

}  // namespace
}  // namespace paginas_opciones

// Maps a dialog number to the procedure that serves it. The numbers must agree with those
// registered in Registra_Paginas_Opciones. Template 158 is registered there but is not an options
// page, so asking for it here ends in the fatal error.
platform::DialogProc Procedimiento_Pagina(int dialogo) {
  using namespace paginas_opciones;
  switch (dialogo) {
    case 148: return Pagina_Mapas;
    case 153: return Pagina_Vistas;
    case 123: return Pagina_Comunicaciones;
    case 122: return Pagina_Coordenadas;
    case 142: return Pagina_Moving_Map;
    case 151: return Pagina_Carpetas;
    case 121: return Pagina_Idioma;
    case 168: return Pagina_Tracks;
    case 154: return Pagina_Balizas;
    case 182: return Pagina_DEM;
    case 164: return Pagina_Envio;
    default: RaiseFatalError("Unknown options page");
  }
}

void Registra_Paginas_Opciones() {
  using namespace paginas_opciones;
  using platform::ControlTemplate;
  // Builds a control of the usual height of 20 from its left edge, top and right edge. Its text is
  // empty because the page procedures put in the text of the current language when they are
  // initialised.
  auto fila = [](ControlKind k, int id, int x0, int y, int x1) { return ControlTemplate{k, id, {x0, y, x1, y + 20}, ""}; };
  platform::RegisterDialogTemplate(
      Pagina(148, {fila(kLabel, 1075, 8, 8, 232), fila(kCombo, 1017, 8, 30, 80), Casilla(1074, 60), Casilla(1119, 84)}));
  // The gaps follow the grouping: 1179 heads the three centring boxes at 102, 124 and 146, and the
  // last box is set apart at 174.
  std::vector<ControlTemplate> vistas{Casilla(1081, 8), Casilla(1136, 30), Casilla(1178, 52),
                                      fila(kLabel, 1179, 8, 80, 232), Casilla(1141, 102), Casilla(1176, 124),
                                      Casilla(1177, 146), Casilla(1183, 174)};
  platform::RegisterDialogTemplate(Pagina(153, vistas));
  platform::RegisterDialogTemplate(Pagina(122, {fila(kLabel, 1025, 8, 8, 232), fila(kCombo, 1026, 8, 30, 232),
                                                fila(kLabel, 1022, 8, 60, 232), fila(kCombo, 1017, 8, 82, 232),
                                                fila(kCombo, 1023, 8, 112, 232)}));
  std::vector<ControlTemplate> idioma{fila(kLabel, 1021, 8, 4, 100), fila(kCombo, 1017, 104, 4, 232)};
  for (size_t i = 0; i < std::size(kUnidades); ++i) {
    // Rows are 26 apart from 34 down, so the seventh unit starts at 190 and ends at 210. The page
    // is 260 high: an eighth row would still fit, while a ninth would end at 262.
    const int y = 34 + static_cast<int>(i) * 26;
    idioma.push_back(fila(kLabel, kUnidades[i].etiqueta, 8, y, 128));
    idioma.push_back(fila(kCombo, kUnidades[i].combo, 132, y, 232));
  }
  platform::RegisterDialogTemplate(Pagina(121, idioma));
  std::vector<ControlTemplate> tracks;
  for (int i = 0; i < 3; ++i) tracks.push_back(fila(kRadio, kModosPuntos[i], 8, 8 + 22 * i, 232));
  // Only the first radio button opens the group; the two after it belong to the same one, so
  // ticking one clears the others. The buttons must therefore stay together at the front of the
  // list.
  tracks.front().style = platform::kGroupStart;
  tracks.push_back(fila(kLabel, 1174, 8, 80, 232));
  tracks.push_back(fila(kCombo, 1017, 8, 102, 232));
  platform::RegisterDialogTemplate(Pagina(168, tracks));
  platform::RegisterDialogTemplate(Pagina(154, {fila(kLabel, 1120, 8, 8, 232), ControlTemplate{kEdit, 1046, {8, 30, 120, 50}, "", 0, 100},
                                                fila(kLabel, 1163, 126, 32, 232), Casilla(1141, 60),
                                                fila(kButton, 1092, 8, 88, 120)}));
  // The step list is indented under box 1170, on which it depends.
  platform::RegisterDialogTemplate(Pagina(182, {Casilla(1141, 8), Casilla(1169, 30), Casilla(1170, 52),
                                                fila(kCombo, 1017, 24, 76, 120), Casilla(1171, 104)}));
  // The server's addresses, each under its label the page's width; then the
  // numbers, each beside its label.
  std::vector<ControlTemplate> envio;
  for (size_t i = 0; i < std::size(kServidor); ++i) {
    // Each server takes 46: its label, then its field 20 lower. The two fields end at 44 and 90,
    // just above the numbers that start at 100, so a third server would need those rows moved
    // down.
    const int y = 4 + static_cast<int>(i) * 46;
    envio.push_back(fila(kLabel, kServidor[i].etiqueta, 8, y, 232));
    envio.push_back({kEdit, kServidor[i].edit, {8, y + 20, 232, y + 40}, "", 0, 255});
  }
  for (size_t i = 0; i < std::size(kEnvio); ++i) {
    const int y = 100 + static_cast<int>(i) * 26;
    envio.push_back(fila(kLabel, kEnvio[i].etiqueta, 8, y, 168));
    envio.push_back({kEdit, kEnvio[i].edit, {172, y, 232, y + 20}, "", 0, 100});
  }
  platform::RegisterDialogTemplate(Pagina(164, envio));
  platform::RegisterDialogTemplate(Pagina(142, {fila(kRadio, 1082, 8, 4, 232), fila(kRadio, 1083, 8, 24, 232),
                                                fila(kRadio, 1084, 8, 44, 232), fila(kRadio, 1173, 8, 64, 232),
                                                fila(kLabel, 1048, 8, 88, 100), ControlTemplate{kEdit, 1049, {104, 88, 170, 108}, "", 0, 100},
                                                fila(kLabel, 1085, 174, 88, 232), fila(kLabel, 1050, 8, 114, 100),
                                                fila(kCombo, 1017, 104, 114, 232), fila(kButton, 1012, 8, 140, 116),
                                                fila(kButton, 1108, 124, 140, 232), fila(kCheck, 1090, 8, 168, 160),
                                                fila(kButton, 1013, 164, 168, 232), Casilla(1141, 194)}));
  platform::RegisterDialogTemplate(Pagina(151, {fila(kLabel, 1079, 8, 4, 232), ControlTemplate{kEdit, 1078, {8, 26, 196, 46}, "", 0, 260},
                                                fila(kButton, 1012, 200, 26, 232), fila(kLabel, 1089, 8, 54, 232),
                                                ControlTemplate{ControlKind::kListBox, 1008, {8, 76, 232, 196}, ""},
                                                fila(kButton, 1087, 8, 202, 62), fila(kButton, 1013, 64, 202, 118),
                                                fila(kButton, 1088, 120, 202, 174), fila(kButton, 1172, 176, 202, 232)}));
  // The port list takes a typed device path too.
  platform::RegisterDialogTemplate(Pagina(123, {fila(kLabel, 1034, 8, 4, 232), fila(ControlKind::kComboEdit, 1017, 8, 24, 232),
                                                fila(kLabel, 1036, 8, 50, 232), fila(kCombo, 1018, 8, 70, 232),
                                                fila(kLabel, 1037, 8, 96, 100), fila(kCombo, 1019, 104, 96, 232),
                                                fila(kButton, 1113, 8, 126, 116), fila(kButton, 1148, 124, 126, 232),
                                                fila(kButton, 1167, 8, 152, 116), Casilla(1141, 180),
                                                fila(kButton, 1146, 24, 204, 232)}));
  // This dialog has its own size and a done button, so it is built directly instead of through
  // Pagina.
  platform::DialogTemplate gps{158, "", {0, 0, 236, 180}, platform::kDialogDoneButton,
                               {fila(kLabel, 1025, 8, 8, 228), fila(kCombo, 1026, 8, 30, 228),
                                fila(kLabel, 1110, 8, 58, 228), Casilla(1111, 80), Casilla(1114, 104),
                                Casilla(1128, 128)}};
  platform::RegisterDialogTemplate(gps);
}
