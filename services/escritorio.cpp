/*
 * Starts a program on a path without waiting for it; a failed start is told through the return
 * value and `error`, a later non-zero exit code through the callback.
 */
#include "services/escritorio.h"

#include <vector>

#include "platform/spawn.h"

bool Abre_Con_Escritorio(const std::string& path, TFalloEscritorio fallo, DString& error, const std::string& programa) {
  int err = 0;
  const bool empezado = platform::SpawnWatched(
      {programa, path},
      [path, programa, fallo = std::move(fallo)](int codigo) {
        // An empty `fallo` is allowed: nobody wants the report then.
        if (codigo == 0 || !fallo) return;
        DString texto("The desktop could not open ");
        texto.Append(path.c_str());
        texto.Append(" (");
        texto.Append(programa.c_str());
        texto.Append(" ended with code ");
        texto.AppendInt(codigo);
        texto.Append(")");
        fallo(texto);
      },
      &err);
  if (empezado) return true;
  error = DString("The desktop could not open the document (is ") + programa.c_str() + " installed?): ";
  error.Append(path.c_str());
  return false;
}
