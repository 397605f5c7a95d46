// Track files: the own text format (TRK, PLE) with every header line, OziExplorer
// PLT read against gpsbabel's, GPX written and read (gpsbabel and the GPX 1.1
// schema as references), the choice by extension and the safe save.
#include <gtest/gtest.h>

#include <cstdio>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "core/filenames.h"
#include "elements/baliza.h"
#include "elements/balizas.h"
#include "elements/fitxcont.h"
#include "elements/gpx_kml.h"
#include "elements/item_xml.h"
#include "services/config.h"
#include "services/monitor.h"
#include "tests/common/gpx_schema.h"
#include "tests/common/test_env.h"
#include "tests/elements/elements_util.h"
#include "tests/tracks/track_util.h"
#include "tracks/vol_gps.h"

namespace {

using elemtest::EscribeBytes;
using elemtest::LeeBytes;
using elemtest::Temporal;
using tracktest::Punto;

// CargaEntorno runs before each test body, so tests can rely on it having been called. The class
// holds no members of its own; every test builds its own tracks and files.
class FicherosTrackTest : public testing::Test {
 protected:
  void SetUp() override { elemtest::CargaEntorno(); }
};

// FixtureDir() has to end with a slash, because "tracks/" is joined to it as it is.
std::string Fixture(const char* name) { return testenv::FixtureDir() + "tracks/" + name; }

// A track with every header text, style, time zone, reported values, a
// three-line description, two segments (the second with a record and segment
// attachments) and point attachments.
void Llena(TVolGPS& t) {
  t.modelo_dispositivo = "Vario X";
  t.id_dispositivo = "ABC";
  t.piloto = "Anna Puig";
  t.segundo_texto = "second";
  t.icono = "glider.bmp";
  t.icono_3d = "glider.3ds";
  t.lugar = "Organy\xC3\xA0";
  t.aterrizaje = "Coll de Nargo";
  // The lowest byte is the red one: 0x99 = 153, 0x66 = 102 and 0x33 = 51, so the round trip test
  // looks for a C line with "153 102 51", followed by the two widths set below.
  t.Pon_Color(0x00336699);
  t.ancho = 3;
  t.ancho_metros = 12.5;
  // Two hours in seconds, negative. It comes out as "-02:00:00" in the L line, and a track read
  // with that line has zona_propia set.
  t.Pon_Zona_Horaria(TDifTemps(-7200.0));
  t.descenso_reportado = -4.5f;
  t.ascenso_reportado = 3.2f;
  t.numero_vuelo = 7;
  t.altitud_maxima_reportada = 2850;
  t.valor_reportado = 41;
  t.altitud_minima_reportada = 560;
  t.distancia_reportada = 123456.7;
  t.energia_reportada = 99.5f;
  t.distancias_guardadas = 1;
  // The empty middle line matters: each line of the description gets an M line of its own, and the
  // empty one has to come out as an M line with no text for the description to read back equal.
  t.descripcion = "first line\r\n\r\nthird line";
  t.segundo_tripulante = "Joan";
  t.polar = "LS4";
  t.nombre_corto = "AP";
  t.id_competicion = "XY";
  t.clase_competicion = "Club";
  t.id_planeador = "EC-ABC";
  t.tipo_planeador = "Discus";
  t.id_usuario = "u42";
  // The points advance by 0.001 degrees of longitude, 0.0005 of latitude, 10.5 in altitude and 10
  // seconds. The last one (i = 5) is therefore at 1.505, 42.5025 and 50 seconds after the first;
  // other tests check the extent and the times against these numbers.
  for (int i = 0; i < 6; ++i) {
    TPuntVol* p = Punto(1.5 + i * 0.001, 42.5 + i * 0.0005, 1000 + i * 10.5, i * 10);
    p->Pon_Velocidad(5.5f);
    // Point 3 starts the second segment: conectado = 0 breaks the line before it, and the segment
    // record carries the name, colour, width, style and attachments of what follows.
    if (i == 3) {
      p->conectado = 0;
      p->Crea_Tramo();
      p->Tramo()->color = 0x0000FF;
      p->Tramo()->nombre = "leg two";
      p->Tramo()->ancho = 4;
      p->Tramo()->estilo = 1;
      p->Tramo()->adjuntos = new TVecFitxCont(&t);
      p->Tramo()->adjuntos->Anyade("/photos/leg.jpg", "the leg", 2);
    }
    if (i == 1) p->Pon_Imagen("/symbols/pk.bmp", "PK 1", &t);
    t.Anyade_Punto(p, false);
  }
  t.Recalculate();
}

// Equal bytes in both files show that the reader keeps what the writer wrote, but a field the
// writer leaves out would be missing from both and go unnoticed. The searches for whole lines and
// the checks field by field cover that case.
TEST_F(FicherosTrackTest, TrkWriteReadWriteGivesTheSameBytes) {
  TVolGPS t(nullptr);
  Llena(t);
  const std::string a = Temporal("a.trk"), b = Temporal("b.trk");
  DString error;
  ASSERT_TRUE(t.Guarda_Como(a.c_str(), error, nullptr)) << error.Text();
  EXPECT_FALSE(t.Esta_Modificado());
  TVolGPS r(nullptr);
  ASSERT_TRUE(r.Lee_Fichero(a.c_str(), error, nullptr, false)) << error.Text();
  EXPECT_EQ(r.Nombre(), DString(a.c_str()));
  EXPECT_FALSE(r.Esta_Modificado());
  ASSERT_TRUE(r.Guarda_Como(b.c_str(), error, nullptr)) << error.Text();
  const std::string bytes = LeeBytes(a);
  EXPECT_EQ(bytes, LeeBytes(b));
  // The V line has a fixed order that differs from the order of the names: descent, ascent, flight
  // number, highest altitude, valor_reportado, lowest altitude, distance, energy and
  // distancias_guardadas. The search finds a text anywhere in the file, so only the three M lines,
  // searched as one text, are checked for their order.
  for (const char* linea : {"G  WGS 84\r\n", "U  1\r\n", "N  Anna Puig\r\n", "C  153 102 51 3 12.500000\r\n",
                            "L  -02:00:00\r\n", "V  -4.5 3.2 7 2850 41 560 123456.7 99.5 1\r\n",
                            "M  first line\r\nM  \r\nM  third line\r\n", "|0|6\r\n", "PK 1\r\nT  ", "i I00\r\n", "z  1.500000,"})
    EXPECT_NE(bytes.find(linea), std::string::npos) << linea << "\n" << bytes;

  EXPECT_EQ(r.Num_Puntos(), 6);
  EXPECT_EQ(r.Color(), 0x00336699u);
  EXPECT_EQ(r.ancho, 3);
  EXPECT_DOUBLE_EQ(r.ancho_metros, 12.5);
  EXPECT_TRUE(r.zona_propia);
  EXPECT_DOUBLE_EQ(r.zona_horaria.value, -7200.0);
  EXPECT_FLOAT_EQ(r.descenso_reportado, -4.5f);
  EXPECT_FLOAT_EQ(r.ascenso_reportado, 3.2f);
  EXPECT_EQ(r.numero_vuelo, 7);
  EXPECT_EQ(r.altitud_maxima_reportada, 2850);
  EXPECT_EQ(r.valor_reportado, 41);
  EXPECT_EQ(r.altitud_minima_reportada, 560);
  EXPECT_DOUBLE_EQ(r.distancia_reportada, 123456.7);
  EXPECT_FLOAT_EQ(r.energia_reportada, 99.5f);
  EXPECT_EQ(r.distancias_guardadas, 1);
  EXPECT_EQ(r.descripcion, t.descripcion);
  // The first element is spelled as std::pair to give the list its type, which the bare braces
  // after it then take. The pairs hold pointers, so the texts are compared in place without
  // copying them.
  for (auto [leido, escrito] : {std::pair{&r.piloto, &t.piloto}, {&r.lugar, &t.lugar}, {&r.aterrizaje, &t.aterrizaje},
                                {&r.segundo_tripulante, &t.segundo_tripulante}, {&r.polar, &t.polar},
                                {&r.nombre_corto, &t.nombre_corto}, {&r.tipo_planeador, &t.tipo_planeador},
                                {&r.icono_3d, &t.icono_3d}, {&r.id_usuario, &t.id_usuario}})
    EXPECT_EQ(*leido, *escrito);
  // The ASSERT ends the test here if the segment record was lost, as the next lines go through the
  // pointer. The same holds for the two attachment lists below.
  ASSERT_NE(r.puntos[3].Tramo(), nullptr);
  EXPECT_EQ(r.puntos[3].conectado, 0);
  EXPECT_EQ(r.puntos[3].Tramo()->nombre, DString("leg two"));
  ASSERT_NE(r.puntos[3].Tramo()->adjuntos, nullptr);
  EXPECT_EQ(r.puntos[3].Tramo()->adjuntos->Count(), 1);
  ASSERT_NE(r.puntos[1].Adjuntos(), nullptr);
  EXPECT_EQ(r.puntos[1].Adjuntos()->At(0)->descripcion, DString("PK 1"));
  EXPECT_NEAR(r.puntos[5].posicion.lon, 1.505, 1e-7);
  EXPECT_EQ(r.puntos[5].Segundos(), tracktest::kT0 + 50);
}

// Small hand-written files: the reader's rules on each kind of line.
TEST_F(FicherosTrackTest, TrkReaderCases) {
  // The shortest header the cases need: a datum and coordinate system 1, degrees, which is the
  // form that the point line below uses.
  const char* cabecera = "G  WGS 84\r\nU  1\r\n";
  const char* punto = "T  N42.5 E1.5 12-Mar-05 10:10:00 s 100.0\r\n";
  // Each case is a whole file with the result expected from it. A reading can succeed and still
  // leave a message: the line with four tokens (T, N42.5, E1.5 and the date) counts as a point, so
  // the total is 2, yet the error text must hold "aberrant".
  struct Caso {
    const char* nombre;
    std::string texto;
    bool ok;
    int puntos;
    const char* error;  // part of the error text, "" for none
  } casos[] = {
      {"short lines", std::string(cabecera) + "N  Al\r\nJ  \r\nD  Montsec\r\n" + punto, true, 1, ""},
      {"four tokens kept without position", std::string(cabecera) + "T  N42.5 E1.5 12-Mar-05\r\n" + punto, true, 2,
       "aberrant"},
      {"E announces 1000, holds 10", std::string(cabecera) + "E 0|1|x|y|0|1000\r\n" + [&] {
         // Ten point lines against the 1000 announced by the E line. The track must end with 10
         // points, so the announced number cannot be taken as the real one.
         std::string s;
         for (int i = 0; i < 10; ++i) s += punto;
         return s;
       }(), true, 10, ""},
      {"unknown datum", "G  No Such Datum\r\n" + std::string(punto), false, 0, "No Such Datum"},
      {"F ends the file", std::string(cabecera) + punto + "F\r\n" + punto, true, 1, ""},
      {"t a A before any point ignored", std::string(cabecera) + "t 255|x|1|0|1.0\r\na /x.jpg,0\r\n" + punto, true, 1,
       ""},
  };
  // After an F line the reading stops, so of the two points in that case only the one before it
  // counts. An unknown datum fails the whole reading, with no points and the name of the datum in
  // the message.
  for (const Caso& c : casos) {
    const std::string path = Temporal("case.trk");
    EscribeBytes(path, c.texto);
    TVolGPS t(nullptr);
    DString error;
    EXPECT_EQ(t.Lee_Fichero(path.c_str(), error, nullptr, false), c.ok) << c.nombre;
    EXPECT_EQ(t.Num_Puntos(), c.puntos) << c.nombre;
    // An empty c.error is found at position 0 of any text, so for those cases this line passes
    // whatever the message is; ok and puntos do the checking.
    EXPECT_NE(std::string(error.Text()).find(c.error), std::string::npos) << c.nombre << ": " << error.Text();
    // Texts of two letters and of none are the edges here: "N  Al" must give "Al", and a J line
    // with nothing after its blanks must leave the text empty instead of picking up part of the
    // next line.
    if (std::string(c.nombre) == "short lines") {
      EXPECT_EQ(t.piloto, DString("Al"));
      EXPECT_TRUE(t.segundo_texto.IsEmpty());
      EXPECT_EQ(t.lugar, DString("Montsec"));
    }
    // The segment line comes when there is no point to hold it. It must not be saved up and given
    // to the first point that follows.
    if (std::string(c.nombre) == "t a A before any point ignored") {
      EXPECT_EQ(t.puntos[0].Tramo(), nullptr);
    }
  }
}

TEST_F(FicherosTrackTest, ColourLineWithHugeComponents) {
  const std::string path = Temporal("colour.trk");
  // The third component times 65536 is 2 to the 32nd, which wraps to 0, so the expected colour is
  // 255 + 256 * 510020 = 130565375. The fourth number is the width and must still be read
  // correctly after the oversized ones.
  EscribeBytes(path, "G  WGS 84\r\nU  1\r\nC  255 510020 65536 2\r\nT  N42.5 E1.5 12-Mar-05 10:10:00 s 100.0\r\n");
  TVolGPS t(nullptr);
  DString error;
  ASSERT_TRUE(t.Lee_Fichero(path.c_str(), error, nullptr, false)) << error.Text();
  // The components wrap as 32-bit unsigned sums.
  EXPECT_EQ(t.Color(), 255u + 256u * 510020u + 65536u * 65536u);
  EXPECT_EQ(t.ancho, 2);
}

TEST_F(FicherosTrackTest, TrkEmptyTextsAndDescriptionEdges) {
  TVolGPS t(nullptr);
  t.Anyade_Punto(Punto(1.5, 42.5, 900, 0), false);
  // An empty first line is lost on the way through the file: the text comes back without it,
  // whereas the empty line in the middle of the description in Llena is kept.
  t.descripcion = "\r\nafter an empty first line";
  const std::string path = Temporal("plain.trk");
  DString error;
  ASSERT_TRUE(t.Guarda_Como(path.c_str(), error, nullptr)) << error.Text();
  const std::string bytes = LeeBytes(path);
  // The newline in front ties each search to the start of a line, so the same letter inside a text
  // does not count. The L line is missing because no time zone was set, which is also why
  // zona_propia must be false after the reading.
  for (const char* ausente : {"\nN ", "\nD ", "\ns ", "\nL "})
    EXPECT_EQ(bytes.find(ausente), std::string::npos) << ausente;
  TVolGPS r(nullptr);
  ASSERT_TRUE(r.Lee_Fichero(path.c_str(), error, nullptr, false));
  EXPECT_TRUE(r.piloto.IsEmpty() && r.lugar.IsEmpty() && r.nombre_corto.IsEmpty());
  EXPECT_EQ(r.descripcion, DString("after an empty first line"));
  EXPECT_FALSE(r.zona_propia);
}

// The point lines follow the coordinate system setting; a system without a
// point-line form falls back to degrees, and the U line says so.
TEST_F(FicherosTrackTest, CoordinateSystemLine) {
  // The setting lives outside the track and lasts beyond this test, so its value is kept here and
  // put back at the end for the tests that follow.
  const int antes = Config().Sistema_Guardar;
  // Systems 0 and 1 are written under their own number, while 7 has no form for point lines and
  // must be announced as 1. If the U line said 7 over points in degrees, the reader would take
  // them in the wrong system.
  for (auto [sistema, escrito] : {std::pair{0, "U  0\r\n"}, {1, "U  1\r\n"}, {7, "U  1\r\n"}}) {
    Config().Sistema_Guardar.Set(sistema);
    TVolGPS t(nullptr);
    t.Anyade_Punto(Punto(1.523456, 42.512345, 900, 0), true);
    const std::string path = Temporal("u.trk");
    DString error;
    ASSERT_TRUE(t.Guarda_Como(path.c_str(), error, nullptr)) << error.Text();
    EXPECT_NE(LeeBytes(path).find(escrito), std::string::npos) << sistema;
    TVolGPS r(nullptr);
    ASSERT_TRUE(r.Lee_Fichero(path.c_str(), error, nullptr, false)) << error.Text();
    ASSERT_EQ(r.Num_Puntos(), 1);
    // 1e-5 degrees is about one metre on the ground, which leaves room for the rounding and
    // conversion of each written form.
    EXPECT_NEAR(r.puntos[0].posicion.lon, 1.523456, 1e-5) << sistema;
    EXPECT_NEAR(r.puntos[0].posicion.lat, 42.512345, 1e-5) << sistema;
  }
  Config().Sistema_Guardar.Set(antes);
}

// The last argument of Lee_Fichero asks for the header alone. The header texts and the extent must
// then be there although Num_Puntos() is 0, so the extent cannot come from points held in memory.
TEST_F(FicherosTrackTest, HeaderOnlyReadGivesTheExtentWithoutPoints) {
  TVolGPS t(nullptr);
  Llena(t);
  const std::string path = Temporal("head.trk");
  DString error;
  ASSERT_TRUE(t.Guarda_Como(path.c_str(), error, nullptr));
  TVolGPS h(nullptr);
  ASSERT_TRUE(h.Lee_Fichero(path.c_str(), error, nullptr, true)) << error.Text();
  EXPECT_EQ(h.Num_Puntos(), 0);
  EXPECT_EQ(h.piloto, DString("Anna Puig"));
  TRectProy caja;
  // Anyade_Limites adds the track to a projected rectangle and tells whether it had anything to
  // add; Limites turns the rectangle back into degrees. The expected limits follow from Llena:
  // east is 1.5 + 5 * 0.001 = 1.505 and north is 42.5 + 5 * 0.0005 = 42.5025.
  ASSERT_TRUE(h.Anyade_Limites(caja, 0));
  TLimitesGrados g;
  caja.Limites(g);
  EXPECT_NEAR(g.oeste, 1.5, 1e-6);
  EXPECT_NEAR(g.este, 1.505, 1e-6);
  EXPECT_NEAR(g.norte, 42.5025, 1e-6);
  // A track with neither points nor a header that was read has no extent, so the answer must be
  // false.
  TVolGPS vacio(nullptr);
  TRectProy otra;
  EXPECT_FALSE(vacio.Anyade_Limites(otra, 0));
}

// One track goes through all the steps, and their order matters: the successful saves leave
// flight.TRK as its path, and each refused save after them must leave that path untouched.
TEST_F(FicherosTrackTest, SaveByExtension) {
  const std::string dir = Temporal("ext");
  elemtest::Ejecuta("mkdir -p '" + dir + "'");
  TVolGPS t(nullptr);
  t.Anyade_Punto(Punto(1.5, 42.5, 900, 0), true);
  DString error;
  // PLE keeps its name; the own format under any other name is written as TRK.
  const std::string ple = dir + "/flight.ple";
  ASSERT_TRUE(t.Guarda_Como(ple.c_str(), error, nullptr)) << error.Text();
  EXPECT_TRUE(elemtest::Existe(ple));
  // Pon_Nombre only gives the track a path ending in ".gpx"; the writer called next is the one for
  // the own format. It has to change the extension to ".TRK", both on disk and in the name of the
  // track, so that the name matches the content.
  t.Pon_Nombre((dir + "/flight.gpx").c_str());
  ASSERT_TRUE(t.Guarda_TRK(error, nullptr));
  EXPECT_TRUE(elemtest::Existe(dir + "/flight.TRK"));
  EXPECT_EQ(t.Nombre(), DString((dir + "/flight.TRK").c_str()));
  // Unknown format and PLT: refused, the path kept, nothing written.
  const DString antes = t.Nombre();
  const std::string kml = dir + "/flight.kml";
  EXPECT_FALSE(t.Guarda_Como(kml.c_str(), error, nullptr));
  EXPECT_EQ(error, DString(("Unknown file format saving tracks: " + kml).c_str()));
  // The extension is in mixed case on purpose: the message must be the one for PLT, not the one
  // for an unknown format, which shows that case is ignored when choosing.
  EXPECT_FALSE(t.Guarda_Como((dir + "/flight.Plt").c_str(), error, nullptr));
  EXPECT_EQ(error, DString("PLT is read-only"));
  EXPECT_EQ(t.Nombre(), antes);
  EXPECT_FALSE(elemtest::Existe(dir + "/flight.Plt"));
  // A live track whose older points are only in its log is not "saved as" elsewhere.
  t.puntos_volcados = 100;
  const std::string otro = dir + "/copy.trk";
  // The extension is a valid one here, so the refusal can only come from puntos_volcados. Writing
  // the points in memory alone would give a copy that lacks the older ones.
  EXPECT_FALSE(t.Guarda_Como(otro.c_str(), error, nullptr));
  EXPECT_NE(std::string(error.Text()).find("live track"), std::string::npos) << error.Text();
  EXPECT_FALSE(elemtest::Existe(otro));
  EXPECT_EQ(t.Nombre(), antes);
  // Opening: unknown extension.
  TVolGPS o(nullptr);
  // The refused save wrote no file under this name, and the message must still be about the
  // format: the extension decides, not whether the file can be opened.
  EXPECT_FALSE(o.Lee_Fichero(kml.c_str(), error, nullptr, false));
  EXPECT_EQ(error, DString(("Unknown file format opening track: " + kml).c_str()));
}

// A monitor that cancels once it has seen `tope` points.
class MonitorCorte : public TMonitorProc {
 public:
  explicit MonitorCorte(int tope) : tope_(tope) {}
  // The base class goes first so that Position() already includes these steps. With a limit of 3
  // and the six points of Llena, the cancel comes while the file is still being written.
  void Advance(int steps) override {
    TMonitorProc::Advance(steps);
    if (Position() >= tope_) Cancel();
  }

