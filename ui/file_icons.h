#pragma once
// The file browser's and folder chooser's small images (16 x 16 each, side by
// side): 0 folder, 1 open folder, 2 track, 3 map, 4 waypoints, 5 route,
// 6 elevation model, 7 any other file (Icono_Extension picks 2 to 7).
#include <cstdint>

#include "platform/surface.h"

constexpr int kFileImageSize = 16;
constexpr int kFileImageCount = 8;
// The colour of the pixels around each picture, drawn as the background.
constexpr uint16_t kFileImagesKey = platform::MakeRgb565(255, 0, 255);

// A strip of `count` pictures drawn one character a pixel, 16 rows of 16
// characters each, one picture after another: '.' the key colour, k black,
// w white, e grey, y yellow, o its shade, r red, g green, b blue, n brown.
platform::OwnedPixels565 ImageStripFromArt(const char* const* art, int count);

// The strip, made once.
const platform::OwnedPixels565& FileBrowserImages();
