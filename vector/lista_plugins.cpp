/*
 * Holds the loaded plug-ins and finds the one that takes a file, going by the file's extension
 * alone. A plug-in is known by its position in the list, with -1 for none, and searches go through
 * the list in order, so the first match wins. Carga_PlugIns refills the list from the plug-in
 * folders; the dialog filters, the format registry and the Admite checks then read the types each
 * plug-in declared. The functions at the end make the blank records that are exchanged with
 * plug-ins.
 */
#include "vector/lista_plugins.h"

#include "core/filenames.h"
#include "elements/tipos_fichero.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/shared_library.h"
#include "services/registra.h"

namespace {

constexpr int kCodigoTipoPlugIn = 20000;

// Case is ignored but the length must agree: "PNG" matches "png", and "pn" does not.
bool MismaExtension(const DString& extension, const DString& tipo) {
  return extension.Length() == tipo.Length() && extension.EqualsNoCase(tipo);
}

void Anota(const DString& linea) { LogGlobal(linea.Text()); }

}  // namespace

// Built on the first call and shared by the whole program; C++ makes that first construction
// happen once even with several threads.
TListaMapasPlugIn& ListaPlugIns() {
  static TListaMapasPlugIn lista;
  return lista;
}

TListaMapasPlugIn::TListaMapasPlugIn() : TElementoGPS(kTipoItem, nullptr) {}

TListaMapasPlugIn::~TListaMapasPlugIn() = default;

// Positions handed out earlier mean nothing after this, including those kept in records of open
// images or maps.
void TListaMapasPlugIn::Vacia() {
  plugins_.RemoveAll();
  TElementoGPS::Vacia();
}

// Any position out of range gives null, so the -1 of a blank record or of a failed search can be
// passed in directly.
TFormatMapaPlugIn* TListaMapasPlugIn::PlugIn(int indice) const {
  return indice >= 0 && indice < plugins_.Count() ? plugins_.At(indice) : nullptr;
}

TFormatMapaPlugIn* TListaMapasPlugIn::PlugInDe(int32_t indice) const { return PlugIn(indice); }

void TListaMapasPlugIn::Carga_PlugIns(DString& error) {
  std::vector<std::string> carpetas;
  for (const std::string& carpeta : platform::PlugInFolders())
    carpetas.push_back(carpeta);
  Carga_PlugIns(carpetas, error);
}

void TListaMapasPlugIn::Carga_PlugIns(const std::vector<std::string>& carpetas, DString& error) {
  // Loading starts from an empty list, so a second call replaces the plug-ins instead of adding
  // them twice.
  Vacia();
  for (const std::string& carpeta : carpetas) {
    std::string motivo;
    // Each library's own load checks its folder again; checking here first gives one message for
    // the folder instead of one for every file in it.
    if (!platform::IsTrustedCodePath(carpeta.c_str(), true, motivo)) {
      DString linea("Error reading plugins: ");
      linea += carpeta.c_str();
      linea += " Error: unsafe plug-in folder: the folder ";
      linea += motivo.c_str();
      Anota(linea);
      // Messages are appended, one per line, so the caller gets the failures of all folders
      // together.
      error += linea;
      error += "\r\n";
      continue;
    }
    std::vector<platform::FolderEntry> entradas;
    // A folder that cannot be listed is passed over without adding to the error text.
    if (!platform::ListFolder(carpeta.c_str(), "TarvoPlugIn_*.so", &entradas)) continue;
    for (const platform::FolderEntry& entrada : entradas) {
      if (entrada.is_folder) continue;
      const DString path = JoinPath(carpeta.c_str(), entrada.name.c_str());
      DString motivo_carga;
      // A library that fails adds its reason and the loop goes on, so one bad file does not keep
      // the others from loading.
      const int indice = Carga_PlugIn(path.Text(), motivo_carga);
      if (indice >= 0) {
        DString linea("Plug-in loaded: ");
        linea += path;
        // PlugIn cannot give null here, as the index has just come from a successful load.
        if (!PlugIn(indice)->version.IsEmpty()) linea += DString(" (") + PlugIn(indice)->version + ")";
        Anota(linea);
        continue;
      }
      DString linea("Error reading plugin: ");
      linea += entrada.name.c_str();
      linea += " ";
      linea += motivo_carga;
      // The log line also gets the full path; the caller's text has only the file name.
      Anota(linea + " (" + path + ")");
      error += linea;
      error += "\r\n";
    }
  }
}

int TListaMapasPlugIn::Carga_PlugIn(const char* path, DString& error) {
  TFormatMapaPlugIn* plugin = new TFormatMapaPlugIn();
  // The object joins the list only once it has loaded completely, so searches never meet a
  // half-loaded plug-in. On failure it is deleted here.
  if (!plugin->Carga(path, error)) {
    delete plugin;
    return -1;
  }
  plugins_.Insert(plugin);
  // Relies on Insert adding at the end, which makes the newest plug-in the last position.
  return plugins_.Count() - 1;
}

