#pragma once
// The language chooser of the first run: the languages of the language file
// by name, the current one selected. A language other than the current one is
// stored in the settings and loaded (under the wait cursor), so the texts
// drawn from then on are in it. Runs with the current owner window as its
// owner; with no window system it answers Cancel, which keeps the language.
//
// Threads: the UI thread.

// True when the language changed.
bool Elige_Idioma_Primera_Vez();
