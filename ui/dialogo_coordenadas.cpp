// Dialog 145: a position in the user's coordinate system, and its altitude.
#include "ui/dialogo_coordenadas.h"

#include <cmath>
#include <cstdlib>

#include "app/datos_tarvolin.h"
#include "core/units.h"
#include "elements/baliza.h"
#include "geodesy/conversiones.h"
#include "geodesy/coord_texto.h"
#include "geodesy/datum.h"
#include "geodesy/lista_proyecciones.h"
#include "geodesy/proyeccion.h"
#include "geodesy/zona_utm.h"
#include "services/config.h"
#include "services/idioma.h"
#include "ui/combo_dialogo.h"
#include "ui/dialogo_modal.h"
#include "ui/mensajes.h"

using platform::ControlKind;
using platform::Dialog;
using platform::Message;

namespace {

constexpr int kZona = 1055, kEtiquetaZona = 1056, kHemisferio = 1017;
constexpr int kEtiquetaAltitud = 1057, kAltitud = 1058, kUnidadAltitud = 1059;
constexpr int kBotonRelieve = 1147, kSistema = 1091, kDatum = 1025;
// What the page shows of an altitude: nothing at or below this.
constexpr double kAltitudMinimaVisible = -1000.0;
// Serves both as the typing limit of the edits and as the length asked for when they are read
// back, so the two cannot drift apart.
constexpr int kMaxTexto = 100;

platform::DialogTemplate Plantilla_Coordenadas() {
  platform::DialogTemplate t{145, "", {0, 0, 236, 232}, platform::kDialogDoneButton, {}};
  t.controls = {{ControlKind::kStatic, kSistema, {4, 4, 232, 20}, ""},
                {ControlKind::kStatic, kDatum, {4, 22, 232, 38}, ""},
                {ControlKind::kStatic, kEtiquetaZona, {4, 44, 60, 62}, ""},
                {ControlKind::kEdit, kZona, {64, 42, 120, 62}, "", 0, 10},
                {ControlKind::kComboList, kHemisferio, {128, 42, 180, 62}, ""},
                {ControlKind::kStatic, 1062, {4, 70, 40, 88}, ""},
                {ControlKind::kEdit, 1060, {44, 68, 200, 88}, "", 0, kMaxTexto},
                {ControlKind::kStatic, 1064, {204, 70, 232, 88}, ""},
                {ControlKind::kStatic, 1063, {4, 96, 40, 114}, ""},
                {ControlKind::kEdit, 1061, {44, 94, 200, 114}, "", 0, kMaxTexto},
                {ControlKind::kStatic, 1065, {204, 96, 232, 114}, ""},
                {ControlKind::kStatic, kEtiquetaAltitud, {4, 124, 70, 142}, ""},
                {ControlKind::kEdit, kAltitud, {74, 122, 150, 142}, "", 0, kMaxTexto},
                {ControlKind::kStatic, kUnidadAltitud, {154, 124, 232, 142}, ""},
                {ControlKind::kButton, kBotonRelieve, {74, 148, 232, 170}, ""}};
  Anyade_Ok_Cancel(t, 232);
  return t;
}

// A whole typed number: false for an empty text, trailing characters or a
// value beyond the range of a double.
bool Lee_Numero(const DString& texto, double& valor) {
  if (texto.IsEmpty()) return false;
  char* fin = nullptr;
  // strtod stops at the first character it cannot use. With "12 " only blanks remain and 12 is
  // accepted, "12a" leaves a letter and is refused, and "1e999" overflows to infinity, which
  // isfinite rejects. In each refusal `valor` keeps its old value.
  const double v = std::strtod(texto.Text(), &fin);
  while (*fin == ' ') ++fin;
  if (fin == texto.Text() || *fin != '\0' || !std::isfinite(v)) return false;
  valor = v;
  return true;
}

DString Numero_Entero(double v) {
  DString s;
  // Half a metre is added before the fraction is cut, so 430123.6 is shown as 430124.
  s.Format("%.0f", std::trunc(v + 0.5));
  return s;
}

// Takes metres and converts to the user's unit, with the number of decimals that unit asks for.
// Lee_Altitud does the reverse conversion.
std::string Numero_Altitud(double metros) {
  DString s;
  s.Format("%.*f", UnitDecimals(CurrentUnit(kMagAltitude)), ToDisplayUnits(metros, kMagAltitude));
  return s.Text();
}

}  // namespace

// ---------------------------------------------------------------- the field object

