// Data fields of a mobile: the value and text of every field for a scripted state
// (a mobile driving north at 10 m/s, then navigating along a route), the "--"
// rules, the offered and editable lists and text assignment.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "elements/campos.h"
#include "elements/valcampo.h"
#include "live/movil_moving_map.h"
#include "services/config.h"
#include "services/idioma.h"
#include "tests/common/test_env.h"
#include "tests/elements/elements_util.h"
#include "tests/live/movil_util.h"

namespace {

using moviltest::Fix;

constexpr double kLat = 42.5, kLon = 1.5;
double Grados(double metros) { return metros / 111195.0; }

class FlotaDe : public TFlotaMoviles {
 public:
  explicit FlotaDe(int n) : n_(n) {}
  int Num_Moviles() override { return n_; }

 private:
  int n_;
};

class CamposMovil : public ::testing::Test {
 protected:
  void SetUp() override {
    elemtest::CargaEntorno();
    Config().GravarTrack_MovingMap.Set(true);
    Config().Modo_Intervalo_Grabacion.Set(0);
    Config().Intervalo_Grabacion.Set(1);
    Config().GPRS_Sending_Enabled.Set(false);
    Config().Mark_Home_WPT.Set(false);
    Config().Total_Odometer.Set(0.0);
    Config().GPRS_Sending_Nick.Set("Ana");
    Config().GPRS_User_Name.Set("ana@club");
    movil_.odometro_total = 0;  // the mobile read the setting before it was cleared
    track_->Pon_Nombre(elemtest::Temporal("campos.trk").c_str());
    movil_.Inicia(0, track_.get());
  }
  // Fixes one a second, `norte` metres north of the start; the clock stands half
  // a second after the last.
  void Conduce(double desde_s, double hasta_s, double norte0, double velocidad) {
    for (double s = desde_s; s <= hasta_s; s += 1) {
      Pon_Reloj((t0_ + s) * 1000.0 + 500.0);
      movil_.Anyade(Fix(kLat + Grados(norte0 + (s - desde_s) * velocidad), kLon, t0_ + s, 500.0));
    }
  }
  void Pon_Reloj(double ms) {
    std::string error;
    reloj_.SetUtcMillis(static_cast<int64_t>(ms), error);
  }
  TValCampo Campo(int id) {
    TValCampo v;
    EXPECT_TRUE(movil_.Retorna_Val_Campo_Global(id, v, false, false)) << id;
    return v;
  }

