#pragma once
// Painting with the program's drawing context into part of a window: the
// drawing goes to an off-screen picture of that area, filled with a colour
// first, then is copied to the screen inside the paint's clip rectangles.
#include <cstdint>
#include <functional>

#include "platform/window_system.h"

class IDCdir;

// `zona`: window coordinates of the paint context's window. `escala`: the
// screen's size factor for the context. Nothing is drawn for an empty area.
void Pinta_Con_IDC(const platform::PaintContext& pc, const platform::Rect& zona, uint16_t fondo, int escala,
                   const std::function<void(IDCdir& dc, int ancho, int alto)>& dibuja);
