#include "ui/imagenes_lista.h"

#include "ui/file_icons.h"

namespace {

constexpr int kMapasGestor = 189;

// A folded sheet in grey (offered), then in colour with a green tick (loaded).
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
    "............kk..",
    ".kkkkkkkkkkkggk.",
    ".kgggggkbbbkggk.",
    ".kgggggkbbkggkk.",
    ".kggggkbbbkggk..",
    ".kgggkbbbkggkk..",
    ".kggkbbbkggkk...",
    ".kgkkbbkggkkk...",
    ".kkkkkkggkkk....",
    ".kbbbkkgkyyk....",
    ".kbbbbkkyyyyk...",
    ".kkkkkkkkkkkkk..",
    "................",
    "................",
    "................",
};

}  // namespace

const platform::OwnedPixels565* Imagenes_Lista(int bitmap) {
  static const platform::OwnedPixels565 mapas = ImageStripFromArt(kMapas, 2);
  return bitmap == kMapasGestor ? &mapas : nullptr;
}
