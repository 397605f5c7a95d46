#pragma once
// TVentanaPrincipal: the program's main window. It holds the bars at the
// bottom, the panels strip above them and the map window over the rest; turns
// keys into commands (the keys list first, the arrow keys zoom); handles its
// own commands (exit with the save question, About, help, the button panel,
// zoom with the held-button repeat, full screen, panels, the extra bars, GPS
// sources) and gives the rest to the handheld viewer's command handler;
// receives the private messages of the program (real-time data 5202, deferred
// start 6030, bar rebuild 6050, files of a second start 6051, state refresh
// 6102, panel refresh 6103/6114, the help page's text dialog 6116, notices
// 18210 shown one box at a time, requests of other programs 17698).
//
// Threading: the UI thread only, except the notice sink, which any thread may
// call: it only posts.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/acciones_elemento.h"
#include "app/command_ids.h"
#include "app/creacion_balizas.h"
#include "app/edicion_polilineas.h"
#include "app/estado_comandos.h"
#include "app/estado_comandos_modelo.h"
#include "app/visor_pocket.h"
#include "app/visor_pocket_estado.h"
#include "platform/window_system.h"
#include "ui/barras_comandos.h"
#include "ui/dialogos_edicion_ventana.h"
#include "ui/dialogos_pocket.h"
#include "ui/servicios_paneles.h"
#include "ui/ventana_mapa.h"
#include "ui/ventana_paneles.h"
#include "ui/ventana_vista_general.h"

class TVentanaPrincipal {
 public:
  static constexpr const char* kClase = "VARAROZORODUDOZA";
  // Private messages (the real-time data's, devices/evento_gps.h, and the
  // viewer's refresh and source failure, app/visor_pocket.h, are declared there).
  static constexpr uint32_t kMsgArranqueDiferido = 6030;
  static constexpr uint32_t kMsgActualizaPaneles = 6103;
  static constexpr uint32_t kMsgRepintaPaneles = 6114;
  static constexpr uint32_t kMsgAvisoUnico = 18210;
  static constexpr uint32_t kMsgAviso = 18211;
  // The cause of the notices of a code (wparam) is gone: the reporter's
  // ReportCauseGone.
  static constexpr uint32_t kMsgAvisoResuelto = 18212;
  // The session ended under the program (a termination signal): wparam, the
  // exit code. The live tracks are saved and the program ends, asking nothing.
  static constexpr uint32_t kMsgFinSesion = 6115;
  // The desktop could not show the help page: the program's own text dialog
  // shows it (posted by the opener's watching thread).
  static constexpr uint32_t kMsgAyudaTexto = 6116;
  // Timers.
  static constexpr uint32_t kTimerZoom = 3;
  static constexpr uint32_t kTimerPaneles = 4;
  static constexpr uint32_t kMilisZoom = 50;
  static constexpr uint32_t kMilisPaneles = 10000;
  // The panels' own command (the others it handles itself are named in
  // app/command_ids.h).
  static constexpr int kCmdSiguientePanel = 40074;
  // Zoom factors of one repeat step: any mobile active / otherwise.
  static constexpr double kPasoZoomMoviles = 0.75;
  static constexpr double kPasoZoom = 0.92;

  TVentanaPrincipal(platform::WindowSystem& ventanas, TVisor_TarvolinPocket& visor);
  ~TVentanaPrincipal();
  TVentanaPrincipal(const TVentanaPrincipal&) = delete;
  TVentanaPrincipal& operator=(const TVentanaPrincipal&) = delete;

  // Makes the window over the whole screen with its bars, panels and map
  // window; false (after telling why) when a part could not be made.
  bool Crea();
  void Destruye();
  platform::WinHandle Ventana() const { return ventana_; }

  // What a second start's file names are given to (the file opener).
  std::function<void(const std::string& fichero)> abre_fichero;
  // The deferred start's own work (message 6030).
  std::function<void()> inicio_diferido;
  // A request of another program waiting (message 17698).
  std::function<void(const platform::Message&)> peticion_programa;

