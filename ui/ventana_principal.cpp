#include "ui/ventana_principal.h"

#include <exception>

#include "app/acerca_de.h"
#include "app/instancia_unica.h"
#include "app/interfaz_programas.h"
#include "app/menus_popup.h"
#include "app/reproduccion_track.h"
#include "app/visor_pocket.h"
#include "core/report.h"
#include "devices/evento_gps.h"
#include "devices/lista_protocolos.h"
#include "platform/dialog.h"
#include "platform/toolbar.h"
#include "services/config.h"
#include "services/idioma.h"
#include "services/registra.h"
#include "ui/ayuda.h"
#include "ui/dialogo_panel_botones.h"
#include "ui/frame_poliv.h"
#include "ui/mensajes.h"

using platform::Message;
using platform::WindowSystem;

namespace {

// One zoom step about the view's centre: `factor` is the share of the view the
// new view shows (negative: the default step); redrawn at once, or only marked
// for the next paint while a held button repeats.
void Zoom_Paso(TVisor_TarvolinPocket& visor, bool entra, double factor, bool redibuja) {
  if (visor.vista.GetProyeccion() == nullptr) return;
  // The new scale shows at once with long tracks thinner; the map window
  // completes the picture after presenting it.
  visor.vista.zoom_draft = 1;
  const PointI centro = visor.vista.GetRect().Centre();
  if (entra) visor.Zoom_Entra(centro, true, factor);
  else visor.Zoom_Sale(centro, true, factor < 0.0 ? 0.0 : factor);
  if (redibuja) visor.RedrawView(nullptr);
  else visor.vista.Invalidate(nullptr);
}

}  // namespace

// The panels' commands go to the main window like any other command.
class TVentanaPrincipal::TServiciosPanelesVentana : public TServiciosPanelesBasicos {
 public:
  explicit TServiciosPanelesVentana(TVentanaPrincipal& principal) : principal_(principal) {}
  void Ejecuta_Comando(int id) override { principal_.Comando(id, DString()); }

 private:
  TVentanaPrincipal& principal_;
};

TVentanaPrincipal::TVentanaPrincipal(WindowSystem& ventanas, TVisor_TarvolinPocket& visor)
    : ventanas_(ventanas),
      visor_(visor),
      estado_datos_(visor, ListaProtocolos()),
      estado_visor_(visor),
      estados_(estado_visor_, estado_datos_, Config()),
      servicios_paneles_(std::make_unique<TServiciosPanelesVentana>(*this)) {}

TVentanaPrincipal::~TVentanaPrincipal() {
  Destruye();
  // The viewer outlives this window: nothing of it may point here.
  visor_.reproduccion.temporizador = nullptr;
  visor_.vista_general = nullptr;
  visor_.dialogos = nullptr;
  visor_.acciones = nullptr;
  visor_.edicion = nullptr;
  visor_.creacion = nullptr;
}

void TVentanaPrincipal::Conecta_Visor() {
  // The replay's tick runs on the map window's timer 1.
  visor_.reproduccion.temporizador = [this](bool arranca, uint32_t milis) {
    const platform::WinHandle mapa = mapa_->Ventana();
    return arranca ? ventanas_.SetTimer(mapa, TVentanaMapa::kTimerTick, milis)
                   : ventanas_.KillTimer(mapa, TVentanaMapa::kTimerTick);
  };
  mapa_->tick = [this] { visor_.reproduccion.Tick(); };
  vista_general_ = std::make_unique<TVistaGeneral>(ventanas_, visor_.vista);
  vista_general_->miniatura = [this](Canvas& lienzo, const RectI& todo) { Dibuja_Miniatura(visor_, lienzo, todo); };
  vista_general_->al_mover = [this] { visor_.RedrawView(nullptr); };
  vista_general_->al_cerrar = [this] { Actualiza_Interfaz(); };
  visor_.vista_general = vista_general_.get();
  if (Config().Ver_Mapa_Miniatura) {
    vista_general_->Muestra();
    visor_.Actualiza_Vista_General();
  }
  dialogos_ = std::make_unique<TDialogosPocketVentana>(visor_, estados_);
  visor_.dialogos = dialogos_.get();
  acciones_ = std::make_unique<TAccionesElemento>(visor_, visor_.Vista_Abridor(), visor_.Abridor());
  visor_.acciones = acciones_.get();
  dialogos_edicion_ = std::make_unique<TDialogosEdicionVentana>(visor_, *dialogos_);
  edicion_ = std::make_unique<TEdicionPolilineas>(visor_, *dialogos_edicion_);
  visor_.edicion = edicion_.get();
  creacion_ = std::make_unique<TCreacionBalizas>(visor_, *dialogos_edicion_);
  visor_.creacion = creacion_.get();
}