void TForm_DialogUTM::Pon_Modo(Dialog& d, bool grados, int eje, const char* etiqueta) {
  // The axis is independent of the field's place on the page: with latitude and longitude the
  // upper field is axis 1, with metres it is axis 0. Messages and hemisphere checks go by the
  // axis, so it has to be set before the field is read.
  grados_ = grados;
  eje_ = eje;
  d.SetItemText(etiqueta_, etiqueta);
  d.SetItemText(unidad_, grados ? "" : "m");
}

bool TForm_DialogUTM::Lee_Texto(Dialog& d, DString& texto) const {
  texto = Texto_Item(d, edit_, kMaxTexto);
  // Pasted from a web page or a phone: its blanks and signs as the readers take them.
  Normaliza_Texto_Coordenada(texto);
  // Trimming comes before the empty test, so a field holding only blanks is refused as empty.
  texto.TrimBlanks();
  if (!texto.IsEmpty()) return true;
  MsgError(eje_ == 1 ? kVacioY : kVacioX, "");
  return false;
}

bool TForm_DialogUTM::Lee_Grados(Dialog& d, double& valor) const {
  DString texto;
  if (!Lee_Texto(d, texto)) return false;
  bool latitud = false;
  double v = 0;
  DString error;
  // A number without letter is read on this field's own axis, its sign giving the hemisphere.
  if (!Lee_Texto_Grados(texto, latitud, v, error, eje_ == 1 ? TEjeSinLetra::kLatitud : TEjeSinLetra::kLongitud)) {
    MsgError(kTexto, error.Text());
    return false;
  }
  // "2.5E" in the latitude field is a longitude: no position is guessed from it.
  if (latitud != (eje_ == 1)) {
    MsgError(kTexto, (texto + (eje_ == 1 ? ": N or S expected" : ": E or W expected")).Text());
    return false;
  }
  // Written only after both checks have passed, so a refused text leaves the caller's value alone.
  valor = v;
  return true;
}

bool TForm_DialogUTM::Lee_Metros(Dialog& d, double& valor) const {
  DString texto;
  if (!Lee_Texto(d, texto)) return false;
  if (Lee_Numero(texto, valor)) return true;
  MsgError(kTexto, (texto + ": not a number").Text());
  return false;
}

void TForm_DialogUTM::MsgError(int tipo, const char* texto) {
  DString mensaje;
  // The two empty-field kinds share one text with X or Y put into it. Only kTexto uses `texto`, as
  // the reason added after the general message.
  switch (tipo) {
    case kVacioX: mensaje = FormatLanguageText(LanguageText("ZarerADE", 24).Text(), "X"); break;
    case kVacioY: mensaje = FormatLanguageText(LanguageText("ZarerADE", 24).Text(), "Y"); break;
    case kZona: mensaje = LanguageText("ZarerADE", 26); break;
    case kTexto:
      mensaje = LanguageText("ZarerADE", 25);
      mensaje += texto;
      break;
    case kAltitud: mensaje = LanguageText("ZarerADE", 55); break;
    default: mensaje = "Error of an unknown kind in TForm_DialogUTM::MsgError"; break;
  }
  Muestra_Mensaje(ManejadorMensajes(), mensaje, LanguageText("ZarerADE", 1), 16);
}

// ---------------------------------------------------------------------- the page

TPaginaCoordenadas::TPaginaCoordenadas(const TPuntoCoord& posicion, TDatos_Tarvolin* modelo)
    : posicion_(posicion), modelo_(modelo) {}

