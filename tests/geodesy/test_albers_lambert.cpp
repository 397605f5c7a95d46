// The conic projections (Albers, the Lambert family) against PROJ's cs2cs on the same
// ellipsoids, their parameter texts and edge cases, and shared prototypes used from
// two threads at once.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/containers.h"
#include "core/dstring_parse.h"
#include "geodesy/albers.h"
#include "geodesy/datum.h"
#include "geodesy/lambert.h"
#include "geodesy/lista_proyecciones.h"
#include "geodesy/puntos.h"
#include "tests/geodesy/proyecciones_util.h"
#include "tests/geodesy/referencia.h"
#include "tests/geodesy/test_coord_util.h"

namespace {

using geotest::Malla;
using geotest::Punto;

// The fields of a parameter text, as the text-form reader hands them over.
std::unique_ptr<Vector<DString>> Campos(std::initializer_list<const char*> textos) {
  auto v = std::make_unique<Vector<DString>>();
  for (const char* t : textos) v->Add(t);
  return v;
}

// Forward and inverse of a projection against cs2cs on the ellipsoid `elipsoide`
// (a PROJ +ellps name) for the datum index `datum`. Tolerances: metres and degrees.
void Compara_Con_Proj(const TProyeccionVirtual& proy, int datum, const std::string& definicion,
                      const std::string& elipsoide, const std::vector<Punto>& puntos, double tol_m,
                      double tol_grados) {
  std::vector<std::string> lineas;
  for (const Punto& p : puntos) lineas.push_back(geotest::Linea(p.lon, p.lat));
  const std::string geo = "+proj=longlat +ellps=" + elipsoide;
  const auto directa =
      geotest::Ejecuta("cs2cs -f %.6f " + geo + " +to " + definicion + " +ellps=" + elipsoide, lineas);
  ASSERT_EQ(directa.size(), puntos.size());
  std::vector<std::string> planas;
  for (size_t i = 0; i < puntos.size(); ++i) {
    vector3D v;
    ASSERT_TRUE(proy.Grados_a_Proy(TPuntoGrados(puntos[i].lon, puntos[i].lat), v, datum))
        << puntos[i].lon << " " << puntos[i].lat;
    EXPECT_NEAR(v.x, directa[i][0], tol_m) << puntos[i].lon << " " << puntos[i].lat;
    EXPECT_NEAR(v.y, directa[i][1], tol_m) << puntos[i].lon << " " << puntos[i].lat;
    planas.push_back(geotest::Linea(directa[i][0], directa[i][1]));
  }
  const auto inversa =
      geotest::Ejecuta("cs2cs -f %.10f " + definicion + " +ellps=" + elipsoide + " +to " + geo, planas);
  ASSERT_EQ(inversa.size(), puntos.size());
  for (size_t i = 0; i < puntos.size(); ++i) {
    TPuntoGrados g;
    ASSERT_TRUE(proy.Proy_a_Grados(vector3D(directa[i][0], directa[i][1], 0), g, datum));
    EXPECT_NEAR(g.x, inversa[i][0], tol_grados) << puntos[i].lon << " " << puntos[i].lat;
    EXPECT_NEAR(g.y, inversa[i][1], tol_grados) << puntos[i].lon << " " << puntos[i].lat;
  }
}

class Conicas : public ::testing::Test {
 protected:
  void SetUp() override { geotest::CargaProyecciones(); }
};

// 1e-8 degrees is about a millimetre.
constexpr double kMilimetro = 0.001;
constexpr double kGradoMm = 1e-8;

TEST_F(Conicas, AlbersAgreesWithProjOnTwoEllipsoidsAndBothHemispheres) {
  REQUIRE_PROJ_TOOL("cs2cs");
  struct Caso {
    const char* texto;  // lat1, lat2, lat0, lon0, FE, FN
    std::string proj;
    const char* datum;
    std::string elipsoide;
    std::vector<Punto> puntos;
  } casos[] = {
      {"Albers,29.5,45.5,23,-96,0,0,",
       "+proj=aea +lat_1=29.5 +lat_2=45.5 +lat_0=23 +lon_0=-96 +x_0=0 +y_0=0", "WGS 84", "WGS84",
       Malla(-125, -66, 20, 50, 8)},
      {"Albers,-18,-36,0,132,500000,1000000,",
       "+proj=aea +lat_1=-18 +lat_2=-36 +lat_0=0 +lon_0=132 +x_0=500000 +y_0=1000000", "WGS 84", "WGS84",
       Malla(110, 155, -45, -10, 8)},
      {"Albers,44,49,44,3,700000,6600000,",
       "+proj=aea +lat_1=44 +lat_2=49 +lat_0=44 +lon_0=3 +x_0=700000 +y_0=6600000", "NTF France",
       "clrk80ign", Malla(-5, 9, 41, 51, 6)},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.texto);
    TProyeccionAlbers a;
    Vector<DString> campos;
    SplitFields(c.texto, ",", campos);
    ASSERT_TRUE(a.Lee_Parametros(campos));
    Compara_Con_Proj(a, geotest::IndiceDatum(c.datum), c.proj, c.elipsoide, c.puntos, kMilimetro, kGradoMm);
  }
}

