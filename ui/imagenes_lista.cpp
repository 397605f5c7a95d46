/*
 * Builds the maps manager's row pictures from character art, one letter per pixel, and hands them
 * out as a single strip.
 */
#include "ui/imagenes_lista.h"

#include "ui/file_icons.h"

namespace {

constexpr int kMapasGestor = 189;

// A map sheet in grey (offered), then in colour, land and water (loaded).
const char* const kMapas[2 * kFileImageSize] = {
    // offered
    "................",
    "................",
    ".kkkkkkkkkkkkkk.",
    ".keeeeekwwwwwwk.",
    ".keeeeekwwwwwwk.",
    ".keeeekwwwwwwwk.",
    ".keeekwwwwwwwwk.",
    ".keekwwwwwwwwek.",
    ".kekwwwwwwwweek.",
    ".kkwwwwwwwweeek.",
    ".kwwwwwwwweeeek.",
    ".kwwwwwwweeeeek.",
    ".kkkkkkkkkkkkkk.",
    "................",
    "................",
    "................",
    // loaded
    "................",
    "................",
    ".kkkkkkkkkkkkkk.",
    ".kgggggkbbbbbbk.",
    ".kgggggkbbbbbbk.",
    ".kggggkbbbbbbbk.",
    ".kgggkbbbbbbbbk.",
    ".kggkbbbbbbbbgk.",
    ".kgkbbbbbbbbggk.",
    ".kkbbbbbbbbgggk.",
    ".kbbbbbbbbggggk.",
    ".kbbbbbbbgggggk.",
    ".kkkkkkkkkkkkkk.",
    "................",
    "................",
    "................",
};

}  // namespace

const platform::OwnedPixels565* Imagenes_Lista(int bitmap) {
  // Being static, the strip is built at the first call, whatever id is asked for, and the returned
  // pointer stays valid afterwards. The art's first 16 rows become picture 0 and the next 16
  // picture 1.
  static const platform::OwnedPixels565 mapas = ImageStripFromArt(kMapas, 2);
  return bitmap == kMapasGestor ? &mapas : nullptr;
}
