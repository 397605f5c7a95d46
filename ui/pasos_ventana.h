#pragma once
// The application window's steps of the start (ui/arranque.h): the display
// and the window system, the hosted viewer with its model, the main window
// with its bars, panels and map window, the hooks that need a window
// (docs/hooks.md), the map scan, the deferred start that opens the sample map
// on the first run, the message loop and the window's part of the end.
#include <functional>
#include <memory>

#include "platform/display.h"
#include "platform/screen_model.h"
#include "ui/arranque.h"

// The screen of the program's window: 480 x 640 at 96 DPI.
platform::ScreenModel Pantalla_Programa();

// `display`: what the window shows on (none: the desktop's, through SDL; a
// start without a desktop session says so and ends).
TPasosVentana Pasos_Ventana_Programa(const platform::ScreenModel& pantalla = Pantalla_Programa(),
                                     std::function<std::unique_ptr<platform::Display>()> display = {});

// The sample map shipped with the program; empty when no data folder holds it.
std::string Mapa_Ejemplo();