bool TVentanaPrincipal::Crea() {
  if (!ventanas_.IsClassRegistered(kClase))
    ventanas_.RegisterClass({kClase, &TVentanaPrincipal::Procedimiento, 0, platform::MakeRgb565(255, 255, 255)});
  const platform::ScreenModel& pantalla = ventanas_.Screen();
  ventana_ = ventanas_.CreateWindow(kClase, "Tarvolin", platform::kStyleVisible, {0, 0, pantalla.width, pantalla.height});
  if (ventana_ == 0) return false;
  ventanas_.SetObject(ventana_, std::shared_ptr<void>(this, [](void*) {}));
  ventanas_.SetMainWindow(ventana_);
  ventanas_.SetOwnerWindow(ventana_);
  barras_ = std::make_unique<TBarrasComandos>(ventanas_, estados_);
  DString errores;
  if (!barras_->Crea(ventana_, errores)) {
    ShowMessage(nullptr, LanguageText("ZarerADE", 320).Text(), LanguageText("ZarerADE", 0).Text(), kMessageIconError);
    return false;
  }
  if (!errores.IsEmpty()) Muestra_Mensaje(ManejadorMensajes(), errores, LanguageText("ZarerADE", 1), kMessageIconError);
  mapa_ = std::make_unique<TVentanaMapa>(ventanas_, visor_, estados_);
  paneles_ = std::make_unique<TVentanaPaneles>(ventanas_, *servicios_paneles_);
  if (!mapa_->Crea(ventana_) ||
      !paneles_->CreaVentanaPaneles(ventana_, &visor_, Crea_Frames_Paneles(*servicios_paneles_)))
    return false;
  Conecta_Visor();
  ventanas_.SetTimer(ventana_, kTimerPaneles, kMilisPaneles);
  ventanas_.SetFocus(ventana_);
  Coloca_Ventanas();
  Actualiza_Interfaz();
  return true;
}

void TVentanaPrincipal::Destruye() {
  if (ventana_ != 0 && ventanas_.IsWindow(ventana_)) ventanas_.DestroyWindow(ventana_);
  ventana_ = 0;
}

intptr_t TVentanaPrincipal::Procedimiento(WindowSystem& ventanas, Message& m) {
  auto* self = ventanas.Object<TVentanaPrincipal>(m.window);
  if (self == nullptr) return WindowSystem::DefaultProc(ventanas, m);
  // A fault inside one message is logged and the program goes on.
  try {
    return self->Mensaje(m);
  } catch (const std::exception& e) {
    LogGlobal((DString("MainWindowProc: ") + e.what()).Text());
  } catch (...) {
    LogGlobal("MainWindowProc: unknown exception");
  }
  return 0;
}