TEST_F(Conicas, AlbersParametersAndEdgeCases) {
  TProyeccionAlbers a;
  DString texto;
  texto.SetPrecision(8);
  a.Escribe_Parametros(texto);
  EXPECT_STREQ(texto.Text(), "30.00000000,45.00000000,30.00000000,0.00000000,0.00000000,0.00000000,");

  // Six fields (name and five parameters) are refused and change nothing.
  EXPECT_FALSE(a.Lee_Parametros(*Campos({"Albers", "20", "60", "40", "-96", "0"})));
  EXPECT_EQ(a.lat1, 30);
  EXPECT_EQ(a.lat2, 45);

  ASSERT_TRUE(a.Lee_Parametros(*Campos({"Albers", "20", "60", "40", "-96", "1000", "2000"})));
  vector3D v;
  ASSERT_TRUE(a.Grados_a_Proy(TPuntoGrados(-96, 40), v, 0));
  EXPECT_NEAR(v.x, 1000, 1e-6);
  EXPECT_NEAR(v.y, 2000, 1e-6);

  // Equal standard parallels: the cone constant is the sine of the parallel.
  a.lat2 = 20;
  ASSERT_TRUE(a.Recalcula());
  TElipsoide el;
  ASSERT_TRUE(Elipsoide_De_Datum(0, el));
  TConstantesAlbers k;
  ASSERT_TRUE(a.Calcula_Constantes(el, k));
  EXPECT_DOUBLE_EQ(k.n, std::sin(20 * M_PI / 180));

  // A forward conversion and its inverse give the point back (1e-7 rad is 0.6 m).
  TPuntoGrados g;
  ASSERT_TRUE(a.Grados_a_Proy(TPuntoGrados(-80.25, 33.5), v, 0));
  ASSERT_TRUE(a.Proy_a_Grados(v, g, 0));
  EXPECT_NEAR(g.x, -80.25, 1e-9);
  EXPECT_NEAR(g.y, 33.5, 1e-9);

  // A point the cone cannot place is refused and the output left alone.
  vector3D intacto(1, 2, 3);
  EXPECT_FALSE(a.Grados_a_Proy(TPuntoGrados(10, std::nan("")), intacto, 0));
  EXPECT_EQ(intacto.x, 1);
  EXPECT_EQ(intacto.y, 2);
  // Parallels symmetric about the equator give no cone at all.
  ASSERT_TRUE(a.Lee_Parametros(*Campos({"Albers", "30", "-30", "0", "0", "0", "0"})));
  EXPECT_FALSE(a.Grados_a_Proy(TPuntoGrados(10, 10), intacto, 0));
  EXPECT_EQ(intacto.x, 1);
}

