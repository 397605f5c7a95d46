#pragma once
// The language file of the application tests: every section holds 400 empty
// entries except the few texts of kTextos (idioma_comandos.cpp), chosen to show
// where a command's caption comes from: marks to remove, a doubled mark, a
// lower-case start, entries joined by the catalogue. The file is written into
// the user folder and loaded into the program's language object.
namespace comandos_prueba {

void Carga_Idioma();

}  // namespace comandos_prueba
