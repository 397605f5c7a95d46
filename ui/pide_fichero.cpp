#include "ui/pide_fichero.h"

#include "core/filenames.h"
#include "elements/elemento_gps.h"
#include "elements/tipos_fichero.h"
#include "services/config.h"
#include "services/formatos_fichero.h"
#include "services/idioma.h"
#include "ui/file_list.h"
#include "ui/mensajes.h"
#include "ui/tipo_fichero_elemento.h"

namespace {

// Asks for the platform's message box instead of the program's dialog.
constexpr unsigned kMensajePlataforma = 0x100;
constexpr unsigned kPreguntaSiNoAviso = 0x34;  // Yes/No, warning icon
constexpr int kSi = 6;

bool Es_Modo_Guardar(int modo) { return modo >= 2 && modo <= 4; }

void Quita_Primer_Ampersand(DString& texto) {
  const int at = texto.FindText("&");
  if (at >= 0) texto = texto.Substring(0, at) + texto.Substring(at + 1, texto.Length());
}

// The first extension of a kind, empty for the placeholder of kinds without one.
DString Primera_Extension(const TDatosSubtipo& tipo) {
  if (tipo.extensiones.Count() == 0 || tipo.extensiones[0] == "!!!") return DString();
  return tipo.extensiones[0];
}

// The browser's first name: the file-name part, ':' made '_', nothing when it
// holds a '|' (which would cut the filter text apart).
DString Nombre_Inicial(const DString& nombre) {
  DString n = FileNameOf(nombre.Text());
  if (n.FindText("|") >= 0) return DString();
  n.ReplaceChar(':', '_');
  return n;
}

// The extension a saved file gets when the name chosen names no format (a dot
// of its own, as in "2024.05.01", is part of the title): the
// file's own extension, as it is written, when the name is the proposed file's
// (same folder and title) and the kind chosen lists that extension; else the
// kind's first extension in lower case.
DString Extension_Guardar(const DString& elegido, const DString& propuesto, const TDatosSubtipo* tipo,
                          const DString& por_defecto) {
  const DString propia = ExtensionOf(propuesto.Text());
  if (tipo != nullptr && !propia.IsEmpty() && FileNameOf(elegido.Text()) == FileTitleOf(propuesto.Text())) {
    const DString carpeta = DirectoryOf(propuesto.Text());
    const bool misma_carpeta = carpeta.IsEmpty() || carpeta == DirectoryOf(elegido.Text());
    for (int i = 0; misma_carpeta && i < tipo->extensiones.Count(); ++i)
      if (tipo->extensiones[i].EqualsNoCase(propia)) return propia;
  }
  DString extension(por_defecto);
  extension.ToLower();
  return extension;
}

}  // namespace

