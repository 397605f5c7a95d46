// Opening an element's attachments and documents (TAbridorFicheros::Abre_Adjuntos, Abre_Documento).
#include <string>

#include "app/abridor_ficheros.h"
#include "services/escritorio.h"
#include "app/registro_formatos.h"
#include "app/vista_abridor.h"
#include "core/filenames.h"
#include "core/report.h"
#include "elements/fitxcont.h"
#include "platform/dialog.h"
#include "services/idioma.h"

namespace {

// The notice of a document the desktop took but could not open.
constexpr int kCodigoEscritorio = 12004;

// The default hand-over: the desktop's opener, whose late failure reaches the
// user as a notice (the opener is not waited for).
bool Lanza_Escritorio(const std::string& path, DString& error) {
  return Abre_Con_Escritorio(
      path, [](const DString& fallo) { ReportProgress(kCodigoEscritorio, fallo, kReportError); }, error);
}

}  // namespace

bool TAbridorFicheros::Abre_Documento(const char* path) {
  if (path == nullptr || *path == '\0') return false;
  const TIdentificacion id = Identifica_Fichero(path);
  if (id.veredicto == TIdentificacion::kCodigo || id.veredicto == TIdentificacion::kDireccionWeb ||
      id.veredicto == TIdentificacion::kIlegible) {
    vista_.Mensaje(id.error, TVistaAbridor::kMensajeError);
    return false;
  }
  if (!HasExtensionIn(path, kDocumentosPermitidos)) {
    vista_.Mensaje(LanguageText("ZarerADE", 307) + " " + path, TVistaAbridor::kMensajeError);
    return false;
  }
  if (vista_.Mensaje(LanguageText("ZarerADE", 308) + "\n" + path, TVistaAbridor::kMensajeSiNo) !=
      platform::kIdYes)
    return false;
  DString error;
  if (lanzador ? lanzador(path, error) : Lanza_Escritorio(path, error)) return true;
  vista_.Mensaje(error, TVistaAbridor::kMensajeError);
  return false;
}

void TAbridorFicheros::Abre_Adjuntos(TVecFitxCont* adjuntos, int tipo, int indice, int flag, const DString& nombre,
                                     TOrigen origen) {
  if (adjuntos == nullptr) return;
  const bool toque = origen == TOrigen::kToque;
  // A path a foreign file gave that did not resolve inside its folder is
  // opened only when the user asked for it.
  auto se_puede = [&](const TFitxCont* f) {
    return f != nullptr && !f->Es_Programa() && (f->Ruta_Verificada() || toque) && FileExists(f->Ruta().Text());
  };
  if (indice < 0) {
    const TFitxCont* sonido = adjuntos->Busca_Tipo(kFitxSonido);
    if (se_puede(sonido)) vista_.Reproduce_Sonido(sonido->Ruta());
    if (tipo == kFitxDocumento) return;
    const TFitxCont* imagen = adjuntos->Busca_Tipo(kFitxImagen);
    if (se_puede(imagen)) vista_.Muestra_Imagen_Adjunta(adjuntos, *imagen, flag, nombre);
    if (!toque) return;
    const TFitxCont* video = adjuntos->Busca_Tipo(kFitxVideo);
    if (se_puede(video)) vista_.Muestra_Imagen_Adjunta(adjuntos, *video, flag, nombre);
    const TFitxCont* documento = adjuntos->Busca_Tipo(kFitxDocumento);
    if (se_puede(documento)) Abre_Documento(documento->Ruta().Text());
    return;
  }
  if (indice >= adjuntos->Count()) return;
  const TFitxCont* f = adjuntos->At(indice);
  if (!se_puede(f)) return;
  const DString ext = f->Extension();
  if (ext.EqualsNoCase(DString("wav")) || ext.EqualsNoCase(DString("ogg")))
    vista_.Reproduce_Sonido(f->Ruta());
  else if (HasExtensionIn(f->Ruta().Text(), "JPG,JPEG,BMP,PNG"))
    vista_.Muestra_Imagen_Adjunta(adjuntos, *f, flag, nombre);
  else if (toque)
    Abre_Documento(f->Ruta().Text());
}
