#pragma once
// The row pictures of the list forms, by the bitmap id a form names: 189, the
// maps manager's (0 a map offered for loading, 1 a loaded map). 16 x 16 each,
// side by side, kFileImagesKey their transparent colour.
#include "platform/surface.h"

// The strip of a bitmap id, made once; null for an id without pictures.
const platform::OwnedPixels565* Imagenes_Lista(int bitmap);