int TListaMapasPlugIn::Busca(int tipo, const char* fichero, bool marcado) const {
  // A null name is searched as an empty one.
  const DString extension = ExtensionOf(FileNameOf(fichero ? fichero : "").Text());
  for (int i = 0; i < plugins_.Count(); ++i) {
    const Vector<TTipotFitxPlugIn>* tipos = plugins_.At(i)->Tipos(tipo);
    if (tipos == nullptr) continue;
    for (int j = 0; j < tipos->Count(); ++j) {
      const TTipotFitxPlugIn& t = (*tipos)[j];
      if (!MismaExtension(extension, t.extension)) continue;
      // The flag matters only for raster types. In a flagged search, a plug-in that lists abc
      // unflagged and later abc flagged is passed over, because the break below leaves at the
      // first abc; the next plug-in is then tried.
      if (!marcado || tipo != TARVO_TIPO_RASTER || t.marca) return i;
      break;  // flagged search: only the first matching raster type counts
    }
  }
  return -1;
}

bool TListaMapasPlugIn::Admite_Raster(const char* fichero, bool marcado) const {
  return Busca(TARVO_TIPO_RASTER, fichero, marcado) >= 0;
}
bool TListaMapasPlugIn::Admite_Calibracion(const char* fichero) const {
  return Busca(TARVO_TIPO_CALIBRACION, fichero) >= 0;
}
bool TListaMapasPlugIn::Admite_DEM(const char* fichero) const { return Busca(TARVO_TIPO_DEM, fichero) >= 0; }
bool TListaMapasPlugIn::Admite_Vectorial(const char* fichero) const {
  return Busca(TARVO_TIPO_VECTORIAL, fichero) >= 0;
}
bool TListaMapasPlugIn::Admite_Track(const char* fichero) const { return Busca(TARVO_TIPO_TRACK, fichero) >= 0; }
bool TListaMapasPlugIn::Admite_Wpts(const char* fichero) const { return Busca(TARVO_TIPO_WPTS, fichero) >= 0; }
// The name is only a carrier for the extension; no such file has to exist.
bool TListaMapasPlugIn::Hay_PlugIn_PNG() const { return Admite_Raster("a.png", false); }

void TListaMapasPlugIn::Filtros(int tipo, TVecDatosSubtipo& lista, DString& filtro, bool marcado) const {
  for (int i = 0; i < plugins_.Count(); ++i) {
    // The result is used without a null test, so tipo must be one of the kinds that Tipos knows;
    // the callers below pass fixed ones.
    const Vector<TTipotFitxPlugIn>& tipos = *plugins_.At(i)->Tipos(tipo);
    for (int j = 0; j < tipos.Count(); ++j) {
      const TTipotFitxPlugIn& t = tipos[j];
      if (marcado && !t.marca) continue;
      if (!filtro.IsEmpty()) filtro += "|";
      // Description Scan with extension abc becomes "Scan (*.abc)|*.abc", and a bar joins it to
      // what filtro already holds.
      filtro += t.descripcion + " (*." + t.extension + ")|*." + t.extension;
      TDatosSubtipo* entrada = new TDatosSubtipo();
      entrada->extensiones.Add(t.extension);
      // All plug-in types share this id, so it does not tell which plug-in or type was chosen; the
      // extension stored with the entry does.
      entrada->id = kCodigoTipoPlugIn;
      // One entry goes in for each pair added to filtro, so a type skipped above must be missing
      // from both.
      lista.Insert(entrada);
    }
  }
}

void TListaMapasPlugIn::Filtros_Raster(TVecDatosSubtipo& lista, DString& filtro, bool marcado) const {
  Filtros(TARVO_TIPO_RASTER, lista, filtro, marcado);
}
void TListaMapasPlugIn::Filtros_Calibracion(TVecDatosSubtipo& lista, DString& filtro) const {
  Filtros(TARVO_TIPO_CALIBRACION, lista, filtro, false);
}
void TListaMapasPlugIn::Filtros_Track(TVecDatosSubtipo& lista, DString& filtro) const {
  Filtros(TARVO_TIPO_TRACK, lista, filtro, false);
}
void TListaMapasPlugIn::Filtros_Wpts(TVecDatosSubtipo& lista, DString& filtro) const {
  Filtros(TARVO_TIPO_WPTS, lista, filtro, false);
}
void TListaMapasPlugIn::Filtros_Vectorial(TVecDatosSubtipo& lista, DString& filtro) const {
  Filtros(TARVO_TIPO_VECTORIAL, lista, filtro, false);
}
void TListaMapasPlugIn::Filtros_DEM(TVecDatosSubtipo& lista, DString& filtro) const {
  Filtros(TARVO_TIPO_DEM, lista, filtro, false);
}