TEST_F(Conicas, AlbersConvertsOnTheEllipsoidOfTheDatumGiven) {
  TProyeccionAlbers a;
  const int ntf = geotest::IndiceDatum("NTF France");
  vector3D wgs, clarke, otra_vez;
  ASSERT_TRUE(a.Grados_a_Proy(TPuntoGrados(5, 47), wgs, -1));
  ASSERT_TRUE(a.Grados_a_Proy(TPuntoGrados(5, 47), clarke, ntf));
  ASSERT_TRUE(a.Grados_a_Proy(TPuntoGrados(5, 47), otra_vez, -1));
  EXPECT_GT(std::fabs(wgs.y - clarke.y), 10.0);  // a different ellipsoid moves the point
  EXPECT_EQ(wgs.x, otra_vez.x);
  EXPECT_EQ(wgs.y, otra_vez.y);
}

TEST_F(Conicas, LambertOneAndTwoParallelsAgreeWithProj) {
  REQUIRE_PROJ_TOOL("cs2cs");
  TProyeccionLambert_1SP uno;
  ASSERT_TRUE(uno.Lee_Parametros(*Campos({"Lambert 1SP", "18", "-77", "250000", "150000", "1"})));
  Compara_Con_Proj(uno, 0, "+proj=lcc +lat_1=18 +lat_0=18 +lon_0=-77 +k_0=1 +x_0=250000 +y_0=150000", "WGS84",
                   Malla(-80, -74, 16, 20, 6), 0.001, 1e-8);
  ASSERT_TRUE(uno.Lee_Parametros(*Campos({"Lambert 1SP", "-35", "147", "400000", "800000", "0.9998"})));
  Compara_Con_Proj(uno, 0,
                   "+proj=lcc +lat_1=-35 +lat_0=-35 +lon_0=147 +k_0=0.9998 +x_0=400000 +y_0=800000", "WGS84",
                   Malla(140, 154, -42, -28, 6), 0.001, 1e-8);

  TProyeccionLambert_2SP dos;
  ASSERT_TRUE(dos.Lee_Parametros(*Campos({"Lambert 2SP", "33", "45", "39", "-96", "0", "0"})));
  Compara_Con_Proj(dos, 0, "+proj=lcc +lat_1=33 +lat_2=45 +lat_0=39 +lon_0=-96 +x_0=0 +y_0=0", "WGS84",
                   Malla(-125, -66, 20, 50, 8), 0.001, 1e-8);
  ASSERT_TRUE(dos.Lee_Parametros(*Campos({"Lambert 2SP", "-20", "-40", "-30", "25", "1000000", "5000000"})));
  Compara_Con_Proj(dos, 0,
                   "+proj=lcc +lat_1=-20 +lat_2=-40 +lat_0=-30 +lon_0=25 +x_0=1000000 +y_0=5000000",
                   "WGS84", Malla(10, 40, -45, -15, 8), 0.001, 1e-8);
}

TEST_F(Conicas, FrenchZonesComputeOnClarkeIgnWhateverTheCurrentDatum) {
  REQUIRE_PROJ_TOOL("cs2cs");
  const int ntf = geotest::IndiceDatum("NTF France");
  ASSERT_NE(Datum_Actual_Indice(), ntf);  // the current datum is WGS 84
  const std::string paris = " +lon_0=2.337229166666667";
  const std::string ii = " +lat_1=45.898918888888886 +lat_2=47.696014444444444 +lat_0=46.8";
  struct Caso {
    int tipo;
    std::string proj;
  } casos[] = {
      {kProyLambertI, "+proj=lcc +lat_1=48.59852277777778 +lat_2=50.39591166666666 +lat_0=49.5" + paris +
                          " +x_0=600000 +y_0=1200000"},
      {kProyLambertII, "+proj=lcc" + ii + paris + " +x_0=600000 +y_0=2200000"},
      {kProyLambertIII, "+proj=lcc +lat_1=43.19929138888889 +lat_2=44.99609388888889 +lat_0=44.1" + paris +
                            " +x_0=600000 +y_0=3200000"},
      {kProyLambertIV, "+proj=lcc +lat_1=41.56038777777778 +lat_2=42.76766333333333 +lat_0=42.165" + paris +
                           " +x_0=234.358 +y_0=4185861.369"},
      {kProyLambertIIEtendu, "+proj=lcc" + ii + paris + " +x_0=600000 +y_0=2200000"},
      {kProyLambertAlps, "+proj=lcc" + ii + " +lon_0=12 +x_0=1000000 +y_0=2200000"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.tipo);
    const TProyeccionVirtual* p = ListaProyecciones().Busca_Tipo(c.tipo);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Datum(), ntf);
    Compara_Con_Proj(*p, ntf, c.proj, "clrk80ign", Malla(-5, 9.5, 41, 51.5, 6), 0.001, 1e-8);
  }
}

