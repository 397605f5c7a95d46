/*
 * Builds what an open or save dialog needs for a purpose: the filter text, the default extension,
 * the starting folder and a list of kinds that runs parallel to the filter's pairs.
 * Pide_Tipos_Fichero looks up the purpose's items and adds them in order, from the fixed table of
 * kinds, from the registry of formats or through the installed plug-in function. Entries are
 * appended to list and text together, except the combined one, which goes in front of both. The
 * last folder of each purpose and the plug-in function are state kept between calls.
 */
#include "elements/tipos_fichero.h"

#include <string>
#include <vector>

#include "core/filenames.h"
#include "services/config.h"
#include "services/formatos_fichero.h"
#include "services/idioma.h"

namespace {

// The folder a kind or a purpose names: a setting of "Directorios", the first map
// folder or the program's scripts folder.
enum class Carpeta : uint8_t { kNinguna, kVuelos, kBalizas, kRutas, kPerfiles, kRelieves, kFotos, kMapas, kScripts };

// Read from the settings at each call, so a changed folder counts from the next dialog on. An
// empty answer means no folder: kNinguna, or kMapas while no map folder is set.
DString Valor_Carpeta(Carpeta c) {
  TConfig& cfg = Config();
  switch (c) {
    case Carpeta::kVuelos: return cfg.Vuelos.Get();
    case Carpeta::kBalizas: return cfg.Directorios_Balizas.Get();
    case Carpeta::kRutas: return cfg.Directorios_Rutas.Get();
    case Carpeta::kPerfiles: return cfg.Perfiles.Get();
    case Carpeta::kRelieves: return cfg.Relieves.Get();
    case Carpeta::kFotos: return cfg.Fotos.Get();
    case Carpeta::kMapas: return cfg.Carpetas_Mapas.Count() > 0 ? *cfg.Carpetas_Mapas.At(0) : DString();
    // The program folder and its subfolder, joined with a separator.
    case Carpeta::kScripts: return JoinPath(ProgramDir().Text(), "scripts");
    case Carpeta::kNinguna: break;
  }
  return DString();
}

// One row of the registry. The name is `texto` alone, or language entry
// (seccion, entrada), first letter upper-cased when `mayuscula`, followed by `texto`.
struct TTipo {
  int id;
  const char* seccion;
  int entrada;
  bool mayuscula;
  const char* texto;
  const char* extensiones;  // separated by ','
  Carpeta carpeta;
};

constexpr Carpeta kSin = Carpeta::kNinguna;

// Kinds are found by id, not by place, so rows may be moved but each id must stay unique:
// Busca_Tipo stops at the first match. Extensions keep the case they have here in the filter's
// patterns, and no space may follow a comma, since the splitter would take it into the extension.
const TTipo kTipos[] = {
    {0, "Vuelos", 0, true, " (*.TRK)", "TRK", kSin},
    {1, "Vuelos", 0, true, " (*.IGC)", "IGC", kSin},
    {2, "Vuelos", 0, true, " (*.IGZ)", "IGZ", kSin},
    {3, "Vuelos", 85, false, "", "PLT", kSin},
    {4, nullptr, 0, false, "CSV File (*.CSV)", "CSV", kSin},
    {5, "Vuelos", 92, false, "", "CMP", kSin},
    {6, nullptr, 0, false, "Tracks Binarios Fishing Plot(*.FPT)", "FPT", kSin},
    {7, "ZarerADE", 83, false, "", "TXT", kSin},
    {8, nullptr, 0, false, "APRS logs (*.APRS)", "APRS", kSin},
    {9, nullptr, 0, false, "NMEA logs (*.NMEA)", "NMEA", kSin},
    {10, nullptr, 0, false, "Text Format Tracks (*.txt)", "TXT", kSin},
    {11, "ZarerADE", 178, false, "", "GPX", kSin},
    {12, nullptr, 0, false, "Magellan Tracklogs (*.log)", "LOG", kSin},
    {13, nullptr, 0, false, "Google Earth Track Files (*.kmz)", "KMZ,KML", kSin},
    {14, "Mapas", 3, false, " (*.BMP)", "BMP", kSin},
    {15, "Mapas", 3, false, " (*.JPG)", "JPG", kSin},
    {16, "Mapas", 3, false, " (*.PNG)", "PNG", kSin},
    {17, "Mapas", 3, false, " (*.ECW)", "ECW", kSin},
    {18, "Mapas", 3, false, " (*.TIF)", "TIF", kSin},
    {19, nullptr, 0, false, "Tarvolin RASTER image(*.RMAP)", "RMAP", kSin},
    {20, "Mapas", 3, false, " (*.SID)", "SID", kSin},
    {21, "Mapas", 3, false, " (*.RAS)", "RAS,RS", kSin},
    {24, "Mapas", 3, false, " (*.GIF)", "GIF", kSin},
    {26, "Mapas", 3, false, "jpeg2000 (*.JP2)", "JP2", kSin},
    {190, "Vuelos", 28, false, "", "ICO", kSin},
    {191, "Mapas", 29, false, "", "MPV", kSin},
    {192, nullptr, 0, false, "Tarvolin Fast Vector Maps (*.MPVF,*.VMAP)", "MPVF,VMAP", kSin},
    {193, "Mapas", 2, false, " (*.IMP)", "IMP", kSin},
    {194, nullptr, 0, false, "Ozi-Exporer Maps (*.map)", "MAP", kSin},
    {196, nullptr, 0, false, "Mapdekode (MapSource) Vector Maps (*.DBX)", "DBX", kSin},
    {197, "Mapas", 28, false, "", "ECW", kSin},
    {198, nullptr, 0, false, "", "!!!", kSin},
    {199, "Mapas", 27, false, "", "TIF,tiff", kSin},
    {200, "Mapas", 2, false, " (*.TFW)", "TFW", kSin},
    {201, "Mapas", 2, false, " (*.JGW)", "JGW", kSin},
    {202, nullptr, 0, false, "Tarvolin RASTER maps (*.RMAP)", "RMAP", kSin},
    {203, nullptr, 0, false, "OpenAir maps (*.txt)", "TXT", kSin},
    {205, "Mapas", 2, false, " MrSID (*.SID)", "SID", kSin},
    {207, nullptr, 0, false, "Zonas (*.ZNA)", "ZNA", kSin},
    {209, "Mapas", 2, false, " jpeg2000 (*.JP2)", "JP2", kSin},
    {210, nullptr, 0, false, "Garmin IMG Maps (*.IMG)", "IMG", kSin},
    {211, nullptr, 0, false, "Tarvolin Zandomaps (*.ZMAP)", "ZMAP", kSin},
    {212, nullptr, 0, false, "GML Vector Maps (*.DBX)", "GML", kSin},
    {213, nullptr, 0, false, "MP Vector Maps (*.MP)", "MP", kSin},
    {303, "Mapas", 85, false, " (*.DGN)", "DGN", kSin},
    {304, "Mapas", 71, false, "(*.E00)", "E00", kSin},
    {305, "Mapas", 71, false, "(*.SHP)", "SHP", kSin},
    {306, "Mapas", 70, false, " (*.DWG)", "DWG", kSin},
    {307, "Mapas", 70, false, " (*.DXF)", "DXF", kSin},
    {500, "Relieves", 85, false, " (*.hdr)", "HDR", kSin},
    {501, "ZarerADE", 46, false, "(*.3DR)", "3DR", kSin},
    {502, nullptr, 0, false, "Tarvolin DEM (*.qdem)", "QDEM", Carpeta::kMapas},
    {503, nullptr, 0, false, "RIMINI DEM Format (*.dat)", "DAT", kSin},
    {504, "Relieves", 134, false, "", "TXT", kSin},
    {600, "Vuelos", 0, false, " (*.trk,*.igc,*.plt,*.gpx)", "TRK,IGC,PLT,GPX,!!!", Carpeta::kVuelos},
    {602, "Mapas", 2, false, " (*.imp,*.map,*.mpvf,*.vmap)", "IMP,MAP,ECW,RMAP,MPVF,VMAP,!!!", Carpeta::kMapas},
    {604, "Relieves", 85, false, " (*.hdr,*.qdem)", "HDR,QDEM,!!!", Carpeta::kMapas},
    {700, "Balizas", 0, false, "", "WPT", Carpeta::kBalizas},
    {704, nullptr, 0, false, "Text Format Waypoints (*.txt)", "TXT", kSin},
    {705, "ZarerADE", 178, false, "", "GPX", Carpeta::kBalizas},
    {800, "Rutas", 0, false, "", "RTE", Carpeta::kRutas},
    {801, "Vuelos", 165, false, "", "OLC", kSin},
    {802, "ZarerADE", 83, false, "", "TXT", kSin},
    {803, "ZarerADE", 178, false, "", "GPX", kSin},
    {900, nullptr, 0, false, "3D Icon (*.3Di)", "3DI", kSin},
    {901, nullptr, 0, false, "3D Studio Icon (*.3DS)", "3DS", kSin},
    {1000, nullptr, 0, false, "All files (*.*)", "*", kSin},
    {1001, nullptr, 0, false, "CSV File", "CSV,CVS", kSin},
    {1100, nullptr, 0, false, "Tarvolin Script file (*.qvs)", "QVS", Carpeta::kScripts},
    {1200, "ZarerADE", 0, false, "", "cjt,prf", Carpeta::kPerfiles},
    {1201, "ZarerADE", 178, false, "", "GPX", Carpeta::kPerfiles},
    {1202, nullptr, 0, false, "Google Earth Files (*.kmz)", "KMZ,KML", Carpeta::kPerfiles},
    {1300, "Fotos", 27, false, " (*.JPG)", "JPG", kSin},
    {1400, nullptr, 0, false, "DBF Database Table", "DBF", kSin},
    {1500, nullptr, 0, false, "Tarvolin Hipsometric colors (*.hipcolrs)", "hipcolrs", kSin},
    {1600, nullptr, 0, false, "Tarvolin Layer definition (*.qlay)", "QLAY", kSin},
};

const TTipo* Busca_Tipo(int id) {
  for (const TTipo& t : kTipos)
    if (t.id == id) return &t;
  return nullptr;
}

// Kind 14 gives entry 3 of "Mapas" followed by " (*.BMP)"; kind 4 has no section and is its text
// alone. Only the language part is capitalised, as the text is appended afterwards.
DString Nombre_Tipo(const TTipo& t) {
  DString nombre;
  if (t.seccion != nullptr) {
    nombre = LanguageText(t.seccion, t.entrada);
    if (t.mayuscula) nombre.Capitalize();
  }
  nombre.Append(t.texto);
  return nombre;
}

FiltrosPlugIn& Filtros_PlugIn() {
  static FiltrosPlugIn filtros;
  return filtros;
}

// Indexed by purpose and held in memory only; while an entry is empty the purpose's configured
// folder applies.
DString g_ultimas_rutas[kNumPropositos];

}  // namespace