intptr_t TVentanaPrincipal::Mensaje(Message& m) {
  switch (m.code) {
    case platform::kMsgDestroy:
      ventanas_.PostQuit(0);
      return 0;
    case platform::kMsgClose:
      // The window manager's close is the exit command, with its questions.
      Comando(kCmdSalir, DString());
      return 0;
    case platform::kMsgSize: Coloca_Ventanas(); return 0;
    case platform::kMsgActivate:
      // Another window taking the desktop gets it back: the full screen is left.
      if (m.wparam == 0 && visor_.pantalla_completa != 0) {
        visor_.pantalla_completa = 0;
        Aplica_Pantalla_Completa();
      }
      return 0;
    case platform::kMsgNotify: {
      const auto* n = reinterpret_cast<const platform::ToolbarNotify*>(m.lparam);
      if (n != nullptr) Notificacion(n->header, n->button);
      return 0;
    }
    case platform::kMsgKeyDown: ultima_tecla_ = static_cast<uint32_t>(m.wparam); return 0;
    case platform::kMsgKeyUp: {
      const auto tecla = static_cast<uint32_t>(m.wparam);
      // A key whose press went elsewhere (Enter closing a dialog, Escape a menu) runs nothing.
      if (tecla == ultima_tecla_ || (tecla != platform::kKeyReturn && tecla != platform::kKeyEscape))
        Tecla_Comando(tecla);
      ultima_tecla_ = 0;
      return 0;
    }
    case platform::kMsgCommand: return Mensaje_Comando(m);
    case platform::kMsgTimer:
      if (m.wparam == kTimerZoom && timer_zoom_ != 0) Paso_Zoom_Continuo();
      else if (m.wparam == kTimerPaneles) Refresca_Paneles(true);
      return 0;
    case platform::kMsgButtonDoubleClick: return 0;
    case MSG_TIEMPO_REAL: {
      const int r = visor_.MsgTiempoReal(m.wparam, m.PayloadAs<TEstadoFuente>());
      Refresca_Paneles(r != 0);
      return 0;
    }
    case kMsgArranqueDiferido:
      if (inicio_diferido) inicio_diferido();
      return 0;
    case kMsgAyudaTexto: Muestra_Ayuda_Texto(); return 0;
    case kMsgFinSesion:
      // Open questions and message boxes end with the quit request, unanswered.
      visor_.Termina_Sesion();
      ventanas_.PostQuit(static_cast<int>(m.wparam));
      return 0;
    case kMsgRecargaMenus: {
      DString errores;
      barras_->Recarga(errores);
      if (!errores.IsEmpty()) Muestra_Mensaje(ManejadorMensajes(), errores, LanguageText("ZarerADE", 1), kMessageIconError);
      Coloca_Ventanas();
      return 0;
    }
    case kMsgArgumentosInstancia:
      ventanas_.BringToTop(ventana_);
      if (const auto* ficheros = m.PayloadAs<std::vector<std::string>>())
        for (const std::string& f : *ficheros)
          if (!f.empty() && abre_fichero) abre_fichero(f);
      return 0;
    case kMsgActualizaInterfaz: Actualiza_Interfaz(); return 0;
    case kMsgActualizaPaneles: Refresca_Paneles(false); return 0;
    case kMsgRepintaPaneles: Refresca_Paneles(true); return 0;
    case kMsgErrorFuente:
      if (visor_.Flota.Hay_Moviles_Activos()) {
        visor_.Conmuta_MovingMap();
        Actualiza_Interfaz();
      }
      return 0;
    case TVentanaPaneles::kMsgSiguientePanel:
      paneles_->SiguientePanel(false, true);
      Coloca_Ventanas();
      return 0;
    case TVentanaPaneles::kMsgRecolocaPaneles: Coloca_Ventanas(); return 0;
    case kMsgPeticionApi:
      if (peticion_programa) peticion_programa(m);
      return 0;
    case kMsgAvisoUnico:
    case kMsgAviso:
      if (const auto* texto = m.PayloadAs<std::string>()) Muestra_Aviso(static_cast<int>(m.wparam), *texto);
      return 0;
    case kMsgAvisoResuelto: Quita_Aviso(static_cast<int>(m.wparam)); return 0;
    default: return WindowSystem::DefaultProc(ventanas_, m);
  }
}

intptr_t TVentanaPrincipal::Mensaje_Comando(Message& m) {
  int id = static_cast<int>(m.wparam & 0xFFFF);
  if (id == TBarrasComandos::kZoomSale) id = kCmdZoomSale;
  if (id == TBarrasComandos::kZoomEntra) id = kCmdZoomEntra;
  // The click that ends a held zoom button zooms no more.
  if (zoom_pendiente_ == id) {
    zoom_pendiente_ = -1;
    return 1;
  }
  DString texto;
  Comando(id, texto);
  return 0;
}

