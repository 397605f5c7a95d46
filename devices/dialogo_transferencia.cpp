#include "devices/dialogo_transferencia.h"

#include <atomic>

#include "devices/eleccion_track.h"
#include "devices/evento_gps.h"
#include "devices/lista_protocolos.h"
#include "devices/thread_comm.h"
#include "platform/clock.h"
#include "platform/evento_gps.h"
#include "platform/ui_queue.h"
#include "services/config.h"
#include "services/idioma.h"
#include "services/registra.h"

namespace {

DString Titulo_Dialogo() {
  DString t = LanguageText("Menu", 39);
  t.RemoveAmpersand();
  return t;
}

// A language text with its first two "%s" replaced by numbers.
DString Formatea(const char* formato, int a, int b) {
  DString na, nb;
  na.AppendInt(a);
  nb.AppendInt(b);
  return FormatLanguageText(FormatLanguageText(formato, na.Text()).Text(), nb.Text());
}

const DString kVacio;

}  // namespace

void TVistaTransferencia::Mensaje(const char* texto, const char* titulo, bool) {
  DString linea = titulo;
  linea += ": ";
  linea += texto;
  ProgramLog().Write(linea, true);
}

TDialogoTransferencia::TDialogoTransferencia(OrdenGPS orden, void* datos, int indice_config,
                                             TVistaTransferencia* vista)
    : orden_(orden), datos_(datos), indice_config_(indice_config) {
  Pon_Vista(vista);
}

void TDialogoTransferencia::Pon_Vista(TVistaTransferencia* vista) {
  static TVistaTransferencia sin_ventana;
  vista_ = vista != nullptr ? vista : &sin_ventana;
}

// The thread is waited for before its dialog goes.
TDialogoTransferencia::~TDialogoTransferencia() = default;

void TDialogoTransferencia::Pon_Hilo(std::unique_ptr<TThreadComm> hilo) { hilo_ = std::move(hilo); }

bool TDialogoTransferencia::Hilo_Terminado() const { return hilo_ == nullptr || hilo_->IsBusy() == 0; }

const DString& TDialogoTransferencia::Linea(int control) const {
  const int i = control - kIdProgreso;
  return i >= 0 && i < 6 ? lineas_[i] : kVacio;
}

void TDialogoTransferencia::Pon_Linea(int control, const DString& texto) {
  lineas_[control - kIdProgreso] = texto;
  vista_->Texto(control, texto.Text());
}

void TDialogoTransferencia::Inicia(std::shared_ptr<TEventoGPS> evento) {
  if (hilo_ == nullptr) hilo_ = std::make_unique<TThreadComm>(orden_, datos_, indice_config_, nullptr);
  hilo_->Pon_Evento(std::move(evento));
  Pon_Linea(kIdEstado, LanguageText("Comunicaciones", 0));

  // The port line: the setting's description, and the rate when the protocol
  // offers more than one.
  const TConfigPuerto& config = hilo_->Config_Puerto();
  DString puerto;
  config.Descripcion(puerto);
  if (TProtocolo* p = hilo_->Protocolo()) {
    Vector<int> baudios;
    int defecto = 0;
    p->Registro_Opciones(baudios, defecto);
    if (baudios.Count() > 1) {
      const int b = config.baudios >= 1 ? config.baudios : p->Baudios_Forzados(&hilo_->Puerto(), orden_);
      if (b > 0) {
        puerto += " ";
        puerto.AppendInt(b);
      }
    }
  }
  Pon_Linea(kIdPuerto, puerto);
  Pon_Linea(kIdTitulo, Titulo_Orden(orden_, datos_));
  Pon_Linea(kIdActividad, kVacio);
  Pon_Linea(kIdTiempo, kVacio);
  vista_->Posicion_Progreso(0);
  vista_->Texto(0, Titulo_Dialogo().Text());
  DString cancelar = LanguageText("Windows", 1);
  vista_->Texto(kIdCancelar, cancelar.Text());
  vista_->Habilita(kIdCancelar, true);
  vista_->Muestra(kIdSatelites, false);
  hilo_->Start();
}

