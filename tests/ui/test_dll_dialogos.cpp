// The binding to the external waypoint dialog library, against stand-in
// libraries built beside the tests: one with both entries, one with neither.
#include <gtest/gtest.h>

#include <string>

#include "elements/baliza.h"
#include "platform/shared_library.h"
#include "services/config.h"
#include "tests/ui/dialogos_util.h"
#include "ui/dll_dialogos.h"

namespace {

const std::string kCarpetas = TARVOLIN_TEST_DLLDLG_DIR;

class DialogosExternos : public ::testing::Test {
 protected:
  void SetUp() override {
    dlgtest::CargaEntorno();
    Config().Datum.Set(0);
    baliza.nombre = "Cumbre";
    baliza.comentario = "alta";
    baliza.posicion.lat = 42.5;
    baliza.posicion.lon = 1.25;
    baliza.posicion.altitud = 1200;
  }
  // The binding pointed at one stand-in's folder, and the stand-in's own
  // controls (the same loaded object, so the same counters).
  void Apunta(TDllDialogos& dll, const std::string& variante) {
    dll.carpeta = (kCarpetas + "/" + variante).c_str();
    std::string error;
    ASSERT_TRUE(mismo.Open((kCarpetas + "/" + variante + "/dlldlg.so").c_str(), error)) << error;
  }
  template <typename F>
  F Control(const char* nombre) {
    return reinterpret_cast<F>(mismo.Symbol(nombre));
  }
  static std::string Linea(const TBaliza& b) {
    DString t;
    b.Escribe_Linea_WPT(t, 1, -1, true);
    return t.Text();
  }

  TBaliza baliza;
  platform::SharedLibrary mismo;
};

TEST_F(DialogosExternos, EditRoundTripTakesTheLibrarysTextAndAZeroAnswerChangesNothing) {
  TDllDialogos dll;
  Apunta(dll, "completa");
  auto respuesta = Control<void (*)(int)>("Prueba_Pon_Respuesta");
  auto llamadas = Control<int (*)()>("Prueba_Llamadas_Edicion");
  ASSERT_TRUE(respuesta && llamadas);
  ASSERT_TRUE(Carga_Dll_Dialogos(dll));

  respuesta(0);
  const std::string antes = Linea(baliza);
  EXPECT_FALSE(Edita_Baliza_Externa(dll, 7, &baliza));
  EXPECT_EQ(llamadas(), 1);
  EXPECT_EQ(Linea(baliza), antes);

  respuesta(1);
  EXPECT_TRUE(Edita_Baliza_Externa(dll, 7, &baliza));
  EXPECT_EQ(llamadas(), 2);
  EXPECT_STREQ(baliza.nombre.Text(), "NUEVO");
  EXPECT_STREQ(baliza.comentario.Text(), "alta");
  EXPECT_NEAR(baliza.posicion.lat, 42.5, 1e-9);
  EXPECT_NEAR(baliza.posicion.lon, 1.25, 1e-9);
  EXPECT_NEAR(baliza.posicion.altitud, 1200, 1e-3);
  EXPECT_FALSE(Edita_Baliza_Externa(dll, 7, nullptr));
}

TEST_F(DialogosExternos, DeleteHandsTheWaypointsLine) {
  TDllDialogos dll;
  Apunta(dll, "completa");
  auto borrada = Control<const char* (*)()>("Prueba_Ultima_Borrada");
  ASSERT_TRUE(borrada);
  Envia_Baliza_Externa(dll, &baliza);
  EXPECT_EQ(std::string(borrada()), Linea(baliza));
  EXPECT_EQ(std::string(borrada()).rfind("W  Cumbre ", 0), 0u);
}

TEST_F(DialogosExternos, WithoutTheLibraryOrItsEntriesTheEditIsUnavailable) {
  for (const char* variante : {"ninguna", "vacia"}) {
    SCOPED_TRACE(variante);
    TDllDialogos dll;
    dll.carpeta = (kCarpetas + "/" + variante).c_str();
    const std::string antes = Linea(baliza);
    EXPECT_FALSE(Carga_Dll_Dialogos(dll));
    EXPECT_FALSE(Edita_Baliza_Externa(dll, 7, &baliza));
    Envia_Baliza_Externa(dll, &baliza);
    EXPECT_EQ(Linea(baliza), antes);
  }
}

TEST_F(DialogosExternos, TheLoadIsTriedOnce) {
  TDllDialogos dll;
  dll.carpeta = (kCarpetas + "/ninguna").c_str();
  EXPECT_FALSE(Carga_Dll_Dialogos(dll));
  // A library that turns up later is not picked up.
  dll.carpeta = (kCarpetas + "/completa").c_str();
  EXPECT_FALSE(Carga_Dll_Dialogos(dll));
  EXPECT_FALSE(Edita_Baliza_Externa(dll, 7, &baliza));
}

TEST_F(DialogosExternos, TheProgramsOwnBindingLooksBesideTheProgram) {
  // The test program's folder holds no dlldlg.so: the library is not found
  // through the working folder or a search path either.
  EXPECT_TRUE(DllDialogos().carpeta.IsEmpty());
  EXPECT_FALSE(Carga_Dll_Dialogos(DllDialogos()));
}

}  // namespace
