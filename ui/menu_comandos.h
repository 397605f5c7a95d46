#pragma once
// A popup menu of a few commands, captioned from the command catalogue, shown
// at a point of the screen for a window (the chosen command is posted to it).
#include <initializer_list>

#include "platform/menu.h"
#include "platform/window_system.h"

// Builds the menu and tracks it at `punto_pantalla`; the menu is given so that
// its owner can keep it until the next one.
platform::MenuRef Muestra_Menu_Comandos(platform::WindowSystem& ws, platform::WinHandle propietario,
                                        platform::Point punto_pantalla, std::initializer_list<int> comandos);
