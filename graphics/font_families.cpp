/*
 * Asks fontconfig for all fonts through an empty pattern, fetching just their family names, and
 * gathers these without repeats; if a fontconfig call fails, the list is empty.
 */
#include "graphics/font_families.h"

#include <fontconfig/fontconfig.h>

#include <unordered_set>

std::vector<std::string> Font_Families() {
  std::vector<std::string> familias;
  FcPattern* patron = FcPatternCreate();
  FcObjectSet* objetos = FcObjectSetBuild(FC_FAMILY, static_cast<char*>(nullptr));
  FcFontSet* fuentes = patron != nullptr && objetos != nullptr ? FcFontList(nullptr, patron, objetos) : nullptr;
  if (fuentes != nullptr) {
    std::unordered_set<std::string> vistas;
    for (int i = 0; i < fuentes->nfont; ++i) {
      FcChar8* nombre = nullptr;
      for (int n = 0; FcPatternGetString(fuentes->fonts[i], FC_FAMILY, n, &nombre) == FcResultMatch; ++n) {
        std::string familia(reinterpret_cast<const char*>(nombre));
        // The set decides whether a name is new, the vector keeps the order: a family shared by
        // regular and bold files stays at its first place.
        if (vistas.insert(familia).second) familias.push_back(std::move(familia));
      }
    }
    FcFontSetDestroy(fuentes);
  }
  if (objetos != nullptr) FcObjectSetDestroy(objetos);
  if (patron != nullptr) FcPatternDestroy(patron);
  return familias;
}
