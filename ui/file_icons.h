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

// The strip, made once.
const platform::OwnedPixels565& FileBrowserImages();
