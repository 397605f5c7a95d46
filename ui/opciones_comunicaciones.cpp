// The communication page of the options sheet (page 123) and the GPS options
// dialog (158): the port, protocol and baud rate of a GPS source, written into
// the saved port configurations as they are chosen (a typed device path when
// the page is left). A port is kept with its
// combo entry as the entry's data (its number, or the search and simulator
// codes), never read back from the entry's text: device names are no "COMn".
#include "devices/lista_protocolos.h"
#include "devices/lista_puertos_serie.h"
#include "devices/ordenes_gps.h"
#include "geodesy/datum.h"
#include "platform/combo_box.h"
#include "services/config.h"
#include "services/idioma.h"
#include "ui/combo_dialogo.h"
#include "ui/dialogo_modal.h"
#include "ui/paginas_opciones.h"

using platform::Dialog;
using platform::Message;

namespace opciones_comunicaciones {
namespace {

constexpr int kPuerto = 1017, kProtocolo = 1018, kBaudios = 1019, kEtiquetaBaudios = 1037;
constexpr int kOpcionesGps = 1113, kAutodetecta = 1148, kPrueba = 1167, kSegunda = 1141, kAbreSegunda = 1146;
constexpr int kIconoInformacion = 64, kIconoError = 16;

// The configuration a page edits: its parameter (0 the first source, 1 the second).
int Indice(const Dialog& d) { return d.Param() == 1 ? 1 : 0; }

TConfigPuerto& Configuracion(const Dialog& d) { return Config().Puertos.At(Indice(d)); }

void Guarda() { Config().Puertos.Save(); }

// The ports found, each as "COMn: description" with its number as data; the
// port found again at each connection and the simulated one.
void Llena_Puertos(Dialog& d) {
  platform::ComboBox& c = *d.Control<platform::ComboBox>(kPuerto);
  c.ResetContent();
  auto anyade = [&c](const std::string& texto, int numero) { c.SetItemData(c.AddString(texto), numero); };
  anyade(Texto_Dialogo("ZarerADE", 100), PUERTO_POR_NOMBRE);
  ListaPuertosSerie& lista = Lista_Puertos_Serie();
  lista.Actualiza();
  for (int i = 0; i < lista.Count(); ++i) {
    const TDescPuertoSerie p = lista.At(i);
    // A device the system names nothing for (a pseudo-terminal) shows its path.
    const DString& descripcion = p.friendly_name.IsEmpty() ? p.device_path : p.friendly_name;
    anyade(std::string(p.port_name.Text()) + ": " + descripcion.Text(), p.port_number);
  }
  anyade("COM-SIMULATOR", PUERTO_SIMULADO);
  const int puerto = Configuracion(d).puerto;
  for (int i = 0; i < c.Count(); ++i)
    if (c.ItemData(i) == puerto) c.SetCurSel(i);
}

// A device path typed in the port list instead of a row chosen: that device
// becomes the port (added to the device patterns when they do not give it).
// False, with a message, when there is no device at that path.
bool Puerto_Escrito(Dialog& d) {
  const platform::ComboBox& c = *d.Control<platform::ComboBox>(kPuerto);
  const std::string texto = c.Text();
  if (texto.empty() || (c.CurSel() >= 0 && c.ItemText(c.CurSel()) == texto)) return true;
  const int fila = c.FindStringExact(texto);
  DString error;
  const int numero = fila >= 0 ? static_cast<int>(c.ItemData(fila)) : Anyade_Dispositivo(texto.c_str(), error);
  if (fila < 0 && numero < 0) {
    paginas_opciones::Error(d, error);
    d.FocusItem(kPuerto);
    return false;
  }
  Configuracion(d).puerto = numero;
  Guarda();
  Llena_Puertos(d);
  return true;
}

void Llena_Protocolos(Dialog& d) {
  platform::ComboBox& c = *d.Control<platform::ComboBox>(kProtocolo);
  c.ResetContent();
  const TListaProtocolos& lista = ListaProtocolos();
  const TProtocolo* actual = lista.Protocolo_Config(Configuracion(d));
  for (int i = 0; i < lista.Count(); ++i) {
    if (lista.At(i)->Se_Ofrece_En_Puertos() == 0) continue;
    const int pos = c.AddString(lista.At(i)->name.Text());
    c.SetItemData(pos, i);
    if (lista.At(i) == actual) c.SetCurSel(pos);
  }
}

// The baud rates of the selected protocol; after a protocol change the
// protocol is stored and its default rate selected, else the configuration's
// rate when it has one.
void Llena_Baudios(Dialog& d, bool cambio_protocolo) {
  const platform::ComboBox& protocolos = *d.Control<platform::ComboBox>(kProtocolo);
  platform::ComboBox& c = *d.Control<platform::ComboBox>(kBaudios);
  c.ResetContent();
  const bool hay = protocolos.CurSel() >= 0;
  d.EnableItem(kEtiquetaBaudios, hay);
  d.EnableItem(kBaudios, hay);
  if (!hay) return;
  const int indice = static_cast<int>(protocolos.ItemData(protocolos.CurSel()));
  const TProtocolo& protocolo = *ListaProtocolos().At(indice);
  TConfigPuerto& config = Configuracion(d);
  if (cambio_protocolo) {
    config.indice_protocolo = indice;
    config.nombre_protocolo = protocolo.name;
    Guarda();
  }
  Vector<int> baudios;
  int defecto = 0;
  protocolo.Registro_Opciones(baudios, defecto);
  if (baudios.Count() == 0) {
    d.EnableItem(kEtiquetaBaudios, false);
    d.EnableItem(kBaudios, false);
    return;
  }
  for (int i = 0; i < baudios.Count(); ++i) c.AddString(std::to_string(baudios[i + baudios.Base()]));
  const int elegido = !cambio_protocolo && config.baudios >= 0 ? config.baudios : defecto;
  int pos = c.FindStringExact(std::to_string(elegido));
  if (pos < 0) pos = c.FindStringExact(std::to_string(defecto));
  c.SetCurSel(pos);
}

void Muestra_Segunda(Dialog& d) {
  const bool hay = Config().Puertos.Existe(1);
  d.SetCheck(kSegunda, hay);
  d.EnableItem(kAbreSegunda, hay);
}

void Autodetecta(Dialog& d) {
  int puerto = 0, baudios = 0;
  DString protocolo, mensaje;
  if (!Orden_Autodetecta(d.Handle(), puerto, protocolo, baudios, mensaje)) {
    if (!mensaje.IsEmpty())
      platform::MessageBox(d.Windows(), d.Handle(), mensaje.Text(), Texto_Dialogo("ZarerADE", 1), kIconoError);
    return;
  }
  DString texto = LanguageText("Comunicaciones", 61);
  texto.AppendInt(puerto + 1);
  platform::MessageBox(d.Windows(), d.Handle(), texto.Text(), Texto_Dialogo("ZarerADE", 1), kIconoInformacion);
  TConfigPuerto& config = Configuracion(d);
  config.baudios = baudios;
  config.puerto = puerto;
  config.nombre_protocolo = protocolo;
  Llena_Puertos(d);
  Llena_Protocolos(d);
  Llena_Baudios(d, false);
  Guarda();
}

void Segunda_Fuente(Dialog& d) {
  TConfigPuertos& puertos = Config().Puertos;
  if (d.IsChecked(kSegunda)) {
    if (!puertos.Existe(1)) puertos.Insert(new TConfigPuerto(puertos.owner), 1);
  } else {
    TConfigPuerto primera;
    primera.Copia(puertos.At(0));
    puertos.ReplaceAll(primera);
  }
  Muestra_Segunda(d);
}

void Abre_Segunda(Dialog& d) {
  THojaPropiedades hoja;
  hoja.id = kHojaSegundaFuente;
  hoja.titulo = LanguageText("Menu", 39) + " 2";
  hoja.paginas = {{123, Pagina_Comunicaciones, hoja.titulo, 1}};
  ShowPropertySheet(hoja);
  d.FocusItem(kPuerto);
}

intptr_t Comando(Dialog& d, int id, int codigo) {
  if (codigo == platform::kCommandSelChange) {
    if (id == kPuerto) {
      const platform::ComboBox& c = *d.Control<platform::ComboBox>(kPuerto);
      if (c.CurSel() < 0) return 0;
      Configuracion(d).puerto = static_cast<int>(c.ItemData(c.CurSel()));
      Guarda();
    } else if (id == kProtocolo) {
      Llena_Baudios(d, true);
    } else if (id == kBaudios) {
      const platform::ComboBox& c = *d.Control<platform::ComboBox>(kBaudios);
      Configuracion(d).baudios = c.CurSel() >= 0 ? DString(c.Text().c_str()).ToInt() : -1;
      Guarda();
    }
    return 0;
  }
  switch (id) {
    case kOpcionesGps: Dialogo_Opciones_GPS(Indice(d)); return 1;
    case kAutodetecta: Autodetecta(d); return 1;
    case kPrueba: Orden_Prueba_Conexion(d.Handle(), nullptr); return 1;
    case kSegunda: Segunda_Fuente(d); return 1;
    case kAbreSegunda: Abre_Segunda(d); return 1;
    default: return 0;
  }
}

}  // namespace
}  // namespace opciones_comunicaciones

