// Turn-by-turn prompts: maneuver names, spoken distances, and the prompts of the
// waypoints of a three-waypoint route driven from start to end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/filenames.h"
#include "elements/fitxcont.h"
#include "elements/ruta.h"
#include "live/avisos_ruta.h"
#include "live/movil_moving_map.h"
#include "platform/clock.h"
#include "services/config.h"
#include "tests/elements/elements_util.h"
#include "tests/elements/ruta_prueba.h"
#include "tests/live/movil_util.h"

namespace {

// The file names of a prompt, joined with ", " (folders checked apart).
std::string Nombres(const TListaSonidos& lista) {
  std::string s;
  for (int i = 0; i < lista.Count(); ++i) {
    if (i > 0) s += ", ";
    s += FileNameOf(lista.At(i)->Text()).Text();
  }
  return s;
}

class AvisosRuta : public ::testing::Test {
 protected:
  void SetUp() override {
    elemtest::CargaEntorno();
    Config().IconosBalizas_Tot_2.Set("/sym");
    Config().Nombre_Fitx_Alarma.Set("");
  }
  void TearDown() override { InstallReproductorAvisos(nullptr); }
};

TEST_F(AvisosRuta, ManeuverPicturesAndVoices) {
  struct Caso {
    int codigo;
    const char* icono;   // null: none
    const char* sonido;  // null: none
  };
  const Caso casos[] = {
      {0, "debug_null", nullptr},         {100, "strait", "Straight"},
      {202, "right_strong", "TurnRight"}, {304, "left_lane", "LnLeft"},
      {402, nullptr, "Arrive"},           {502, "debug_rotonda_pasa", nullptr},
      {512, "Roundpoint8", "Roundpoint8"}, {600, nullptr, "then"},
      {704, "follow_hw_right", "BearRight"}, {802, "now_offroad", "Offroad"},
      {1202, "tome_tercera_derecha", "tome_tercera_derecha"}, {1500, "tome_coja_ferry", nullptr},
      {503, nullptr, nullptr},            {999, nullptr, nullptr},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.codigo);
    DString icono("unchanged"), sonido("unchanged");
    EXPECT_EQ(Nombre_Icono_Maniobra(c.codigo, icono), c.icono != nullptr);
    EXPECT_EQ(Nombre_Sonido_Maniobra(c.codigo, sonido), c.sonido != nullptr);
    EXPECT_STREQ(icono.Text(), c.icono ? ("/sym/navigation/" + std::string(c.icono) + ".bmp").c_str() : "unchanged");
    EXPECT_STREQ(sonido.Text(), c.sonido ? ("/sym/sounds/es/" + std::string(c.sonido) + ".wav").c_str() : "unchanged");
  }
  TListaSonidos lista;
  EXPECT_TRUE(Anyade_Sonidos_Maniobra(507, lista));
  EXPECT_TRUE(Anyade_Sonidos_Maniobra(201, lista));
  EXPECT_FALSE(Anyade_Sonidos_Maniobra(1000, lista));
  EXPECT_EQ(Nombres(lista), "RbCross.wav, RbExit3.wav, TurnRight.wav");
  EXPECT_STREQ(lista.At(1)->Text(), "/sym/sounds/es/RbExit3.wav");
}

TEST_F(AvisosRuta, SpokenDistances) {
  const std::pair<double, const char*> casos[] = {
      {950, "after.wav, 800.wav, meters.wav"}, {999.9, "after.wav, 800.wav, meters.wav"},
      {99, "after.wav, 100.wav, meters.wav"},  {98.9, "after.wav, 80.wav, meters.wav"},
      {90, "after.wav, 80.wav, meters.wav"},   {80.5, "after.wav, 80.wav, meters.wav"},
      {80, "after.wav, 50.wav, meters.wav"},   {60, "after.wav, 50.wav, meters.wav"},
      {1000, "after.wav, 1Km.wav"},            {1200, "after.wav, 1Km.wav"},
      {1500, "after.wav, 1Km.wav"},            {1500.1, "after.wav, 3Km.wav"},
      {2000, "after.wav, 3Km.wav"},            {399, "after.wav, 400.wav, meters.wav"},
  };
  for (const auto& [d, esperado] : casos) {
    TListaSonidos lista;
    Anyade_Sonidos_Distancia(d, lista);
    EXPECT_EQ(Nombres(lista), esperado) << d;
  }
}

