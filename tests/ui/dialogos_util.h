#pragma once
// Set-up shared by the dialog tests: the shipped language file, the datum and
// projection lists, loaded once per test program.
#include <initializer_list>
#include <string>

#include "live/proceso_lento.h"

class TRuta;
class TVecRutas;

namespace dlgtest {

// Loads them (once) and gives the common button texts the shipped file's.
void CargaEntorno();
// Puts the common button texts back as they were before anything was loaded,
// for the tests of the program that expect the built-in ones.
void Restaura_Botones();
// The progress box of slow tasks for a test's life: the program's, or none
// (whether a read outlasts the box's grace depends on the machine's load, so a
// test that scripts its dialogs installs none); the one installed before comes
// back at its end, so no test meets a box another test left installed.
class ProgresoInstalado {
 public:
  explicit ProgresoInstalado(bool el_del_programa);
  ~ProgresoInstalado();
  ProgresoInstalado(const ProgresoInstalado&) = delete;
  ProgresoInstalado& operator=(const ProgresoInstalado&) = delete;

 private:
  DialogoProcesoLento antes_;
};
// Writes a 24-bit BMP of w x h: the left half blue, the right half orange.
void Escribe_Bmp(const std::string& path, int w, int h);
// A route of waypoints of those names appended to `rutas`, which owns it.
TRuta& Ruta_Con(TVecRutas& rutas, std::initializer_list<const char*> nombres);

}  // namespace dlgtest