intptr_t Pagina_Comunicaciones(Dialog& d, Message& m) {
  using namespace opciones_comunicaciones;
  if (m.code == platform::kMsgInitDialog) {
    TConfigPuertos& puertos = Config().Puertos;
    if (Indice(d) == 1 && !puertos.Existe(1)) puertos.Insert(new TConfigPuerto(puertos.owner), 1);
    Llena_Puertos(d);
    Llena_Protocolos(d);
    Llena_Baudios(d, false);
    d.SetItemText(1034, Texto_Dialogo("Opciones", 5));
    d.SetItemText(1036, Texto_Dialogo("Opciones", 2));
    d.SetItemText(kEtiquetaBaudios, Texto_Dialogo("Opciones", 42));
    d.SetItemText(kOpcionesGps, Texto_Dialogo("Opciones", 104));
    d.SetItemText(kAutodetecta, Texto_Dialogo("Comunicaciones", 60));
    d.SetItemText(kPrueba, Texto_Dialogo("Comunicaciones", 71));
    d.SetItemText(kSegunda, Texto_Dialogo("Comunicaciones", 65));
    d.SetItemText(kAbreSegunda, Texto_Dialogo("Comunicaciones", 66));
    if (Indice(d) == 0) {
      Muestra_Segunda(d);
    } else {
      for (int id : {kSegunda, kAbreSegunda, kAutodetecta}) d.ShowItem(id, false);
    }
    return 1;
  }
  if (paginas_opciones::CodigoNotificacion(m) == platform::kPageKillActive) return Puerto_Escrito(d) ? 0 : 1;
  if (m.code != platform::kMsgCommand) return 0;
  return Comando(d, platform::CommandId(m), platform::CommandCode(m));
}