TEST_F(Conicas, LambertEdgeCases) {
  TProyeccionLambert_2SP dos;
  ASSERT_TRUE(dos.Lee_Parametros(*Campos({"Lambert 2SP", "80", "88", "84", "0", "0", "0"})));
  // The North Pole is the apex of a cone opening northwards; the South Pole has no place.
  vector3D v;
  ASSERT_TRUE(dos.Grados_a_Proy(TPuntoGrados(30, 90), v, 0));
  EXPECT_NEAR(v.x, 0, 1e-6);
  EXPECT_NEAR(v.y, dos.Constantes_Guardadas().rho0, 1e-6);
  vector3D intacto(7, 8, 9);
  EXPECT_FALSE(dos.Grados_a_Proy(TPuntoGrados(30, -90), intacto, 0));
  EXPECT_EQ(intacto.x, 7);
  // The same for a flat cone (the default parallels 10 and 20, n about 0.26), where the
  // pole is most sensitive, and off the origin: (FE, FN + rho0).
  TProyeccionLambert_2SP plano;
  ASSERT_TRUE(plano.Lee_Parametros(*Campos({"Lambert 2SP", "10", "20", "15", "5", "1000", "2000"})));
  for (double lon : {-170.0, 5.0, 60.0}) {
    ASSERT_TRUE(plano.Grados_a_Proy(TPuntoGrados(lon, 90), v, 0));
    EXPECT_NEAR(v.x, 1000, 1e-6) << lon;
    EXPECT_NEAR(v.y, 2000 + plano.Constantes_Guardadas().rho0, 1e-6) << lon;
  }

  // Points more than 90 degrees of cone angle from the central meridian come back to
  // the longitude they started from, in all four quadrants.
  for (double lon : {150.0, -150.0, 100.0, -100.0, 20.0}) {
    TPuntoGrados g;
    ASSERT_TRUE(dos.Grados_a_Proy(TPuntoGrados(lon, 70), v, 0));
    ASSERT_TRUE(dos.Proy_a_Grados(v, g, 0));
    EXPECT_NEAR(g.x, lon, 1e-7) << lon;
    EXPECT_NEAR(g.y, 70, 1e-7) << lon;
  }

  // Parameters that give no cone are refused and the old ones stay.
  EXPECT_FALSE(dos.Lee_Parametros(*Campos({"Lambert 2SP", "30", "-30", "0", "0", "0", "0"})));
  EXPECT_EQ(dos.lat1, 80);
  EXPECT_TRUE(dos.Grados_a_Proy(TPuntoGrados(30, 85), v, 0));

  // The foreign setup line: the latitude of origin given is ignored for the mean.
  ASSERT_TRUE(dos.Lee_Parametros_Ext(
      *Campos({"Projection Setup", "12", "-3", "1", "500000", "200000", "40", "44", "", ""})));
  EXPECT_EQ(dos.lat_origin, 42);
  EXPECT_EQ(dos.lon_origin, -3);
  EXPECT_EQ(dos.false_easting, 500000);
  EXPECT_EQ(dos.false_northing, 200000);

  // A 1SP projection with a scale factor gives back what it projected, and so does its clone.
  TProyeccionLambert_1SP uno;
  ASSERT_TRUE(uno.Lee_Parametros(*Campos({"Lambert 1SP", "46.8", "2.337229166666667", "600000", "2200000",
                                         "0.99987742"})));
  std::unique_ptr<TProyeccionVirtual> clon(uno.Clona());
  for (const Punto& p : Malla(-4, 8, 42, 51, 4)) {
    vector3D a, b;
    TPuntoGrados g;
    ASSERT_TRUE(uno.Grados_a_Proy(TPuntoGrados(p.lon, p.lat), a, 0));
    ASSERT_TRUE(clon->Grados_a_Proy(TPuntoGrados(p.lon, p.lat), b, 0));
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    ASSERT_TRUE(uno.Proy_a_Grados(a, g, 0));
    EXPECT_NEAR(g.x, p.lon, 1e-9);
    EXPECT_NEAR(g.y, p.lat, 1e-9);
  }
}

