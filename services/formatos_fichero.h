#pragma once
// The file formats the program reads: one registry for every reader and every
// place that offers or tells files apart. Each row names a format, the element
// kind its files give, the extensions it owns and, where the format has one, a
// cheap check of its first bytes. A reader asks which format a file is and
// takes its own branch for it (a track's reader reads the TRK, PLT, GPX and IGC
// rows, a map's the definition, OziExplorer, package, tiled and vector rows);
// the open dialogs list the rows of the kinds they open, the opener refuses a
// file no row takes, the recent-file list keeps what a row opens.
//
// The formats of the loaded plug-ins are known only once they are loaded: the
// plug-in host registers them (Registra_Formato) with a check of the file name
// instead of fixed extensions, after the rows of the program's own formats.
//
// Refusing code is not done here: the opener (app/registro_formatos.h) does it
// before it asks this registry.
//
// Threads: registration happens at start-up, before files are opened; the
// lookups may then run on any thread.
#include <string>
#include <string_view>
#include <vector>

// Element kind codes of files (FileKindFromExtension).
enum TipoFicheroElemento : int {
  kFicheroDesconocido = -1,
  kFicheroTrack = 0,
  kFicheroRuta = 1,
  kFicheroBalizas = 3,
  kFicheroRelieve = 6,
  kFicheroMapa = 8,
  kFicheroZona = 10,
  kFicheroPolar = 13,
  kFicheroMixto = 19,  // workspaces and files of several kinds (GPX, KML)
  kFicheroGrupo = 35,
  kFicheroFoto = 36,
  kFicheroVideo = 37,
  kFicheroImagen = 38,  // a picture read as a map's image, not opened on its own
};

// Which format a row is: the branch its reader takes.
enum class TFormato : int {
  kDefinicionMapa,    // IMP: the program's own map definition
  kMapaOzi,           // MAP: an OziExplorer calibration file
  kPaqueteMapa,       // ZMAP: a package whose main map is its member "mainfile.imp"
  kRasterTeselado,    // RMAP: a tiled raster with its calibration embedded
  kMapaVectorial,     // MPV, DBX, GML: the program's vector maps
  kMapaVectorialRapido,  // MPVF, VMAP
  kBalizasWPT,        // WPT, MRK, MMK: waypoint files (the program's and OziExplorer's)
  kRuta,              // RTE
  kEspacioTrabajo,    // PRF, CJT
  kGPX,
  kKML,
  kKMZ,
  kTrackTRK,          // TRK, PLE
  kTrackIGC,          // IGC, IGZ (gzip)
  kTrackPLT,          // OziExplorer track
  kTrackSentencias,   // NMEA, LOG: a receiver's sentence log
  kTrackAPRS,
  kZona,
  kRelieve3DR,
  kRelieveHDR,
  kRelieveDAT,
  kRelieveQDEM,       // tiled elevation model, also an image of a map
  kFoto,
  kVideo,
  kGrupoMapas,
  kPolar,
  kImagenBMP,
  kImagenGIF,
  // Formats of loaded plug-ins, recognised by the plug-in's own check.
  kPlugInCalibracion,  // an image a plug-in calibrates: a map
  kPlugInVectorial,    // a plug-in's vector map (shapefiles): a map
  kPlugInBalizas,
  kPlugInTrack,
  kPlugInRelieve,
  kPlugInImagen,       // an image a plug-in decodes
};

// A kind of file a plug-in declares: its description and its extension.
struct TTipoDeclarado {
  std::string descripcion;
  std::string extension;  // without the dot
};

// One format the program reads.
struct TFormatoFichero {
  TFormato formato;
  const char* nombre;        // for the open dialogs and messages ("IGC flight log")
  int tipo;                  // element kind of the file (TipoFicheroElemento codes)
  const char* extensiones;   // upper case, separated by ','; empty for a plug-in's format
  // Whether the first bytes of a file of one of those extensions are this
  // format's (null: the extension decides alone). Given at most kBytesCabecera.
  bool (*cabecera)(std::string_view bytes) = nullptr;
  // A plug-in's format: whether a loaded plug-in reads the file, by its name.
  bool (*admite)(const char* path) = nullptr;
  // A plug-in's format: the kinds of file the loaded plug-ins declare for it,
  // which the open dialogs list one by one.
  void (*declarados)(std::vector<TTipoDeclarado>& tipos) = nullptr;
};

// How many bytes of a file the checks look at.
inline constexpr int kBytesCabecera = 512;
// The first bytes of a text past a UTF-8 byte order mark and leading blanks,
// where the checks of text formats look.
std::string_view Sin_Blancos(std::string_view bytes);

// Adds a format after the others (a plug-in's); a second registration of the
// same TFormato replaces the first.
void Registra_Formato(const TFormatoFichero& formato);

// The format of a file by its name alone (no file access): the first row that
// lists its extension (any case) or whose check takes it; null when none.
const TFormatoFichero* Formato_Fichero(const char* path);
// The same among the rows of one element kind.
const TFormatoFichero* Formato_Fichero(const char* path, int tipo);
// Whether the file is of that format by its name.
bool Es_Formato(const char* path, TFormato formato);

// Every row of one kind (-1: every row), in registry order.
std::vector<const TFormatoFichero*> Formatos_Fichero(int tipo);

// Whether the element kind opens on its own (a map, a track, a route,
// waypoints, an elevation model, a workspace or GPX/KML/KMZ file): what the
// open dialogs and the recent-file lists offer.
bool Tipo_Se_Abre(int tipo);

// Whether the file is an image a map may show (a picture the program or a
// plug-in decodes, a tiled raster or elevation model).
bool Es_Imagen_Mapa(const char* path);
