#include "app/escritorio.h"

#include <vector>

#include "platform/spawn.h"

bool Abre_Con_Escritorio(const std::string& path, TFalloEscritorio fallo, DString& error) {
  int err = 0;
  const bool empezado = platform::SpawnWatched(
      {"xdg-open", path},
      [path, fallo = std::move(fallo)](int codigo) {
        if (codigo == 0 || !fallo) return;
        DString texto("The desktop could not open ");
        texto.Append(path.c_str());
        texto.Append(" (xdg-open ended with code ");
        texto.AppendInt(codigo);
        texto.Append(")");
        fallo(texto);
      },
      &err);
  if (empezado) return true;
  error = "The desktop could not open the document (is xdg-open installed?): ";
  error.Append(path.c_str());
  return false;
}