TEST_F(Conicas, LambertIIAndIIEtenduAreTheSameGrid) {
  const TProyeccionVirtual* ii = ListaProyecciones().Busca_Tipo(kProyLambertII);
  const TProyeccionVirtual* et = ListaProyecciones().Busca_Tipo(kProyLambertIIEtendu);
  ASSERT_TRUE(ii && et);
  EXPECT_STREQ(et->Nombre_Corto().Text(), "France Lambert II \xC3\xA9tendu");
  for (const Punto& p : Malla(-5, 9.5, 41, 51.5, 5)) {
    vector3D a, b;
    ASSERT_TRUE(ii->Grados_a_Proy(TPuntoGrados(p.lon, p.lat), a, -1));
    ASSERT_TRUE(et->Grados_a_Proy(TPuntoGrados(p.lon, p.lat), b, -1));
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
  }
}

// One prototype of the list converts on two threads, each on its own datum: the
// results are those of a single thread (run under ThreadSanitizer as well).
TEST_F(Conicas, SharedPrototypesConvertOnSeveralThreadsAtOnce) {
  const int ntf = geotest::IndiceDatum("NTF France");
  const int datums[2] = {0, ntf};
  const int tipos[2] = {kProyAlbers, kProyLambertII};
  const std::vector<Punto> puntos = Malla(-5, 9.5, 41, 51.5, 30);
  for (int tipo : tipos) {
    SCOPED_TRACE(tipo);
    const TProyeccionVirtual* p = ListaProyecciones().Busca_Tipo(tipo);
    ASSERT_NE(p, nullptr);
    std::vector<vector3D> esperado[2], obtenido[2];
    for (int k = 0; k < 2; ++k)
      for (const Punto& q : puntos) {
        vector3D v;
        p->Grados_a_Proy(TPuntoGrados(q.lon, q.lat), v, datums[k]);
        esperado[k].push_back(v);
      }
    std::vector<std::thread> hilos;
    for (int k = 0; k < 2; ++k) {
      hilos.emplace_back([&, k] {
        for (int vuelta = 0; vuelta < 20; ++vuelta) {
          obtenido[k].clear();
          for (const Punto& q : puntos) {
            vector3D v;
            TPuntoGrados g;
            p->Grados_a_Proy(TPuntoGrados(q.lon, q.lat), v, datums[k]);
            p->Proy_a_Grados(v, g, datums[k]);
            obtenido[k].push_back(v);
          }
        }
      });
    }
    for (std::thread& h : hilos) h.join();
    for (int k = 0; k < 2; ++k) {
      ASSERT_EQ(obtenido[k].size(), esperado[k].size());
      for (size_t i = 0; i < puntos.size(); ++i) {
        EXPECT_EQ(obtenido[k][i].x, esperado[k][i].x);
        EXPECT_EQ(obtenido[k][i].y, esperado[k][i].y);
      }
    }
  }
}

}  // namespace
