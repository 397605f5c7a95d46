#pragma once
// The command image strip (bitmap 139): 16 x 16 images side by side, magenta
// transparent, image n the icon the command catalogue gives a command. Read
// once from "command_images.bmp" of the program folder; a failed read is not
// retried and leaves every command without an image.
//
// Threading: the UI thread only.
#include "core/color.h"
#include "graphics/dib.h"
#include "platform/surface.h"

constexpr int kBitmapComandos = 139;
inline constexpr TColorIG kClaveImagenesComandos{255, 0, 255};

// The strip as a bitmap; null when it could not be read.
TDibIG* Imagenes_Comandos();
// The same strip in the toolbars' pixel form (empty when unread).
const platform::OwnedPixels565& Imagenes_Comandos_565();
// The image index a command shows: its catalogue icon when the strip draws
// something there, else -1 (the command shows its caption).
int Imagen_Comando(int comando);