  const double t0_ = static_cast<double>(moviltest::Ms(2024, 6, 1, 10, 0, 0)) / 1000.0;
  platform::ManualClock reloj_;
  platform::ScopedClock instalado_{reloj_};
  std::unique_ptr<TVolGPS> track_ = std::make_unique<TVolGPS>(nullptr);
  TDatosMovilMovingMap movil_{nullptr, nullptr};
};

struct Fila {
  int id;
  const char* texto;  // the text as the panels show it (default units)
  double valor;       // in base units; NAN: not checked
  double tolerancia;
};

void Compara(TDatosMovilMovingMap& m, const std::vector<Fila>& tabla) {
  for (const Fila& f : tabla) {
    TValCampo v;
    EXPECT_TRUE(m.Retorna_Val_Campo_Global(f.id, v, false, false)) << f.id;
    EXPECT_STREQ(v.texto.Text(), f.texto) << "field " << f.id;
    if (!std::isnan(f.valor)) { EXPECT_NEAR(v.valor, f.valor, f.tolerancia) << "field " << f.id; }
  }
}

// Driving north at 10 m/s for 10 s, no navigation: motion fields have values, the
// navigation fields have none.
TEST_F(CamposMovil, TableOfAScriptedStateWithoutNavigation) {
  movil_.texto_estado = "Fix 3D";
  Conduce(0, 10, 0, 10);
  const double km_h = 3.6;
  const std::vector<Fila> tabla = {
      {21, "36", 10 * km_h, 0.05},  // speed (formatted values are in the user's units)
      {41, "500", 500, 0.5},        // altitude
      // The odometers count the steps made at 0.5 m/s or more: the first step,
      // whose speed is not known yet, is left out (90 m, in km).
      {65, "0.090", 0.09, 0.001},
      {64, "0.090", 0.09, 0.001},
      {70, " ", 0, 0},               // straight on
      {73, "0", 0, 0},
      {77, "3.2v", NAN, 0},
      {82, "1", 1, 0},
      {89, "NO", NAN, 0},
      {90, "7", 7, 0},
      {93, "", 0, 0},
      {300, "--", -1, 0},  // navigation fields without a target
      {301, "--", -1, 0},
      {302, "--", NAN, 0},
      {303, "--", NAN, 0},
      {304, "--", NAN, 0},
      {305, "--", NAN, 0},
      {307, "--", -1, 0},
      {308, "", NAN, 0},
      {309, "--", -1, 0},
      {311, "--", NAN, 0},
      {312, "--", NAN, 0},
      {315, "--", NAN, 0},
      {316, "--", NAN, 0},
      {317, "--", -1, 0},
      {330, "5", 5, 0},  // receiving, valid position
      {605, "", NAN, 0},
      {606, "Fix 3D", NAN, 0},
      {607, "00:00:00", 0.5, 1e-6},
      {608, "10:00:10", t0_ + 10, 1e-3},
      {903, "", NAN, 0},
      {904, "Ana", NAN, 0},  // the own GPS: its nickname
      {2601, "0", 0, 0},
      {2607, "!!!!", 3333, 0},
      {2609, "--", NAN, 0},
  };
  Compara(movil_, tabla);
  // Course north (shown as 360 or 0 degrees).
  EXPECT_NEAR(std::fmod(Campo(22).valor, 360.0), 0.0, 1e-3);
  // Without a target the speed toward it is the track's mean speed.
  EXPECT_NEAR(Campo(306).valor, 36.0, 0.5);
  // The relative bearing without a target: -100 (here unformatted).
  TValCampo v;
  EXPECT_TRUE(movil_.Retorna_Val_Campo_Global(313, v, true, false));
  EXPECT_EQ(v.valor, -100);
}

// Along a route of three waypoints 500 m apart due north, from the start: the
// distances to the next waypoint and to the end, the distance along the route,
// the cross-track distance and the times to go at 10 m/s.
TEST_F(CamposMovil, NavigationFieldsAlongARoute) {
  Config().Radio_Default_Balizas_Ruta.Set(30.0);
  TRuta r;
  for (int i = 0; i < 3; ++i) {
    TBaliza* b = new TBaliza(&r);
    b->posicion.lat = kLat + Grados(500.0 * i);
    b->posicion.lon = kLon;
    b->posicion.altitud = 500.0f;
    b->nombre = ("W" + std::to_string(i)).c_str();
    r.Anyade_Baliza(b, -1, false);
  }
  Conduce(0, 2, 0, 10);
  movil_.Fija_Ruta(&r, 0);
  Conduce(3, 35, 30, 10);  // at 350 m: 150 m before W1
  // The legs on the sphere of the program's distances, by geod.
  const auto g = moviltest::Geod({{r.Retorna_Baliza(0)->posicion, r.Retorna_Baliza(1)->posicion},
                                  {r.Retorna_Baliza(1)->posicion, r.Retorna_Baliza(2)->posicion}},
                                 true);
  ASSERT_EQ(g.size(), 2u);
  const double d1 = g[0].distancia, d2 = g[1].distancia;
  const std::vector<Fila> tabla = {
      // The next waypoint in metres, cut to whole hundreds as the prompts count.
      {300, "100", 100, 0},
      {301, "0.6", (d1 + d2 - 350) / 1000, 0.002},  // km
      {309, "0.350", 0.35, 0.002},
      {302, "00:00", NAN, 0},  // 15 s: hours and minutes
      {303, "00:01", NAN, 0},  // 65 s
      {308, "W1", NAN, 0},
      {311, "34%", 35, 0.01},  // 34.99...: the whole part
      {312, "0", 0, 0.5},
      {315, "100.00", 100, 0},  // the target at the same altitude
  };
  Compara(movil_, tabla);
  EXPECT_NEAR(Campo(306).valor, 36, 0.5);  // speed made good, km/h
  EXPECT_NEAR(Campo(317).valor, 0, 0.002);  // on the leg
  EXPECT_STRNE(Campo(304).texto.Text(), "--");
  // Field 311 on a route of length 0: "--".
  TRuta cero;
  for (int i = 0; i < 2; ++i) {
    TBaliza* b = new TBaliza(&cero);
    b->posicion.lat = kLat + Grados(5000.0);
    b->posicion.lon = kLon;
    cero.Anyade_Baliza(b, -1, false);
  }
  movil_.Fija_Ruta(&cero, 0);
  EXPECT_STREQ(Campo(311).texto.Text(), "--");
  // Standing still: no time to go.
  movil_.Fija_Ruta(nullptr, 0);
  movil_.Cancela_Navegacion();
  for (int id : {300, 301, 302, 303, 304, 305, 306, 307, 309, 317}) EXPECT_STREQ(Campo(id).texto.Text(), "--") << id;
}

TEST_F(CamposMovil, DashRulesAndSpecialValues) {
  Conduce(0, 4, 0, 10);
  // A reported negative speed shows 0 and is corrected in the element.
  movil_.velocidad = -0.3;
  EXPECT_STREQ(Campo(21).texto.Text(), "0");
  EXPECT_EQ(movil_.velocidad, 0.0);
  // Without a position (link lost): "--".
  movil_.actual.status = kEstadoSinDatos;
  EXPECT_STREQ(Campo(21).texto.Text(), "--");
  EXPECT_STREQ(Campo(41).texto.Text(), "--");
  EXPECT_EQ(Campo(330).valor, 3);
  movil_.actual.status = kEstadoConectando;
  EXPECT_EQ(Campo(330).valor, 2);
  movil_.actual.status = kEstadoRecibiendo;
  movil_.actual.fix_valid = 0;
  EXPECT_EQ(Campo(330).valor, 4);
  EXPECT_STREQ(Campo(19).texto.Text(), "--");
  movil_.actual.fix_valid = 1;
  EXPECT_STRNE(Campo(19).texto.Text(), "--");
  // A point three days old.
  Pon_Reloj((t0_ + 4 + 3 * 86400) * 1000.0);
  const DString dias = LanguageText("ZarerADE", 138);
  EXPECT_STREQ(Campo(607).texto.Text(), (std::string("3 ") + dias.Text()).c_str());
  EXPECT_NE(std::string(Campo(608).texto.Text()).find("2024"), std::string::npos);  // a day old: with the date
  // The course reads in whole degrees, rounded, 359.5 and above as north.
  const struct {
    double grados;
    const char* texto;
  } rumbos[] = {{186.51, "187"}, {186.49, "186"}, {359.6, "000"}, {0.4, "000"}, {89.5, "090"}};
  for (const auto& r : rumbos) {
    movil_.rumbo = r.grados * M_PI / 180.0;
    EXPECT_STREQ(Campo(22).texto.Text(), r.texto) << r.grados;
  }
  // Compass heading from the fix; marine channels only when the fix has them.
  movil_.actual.true_heading = 1.0;
  movil_.rumbo_brujula = 1.0;
  EXPECT_NEAR(Campo(2609).valor, 57.2958, 0.001);
  movil_.actual.depth = 12.5;
  EXPECT_EQ(Campo(2603).valor, 0);
  movil_.actual.depth_ok = 1;
  EXPECT_NEAR(Campo(2603).valor, 12.5, 1e-9);
  // A field the mobile does not know goes to the track; without one still true.
  TValCampo v;
  EXPECT_TRUE(movil_.Retorna_Val_Campo_Global(1201, v, false, false));
  movil_.Inicia(0, nullptr);
  EXPECT_TRUE(movil_.Retorna_Val_Campo_Global(1201, v, false, false));
  EXPECT_EQ(v.valor, 0);
  // An inactive mobile answers nothing.
  movil_.activo = 0;
  EXPECT_FALSE(movil_.Retorna_Val_Campo_Global(21, v, false, false));
}

std::vector<int> Ids(const TListaCampos& l) {
  std::vector<int> ids;
  for (int i = 0; i < l.Count(); ++i) ids.push_back(l.At(i)->id);
  return ids;
}

TEST_F(CamposMovil, OfferedAndEditableFieldsAndTextAssignment) {
  TListaCampos propio;
  movil_.Retorna_Lista_Campos(propio);
  const std::vector<int> base_inicio = {605, 904, 903, 907, 905, 906, 46, 606, 19, 41, 65, 21, 306, 72, 79};
  const std::vector<int> base_fin = {84,   85,   83,   110,  111,  608,  609,  2609, 2601, 2602, 2603,
                                     2604, 2605, 2606, 2607, 2608, 170,  87,   611};
  std::vector<int> esperado = base_inicio;
  esperado.insert(esperado.end(), base_fin.begin(), base_fin.end());
  EXPECT_EQ(Ids(propio), esperado);
  // A named mobile also offers the age of its last point.
  FlotaDe flota(2);
  TDatosMovilMovingMap otro(nullptr, &flota);
  otro.nombre = "Bus 7";
  TListaCampos lista;
  otro.Retorna_Lista_Campos(lista);
  esperado = base_inicio;
  esperado.push_back(607);
  esperado.insert(esperado.end(), base_fin.begin(), base_fin.end());
  EXPECT_EQ(Ids(lista), esperado);
  for (int id : {170, 87, 611, 612, 903, 904, 906}) {
    EXPECT_TRUE(movil_.Es_Campo_Editable(id)) << id;
    EXPECT_TRUE(otro.Es_Campo_Editable(id)) << id;
  }
  for (int id : {905, 907}) {
    EXPECT_TRUE(movil_.Es_Campo_Editable(id)) << id;
    EXPECT_FALSE(otro.Es_Campo_Editable(id)) << id;
  }
  EXPECT_FALSE(movil_.Es_Campo_Editable(21));

  // Texts: 611, 612, 905, 907 as given; 906 the track's colour; 904 the short
  // name, into the nickname for the own GPS in a fleet of more than one.
  otro.Inicia(1, track_.get());
  otro.Asigna_Val_Campo_Texto(611, "canal 16", 0);
  otro.Asigna_Val_Campo_Texto(612, "flota norte", 0);
  otro.Asigna_Val_Campo_Texto(905, "EC-ABC", 0);
  otro.Asigna_Val_Campo_Texto(906, "255", 0);
  otro.Asigna_Val_Campo_Texto(904, "B7", 0);
  EXPECT_STREQ(otro.texto_611.Text(), "canal 16");
  EXPECT_STREQ(otro.texto_612.Text(), "flota norte");
  EXPECT_STREQ(otro.texto_905.Text(), "EC-ABC");
  EXPECT_EQ(track_->Color(), 255u);
  EXPECT_STREQ(track_->segundo_texto.Text(), "B7");
  EXPECT_STREQ(Config().GPRS_Sending_Nick.Get().Text(), "Ana");  // a named mobile keeps its own
  TDatosMovilMovingMap propio_en_flota(nullptr, &flota);
  propio_en_flota.Asigna_Val_Campo_Texto(904, "Anita", 0);
  EXPECT_STREQ(Config().GPRS_Sending_Nick.Get().Text(), "Anita");
  // An attached picture that cannot be read is dropped; the name stays.
  otro.Asigna_Val_Campo_Texto(87, " /no/such/picture.bmp ", 0);
  EXPECT_STREQ(otro.fichero_adjunto.Text(), "/no/such/picture.bmp");
  EXPECT_EQ(otro.imagen_adjunta, nullptr);
}

// The place description, the reference point, the ground (none known here) and
// the wind and marine channels of the fix.
TEST_F(CamposMovil, PlaceReferenceGroundAndInstrumentFields) {
  Conduce(0, 4, 0, 10);
  movil_.direccion = std::make_unique<TDireccion>();
  movil_.direccion->carretera = "N-240";
  movil_.direccion->kilometro = 12;
  movil_.direccion->distancia = 45;
  movil_.direccion->velocidad_maxima = 25;  // m/s
  EXPECT_STREQ(Campo(95).texto.Text(), "N-240");
  EXPECT_STREQ(Campo(96).texto.Text(), "12+045");
  EXPECT_NEAR(Campo(99).valor, 90, 1e-9);  // km/h
  movil_.direccion->velocidad_maxima = -1;
  EXPECT_STREQ(Campo(99).texto.Text(), "--");
  // No relief: no ground altitude and no height above it.
  EXPECT_STREQ(Campo(57).texto.Text(), "--");
  EXPECT_STREQ(Campo(37).texto.Text(), "--");
  // The reference point 1 km east: distance with its unit, bearing east.
  TValCampo v;
  EXPECT_TRUE(movil_.Retorna_Val_Campo_Global(18, v, false, false));
  EXPECT_STREQ(v.texto.Text(), "");  // no reference point: nothing
  movil_.punto_referencia.lat = kLat + Grados(40);
  movil_.punto_referencia.lon = kLon + 1000.0 / (111195.0 * std::cos(kLat * M_PI / 180));
  v = Campo(18);
  EXPECT_NEAR(v.valor, 1000, 2);
  EXPECT_STREQ(v.texto.Text(), "1000.0 m");  // with its unit
  TValCampo rumbo;
  EXPECT_TRUE(movil_.Retorna_Val_Campo_Global(20, rumbo, true, false));
  EXPECT_NEAR(rumbo.valor, M_PI / 2, 0.01);
  EXPECT_STRNE(Campo(0).texto.Text(), "");
  // Wind: the fix's when it carries wind, else the element's estimate.
  movil_.viento_velocidad = 3;
  EXPECT_NEAR(Campo(68).valor, 3 * 3.6, 1e-9);
  movil_.actual.wind_ok = 1;
  movil_.actual.wind_speed = 5;
  EXPECT_NEAR(Campo(68).valor, 5 * 3.6, 1e-9);
  // The apparent wind relative to the heading.
  movil_.actual.relative_wind_ok = 1;
  movil_.actual.relative_wind_angle = 1.0;
  movil_.actual.relative_wind_speed = 7;
  TValCampo angulo;
  EXPECT_TRUE(movil_.Retorna_Val_Campo_Global(2605, angulo, true, false));
  EXPECT_NEAR(angulo.valor, 1.0 - movil_.Retorna_Rumbo(), 1e-9);
  EXPECT_TRUE(movil_.Retorna_Val_Campo_Global(2610, angulo, true, false));
  EXPECT_NEAR(angulo.valor, 1.0, 1e-9);
  EXPECT_NEAR(Campo(2604).valor, 7 * 3.6, 1e-9);
}

// The units the bearing (307) and age (607) fields append come from the
// shipped language file: an empty entry there shows "3 " for three days.
TEST(CamposMovilTextos, TheShippedLanguageNamesTheBearingAndAgeUnits) {
  TIdiomaDefGPS idioma((testenv::SourceDir() + "/data/idioma.def").c_str(),
                       (testenv::ScratchDir() + "idioma_campos_movil.fst").c_str());
  DString error;
  ASSERT_TRUE(idioma.Configure(0, error)) << error.Text();
  EXPECT_STREQ(idioma.Text("ZarerADE", 97).Text(), " deg");
  EXPECT_STREQ(idioma.Text("ZarerADE", 138).Text(), "days");
}

}  // namespace