bool Pide_Fichero(int tipo_dialogo, DString& nombre, int modo, const char* titulo, Vector<DString>* lista,
                  const char* carpeta, int* id_filtro, FileListingCallback listado, void* contexto) {
  const bool guardar = Es_Modo_Guardar(modo);
  TVecDatosSubtipo tipos;
  TFileRequest peticion;
  DString extension;
  if (!Pide_Tipos_Fichero(tipo_dialogo, peticion.filter, extension, peticion.initialDir, guardar, nombre.Text(),
                          tipos, peticion.filterIndex)) {
    MessageDialog(extension, LanguageText("ZarerADE", 330), kMensajePlataforma);
    return false;
  }
  // The kind last chosen is a stored setting for some dialog kinds: one that no
  // longer names an entry of the list starts on the first. A kind without any
  // file type lists every file.
  TFileFilters filtros;
  SplitFilter(peticion.filter.Text(), filtros);
  if (filtros.Count() == 0) {
    peticion.filter = "All files (*.*)|*.*";
    SplitFilter(peticion.filter.Text(), filtros);
  }
  if (peticion.filterIndex < 1 || peticion.filterIndex > filtros.Count()) peticion.filterIndex = 1;
  DString propuesto(nombre);
  if (guardar && !ExtensionOf(propuesto.Text()).IsEmpty()) extension = ExtensionOf(propuesto.Text());
  const int por_id = id_filtro != nullptr ? tipos.Busca_Id(*id_filtro) : -1;
  if (por_id >= 0) {
    peticion.filterIndex = por_id + 1;
  } else if (guardar) {
    const int por_extension = tipos.Busca_Extension(propuesto.Text());
    if (por_extension >= 0) {
      peticion.filterIndex = por_extension + 1;
      ChangeExtension(propuesto, "");
    }
  }
  if (carpeta != nullptr && carpeta[0] != '\0') peticion.initialDir = carpeta;
  if (propuesto.FindText("://") >= 0) propuesto.Clear();
  // Only a path of this system gives its folder: a ':' inside a name ("12:30")
  // or the drive letter of a foreign file names no folder here.
  const char primero = propuesto.IsEmpty() ? '\0' : propuesto.CharAt(0);
  if (primero == '/' || primero == '\\') peticion.initialDir = DirectoryOf(propuesto.Text());
  peticion.file = Nombre_Inicial(propuesto);
  if (titulo != nullptr) {
    peticion.title = titulo;
    Quita_Primer_Ampersand(peticion.title);
  }

  const bool ok = modo == kPideGuardar ? ChooseFileSaveDialog(peticion, &tipos, listado, contexto)
                                       : ChooseFileDialog(peticion, &tipos, listado, contexto);
  if (!ok) return false;
  const DString original(nombre);
  nombre = peticion.file;
  const int elegido = peticion.filterIndex - 1;
  const TDatosSubtipo* tipo = elegido >= 0 && elegido < tipos.Count() ? tipos.At(elegido) : nullptr;
  if (tipo != nullptr) {
    const DString primera = Primera_Extension(*tipo);
    if (!primera.IsEmpty()) extension = primera;
    if (id_filtro != nullptr) *id_filtro = tipo->id;
  }
  if (tipo_dialogo == kFicherosDatos) Config().Last_Open_Format.Set(peticion.filterIndex);
  // A file saved again keeps its own name: on this system w.GPX beside w.gpx
  // would be a second file.
  // A name saved keeps an extension only when it names a format (a listed
  // kind's or another the program knows, which the save then answers for);
  // any other dot is the title's, and the kind chosen names the format.
  if (guardar && !extension.IsEmpty() && tipos.Busca_Extension(nombre.Text()) < 0 &&
      Formato_Fichero(nombre.Text()) == nullptr) {
    extension = Extension_Guardar(nombre, original, tipo, extension);
    if (!ExtensionOf(nombre.Text()).IsEmpty()) nombre.Append(".");
  }
  if (!extension.IsEmpty()) AddDefaultExtension(nombre, extension.Text());
  Fija_Ultima_Ruta_Tipo(tipo_dialogo, DirectoryOf(nombre.Text()).Text());
  if (modo == kPideAbrirEnLista && lista != nullptr) lista->Add(nombre);
  Anyade_Fichero_Reciente(nombre.Text());
  return true;
}

bool Pide_Fichero_Guardar(TElementoGPS* elemento, DString& anterior, DString& nombre, int tipo_dialogo,
                          const char* titulo) {
  if (tipo_dialogo == -1) tipo_dialogo = Tipo_Dialogo_Elemento(elemento);
  DString titulo_tipo;
  if (titulo == nullptr) {
    switch (elemento->Tipo()) {
      case kTipoBalizas: titulo_tipo = LanguageText("Menu", 16); break;
      case kTipoMapa: titulo_tipo = LanguageText("Mapas", 17); break;
      case kTipoTrack:
        titulo_tipo = LanguageText("Vuelos", 8);
        Quita_Primer_Ampersand(titulo_tipo);
        break;
      default: break;
    }
  }
  const char* t = titulo != nullptr ? titulo : titulo_tipo.IsEmpty() ? nullptr : titulo_tipo.Text();
  const DString propio = elemento->Fichero_Propio();
  for (;;) {
    if (!Pide_Fichero(tipo_dialogo, nombre, kPideGuardar, t, nullptr, nullptr, nullptr, nullptr, nullptr))
      return false;
    // Another existing file is written over only when the user says so; No
    // leaves it as it is and goes back to the browser, at that name.
    if (nombre == propio || !FileExists(nombre.Text())) break;
    const DString pregunta = FormatLanguageText(LanguageText("ZarerADE", 362).Text(), FileNameOf(nombre.Text()).Text());
    if (Muestra_Mensaje(ManejadorMensajes(), pregunta, LanguageText("ZarerADE", 1), kPreguntaSiNoAviso) == kSi) break;
  }
  anterior = elemento->Nombre();
  return true;
}