int Dialogo_Opciones_GPS(int indice) {
  TConfigPuerto& config = Config().Puertos.At(indice);
  platform::DialogTemplate plantilla;
  if (!platform::FindDialogTemplate(158, plantilla)) return platform::kIdCancel;
  return Ejecuta_Dialogo(plantilla, [&config](Dialog& d, Message& m) -> intptr_t {
    TComboDialogo datums(d, 1026);
    if (m.code == platform::kMsgInitDialog) {
      d.SetCaption(Texto_Dialogo("Opciones", 104));
      d.ShowDoneButton(true);
      d.SetItemText(1025, Texto_Dialogo("Opciones", 105));
      d.SetItemText(1110, Texto_Dialogo("Comunicaciones", 72));
      d.SetItemText(1111, Texto_Dialogo("Opciones", 103));
      d.SetItemText(1114, Texto_Dialogo("Opciones", 106));
      d.SetItemText(1128, Texto_Dialogo("Opciones", 107));
      ListaDatums().Llena_Combo(datums, config.datum);
      d.SetCheck(1111, config.opcion);
      d.SetCheck(1114, Config().Puertos.ActivateMovingMap_at_Start);
      d.SetCheck(1128, Config().Use_GPS_bearing);
      int datum = 0, geoide = 0;
      if (const TProtocolo* p = ListaProtocolos().Protocolo_Config(config)) p->Opciones_Puerto(datum, geoide);
      d.ShowItem(1026, datum != 0);
      d.ShowItem(1025, datum != 0);
      // The altitude label heads the geoid correction: gone with it.
      d.ShowItem(1110, geoide != 0);
      d.ShowItem(1111, geoide != 0);
      return 1;
    }
    if (m.code != platform::kMsgCommand) return 0;
    const int id = platform::CommandId(m);
    if (id == 1026 && platform::CommandCode(m) == platform::kCommandSelChange) {
      config.datum = ListaDatums().Datum_Combo(datums);
      Config().Puertos.Save();
      platform::MessageBox(d.Windows(), d.Handle(), Texto_Dialogo("Comunicaciones", 55), Texto_Dialogo("ZarerADE", 1),
                           64);
      return 1;
    }
    if (id == platform::kIdOk) {
      config.opcion = d.IsChecked(1111);
      Config().Puertos.ActivateMovingMap_at_Start.Set(d.IsChecked(1114));
      Config().Use_GPS_bearing.Set(d.IsChecked(1128));
      Config().Puertos.Save();
      d.End(platform::kIdOk);
      return 1;
    }
    return 0;
  });
}
