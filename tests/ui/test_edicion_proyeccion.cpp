// The projection parameters dialog's edit of a holder: limits with their
// messages, the copy committed only on OK, the default projection setting.
#include <gtest/gtest.h>

#include "geodesy/datum.h"
#include "geodesy/lista_proyecciones.h"
#include "geodesy/proyeccion.h"
#include "geodesy/proyeccion_virtual.h"
#include "services/config.h"
#include "tests/common/ajustes_guardados.h"
#include "tests/ui/dialogos_util.h"
#include "ui/edicion_proyeccion.h"

namespace {

class EdicionProyeccion : public ::testing::Test {
 protected:
  void SetUp() override {
    dlgtest::CargaEntorno();
    Config().Default_Projection.Set("19,Automatic,0");
    Config().Datum.Set(0);
    ASSERT_TRUE(utm30.Lee_Texto("0,UTM,30,N,", error)) << error.Text();
  }
  void TearDown() override { dlgtest::Restaura_Botones(); }
  static DString Texto(const TProyeccion& p) {
    DString t;
    p.Escribe_Texto(t);
    return t;
  }

  testenv::AjustesGuardados ajustes_;  // OK stores the default projection
  TProyeccion utm30;
  DString error;
};

TEST_F(EdicionProyeccion, ZoneOutsideOneToSixtyIsRefusedWithItsName) {
  TEdicionProyeccion e;
  e.Abre(utm30, 3);
  ASSERT_EQ(e.Filas().size(), 2u);
  EXPECT_EQ(e.Filas()[0].tipo, TParamProy::kByte);
  EXPECT_EQ(e.Filas()[0].texto, "30");
  EXPECT_EQ(e.Filas()[1].tipo, TParamProy::kHemisferio);
  EXPECT_TRUE(e.Filas()[1].norte);
  const struct {
    const char* zona;
    bool acepta;
  } casos[] = {{"0", false}, {"61", false}, {"1", true}, {"60", true}, {"60.9", true}, {"-0.5", false},
               {"", false},  {"abc", false}, {"1e300", false}, {"-1e300", false}};
  for (const auto& c : casos) {
    DString err;
    EXPECT_EQ(e.Acepta({c.zona, "N"}, 3, err), c.acepta) << c.zona;
    if (!c.acepta) {
      EXPECT_EQ(err, "Wrong value for Zone") << c.zona;
    }
  }
}

TEST_F(EdicionProyeccion, OkCommitsCopyDatumAndDefaultSetting) {
  TEdicionProyeccion e;
  int datum = 3;
  e.Abre(utm30, datum);
  ASSERT_TRUE(e.Acepta({"31", "S"}, 5, error)) << error.Text();
  // Nothing reaches the caller's holder before it is confirmed.
  EXPECT_EQ(Texto(utm30), "0,UTM,30,N,");
  e.Confirma(utm30, datum);
  EXPECT_EQ(Texto(utm30), "0,UTM,31,S,");
  EXPECT_EQ(datum, 5);
  EXPECT_EQ(Config().Default_Projection.Get(), "0,UTM,31,S,");
  // The rows now show what was stored.
  EXPECT_EQ(e.Filas()[0].texto, "31");
  EXPECT_FALSE(e.Filas()[1].norte);
}

TEST_F(EdicionProyeccion, CancelLeavesTheHolderAsItWas) {
  // Changing the projection and refusing values touches only the copy.
  TEdicionProyeccion e;
  e.Abre(utm30, 3);
  EXPECT_FALSE(e.Acepta({"0", "S"}, 4, error));
  e.Elige_Tipo(kProyMercator);
  EXPECT_EQ(e.Copia().Tipo(), kProyMercator);
  EXPECT_TRUE(e.Filas().empty());
  EXPECT_EQ(Texto(utm30), "0,UTM,30,N,");
  EXPECT_EQ(Config().Default_Projection.Get(), "19,Automatic,0");
}

TEST_F(EdicionProyeccion, EmptyHolderStartsFromTheDefaultSettingOrUtm) {
  const TProyeccion vacia;
  TEdicionProyeccion e;
  // The automatic UTM of the setting's default is not offered here: plain UTM.
  e.Abre(vacia, -1);
  EXPECT_EQ(e.Copia().Tipo(), kProyUTM);
  EXPECT_EQ(e.Datum(), 0);
  EXPECT_TRUE(vacia.Vacia());
  Config().Default_Projection.Set("2,Mercator,");
  Config().Datum.Set(7);
  e.Abre(vacia, -1);
  EXPECT_EQ(e.Copia().Tipo(), kProyMercator);
  EXPECT_EQ(e.Datum(), 7);
  Config().Default_Projection.Set("no such projection");
  e.Abre(vacia, 2);
  EXPECT_EQ(e.Copia().Tipo(), kProyUTM);
  EXPECT_EQ(e.Datum(), 2);
}

// A UTM zone left unset with no place to take it from (nothing on view) is
// the default projection's zone when it has one, also when UTM is chosen again
// after another projection; with none (the automatic default) the row is left
// for the user to fill, never proposed as zone 0.
TEST_F(EdicionProyeccion, WithoutAPlaceTheZoneIsTheDefaultProjectionsOrLeftToFill) {
  const TProyeccion vacia;
  const struct {
    const char* defecto;
    const char* zona;
    bool norte;
  } casos[] = {{"19,Automatic,0", "", true}, {"0,UTM,33,S,", "33", false}, {"0,UTM,1,N,", "1", true}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.defecto);
    Config().Default_Projection.Set(c.defecto);
    TEdicionProyeccion e;
    e.Abre(vacia, -1);
    for (const char* cuando : {"as it opens", "UTM chosen again"}) {
      SCOPED_TRACE(cuando);
      ASSERT_EQ(e.Copia().Tipo(), kProyUTM);
      ASSERT_EQ(e.Filas().size(), 2u);
      EXPECT_EQ(std::string(e.Filas()[0].texto.Text()), c.zona);
      EXPECT_EQ(e.Filas()[1].norte, c.norte);
      e.Elige_Tipo(kProyBNG);
      e.Elige_Tipo(kProyUTM);
    }
    // An empty zone is refused at OK, as zone 0 is.
    if (c.zona[0] == '\0') EXPECT_FALSE(e.Acepta({"", "N"}, 0, error));
  }
}

TEST_F(EdicionProyeccion, OffersTheDialogsProjectionsAndTheirPreferredDatum) {
  TEdicionProyeccion e;
  e.Abre(utm30, 0);
  const std::vector<TEdicionProyeccion::Opcion> opciones = TEdicionProyeccion::Opciones();
  ASSERT_FALSE(opciones.empty());
  bool automatica = false, bng = false;
  for (const auto& o : opciones) {
    automatica |= o.tipo == kProyDefault;
    bng |= o.tipo == kProyBNG;
  }
  EXPECT_FALSE(automatica);
  EXPECT_TRUE(bng);
  ASSERT_GE(e.Opcion_Actual(), 0);
  EXPECT_EQ(opciones[e.Opcion_Actual()].tipo, kProyUTM);
  const int osgb = e.Elige_Tipo(kProyBNG);
  ASSERT_GE(osgb, 0);
  DString nombre;
  ListaDatums().Nombre(nombre, osgb);
  EXPECT_EQ(nombre, "Ord Srvy Grt Britn");
  EXPECT_EQ(e.Elige_Tipo(kProyMercator), -1);
}

}  // namespace
