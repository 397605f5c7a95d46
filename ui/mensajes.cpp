/*
 * Shows a message and returns the answer by one of three routes: an installed handler function,
 * the platform's message box, or the dialog drawn here. Muestra_Mensaje tries the handler and
 * turns away a second message while one is open; MessageDialog, which it calls, chooses between
 * box and dialog without that check. The dialog keeps its text, flags and answers in one
 * EstadoMensaje: Abre fills it, Pinta places the buttons under the text, and Procedimiento turns a
 * button into its answer.
 */
#include "ui/mensajes.h"

#include <algorithm>
#include <string>

#include "platform/dialog.h"
#include "platform/dialog_controls.h"
#include "services/idioma.h"

namespace {

constexpr int kDialogoMensaje = 167;
constexpr int kBotones[3] = {1012, 1013, 1086};

// What one open message dialog shows and answers.
struct EstadoMensaje {
  std::string texto;
  unsigned flags = 0;
  int botones = 0;          // buttons placed, 0..3
  int respuestas[3] = {};   // the answer of each button place
  int fila = 0;             // y of the button row, 0 until the first paint
  bool toque_cierra = false;
};

std::string TextoBoton(int i) { return Idioma().Windows().Button(i).text.Text(); }

// Takes the next free button place, so the order of the calls in Abre is the order of the buttons;
// a fourth call does nothing.
void Pon_Boton(platform::Dialog& d, EstadoMensaje& e, int respuesta, int texto) {
  if (e.botones >= 3) return;
  const int id = kBotones[e.botones];
  e.respuestas[e.botones++] = respuesta;
  d.SetItemText(id, TextoBoton(texto));
  d.ShowItem(id, true);
}

void Abre(platform::Dialog& d, EstadoMensaje& e, const std::string& titulo) {
  d.SetCaption(titulo);
  // The body text is painted by the dialog; kept as its text for whoever reads it.
  d.Windows().SetText(d.Handle(), e.texto);
  for (int id : kBotones) d.ShowItem(id, false);
  e.botones = 0;
  e.fila = 0;
  e.toque_cierra = false;
  // Button texts of the Windows section: 0 OK, 1 Cancel, 7 Yes, 8 No.
  switch (e.flags & 0xF) {
    case 0:
      Pon_Boton(d, e, platform::kIdOk, 0);
      // With a single answer a tap on the dialog may close it; messages that ask a question wait
      // for a button.
      e.toque_cierra = true;
      break;
    case 1:
      Pon_Boton(d, e, platform::kIdOk, 0);
      Pon_Boton(d, e, platform::kIdCancel, 1);
      break;
    case 3:
      Pon_Boton(d, e, platform::kIdYes, 7);
      Pon_Boton(d, e, platform::kIdNo, 8);
      Pon_Boton(d, e, platform::kIdCancel, 1);
      break;
    case 4:
      Pon_Boton(d, e, platform::kIdYes, 7);
      Pon_Boton(d, e, platform::kIdNo, 8);
      break;
    default:
      break;
  }
  d.FocusItem(kBotones[0]);
}

void Pinta(platform::Dialog& d, EstadoMensaje& e) {
  platform::WindowSystem& ws = d.Windows();
  const platform::PaintContext pc = ws.BeginPaint(d.Handle());
  const int s = d.Scale();
  const platform::Rect cliente = d.ClientRect();
  const platform::Rect caja{cliente.left + 10 * s, cliente.top + 10 * s, cliente.right - 10 * s,
                            cliente.bottom - 30 * s};
  platform::GuiPainter& painter = platform::CurrentGuiPainter();
  const int letra = platform::dialog_detail::FontHeight(ws);
  // A path wider than the box shows its end, the file's name.
  const std::string texto = painter.FitPaths(e.texto, letra, caja.Width());
  painter.DrawText(pc, caja, texto, platform::kLookText, letra, platform::kTextLeft | platform::kTextWrap);
  const int alto = painter.TextHeight(texto, letra, caja.Width(), platform::kTextWrap);
  // The row follows the text but stays on the dialog. At scale 1 with a client height of 294, a
  // text 100 high puts it at 125, and one 300 high at 244 instead of 325.
  const int fila = std::min(cliente.bottom - 50 * s, alto + 25 * s);
  // An unchanged row ends here, so a plain repaint does not move the buttons again.
  if (fila == e.fila) return;
  e.fila = fila;
  const platform::Rect primero = ws.WindowRect(d.Item(kBotones[0]));
  const int alto_boton = primero.Height();
  for (int id : kBotones) {
    const platform::Rect r = ws.WindowRect(d.Item(id));
    // The third button goes on a line of its own: with the row at 125 and buttons 24 high, its y
    // is 159.
    const int y = id == kBotones[2] ? fila + alto_boton + 10 * s : fila;
    d.MoveItem(id, {r.left, y, r.right, y + alto_boton});
  }
}

intptr_t Procedimiento(platform::Dialog& d, platform::Message& m, EstadoMensaje& e, const std::string& titulo) {
  switch (m.code) {
    case platform::kMsgInitDialog:
      Abre(d, e, titulo);
      return 1;
    case platform::kMsgPaint:
      Pinta(d, e);
      return 1;
    case platform::kMsgButtonDown:
      if (e.toque_cierra) d.End(platform::kIdCancel);
      return 1;
    case platform::kMsgCommand: {
      int id = platform::CommandId(m);
      // Translates a button's id into the answer stored for its place: with flags 3, button 1013
      // becomes kIdNo. Other ids pass unchanged, and only the four known answers end the dialog.
      for (int i = 0; i < e.botones; ++i)
        if (id == kBotones[i]) id = e.respuestas[i];
      if (id == platform::kIdOk || id == platform::kIdCancel || id == platform::kIdYes || id == platform::kIdNo)
        d.End(id);
      return 1;
    }
    default:
      return 0;
  }
}

bool& MensajeAbierto() {
  static bool abierto = false;
  return abierto;
}

}  // namespace

