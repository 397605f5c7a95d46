// Routes: distances against geod, the legs kept in step through every edit, the
// FAI triangle, the area across a zone boundary, description, menu, data fields
// and the flat point index, and the drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "elements/campos.h"
#include "elements/ruta.h"
#include "elements/valcampo.h"
#include "elements/vec_balizas.h"
#include "elements/vector_comandas.h"
#include "geodesy/distancias.h"
#include "services/config.h"
#include "services/config_vars.h"
#include "tests/elements/elements_util.h"
#include "tests/elements/ruta_prueba.h"

namespace {

using rutatest::Camino;
using rutatest::Caminos;
using rutatest::Llena;
using rutatest::Pos;

class RutaTest : public ::testing::Test {
 protected:
  void SetUp() override { elemtest::CargaEntorno(); }
};

// geod's great circle on the sphere of distance method 1, metres.
double Geod(const TPuntoCoord& a, const TPuntoCoord& b) {
  char orden[256];
  std::snprintf(orden, sizeof orden, "echo '%.12f %.12f %.12f %.12f' | geod +a=6371000 +b=6371000 -I -F %%.6f",
                a.lat, a.lon, b.lat, b.lon);
  std::istringstream in(elemtest::Ejecuta(orden));
  std::string az1, az2;
  double d = -1;
  in >> az1 >> az2 >> d;
  return d;
}

TEST_F(RutaTest, LegLengthsAndTotalsEqualGeodesics) {
  REQUIRE_TOOL("geod");
  TRuta r;
  // Legs from a few metres to hundreds of kilometres, across the equator and
  // the antimeridian.
  Llena(r, {{42.5, 1.5}, {42.50005, 1.50003}, {42.6, 1.7}, {40.0, 3.0}, {0.5, 10.0}, {-0.5, 10.5},
            {-10.0, 179.9}, {-10.1, -179.8}});
  double total = 0;
  for (int i = 0; i + 1 < r.Num_Balizas(); ++i) {
    const double g = Geod(r.Retorna_Baliza(i)->posicion, r.Retorna_Baliza(i + 1)->posicion);
    EXPECT_NEAR(r.Distancia(i, i + 1), g, 1e-3) << "leg " << i;
    total += g;
  }
  EXPECT_NEAR(r.Distancia_Total(), total, 1e-3 * r.Num_Balizas());
  EXPECT_NEAR(r.Distancia_Desde_Inicio(3) + r.Distancia_Hasta_Final(3), r.Distancia_Total(), 1e-6);
  // Out-of-range ends are clamped; an empty range is 0.
  EXPECT_DOUBLE_EQ(r.Distancia(-5, 100), r.Distancia_Total());
  EXPECT_EQ(r.Distancia(3, 3), 0.0);

  // A leg along a bending polyline measures the polyline, vertex by vertex.
  TPolilineaCoords* p = Camino(r.Retorna_Baliza(2)->posicion, r.Retorna_Baliza(3)->posicion, 5, 0.05);
  r.Asigna_Polilinea_Tramo(p, 2);
  double a_lo_largo = 0;
  for (int k = 0; k + 1 < p->Num_Puntos(); ++k) a_lo_largo += Geod(p->Punto(k), p->Punto(k + 1));
  EXPECT_NEAR(p->Longitud(), a_lo_largo, 1e-3);
  EXPECT_NEAR(r.Distancia(2, 3), a_lo_largo, 1e-3);
  EXPECT_NEAR(p->Distancia_Entre_Vertices(2, 5), Geod(p->Punto(2), p->Punto(3)) + Geod(p->Punto(3), p->Punto(4)) +
                                                     Geod(p->Punto(4), p->Punto(5)), 1e-3);
}

TEST_F(RutaTest, ShorterLegPolylineDoesNotShortenLongerLengthens) {
  TRuta r;
  Llena(r, {{42.0, 1.0}, {42.0, 1.1}});
  const double recta = r.Distancia_Total();
  // A polyline that stops half way is shorter than the leg.
  TPuntoCoord medio = Pos(42.0, 1.05);
  auto* corta = new TPolilineaCoords();
  corta->Inserta_Punto(r.Retorna_Baliza(0)->posicion);
  corta->Inserta_Punto(medio);
  r.Asigna_Polilinea_Tramo(corta, 0);
  EXPECT_DOUBLE_EQ(r.Distancia_Total(), recta);
  r.Asigna_Polilinea_Tramo(Camino(r.Retorna_Baliza(0)->posicion, r.Retorna_Baliza(1)->posicion, 3, 0.01), 0);
  EXPECT_GT(r.Distancia_Total(), recta + 100);
  // The last waypoint's polyline is no leg.
  r.Asigna_Polilinea_Tramo(Camino(r.Retorna_Baliza(1)->posicion, Pos(43, 2), 3, 0.01), 1);
  EXPECT_DOUBLE_EQ(r.Distancia_Total(), r.Distancia(0, 1));
}

TEST_F(RutaTest, AttachingALegPolyline) {
  TRuta r;
  Llena(r, {{42.0, 1.0}, {42.1, 1.1}});
  r.Pon_Color(0x123456);
  r.ancho_linea = 3;
  r.ancho_metros = 7.5f;
  // Starting 2 m away: the waypoint is put in front; 0.5 m away: left as it is.
  for (double desvio : {0.000018, 0.0000045}) {
    auto* p = new TPolilineaCoords();
    TPuntoCoord a = r.Retorna_Baliza(0)->posicion;
    a.lat += desvio;
    p->Inserta_Punto(a);
    p->Inserta_Punto(r.Retorna_Baliza(1)->posicion);
    r.Asigna_Polilinea_Tramo(p, 0);
    ASSERT_EQ(r.Retorna_Baliza(0)->Polilinea_Tramo(), p);
    EXPECT_EQ(p->Num_Puntos(), desvio > 0.00001 ? 3 : 2) << desvio;
    EXPECT_EQ(p->tipo, 4);
    EXPECT_EQ(p->Estilo()->color, 0x123456u);
    EXPECT_EQ(p->Estilo()->ancho_minimo, 3);
    EXPECT_FLOAT_EQ(p->Estilo()->ancho_metros, 7.5f);
    EXPECT_GT(p->Longitud(), 0.0);
    EXPECT_TRUE(p->Caja().Valida());
  }
  r.Asigna_Polilinea_Tramo(nullptr, 0);
  EXPECT_EQ(r.Retorna_Baliza(0)->Polilinea_Tramo(), nullptr);
}

// Every non-empty leg polyline runs from its waypoint to the next one, and the
// last waypoint has none with points.
void Comprueba_Tramos(TRuta& r, const std::string& paso) {
  const int n = r.Num_Balizas();
  for (int i = 0; i < n; ++i) {
    const TPolilineaCoords* p = r.Retorna_Baliza(i)->Polilinea_Tramo();
    if (p == nullptr || p->Num_Puntos() == 0) continue;
    ASSERT_LT(i, n - 1) << paso << ": the last waypoint keeps a leg";
    EXPECT_LT(Distancia(p->Punto(0), r.Retorna_Baliza(i)->posicion, 1), 1.0) << paso << " leg " << i;
    EXPECT_LT(Distancia(p->Punto(p->Num_Puntos() - 1), r.Retorna_Baliza(i + 1)->posicion, 1), 1.0)
        << paso << " leg " << i;
  }
}

TEST_F(RutaTest, LegsStayInStepThroughEveryEdit) {
  std::mt19937 rnd(18);
  TRuta r;
  for (int k = 0; k < 8; ++k) {
    TBaliza* b = new TBaliza(&r);
    b->posicion = Pos(42 + 0.01 * k, 1 + 0.013 * (k % 3));
    b->nombre = ("w" + std::to_string(k)).c_str();
    r.Anyade_Baliza(b, -1, false);
  }
  Caminos(r);
  for (int paso = 0; paso < 300; ++paso) {
    const int n = r.Num_Balizas();
    std::string que;
    switch (rnd() % 5) {
      case 0:
        if (n > 2) {
          r.Borra_Baliza(static_cast<int>(rnd() % n));
          que = "delete";
        }
        break;
      case 1: {
        const int a = static_cast<int>(rnd() % n), b = static_cast<int>(rnd() % n);
        r.Mueve_Baliza(a, b);
        que = "swap " + std::to_string(a) + " " + std::to_string(b);
        break;
      }
      case 2: r.Invierte(); que = "reverse"; break;
      case 3:
        if (n > 1) {
          const int i = static_cast<int>(rnd() % (n - 1));
          r.Asigna_Polilinea_Tramo(
              Camino(r.Retorna_Baliza(i)->posicion, r.Retorna_Baliza(i + 1)->posicion, 2, 0.002), i);
          que = "attach";
        }
        break;
      default: {
        TBaliza* b = new TBaliza(&r);
        b->posicion = Pos(42 + 0.001 * (rnd() % 100), 1 + 0.001 * (rnd() % 100));
        r.Anyade_Baliza(b, -1, true);
        que = "append";
      }
    }
    Comprueba_Tramos(r, std::to_string(paso) + " " + que);
    if (HasFatalFailure()) return;
  }
}

TEST_F(RutaTest, EditCasesOfTheLegs) {
  auto nueva = [](int n) {
    auto r = std::make_unique<TRuta>();
    std::vector<rutatest::Punto> pts;
    for (int k = 0; k < n; ++k) pts.push_back({42 + 0.01 * k, 1.0});
    Llena(*r, pts);
    Caminos(*r);
    return r;
  };
  {  // Deleting the second of three drops the first one's leg.
    auto r = nueva(3);
    r->Borra_Baliza(1);
    ASSERT_EQ(r->Num_Balizas(), 2);
    EXPECT_EQ(r->Retorna_Baliza(0)->Polilinea_Tramo(), nullptr);
  }
  {  // Neighbours 2 and 3 of 5: one emptied polyline (styled) on the new index 2.
    auto r = nueva(5);
    TPolilineaCoords* entre = r->Retorna_Baliza(2)->Polilinea_Tramo();
    r->Mueve_Baliza(2, 3);
    EXPECT_EQ(r->Retorna_Baliza(2)->nombre, DString("w3"));
    EXPECT_EQ(r->Retorna_Baliza(1)->Polilinea_Tramo(), nullptr);
    EXPECT_EQ(r->Retorna_Baliza(3)->Polilinea_Tramo(), nullptr);
    ASSERT_EQ(r->Retorna_Baliza(2)->Polilinea_Tramo(), entre);
    EXPECT_EQ(entre->Num_Puntos(), 0);
    EXPECT_EQ(entre->Estilo()->color, r->Color());
    EXPECT_NE(r->Retorna_Baliza(0)->Polilinea_Tramo(), nullptr);
  }
  {  // Far apart 1 and 4 of 6: the four legs touching them go.
    auto r = nueva(6);
    r->Mueve_Baliza(4, 1);
    for (int i : {0, 1, 3, 4}) EXPECT_EQ(r->Retorna_Baliza(i)->Polilinea_Tramo(), nullptr) << i;
    EXPECT_NE(r->Retorna_Baliza(2)->Polilinea_Tramo(), nullptr);
    EXPECT_EQ(r->Retorna_Baliza(1)->nombre, DString("w4"));
  }
  {  // Reversal: emptied styled polylines everywhere but on the last.
    auto r = nueva(4);
    r->Asigna_Polilinea_Tramo(Camino(r->Retorna_Baliza(3)->posicion, Pos(43, 2), 1, 0), 3);
    r->Invierte();
    EXPECT_EQ(r->Retorna_Baliza(0)->nombre, DString("w3"));
    for (int i = 0; i < 3; ++i) {
      ASSERT_NE(r->Retorna_Baliza(i)->Polilinea_Tramo(), nullptr) << i;
      EXPECT_EQ(r->Retorna_Baliza(i)->Polilinea_Tramo()->Num_Puntos(), 0);
      EXPECT_NE(r->Retorna_Baliza(i)->Polilinea_Tramo()->Estilo(), nullptr);
    }
    EXPECT_EQ(r->Retorna_Baliza(3)->Polilinea_Tramo(), nullptr);
    EXPECT_TRUE(r->Esta_Modificado());
  }
}

TEST_F(RutaTest, FaiRadiiDistanceAndClosingPoint) {
  TRuta r;
  Llena(r, {{42.0, 1.0}, {42.3, 1.0}, {42.15, 1.4}, {42.0, 1.0}});
  r.Asigna_Val_Campo_Texto(1207, "", 1.0);
  ASSERT_EQ(r.fai, 1);
  const float radios[] = {2500, 400, 400, 2500};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(r.Retorna_Baliza(i)->radio, radios[i]) << i;
  EXPECT_NEAR(r.Distancia_FAI(), r.Distancia_Total() - (2500 + 800 + 800 + 2500), 0.01);
  // Turning it off keeps the radii.
  r.Asigna_Val_Campo_Texto(1207, "", 0.0);
  EXPECT_EQ(r.Retorna_Baliza(1)->radio, 400.0f);
  r.Asigna_Val_Campo_Texto(1207, "", 1.0);
  // Moving the closing point takes the start with it, and the other way round.
  r.Retorna_Baliza(3)->posicion = Pos(42.02, 1.03);
  r.Marca_Modificado();
  EXPECT_EQ(r.Retorna_Baliza(0)->posicion.lat, 42.02);
  EXPECT_EQ(r.Retorna_Baliza(0)->posicion.lon, 1.03);
  r.Retorna_Baliza(0)->posicion = Pos(41.99, 0.98);
  r.Marca_Modificado();
  EXPECT_EQ(r.Retorna_Baliza(3)->posicion.lat, 41.99);
  EXPECT_EQ(r.Retorna_Baliza(3)->posicion.lon, 0.98);
  // Ends within 0.1 m are left alone.
  r.Retorna_Baliza(3)->posicion.lat += 0.0000005;
  const TPuntoCoord antes = r.Retorna_Baliza(0)->posicion;
  r.Marca_Modificado();
  EXPECT_EQ(r.Retorna_Baliza(0)->posicion.lat, antes.lat);
  // A one-waypoint route: length 0, FAI distance minus its radius.
  TRuta uno;
  Llena(uno, {{42, 1}});
  uno.Retorna_Baliza(0)->radio = 300;
  EXPECT_EQ(uno.Distancia_Total(), 0.0);
  EXPECT_FLOAT_EQ(static_cast<float>(uno.Distancia_FAI()), -300.0f);
  EXPECT_EQ(uno.Area(), 0.0);
}

TEST_F(RutaTest, AreaIsOnePlaneAcrossAZoneBoundary) {
  // A 20 km square centred on the boundary between UTM zones 31 and 32 (6 E),
  // and the same square well inside zone 31.
  const double dlat = 20000.0 / 111132.0;
  auto cuadrado = [&](double lon_centro) {
    const double dlon = 20000.0 / (111320.0 * std::cos(45.0 * M_PI / 180.0));
    auto r = std::make_unique<TRuta>();
    Llena(*r, {{45 - dlat / 2, lon_centro - dlon / 2},
               {45 + dlat / 2, lon_centro - dlon / 2},
               {45 + dlat / 2, lon_centro + dlon / 2},
               {45 - dlat / 2, lon_centro + dlon / 2}});
    return r;
  };
  auto borde = cuadrado(6.0), dentro = cuadrado(3.0);
  EXPECT_NEAR(std::fabs(borde->Area()), 4.0e8, 4.0e8 * 0.005);
  EXPECT_NEAR(std::fabs(borde->Area()), std::fabs(dentro->Area()), 4.0e8 * 0.002);
  // Clockwise is positive, and reversing flips the sign.
  EXPECT_GT(borde->Area(), 0);
  borde->Invierte();
  EXPECT_LT(borde->Area(), 0);
  TValCampo v;
  ASSERT_TRUE(borde->Retorna_Val_Campo_Global(1203, v, true, false));
  EXPECT_NEAR(v.valor, -borde->Area(), 1.0);
}

TEST_F(RutaTest, DescriptionAndMenu) {
  TRuta r;
  r.Pon_Nombre("/data/routes/Coast.rte");
  Llena(r, {{42, 1}, {42.01, 1}});
  DString d;
  r.Retorna_Descripcion(d, 0);
  EXPECT_EQ(d.Compare("Coast.rte  ", 11), 0) << d.Text();
  DString d2;
  r.Retorna_Descripcion(d2, -30000);
  EXPECT_EQ(d, d2);
  // Leg 0 (sub-index -1): distance and bearing; a leg that is not there: the name alone.
  DString leg;
  r.Retorna_Descripcion(leg, -1);
  EXPECT_NE(std::string(leg.Text()).find("\r\n"), std::string::npos) << leg.Text();
  EXPECT_NE(std::string(leg.Text()).find("=000"), std::string::npos) << leg.Text();  // due north
  DString none;
  r.Retorna_Descripcion(none, -2);
  EXPECT_EQ(none, DString("Coast.rte"));

  auto ids = [](TVectorComandas& l) {
    std::string s;
    for (int i = 0; i < l.Count(); ++i) {
      const TComanda& c = *l.At(i);
      s += std::to_string(c.id) + (c.seleccionado ? "*" : "");
      if (c.submenu != nullptr) {
        s += "[";
        for (int k = 0; k < c.submenu->Count(); ++k) s += std::to_string(c.submenu->At(k)->id) + " ";
        s += "]";
      }
      s += " ";
    }
    return s;
  };
  TVectorComandas m0, m1;
  EXPECT_TRUE(r.Construye_Menu(m0, 0));
  EXPECT_TRUE(r.Construye_Menu(m1, 1));
  EXPECT_EQ(ids(m0), "851 860 866 852 10 10 850* 871 10 -1[855 ] -1[854 861 862 870 872 856 ] 10 853 ");
  EXPECT_EQ(ids(m1), "851* 860 866 852 10 123 10 871 10 -1[855 ] -1[854 861 862 870 872 ] 10 853 ");
}

// A route is an element of kind 1, not the waypoint set it is built on: it
// takes a dropped route and a waypoint, the set and the waypoint collection
// take no route, and it copies only into a route.
TEST_F(RutaTest, ARouteIsOfItsOwnKindForDropsAndCopies) {
  TRuta ruta, otra;
  TBalizas balizas;
  TBaliza baliza;
  TVecBalizas conjuntos;
  EXPECT_EQ(ruta.Tipo(), kTipoRuta);
  EXPECT_EQ(balizas.Tipo(), kTipoBalizas);
  struct Caso {
    TElementoGPS* destino;
    TElementoGPS* item;
    bool soltar, acepta;
  };
  const Caso casos[] = {
      {&ruta, &otra, true, true},       {&ruta, &otra, false, false},      {&ruta, &baliza, false, true},
      {&ruta, &balizas, true, false},   {&balizas, &otra, true, false},    {&balizas, &balizas, false, true},
      {&conjuntos, &otra, true, false}, {&conjuntos, &balizas, false, true},
  };
  for (size_t i = 0; i < std::size(casos); ++i)
    EXPECT_EQ(casos[i].destino->Acepta_Elemento(casos[i].item, casos[i].soltar), casos[i].acepta) << i;
  Llena(otra, {{42, 1}, {42.01, 1}});
  EXPECT_TRUE(otra.Copia_En(kTipoRuta, &ruta));
  EXPECT_EQ(ruta.Num_Balizas(), 2);
  EXPECT_FALSE(otra.Copia_En(kTipoBalizas, &balizas));
  EXPECT_EQ(balizas.Num_Balizas(), 0);
}

TEST_F(RutaTest, RouteAndWaypointFields) {
  TRuta vacia;
  TValCampo v;
  for (int id : {119, 122, 1202, 1803}) {
    ASSERT_TRUE(vacia.Retorna_Val_Campo_Global(id, v, true, false)) << id;
    EXPECT_EQ(v.valor, 0.0) << id;
  }
  EXPECT_EQ(vacia.Num_Puntos(), 0);
  EXPECT_FALSE(vacia.Retorna_Val_Campo_Global(9999, v, true, false));
  EXPECT_EQ(v.texto, DString("Internal Error"));

  TRuta r;
  Llena(r, {{42, 1}, {42.01, 1}, {42.02, 1}, {42.03, 1}});
  const float alt[] = {1000.4f, 1001.6f, 950.0f, 1200.0f};
  for (int i = 0; i < 4; ++i) r.Retorna_Baliza(i)->posicion.altitud = alt[i];
  struct Caso {
    int id;
    double valor;
  } casos[] = {{119, 1200}, {121, 950}, {122, 1200 - 1000.4f}, {123, 250}, {124, 1.2f + 250}, {1803, 4}};
  for (const Caso& c : casos) {
    ASSERT_TRUE(r.Retorna_Val_Campo_Global(c.id, v, true, false)) << c.id;
    EXPECT_NEAR(v.valor, c.valor, 1e-3) << c.id;
  }
  // Per waypoint: the glide ratio of whole metres, the number that answers false.
  ASSERT_TRUE(r.Retorna_Val_Campo_Baliza(1, 1307, v, true, false));
  EXPECT_EQ(v.valor, 0.0);  // 1001 - 1000 = 1
  ASSERT_TRUE(r.Retorna_Val_Campo_Baliza(2, 1307, v, true, false));
  EXPECT_NEAR(v.valor, r.Distancia(1, 2) / (950 - 1001), 1e-9);
  EXPECT_FALSE(r.Retorna_Val_Campo_Baliza(0, 1304, v, true, false));
  EXPECT_EQ(v.valor, 1.0);
  EXPECT_EQ(v.texto, DString("1"));
  EXPECT_FALSE(r.Retorna_Val_Campo_Baliza(0, 1301, v, true, false));
  ASSERT_TRUE(r.Retorna_Val_Campo_Baliza(2, 1302, v, true, false));
  EXPECT_NEAR(v.valor, r.Distancia(0, 2), 1e-6);
  ASSERT_TRUE(r.Retorna_Val_Campo_Baliza(3, 1305, v, true, false));
  EXPECT_EQ(v.texto, DString("w3"));
  // The FAI choice answers with its text.
  ASSERT_TRUE(r.Retorna_Val_Campo_Global(1207, v, true, false));
  EXPECT_EQ(v.texto, DString("No FAI route"));
  double mn = 0, mx = 0;
  ASSERT_TRUE(r.Rango_Valor(6, mn, mx, 0, -1, -1));
  EXPECT_FLOAT_EQ(static_cast<float>(mn), 950.0f);
  EXPECT_FLOAT_EQ(static_cast<float>(mx), 1200.0f);

  // Widths and colour reach every leg polyline.
  Caminos(r);
  r.Asigna_Val_Campo_Texto(1205, "3.7", 3.7);
  r.Asigna_Val_Campo_Texto(1204, "255", 255);
  EXPECT_EQ(r.ancho_linea, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(r.Retorna_Baliza(i)->Polilinea_Tramo()->Estilo()->ancho_minimo, 3);
    EXPECT_EQ(r.Retorna_Baliza(i)->Polilinea_Tramo()->Estilo()->color, 255u);
  }
  TListaCampos lista;
  r.Retorna_Lista_Campos(lista);
  EXPECT_EQ(lista.Count(), 13);

  // Waypoints without an altitude (most of a route read from a file without
  // one) are not counted: the statistics are those of the others, and with
  // none to count there is no value (an empty text, not -9999 m).
  TRuta parcial;
  Llena(parcial, {{42, 1}, {42.01, 1}, {42.02, 1}, {42.03, 1}, {42.04, 1}});
  const float sin = TBaliza::kSinAltitud;
  const float alturas[] = {sin, 900.0f, sin, 1100.0f, sin};
  for (int i = 0; i < 5; ++i) parcial.Retorna_Baliza(i)->posicion.altitud = alturas[i];
  const struct {
    int id;
    const char* texto;
  } textos[] = {{119, "1100 m"}, {121, "900 m"}, {122, ""}, {123, "200 m"}, {124, "200 m"}};
  for (const auto& c : textos) {
    ASSERT_TRUE(parcial.Retorna_Val_Campo_Global(c.id, v, false, true)) << c.id;
    EXPECT_EQ(std::string(v.texto.Text()), c.texto) << c.id;
  }
  ASSERT_TRUE(parcial.Retorna_Val_Campo_Baliza(0, 6, v, false, true));
  EXPECT_EQ(std::string(v.texto.Text()), "");
  ASSERT_TRUE(parcial.Retorna_Val_Campo_Baliza(2, 1307, v, true, false));
  EXPECT_EQ(v.valor, 0.0);
  for (int i : {1, 3}) parcial.Retorna_Baliza(i)->posicion.altitud = sin;
  for (int id : {119, 121, 122, 123}) {
    ASSERT_TRUE(parcial.Retorna_Val_Campo_Global(id, v, false, true)) << id;
    EXPECT_EQ(std::string(v.texto.Text()), "") << id;
  }
}

TEST_F(RutaTest, PointIndexIsTheExactInverseOfItsDistances) {
  TRuta r;
  Llena(r, {{42, 1}, {42.02, 1.01}, {42.05, 1.0}, {42.06, 1.03}, {42.08, 1.03}});
  // Legs 0 and 2 follow roads (5 and 3 vertices), leg 1 is straight; the last
  // waypoint's polyline adds points but no leg.
  r.Asigna_Polilinea_Tramo(Camino(r.Retorna_Baliza(0)->posicion, r.Retorna_Baliza(1)->posicion, 3, 0.002), 0);
  r.Asigna_Polilinea_Tramo(Camino(r.Retorna_Baliza(2)->posicion, r.Retorna_Baliza(3)->posicion, 1, 0.001), 2);
  r.Asigna_Polilinea_Tramo(Camino(r.Retorna_Baliza(4)->posicion, Pos(42.1, 1.05), 0, 0), 4);
  ASSERT_EQ(r.Num_Puntos(), 6 + 1 + 4 + 1 + 3);
  int b = -1, s = -1;
  ASSERT_TRUE(r.Descompone_Indice(1, b, s));
  EXPECT_EQ(b, 0);
  EXPECT_EQ(s, 1);
  ASSERT_TRUE(r.Descompone_Indice(6, b, s));
  EXPECT_EQ(b, 1);
  EXPECT_EQ(s, 0);
  EXPECT_FALSE(r.Descompone_Indice(r.Num_Puntos(), b, s));
  double anterior = -1;
  for (int p = 0; p < r.Num_Puntos(); ++p) {
    const double d = r.Distancia_Hasta(p);
    ASSERT_TRUE(r.Descompone_Indice(p, b, s));
    EXPECT_DOUBLE_EQ(d, r.Distancia_Hasta_Sub(b, s)) << p;
    if (s == 0) { EXPECT_NEAR(d, r.Distancia(0, b), 1e-9) << p; }
    // Vertex 0 of a leg polyline sits on its waypoint: the waypoint comes first.
    if (d > anterior) { EXPECT_EQ(r.Indice_Punto_Distancia(d), p) << p; }
    if (d + 0.01 < r.Distancia_Total()) { EXPECT_GT(r.Indice_Punto_Distancia(d + 0.01), p) << p; }
    anterior = d;
  }
  EXPECT_EQ(r.Indice_Punto_Distancia(r.Distancia_Total() + 1), r.Num_Puntos() - 1);
  EXPECT_EQ(r.Indice_Punto_Distancia(-3), 0);
  TValCampo v;
  ASSERT_TRUE(r.Retorna_Val_Campo_Subpunto(6, 0, 2, v, 1));
  EXPECT_FLOAT_EQ(static_cast<float>(v.valor), 101.0f);
  EXPECT_FALSE(r.Retorna_Val_Campo_Subpunto(1301, 0, 2, v, 1));
  EXPECT_STREQ(r.Nombre_Punto(2, 0), "w2");
  EXPECT_EQ(r.Nombre_Punto(9, 0), nullptr);
}

TEST_F(RutaTest, InsertingWaypoints) {
  TRuta r;
  DString error;
  int64_t n = 7;
  // Into an empty route: at the start, n becomes 0, and the odd answer is false.
  EXPECT_FALSE(r.Inserta_Baliza(Pos(42, 1), n, nullptr, error));
  EXPECT_EQ(n, 0);
  ASSERT_EQ(r.Num_Balizas(), 1);
  EXPECT_EQ(r.Retorna_Baliza(0)->nombre.Compare("r", 1), 0);
  EXPECT_EQ(r.Retorna_Baliza(0)->nombre_simbolo, DString("Waypoint"));
  EXPECT_TRUE(r.Inserta_Baliza(Pos(42.1, 1), n, nullptr, error));
  EXPECT_EQ(n, 1);
  // A copied waypoint keeps its name.
  TBaliza fuente;
  fuente.nombre = "Pass";
  fuente.posicion = Pos(42.2, 1.1);
  n = 0;
  EXPECT_TRUE(r.Inserta_Baliza(Pos(0, 0), n, &fuente, error));
  EXPECT_EQ(r.Retorna_Baliza(1)->nombre, DString("Pass"));
  EXPECT_EQ(r.Retorna_Baliza(1)->posicion.lat, 42.2);
  // n equal to the count at the call answers false.
  n = 3;
  EXPECT_FALSE(r.Inserta_Baliza(Pos(42.3, 1), n, nullptr, error));
  EXPECT_EQ(r.Num_Balizas(), 4);
  EXPECT_FALSE(r.Nombre().IsEmpty());  // a free file name was given on the way
}

}  // namespace