bool TDialogoTransferencia::Procesa(const platform::Message& m) {
  const DString* texto = Texto_Mensaje(m);
  const char* t = texto != nullptr ? texto->Text() : "";
  switch (m.code) {
    case MSG_COMM_CONECTADO: Pon_Linea(kIdEstado, DString(t)); return true;
    case MSG_COMM_ERROR_CONEXION: {
      if (hilo_) hilo_->EndNotify();
      DString caja = t;
      caja += " !!!! !!!!";
      vista_->Mensaje(caja.Text(), Titulo_Dialogo().Text(), true);
      Cierra(2);
      return true;
    }
    case MSG_COMM_FIN: {
      if (hilo_) hilo_->EndNotify();
      const bool exito = m.wparam == 1;
      if (!exito || *t != '\0') vista_->Mensaje(t, Titulo_Dialogo().Text(), !exito);
      Cierra(exito ? 1 : 2);
      return true;
    }
    case MSG_COMM_PROGRESO_RANGO: Rango_Progreso(static_cast<int>(static_cast<intptr_t>(m.wparam))); return true;
    case MSG_COMM_PROGRESO_PASO: Paso_Progreso(m.wparam, static_cast<int>(m.lparam)); return true;
    case MSG_COMM_TEXTO:
    case MSG_COMM_AUTODETECCION: Pon_Linea(kIdActividad, DString(t)); return true;
    case MSG_COMM_TRACKS:
    case MSG_COMM_RESERVADO_1:
    case MSG_COMM_RESERVADO_2: return true;
    case MSG_COMM_ELEGIR_TRACK: {
      const auto* peticion = m.PayloadAs<std::shared_ptr<TPeticionTrack>>();
      if (peticion != nullptr && *peticion != nullptr)
        (*peticion)->Responde(Eleccion_Track().Elige((*peticion)->lista));
      return true;
    }
    case MSG_COMM_ERROR_GPS:
      if (satelites_abiertos_) {
        vista_->Satelites(t);
      } else if (!satelites_visible_) {
        satelites_visible_ = true;
        vista_->Muestra(kIdSatelites, true);
      }
      return true;
    case MSG_COMM_PREGUNTA: Atiende_Pregunta_Hilo_UI(m); return true;
    default: return false;
  }
}

void TDialogoTransferencia::Boton(int id) {
  if (Terminado()) return;
  if (id == kIdAceptar || id == kIdCancelar) {
    if (Hilo_Terminado()) {
      Cierra(2);
    } else {
      hilo_->Cancela();
      cancelar_habilitado_ = false;
      vista_->Habilita(kIdCancelar, false);
    }
  } else if (id == kIdSatelites && !satelites_abiertos_) {
    satelites_abiertos_ = true;
    vista_->Abre_Satelites();
  }
}

void TDialogoTransferencia::Satelites_Cerrado() {
  if (!satelites_abiertos_) return;
  satelites_abiertos_ = false;
  if (diferido_ >= 0) Cierra(diferido_);
}

void TDialogoTransferencia::Cierra(int resultado) {
  if (Terminado()) return;
  if (satelites_abiertos_) {
    diferido_ = resultado;
    vista_->Cierra_Satelites();
    return;
  }
  resultado_ = resultado;
  vista_->Termina(resultado);
}

void TDialogoTransferencia::Rango_Progreso(int n) {
  rango_ = n;
  if (n >= 0) {
    posicion_ = 0;
    vista_->Rango_Progreso(n);
    vista_->Posicion_Progreso(0);
    tick_inicio_ = tick_ultimo_ = platform::MonotonicMillis();
    estimacion_ = -1;
    Pon_Linea(kIdTiempo, kVacio);
  }
  Refresca(false);
}

