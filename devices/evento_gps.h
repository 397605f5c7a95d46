#pragma once
// What the device layer asks of the UI thread through the window system's event
// sinks (platform/evento_gps.h): a function run there while the worker waits.
#include "platform/evento_gps.h"

// Messages of the device layer to the UI thread.
inline constexpr uint32_t MSG_COMM_PREGUNTA = 5702;  // run a function on the UI thread

// The UI thread's answer to MSG_COMM_PREGUNTA: runs the requested function unless
// the requester has already given up, then wakes the requester. The request travels
// as the message's payload, so a message that is never delivered frees it too.
void Atiende_Pregunta_Hilo_UI(const platform::Message& mensaje);
