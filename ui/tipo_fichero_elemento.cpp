#include "ui/tipo_fichero_elemento.h"

#include <cstring>
#include <initializer_list>

#include "core/filenames.h"
#include "elements/elemento_gps.h"
#include "services/config.h"
#include "vector/lista_plugins.h"

namespace {

bool Es_Una_De(const DString& ext, std::initializer_list<const char*> lista) {
  for (const char* e : lista)
    if (std::strcmp(ext.Text(), e) == 0) return true;
  return false;
}

}  // namespace

int FileKindFromExtension(const char* path) {
  DString ext = ExtensionOf(path);
  ext.ToUpper(true);
  const TListaMapasPlugIn& plugins = ListaPlugIns();
  if (Es_Una_De(ext, {"IMP", "MAP", "TIF", "ECW", "MPV", "MPR", "SID", "KAP", "GEO", "DBX", "MPVF", "RMAP", "JP2",
                      "ZMAP", "GML", "VMAP"}) ||
      plugins.Admite_Calibracion(path))
    return kFicheroMapa;
  if (Es_Una_De(ext, {"WPT", "MRK", "UPT", "LOC"}) || plugins.Admite_Wpts(path)) return kFicheroBalizas;
  if (Es_Una_De(ext, {"RTE"})) return kFicheroRuta;
  if (Es_Una_De(ext, {"PRF", "CJT", "GPX", "KMZ", "KML"})) return kFicheroMixto;
  if (Es_Una_De(ext, {"TRK", "IGC", "PLT", "CMP", "FLG", "FPT", "HRM", "NMEA", "LOG", "IGZ", "APRS"}) ||
      plugins.Admite_Track(path))
    return kFicheroTrack;
  if (Es_Una_De(ext, {"ZNA"})) return kFicheroZona;
  if (Es_Una_De(ext, {"3DR", "HDR", "DAT", "QDEM"}) || plugins.Admite_DEM(path)) return kFicheroRelieve;
  if (Es_Una_De(ext, {"JPG"})) return kFicheroFoto;
  if (Es_Una_De(ext, {"AVI", "WMV", "MPG", "MPEG", "ASF", "VOB"})) return kFicheroVideo;
  if (Es_Una_De(ext, {"FGRP"})) return kFicheroGrupo;
  if (Es_Una_De(ext, {"POL"})) return kFicheroPolar;
  return kFicheroDesconocido;
}

int Tipo_Dialogo_Elemento(TElementoGPS* elemento) {
  if (elemento == nullptr) return -1;
  switch (elemento->Tipo()) {
    case 0: return 0;
    case 1: return 5;
    case 2:
    case 4:
    case 7:
    case 9:
    case 39: return 50;
    case 3: return 4;
    case 5: return 20;
    case 6: return HasExtension(elemento->Nombre().Text(), "3dr") ? 15 : 16;
    case 8: return HasExtension(elemento->Nombre().Text(), "mpv") ? 25 : 2;
    case 10: return 21;
    case 11: return 7;
    case 13: return 34;
    case 15: return 37;
    case 20: return 25;
    case 23: return 16;
    case 31: return 54;
    case 36: return 51;
    default: return -1;
  }
}

void Anyade_Fichero_Reciente(const char* path) {
  TConfig& config = Config();
  config.AddRecentFile(path);
  switch (FileKindFromExtension(path)) {
    case kFicheroTrack: config.Recent_Tracks.AddFirst(path); break;
    case kFicheroRuta: config.Recent_Rtes.AddFirst(path); break;
    case kFicheroBalizas: config.Recent_Wpts.AddFirst(path); break;
    case kFicheroRelieve: config.Recent_Dems.AddFirst(path); break;
    case kFicheroMapa: config.Recent_Maps.AddFirst(path); break;
    default: break;
  }
}
