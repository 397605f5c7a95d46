/*
 * Prepares the projection list for tests and gives two helpers on top of it. CargaProyecciones
 * loads the datums, writes the user projection file once per process, and reads the user
 * projections only while type 100 is missing from the list. It has to run before anything looks up
 * that type.
 */
#include "tests/geodesy/proyecciones_util.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>

#include "geodesy/datum.h"
#include "geodesy/lista_proyecciones.h"
#include "geodesy/proyeccion.h"
#include "platform/folders.h"
#include "tests/geodesy/referencia.h"

namespace geotest {

void CargaProyecciones() {
  CargaDatums();
  static std::once_flag once;
  std::call_once(once, [] {
    // One user projection in the user folder, so that code 100 exists.
    const std::filesystem::path dir = std::filesystem::path(platform::UserFolder()) / "projections";
    std::filesystem::create_directories(dir);
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the list reads it.
    std::ofstream(dir / "TarvoTMProy_Prueba.dat") << "VERSION=1\r\nPROJECTION=Transveral Mercator\r\n"
                                                       "NAME=" << kNombreTMUsuario << "\r\nLON_ORIGIN=-3\r\n"
                                                       "SCALE_FACTOR=0.9996\r\nFN=0\r\nFE=500000\r\n";
  });
  // Other tests of the program may have filled the list from other folders.
  if (ListaProyecciones().Busca_Tipo(100) == nullptr) ListaProyecciones().Lee_Proyecciones_TM_Usuario();
}

int IndiceDatum(const char* nombre) {
  const int i = FindDatumByName(nombre);
  // A non-fatal check: the test is marked failed but the negative index still reaches the caller.
  EXPECT_GE(i, 0) << nombre;
  return i;
}

TPuntoCoord Utm31N(double x, double y) {
  TProyeccion p;
  DString error;
  EXPECT_TRUE(p.Lee_Texto("0,UTM,31,N,", error)) << error.Text();
  TPuntoCoord c;
  EXPECT_TRUE(p.Desproyecta(vector2D(x, y), c, -1));
  return c;
}

}  // namespace geotest
