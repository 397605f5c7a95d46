#pragma once
// The picture viewer (dialog 173): shows one image file in a small window sized
// to the picture; a tap closes it. While it is open, showing another file only
// loads that file into it.
#include "core/dstring.h"
#include "platform/gui_types.h"

// The viewer's message that (re)loads the stored file.
constexpr uint32_t kMsgCargaImagen = 13905;

// Shows the file: opens the viewer modally, or, when it is open already, makes
// it load the file and returns at once.
void Muestra_Imagen(const char* fichero);

// The viewer's size for a picture of w x h pixels (a negative height counts by
// its size): each side scaled by 230 / the side, capped at 1.01, the smaller
// scale taken for both, each side at least 50 pixels; 230 x 230 without a
// picture.
void Tamanyo_Visor_Imagen(int w, int h, int& ancho, int& alto);
// Where a w x h picture goes in the client area: as large as fits keeping its
// proportions, centred along the other axis.
platform::Rect Rect_Imagen_Centrada(const platform::Rect& cliente, int w, int h);
