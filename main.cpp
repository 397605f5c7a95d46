// Program entry point: the start-up routine runs the program and its end.
#include <string>
#include <vector>

#include "ui/arranque.h"
#include "ui/pasos_ventana.h"

int main(int argc, char** argv) {
  const std::vector<std::string> argumentos(argv + 1, argv + argc);
  TPrograma programa(Pasos_Ventana_Programa());
  const int resultado = programa.Arranca_Programa(argumentos);
  programa.Termina_Programa();
  return resultado;
}