  // ---- Operations (also what the tests drive) ----
  // A command the window runs itself: the menu bar's own buttons, and the ids
  // whose work needs the window's panels, bars or full screen. A row that
  // `sustituye_al_visor` takes an id the viewer's command table has too, and
  // runs in its place (zoom first pages through the panels, ...).
  struct TFila {
    int id;
    void (*operacion)(TVentanaPrincipal& ventana);
    bool sustituye_al_visor = false;
  };
  static std::span<const TFila> Filas();
  // Runs a command of a menu, bar, key or panel: the window's row, else the
  // viewer's; false when neither has the id.
  bool Comando(int id, const DString& texto);
  void Coloca_Ventanas();
  // Applies the viewer's full-screen flag (the deferred start's too).
  void Aplica_Pantalla_Completa();
  void Actualiza_Interfaz();
  void Paso_Zoom_Continuo();
  void Tecla_Comando(uint32_t tecla);
  // The notice sink the reporter calls (any thread).
  static int Notifica_Aviso(void* contexto, int codigo, const char* texto, int tipo);

  TBarrasComandos& Barras() { return *barras_; }
  const TEstadoComandos& Estados() const { return estados_; }
  TVentanaMapa& Mapa() { return *mapa_; }
  TVentanaPaneles& Paneles() { return *paneles_; }
  TVistaGeneral& Vista_General() { return *vista_general_; }
  int Zoom_Pendiente() const { return zoom_pendiente_; }
  bool Aviso_Abierto() const { return aviso_abierto_; }

 private:
  static intptr_t Procedimiento(platform::WindowSystem& ventanas, platform::Message& m);
  intptr_t Mensaje(platform::Message& m);
  intptr_t Mensaje_Comando(platform::Message& m);
  void Notificacion(const platform::NotifyHeader& cabecera, int boton);
  void Muestra_Aviso(int codigo, const std::string& texto);
  void Quita_Aviso(int codigo);
  void Cambia_Pantalla_Completa();
  void Refresca_Paneles(bool repinta);
  // The button panel from its first page; the command chosen there is run.
  void Panel_Botones();
  void Zoom_Boton(bool entra);
  void Fuente_0();
  void Fuente_1();
  // The exit command: the viewer's closing with its questions, then the window goes.
  void Salir();

  static const TFila kFilas[];
  // The viewer's replay tick, overview and dialogs, hosted by this window.
  void Conecta_Visor();

  class TServiciosPanelesVentana;

  platform::WindowSystem& ventanas_;
  TVisor_TarvolinPocket& visor_;
  TEstadoComandosModelo estado_datos_;
  TEstadoComandosPocket estado_visor_;
  TEstadoComandos estados_;
  std::unique_ptr<TServiciosPanelesVentana> servicios_paneles_;
  std::unique_ptr<TBarrasComandos> barras_;
  std::unique_ptr<TVentanaMapa> mapa_;
  std::unique_ptr<TVentanaPaneles> paneles_;
  std::unique_ptr<TVistaGeneral> vista_general_;
  std::unique_ptr<TDialogosPocketVentana> dialogos_;
  // The element actions of the map's menus and of the waypoint-file commands.
  std::unique_ptr<TAccionesElemento> acciones_;
  // The editing on the map: its dialogs, then the helpers made with them.
  std::unique_ptr<TDialogosEdicionVentana> dialogos_edicion_;
  std::unique_ptr<TEdicionPolilineas> edicion_;
  std::unique_ptr<TCreacionBalizas> creacion_;
  platform::WinHandle ventana_ = 0;
  uint32_t ultima_tecla_ = 0;
  uint32_t timer_zoom_ = 0;
  int zoom_pendiente_ = -1;
  // The notices: whether one is up, its code, its box (0 when a handler
  // shows it), and the newer one that takes its place once it is closed.
  struct TAviso {
    int codigo = 0;
    std::string texto;
  };
  bool aviso_abierto_ = false;
  int codigo_abierto_ = 0;
  platform::WinHandle caja_aviso_ = 0;
  std::optional<TAviso> aviso_siguiente_;
  bool tercera_barra_ = false;
};
