/*
 * Shows a device transfer in a modal dialog and lets the user pick a track from a list. The host's
 * constructor registers the template that Ejecuta opens. On the init message Ejecuta wraps the
 * dialog's controls in a view, hands it to the controller and starts the controller with an event
 * object made from the dialog's window. After that, messages other than commands go to the
 * controller, and its calls on the view change the controls or end the dialog.
 */
#include "ui/transferencia_ventana.h"

#include <memory>

#include "platform/dialog_controls.h"
#include "platform/evento_gps.h"
#include "services/idioma.h"
#include "services/shell_hooks.h"
#include "ui/dialogos_simples.h"
#include "ui/mensajes.h"

namespace {

constexpr int kDialogoTransferencia = 108;

// The controller's view on the dialog's controls; control 0 is the caption.
class TVistaDialogo : public TVistaTransferencia {
 public:
  explicit TVistaDialogo(platform::Dialog& d) : d_(d) {}
  void Texto(int control, const char* texto) override {
    if (control == 0) d_.SetCaption(texto);
    else d_.SetItemText(control, texto);
  }
  void Rango_Progreso(int maximo) override {
    // A dialog without the progress control is skipped quietly, here and for the position.
    if (auto* barra = d_.Control<platform::ProgressBar>(kIdProgreso)) barra->SetRange(0, maximo);
  }
  void Posicion_Progreso(int posicion) override {
    if (auto* barra = d_.Control<platform::ProgressBar>(kIdProgreso)) barra->SetPos(posicion);
  }
  // The satellites view is not offered here: its button stays hidden.
  void Muestra(int control, bool visible) override { d_.ShowItem(control, visible && control != kIdSatelites); }
  void Habilita(int control, bool habilitado) override { d_.EnableItem(control, habilitado); }
  void Mensaje(const char* texto, const char* titulo, bool fallo) override {
    Muestra_Mensaje(ManejadorMensajes(), DString(texto), DString(titulo), fallo ? kMessageIconError : 0);
  }
  void Termina(int resultado) override { d_.End(resultado); }

 private:
  platform::Dialog& d_;
};

}  // namespace

TAnfitrionTransferenciaVentana::TAnfitrionTransferenciaVentana() {
  using platform::ControlKind;
  platform::RegisterDialogTemplate(platform::DialogTemplate{
      kDialogoTransferencia,
      "",
      {0, 0, 220, 150},
      0,
      {{ControlKind::kStatic, kIdTitulo, {8, 6, 212, 20}, ""},
       {ControlKind::kStatic, kIdEstado, {8, 24, 212, 38}, ""},
       {ControlKind::kStatic, kIdPuerto, {8, 42, 212, 56}, ""},
       {ControlKind::kStatic, kIdActividad, {8, 60, 212, 74}, ""},
       {ControlKind::kProgress, kIdProgreso, {8, 80, 212, 94}, ""},
       {ControlKind::kStatic, kIdTiempo, {8, 98, 212, 112}, ""},
       {ControlKind::kButton, kIdCancelar, {70, 120, 150, 142}, "&Cancel"}}});
}

int TAnfitrionTransferenciaVentana::Ejecuta(TDialogoTransferencia& dialogo) {
  platform::WindowSystem* ws = platform::WindowSystem::Current();
  if (ws == nullptr) return kIdCancelar;
  // Declared outside the message handler because the controller keeps using the view after the
  // init message; it must live until Pon_Vista(nullptr) below.
  std::unique_ptr<TVistaDialogo> vista;
  platform::DialogBox(*ws, kDialogoTransferencia, dialogo.propietario,
                      [&](platform::Dialog& d, platform::Message& m) -> intptr_t {
                        if (m.code == platform::kMsgInitDialog) {
                          d.SetItemText(kIdCancelar, Idioma().Windows().Button(1).text.Text());
                          vista = std::make_unique<TVistaDialogo>(d);
                          // The view is set before the start, so the controller has controls to
                          // write to from its first step.
                          dialogo.Pon_Vista(vista.get());
                          dialogo.Inicia(std::make_shared<TEventoGPShWin>(d.Windows(), d.Handle()));
                          return 1;
                        }
                        if (m.code == platform::kMsgCommand) {
                          const int id = platform::CommandId(m);
                          // Escape is Cancel; Enter ends nothing while the order runs.
                          if (id == kIdCancelar || (id == kIdAceptar && dialogo.Hilo_Terminado())) dialogo.Boton(id);
                          // An ignored command also counts as handled: Enter during the transfer
                          // stops here and does not reach the controller.
                          return 1;
                        }
                        return dialogo.Procesa(m) ? 1 : 0;
                      });
  // What the thread still posts is handled by no view.
  dialogo.Pon_Vista(nullptr);
  // A result still negative once the dialog has closed is reported as a cancel.
  return dialogo.Resultado() >= 0 ? dialogo.Resultado() : kIdCancelar;
}

int TEleccionTrackVentana::Elige(const TVectorTracksDisp& lista) {
  Vector<DString> textos;
  for (int i = 0; i < lista.Count(); ++i) textos.Add(lista[i].texto);
  // The texts were added in the order of the list, so the chosen row is also the index of its key;
  // a negative row or one past the end becomes the refusal value.
  const int i = Dialogo_Elige_Lista(textos, "", LanguageText("Vuelos", 0).Text(), -1);
  return i >= 0 && i < lista.Count() ? lista[i].clave : TPeticionTrack::kRechazo;
}
