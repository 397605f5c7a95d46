// Track to route: on a real flight the legs hold every track point, joined only
// at the waypoints, the waypoints are Start, 1..d-1 and End, and the track is left
// exactly as it was (its saved file byte for byte, and point by point); the cases
// of attachments, equal times, a single point and invalid times; the command.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/color.h"
#include "elements/fitxcont.h"
#include "elements/polilinea_coords.h"
#include "elements/ruta.h"
#include "elements/vec_rutas.h"
#include "services/config.h"
#include "tests/common/test_env.h"
#include "tests/geodesy/referencia.h"
#include "tests/tracks/track_util.h"
#include "tracks/track_a_ruta.h"

namespace {

using tracktest::Punto_Metros;

class TrackARutaTest : public testing::Test {
 protected:
  void SetUp() override {
    geotest::CargaDatums();
    Config();
  }
  void TearDown() override { SetPalette(Config().Basic_Colors.Get().Text()); }
};

std::vector<std::string> Nombres(const TRuta& r) {
  std::vector<std::string> n;
  for (int i = 0; i < r.Num_Balizas(); ++i) n.push_back(r.Retorna_Baliza(i)->nombre.Text());
  return n;
}

std::string Bytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

bool Mismo_Lugar(const TPuntoCoord& a, const TPuntoCoord& b) {
  return a.lon == b.lon && a.lat == b.lat && a.altitud == b.altitud;
}

// The legs, joined at their shared ends, are the track's points with their
// altitudes, in order; the last waypoint has no leg; each waypoint stands on the
// first point of its leg.
void Comprueba_Tramos(const TVolGPS& t, const TRuta& r) {
  ASSERT_GE(r.Num_Balizas(), 2);
  EXPECT_EQ(r.Retorna_Baliza(r.Num_Balizas() - 1)->Polilinea_Tramo(), nullptr);
  int k = 0;
  for (int i = 0; i + 1 < r.Num_Balizas(); ++i) {
    const TPolilineaCoords* leg = r.Retorna_Baliza(i)->Polilinea_Tramo();
    ASSERT_NE(leg, nullptr) << i;
    ASSERT_GE(leg->Num_Puntos(), 1) << i;
    EXPECT_TRUE(Mismo_Lugar(leg->Punto(0), r.Retorna_Baliza(i)->posicion)) << i;
    EXPECT_TRUE(Mismo_Lugar(leg->Punto(leg->Num_Puntos() - 1), r.Retorna_Baliza(i + 1)->posicion)) << i;
    for (int v = (i == 0 ? 0 : 1); v < leg->Num_Puntos(); ++v, ++k) {
      ASSERT_LT(k, t.puntos.Count());
      TPuntoCoord p = t.puntos.At(k)->posicion;
      p.altitud = t.puntos.At(k)->Altura();
      ASSERT_TRUE(Mismo_Lugar(leg->Punto(v), p)) << "leg " << i << " vertex " << v << " track point " << k;
    }
  }
  EXPECT_EQ(k, t.puntos.Count()) << "every track point, the joins once";
}

// Everything a reader of the track sees of its points.
std::vector<std::string> Huella(const TVolGPS& t) {
  std::vector<std::string> out;
  for (int i = 0; i < t.puntos.Count(); ++i) {
    const TPuntVol& p = *t.puntos.At(i);
    char linea[200];
    snprintf(linea, sizeof linea, "%.12f %.12f %.3f %.3f %.3f %.3f %d", p.posicion.lon, p.posicion.lat,
             p.posicion.altitud, p.Altitud_GPS().value_or(kAltitudSinDato), p.Altitud_Baro().value_or(kAltitudSinDato), p.Segundos(),
             p.Adjuntos() != nullptr ? p.Adjuntos()->Count() : -1);
    out.push_back(linea);
  }
  out.push_back(std::string(t.Nombre().Text()) + " flags " + std::to_string(t.Flags()));
  return out;
}

TEST_F(TrackARutaTest, RealFlightLegsHoldEveryPointAndTheTrackStaysAsItWas) {
  REQUIRE_SHARED_TESTDATA();
  const auto fijos = tracktest::Lee_B(testenv::SharedTestdata() + "gpsbabel/track/27GLQKF3.igc");
  ASSERT_GT(fijos.size(), 1000u);
  TVolGPS track(nullptr);
  for (const auto& f : fijos) track.Anyade_Punto(tracktest::Punto_De(f), false);
  track.Recalculate();
  const std::string antes = testenv::ScratchDir() + "antes.trk", despues = testenv::ScratchDir() + "despues.trk";
  DString error;
  ASSERT_TRUE(track.Guarda_Como(antes.c_str(), error, nullptr)) << error.Text();
  track.Desmarca_Modificado();
  const std::vector<std::string> huella = Huella(track);

  TRuta ruta;
  Convierte_Track_a_Ruta(track, ruta, 0, 10);
  const std::vector<std::string> nombres = Nombres(ruta);
  ASSERT_GE(nombres.size(), 3u);
  EXPECT_EQ(nombres.front(), "Start");
  EXPECT_EQ(nombres.back(), "End");
  for (size_t i = 1; i + 1 < nombres.size(); ++i) EXPECT_EQ(nombres[i], std::to_string(i));
  // The reduced copy keeps both ends: of its 10 points the 8 inner ones are met in
  // time order (the times rise strictly) and numbered; its last point is the End.
  EXPECT_EQ(nombres.size(), 10u);
  Comprueba_Tramos(track, ruta);

  EXPECT_EQ(Huella(track), huella);
  EXPECT_FALSE(track.Esta_Modificado());
  ASSERT_TRUE(track.Guarda_Como(despues.c_str(), error, nullptr)) << error.Text();
  const std::string a = Bytes(antes), b = Bytes(despues);
  EXPECT_FALSE(a.empty());
  EXPECT_EQ(a, b) << "the track saves to the same bytes after the conversion";
}

TEST_F(TrackARutaTest, SyntheticCases) {
  // 100 points at one second apart, no attachments.
  TVolGPS cien(nullptr);
  for (int i = 0; i < 100; ++i)
    cien.Anyade_Punto(Punto_Metros(i * 37.0, (i % 7) * 45.0 + i * i * 0.3, 100 + i, i), false);
  TRuta r1;
  Convierte_Track_a_Ruta(cien, r1, 0, 10);
  const auto n1 = Nombres(r1);
  EXPECT_EQ(n1.front(), "Start");
  EXPECT_EQ(n1.back(), "End");
  EXPECT_LE(n1.size(), 11u);
  Comprueba_Tramos(cien, r1);

  // Equal times: the numbers go to the first points after the start.
  TVolGPS iguales(nullptr);
  for (int i = 0; i < 30; ++i) iguales.Anyade_Punto(Punto_Metros(i * 50.0, (i % 3) * 60.0, 100, 0), false);
  TRuta r2;
  Convierte_Track_a_Ruta(iguales, r2, 0, 5);
  const auto n2 = Nombres(r2);
  ASSERT_GE(n2.size(), 3u);
  for (size_t i = 1; i + 1 < n2.size(); ++i) {
    EXPECT_EQ(n2[i], std::to_string(i));
    EXPECT_TRUE(Mismo_Lugar(r2.Retorna_Baliza(static_cast<int>(i))->posicion, [&] {
      TPuntoCoord p = iguales.puntos.At(static_cast<int>(i))->posicion;
      p.altitud = iguales.puntos.At(static_cast<int>(i))->Altura();
      return p;
    }()));
  }
  Comprueba_Tramos(iguales, r2);

  // One point: Start and End at the same place.
  TVolGPS uno(nullptr);
  uno.Anyade_Punto(Punto_Metros(0, 0, 250, 0), false);
  TRuta r3;
  Convierte_Track_a_Ruta(uno, r3, 0, 10);
  EXPECT_EQ(Nombres(r3), (std::vector<std::string>{"Start", "End"}));
  EXPECT_TRUE(Mismo_Lugar(r3.Retorna_Baliza(0)->posicion, r3.Retorna_Baliza(1)->posicion));

  // A mode other than 0 builds nothing.
  TRuta r4;
  Convierte_Track_a_Ruta(cien, r4, 1, 10);
  EXPECT_EQ(r4.Num_Balizas(), 0);
}

TEST_F(TrackARutaTest, AttachmentPointsNameTheirWaypointsAndStayOnTheTrack) {
  TVolGPS t(nullptr);
  for (int i = 0; i < 40; ++i) t.Anyade_Punto(Punto_Metros(i * 30.0, 0, 100, i * 10), false);
  const int con[] = {5, 17, 30};
  for (int k : con) {
    TPuntVol* p = t.puntos.At(k);
    p->Pon_Adjuntos(new TVecFitxCont(&t));
    p->Adjuntos()->Anyade(("/fotos/p" + std::to_string(k) + ".jpg").c_str(), k == 17 ? "summit" : nullptr);
  }
  t.puntos.At(30)->Adjuntos()->Anyade("/iconos/flag.bmp", nullptr, 3);
  const auto huella = Huella(t);
  TRuta r;
  Convierte_Track_a_Ruta(t, r, 0, 10);
  EXPECT_EQ(Nombres(r), (std::vector<std::string>{"Start", "p5.jpg", "summit", "p30.jpg, flag.bmp", "End"}));
  const TBaliza* b30 = r.Retorna_Baliza(3);
  ASSERT_NE(b30->adjuntos, nullptr);
  EXPECT_EQ(b30->adjuntos->Count(), 2);
  EXPECT_NE(b30->adjuntos, t.puntos.At(30)->Adjuntos()) << "copies, not the track's own";
  EXPECT_EQ(std::string(b30->nombre_simbolo.Text()), "/iconos/flag.bmp");
  EXPECT_EQ(Huella(t), huella) << "the symbol attachment stays on the track point";
  Comprueba_Tramos(t, r);
}

TEST_F(TrackARutaTest, InvalidTimesAreReplacedOnACopy) {
  TVolGPS t(nullptr);
  for (int i = 0; i < 20; ++i) {
    TPuntVol* p = Punto_Metros(i * 100.0, 0, 100, 0);
    p->Pon_Segundos(86400.0 * 365 + i);  // 1971
    t.Anyade_Punto(p, false);
  }
  t.Recalculate();
  ASSERT_NE(t.tiempos_invalidos, 0);
  const auto huella = Huella(t);
  TRuta r;
  Convierte_Track_a_Ruta(t, r, 0, 5);
  EXPECT_EQ(Huella(t), huella);
  EXPECT_GE(r.Num_Balizas(), 3);
  Comprueba_Tramos(t, r);
}

TEST_F(TrackARutaTest, TheCommandRaisesTheCountAndFilesTheRoute) {
  TVolGPS t(nullptr);
  for (int i = 0; i < 50; ++i) t.Anyade_Punto(Punto_Metros(i * 20.0, (i % 5) * 30.0, 100, i), false);
  TVecRutas rutas;
  TRuta* r = Crea_Ruta_De_Track(t, rutas, 1);
  ASSERT_EQ(rutas.Num_Rutas(), 1);
  EXPECT_EQ(rutas.Ruta(0), r);
  EXPECT_EQ(r->Padre(), &rutas);
  EXPECT_TRUE(r->Esta_Modificado());
  EXPECT_FALSE(r->Nombre().IsEmpty()) << "a free file name";
  const auto n = Nombres(*r);
  EXPECT_EQ(n, (std::vector<std::string>{"Start", "1", "End"})) << "a count of 1 is raised to 3";
}

}  // namespace
