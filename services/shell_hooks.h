#pragma once
// What the services need of the application shell, as hooks with a headless
// default: the message function, the DLL check, optional libraries and the
// storage cards. The shell installs its own message box at start-up.
#include <cstdint>

#include "core/dstring.h"

// Message-box flags and answers used by the callers.
constexpr unsigned kMessageIconError = 16;
constexpr int kMessageAnswerOk = 1;

// Shows a message to the user; returns the button pressed.
using MessageFunction = int (*)(void* owner, const char* text, const char* caption, unsigned flags);
// Installs the message function (null restores the default, which writes the
// caption and text to the program log and to standard error and answers OK);
// returns the previous one (null for the default).
MessageFunction SetMessageFunction(MessageFunction function);
int ShowMessage(void* owner, const char* text, const char* caption, unsigned flags);

// Whether an optional library is available. The libraries the services use are
// linked into the program, so the answer is always yes and text is left alone.
bool CheckDllAvailable(const char* dllName, const char* messageFormat, DString* text);

// Libraries of the handheld platform (connection manager, mail) do not exist
// here: the answer is always null, and callers take their "library missing" path.
void* LoadLibraryNarrow(const char* libraryName);

// Storage cards (platform/files.h StorageCards): FirstStorageCard starts a search
// and gives the first card's folder (an absolute path), returning a search
// handle, 0 when there is no card; StorageCardExists gives the next one, false
// at the end (which also ends the search).
struct TStorageCardData {
  DString name;
};
int FirstStorageCard(TStorageCardData& card);
bool StorageCardExists(int handle, TStorageCardData& card);
