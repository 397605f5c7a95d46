#pragma once
// Choosing a sound file (an alarm, a data field's limit sound): the file
// browser offers only the sound files the player plays, WAV and Ogg Vorbis,
// so no program can be chosen to "sound" an alarm.
#include "core/dstring.h"

// Asks for a sound with the file browser titled "Sound file", starting at
// `fichero` (its folder and name); true on OK with the chosen path in it.
bool Pide_Sonido(DString& fichero);
// Whether the file is a sound the player plays: a .wav or .ogg name whose
// content the WAV or Ogg reader opens. False with the reason otherwise.
bool Es_Sonido(const char* ruta, DString& error);
