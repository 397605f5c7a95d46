#pragma once
// The language file of the element tests: every entry of every section reads
// "<section> <n>" (so a test can tell which entry a text came from), except the
// Yes and No captions of the common buttons, "&Yes" and "&No".
namespace prueba {

// Writes the file into the user folder and loads it into the program's
// language object, unless it is the one loaded.
void Carga_Idioma();

}  // namespace prueba