// The commands the main window runs itself, a row per id (the menu bar's own
// buttons beside the catalogue's ids); any other id is the viewer's.
const TVentanaPrincipal::TFila TVentanaPrincipal::kFilas[] = {
    {kCmdZoomEntra, [](TVentanaPrincipal& v) { v.Zoom_Boton(true); }, true},
    {TBarrasComandos::kZoomEntra, [](TVentanaPrincipal& v) { v.Zoom_Boton(true); }},
    {kCmdZoomSale, [](TVentanaPrincipal& v) { v.Zoom_Boton(false); }, true},
    {TBarrasComandos::kZoomSale, [](TVentanaPrincipal& v) { v.Zoom_Boton(false); }},
    {kCmdPantallaCompleta, [](TVentanaPrincipal& v) { v.Cambia_Pantalla_Completa(); }},
    {kCmdFuente0, [](TVentanaPrincipal& v) { v.Fuente_0(); }, true},
    {TBarrasComandos::kFuente0, [](TVentanaPrincipal& v) { v.Fuente_0(); }},
    {kCmdConmutaFuente0, [](TVentanaPrincipal& v) { v.visor_.Conmuta_MovingMap(); }},
    {kCmdFuente1, [](TVentanaPrincipal& v) { v.Fuente_1(); }, true},
    {TBarrasComandos::kFuente1, [](TVentanaPrincipal& v) { v.Fuente_1(); }},
    {TVentanaPaneles::kCmdConmutaPaneles, [](TVentanaPrincipal& v) {
       v.paneles_->ConmutaPaneles();
       v.Coloca_Ventanas();
     }},
    // The fields of the panel shown (the viewer's row chooses the status line's).
    {TVentanaPaneles::kCmdEligeCampos, [](TVentanaPrincipal& v) { v.paneles_->EligeCamposPanel(); }, true},
    {kCmdSiguientePanel, [](TVentanaPrincipal& v) {
       v.paneles_->SiguientePanel(true, true);
       v.Coloca_Ventanas();
     }},
    {kCmdSalir, [](TVentanaPrincipal& v) { v.Salir(); }},
    {TBarrasComandos::kSalir, [](TVentanaPrincipal& v) { v.Salir(); }},
    {kCmdNada, [](TVentanaPrincipal&) {}},
    {kCmdPanelBotones, [](TVentanaPrincipal& v) { v.Panel_Botones(); }},
    {kCmdAyuda, [](TVentanaPrincipal& v) {
       Muestra_Ayuda([cola = v.ventanas_.SharedQueue(), ventana = v.ventana_] { cola->Post(ventana, kMsgAyudaTexto, 0, 0); });
     }},
    {kCmdAcercaDe, [](TVentanaPrincipal& v) { AcercaDe(v.ventana_); }},
    {TBarrasComandos::kAcercaDe, [](TVentanaPrincipal& v) { AcercaDe(v.ventana_); }},
    {TBarrasComandos::kBarraExtra, [](TVentanaPrincipal& v) {
       Config().Extra_Toolbar.Set(!Config().Extra_Toolbar.Value());
       v.Actualiza_Interfaz();
       v.Coloca_Ventanas();
     }},
};

std::span<const TVentanaPrincipal::TFila> TVentanaPrincipal::Filas() { return kFilas; }

bool TVentanaPrincipal::Comando(int id_menu, const DString& parametro) {
  DString texto = parametro;
  const int id = MenusPopup().Comando_De_Id(id_menu, texto);
  for (const TFila& fila : kFilas) {
    if (fila.id != id) continue;
    // The user acts, as through the viewer's commands (the GPS button after a
    // receiver's loss brings the map's labels back).
    visor_.Marca_Actividad();
    fila.operacion(*this);
    return true;
  }
  if (!visor_.Ejecuta_Comando(id, 0, texto)) {
    TVisor_TarvolinPocket::Registra_No_Ejecutado(id);
    return false;
  }
  Actualiza_Interfaz();
  return true;
}

