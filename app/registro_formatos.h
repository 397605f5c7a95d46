#pragma once
// What reads a file: one table of the file formats the program opens, each
// with the element kind it gives, its extensions and, where the format has
// one, a cheap check of its first bytes. The opener, the file kinds of the
// browser, the recent-file lists and the opening of maps ask it; no other list
// of extensions decides what a file is.
//
// The program never runs code it is handed: a file is refused as code when its
// extension names a program, a library, a script or a desktop launcher, or when
// its first bytes are those of an ELF or PE binary, a "#!" script or a desktop
// entry, whatever its extension claims. An execute permission bit alone refuses
// nothing (every file on a FAT card carries one).
//
// Threads: any; the table is constant (the plug-in checks read the plug-in
// list, loaded at start-up).
#include <string_view>

#include "core/dstring.h"

// Element kind codes of files (FileKindFromExtension).
enum TipoFicheroElemento : int {
  kFicheroDesconocido = -1,
  kFicheroTrack = 0,
  kFicheroRuta = 1,
  kFicheroBalizas = 3,
  kFicheroRelieve = 6,
  kFicheroMapa = 8,
  kFicheroZona = 10,
  kFicheroPolar = 13,
  kFicheroMixto = 19,  // workspaces and files of several kinds (GPX, KML)
  kFicheroGrupo = 35,
  kFicheroFoto = 36,
  kFicheroVideo = 37,
};

// One format the program reads.
struct TFormatoFichero {
  const char* nombre;        // for messages and the tests ("IGC flight log")
  int tipo;                  // element kind of the file (TipoFicheroElemento codes)
  const char* extensiones;   // upper case, separated by ','
  // Whether the first bytes of a file of one of those extensions are this
  // format's (null: the extension decides alone). Given at most kBytesCabecera.
  bool (*cabecera)(std::string_view bytes);
};

// How many bytes of a file the checks look at.
inline constexpr int kBytesCabecera = 512;

// The format of a file by its extension alone (no file access): the first
// row of the table that lists it, then the formats of the loaded plug-ins.
// Null for an extension the program does not read, and for code.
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
