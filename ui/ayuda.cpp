/*
 * Finds the help text in the data folders and shows it, preferably with the desktop's own program
 * for such files. When the desktop cannot take it, the text is read whole, its hard-wrapped lines
 * are joined into paragraphs and a full-screen dialog shows the result. Both ways look the file up
 * afresh, and a missing or unreadable file ends in an error message.
 */
#include "ui/ayuda.h"

#include <sstream>
#include <vector>

#include "services/escritorio.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "services/fichero.h"
#include "services/idioma.h"
#include "ui/dialogo_modal.h"
#include "ui/mensajes.h"

namespace {

// Names the text control in the template and again when it is resized, so both must use the same
// number.
constexpr int kTexto = 1001;

// The blanks a line starts with (all of a blank line).
size_t Sangria(const std::string& linea) {
  const size_t texto = linea.find_first_not_of(' ');
  return texto == std::string::npos ? linea.size() : texto;
}

// The line of '-' or '=' under a heading.
bool Subrayado(const std::string& linea) {
  return !linea.empty() && (linea[0] == '-' || linea[0] == '=') &&
         linea.find_first_not_of(linea[0]) == std::string::npos;
}

// Sangria() is at most the line's length, so compare() cannot throw; a blank line compares as
// empty and gives false.
bool Punto_De_Lista(const std::string& linea) { return linea.compare(Sangria(linea), 2, "- ") == 0; }

}  // namespace

// Joins lines so that the dialog can wrap them to its own width. "- Open a map" followed by "  and
// zoom in" becomes one line: the point's text starts at column 2, which is the second line's
// indent. Headings, their underlines, list points and empty lines keep their own line.
std::string Parrafos_Ayuda(const std::string& texto) {
  std::vector<std::string> lineas;
  std::istringstream entrada(texto);
  for (std::string l; std::getline(entrada, l);) {
    // getline() removes only the '\n', so a file with CRLF ends would leave a '\r' inside the
    // joined text.
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lineas.push_back(l);
  }
  std::string salida;
  for (size_t i = 0; i < lineas.size(); ++i) {
    const std::string& l = lineas[i];
    // Compared with the source line above, not with the joined text, so a third line at the same
    // indent goes on too.
    const std::string anterior = i > 0 ? lineas[i - 1] : std::string();
    const bool titulo = i + 1 < lineas.size() && Subrayado(lineas[i + 1]);
    // A line goes on the sentence above it when both are text of one block:
    // at the same indent, or under a list point's text.
    const size_t texto_anterior = Sangria(anterior) + (Punto_De_Lista(anterior) ? 2 : 0);
    const bool sigue = i > 0 && !anterior.empty() && !l.empty() && !Subrayado(anterior) && !Subrayado(l) && !titulo &&
                       !Punto_De_Lista(l) && (Sangria(l) == Sangria(anterior) || Sangria(l) == texto_anterior);
    if (sigue) {
      salida += ' ';
      salida += l.substr(Sangria(l));
    } else {
      if (i > 0) salida += '\n';
      salida += l;
    }
  }
  return salida;
}

namespace {

void Dialogo_Texto(const std::string& titulo, const std::string& texto) {
  const platform::DialogTemplate plantilla{
      kDialogoAyuda, titulo, {0, 0, 240, 294}, platform::kDialogFullScreen | platform::kDialogDoneButton,
      {{platform::ControlKind::kStatic, kTexto, {4, 4, 236, 290}, texto,
        platform::kStaticWrap | platform::kStaticScroll, 0}}};
  Ejecuta_Dialogo(plantilla, [](platform::Dialog& d, platform::Message& m) -> intptr_t {
    if (m.code != platform::kMsgInitDialog) return 0;
    // The text fills the client area, whatever the screen's size.
    const platform::Rect c = d.ClientRect();
    // The rectangle holds edges, not sizes: a client area of 240 by 294 gives {4, 4, 236, 290}, a
    // margin of 4 all round.
    d.Windows().MoveWindow(d.Item(kTexto), {4, 4, c.Width() - 4, c.Height() - 4});
    return 1;
  });
}

}  // namespace

// The first folder that holds the file wins, so the order of DataFolders() decides. The result is
// empty if none has it.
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
    Muestra_Mensaje(ManejadorMensajes(), LanguageText("ZarerADE", 318), LanguageText("Menu", 131),
                    kMessageIconError);
    return;
  }
  DString error;
  // On success the desktop has the file and sin_escritorio stays with the callback for a later
  // failure. It is called untested, so it must not be empty. On an immediate refusal the dialog
  // opens below.
  if (Abre_Con_Escritorio(ruta, [sin_escritorio = std::move(sin_escritorio)](const DString&) { sin_escritorio(); },
                          error))
    return;
  Muestra_Ayuda_Texto();
}

void Muestra_Ayuda_Texto() {
  const std::string ruta = Fichero_Ayuda();
  std::string texto;
  TFicheroQJX f;
  // The order matters: an empty path stops the test before anything is opened, and reading needs
  // an open file.
  if (ruta.empty() || !f.Abre(ruta.c_str(), TFicheroQJX::kRead | TFicheroQJX::kBinary) || !f.ReadAll(texto)) {
    Muestra_Mensaje(ManejadorMensajes(), LanguageText("ZarerADE", 319) + " " + ruta.c_str(),
                    LanguageText("Menu", 131), kMessageIconError);
    return;
  }
  Dialogo_Texto(Texto_Sin_Ampersand("Menu", 131), Parrafos_Ayuda(texto));
}