// The plug-ins' formats in the registry, each recognised by the plug-ins' own
// check and listed in the open dialogs by the kinds they declare.
namespace {

// The kind is a template argument because the function placed in the table receives only the
// output vector.
template <int kTipo>
void Declarados(std::vector<TTipoDeclarado>& tipos) {
  ListaPlugIns().Tipos_Declarados(kTipo, tipos);
}

}  // namespace

// Works before any plug-in is loaded: the checks and type lists consult the plug-in list when they
// are called, and with an empty list they accept nothing and add nothing.
void Registra_Formatos_PlugIn() {
  using F = TFormato;
  const TFormatoFichero formatos[] = {
      {F::kPlugInCalibracion, "Calibrated image", kFicheroMapa, "", nullptr,
       [](const char* p) { return ListaPlugIns().Admite_Calibracion(p); }, Declarados<TARVO_TIPO_CALIBRACION>},
      {F::kPlugInVectorial, "Vector map", kFicheroMapa, "", nullptr,
       [](const char* p) { return ListaPlugIns().Admite_Vectorial(p); }, Declarados<TARVO_TIPO_VECTORIAL>},
      {F::kPlugInBalizas, "Waypoint file", kFicheroBalizas, "", nullptr,
       [](const char* p) { return ListaPlugIns().Admite_Wpts(p); }, Declarados<TARVO_TIPO_WPTS>},
      {F::kPlugInTrack, "Track", kFicheroTrack, "", nullptr,
       [](const char* p) { return ListaPlugIns().Admite_Track(p); }, Declarados<TARVO_TIPO_TRACK>},
      {F::kPlugInRelieve, "Elevation model", kFicheroRelieve, "", nullptr,
       [](const char* p) { return ListaPlugIns().Admite_DEM(p); }, Declarados<TARVO_TIPO_DEM>},
      {F::kPlugInImagen, "Image", kFicheroImagen, "", nullptr,
       [](const char* p) { return ListaPlugIns().Admite_Raster(p, false); }, Declarados<TARVO_TIPO_RASTER>},
  };
  for (const TFormatoFichero& f : formatos) Registra_Formato(f);
}


void TListaMapasPlugIn::Tipos_Declarados(int tipo, std::vector<TTipoDeclarado>& out) const {
  for (int i = 0; i < plugins_.Count(); ++i) {
    const Vector<TTipotFitxPlugIn>* tipos = plugins_.At(i)->Tipos(tipo);
    // An unknown kind adds nothing here, unlike in Filtros, which needs a known one.
    if (tipos == nullptr) continue;
    for (int j = 0; j < tipos->Count(); ++j) out.push_back({(*tipos)[j].descripcion.Text(), (*tipos)[j].extension.Text()});
  }
}

void TListaMapasPlugIn::Filtros_Otros(DString& filtro) const {
  for (int i = 0; i < plugins_.Count(); ++i) {
    const Vector<TTipotFitxPlugIn>& tipos = plugins_.At(i)->otros;
    for (int j = 0; j < tipos.Count(); ++j) {
      if (!filtro.IsEmpty()) filtro += "|";
      // The extension field goes out exactly as declared, with no "*." put before it: Notes with
      // *.abc gives "Notes|*.abc". The plug-in has to supply the whole pattern for these types.
      filtro += tipos[j].descripcion + "|" + tipos[j].extension;
    }
  }
}

plugin_abi::TRasterPlugIn Nuevo_Raster_PlugIn() {
  plugin_abi::TRasterPlugIn r{};
  r.size = sizeof r;
  // Zero would name the first plug-in in the list, so a record that belongs to none needs -1.
  r.indice_plugin = -1;
  return r;
}

plugin_abi::TMapaVectorPlugIn Nuevo_Mapa_Vectorial_PlugIn(bool crear) {
  plugin_abi::TMapaVectorPlugIn m{};
  m.size = sizeof m;
  m.indice_plugin = -1;
  // The two modes exclude each other: crear true gives reading 0, writing 1 and creating 1; false
  // gives 1, 0 and 0.
  m.lectura = crear ? 0 : 1;
  m.escritura = crear ? 1 : 0;
  m.crear = crear ? 1 : 0;
  return m;
}

plugin_abi::TElementoVectorPlugIn Nuevo_Elemento_Vector_PlugIn() {
  // The braces set the whole record to zero and the lines below change only the fields that must
  // start otherwise. A field added to the structure starts at zero unless it gets a line here.
  plugin_abi::TElementoVectorPlugIn e{};
  e.size = sizeof e;
  e.color = -1;
  e.color2 = -1;
  e.ancho_pixels = 1.0f;
  e.num_puntos = -1;
  e.ancho_linea = -1.0f;
  e.estilo_pluma = -1;
  e.estilo_relleno = -1;
  e.conjunto_capas = -1;
  e.ancho_metros = -1.0f;
  e.visible_escala = 1;
  e.elevacion = -9999.0f;
  e.ultimo_valor = -9999.0f;
  return e;
}