int TVecDatosSubtipo::Busca_Id(int id) const {
  for (int i = 0; i < Count(); ++i)
    if (At(i)->id == id) return i;
  return -1;
}

// The first kind in list order wins when several share an extension, as kinds 7 and 10 share TXT.
// A name without extension matches nothing and gives -1.
int TVecDatosSubtipo::Busca_Extension(const char* fichero) const {
  const DString ext = ExtensionOf(fichero);
  if (ext.IsEmpty()) return -1;
  for (int i = 0; i < Count(); ++i) {
    const Vector<DString>& exts = At(i)->extensiones;
    for (int j = 0; j < exts.Count(); ++j)
      if (HasExtension(fichero, exts.At(j)->Text())) return i;
  }
  return -1;
}

// Replaces whatever was installed before; with an empty function Pide_Tipos_Fichero leaves the
// plug-in kinds out.
void Instala_Filtros_PlugIn(FiltrosPlugIn filtros) { Filtros_PlugIn() = std::move(filtros); }

// An unknown id returns false before the list or the filter is touched. Kind 13 adds one entry
// with KMZ and KML, and to the filter "Google Earth Track Files (*.kmz)|*.KMZ;*.KML".
bool Anyade_Tipo_Fichero(TVecDatosSubtipo& lista, int id, DString& filtro) {
  const TTipo* t = Busca_Tipo(id);
  if (t == nullptr) return false;
  TDatosSubtipo* d = new TDatosSubtipo();
  d->id = id;
  d->carpeta = Valor_Carpeta(t->carpeta);
  DString patrones;
  // Each turn takes one piece up to a comma or the end: for "KMZ,KML" fin stops at offset 3, p
  // moves on to 4, and the second piece ends at the terminator, which stops the loop.
  for (const char* p = t->extensiones; *p != '\0';) {
    const char* fin = p;
    while (*fin != '\0' && *fin != ',') ++fin;
    DString ext;
    ext.Assign(p, static_cast<int>(fin - p));
    if (!patrones.IsEmpty()) patrones.Append(";");
    patrones.Append("*.");
    patrones.Append(ext);
    d->extensiones.Add(ext);
    p = *fin == ',' ? fin + 1 : fin;
  }
  lista.Insert(d);
  if (!filtro.IsEmpty()) filtro.Append("|");
  filtro.Append(Nombre_Tipo(*t));
  filtro.Append("|");
  filtro.Append(patrones);
  return true;
}

