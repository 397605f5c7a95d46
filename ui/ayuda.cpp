#include "ui/ayuda.h"


#include "app/escritorio.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "services/fichero.h"
#include "services/idioma.h"
#include "ui/dialogo_modal.h"
#include "ui/mensajes.h"

namespace {

constexpr int kTexto = 1001;

void Dialogo_Texto(const std::string& titulo, const std::string& texto) {
  const platform::DialogTemplate plantilla{
      kDialogoAyuda, titulo, {0, 0, 240, 294}, platform::kDialogFullScreen | platform::kDialogDoneButton,
      {{platform::ControlKind::kStatic, kTexto, {4, 4, 236, 290}, texto,
        platform::kStaticWrap | platform::kStaticScroll, 0}}};
  Ejecuta_Dialogo(plantilla, [](platform::Dialog& d, platform::Message& m) -> intptr_t {
    if (m.code != platform::kMsgInitDialog) return 0;
    // The text fills the client area, whatever the screen's size.
    const platform::Rect c = d.ClientRect();
    d.Windows().MoveWindow(d.Item(kTexto), {4, 4, c.Width() - 4, c.Height() - 4});
    return 1;
  });
}

}  // namespace

std::string Fichero_Ayuda() {
  for (const std::string& carpeta : platform::DataFolders()) {
    const std::string ruta = carpeta + "help/tarvolin.txt";
    if (platform::GetPathKind(ruta.c_str(), true) == platform::PathKind::kFile) return ruta;
  }
  return {};
}

void Muestra_Ayuda(std::function<void()> sin_escritorio) {
  const std::string ruta = Fichero_Ayuda();
  if (ruta.empty()) {
    Muestra_Mensaje(ManejadorMensajes(), "The help page (help/tarvolin.txt) is not installed", LanguageText("Menu", 131),
                    kMessageIconError);
    return;
  }
  DString error;
  if (Abre_Con_Escritorio(ruta, [sin_escritorio = std::move(sin_escritorio)](const DString&) { sin_escritorio(); },
                          error))
    return;
  Muestra_Ayuda_Texto();
}

void Muestra_Ayuda_Texto() {
  const std::string ruta = Fichero_Ayuda();
  std::string texto;
  TFicheroQJX f;
  if (ruta.empty() || !f.Abre(ruta.c_str(), TFicheroQJX::kRead | TFicheroQJX::kBinary) || !f.ReadAll(texto)) {
    Muestra_Mensaje(ManejadorMensajes(), DString("The help page cannot be read: ") + ruta.c_str(),
                    LanguageText("Menu", 131), kMessageIconError);
    return;
  }
  Dialogo_Texto(Texto_Sin_Ampersand("Menu", 131), texto);
}