void TPaginaCoordenadas::Muestra(Dialog& d) {
  // The system is read from the settings here and kept, and Lee and Altitud_Relieve interpret the
  // fields by this kept value. Muestra must therefore run before either of them, and a setting
  // changed meanwhile does not alter how the shown numbers are read.
  sistema_ = Config().Sistema.Value();
  const TProyeccionVirtual* proy = ListaProyecciones().Busca_Tipo(sistema_ == 1 ? kProyLatLon : sistema_);
  // This fallback has to come before the UTM lookup below, so that a system reset to 0 also gets
  // the UTM projection and its zone controls. After it, a system above 1 is certain to have a
  // projection.
  if (sistema_ > 1 && proy == nullptr) sistema_ = 0;  // a system no longer in the list: UTM
  if (sistema_ == 0) proy = ListaProyecciones().Busca_Tipo(kProyUTM);
  zona_visible_ = proy != nullptr && proy->Usa_Zona();
  // The zone test comes first because it also covers a null projection, so the second call is not
  // reached without one.
  hemisferio_visible_ = zona_visible_ && proy->Zona_UTM();
  d.ShowItem(kZona, zona_visible_);
  d.ShowItem(kEtiquetaZona, zona_visible_);
  d.ShowItem(kHemisferio, hemisferio_visible_);

  TComboDialogo hemisferio(d, kHemisferio);
  // Emptied first so that filling the page again does not repeat the entries. The order is fixed:
  // index 0 is north and index 1 south, and the readers test for 1.
  hemisferio.Vacia();
  hemisferio.Anyade("N");
  hemisferio.Anyade("S");
  hemisferio.Selecciona(0);
  // A position that is undefined or out of range leaves the coordinate fields unfilled, while
  // labels, altitude and system name are still set.
  const bool definida = posicion_.Definida() && Es_Posicion(posicion_.lon, posicion_.lat);
  if (sistema_ == 1) {
    primero_.Pon_Modo(d, true, 1, "LAT");
    segundo_.Pon_Modo(d, true, 0, "LON");
    if (definida) {
      DString lat, lon;
      // The sign moves into the letter: a latitude of -3.5 is written as 3.5 with S. Lee_Grados
      // turns the letter back into a sign.
      Texto_Grados(true, lat, std::fabs(posicion_.lat), posicion_.lat < 0 ? 'S' : 'N');
      Texto_Grados(false, lon, std::fabs(posicion_.lon), posicion_.lon < 0 ? 'W' : 'E');
      d.SetItemText(primero_.Edit(), lat.Text());
      d.SetItemText(segundo_.Edit(), lon.Text());
    }
  } else {
    primero_.Pon_Modo(d, false, 0, "x:");
    segundo_.Pon_Modo(d, false, 1, "y:");
    if (definida && sistema_ == 0) {
      TPuntoUTM u;
      // A position that does not convert to a usable UTM zone leaves x, y and zone unfilled
      // instead of showing meaningless numbers.
      if (A_UTM(posicion_, u, -1) && u.x > 1.0 && u.Numero_Zona() > 0) {
        d.SetItemText(primero_.Edit(), Numero_Entero(u.x).Text());
        d.SetItemText(segundo_.Edit(), Numero_Entero(u.y).Text());
        DString zona;
        u.Texto_Zona(zona);
        d.SetItemText(kZona, zona.Text());
        // The hemisphere follows the band letter of the converted position, so the zone text and
        // the combo agree when the page opens.
        hemisferio.Selecciona(Es_Banda_Sur(u.Zona_Letra()) ? 1 : 0);
      }
    } else if (definida) {
      TPuntoProy pp(posicion_);
      TPuntoProyZona rejilla;
      // The projection is not null here: a system above 1 without one was changed to UTM earlier.
      // The point is projected first, then expressed as a grid reference, and the fields are
      // filled only when both steps succeed.
      if (Cambia_Proyeccion(pp, sistema_, true, -1) &&
          proy->Texto_Referencia_Rejilla(vector3D(pp.p.x, pp.p.y, pp.altitud), rejilla)) {
        d.SetItemText(primero_.Edit(), Numero_Entero(rejilla.x).Text());
        d.SetItemText(segundo_.Edit(), Numero_Entero(rejilla.y).Text());
        d.SetItemText(kZona, rejilla.zona.Text());
      }
    }
  }
  d.SetItemText(kEtiquetaZona, Texto_Dialogo("ZarerADE", 12));
  d.SetItemText(kEtiquetaAltitud, Texto_Dialogo("ZarerADE", 20));
  Muestra_Altitud(d, posicion_.altitud);
  d.SetItemText(kUnidadAltitud, CurrentUnitName(kMagAltitude).Text());
  d.SetItemText(kBotonRelieve, Texto_Dialogo("ZarerADE", 57));
  d.SetItemText(kSistema, Texto_Dialogo("Opciones", 8) + ": " + (proy != nullptr ? proy->Nombre_Largo().Text() : ""));
  DString datum;
  ListaDatums().Nombre_Actual(datum);
  d.SetItemText(kDatum, Texto_Dialogo("Opciones", 15) + ": " + datum.Text());
}

void TPaginaCoordenadas::Muestra_Altitud(Dialog& d, double metros) {
  // The limit is compared in metres, before any unit conversion: -12 m is shown, while -1000 m and
  // anything lower leaves the field empty.
  d.SetItemText(kAltitud, metros > kAltitudMinimaVisible ? Numero_Altitud(metros) : "");
}

