/*
 * Maps an element's kind number to the number of the file dialog that serves it, several kinds
 * sharing one, and passes the question of a file's kind on to the format registry.
 */
#include "ui/tipo_fichero_elemento.h"

#include "core/filenames.h"
#include "elements/elemento_gps.h"

int FileKindFromExtension(const char* path) { return Tipo_Por_Extension(path); }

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
    // The name's extension decides here: "a.3dr" gives 15, another extension 16.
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