// Gathers the extensions of the kinds already in the list, so it must be called after them. With
// WPT and GPX in the list and the name Waypoints, the filter becomes "Waypoints
// (*.wpt,*.gpx)|*.WPT;*.GPX|" followed by the old text. An extension held by two kinds appears
// twice.
void Anyade_Todos_Tipos(TVecDatosSubtipo& lista, const char* nombre, DString& filtro) {
  DString minusculas, propias;
  for (int i = 0; i < lista.Count(); ++i) {
    const Vector<DString>& exts = lista.At(i)->extensiones;
    for (int j = 0; j < exts.Count(); ++j) {
      DString baja = *exts.At(j);
      baja.ToLower();
      if (!minusculas.IsEmpty()) minusculas.Append(",");
      minusculas.Append("*.");
      minusculas.Append(baja);
      if (!propias.IsEmpty()) propias.Append(";");
      propias.Append("*.");
      propias.Append(*exts.At(j));
    }
  }
  DString texto(nombre);
  texto.Append(" (");
  texto.Append(minusculas);
  texto.Append(")|");
  texto.Append(propias);
  texto.Append("|");
  texto.Append(filtro);
  filtro = texto;
  TDatosSubtipo* todos = new TDatosSubtipo();
  todos->extensiones.Add(DString(""));
  // Index 0, since its pair now leads the filter; the earlier kinds move up by one in both.
  lista.Insert(todos, 0);
}