// Records every prompt handed to the player.
class Grabadora : public TReproductorAvisos {
 public:
  void Anyade_Lista_Sonidos(const TListaSonidos& lista) override { avisos.push_back(Nombres(lista)); }
  std::vector<std::string> avisos;
};

TBaliza* Con_Sonido(TRuta& r, int i, const char* sonido, std::vector<double> distancias) {
  TBaliza* b = r.Retorna_Baliza(i);
  b->adjuntos = new TVecFitxCont(b);
  if (sonido) b->adjuntos->Anyade(sonido);
  for (double d : distancias) b->adjuntos->Tiempos().Add(d);
  return b;
}

// A drive along three waypoints: A, then B 2 km east, then C 200 m further
// (close enough for "then"). B announces at 1000, 500 and 100 m; the car does
// 20 m/s, so each announcement comes 100 m early.
TEST_F(AvisosRuta, DriveAlongAThreeWaypointRoute) {
  TRuta r;
  rutatest::Llena(r, {{42.5, 1.5}, {42.5, 1.524346}, {42.5, 1.526780}});
  ASSERT_NEAR(r.Distancia(0, 1), 2000, 5);
  ASSERT_NEAR(r.Distancia(1, 2), 200, 5);
  TBaliza* b = Con_Sonido(r, 1, "/snd/TurnLeftB.wav", {1000, 500, 100});
  TBaliza* c = Con_Sonido(r, 2, "/snd/Arrive.ogg", {300});
  Grabadora g;
  InstallReproductorAvisos(&g);
  const TContextoAviso coche{20.0, &r};
  struct Paso {
    TBaliza* w;
    bool inmediato;
    double d;
    const char* aviso;  // null: nothing played
  };
  const Paso pasos[] = {
      {b, false, 1500, nullptr},  // 1400 m: no announcement distance passed yet
      {b, false, 1090, "after.wav, 800.wav, meters.wav, TurnLeftB.wav, then.wav, Arrive.ogg"},
      {b, false, 1060, nullptr},  // 1000 m was announced already
      {b, false, 590, "after.wav, 400.wav, meters.wav, TurnLeftB.wav, then.wav, Arrive.ogg"},
      {b, false, 150, "TurnLeftB.wav, then.wav, Arrive.ogg"},  // 50 m: no distance words
      {b, false, 60, nullptr},
      {b, true, 0, "TurnLeftB.wav, then.wav, Arrive.ogg"},  // passed
      {c, false, 180, "after.wav, 50.wav, meters.wav, Arrive.ogg"},  // 80 m, past 300 m
      {c, false, 100, nullptr},
      {c, true, 0, "Arrive.ogg"},                           // the last: no waypoint after it
  };
  std::vector<std::string> esperado;
  for (const Paso& p : pasos) {
    SCOPED_TRACE(p.d);
    const size_t antes = g.avisos.size();
    EXPECT_EQ(Emite_Aviso_Ruta(*p.w, p.inmediato, p.d, coche), p.aviso != nullptr);
    ASSERT_EQ(g.avisos.size(), antes + (p.aviso ? 1 : 0));
    if (p.aviso) {
      EXPECT_EQ(g.avisos.back(), p.aviso);
    }
  }
  EXPECT_EQ(b->adjuntos->Tiempos().Count(), 0);
  EXPECT_EQ(c->adjuntos->Tiempos().Count(), 0);
}

