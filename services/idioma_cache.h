#pragma once
// The binary cache of one language's processed texts ("IDIOMA.FST" in the user
// folder), so that later starts need not parse the definition file.
//
// Layout, little-endian: int32 version 249; int32 modification time of the
// definition file (seconds, low 32 bits; 0 in caches that did not record it);
// int32 0; int32 language index; int32 definition file size; int32 text variant.
// Then, per registered section in order: int16 entry count, and per entry the
// text and the key, each as int16 length, the bytes and a NUL. Last the mark
// "3.141592" in the same form.
#include "core/dstring.h"

class TIdiomaDef;

// Writes the cache of the language object's texts; false with `error` set to
// "Error creating file IDIOMA.FST" when it cannot be written.
bool WriteFstCache(const TIdiomaDef& language, DString& error);
// Loads the cached texts when the cache was made for the same language, text
// variant and definition file (size and time), or for any language when the
// definition file is missing. Nothing changes unless the whole cache is good.
bool ReadFstCache(TIdiomaDef& language, bool definition_missing);
