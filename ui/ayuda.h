#pragma once
// The program's help page (help/tarvolin.txt among the data folders): the
// desktop's opener shows it, or, where the desktop has none or it fails, the
// program's own text dialog (a full-screen page of scrolling text).
//
// Threads: the user-interface thread.
#include <string>

inline constexpr int kDialogoAyuda = 260;

// The help page's path; empty when no data folder holds it.
std::string Fichero_Ayuda();
// Command 1505: the page through "xdg-open" (started without a shell), else in
// the text dialog; without a page, a message saying so.
void Muestra_Ayuda();