// With the panels shown, zoom in and out page through them first.
void TVentanaPrincipal::Zoom_Boton(bool entra) {
  if (paneles_->Visible() && (entra ? paneles_->PanelAnterior() : paneles_->PanelSiguiente())) return;
  Zoom_Paso(visor_, entra, -1.0, true);
}

void TVentanaPrincipal::Fuente_0() {
  visor_.Conmuta_MovingMap();
  Actualiza_Interfaz();
}

void TVentanaPrincipal::Fuente_1() {
  visor_.Activa_Fuente_GPS(true, false, 1);
  Actualiza_Interfaz();
}

void TVentanaPrincipal::Salir() {
  if (visor_.Cierra(true)) Destruye();
}

void TVentanaPrincipal::Panel_Botones() {
  const int id = Dialogo_Panel_Botones(barras_->Panel(), &estados_, 0, 0);
  if (id >= 0) Comando(id, DString());
}

// A held zoom button repeats its step every 50 ms until it is released.
void TVentanaPrincipal::Notificacion(const platform::NotifyHeader& cabecera, int boton) {
  const bool zoom = boton == TBarrasComandos::kZoomEntra || boton == TBarrasComandos::kZoomSale;
  if (!zoom) return;
  if (cabecera.code == platform::kNotifyButtonPress && Config().Continuous_Zoom.Value() && timer_zoom_ == 0) {
    timer_zoom_ = kTimerZoom;
    ventanas_.SetTimer(ventana_, kTimerZoom, kMilisZoom);
    zoom_pendiente_ = boton == TBarrasComandos::kZoomEntra ? kCmdZoomEntra : kCmdZoomSale;
  } else if (cabecera.code == platform::kNotifyButtonRelease && timer_zoom_ != 0) {
    ventanas_.KillTimer(ventana_, kTimerZoom);
    timer_zoom_ = 0;
    visor_.RedrawView(nullptr);
  }
}

void TVentanaPrincipal::Paso_Zoom_Continuo() {
  const double factor = visor_.Flota.Hay_Moviles_Activos() ? kPasoZoomMoviles : kPasoZoom;
  Zoom_Paso(visor_, zoom_pendiente_ == kCmdZoomEntra, factor, false);
}

void TVentanaPrincipal::Tecla_Comando(uint32_t tecla) {
  const TVectorComandas& teclas = barras_->Teclas();
  for (int i = 0; i < teclas.Count(); ++i) {
    if (static_cast<uint32_t>(teclas[i].parametro) != tecla) continue;
    ventanas_.Post(ventana_, platform::kMsgCommand, platform::PackCommand(teclas[i].id, 0));
    return;
  }
  // Escape ends the tap mode on, as its end item does.
  if (tecla == platform::kKeyEscape && visor_.Comando_Fin_Modo() != 0)
    ventanas_.Post(ventana_, platform::kMsgCommand, platform::PackCommand(visor_.Comando_Fin_Modo(), 0));
  else if (tecla == platform::kKeyUp) Zoom_Paso(visor_, true, -1.0, true);
  else if (tecla == platform::kKeyDown) Zoom_Paso(visor_, false, -1.0, true);
}

void TVentanaPrincipal::Coloca_Ventanas() {
  if (ventana_ == 0 || !barras_ || !mapa_ || !paneles_) return;
  const platform::Rect c = ventanas_.ClientRect(ventana_);
  const bool extra = Config().Extra_Toolbar.Value();
  int y = barras_->Coloca(c.right, c.bottom, visor_.pantalla_completa != 0, extra, tercera_barra_);
  if (paneles_->Visible()) {
    const int p = paneles_->AlturaPanel() * ventanas_.Screen().ShellScale();
    const int arriba = std::max(0, y - p);
    paneles_->ColocaVentanaPaneles(arriba, y);
    y = arriba;
  }
  mapa_->Coloca(0, y);
  visor_.RedrawView(nullptr);
}