bool TPaginaCoordenadas::Lee(Dialog& d) {
  // All reading goes into a copy, so a good position followed by a bad altitude does not leave the
  // page half changed.
  TPuntoCoord p = posicion_;
  bool leida = false;
  if (sistema_ == 0) leida = Lee_UTM(d, p);
  else if (sistema_ == 1) leida = Lee_Grados(d, p);
  else leida = Lee_Proyeccion(d, p);
  // The altitude is read only once the position has been accepted. Each reader stops at its first
  // problem, so one attempt gives one message.
  if (!leida || !Lee_Altitud(d, p.altitud)) return false;
  posicion_ = p;
  return true;
}

bool TPaginaCoordenadas::Lee_UTM(Dialog& d, TPuntoCoord& p) {
  DString x, y;
  if (!primero_.Lee_Texto(d, x) || !segundo_.Lee_Texto(d, y)) return false;
  DString zona = Texto_Item(d, kZona, 10);
  // A zone number alone takes a band letter of the hemisphere chosen.
  if (zona.Length() == 2) zona += TComboDialogo(d, kHemisferio).Seleccion() == 1 ? "E" : "T";
  // The zone must be two digits and a letter by now. "30" with south chosen has become "30E" and
  // passes, while "5" is still one character and is refused.
  if (zona.Length() != 3) {
    TForm_DialogUTM::MsgError(TForm_DialogUTM::kZona, "");
    return false;
  }
  double e = 0, n = 0;
  DString error;
  TPuntoUTM u;
  // The numbers are tested here only to name the field at fault, since Lee_UTM_Texto takes the
  // texts themselves. If x reads as a number, the bad one must be y.
  if (!Lee_Numero(x, e) || !Lee_Numero(y, n)) {
    error = (Lee_Numero(x, e) ? y : x) + ": not a number";
  } else if (Lee_UTM_Texto(u, x, y, zona, error)) {
    // Converted in a copy, from which only longitude and latitude are taken back, so the altitude
    // in `p` does not depend on the conversion.
    TPuntoCoord nueva = p;
    nueva.Desde_UTM(u);
    if (nueva.Definida()) {
      p.lon = nueva.lon;
      p.lat = nueva.lat;
      return true;
    }
    error = LanguageText("ZarerADE", 327);
  }
  TForm_DialogUTM::MsgError(TForm_DialogUTM::kTexto, error.Text());
  return false;
}

bool TPaginaCoordenadas::Lee_Grados(Dialog& d, TPuntoCoord& p) {
  double lat = 0, lon = 0;
  // The upper field is the latitude, matching the order set in Muestra. Both must read before
  // either is stored in `p`.
  if (!primero_.Lee_Grados(d, lat) || !segundo_.Lee_Grados(d, lon)) return false;
  p.lat = lat;
  p.lon = lon;
  return true;
}

bool TPaginaCoordenadas::Lee_Proyeccion(Dialog& d, TPuntoCoord& p) {
  TPuntoProyZona rejilla;
  if (!primero_.Lee_Metros(d, rejilla.x) || !segundo_.Lee_Metros(d, rejilla.y)) return false;
  rejilla.zona = Texto_Item(d, kZona, 10);
  // A projection of the kept system is created just for this reading. Failure to create it, to
  // convert the reference or to get a defined position all end in the same message.
  TProyeccion proyeccion;
  TPuntoCoord nueva = p;
  if (!proyeccion.Crea_Por_Tipo(sistema_) || !proyeccion.Desde_Referencia_Rejilla(rejilla, nueva, -1) ||
      !nueva.Definida()) {
    TForm_DialogUTM::MsgError(TForm_DialogUTM::kTexto, "the position lies outside the projection");
    return false;
  }
  p.lon = nueva.lon;
  p.lat = nueva.lat;
  return true;
}

bool TPaginaCoordenadas::Lee_Altitud(Dialog& d, float& altitud) {
  const DString texto = Texto_Item(d, kAltitud, kMaxTexto);
  // An empty altitude is valid input and means the point has none, unlike an empty coordinate,
  // which is refused.
  if (texto.IsEmpty()) {
    altitud = TBaliza::kSinAltitud;
    return true;
  }
  double v = 0;
  if (!Lee_Numero(texto, v)) {
    TForm_DialogUTM::MsgError(TForm_DialogUTM::kAltitud, "");
    return false;
  }
  // The typed number is in the user's altitude unit and is converted back to metres before it is
  // stored.
  altitud = static_cast<float>(FromDisplayUnits(v, kMagAltitude));
  return true;
}

