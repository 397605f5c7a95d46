#pragma once
// The symbol image cache: symbol names resolved to files of the symbols folder
// (setting Directorios/"IconosBalizas_Combo_2"), each file loaded once as a
// rotatable image and handed to every user until the program ends. The images
// belong to the cache: callers draw them and never free them.
//
// Threads: the cache has one lock around every look-up and insertion, so a
// worker that loads layers and the drawing thread may use it at once; the
// images themselves are turned and drawn by the drawing thread only.
//
// Names that come from data files are base names, resolved inside the symbols
// folder or the data file's own folder: folders, ".." and absolute paths in
// them are not followed (only a name the user typed may be a path).
#include <vector>

#include "core/dstring.h"

class TDibIGGirable;

// Where a symbol name comes from.
enum class OrigenSimbolo { kFicheroDatos, kUsuario };

// The file of a symbol name: the name with the extension BMP in the symbols
// folder (letter case ignored), else beside `alternative` (the data file that
// named it) when given. An absolute path the user typed is taken when its file
// exists. False when no file is found; `path` then holds the symbols-folder
// candidate.
bool Fichero_Simbolo(const char* name, DString& path, const char* alternative = nullptr,
                     OrigenSimbolo origin = OrigenSimbolo::kFicheroDatos);
// A symbol name was newly given: the folders are listed again at the next
// look-up (between such calls a listing is trusted for a second).
void Renueva_Simbolos();
// The cached image whose title (file name without extension) is `title`,
// letter case counting; null when none. Never loads.
TDibIGGirable* Busca_Simbolo(const char* title);
// The cached image of a file (paths compared ignoring case), loaded and cached
// on first use; null when it cannot be loaded (a later call tries again).
TDibIGGirable* Busca_o_Carga_Simbolo(const char* path);
// Fichero_Simbolo, then Busca_o_Carga_Simbolo.
TDibIGGirable* Simbolo_Por_Nombre(const char* name, OrigenSimbolo origin = OrigenSimbolo::kFicheroDatos);
// The shortcut symbol, symbols/internal/shortcut.bmp of the program's folders.
TDibIGGirable* Simbolo_Acceso_Directo();
// A picture the program ships, by its path under the program's folders ("symbols/
// internal/..."): the user folder first, then the data folders. False when none
// holds it.
bool Fichero_Interno(const char* relative, DString& path);

// One choice of a symbol list: its number and its text.
struct TOpcionSimbolo {
  int numero = 0;
  DString texto;
};
// The choices: first the "no symbol" entry (number 0, entry 26 of the language
// section "Balizas"), then every BMP file of the symbols folder by name,
// numbered from 1, with its title.
void Lista_Simbolos(std::vector<TOpcionSimbolo>& list);
