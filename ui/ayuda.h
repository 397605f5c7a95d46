#pragma once
// The program's help page (help/tarvolin.txt among the data folders): the
// desktop's opener shows it, or, where the desktop has none or it fails, the
// program's own text dialog (a full-screen page of scrolling text).
//
// Threads: the user-interface thread, but for the call named below.
#include <functional>
#include <string>

inline constexpr int kDialogoAyuda = 260;

// The help page's path; empty when no data folder holds it.
std::string Fichero_Ayuda();
// Command 1505: the page handed to the desktop's opener (services/escritorio.h),
// which is not waited for. Where the opener cannot start, the page shows in the
// text dialog at once; where it starts and then fails, `sin_escritorio` is
// called on the opener's watching thread, to bring the text dialog to the user
// interface thread. Without a page, a message saying so.
void Muestra_Ayuda(std::function<void()> sin_escritorio);
// The page in the program's own text dialog; a message when it cannot be read.
// The dialog wraps lines to its width, so the page's own line breaks within
// a paragraph or a list point are taken out first (Parrafos_Ayuda): a line
// would otherwise be wrapped twice, once by the page and once by the dialog.
void Muestra_Ayuda_Texto();
std::string Parrafos_Ayuda(const std::string& texto);