void TVentanaPrincipal::Actualiza_Interfaz() {
  if (!barras_) return;
  const TConfig& config = Config();
  barras_->Actualiza_Estados(config.Extra_Toolbar.Value(), visor_.Flota.Fuente_Activa(0),
                             visor_.Flota.Fuente_Activa(1), config.Puertos.Existe(1));
  // The replay's bar (rewind, play, pause, stop, fast forward) while a replay is set up.
  const int replay = visor_.reproduccion.Estado_Reproduccion();
  const bool tercera = replay != TReproduccionTrack::kInclinando && replay != TReproduccionTrack::kParada;
  if (tercera != tercera_barra_) {
    tercera_barra_ = tercera;
    Coloca_Ventanas();
  }
  Refresca_Paneles(true);
}

void TVentanaPrincipal::Cambia_Pantalla_Completa() {
  visor_.pantalla_completa = visor_.pantalla_completa == 0 && !visor_.Vista_Vacia() ? 1 : 0;
  Aplica_Pantalla_Completa();
}

// The display covers the desktop, or goes back to its window, and the main
// window takes the whole screen either way; the bars follow the flag. A
// display that cannot change keeps its size and only the bars change.
void TVentanaPrincipal::Aplica_Pantalla_Completa() {
  if (ventana_ == 0) return;
  const bool completa = visor_.pantalla_completa != 0;
  ventanas_.SetFullScreen(completa);
  const platform::ScreenModel& pantalla = ventanas_.Screen();
  ventanas_.MoveWindow(ventana_, {0, 0, pantalla.width, pantalla.height});
  if (completa) visor_.Reinicia_Interaccion();
  Coloca_Ventanas();
  Actualiza_Interfaz();
}

void TVentanaPrincipal::Refresca_Paneles(bool repinta) {
  if (!paneles_) return;
  paneles_->RefrescaPanel();
  if (repinta) paneles_->PintaPanel(0);
}

int TVentanaPrincipal::Notifica_Aviso(void* contexto, int codigo, const char* texto, int tipo) {
  auto* self = static_cast<TVentanaPrincipal*>(contexto);
  if (tipo == kReportCauseGone)
    self->ventanas_.Post(self->ventana_, kMsgAvisoResuelto, static_cast<uintptr_t>(codigo), 0);
  else
    self->ventanas_.Post(self->ventana_, kMsgAvisoUnico, static_cast<uintptr_t>(codigo), 0,
                         platform::MakePayload(std::string(texto != nullptr ? texto : "")));
  return codigo;
}

// A notice is always logged. One box at a time, the latest notice's: a newer
// one takes the place of the one shown (closed here, the newer shown by the
// call that showed it once its box is gone). The box is a small one at the
// foot of the screen: the map, the track and the own arrow stay in view (and
// keep being drawn) while it is up.
void TVentanaPrincipal::Muestra_Aviso(int codigo, const std::string& texto) {
  ProgramLog().Write(texto.c_str(), true);
  aviso_siguiente_ = TAviso{codigo, texto};
  if (aviso_abierto_) {
    if (caja_aviso_ != 0) platform::CloseDialog(ventanas_, caja_aviso_, platform::kIdCancel);
    return;
  }
  aviso_abierto_ = true;
  while (aviso_siguiente_) {
    const TAviso aviso = std::move(*aviso_siguiente_);
    aviso_siguiente_.reset();
    codigo_abierto_ = aviso.codigo;
    Muestra_Mensaje(ManejadorMensajes(), DString(aviso.texto.c_str()), LanguageText("ZarerADE", 1),
                    kMessageIconError | kMensajeCaja | platform::kMessageBoxAtFoot, &caja_aviso_);
  }
  codigo_abierto_ = 0;
  aviso_abierto_ = false;
}

// What the notices of `codigo` told of is over: the one shown goes, one
// waiting to be shown is dropped. Notices of code 0 have no cause to end.
void TVentanaPrincipal::Quita_Aviso(int codigo) {
  if (codigo == 0) return;
  if (aviso_siguiente_ && aviso_siguiente_->codigo == codigo) aviso_siguiente_.reset();
  if (aviso_abierto_ && codigo_abierto_ == codigo && caja_aviso_ != 0)
    platform::CloseDialog(ventanas_, caja_aviso_, platform::kIdCancel);
}
