#pragma once
// Command definition files (".qvp"): the binary files the menus, command bars,
// keys, button panel and context menus are read from.
//
// Layout, little-endian: int32 format F (1 to 6); from F = 5 an int32 program
// version; then a list. A list is an int32 count N (0 to 1000) and N items; an
// item is: int32 command, int32 parameter, string text parameter, flag "has
// submenu", string caption (F > 1), the submenu list (when flagged), flag default
// (F > 2), int32 extra value (F > 3), string extra text (F > 5). A string is a
// uint16 length n, n bytes and a zero byte; a flag is one byte, 0 or not 0.
// Strings are read as UTF-8 when valid, else in the legacy code page
// (services/legacy_text.h), and written back by the same rule.
//
// A file is read whole or not at all: one that ends early, holds a count
// outside 0..1000, or nests submenus deeper than kMaxSubmenuDepth is refused
// with an error text and the list stays as it was.
#include "core/dstring.h"
#include "elements/vector_comandas.h"

constexpr int kCommandFileFormat = 6;     // the newest format, the one written
constexpr int kMaxCommandsInList = 1000;  // items of one list (or submenu)
constexpr int kMaxSubmenuDepth = 8;       // submenus inside submenus

// The eighteen lists the program binds to definition files at start-up, in the
// order it builds them: the name given to the list and its handheld flag (a
// desktop list reads its name with "L." put before the extension).
struct GlobalCommandList {
  const char* nombre;
  bool pocket;
};
extern const GlobalCommandList kGlobalCommandLists[18];

// The program version stored in the files it writes: its version text "2.61"
// as a number times 100, rounded: 261.
int ProgramVersion();

// An item's caption: its own text when it has one, else its command's
// (CommandCaption, app/command_catalogue.h).
void Retorna_Texto(const TComanda& item, DString& text);

// Reads one definition file into the list, replacing its items; the list's
// version becomes the file's (0 before format 5) and its modified flag is
// cleared. False with the error text: the file cannot be opened (entry 50 of
// "ZarerADE" with the file name), is of a newer format (the name, " v1 " and
// entry 49 of "ZarerADE"), or is damaged ("Undef Err. TVectorComandas::Lee ",
// followed by the reason when it is not a bad count).
bool Lee_Comandas(TVectorComandas& lista, const char* path, DString& error);

// Loads a list bound to a file: its name is placed in the program's folder
// (the list keeps the placed name) and read; when that fails, the same name
// with the extension "qvd". False with the error of the last attempt.
bool Carga_Comandas(TVectorComandas& lista, DString& error);

// Writes the list to a definition file in format 1 to 6 (fields the format lacks
// are left out), through a temporary file put in place at the end. The program
// version written (format 5 on) is the list's own. False with the error text
// when the file cannot be written; the file at path then stays as it was.
bool Guarda_Comandas(const TVectorComandas& lista, const char* path, int formato, DString& error);
