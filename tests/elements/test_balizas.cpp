// The waypoint set: names, modified marks, extent, proximity search, fields, and
// waypoints as XML children.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "elements/balizas.h"
#include "elements/fitxcont.h"
#include "elements/item_xml.h"
#include "elements/valcampo.h"
#include "geodesy/distancias.h"
#include "tests/elements/elements_util.h"

namespace {

// Checks waypoint sets built in memory: no waypoint file is read, and the XML cases work on
// element trees made in the test. Nueva fills most sets with waypoints of known place, radius and
// attachment, and North turns metres into latitude so that distances can be set on either side of
// a limit. The sets are independent of each other except for the counter behind unique names,
// which is shared by the whole program, so the naming test measures it before predicting names.
class BalizasTest : public ::testing::Test {
 protected:
  void SetUp() override { elemtest::CargaEntorno(); }
};

// The set holds this very object, not a copy, so the returned pointer can be compared with a
// search result or changed after adding. A radius of 0 makes the proximity search fall back on its
// default.
TBaliza* Nueva(TBalizas& set, const char* name, double lat, double lon, bool attachment = false, float radius = 0) {
  TBaliza* b = new TBaliza(&set);
  b->nombre = name;
  b->posicion.lat = lat;
  b->posicion.lon = lon;
  b->radio = radius;
  if (attachment) {
    b->adjuntos = new TVecFitxCont(b);
    b->adjuntos->Anyade("/tmp/ding.wav");
  }
  set.Anyade_Baliza(b, -1, false);
  return b;
}

// A position `metres` north of (lat, lon).
TPuntoCoord North(double lat, double lon, double metres) {
  // Takes 111200 m to a degree of latitude, so 150 m adds about 0.00135 degrees. Longitude stays
  // put, which avoids any correction for latitude.
  TPuntoCoord p;
  p.lat = lat + metres / 111200.0;
  p.lon = lon;
  return p;
}

TEST_F(BalizasTest, UniqueNamesSkipNamesInUseIgnoringCase) {
  TBalizas set;
  TBaliza probe;
  set.Nombre_Unico(probe, "zz");  // learns where the program-wide counter stands
  const std::string primero = probe.nombre.Text();
  // The number starts after the two-letter prefix; with nothing there, std::stoi would throw
  // instead of the test failing cleanly.
  ASSERT_GT(primero.size(), 2u) << primero;
  const int n = std::stoi(primero.substr(2));
  // If the probe was named zz005, q006 and Q007 are taken here and the next free name is q008. The
  // capital Q shows that case is ignored.
  char a[16], b[16], expected[16];
  std::snprintf(a, sizeof a, "q%03d", n + 1);
  std::snprintf(b, sizeof b, "Q%03d", n + 2);
  std::snprintf(expected, sizeof expected, "q%03d", n + 3);
  Nueva(set, a, 1, 1);
  Nueva(set, b, 1, 1);
  TBaliza w;
  set.Nombre_Unico(w, "q");
  EXPECT_STREQ(w.nombre.Text(), expected);
  // The search ignores case too: Q001 is found just when the counter stood at 0 and the first name
  // taken was q001.
  EXPECT_EQ(set.Busca_Baliza("Q001") == -1, std::string(a) != "q001");
}

TEST_F(BalizasTest, ModifiedMarkAndExtent) {
  TBalizas set;
  set.Marca_Modificado();
  EXPECT_FALSE(set.Esta_Modificado());  // an empty set is never modified
  TRectProy box;
  EXPECT_FALSE(set.Anyade_Limites(box, 0));
  set.Crea_Baliza(nullptr, North(41, 2, 0));
  EXPECT_TRUE(set.Esta_Modificado());
  EXPECT_TRUE(set.Extension().valida);
  set.Desmarca_Modificado();
  EXPECT_FALSE(set.Esta_Modificado());
  // A mark on a single waypoint must show through the set, even after the set's own mark was
  // cleared.
  set.Retorna_Baliza(0)->Marca_Modificado();
  EXPECT_TRUE(set.Esta_Modificado());
}

TEST_F(BalizasTest, ProximityFindsTheNearestWithAttachments) {
  const double lat = 42.0, lon = 1.0;
  // Both insertion orders are tried, so that taking the first or the last match in range cannot
  // pass for taking the nearest. Both candidates, at 60 and 150 m, lie within their 500 m radius.
  for (int order = 0; order < 2; ++order) {
    TBalizas set;
    Nueva(set, "plain", lat, lon);  // no attachment: never found
    TBaliza* far = nullptr;
    TBaliza* near = nullptr;
    if (order == 0) {
      far = Nueva(set, "far", North(lat, lon, 150).lat, lon, true, 500);
      near = Nueva(set, "near", North(lat, lon, 60).lat, lon, true, 500);
    } else {
      near = Nueva(set, "near", North(lat, lon, 60).lat, lon, true, 500);
      far = Nueva(set, "far", North(lat, lon, 150).lat, lon, true, 500);
    }
    TPuntoCoord here;
    here.lat = lat;
    here.lon = lon;
    EXPECT_EQ(set.Calcula_Proximidades(here), near) << order;
    (void)far;
  }
  // Radius 0 with attachments: the default radius (400 m) applies.
  TBalizas set;
  // 380 m is just inside the 400 m default and the 420 m below just outside.
  Nueva(set, "zero", North(42, 1, 380).lat, 1.0, true, 0);
  TPuntoCoord here;
  here.lat = 42;
  here.lon = 1;
  EXPECT_NE(set.Calcula_Proximidades(here), nullptr);
  TBalizas outside;
  Nueva(outside, "zero", North(42, 1, 420).lat, 1.0, true, 0);
  EXPECT_EQ(outside.Calcula_Proximidades(here), nullptr);
  // Too many waypoints: no search at all.
  TBalizas big;
  // The <= adds one waypoint more than the limit. The first has an attachment and lies exactly at
  // the searched place, so only the limit can explain an empty result.
  for (int i = 0; i <= TBalizas::kMaxProximidad; ++i) Nueva(big, "w", 42, 1, i == 0, 500);
  EXPECT_EQ(big.Calcula_Proximidades(here), nullptr);
}

TEST_F(BalizasTest, NearestAndFields) {
  TBalizas set;
  Nueva(set, "a", 10, 10);
  Nueva(set, "b", 20, 20);
  Nueva(set, "c", 20, 20);
  TPuntoCoord p;
  p.lat = 19;
  p.lon = 19;
  // The waypoints at index 1 and 2 share one position; the tie goes to the earlier.
  EXPECT_EQ(set.Baliza_Mas_Cercana(p), 1);
  set.Pon_Nombre("/data/wp/trip.wpt");
  TValCampo v;
  ASSERT_TRUE(set.Retorna_Val_Campo_Global(1802, v, false, false));
  EXPECT_STREQ(v.texto.Text(), "trip.wpt");
  ASSERT_TRUE(set.Retorna_Val_Campo_Global(1803, v, false, false));
  EXPECT_EQ(v.valor, 3);
  set.Asigna_Val_Campo_Texto(1804, "0", 0);
  EXPECT_FALSE(set.Es_Visible());
  TBalizas copy;
  ASSERT_TRUE(set.Copia_En(kTipoBalizas, &copy));
  EXPECT_EQ(copy.Num_Balizas(), 3);
  // The prefix goes before the file name, and the folder is kept.
  EXPECT_STREQ(copy.Nombre().Text(), "/data/wp/Copy of trip.wpt");
}

TEST_F(BalizasTest, ReadsGpxAndKmlChildren) {
  TItemXML gpx("gpx");
  // A null lat or lon leaves that value out of the element. The element is returned so that a case
  // can add further children.
  auto wpt = [&](const char* lat, const char* lon, const char* name) {
    TItemXML* w = gpx.Anyade_Elemento("wpt");
    if (lat) w->Anyade_Valor("lat", lat, true);
    if (lon) w->Anyade_Valor("lon", lon, true);
    w->Anyade_Valor("name", name, false);
    return w;
  };
  wpt("41.5", "2.5", "full")->Anyade_Valor("ele", "120.5", false);
  wpt("41.5", nullptr, "no lon");
  wpt("-3", "-4", "no ele");
  TBalizas set;
  ASSERT_TRUE(set.Lee_Balizas_XML(gpx, "wpt"));
  // The waypoint without a longitude is dropped, so the one without an altitude moves up to index
  // 1.
  ASSERT_EQ(set.Num_Balizas(), 2);
  EXPECT_FLOAT_EQ(set.Retorna_Baliza(0)->posicion.altitud, 120.5f);
  EXPECT_FALSE(set.Retorna_Baliza(1)->Tiene_Altitud());  // no ele: no altitude, not 0 m
  EXPECT_TRUE(set.Origen_Simple());

  wpt("1", "1", "sym")->Anyade_Valor("sym", "Diamond, Green", false);
  TBalizas with_sym;
  with_sym.Lee_Balizas_XML(gpx, "wpt");
  // A symbol is enough to make the origin no longer simple. The tree now has four wpt elements,
  // three of them usable, so the new one is at index 2.
  EXPECT_FALSE(with_sym.Origen_Simple());
  EXPECT_STREQ(with_sym.Retorna_Baliza(2)->nombre_simbolo.Text(), "Green Diamond");

  TItemXML doc("Document");
  doc.Anyade_Valor("name", "My places", false);
  TItemXML* pm = doc.Anyade_Elemento("Placemark");
  pm->Anyade_Valor("name", "P", false);
  // KML puts longitude first: 2.5 is the longitude and 41.3 the latitude.
  pm->Anyade_Elemento("Point")->Anyade_Valor("coordinates", "2.5,41.3", false);
  TItemXML* late = doc.Anyade_Elemento("Placemark");
  TItemXML* point = late->Anyade_Elemento("Point");
  point->Anyade_Valor("altitudeMode", "absolute", false);
  point->Anyade_Valor("coordinates", "3,40", false);  // not the first child: no point
  TBalizas kml;
  kml.Lee_Balizas_XML(doc, "Placemark");
  ASSERT_EQ(kml.Num_Balizas(), 1);
  EXPECT_DOUBLE_EQ(kml.Retorna_Baliza(0)->posicion.lon, 2.5);
  EXPECT_DOUBLE_EQ(kml.Retorna_Baliza(0)->posicion.lat, 41.3);
  EXPECT_STREQ(kml.Nombre().Text(), "My places");
}

// Exporting writes one element per waypoint, which the reader takes back.
TEST_F(BalizasTest, WritesGpxChildrenThatReadBack) {
  TBalizas set;
  TBaliza* a = Nueva(set, "A & B", 41.123456789, 2.5);
  a->posicion.altitud = 100.25f;
  a->comentario = "x;y";
  a->Pon_Simbolo("Green Diamond");
  a->enlace = "https://example.org/?a=1&b=2";
  // The no-altitude value must produce no ele element at all; a written number would come back as
  // a real altitude.
  Nueva(set, "", -10, -20)->posicion.altitud = TBaliza::kSinAltitud;
  TItemXML gpx("gpx");
  DString error;
  ASSERT_TRUE(set.Escribe_Balizas_XML(gpx, "wpt", error));
  ASSERT_EQ(gpx.Num_Hijos(), 2);
  const TItemXML& w = gpx.Hijo(0);
  // The symbol name is turned round for GPX, and reading turns it back to Green Diamond.
  EXPECT_STREQ(w.Busca_Hijo("sym")->texto.Text(), "Diamond, Green");
  EXPECT_EQ(gpx.Hijo(1).Busca_Hijo("ele"), nullptr);
  TBalizas back;
  back.Lee_Balizas_XML(gpx, "wpt");
  ASSERT_EQ(back.Num_Balizas(), 2);
  const TBaliza& b = *back.Retorna_Baliza(0);
  EXPECT_STREQ(b.nombre.Text(), "A & B");
  EXPECT_STREQ(b.comentario.Text(), "x;y");
  EXPECT_STREQ(b.nombre_simbolo.Text(), "Green Diamond");
  EXPECT_STREQ(b.enlace.Text(), "https://example.org/?a=1&b=2");
  // Coordinates pass through text, so this demands at least about eight decimals, roughly a
  // millimetre on the ground.
  EXPECT_NEAR(b.posicion.lat, 41.123456789, 1e-8);
  EXPECT_FLOAT_EQ(b.posicion.altitud, 100.25f);
  EXPECT_FALSE(back.Retorna_Baliza(1)->Tiene_Altitud());
}

}  // namespace