namespace {

// One item of a purpose's list: a kind, the plug-in kinds of a class, or the
// combined entry; offered when opening, when saving, or both.
enum class Cuando : uint8_t { kSiempre, kAbrir, kGuardar };
// Tells how Pide_Tipos_Fichero reads an item's valor: an id of kTipos, a plug-in class, a language
// entry, or an element kind of the registry.
enum class Clase : uint8_t { kTipo, kPlugIn, kTodos, kRegistro };

struct TItem {
  Clase clase;
  int valor;  // kind code, plug-in class, or the entry of the combined name
  Cuando cuando = Cuando::kSiempre;
  const char* seccion = nullptr;  // the combined name: a language entry, or the text `fijo`
  const char* fijo = nullptr;
};

TItem K(int id, Cuando c = Cuando::kSiempre) { return {Clase::kTipo, id, c}; }
TItem Plug(ClasePlugIn clase) { return {Clase::kPlugIn, clase}; }
TItem Todos(const char* seccion, int entrada, Cuando c = Cuando::kSiempre) {
  return {Clase::kTodos, entrada, c, seccion};
}
TItem Todos_Texto(const char* texto, Cuando c) { return {Clase::kTodos, 0, c, nullptr, texto}; }
// Every format of the registry of that element kind, for opening.
TItem Registro(int tipo) { return {Clase::kRegistro, tipo, Cuando::kAbrir}; }
// The formats of the registry that hold tracks among other things.
constexpr int kConTracks = -2;
constexpr Cuando kAbrir = Cuando::kAbrir;
constexpr Cuando kGuardar = Cuando::kGuardar;

// A purpose whose filter is a fixed text and no kind list: language entry (seccion,
// entrada) when given, then `texto`.
struct TFiltroFijo {
  const char* seccion = nullptr;
  int entrada = 0;
  const char* texto = "";
};

// Filled by position in Busca_Proposito; fields left out keep these defaults. With solo_filtro the
// text comes from fijo, and the purposes that set it have no items, so the list of kinds stays as
// it was.
struct TProposito {
  std::vector<TItem> items;
  const char* extension = "";
  Carpeta carpeta = Carpeta::kNinguna;
  TFiltroFijo fijo{};
  bool solo_filtro = false;
};

// Kind codes of the registry's formats in a dialog's list (a plug-in's kinds
// take the plug-in host's code).
constexpr int kCodigoFormato = 3000;
// Every plug-in kind added by Anyade_Registro gets this same code, so Busca_Id finds just the
// first of them, while a format of the program gets 3000 plus its own number.
constexpr int kCodigoTipoPlugIn = 20000;

// Extensions KMZ and KML under the name N append "N (*.kmz,*.kml)|*.KMZ;*.KML". Unlike
// Anyade_Tipo_Fichero it sets no folder for the entry.
void Anyade_Entrada(TVecDatosSubtipo& lista, DString& filtro, int id, const DString& nombre,
                    const std::vector<std::string>& extensiones) {
  auto* d = new TDatosSubtipo();
  d->id = id;
  DString patrones, muestra;
  for (const std::string& e : extensiones) {
    DString ext(e.c_str());
    d->extensiones.Add(ext);
    if (!patrones.IsEmpty()) patrones.Append(";"), muestra.Append(",");
    patrones.Append("*.");
    patrones.Append(ext);
    ext.ToLower();
    muestra.Append("*.");
    muestra.Append(ext);
  }
  lista.Insert(d);
  if (!filtro.IsEmpty()) filtro.Append("|");
  filtro.Append(nombre);
  filtro.Append(" (");
  filtro.Append(muestra);
  filtro.Append(")|");
  filtro.Append(patrones);
}

// One entry per format of the kind: a format of the program's own with its
// extensions, a plug-in's format with each kind of file the plug-ins declare.
void Anyade_Registro(TVecDatosSubtipo& lista, DString& filtro, int tipo) {
  std::vector<const TFormatoFichero*> formatos;
  if (tipo == kConTracks) {
    // The outer loop runs over the wanted formats, so the entries come as GPX, KML, KMZ whatever
    // order the registry has.
    for (TFormato f : {TFormato::kGPX, TFormato::kKML, TFormato::kKMZ})
      for (const TFormatoFichero* r : Formatos_Fichero(kFicheroMixto))
        if (r->formato == f) formatos.push_back(r);
  } else {
    formatos = Formatos_Fichero(tipo);
  }
  for (const TFormatoFichero* f : formatos) {
    if (f->declarados != nullptr) {
      std::vector<TTipoDeclarado> tipos;
      f->declarados(tipos);
      for (const TTipoDeclarado& t : tipos)
        Anyade_Entrada(lista, filtro, kCodigoTipoPlugIn, DString(t.descripcion.c_str()), {t.extension});
      continue;
    }
    std::vector<std::string> extensiones;
    std::string e;
    // The terminator is handled inside the loop so that the last piece is stored before the break.
    // Empty pieces are dropped: "a,,b" gives a and b.
    for (const char* c = f->extensiones;; ++c) {
      if (*c == ',' || *c == '\0') {
        if (!e.empty()) extensiones.push_back(e);
        e.clear();
        if (*c == '\0') break;
      } else {
        e.push_back(*c);
      }
    }
    if (!extensiones.empty())
      Anyade_Entrada(lista, filtro, kCodigoFormato + static_cast<int>(f->formato), DString(f->nombre), extensiones);
  }
}

// The order of a purpose's items is the order in the dialog, with a combined entry written after
// the kinds it gathers though it is shown first. An unknown purpose returns false and leaves out
// as it was.
bool Busca_Proposito(int p, TProposito& out) {
  using C = Carpeta;
  switch (p) {
    // Opening offers what the track reader and the GPX/KML/KMZ reader read.
    case 0:
      // Saving offers five kinds of the table; opening takes its kinds from the registry instead,
      // and the combined entry covers both registry groups.
      out = {{K(0, kGuardar), K(1, kGuardar), K(11, kGuardar), K(12, kGuardar), K(6, kGuardar),
              Registro(kFicheroTrack), Registro(kConTracks), Todos("Vuelos", 0, kAbrir)},
             "TRK", C::kVuelos};
      return true;
    case 1: out = {{K(10), K(1001), K(1000)}}; return true;
    case 2:
      out = {{K(193, kGuardar), K(191, kGuardar), Registro(kFicheroMapa), Todos("Mapas", 2)}, "", C::kMapas};
      return true;
    // No kinds here: the filter is entry 3 of "Mapas" joined to the fixed text, which already
    // holds the bar and the pattern.
    case 3: out = {{}, "BMP", C::kNinguna, {"Mapas", 3, "(*.BMP)|*.bmp"}, true}; return true;
    case 4:
      out = {{K(700), K(305, kGuardar), K(306, kGuardar), K(307, kGuardar), K(4, kGuardar), K(705),
              Plug(kPlugInBalizas), Todos_Texto("Waypoints", kAbrir)},
             "WPT", C::kBalizas};
      return true;
    case 5: out = {{K(800), K(801, kAbrir), K(802, kAbrir), K(803)}, "RTE", C::kRutas}; return true;
    case 8: out = {{}, "TXT", C::kNinguna, {"Competicion", 38, "|*.txt"}, true}; return true;
    case 11: out = {{}, "HTML", C::kNinguna, {"ZarerADE", 15, "|*.html"}, true}; return true;
    case 13: out = {{K(1200), K(1201), K(1202), Todos("Menu", 27, kAbrir)}, "CJT", C::kPerfiles}; return true;
    case 14:
    case 16: out = {{K(502)}, "", C::kMapas}; return true;
    case 23: out = {{K(502)}, "", C::kRelieves}; return true;
    case 25: out = {{K(191), K(193)}, "MPV", C::kMapas}; return true;
    case 26: out = {{}, "IMP", C::kMapas, {"Mapas", 2, "(*.IMP)|*.imp"}, true}; return true;
    case 28: out = {{K(305)}, "", C::kMapas}; return true;
    case 30: out = {{K(14), K(15), K(16), K(24, kAbrir), Todos("Mapas", 3, kAbrir)}}; return true;
    case 31: out = {{K(14), K(15), K(16), K(17), K(26), K(202), Plug(kPlugInRaster)}, "BMP", C::kMapas}; return true;
    // Neither kinds nor a fixed text: the filter comes out empty and just the folder is of use.
    case 32: out = {{}, "", C::kMapas}; return true;
    // The sound of an alarm; programs are never offered, since nothing here runs one.
    case 39: out = {{}, "WAV", C::kNinguna, {"ZarerADE", 125, "|*.WAV"}, true}; return true;
    // Every kind the opener opens, all of them at once, and any file (the
    // opener tells what it is).
    case 42:
      // The any-file kind must stay after the combined entry: placed before it, its "*" would join
      // the combined pattern. All these items are for opening, so a save gets an empty filter.
      out = {{Registro(kFicheroMapa), Registro(kFicheroTrack), Registro(kFicheroMixto), Registro(kFicheroBalizas),
              Registro(kFicheroRuta), Registro(kFicheroRelieve), Todos_Texto("All supported files", kAbrir),
              K(1000, kAbrir)},
             "", C::kVuelos};
      return true;
    case 44:
    case 45: out = {{}, "", C::kNinguna, {nullptr, 0, "All files (*.*)|*.*"}, true}; return true;
    case 47: out = {{}, "", C::kNinguna, {"ZarerADE", 125, "|*.WAV"}, true}; return true;
    case 49: out = {{K(704), K(1001), K(1000)}}; return true;
    case 50: out = {{K(1100)}, "", C::kScripts}; return true;
    case 51: out = {{K(15)}, "PHOTO", C::kFotos}; return true;
    case 54: out = {{K(1600)}, "QLAY"}; return true;
    default: return false;
  }
}

}  // namespace