TEST_F(AvisosRuta, FilesThatAreNotSoundsPlayNothing) {
  TRuta r;
  rutatest::Llena(r, {{42.5, 1.5}, {42.5, 1.6}});
  TListaSonidos lista;
  const TContextoAviso parado{0.0, &r};
  // A text attachment is no sound; without the alarm file there is nothing to play.
  TBaliza suelta;
  suelta.adjuntos = new TVecFitxCont(&suelta);
  suelta.adjuntos->Anyade("/snd/nota.txt");
  TBaliza* txt = &suelta;
  EXPECT_FALSE(Compone_Aviso_Ruta(*txt, true, 0, parado, lista));
  EXPECT_EQ(lista.Count(), 0);
  // The alarm file stands in for a waypoint without a sound, but only a sound plays.
  Config().Nombre_Fitx_Alarma.Set("/snd/programa.exe");
  EXPECT_FALSE(Compone_Aviso_Ruta(*txt, true, 0, parado, lista));
  Config().Nombre_Fitx_Alarma.Set("/snd/Alarma.WAV");
  EXPECT_TRUE(Compone_Aviso_Ruta(*txt, true, 0, parado, lista));
  EXPECT_EQ(Nombres(lista), "Alarma.WAV");
  // The next waypoint lies far: no "then".
  TBaliza* w1 = Con_Sonido(r, 1, "/snd/w1.wav", {});
  EXPECT_GT(r.Distancia(0, 1), 250);
  Con_Sonido(r, 0, "/snd/w0.wav", {});
  EXPECT_TRUE(Compone_Aviso_Ruta(*r.Retorna_Baliza(0), true, 0, parado, lista));
  EXPECT_EQ(Nombres(lista), "w0.wav");
  EXPECT_TRUE(Compone_Aviso_Ruta(*w1, true, 0, TContextoAviso{}, lista));
  EXPECT_EQ(Nombres(lista), "w1.wav");
}

}  // namespace

// The prompts a mobile speaks while it drives along a three-waypoint route at
// 10 m/s (one fix a second): W0 at the start, W1 1000 m north announcing at 900,
// 300 and 100 m, and W2 150 m beyond it (close: "then") announcing at 100 m.
// After the last waypoint's prompt the navigation ends.
TEST_F(AvisosRuta, PromptsOfAMobileDrivingAlongAThreeWaypointRoute) {
  Config().Radio_Default_Balizas_Ruta.Set(30.0);
  Config().GravarTrack_MovingMap.Set(false);
  Config().Mark_Home_WPT.Set(false);
  Config().GPRS_Sending_Enabled.Set(false);
  constexpr double kLat = 42.5, kLon = 1.5;
  auto grados = [](double metros) { return metros / 111195.0; };
  TRuta r;
  rutatest::Llena(r, {{kLat, kLon}, {kLat + grados(1000), kLon}, {kLat + grados(1150), kLon}});
  Con_Sonido(r, 1, "/snd/w1.wav", {900, 300, 100});
  Con_Sonido(r, 2, "/snd/w2.wav", {100});
  platform::ManualClock reloj;
  platform::ScopedClock instalado(reloj);
  const double t0 = static_cast<double>(moviltest::Ms(2024, 6, 1, 10, 0, 0)) / 1000.0;
  TAvisosRutaVoz voz;
  Grabadora g;
  InstallReproductorAvisos(&g);
  TDatosMovilMovingMap movil(nullptr, nullptr);
  movil.avisos = &voz;
  movil.Inicia(0, nullptr);
  std::vector<std::string> dichos;  // "<metres north>: <prompt>"
  bool navegando = true;
  double fin_navegacion = -1;
  for (int s = 0; s <= 130; ++s) {
    const double norte = 5.0 + s * 10.0;  // never right at an announcement distance
    std::string error;
    reloj.SetUtcMillis(static_cast<int64_t>((t0 + s) * 1000.0 + 500.0), error);
    const size_t antes = g.avisos.size();
    movil.Anyade(moviltest::Fix(kLat + grados(norte), kLon, t0 + s, 100.0));
    if (s == 1) movil.Fija_Ruta(&r, 0);
    for (size_t i = antes; i < g.avisos.size(); ++i) dichos.push_back(std::to_string(int(norte)) + ": " + g.avisos[i]);
    if (navegando && s > 1 && !movil.Navegando()) {
      navegando = false;
      fin_navegacion = norte;
    }
  }
  const std::vector<std::string> esperado = {
      "55: after.wav, 800.wav, meters.wav, w1.wav, then.wav, w2.wav",   // 945 m to go, 5 s early: 895 m
      "655: after.wav, 200.wav, meters.wav, w1.wav, then.wav, w2.wav",  // 295 m
      "855: after.wav, 80.wav, meters.wav, w1.wav, then.wav, w2.wav",   // 95 m
      "985: w1.wav, then.wav, w2.wav",                                  // W1 reached (15 m)
      "1005: after.wav, 80.wav, meters.wav, w2.wav",                    // 95 m to W2, the last
      "1135: w2.wav",                                                   // W2 reached: the end
  };
  EXPECT_EQ(dichos, esperado);
  EXPECT_EQ(fin_navegacion, 1135);
}
