// The binding to the external waypoint dialog library, against stand-in
// libraries built beside the tests: one with both entries, one with neither.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "elements/baliza.h"
#include "platform/shared_library.h"
#include "services/config.h"
#include "services/registra.h"
#include "tests/common/test_env.h"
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
    // A fatal assertion here leaves only this helper, not the test, so the callers check the
    // pointers from Control before calling through them.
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

  // With answer 0 the call count still rises to 1, which shows that the false comes from the
  // library's answer and not from a failed load.
  respuesta(0);
  const std::string antes = Linea(baliza);
  EXPECT_FALSE(Edita_Baliza_Externa(dll, 7, &baliza));
  EXPECT_EQ(llamadas(), 1);
  EXPECT_EQ(Linea(baliza), antes);

  respuesta(1);
  EXPECT_TRUE(Edita_Baliza_Externa(dll, 7, &baliza));
  EXPECT_EQ(llamadas(), 2);
  // Of the fields checked only the name changes; the numbers go out and come back, so they are
  // compared within a tolerance.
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
  // No explicit load comes first: the call loads the library by itself.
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
    // This call returns nothing to check; it has to come back without a library and leave the
    // waypoint as it was.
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
  // The failed attempt is remembered in the binding object, so a new folder has no effect on it;
  // another try needs a new TDllDialogos.
  EXPECT_FALSE(Carga_Dll_Dialogos(dll));
  EXPECT_FALSE(Edita_Baliza_Externa(dll, 7, &baliza));
}

// A library refused for trust is not loaded, and the program log says why, as
// it does for a plug-in; a folder without the library leaves no line.
TEST_F(DialogosExternos, ARefusalForTrustIsLoggedWithItsReason) {
  namespace fs = std::filesystem;
  const std::string log = ProgramLog().Path().Text();
  const std::string carpeta = testenv::ScratchDir() + "dlldlg_rechazo";
  const std::string fichero = carpeta + "/dlldlg.so";
  const std::string original = kCarpetas + "/completa/dlldlg.so";
  // prepara spoils one condition of a folder and file that both start at mode 0755; texto is the
  // reason expected in the log.
  struct Caso {
    const char* nombre;
    void (*prepara)(const std::string& carpeta, const std::string& fichero, const std::string& original);
    const char* texto;
  };
  std::vector<Caso> casos = {
      {"folder open to all", [](const std::string& c, const std::string&, const std::string&) { ::chmod(c.c_str(), 0777); },
       "unsafe folder: the folder is writable by its group or by others"},
      {"file writable by others",
       [](const std::string&, const std::string& f, const std::string&) { ::chmod(f.c_str(), 0666); },
       "unsafe file: the file is writable by its group or by others"},
      {"a link", [](const std::string&, const std::string& f, const std::string& o) {
         // create_symlink fails on a name that exists, so the copy is removed first.
         fs::remove(f);
         fs::create_symlink(o, f);
       },
       "unsafe file: the file is a symbolic link"},
  };
  // Giving a file to another user needs root, so this case joins the table only then.
  if (::geteuid() == 0)
    casos.push_back({"another owner",
                     [](const std::string&, const std::string& f, const std::string&) {
                       ASSERT_EQ(::chown(f.c_str(), 4242, 4242), 0);
                     },
                     "unsafe file: the file is owned by another user"});
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    // Each case starts from a fresh folder, or the mode or link left by the one before could be
    // reported in its place.
    fs::remove_all(carpeta);
    fs::create_directory(carpeta);
    ::chmod(carpeta.c_str(), 0755);
    fs::copy_file(original, fichero);
    ::chmod(fichero.c_str(), 0755);
    c.prepara(carpeta, fichero, original);
    TDllDialogos dll;
    dll.carpeta = carpeta.c_str();
    EXPECT_FALSE(Carga_Dll_Dialogos(dll));
    std::stringstream texto;
    texto << std::ifstream(log, std::ios::binary).rdbuf();
    // The log keeps the lines of earlier cases and the path is the same in all of them, so the
    // reason is what ties a line to its case.
    EXPECT_NE(texto.str().find("Error reading waypoint dialog library: " + fichero + " Error: " + c.texto),
              std::string::npos)
        << texto.str();
  }
  fs::remove_all(carpeta);
  const std::string sin_biblioteca = testenv::ScratchDir() + "dlldlg_ninguna";
  // The same mode is logged as a refusal in the first case above; with no library inside it must
  // add no line.
  fs::create_directory(sin_biblioteca);
  ::chmod(sin_biblioteca.c_str(), 0777);
  TDllDialogos dll;
  dll.carpeta = sin_biblioteca.c_str();
  EXPECT_FALSE(Carga_Dll_Dialogos(dll));
  std::stringstream texto;
  texto << std::ifstream(log, std::ios::binary).rdbuf();
  EXPECT_EQ(texto.str().find(sin_biblioteca), std::string::npos);
  fs::remove_all(sin_biblioteca);
}

TEST_F(DialogosExternos, TheProgramsOwnBindingLooksBesideTheProgram) {
  // The test program's folder holds no dlldlg.so: the library is not found
  // through the working folder or a search path either.
  EXPECT_TRUE(DllDialogos().carpeta.IsEmpty());
  EXPECT_FALSE(Carga_Dll_Dialogos(DllDialogos()));
}

}  // namespace