TManejadorMensajes& ManejadorMensajes() {
  static TManejadorMensajes manejador;
  return manejador;
}

void Instala_Manejador_Mensajes(TFuncMensaje funcion, uint32_t valor) {
  ManejadorMensajes().funcion = funcion;
  ManejadorMensajes().valor = valor;
}

// Picks the answer for when the user cannot be asked. A yes/no message has no cancel, so it gets
// No; flags 0x24, for example, mask to 4.
int RespuestaSegura(unsigned flags) {
  switch (flags & 0xF) {
    case 0: return platform::kIdOk;
    case 4: return platform::kIdNo;
    default: return platform::kIdCancel;
  }
}

int Muestra_Mensaje(const TManejadorMensajes& manejador, const DString& texto, const DString& titulo,
                    unsigned flags, platform::WinHandle* abierta) {
  // An installed function gets every message, even while another is shown, and `abierta` is then
  // left untouched.
  if (manejador.funcion != nullptr) return manejador.funcion(manejador.valor, texto, titulo, flags);
  // A message asked for while one is shown (from a timer or a nested loop) must
  // not count as a yes: it gets the answer that changes nothing.
  if (MensajeAbierto()) return RespuestaSegura(flags);
  MensajeAbierto() = true;
  // A destructor clears the mark, so it is also cleared if the dialog leaves by an exception; left
  // set, it would suppress later messages.
  struct Cierra {
    ~Cierra() { MensajeAbierto() = false; }
  } cierra;
  return MessageDialog(texto, titulo, flags, abierta);
}

void Registra_Dialogo_Mensaje() {
  using platform::ControlKind;
  static const platform::DialogTemplate kPlantilla{
      kDialogoMensaje,
      "",
      {0, 0, 240, 294},
      platform::kDialogDoneButton | platform::kDialogFullScreen,
      {{ControlKind::kButton, 1012, {20, 240, 110, 264}, "", platform::kControlHidden},
       {ControlKind::kButton, 1013, {130, 240, 220, 264}, "", platform::kControlHidden},
       {ControlKind::kButton, 1086, {75, 240, 165, 264}, "", platform::kControlHidden}}};
  // The static initializer registers the template once, however often MessageDialog calls this.
  static const bool hecho = (platform::RegisterDialogTemplate(kPlantilla), true);
  (void)hecho;
}

int MessageDialog(const DString& texto, const DString& titulo, unsigned flags, platform::WinHandle* abierta) {
  platform::WindowSystem* ws = platform::WindowSystem::Current();
  if (ws == nullptr) return RespuestaSegura(flags);
  // The flag that selects the box is this program's own and is removed before the platform sees
  // the rest.
  if ((flags & kMensajeCaja) != 0)
    return platform::MessageBox(*ws, ws->OwnerWindow(), texto.Text(), titulo.Text(), flags & ~kMensajeCaja, abierta);
  Registra_Dialogo_Mensaje();
  EstadoMensaje estado;
  estado.texto = texto.Text();
  estado.flags = flags;
  const std::string caption = titulo.Text();
  const int respuesta = platform::DialogBox(*ws, kDialogoMensaje, 0, [&](platform::Dialog& d, platform::Message& m) {
    // The handle is given out while the dialog is open and set back to 0 once it has ended, so the
    // caller does not keep a stale one.
    if (m.code == platform::kMsgInitDialog && abierta != nullptr) *abierta = d.Handle();
    return Procedimiento(d, m, estado, caption);
  });
  if (abierta != nullptr) *abierta = 0;
  return respuesta;
}
