#pragma once
// What the device layer tells the UI thread through the window system's event
// sinks (platform/evento_gps.h): the messages of a transfer to its dialog, and a
// function run there while the worker waits.
//
// Texts travel as the message's payload: the poster hands over a copy, the
// receiver reads it while the message lives, and a message that is never
// delivered (the dialog has closed) frees it with itself. No text is shared
// with the thread that posted it.
#include <cstdint>

#include "core/dstring.h"
#include "platform/evento_gps.h"

// Messages of a transfer to its dialog.
inline constexpr uint32_t MSG_COMM_CONECTADO = 5684;       // text: the device's identification
inline constexpr uint32_t MSG_COMM_ERROR_CONEXION = 5685;  // text: why the connection failed
inline constexpr uint32_t MSG_COMM_FIN = 5686;             // wparam 1 success, 0 failure; text: the result
inline constexpr uint32_t MSG_COMM_PROGRESO_RANGO = 5687;  // wparam: the total (negative: unknown)
inline constexpr uint32_t MSG_COMM_PROGRESO_PASO = 5688;   // wparam: flags; lparam: position (negative: one more)
inline constexpr uint32_t MSG_COMM_TEXTO = 5689;           // text for the activity line
inline constexpr uint32_t MSG_COMM_TRACKS = 5696;          // the track part of a combined download starts
inline constexpr uint32_t MSG_COMM_AUTODETECCION = 5697;   // text: the port or protocol being tried
inline constexpr uint32_t MSG_COMM_RESERVADO_1 = 5698;     // accepted, nothing done
inline constexpr uint32_t MSG_COMM_ELEGIR_TRACK = 5699;    // the device's tracks offered for choice
inline constexpr uint32_t MSG_COMM_RESERVADO_2 = 5700;     // accepted, nothing done
inline constexpr uint32_t MSG_COMM_ERROR_GPS = 5701;       // text: the receiver's satellite sentences
inline constexpr uint32_t MSG_COMM_PREGUNTA = 5702;        // run a function on the UI thread

// The real-time message of a GPS source to the main window; wparam kFuenteNuevoEstado
// says the source's status changed.
inline constexpr uint32_t MSG_TIEMPO_REAL = 5202;
inline constexpr uintptr_t kFuenteNuevoEstado = 4;

// The flag of MSG_COMM_PROGRESO_PASO that refreshes the dialog's lines.
inline constexpr uintptr_t kPasoRefresca = 2;

// Posts a message carrying a copy of `texto`; non-zero when it was queued. A null
// sink posts nothing.
int Envia_Texto(TEventoGPS* evento, uint32_t codigo, const char* texto, uintptr_t wparam = 0);
// The text a message carries, or null.
const DString* Texto_Mensaje(const platform::Message& mensaje);

// The progress of a protocol's exchange: the total count of steps (negative:
// unknown), then each step (position, or -1 for one more than before).
void Envia_Rango(TEventoGPS* evento, int total);
void Envia_Paso(TEventoGPS* evento, int posicion, uintptr_t flags = kPasoRefresca);

// The UI thread's answer to MSG_COMM_PREGUNTA: runs the requested function unless
// the requester has already given up, then wakes the requester. The request travels
// as the message's payload, so a message that is never delivered frees it too.
void Atiende_Pregunta_Hilo_UI(const platform::Message& mensaje);
