#include "services/formatos_fichero.h"

#include <deque>
#include <mutex>

#include "core/filenames.h"

std::string_view Sin_Blancos(std::string_view b) {
  if (b.substr(0, 3) == "\xEF\xBB\xBF") b.remove_prefix(3);
  while (!b.empty() && (b[0] == ' ' || b[0] == '\t' || b[0] == '\r' || b[0] == '\n')) b.remove_prefix(1);
  return b;
}

namespace {

// GPX and KML are XML: the first thing past a byte order mark is a tag.
bool Cabecera_XML(std::string_view b) { return Sin_Blancos(b).substr(0, 1) == "<"; }
// KMZ is a zip archive.
bool Cabecera_Zip(std::string_view b) { return b.substr(0, 4) == std::string_view("PK\x03\x04", 4); }

using F = TFormato;

// The program's own readers. The first row listing an extension decides; the
// order is the one the file kinds always had. Other programs' track formats
// that nothing here reads (CMP, FLG, FPT, HRM) have no row: they are not
// offered and then refused.
const TFormatoFichero kPropios[] = {
    {F::kDefinicionMapa, "Map definition", kFicheroMapa, "IMP"},
    {F::kMapaOzi, "OziExplorer map", kFicheroMapa, "MAP"},
    {F::kPaqueteMapa, "Map package", kFicheroMapa, "ZMAP"},
    {F::kRasterTeselado, "Tiled raster map", kFicheroMapa, "RMAP"},
    {F::kMapaVectorial, "Vector map", kFicheroMapa, "MPV,DBX,GML"},
    {F::kMapaVectorialRapido, "Fast vector map", kFicheroMapa, "MPVF,VMAP"},
    {F::kBalizasWPT, "Waypoint file", kFicheroBalizas, "WPT,MRK,MMK"},
    {F::kRuta, "Route", kFicheroRuta, "RTE"},
    {F::kEspacioTrabajo, "Workspace", kFicheroMixto, "PRF,CJT"},
    {F::kGPX, "GPX file", kFicheroMixto, "GPX", Cabecera_XML},
    {F::kKML, "KML file", kFicheroMixto, "KML", Cabecera_XML},
    {F::kKMZ, "KMZ file", kFicheroMixto, "KMZ", Cabecera_Zip},
    {F::kTrackTRK, "Track", kFicheroTrack, "TRK,PLE"},
    {F::kTrackIGC, "IGC flight log", kFicheroTrack, "IGC,IGZ"},
    {F::kTrackPLT, "OziExplorer track", kFicheroTrack, "PLT"},
    {F::kTrackSentencias, "NMEA log", kFicheroTrack, "NMEA,LOG"},
    {F::kTrackAPRS, "APRS log", kFicheroTrack, "APRS"},
    {F::kZona, "Zone", kFicheroZona, "ZNA"},
    {F::kRelieve3DR, "3D relief", kFicheroRelieve, "3DR"},
    {F::kRelieveHDR, "Elevation model with a header", kFicheroRelieve, "HDR"},
    {F::kRelieveDAT, "RIMINI elevation model", kFicheroRelieve, "DAT"},
    {F::kRelieveQDEM, "Tiled elevation model", kFicheroRelieve, "QDEM"},
    {F::kFoto, "Photo", kFicheroFoto, "JPG"},
    {F::kVideo, "Video", kFicheroVideo, "AVI,WMV,MPG,MPEG,ASF,VOB"},
    {F::kGrupoMapas, "Map group", kFicheroGrupo, "FGRP"},
    {F::kPolar, "Polar", kFicheroPolar, "POL"},
    {F::kImagenBMP, "BMP image", kFicheroImagen, "BMP"},
    {F::kImagenGIF, "GIF image", kFicheroImagen, "GIF"},
};

struct TRegistro {
  std::mutex cerrojo;
  std::deque<TFormatoFichero> registrados;  // the plug-ins', after the program's own (never moved once added)
};

TRegistro& Registro() {
  static TRegistro r;
  return r;
}

bool Toma(const TFormatoFichero& f, const char* path) {
  if (f.extensiones != nullptr && *f.extensiones != '\0' && HasExtensionIn(path, f.extensiones)) return true;
  return f.admite != nullptr && f.admite(path);
}

// The rows in order; plug-in rows are copied out under the lock, so a lookup
// never holds it while a plug-in's check runs.
std::vector<const TFormatoFichero*> Todos() {
  std::vector<const TFormatoFichero*> r;
  for (const TFormatoFichero& f : kPropios) r.push_back(&f);
  TRegistro& reg = Registro();
  std::lock_guard<std::mutex> l(reg.cerrojo);
  for (const TFormatoFichero& f : reg.registrados) r.push_back(&f);
  return r;
}

}  // namespace

void Registra_Formato(const TFormatoFichero& formato) {
  TRegistro& reg = Registro();
  std::lock_guard<std::mutex> l(reg.cerrojo);
  for (TFormatoFichero& f : reg.registrados)
    if (f.formato == formato.formato) {
      f = formato;
      return;
    }
  reg.registrados.push_back(formato);
}

const TFormatoFichero* Formato_Fichero(const char* path) { return Formato_Fichero(path, kFicheroDesconocido); }

const TFormatoFichero* Formato_Fichero(const char* path, int tipo) {
  if (path == nullptr || *path == '\0') return nullptr;
  for (const TFormatoFichero* f : Todos())
    if ((tipo == kFicheroDesconocido || f->tipo == tipo) && Toma(*f, path)) return f;
  return nullptr;
}

bool Es_Formato(const char* path, TFormato formato) {
  if (path == nullptr) return false;
  for (const TFormatoFichero* f : Todos())
    if (f->formato == formato) return Toma(*f, path);
  return false;
}

std::vector<const TFormatoFichero*> Formatos_Fichero(int tipo) {
  std::vector<const TFormatoFichero*> r;
  for (const TFormatoFichero* f : Todos())
    if (tipo == kFicheroDesconocido || f->tipo == tipo) r.push_back(f);
  return r;
}

bool Tipo_Se_Abre(int tipo) {
  switch (tipo) {
    case kFicheroTrack:
    case kFicheroRuta:
    case kFicheroBalizas:
    case kFicheroRelieve:
    case kFicheroMapa:
    case kFicheroMixto: return true;
    default: return false;
  }
}

bool Es_Imagen_Mapa(const char* path) {
  return Formato_Fichero(path, kFicheroImagen) != nullptr || Es_Formato(path, TFormato::kRasterTeselado) ||
         Es_Formato(path, TFormato::kRelieveQDEM);
}
