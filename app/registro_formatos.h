#pragma once
// What the opener makes of a file: the registry of formats
// (services/formatos_fichero.h) says which format a file is; here a file is
// first refused when it is code, and its first bytes are checked against its
// format.
//
// The program never runs code it is handed: a file is refused as code when its
// extension names a program, a library, a script or a desktop launcher, or when
// its first bytes are those of an ELF or PE binary, a "#!" script or a desktop
// entry, whatever its extension claims. An execute permission bit alone refuses
// nothing (every file on a FAT card carries one).
//
// Threads: any (see the registry's).
#include <string_view>

#include "core/dstring.h"
#include "services/formatos_fichero.h"

// The format of a file by its name alone (no file access), as the registry
// gives it; null for a file no format takes, and for code.
const TFormatoFichero* Formato_Por_Extension(const char* path);

// The element kind of a file by its extension (kFicheroDesconocido, -1, when
// no format has it).
int Tipo_Por_Extension(const char* path);

// Whether the extension alone names code (a program, a library, a script, a
// desktop launcher; ".so.1" counts).
bool Extension_De_Codigo(const char* path);

// Whether these first bytes of a file are code: ELF, PE (an "MZ" header whose
// pointer at 0x3C reaches "PE\0\0" within the bytes given), "#!" or a desktop
// entry. `bytes` should hold the first kBytesCabecera bytes, or more for a PE
// header further in.
bool Bytes_De_Codigo(std::string_view bytes);

// What the opener learns of a file before it opens it.
struct TIdentificacion {
  enum Veredicto { kFormato, kDesconocido, kCodigo, kIlegible, kDireccionWeb } veredicto = kDesconocido;
  const TFormatoFichero* formato = nullptr;  // with kFormato
  DString error;                             // the text to show for every other verdict
};

// Reads the first bytes of the file and tells what it is: code is refused
// (with its reason), a web address refused (files are opened from disk), a
// file that cannot be read said so, a format whose header check fails
// unknown. Only kFormato may be opened.
TIdentificacion Identifica_Fichero(const char* path);

// Records a chosen file: the recent list of the file menu and the last-file
// settings, then the list of its kind (tracks, routes, waypoints, reliefs, maps;
// the name moves to the front). Code is never listed.
void Anyade_Fichero_Reciente(const char* path);