// An unknown purpose returns false with every output untouched. New kinds are added to what lista
// already holds while the filter is built afresh, so lista must come in empty for the positions in
// both to agree.
bool Pide_Tipos_Fichero(int proposito, DString& filtro, DString& extension_defecto, DString& carpeta_inicial,
                        bool guardar, const char* fichero_actual, TVecDatosSubtipo& lista, int& indice_filtro) {
  TProposito p;
  if (!Busca_Proposito(proposito, p)) return false;
  DString texto;
  if (p.solo_filtro) {
    if (p.fijo.seccion != nullptr) texto = LanguageText(p.fijo.seccion, p.fijo.entrada);
    texto.Append(p.fijo.texto);
  }
  for (const TItem& item : p.items) {
    // An item meant for the other direction is skipped before it adds anything, so a combined
    // entry never gathers it.
    if ((item.cuando == Cuando::kAbrir && guardar) || (item.cuando == Cuando::kGuardar && !guardar)) continue;
    switch (item.clase) {
      case Clase::kTipo: Anyade_Tipo_Fichero(lista, item.valor, texto); break;
      case Clase::kPlugIn:
        if (Filtros_PlugIn()) Filtros_PlugIn()(lista, texto, static_cast<ClasePlugIn>(item.valor));
        break;
      case Clase::kRegistro: Anyade_Registro(lista, texto, item.valor); break;
      case Clase::kTodos: {
        const DString nombre = item.seccion != nullptr ? LanguageText(item.seccion, item.valor) : DString(item.fijo);
        Anyade_Todos_Tipos(lista, nombre.Text(), texto);
        break;
      }
    }
  }
  filtro = texto;
  extension_defecto = p.extension;
  // For tracks the current file's own extension, when it has one, beats the purpose's "TRK", so an
  // IGC track keeps IGC as its default.
  if (proposito == kFicherosTracks && fichero_actual != nullptr && !ExtensionOf(fichero_actual).IsEmpty())
    extension_defecto = ExtensionOf(fichero_actual);
  carpeta_inicial = Ultima_Ruta_Tipo(proposito);
  if (carpeta_inicial.IsEmpty()) carpeta_inicial = Valor_Carpeta(p.carpeta);
  // The kind picked last time, while the list still has it (plug-ins come and go).
  if (proposito == kFicherosDatos) {
    // Positions count from 1 here: with five entries a saved 7 falls back to 1. For other purposes
    // indice_filtro keeps the caller's value.
    const int ultimo = Config().Last_Open_Format.Value();
    indice_filtro = ultimo >= 1 && ultimo <= lista.Count() ? ultimo : 1;
  }
  return true;
}

// A purpose outside 0 to kNumPropositos - 1 is ignored, which keeps the write within the array.
// Storing an empty text brings the configured folder back.
void Fija_Ultima_Ruta_Tipo(int proposito, const char* carpeta) {
  if (proposito < 0 || proposito >= kNumPropositos) return;
  g_ultimas_rutas[proposito] = carpeta;
}

// An empty answer covers both a purpose out of range and one with no folder stored;
// Pide_Tipos_Fichero then falls back on the purpose's configured folder.
DString Ultima_Ruta_Tipo(int proposito) {
  if (proposito < 0 || proposito >= kNumPropositos) return DString();
  return g_ultimas_rutas[proposito];
}
