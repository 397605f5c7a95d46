// The communication page of the options sheet (page 123) and the GPS options
// dialog (158): the port, protocol and baud rate of a GPS source, written into
// the saved port configurations as they are chosen (a typed device path when
// the page is left). A serial device is kept by its path, never by its place
// among the devices present. Each combo entry's data is the search or
// simulator code, or the index of its device in the page's row paths, never
// read back from the entry's text.
#include "devices/lista_protocolos.h"
#include "devices/lista_puertos_serie.h"
#include "devices/ordenes_gps.h"
#include "platform/files.h"
#include "platform/serial.h"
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

// The path to keep each device row's device by, for the page of each source.
std::vector<std::string>& Rutas_Filas(const Dialog& d) {
  static std::vector<std::string> rutas[2];
  return rutas[Indice(d)];
}

// Whether the record names the device of a row (the path the system gives it,
// or the one it is kept by).
bool Es_Dispositivo(const TConfigPuerto& config, const TDescPuertoSerie& p) {
  if (config.puerto == PUERTO_RUTA) return config.dispositivo == p.stable_path || config.dispositivo == p.device_path;
  return config.puerto >= 0 && platform::SerialDevicePath(config.puerto) == p.device_path.Text();
}

// The devices present as the system names them (the path, and the product name
// a USB device gives), then the search and the simulated receiver. A device
// not plugged in yet shows as the typed path.
void Llena_Puertos(Dialog& d) {
  platform::ComboBox& c = *d.Control<platform::ComboBox>(kPuerto);
  const TConfigPuerto& config = Configuracion(d);
  std::vector<std::string>& rutas = Rutas_Filas(d);
  c.ResetContent();
  rutas.clear();
  int elegida = -1;
  auto anyade = [&c, &elegida](const std::string& texto, intptr_t dato, bool es) {
    const int fila = c.AddString(texto);
    c.SetItemData(fila, dato);
    if (es) elegida = fila;
  };
  ListaPuertosSerie& lista = Lista_Puertos_Serie();
  lista.Actualiza();
  for (int i = 0; i < lista.Count(); ++i) {
    const TDescPuertoSerie p = lista.At(i);
    std::string texto = p.device_path.Text();
    if (!p.friendly_name.IsEmpty()) texto += std::string(" (") + p.friendly_name.Text() + ")";
    anyade(texto, static_cast<intptr_t>(rutas.size()), Es_Dispositivo(config, p));
    rutas.emplace_back(p.stable_path.Text());
  }
  anyade(Texto_Dialogo("ZarerADE", 100), PUERTO_POR_NOMBRE, config.puerto == PUERTO_POR_NOMBRE);
  anyade(Texto_Dialogo("ZarerADE", 366), PUERTO_SIMULADO, config.puerto == PUERTO_SIMULADO);
  if (elegida >= 0) c.SetCurSel(elegida);
  else if (config.puerto == PUERTO_RUTA) d.SetItemText(kPuerto, config.dispositivo.Text());
}

// The row picked becomes the port: a device kept by its path, or a code.
void Elige_Fila(Dialog& d, int fila) {
  const platform::ComboBox& c = *d.Control<platform::ComboBox>(kPuerto);
  const intptr_t dato = c.ItemData(fila);
  const std::vector<std::string>& rutas = Rutas_Filas(d);
  TConfigPuerto& config = Configuracion(d);
  if (dato >= 0 && static_cast<size_t>(dato) < rutas.size()) {
    Pon_Dispositivo(config, rutas[static_cast<size_t>(dato)].c_str());
  } else {
    config.puerto = static_cast<int32_t>(dato);
    config.dispositivo.Clear();
  }
  Guarda();
}

// A device path typed in the port list instead of a row chosen: that device
// becomes the port, kept by its path, whether it is plugged in yet or not
// (when not, and `avisa_ausente`, the user hears that it is read as soon as it
// is there). False, with a message, for a text that names no device path.
bool Puerto_Escrito(Dialog& d, bool avisa_ausente) {
  const platform::ComboBox& c = *d.Control<platform::ComboBox>(kPuerto);
  const std::string texto = c.Text();
  TConfigPuerto& config = Configuracion(d);
  if (texto.empty() || (c.CurSel() >= 0 && c.ItemText(c.CurSel()) == texto)) return true;
  if (config.puerto == PUERTO_RUTA && texto == config.dispositivo.Text()) return true;
  const int fila = c.FindStringExact(texto);
  if (fila >= 0) {
    Elige_Fila(d, fila);
    return true;
  }
  if (texto[0] != '/' || texto.find_first_of("*?[") != std::string::npos) {
    paginas_opciones::Error(d, FormatLanguageText(LanguageText("Comunicaciones", 69).Text(), texto.c_str()));
    d.FocusItem(kPuerto);
    return false;
  }
  Pon_Dispositivo(config, texto.c_str());
  Guarda();
  Llena_Puertos(d);
  platform::FileStatus st;
  if (avisa_ausente && !platform::GetFileStatus(texto.c_str(), &st)) {
    const DString aviso = FormatLanguageText(LanguageText("ZarerADE", 367).Text(), texto.c_str());
    platform::MessageBox(d.Windows(), d.Handle(), aviso.Text(), Texto_Dialogo("ZarerADE", 1), kIconoInformacion);
  }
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

// The search and the test run on what the page shows: a path typed and not
// taken yet is taken first (it is the device they try).
void Autodetecta(Dialog& d) {
  if (!Puerto_Escrito(d, false)) return;
  int baudios = 0;
  DString ruta, protocolo, mensaje;
  if (!Orden_Autodetecta(d.Handle(), ruta, protocolo, baudios, mensaje)) {
    if (!mensaje.IsEmpty())
      platform::MessageBox(d.Windows(), d.Handle(), mensaje.Text(), Texto_Dialogo("ZarerADE", 1), kIconoError);
    return;
  }
  DString texto = LanguageText("Comunicaciones", 61);
  texto += ruta;
  platform::MessageBox(d.Windows(), d.Handle(), texto.Text(), Texto_Dialogo("ZarerADE", 1), kIconoInformacion);
  TConfigPuerto& config = Configuracion(d);
  config.baudios = baudios;
  Pon_Dispositivo(config, ruta.Text());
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
      Elige_Fila(d, c.CurSel());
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
    case kPrueba:
      if (Puerto_Escrito(d, false)) Orden_Prueba_Conexion(d.Handle(), nullptr, Indice(d));
      return 1;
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
  if (paginas_opciones::CodigoNotificacion(m) == platform::kPageKillActive) return Puerto_Escrito(d, true) ? 0 : 1;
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