void TPaginaCoordenadas::Cambia_Hemisferio(Dialog& d) {
  const DString zona = Texto_Item(d, kZona, 10);
  const DString y = Texto_Item(d, segundo_.Edit(), kMaxTexto);
  // The band letter depends on the northing as well as the hemisphere, so without a two-character
  // zone and a y there is nothing to work out and the zone text stays as it is.
  if (zona.Length() <= 1 || y.IsEmpty()) return;
  TPuntoUTM u;
  // Only the zone number survives from the old text: "30T" gives 30, and the letter is worked out
  // again from y and the chosen hemisphere.
  u.zona = static_cast<char>(std::atoi(zona.Substring(0, 2).Text()));
  u.letra = 'N';
  Letra_Banda_UTM(u.Zona_Letra(), y.ToDouble(), TComboDialogo(d, kHemisferio).Seleccion() != 1);
  DString texto;
  u.Texto_Zona(texto);
  d.SetItemText(kZona, texto.Text());
}

void TPaginaCoordenadas::Altitud_Relieve(Dialog& d) {
  // Works from what is typed now, not from the last accepted position, and leaves posicion_
  // unchanged. If the fields do not read, the reader has already shown the message and the
  // altitude field is left alone.
  TPuntoCoord p = posicion_;
  const bool leida = sistema_ == 0 ? Lee_UTM(d, p) : sistema_ == 1 ? Lee_Grados(d, p) : Lee_Proyeccion(d, p);
  if (!leida) return;
  // A missing model and a point without relief data both come down to kSinAltitud. Otherwise the
  // relief value replaces whatever was typed as altitude.
  Muestra_Altitud(d, modelo_ != nullptr ? modelo_->Retorna_Altura_DEM(p).value_or(TBaliza::kSinAltitud) : TBaliza::kSinAltitud);
}

platform::DialogProc TPaginaCoordenadas::Procedimiento() {
  // The procedure holds a pointer to this page, so the page object must outlive the dialog or
  // sheet that uses it.
  return [this](Dialog& d, Message& m) -> intptr_t {
    if (m.code == platform::kMsgInitDialog) {
      Muestra(d);
      return 1;
    }
    // In a property sheet the page is read when it is about to be left, and returning 1 holds it
    // there. Run alone, the same reading is triggered by OK in Dialogo_Coordenadas.
    if (m.code == platform::kMsgNotify && m.lparam != 0 &&
        reinterpret_cast<const platform::NotifyHeader*>(m.lparam)->code == platform::kPageKillActive)
      return Lee(d) ? 0 : 1;
    if (m.code != platform::kMsgCommand) return 0;
    if (platform::CommandId(m) == kBotonRelieve) {
      Altitud_Relieve(d);
      return 1;
    }
    if (platform::CommandId(m) == kHemisferio && platform::CommandCode(m) == platform::kCommandSelChange) {
      Cambia_Hemisferio(d);
      return 1;
    }
    return 0;
  };
}

// ------------------------------------------------------------------ run alone

void Registra_Dialogo_Coordenadas() { platform::RegisterDialogTemplate(Plantilla_Coordenadas()); }

bool Dialogo_Coordenadas(TPuntoCoord& posicion, TDatos_Tarvolin* modelo) {
  TPaginaCoordenadas pagina(posicion, modelo);
  const platform::DialogProc pagina_proc = pagina.Procedimiento();
  const int respuesta = Ejecuta_Dialogo(Plantilla_Coordenadas(), [&](Dialog& d, Message& m) -> intptr_t {
    // Sets only the caption and button texts and then falls through to the page's procedure, which
    // fills the fields from the same message.
    if (m.code == platform::kMsgInitDialog) {
      d.SetCaption(Texto_Dialogo("ZarerADE", 106));
      Textos_Ok_Cancel(d);
    }
    // OK reads the fields first: what does not read keeps the dialog.
    if (m.code == platform::kMsgCommand && platform::CommandId(m) == platform::kIdOk) return pagina.Lee(d) ? 0 : 1;
    return pagina_proc(d, m);
  });
  if (respuesta != platform::kIdOk) return false;
  // Reached only after OK, whose reading has already stored the new position in the page. Cancel
  // returns earlier and leaves the caller's value untouched.
  posicion = pagina.Posicion();
  return true;
}
