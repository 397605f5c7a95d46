// The element base: save and load defaults, the modified mark up the parent
// chain, free file names, and the base answers of the operations.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/filenames.h"
#include "elements/elemento_gps.h"
#include "elements/valcampo.h"
#include "geodesy/puntos.h"
#include "tests/common/test_env.h"

namespace {

// An element that overrides nothing.
class Simple : public TElementoGPS {
 public:
  explicit Simple(uint8_t tipo = kTipoBaliza, TElementoGPS* padre = nullptr) : TElementoGPS(tipo, padre) {}
};

// Saves through Guarda_Como only; counts the calls and can fail with its own text.
class SoloGuardaComo : public TElementoGPS {
 public:
  // Has no parent, so the marks and saves in these tests stay within this one object.
  SoloGuardaComo() : TElementoGPS(kTipoBalizas, nullptr) {}
  bool Guarda_Como(const char* fichero, DString& error, TMonitorProc*) override {
    ++llamadas;
    guardado_en = fichero;
    if (fallo) {
      error.Assign("Disk full");
      return false;
    }
    return true;
  }
  int llamadas = 0;
  bool fallo = false;
  std::string guardado_en;
};

// Saves through Guarda only.
class SoloGuarda : public TElementoGPS {
 public:
  SoloGuarda() : TElementoGPS(kTipoRuta, nullptr) {}
  bool Guarda(DString& error, TMonitorProc* monitor) override {
    // The base Guarda_Como ends up here through Guarda. An error that is empty or holds
    // kMarcaGuardado is taken as a request to save; any other text goes to the base version.
    if (error.Compare(kMarcaGuardado) != 0 && error.Compare("") != 0) return TElementoGPS::Guarda(error, monitor);
    // Records the element's own name at the moment of saving, which shows whether Guarda_Como had
    // put the new name in place before it called Guarda.
    guardado_en = Nombre().Text();
    if (fallo) return false;  // no text of its own
    return true;
  }
  bool fallo = false;
  std::string guardado_en;
};

// Records the text assignments that the default Asigna_Val_Campo makes.
class Asignable : public Simple {
 public:
  // Stores the three arguments as they arrive. The text must be copied into a std::string, since
  // the pointer may not outlive the call.
  void Asigna_Val_Campo_Texto(int campo, const char* texto, double numero) override {
    ultimo_campo = campo;
    ultimo_texto = texto;
    ultimo_numero = numero;
  }
  int ultimo_campo = 0;
  std::string ultimo_texto;
  double ultimo_numero = 0;
};

TEST(ElementoGPS, ConstructionSetsVisibleOnly) {
  Simple padre(kTipoVecBalizas);
  Simple e(kTipoBaliza, &padre);
  // Compares the whole flag word, so any extra bit set by the constructor fails the test, not just
  // a missing visible bit.
  EXPECT_EQ(e.Flags(), kFlagVisible);
  EXPECT_EQ(e.Tipo(), kTipoBaliza);
  EXPECT_EQ(e.Padre(), &padre);
  EXPECT_TRUE(e.Nombre().IsEmpty());
}

TEST(ElementoGPS, NeitherSaveOverriddenReportsNotImplemented) {
  Simple e;
  e.Pon_Nombre("/tmp/a.wpt");
  DString error;
  // Each default save can reach the other one, as the next two tests show. With neither overridden
  // the calls still have to end, with false and a text, instead of going round forever.
  EXPECT_FALSE(e.Guarda(error, nullptr));
  EXPECT_STREQ(error.Text(), "Save: Command not implemented");
  error.Clear();
  EXPECT_FALSE(e.Guarda_Como("/tmp/b.wpt", error, nullptr));
  EXPECT_STREQ(error.Text(), "Save: Command not implemented");
  // Nothing was saved under the new name, so the element keeps its file.
  EXPECT_STREQ(e.Nombre().Text(), "/tmp/a.wpt");

  error.Clear();
  EXPECT_FALSE(e.Lee("/tmp/a.wpt", error, nullptr));
  EXPECT_STREQ(error.Text(), "Load: Command not implemented");
  error.Clear();
  EXPECT_FALSE(e.Lee_Fichero("/tmp/a.wpt", error, nullptr, false));
  EXPECT_STREQ(error.Text(), "Load: Command not implemented");
}

TEST(ElementoGPS, GuardaSavesThroughAnOverriddenGuardaComo) {
  SoloGuardaComo e;
  e.Pon_Nombre("/data/set.wpt");
  DString error;
  // Only Guarda_Como is overridden, so the default Guarda must pass it the element's current name.
  // The call count shows it is reached exactly once.
  EXPECT_TRUE(e.Guarda(error, nullptr));
  EXPECT_EQ(e.llamadas, 1);
  EXPECT_EQ(e.guardado_en, "/data/set.wpt");

  e.fallo = true;
  // The text is cleared before the second save so that "Disk full" can only come from the failing
  // override.
  error.Clear();
  EXPECT_FALSE(e.Guarda(error, nullptr));
  EXPECT_STREQ(error.Text(), "Disk full");  // the override's own text reaches the caller
  EXPECT_EQ(e.llamadas, 2);
}

TEST(ElementoGPS, GuardaComoSavesThroughAnOverriddenGuarda) {
  SoloGuarda e;
  e.Pon_Nombre("/data/old.rte");
  DString error;
  // The override sees /data/new.rte through Nombre(), so the name has to change before Guarda
  // runs, and it stays changed once the save succeeds.
  EXPECT_TRUE(e.Guarda_Como("/data/new.rte", error, nullptr));
  EXPECT_EQ(e.guardado_en, "/data/new.rte");
  EXPECT_STREQ(e.Nombre().Text(), "/data/new.rte");

  // A failure nobody explained reads "not implemented"; the old name stays.
  e.fallo = true;
  error.Clear();
  EXPECT_FALSE(e.Guarda_Como("/data/other.rte", error, nullptr));
  EXPECT_STREQ(error.Text(), "Save: Command not implemented");
  // The name set for the failed attempt, /data/other.rte, must be undone. Otherwise a later plain
  // save would write to a file the user never got.
  EXPECT_STREQ(e.Nombre().Text(), "/data/new.rte");
}

TEST(ElementoGPS, ModifiedMarkClimbsToTheTopAndClearsAlone) {
  Simple coleccion(kTipoVecBalizas);
  Simple conjunto(kTipoBalizas, &coleccion);
  Simple baliza(kTipoBaliza, &conjunto);
  // Only the waypoint is marked here; the set and the collection get the mark through their parent
  // pointers.
  baliza.Marca_Modificado();
  EXPECT_TRUE(baliza.Esta_Modificado());
  EXPECT_TRUE(conjunto.Esta_Modificado());
  EXPECT_TRUE(coleccion.Esta_Modificado());

  // Emptying clears the modified mark and sets kFlagSinFichero, so the element no longer counts as
  // having a file.
  conjunto.Vacia();
  EXPECT_FALSE(conjunto.Esta_Modificado());
  EXPECT_TRUE(conjunto.Tiene_Flag(kFlagSinFichero));

  conjunto.Marca_Modificado();
  // Clears both flags on this element alone. The visible flag must survive, as must the child's
  // own mark.
  conjunto.Desmarca_Modificado();  // a loaded element is saved without asking for a name
  EXPECT_FALSE(conjunto.Esta_Modificado());
  EXPECT_FALSE(conjunto.Tiene_Flag(kFlagSinFichero));
  EXPECT_TRUE(baliza.Esta_Modificado());  // children keep theirs
  EXPECT_TRUE(conjunto.Es_Visible());
}

TEST(ElementoGPS, AscendienteTipoFindsItselfOrTheNearestAncestor) {
  Simple coleccion(kTipoVecRutas);
  Simple ruta(kTipoRuta, &coleccion);
  Simple baliza(kTipoBaliza, &ruta);
  // The search starts at the element itself, so asking for its own type returns it and not an
  // ancestor. A type found nowhere in the chain gives null.
  EXPECT_EQ(baliza.Ascendiente_Tipo(kTipoBaliza), &baliza);
  EXPECT_EQ(baliza.Ascendiente_Tipo(kTipoRuta), &ruta);
  EXPECT_EQ(baliza.Ascendiente_Tipo(kTipoVecRutas), &coleccion);
  EXPECT_EQ(baliza.Ascendiente_Tipo(kTipoTrack), nullptr);
}

TEST(ElementoGPS, ElementsAndDropsGoUpToTheParent) {
  class Coleccion : public Simple {
   public:
    Coleccion() : Simple(kTipoVecBalizas) {}
    // Returns true on every call here and counts it, so the test can tell that the child passed
    // the request on.
    bool Anyade_Elemento(TElementoGPS*, int) override { return ++anyadidos > 0; }
    int anyadidos = 0;
  } coleccion;
  Simple hijo(kTipoBalizas, &coleccion);
  Simple huerfano;
  EXPECT_TRUE(hijo.Anyade_Elemento(&huerfano, 0));
  EXPECT_EQ(coleccion.anyadidos, 1);
  // With no parent to ask, the base answer is false for both adding and deleting.
  EXPECT_FALSE(huerfano.Anyade_Elemento(&hijo, 0));
  EXPECT_FALSE(huerfano.Borra_Elemento(&hijo, 0));
}

TEST(ElementoGPS, BaseAnswers) {
  Simple e;
  e.Pon_Nombre("/x/y.trk");
  // The output string starts with old text so that a getter which leaves it untouched is noticed.
  // The same holds for icono, which starts at 5 and must become -1.
  DString t("old");
  EXPECT_TRUE(e.Retorna_Descripcion(t).IsEmpty());
  t.Assign("old");
  EXPECT_TRUE(e.Retorna_Nombre(t).IsEmpty());
  EXPECT_STREQ(e.Retorna_Fichero_Guardar(t).Text(), "/x/y.trk");
  int icono = 5;
  t.Assign("sym");
  e.Retorna_Icono(icono, t);
  EXPECT_EQ(icono, -1);
  EXPECT_TRUE(t.IsEmpty());
  TValCampo v;
  EXPECT_FALSE(e.Retorna_Val_Campo_Global(3, v, false, false));
  EXPECT_EQ(e.Retorna_FitxCont(-1), nullptr);
  EXPECT_EQ(e.Retorna_Posicion(-1), nullptr);
  EXPECT_EQ(e.Indice_Hijo(&e), -1);
  EXPECT_EQ(e.Tipo_Hijos(), -1);
  EXPECT_TRUE(e.Recarga());
  EXPECT_TRUE(e.Se_Puede_Guardar());
  EXPECT_TRUE(e.Cambia_Seguridad(1));
  // Starts non-empty: the base Inserta_Punto fails but must also clear the text, so a caller shows
  // no stale message.
  DString error("x");
  int i = 0, j = 0;
  const TPuntoCoord p;
  EXPECT_FALSE(e.Inserta_Punto(p, std::nullopt, i, j, nullptr, error, nullptr));
  EXPECT_TRUE(error.IsEmpty());
  TLimitesVista sin_caja;
  EXPECT_FALSE(e.Anyade_Limites_Vista(sin_caja, 0));
}

TEST(ElementoGPS, AsignaValCampoPassesTextAndNumber) {
  Asignable e;
  TValCampo v(12.5, "abc");
  EXPECT_TRUE(e.Asigna_Val_Campo(702, v));
  EXPECT_EQ(e.ultimo_campo, 702);
  EXPECT_EQ(e.ultimo_texto, "abc");
  EXPECT_DOUBLE_EQ(e.ultimo_numero, 12.5);
}

void Toca(const std::string& path) { std::ofstream(path) << "x"; }

TEST(ElementoGPS, FreeFileNameSkipsExistingFilesAndNeverFormatsThePattern) {
  // If the path were used as a format string, %s and %n would read or write through arguments that
  // do not exist. The folder name makes such a mistake show up at once.
  const std::string dir = testenv::ScratchDir() + "libre%s%n/";
  std::filesystem::create_directories(dir);
  Simple e;
  DString error;
  // The folder holds printf directives; only the number mark is replaced.
  ASSERT_TRUE(e.Nombre_Fichero_Libre((dir + "wpt%d.wpt").c_str(), &error));
  const std::string primero = e.Nombre().Text();
  // rfind with position 0 tests only the start of the name, so this is a "begins with" check.
  ASSERT_EQ(primero.rfind(dir + "wpt", 0), 0u) << primero;
  // Occupy the next 150 numbers: the search counts past all of them.
  const int n = std::stoi(primero.substr(dir.size() + 3));
  // If the first number is 1, files 2 to 151 are created and a folder takes 152, so the next free
  // name must have a number above 152. Number 1 itself would fail too: the search goes on from
  // where it was.
  for (int k = n + 1; k <= n + 150; ++k) Toca(dir + "wpt" + std::to_string(k) + ".wpt");
  std::filesystem::create_directories(dir + "wpt" + std::to_string(n + 151) + ".wpt");  // a folder is taken too
  ASSERT_TRUE(e.Nombre_Fichero_Libre((dir + "wpt%d.wpt").c_str(), &error));
  EXPECT_FALSE(FileExists(e.Nombre().Text()));
  // Skips the folder and the three letters of "wpt"; stoi then stops at the dot of the extension.
  EXPECT_GT(std::stoi(std::string(e.Nombre().Text()).substr(dir.size() + 3)), n + 151);
}

TEST(ElementoGPS, FreeFileNameWithoutNumberMarkFails) {
  Simple e;
  e.Pon_Nombre("keep.wpt");
  DString error;
  // Without %d each try would give the same name, so the call fails, explains itself in error and
  // leaves the current name alone.
  EXPECT_FALSE(e.Nombre_Fichero_Libre("/tmp/fixed.wpt", &error));
  EXPECT_STREQ(e.Nombre().Text(), "keep.wpt");
  EXPECT_FALSE(error.IsEmpty());
}

}  // namespace
