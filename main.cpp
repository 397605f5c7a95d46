// Program entry point: the start-up routine runs the program and its end.
#include <string>
#include <vector>

#include "ui/arranque.h"

int main(int argc, char** argv) {
  const std::vector<std::string> argumentos(argv + 1, argv + argc);
  TPrograma programa;
  const int resultado = programa.Arranca_Programa(argumentos);
  programa.Termina_Programa();
  return resultado;
}