 private:
  int tope_;
};

TEST_F(FicherosTrackTest, FailedSaveKeepsTheOldFile) {
  TVolGPS t(nullptr);
  Llena(t);
  const std::string path = Temporal("safe.trk");
  // The old content differs from what the track would write, so any byte that reaches this file
  // during a failed save shows up in the comparison.
  EscribeBytes(path, "G  WGS 84\r\nN  old file\r\n");
  const std::string antes = LeeBytes(path);
  DString error;
  // Cancelled half-way.
  MonitorCorte corte(3);
  EXPECT_FALSE(t.Guarda_Como(path.c_str(), error, &corte));
  EXPECT_FALSE(error.IsEmpty());
  EXPECT_EQ(LeeBytes(path), antes);
  // The temporary file cannot be made (a folder stands in its place).
  elemtest::Ejecuta("mkdir -p '" + path + ".$$$'");
  // The writer works in a file named after the target plus ".$$$", so a folder of that name makes
  // it fail before it can write. The single quotes in the mkdir command keep the shell from
  // replacing "$$" with its process number.
  EXPECT_FALSE(t.Guarda_Como(path.c_str(), error, nullptr));
  EXPECT_NE(std::string(error.Text()).find(path), std::string::npos) << error.Text();
  EXPECT_EQ(LeeBytes(path), antes);
  // Both saves failed, so the changes still exist only in memory and the track must keep saying
  // so.
  EXPECT_TRUE(t.Esta_Modificado());
}

// Damaged copies of a TRK, a PLT and a GPX file (bytes changed, lines cut)
// read without a crash: each either reads or gives an error text.
TEST_F(FicherosTrackTest, DamagedFilesReadCleanly) {
  TVolGPS t(nullptr);
  Llena(t);
  const std::string trk = Temporal("good.trk");
  DString error;
  ASSERT_TRUE(t.Guarda_Como(trk.c_str(), error, nullptr));
  const std::string fuentes[] = {LeeBytes(trk), LeeBytes(Fixture("gpsbabel_two_segments.plt")),
                                 LeeBytes(Fixture("gpsbabel_two_segments.gpx"))};
  const char* extensiones[] = {"trk", "plt", "gpx"};
  const char raros[] = {'\0', '\xFF', ';', '|', ',', '-', '9', '<', '"', '\n', ' '};
  // The seed is fixed, so every run damages the files in the same way and a failing round can be
  // repeated from the k and ronda shown in the message.
  uint32_t semilla = 12345;
  const auto azar = [&semilla](uint32_t n) {
    // A linear congruential generator on 32 bits that relies on unsigned wrap-around. Its low bits
    // repeat after short cycles, so the lowest 8 are dropped before the remainder is taken. n must
    // not be 0.
    semilla = semilla * 1103515245u + 12345u;
    return (semilla >> 8) % n;
  };
  for (int k = 0; k < 3; ++k)
    for (int ronda = 0; ronda < 60; ++ronda) {
      std::string b = fuentes[k];
      // Between 1 and 8 bytes are replaced, depending on the round: 1 in round 0, 8 in round 7,
      // then 1 again. Two draws may fall on the same place.
      for (int c = 0; c < 1 + ronda % 8; ++c) b[azar(b.size())] = raros[azar(sizeof raros)];
      // One round in five also cuts the file to a length from 0 to one less than its size, so the
      // cut can fall in the middle of a line or leave nothing.
      if (ronda % 5 == 0) b.resize(azar(b.size()));
      const std::string path = Temporal(std::string("bad.") + extensiones[k]);
      EscribeBytes(path, b);
      TVolGPS r(nullptr);
      DString e;
      // Odd rounds read the header only, so both ways of reading meet damaged data. A successful
      // reading is not checked further, as a changed byte may well leave a valid file.
      if (!r.Lee_Fichero(path.c_str(), e, nullptr, ronda % 2 == 1)) {
        EXPECT_FALSE(e.IsEmpty()) << k << " " << ronda;
      }
    }
}

// ---- OziExplorer ----

TEST_F(FicherosTrackTest, GpsbabelPltEqualsItsGpx) {
  TVolGPS plt(nullptr), gpx(nullptr);
  DString error;
  ASSERT_TRUE(plt.Lee_Fichero(Fixture("gpsbabel_two_segments.plt").c_str(), error, nullptr, false)) << error.Text();
  ASSERT_TRUE(gpx.Lee_Fichero(Fixture("two_segments.gpx").c_str(), error, nullptr, false)) << error.Text();
  ASSERT_EQ(plt.Num_Puntos(), 7);
  ASSERT_EQ(gpx.Num_Puntos(), 7);
  EXPECT_EQ(plt.descripcion, DString("Two segments"));
  EXPECT_EQ(plt.Color(), 255u);
  EXPECT_EQ(plt.ancho, 2);
  EXPECT_TRUE(plt.Tiene_Flag(kFlagSinFichero));
  for (int i = 0; i < 7; ++i) {
    const TPuntVol &a = plt.puntos[i], &b = gpx.puntos[i];
    EXPECT_NEAR(a.posicion.lat, b.posicion.lat, 1e-9) << i;
    EXPECT_NEAR(a.posicion.lon, b.posicion.lon, 1e-9) << i;
    // Feet with one decimal: within 0.05 ft; no altitude in both or in neither.
    EXPECT_EQ(a.Altura() > kAltitudNinguna, b.Altura() > kAltitudNinguna) << i;
    if (b.Altura() > kAltitudNinguna) {
      // 0.05 feet are 0.01524 metres, rounded up here to 0.016.
      EXPECT_NEAR(a.Altura(), b.Altura(), 0.016) << i;
    }
    EXPECT_EQ(a.Segundos(), b.Segundos()) << i;
  }
  // -777 is no altitude, as the GPX point has no "ele".
  EXPECT_LE(plt.puntos[4].Altura(), kAltitudNinguna);
  EXPECT_LE(gpx.puntos[4].Altura(), kAltitudNinguna);
  // The PLT marks its first point as a break; gpsbabel's writer keeps no segment
  // break within a track (checked in make_fixtures.sh's output), the GPX has it.
  EXPECT_EQ(plt.puntos[0].conectado, 0);
  // Point 3 is the first of the second segment.
  EXPECT_EQ(gpx.puntos[3].conectado, 0);
}

TEST_F(FicherosTrackTest, PltHeaderLine5AndVersion) {
  struct Caso {
    const char* version;
    const char* linea5;
    int ancho;
    uint32_t color;
    const char* descripcion;
    int tipo, relleno, color_relleno;
    bool altura;
  } casos[] = {
      {"2.0", "0,3,255,Morning flight,0,0,2,8421376", 3, 255, "Morning flight", 0, 2, 8421376, true},
      {"2.0", "0,3,255,,0,10,2,8421376", 3, 255, "", 10, 2, 8421376, true},
      {"1.0", "0,-1,65280", 2, 65280, "", -1, -1, 0, false},
  };
  for (const Caso& c : casos) {
    const std::string path = Temporal("case.plt");
    // The fifth field of a point is a time in days since 30 December 1899: 38423.4236111 is 12
    // March 2005 at 10:10:00, and the second point comes ten seconds later.
    EscribeBytes(path, std::string("OziExplorer Track Point File Version ") + c.version +
                           "\r\nWGS 84\r\nAltitude is in Feet\r\nReserved 3\r\n" + c.linea5 +
                           "\r\n2\r\n42.5,1.5,1,1000.0,38423.4236111,,\r\n42.6,1.6,0,1100.0,38423.4237269,,\r\n");
    TVolGPS t(nullptr);
    DString error;
    ASSERT_TRUE(t.Lee_Fichero(path.c_str(), error, nullptr, false)) << c.linea5 << error.Text();
    EXPECT_EQ(t.ancho, c.ancho) << c.linea5;
    EXPECT_EQ(t.Color(), c.color) << c.linea5;
    EXPECT_EQ(t.descripcion, DString(c.descripcion)) << c.linea5;
    EXPECT_EQ(t.tipo_track, c.tipo) << c.linea5;
    EXPECT_EQ(t.estilo_relleno, c.relleno) << c.linea5;
    EXPECT_EQ(t.color_relleno, c.color_relleno) << c.linea5;
    ASSERT_EQ(t.Num_Puntos(), 2);
    // The points carry an altitude in every case, but in a version 1.0 file it must not be taken,
    // so the third case expects none.
    EXPECT_EQ(t.puntos[1].Altura() > kAltitudNinguna, c.altura) << c.linea5;
  }
  // A bad point stops the reading with the points before it kept; an unknown datum fails.
  const std::string malo = Temporal("bad.plt");
  // The line after "rubbish" is a good point. A reader that skipped the bad line and went on would
  // end with 2 points instead of 1.
  EscribeBytes(malo, "OziExplorer Track Point File Version 2.0\r\nWGS 84\r\nx\r\nx\r\n0,2,255,,0\r\n3\r\n"
                     "42.5,1.5,0,1,38423.5,,\r\nrubbish\r\n42.5,1.5,0,1,38423.5,,\r\n");
  TVolGPS t(nullptr);
  DString error;
  EXPECT_FALSE(t.Lee_Fichero(malo.c_str(), error, nullptr, false));
  EXPECT_EQ(error, DString("Error reading coordinates"));
  EXPECT_EQ(t.Num_Puntos(), 1);
  EscribeBytes(malo, "OziExplorer Track Point File Version 2.0\r\nMars 2030\r\n");
  EXPECT_FALSE(t.Lee_Fichero(malo.c_str(), error, nullptr, false));
  EXPECT_NE(std::string(error.Text()).find("Mars 2030"), std::string::npos);
}

TEST_F(FicherosTrackTest, SharedPltWithForeignTextsReads) {
  REQUIRE_SHARED_TESTDATA();
  const std::string dir = testenv::SharedTestdata() + "gpsbabel/track/";
  TVolGPS plt(nullptr), gpx(nullptr);
  DString error;
  ASSERT_TRUE(plt.Lee_Fichero((dir + "20070813_short.plt").c_str(), error, nullptr, false)) << error.Text();
  ASSERT_TRUE(gpx.Lee_Fichero((dir + "20070813_short~plt.gpx").c_str(), error, nullptr, false)) << error.Text();
  ASSERT_EQ(plt.Num_Puntos(), 44);
  ASSERT_EQ(gpx.Num_Puntos(), 44);
  // The track name in Windows-1252 (its field padded with blanks), as gpsbabel
  // reads it into the name of its GPX track.
  DString nombre = plt.descripcion;
  nombre.TrimBlanks();
  EXPECT_EQ(std::string(nombre.Text()), "V\xC3\xA9zelay / Cuncy-l\xC3\xA8s-Varzy");
  for (int i = 0; i < 44; ++i) {
    EXPECT_NEAR(plt.puntos[i].posicion.lat, gpx.puntos[i].posicion.lat, 1e-9);
    EXPECT_NEAR(plt.puntos[i].Altura(), gpx.puntos[i].Altura(), 0.01);
    // The day numbers of this file give whole seconds that differ by up to a
    // second from its own time texts, which gpsbabel's GPX follows.
    EXPECT_NEAR(plt.puntos[i].Segundos(), gpx.puntos[i].Segundos(), 1.0);
  }
}

// ---- GPX ----

TEST_F(FicherosTrackTest, GpsbabelGpxReads) {
  TVolGPS t(nullptr);
  DString error;
  const std::string path = Fixture("gpsbabel_two_segments.gpx");
  ASSERT_TRUE(t.Lee_Fichero(path.c_str(), error, nullptr, false)) << error.Text();
  ASSERT_EQ(t.Num_Puntos(), 7);
  EXPECT_EQ(t.Nombre(), DString(path.c_str()));  // the file's track name does not replace the path
  EXPECT_EQ(t.descripcion, DString("Morning flight"));
  EXPECT_EQ(t.puntos[0].Tramo(), nullptr);
  EXPECT_EQ(t.puntos[0].conectado, 1);
  ASSERT_NE(t.puntos[3].Tramo(), nullptr);
  EXPECT_EQ(t.puntos[3].conectado, 0);
  // The new segment gets a colour of its own other than white; the mask leaves only the three
  // colour bytes for the comparison.
  EXPECT_NE(static_cast<uint32_t>(t.puntos[3].Tramo()->color) & 0xFFFFFFu, 0xFFFFFFu);
  EXPECT_NEAR(t.puntos[1].posicion.lat, 42.501234, 1e-9);
  EXPECT_FLOAT_EQ(t.puntos[2].Altura(), 1275.5f);
  EXPECT_LE(t.puntos[4].Altura(), kAltitudNinguna);
  // This is 2005-03-12 at 23:59:59 UTC, the last second of that day.
  EXPECT_EQ(t.puntos[6].Segundos(), 1110671999.0);
  // The multi-element reader's new track has no name yet: the trk's name is taken.
  TItemXML trk("trk");
  trk.Anyade_Valor("name", "Morning", false);
  TItemXML* seg = trk.Anyade_Elemento("trkseg");
  TItemXML* pt = seg->Anyade_Elemento("trkpt");
  pt->Anyade_Valor("lat", "42.5", true);
  pt->Anyade_Valor("lon", "1.5", true);
  seg->Anyade_Elemento("trkpt")->Anyade_Valor("lat", "42.6", true);  // no lon: discarded
  TVolGPS sin_nombre(nullptr);
  EXPECT_TRUE(sin_nombre.Lee_GPX(trk));
  EXPECT_EQ(sin_nombre.Nombre(), DString("Morning"));
  EXPECT_EQ(sin_nombre.Num_Puntos(), 1);
}

TEST_F(FicherosTrackTest, GpxFirstTrackOnlyAndNoTrack) {
  REQUIRE_SHARED_TESTDATA();
  TVolGPS t(nullptr);
  DString error;
  const std::string varios = testenv::SharedTestdata() + "gpsbabel/track/ozitracks.gpx";
  ASSERT_TRUE(t.Lee_Fichero(varios.c_str(), error, nullptr, false)) << error.Text();
  REQUIRE_TOOL("xmllint");
  // The expected number comes from xmllint, not from a constant. local-name() is needed because
  // GPX elements are in a default namespace, where a plain "trk" in XPath would match nothing. The
  // ASSERT after it keeps std::stoi from throwing on an empty answer.
  const std::string primero = elemtest::Ejecuta(
      "xmllint --xpath 'count(//*[local-name()=\"trk\"][1]//*[local-name()=\"trkpt\"])' '" + varios + "'");
  ASSERT_FALSE(primero.empty());
  EXPECT_EQ(t.Num_Puntos(), std::stoi(primero));
  TVolGPS w(nullptr);
  const std::string sin_trk = testenv::FixtureDir() + "elements/gpsbabel_wpt.gpx";
  EXPECT_FALSE(w.Lee_Fichero(sin_trk.c_str(), error, nullptr, false));
  EXPECT_EQ(error, DString("No trk sections in this GPS!"));
}

// A first "trk" without points is passed over for the first that holds some;
// a file whose tracks are all empty gives an empty track named after the first.
TEST_F(FicherosTrackTest, GpxFirstTrackWithPoints) {
  // The second track is the one to be read: 2 points and the description "d". The third has a
  // point too, so a count of 3 would mean that tracks were being joined.
  const std::string ruta = Temporal("vacio_primero.gpx");
  EscribeBytes(ruta,
               "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"x\">"
               "<trk><name>empty</name><trkseg></trkseg></trk>"
               "<trk><name>full</name><desc>d</desc><trkseg><trkpt lat=\"42.5\" lon=\"1.5\"/>"
               "<trkpt lat=\"42.6\" lon=\"1.6\"/></trkseg></trk>"
               "<trk><trkseg><trkpt lat=\"1\" lon=\"1\"/></trkseg></trk></gpx>");
  TVolGPS t(nullptr);
  DString error;
  ASSERT_TRUE(t.Lee_Fichero(ruta.c_str(), error, nullptr, false)) << error.Text();
  ASSERT_EQ(t.Num_Puntos(), 2);
  EXPECT_DOUBLE_EQ(t.puntos[1].posicion.lat, 42.6);
  EXPECT_EQ(t.descripcion, DString("d"));

  const std::string vacios = Temporal("todos_vacios.gpx");
  // Tracks without points are not an error: the reading succeeds with 0 points and takes the
  // description of the first track.
  EscribeBytes(vacios, "<gpx><trk><name>a</name><desc>first</desc></trk><trk><trkseg/></trk></gpx>");
  TVolGPS v(nullptr);
  ASSERT_TRUE(v.Lee_Fichero(vacios.c_str(), error, nullptr, false)) << error.Text();
  EXPECT_EQ(v.Num_Puntos(), 0);
  EXPECT_EQ(v.descripcion, DString("first"));
}

// The reader sizes its block of points from the span of the second point; files
// whose later points are longer or shorter than the first ones read whole.
TEST_F(FicherosTrackTest, GpxPointsBeyondTheEstimate) {
  // With true, the first two points are the longest, so an estimate from the second one gives too
  // few points for the file. With false they are the shortest, the other 1998 carry 313 characters
  // more, and the estimate gives too many.
  for (bool largos_primero : {true, false}) {
    std::string gpx = "<gpx><trk><trkseg>";
    const std::string relleno(largos_primero ? 400 : 0, ' ');
    for (int i = 0; i < 2000; ++i) {
      const bool largo = largos_primero ? i < 2 : i >= 2;
      // The index is used as the decimals, so the latitudes do not grow evenly (42.2 for i = 2,
      // 42.10 for i = 10). The last point gives 42.1999, checked below to make sure that the end
      // of the file was reached.
      gpx += "<trkpt lat=\"42." + std::to_string(i) + "\" lon=\"1.5\">" +
             (largo ? "<desc>" + std::string(300, 'x') + "</desc>" : std::string()) + relleno + "</trkpt>";
      // The measured second point is thus also the first of a segment, and it must keep its break
      // (conectado 0) as well as serve for the estimate.
      if (i == 0) gpx += "</trkseg><trkseg>";  // the second point starts a segment
    }
    gpx += "</trkseg></trk></gpx>";
    const std::string ruta = Temporal("estimado.gpx");
    EscribeBytes(ruta, gpx);
    TVolGPS t(nullptr);
    DString error;
    ASSERT_TRUE(t.Lee_Fichero(ruta.c_str(), error, nullptr, false)) << error.Text();
    ASSERT_EQ(t.Num_Puntos(), 2000) << largos_primero;
    EXPECT_EQ(t.puntos[1].conectado, 0);
    EXPECT_TRUE(t.puntos[1].Empieza_Tramo());
    EXPECT_DOUBLE_EQ(t.puntos[1999].posicion.lat, 42.1999);
  }
}

// Every GPX the program writes passes the GPX 1.1 schema: a track with points,
// an empty track (an empty segment, never an attribute) and waypoint sets,
// an empty one included.
TEST_F(FicherosTrackTest, EveryGpxWrittenPassesTheSchema) {
  REQUIRE_SHARED_TESTDATA();
  REQUIRE_TOOL("xmllint");
  DString error;
  std::vector<std::string> ficheros;
  TVolGPS vacio(nullptr);
  ficheros.push_back(Temporal("vacio.gpx"));
  ASSERT_TRUE(vacio.Guarda_Como(ficheros.back().c_str(), error, nullptr)) << error.Text();
  EXPECT_EQ(LeeBytes(ficheros.back()).find("trkseg=\""), std::string::npos);
  TVolGPS lleno(nullptr);
  lleno.Anyade_Punto(Punto(1.5, 42.5, 1000, TTemps(2024, 1, 2, 3, 4, 5).ToSeconds()), true);
  // The three characters have to be escaped in XML; written as they are, they would make the file
  // fail the check.
  lleno.descripcion = "a <b> & c";
  ficheros.push_back(Temporal("lleno.gpx"));
  ASSERT_TRUE(lleno.Guarda_Como(ficheros.back().c_str(), error, nullptr)) << error.Text();
  TBalizas set_vacio(nullptr), set(nullptr);
  auto* b = new TBaliza(&set);
  b->posicion.lat = 42.5;
  b->posicion.lon = 1.5;
  b->nombre = "w";
  set.Anyade_Baliza(b);
  for (TBalizas* s : {&set_vacio, &set}) {
    ficheros.push_back(Temporal(s == &set ? "set.gpx" : "set_vacio.gpx"));
    // Guarda_GPX takes no path: it writes to the name of the set, so the name has to be given
    // first.
    s->Pon_Nombre(ficheros.back().c_str());
    ASSERT_TRUE(s->Guarda_GPX(error, nullptr)) << error.Text();
  }
  for (const std::string& f : ficheros) EXPECT_TRUE(testenv::GpxValido(f));
}

// A 10 Hz log keeps its tenths of a second through a read and a GPX save:
// gpsbabel reads the same points and times from our file as from the source.
TEST_F(FicherosTrackTest, GpxTimesKeepTheirMilliseconds) {
  std::string gpx =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"hand\" "
      "xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><name>ten</name><trkseg>\n";
  // The tenths carry over into the seconds: i = 0 gives 01.0, i = 9 gives 01.9, i = 10 gives 02.0
  // and i = 11 gives 02.1. All neighbours are therefore 100 ms apart, also across the change of
  // second.
  for (int i = 0; i < 12; ++i) {
    char punto[200];
    std::snprintf(punto, sizeof punto,
                  "<trkpt lat=\"42.%06d\" lon=\"1.500000\"><ele>100.0</ele><time>2024-06-01T10:00:%02d.%dZ</time>"
                  "</trkpt>\n",
                  100 + i, 1 + i / 10, i % 10);
    gpx += punto;
  }
  gpx += "</trkseg></trk></gpx>\n";
  const std::string fuente = Temporal("ten_hz.gpx");
  elemtest::EscribeBytes(fuente, gpx);
  TVolGPS t(nullptr);
  DString error;
  ASSERT_TRUE(t.Lee_Fichero(fuente.c_str(), error, nullptr, false)) << error.Text();
  ASSERT_EQ(t.Num_Puntos(), 12);
  for (int i = 1; i < 12; ++i) EXPECT_EQ(t.puntos[i].Milisegundos() - t.puntos[i - 1].Milisegundos(), 100) << i;
  const std::string copia = Temporal("ten_hz_copy.gpx");
  ASSERT_TRUE(t.Guarda_Como(copia.c_str(), error, nullptr)) << error.Text();
  // Point 3 is at 01.3 and is written with three decimals, while point 10 falls on a whole second
  // and is written without a fraction.
  EXPECT_NE(LeeBytes(copia).find("<time>2024-06-01T10:00:01.300Z</time>"), std::string::npos);
  EXPECT_NE(LeeBytes(copia).find("<time>2024-06-01T10:00:02Z</time>"), std::string::npos);

  REQUIRE_TOOL("gpsbabel");
  // The table goes to standard output with the error output merged into it, so a warning given for
  // just one of the files also breaks the equality.
  const auto tabla = [](const std::string& path) {
    return elemtest::Ejecuta("gpsbabel -t -i gpx -f '" + path + "' -o unicsv -F - 2>&1");
  };
  EXPECT_EQ(tabla(copia), tabla(fuente));
}

TEST_F(FicherosTrackTest, OurGpxIsValidAndGpsbabelReadsOurPoints) {
  TVolGPS t(nullptr);
  DString error;
  ASSERT_TRUE(t.Lee_Fichero(Fixture("two_segments.gpx").c_str(), error, nullptr, false)) << error.Text();
  // A point without a time.
  t.Anyade_Punto(Punto(1.52, 42.52, 1500, 0), true);
  // Replaces the time that Punto gave with an empty one; index 7 is the point just added after the
  // seven of the file.
  t.puntos[7].Pon_Tiempo(TTempsUTC());
  const std::string path = Temporal("ours.gpx");
  ASSERT_TRUE(t.Guarda_Como(path.c_str(), error, nullptr)) << error.Text();
  const std::string xml = LeeBytes(path);
  // A missing altitude or time must be left out of the file, not written as a number or a date of
  // zeros. The year 987 below shows the padding to four digits that the GPX time format needs.
  EXPECT_EQ(xml.find("-9999"), std::string::npos);
  EXPECT_EQ(xml.find(">0-00"), std::string::npos);
  EXPECT_EQ(Texto_Hora_GPX(TTemps(987, 2, 1, 3, 4, 5)), DString("0987-02-01T03:04:05Z"));

  TVolGPS r(nullptr);
  ASSERT_TRUE(r.Lee_Fichero(path.c_str(), error, nullptr, false)) << error.Text();
  ASSERT_EQ(r.Num_Puntos(), 8);
  for (int i = 0; i < 8; ++i) {
    // The second segment starts a "trkseg" of its own: its break reads back.
    EXPECT_EQ(r.puntos[i].conectado, i == 3 ? 0 : 1) << i;
    // 5e-7 is half a unit of the sixth decimal, the most that rounding to six decimals can move a
    // coordinate.
    EXPECT_NEAR(r.puntos[i].posicion.lat, t.puntos[i].posicion.lat, 5e-7) << i;
    EXPECT_EQ(r.puntos[i].Segundos(), t.puntos[i].Segundos()) << i;
  }
  EXPECT_LE(r.puntos[4].Altura(), kAltitudNinguna);

  REQUIRE_SHARED_TESTDATA();
  REQUIRE_TOOL("xmllint");
  EXPECT_TRUE(testenv::GpxValido(path));
  REQUIRE_TOOL("gpsbabel");
  std::istringstream csv(elemtest::Ejecuta("gpsbabel -t -i gpx -f '" + path + "' -o unicsv -F - 2>&1"));
  std::string linea;
  std::getline(csv, linea);
  EXPECT_NE(linea.find("Latitude,Longitude,Altitude,Date,Time"), std::string::npos) << linea;
  // Each text is the start of a row, beginning with the number of the point. Row 5 has an empty
  // altitude field and row 8 ends with empty date and time fields, so gpsbabel too sees those
  // values as missing.
  const char* esperado[] = {"1,42.500000,1.500000,1250.4,2005/03/12,10:10:00",
                            "5,42.511111,1.512222,,2005/03/12,10:40:05",
                            "7,-0.000500,-0.250000,0.5,2005/03/12,23:59:59", "8,42.520000,1.520000,1500.0,,"};
  std::vector<std::string> filas;
  while (std::getline(csv, linea)) filas.push_back(linea);
  // An ASSERT, since the message below reads rows 0, 4 and 7 directly.
  ASSERT_EQ(filas.size(), 8u);
  for (const char* e : esperado) {
    bool hallado = false;
    // rfind with position 0 can only match at the very start, so this tests whether the row begins
    // with the expected text.
    for (const std::string& f : filas) hallado = hallado || f.rfind(e, 0) == 0;
    EXPECT_TRUE(hallado) << e << "\n" << filas[0] << "\n" << filas[4] << "\n" << filas[7];
  }
}

}  // namespace