void TDialogoTransferencia::Paso_Progreso(uintptr_t flags, int p) {
  posicion_ = p >= 0 ? p : posicion_ + 1;
  if (rango_ > 0 && rango_ < posicion_) {
    rango_ = posicion_;
    vista_->Rango_Progreso(rango_);
  }
  if ((flags & kPasoRefresca) != 0) {
    tick_ultimo_ = platform::MonotonicMillis();
    Refresca(true);
  }
}

void TDialogoTransferencia::Refresca(bool estimar) {
  if (rango_ < 1) {
    DString paquete = LanguageText("Comunicaciones", 148) + " ";
    paquete.AppendInt(posicion_);
    paquete += " ";
    Pon_Linea(kIdActividad, paquete);
    Pon_Linea(kIdTiempo, kVacio);
    return;
  }
  Pon_Linea(kIdActividad, Formatea(LanguageText("Comunicaciones", 6).Text(), posicion_, rango_));
  vista_->Posicion_Progreso(posicion_);
  if (!estimar) return;
  const double transcurrido = static_cast<double>(tick_ultimo_ - tick_inicio_) / 1000.0 + 1.0;
  if (transcurrido <= 2.0 || posicion_ <= 25) return;
  const double ritmo = posicion_ / transcurrido;
  const int restante = static_cast<int>((rango_ - posicion_) / ritmo);
  // The estimate shown only ever falls.
  if (estimacion_ >= 0 && restante >= estimacion_) return;
  estimacion_ = restante;
  Pon_Linea(kIdTiempo, Formatea(LanguageText("Comunicaciones", 7).Text(), restante / 60, restante % 60));
}

// ------------------------------------------------------------------ running it

namespace {

// The dialog on a queue of its own: messages are handled as they come; once the
// thread has ended and the queue is empty nobody is left to press a button, so
// the dialog is closed as its Cancel button would close it.
class TAnfitrionSinVentana : public TAnfitrionTransferencia {
 public:
  int Ejecuta(TDialogoTransferencia& dialogo) override {
    constexpr platform::WinHandle kVentana = 1;
    auto cola = std::make_shared<platform::UiQueue>();
    cola->OpenWindow(kVentana);
    dialogo.Inicia(std::make_shared<TEventoGPShWin>(cola, kVentana));
    while (!dialogo.Terminado()) {
      const bool terminado = dialogo.Hilo_Terminado();
      platform::Message m;
      if (cola->TakePosted(m)) {
        dialogo.Procesa(m);
      } else if (terminado) {
        dialogo.Boton(kIdCancelar);
      } else {
        cola->Wait(50, nullptr);
      }
    }
    // What the thread still posts is dropped with its texts.
    cola->CloseWindow(kVentana);
    return dialogo.Resultado();
  }
};

TAnfitrionSinVentana g_sin_ventana;
std::atomic<TAnfitrionTransferencia*> g_anfitrion{nullptr};

}  // namespace

TAnfitrionTransferencia& Anfitrion_Transferencia() {
  TAnfitrionTransferencia* a = g_anfitrion.load();
  return a != nullptr ? *a : g_sin_ventana;
}

void Instala_Anfitrion_Transferencia(TAnfitrionTransferencia* anfitrion) { g_anfitrion.store(anfitrion); }

bool Dialogo_Transferencia(platform::WinHandle propietario, OrdenGPS orden, void* datos, int indice_config,
                           std::unique_ptr<TThreadComm> hilo) {
  TDialogoTransferencia dialogo(orden, datos, indice_config);
  dialogo.propietario = propietario;
  if (hilo) dialogo.Pon_Hilo(std::move(hilo));
  const int r = Anfitrion_Transferencia().Ejecuta(dialogo);
  if (TThreadComm* h = dialogo.Hilo()) {
    h->Termina();
    // A search may have found the port: the next one starts there.
    if (Config().Puertos.Existe(indice_config))
      Config().Puertos.At(indice_config).puerto_actual = h->Config_Puerto().puerto_actual;
  }
  return r == 1;
}
