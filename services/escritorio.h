#pragma once
// The desktop's opener: a local file or a web address handed to "xdg-open" (started without a
// shell, so no text can change what runs), which opens it with the user's
// program for its kind. The opener may take its time, or stay until that
// program ends (a desktop without an opener service of its own runs the
// program in its place), so nobody waits for it: it runs on, watched by a
// thread of its own.
//
// Threads: called from any thread; `fallo` runs on the watching thread.
#include <functional>
#include <string>

#include "core/dstring.h"

// What to do when the opener started but ended in failure (no program for the
// kind, no desktop): called on the watching thread with the text for the user.
using TFalloEscritorio = std::function<void(const DString& error)>;

// Starts the opener (`programa`, "xdg-open" but in tests) for `path` and
// returns at once. False, with `error` set, when it could not be started (not
// installed); `fallo` is then never called.
bool Abre_Con_Escritorio(const std::string& path, TFalloEscritorio fallo, DString& error,
                         const std::string& programa = "xdg-open");
