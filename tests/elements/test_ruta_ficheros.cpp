// Route files: the RTE text format written and read back byte for byte with leg
// polylines, its line cases and failures, safe saving, IGC task C records (read
// back by gpsbabel) and GPX rte elements written by gpsbabel.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "core/filenames.h"
#include "elements/item_xml.h"
#include "elements/kmz.h"
#include "elements/ruta.h"
#include "geodesy/datum.h"
#include "services/fichero.h"
#include "services/monitor.h"
#include "tests/common/test_env.h"
#include "tests/elements/elements_util.h"
#include "tests/elements/ruta_prueba.h"

namespace {

using elemtest::LeeBytes;
using elemtest::Temporal;
using rutatest::Camino;
using rutatest::Llena;
using rutatest::Pos;

// Each test builds a route in memory or writes a file's bytes by hand, passes it through the TRuta
// readers and writers, and compares the result with the source route or with literal text.
// Ruta_Completa supplies the route for the round trip and for the safe-saving checks, while the
// line cases start from handwritten G, U, R and W lines. The IGC test writes C records into a
// larger file and reads them back twice, with TRuta and with an external tool. SetUp loads the
// common test environment before every test.
class RutaFicherosTest : public ::testing::Test {
 protected:
  void SetUp() override { elemtest::CargaEntorno(); }
};

// A route with styled waypoints, a comment, an attachment-free set of legs: two
// road legs (one vertex without altitude) and a straight one.
std::unique_ptr<TRuta> Ruta_Completa() {
  auto r = std::make_unique<TRuta>();
  // Four waypoints make legs 0, 1 and 2, each stored under the waypoint it starts from. Only legs
  // 0 and 2 get a road below, so waypoints 1 and 3 must come back with no polyline.
  Llena(*r, {{42.5, 1.5}, {42.52, 1.53}, {42.51, 1.57}, {42.48, 1.55}});
  r->Retorna_Baliza(1)->comentario = "Col";
  r->Retorna_Baliza(1)->radio = 150;
  // Set before this position is handed to Camino below, so the road is built from a start point
  // that already has its altitude.
  r->Retorna_Baliza(0)->posicion.altitud = 812.5f;
  r->Pon_Color(0x00AA33);
  r->ancho_linea = 4;
  r->tag = 12;
  r->Asigna_Polilinea_Tramo(Camino(r->Retorna_Baliza(0)->posicion, r->Retorna_Baliza(1)->posicion, 4, 0.001), 0);
  TPolilineaCoords* p = Camino(r->Retorna_Baliza(2)->posicion, r->Retorna_Baliza(3)->posicion, 2, 0.002);
  r->Asigna_Polilinea_Tramo(p, 2);
  return r;
}

TEST_F(RutaFicherosTest, WriteReadWriteGivesTheSameBytes) {
  auto r = Ruta_Completa();
  const std::string a = Temporal("Coast.rte"), b = Temporal("Again.rte");
  DString error;
  ASSERT_TRUE(r->Guarda_Como(a.c_str(), error, nullptr)) << error.Text();
  EXPECT_FALSE(r->Esta_Modificado());
  TRuta leida;
  ASSERT_TRUE(leida.Lee(a.c_str(), error, nullptr)) << error.Text();
  ASSERT_EQ(leida.Num_Balizas(), 4);
  EXPECT_EQ(leida.Color(), 0x00AA33u);
  EXPECT_EQ(leida.ancho_linea, 4);
  EXPECT_EQ(leida.tag, 12);
  EXPECT_EQ(leida.Retorna_Baliza(1)->comentario, DString("Col"));
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(leida.Retorna_Baliza(i)->nombre, r->Retorna_Baliza(i)->nombre);
    const TPolilineaCoords* p0 = r->Retorna_Baliza(i)->Polilinea_Tramo();
    const TPolilineaCoords* p1 = leida.Retorna_Baliza(i)->Polilinea_Tramo();
    // Both sides must agree on having a road before either is dereferenced. Once this holds, the
    // null check on p0 alone also covers p1.
    ASSERT_EQ(p0 == nullptr, p1 == nullptr) << i;
    if (p0 == nullptr) continue;
    ASSERT_EQ(p1->Num_Puntos(), p0->Num_Puntos());
    for (int k = 0; k < p0->Num_Puntos(); ++k) {
      EXPECT_NEAR(p1->Punto(k).lat, p0->Punto(k).lat, 1e-9);
      EXPECT_NEAR(p1->Punto(k).lon, p0->Punto(k).lon, 1e-9);
      // Altitudes are compared more loosely than angles: 0.05 is half a step of one decimal, the
      // form altitudes take in the p lines further down.
      EXPECT_NEAR(p1->Punto(k).altitud, p0->Punto(k).altitud, 0.05);
    }
    EXPECT_NEAR(p1->Longitud(), p0->Longitud(), 1e-3);
  }
  ASSERT_TRUE(leida.Guarda_Como(b.c_str(), error, nullptr)) << error.Text();
  // Only the title in the R line differs.
  std::string uno = LeeBytes(a), dos = LeeBytes(b);
  // The commas on both sides tie the match to the whole title field, so the swap below cannot hit
  // the same letters inside some other text.
  const std::string ta = "," + std::string(FileTitleOf(a.c_str()).Text()) + ",";
  const std::string tb = "," + std::string(FileTitleOf(b.c_str()).Text()) + ",";
  const size_t t = dos.find(tb);
  ASSERT_NE(t, std::string::npos);
  dos.replace(t, tb.size(), ta);
  EXPECT_EQ(uno, dos);
  // Leg vertices must really be in the file as p lines, and the file must end with an empty line
  // after the last record.
  EXPECT_NE(uno.find("\r\np  "), std::string::npos);
  EXPECT_EQ(uno.substr(uno.size() - 4), "\r\n\r\n");
}

TEST_F(RutaFicherosTest, LineCases) {
  DString error;
  {  // An empty route: G, U, R and the closing line, no extent.
    TRuta r;
    const std::string f = Temporal("Empty.rte");
    ASSERT_TRUE(r.Guarda_Como(f.c_str(), error, nullptr));
    const std::string bytes = LeeBytes(f);
    EXPECT_EQ(bytes.find("z  "), std::string::npos);
    // The R fields are colour, title, line width and tag, so a route nobody has styled is written
    // with width 1 and tag -1.
    EXPECT_NE(bytes.find("\r\nU  1\r\nR  " + std::to_string(r.Color()) + "," +
                         FileTitleOf(f.c_str()).Text() + ",1,-1\r\n\r\n\r\n"),
              std::string::npos)
        << bytes;
    EXPECT_EQ(bytes.compare(0, 3, "G  "), 0);
  }
  const std::string base = "G  WGS 84\r\nU  1\r\nR  255,Name,2,5\r\n";
  // The literal is split before E because E is a hex digit: written together, the escape would
  // swallow it. N is not a hex digit and needs no split.
  const std::string w0 = "W  A A 42.5000000000\xBAN 1.5000000000\xBA" "E 27-MAR-62 00:00:00 100.000000 \r\n";
  const std::string w1 = "W  B A 42.6000000000\xBAN 1.6000000000\xBA" "E 27-MAR-62 00:00:00 100.000000 \r\n";
  // cabecera asks for a header-only read and ok is the expected return value. The two results are
  // independent: the bad W line makes the read return false, yet the valid waypoint after it is
  // still in the route.
  struct Caso {
    const char* que;
    std::string texto;
    bool cabecera, ok;
    int balizas, vertices;  // vertices of waypoint 0's leg; -1: none
  } casos[] = {
      {"p before any waypoint is dropped", base + "p  A 42.55\xBAN 1.55\xBA" "E 7.0\r\n" + w0 + w1, false, true, 2, -1},
      {"p lines build the leg", base + w0 + "p  A 42.5\xBAN 1.5\xBA" "E 7.0\r\np  A 42.55\xBAN 1.55\xBA" "E\r\n" + w1,
       false, true, 2, 2},
      {"an unreadable p line is dropped", base + w0 + "p  A nonsense\r\n" + w1, false, true, 2, -1},
      {"header only stops at z", base + "z  1.0,42.0,2.0,43.0\r\n" + w0 + w1, true, true, 0, -1},
      {"a bad W line fails the read, the rest is read", base + "W  X\r\n" + w0, false, false, 1, -1},
      {"unknown letters are skipped", base + "Q  what\r\n" + w0, false, true, 1, -1},
  };
  for (const Caso& c : casos) {
    const std::string f = Temporal("case.rte");
    elemtest::EscribeBytes(f, c.texto);
    TRuta r;
    // The string is shared by all cases, so it is emptied to keep an earlier case's message out of
    // this one's failure text.
    error.Clear();
    EXPECT_EQ(r.Lee_Fichero(f.c_str(), error, nullptr, c.cabecera), c.ok) << c.que << ": " << error.Text();
    EXPECT_EQ(r.Num_Balizas(), c.balizas) << c.que;
    if (r.Num_Balizas() == 0) continue;
    const TPolilineaCoords* p = r.Retorna_Baliza(0)->Polilinea_Tramo();
    // -1 keeps "no leg at all" apart from a leg that exists but has no vertices.
    EXPECT_EQ(p == nullptr ? -1 : p->Num_Puntos(), c.vertices) << c.que;
    if (c.vertices == 2) {
      EXPECT_FLOAT_EQ(p->Punto(0).altitud, 7.0f);
      EXPECT_FLOAT_EQ(p->Punto(1).altitud, TBaliza::kSinAltitud);  // three fields: no altitude
      EXPECT_EQ(r.Color(), 255u);
      EXPECT_EQ(r.ancho_linea, 2);
      EXPECT_EQ(r.tag, 5);
    }
  }
  {  // Positions of W and p lines are in the datum of the G line.
    const std::string f = Temporal("ed50.rte");
    elemtest::EscribeBytes(f, "G  European 1950\r\nU  1\r\nR  255,Name,2,5\r\n" + w0 +
                                  "p  A 42.5\xBAN 1.5\xBA" "E 7.0\r\np  A 42.55\xBAN 1.55\xBA" "E 8.0\r\n" + w1);
    TRuta r;
    ASSERT_TRUE(r.Lee(f.c_str(), error, nullptr)) << error.Text();
    const TPolilineaCoords* p = r.Retorna_Baliza(0)->Polilinea_Tramo();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->Num_Puntos(), 2);
    TPuntoCoord esperado = Pos(42.55, 1.55);
    // The expected point takes the file's own numbers, 42.55 and 1.55, through the same datum
    // change the reader has to make.
    esperado.Cambia_Datum(ListaDatums().Busca_Nombre(DString("European 1950")), -1);
    EXPECT_NEAR(p->Punto(1).lat, esperado.lat, 1e-9);
    EXPECT_NEAR(p->Punto(1).lon, esperado.lon, 1e-9);
    // Without this, the test would also pass if neither side had been shifted. 1e-5 degrees of
    // longitude is about 0.8 m at this latitude.
    EXPECT_GT(std::fabs(p->Punto(1).lon - 1.55), 1e-5);
    // The W line and the first p line carry the same coordinates, so they must still coincide
    // after conversion. Shifting only one of them would separate the leg from its waypoint.
    EXPECT_NEAR(r.Retorna_Baliza(0)->posicion.lon, p->Punto(0).lon, 1e-9);
  }
  {  // The header-only read sets the extent.
    const std::string f = Temporal("head.rte");
    elemtest::EscribeBytes(f, base + "z  1.0,42.0,2.0,43.0\r\n" + w0);
    TRuta r;
    // No waypoint is read here, so the extent can only come from the z line, whose order is west,
    // south, east, north: 1.0 is the west limit and 43.0 the north one.
    ASSERT_TRUE(r.Lee_Fichero(f.c_str(), error, nullptr, true));
    TRectProy caja;
    ASSERT_TRUE(r.Anyade_Limites(caja, 0));
    TLimitesGrados l;
    ASSERT_TRUE(caja.Limites_WGS84(l));
    EXPECT_NEAR(l.oeste, 1.0, 1e-6);
    EXPECT_NEAR(l.norte, 43.0, 1e-6);
  }
}

TEST_F(RutaFicherosTest, FailuresAndSafeSaving) {
  DString error;
  TRuta r;
  EXPECT_FALSE(r.Lee_Fichero("/tmp/x.gpx", error, nullptr, false));
  EXPECT_EQ(error, DString("Unknown file format: /tmp/x.gpx"));
  EXPECT_FALSE(r.Guarda_Como(Temporal("x.txt").c_str(), error, nullptr));
  // Only the 21 characters of the fixed prefix are compared, since the temporary path after it
  // varies.
  EXPECT_EQ(error.Compare("Unknown file format: ", 21), 0);
  EXPECT_FALSE(r.Lee(Temporal("missing.rte").c_str(), error, nullptr));
  EXPECT_NE(std::string(error.Text()).find("missing.rte"), std::string::npos);
  // The name ends in .rte like a good route, so this file has to be recognised by its contents.
  const std::string ozi = Temporal("ozi.rte");
  elemtest::EscribeBytes(ozi, "OziExplorer Route File Version 1.0\r\nWGS 84\r\n");
  EXPECT_FALSE(r.Lee(ozi.c_str(), error, nullptr));
  EXPECT_EQ(error, DString("Pocket version does not read ozi routes"));

  // A cancelled save leaves the old file whole and nothing beside it.
  auto ruta = Ruta_Completa();
  const std::string f = Temporal("Safe.rte");
  ASSERT_TRUE(ruta->Guarda_Como(f.c_str(), error, nullptr));
  const std::string antes = LeeBytes(f);
  // The route must differ from the saved file, otherwise a save that wrongly went through would
  // leave the same bytes and go unnoticed.
  ruta->Retorna_Baliza(0)->nombre = "Changed";
  struct Cancela : TMonitorProc {
    // Cancels at the first progress report, so the case depends on the save calling Advance at
    // least once.
    void Advance(int) override { Cancel(); }
  } monitor;
  EXPECT_FALSE(ruta->Guarda_Como(f.c_str(), error, &monitor));
  EXPECT_EQ(LeeBytes(f), antes);
  EXPECT_FALSE(elemtest::Existe(f + ".$$$"));
  // A folder that cannot be written: the save fails with the file name.
  EXPECT_FALSE(ruta->Guarda_Como("/proc/no/such/Route.rte", error, nullptr));
  EXPECT_NE(std::string(error.Text()).find("Route.rte"), std::string::npos);
}

TEST_F(RutaFicherosTest, IgcTaskRecords) {
  TRuta r;
  // A full path is given as the name on purpose: only the title may reach the IGC file, and the
  // search for "secret" checks that no folder leaks into it.
  r.Pon_Nombre("/home/pilot/secret/Task One.rte");
  Llena(r, {{42.5, 1.5}, {-33.86, -151.21}, {45.123456, 6.987654}});
  r.tiempo_declaracion = TTemps(2026, 6, 14, 9, 5, 7);
  const std::string f = Temporal("task.igc");
  struct Caso {
    const char* id;
    const char* columnas;
  } ids[] = {{"7", "0007"}, {"123456", "1234"}, {"", "0000"}};
  // The id fills exactly four columns: "7" is padded to 0007, "123456" is cut to 1234 and an empty
  // id gives 0000. Each pass rewrites the same file, so the read-back below sees the last one; a
  // new case at the end changes the id expected there.
  for (const Caso& c : ids) {
    r.id_tarea = c.id;
    TFicheroQJX file;
    ASSERT_TRUE(file.Abre(f.c_str(), TFicheroQJX::kWrite | TFicheroQJX::kText));
    file.SetSeparator('\0');
    file.WriteText("AXQV001\r\nHFDTE150626\r\n");
    ASSERT_TRUE(r.Escribe_Declaracion_IGC(file, TTemps(2026, 6, 15)));
    file.WriteText("B0910004230000N00130000EA0100001000\r\n");
    ASSERT_TRUE(file.Close());
    const std::string bytes = LeeBytes(f);
    // After the C come the declaration date and time (14-06-26, 09:05:07), the date passed to the
    // writer (15-06-26), the id, 03 and the title.
    EXPECT_NE(bytes.find(std::string("C140626090507150626") + c.columnas + "03Task One\r\n"), std::string::npos)
        << bytes;
    EXPECT_EQ(bytes.find("secret"), std::string::npos);
  }
  // Read back: positions, names, time and id; the title as the name.
  TRuta leida;
  std::istringstream in(LeeBytes(f));
  std::string line;
  bool primero = true;
  while (std::getline(in, line))
    if (!line.empty() && line[0] == 'C') {
      // getline removes the newline, so it is put back to hand over the line as it stands in the
      // file. Only the first C record is flagged as the declaration; the later ones are points.
      leida.Lee_Declaracion_IGC(DString((line + "\n").c_str()), primero);
      primero = false;
    }
  ASSERT_EQ(leida.Num_Balizas(), 3) << LeeBytes(f);
  EXPECT_EQ(leida.Nombre(), DString("Task One"));
  EXPECT_EQ(leida.id_tarea, DString("0000"));
  EXPECT_EQ(leida.tiempo_declaracion.hour, 9);
  EXPECT_EQ(leida.tiempo_declaracion.minute, 5);
  EXPECT_EQ(leida.tiempo_declaracion.year, 2026);
  EXPECT_FALSE(leida.Esta_Modificado());
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(leida.Retorna_Baliza(i)->nombre, r.Retorna_Baliza(i)->nombre);
    // IGC angles are stored to a thousandth of a minute, about 1.67e-5 degrees. Rounding is off by
    // at most half of that, 0.83e-5, which fits within 1e-5; plain truncation might not.
    EXPECT_NEAR(leida.Retorna_Baliza(i)->posicion.lat, r.Retorna_Baliza(i)->posicion.lat, 1e-5);
    EXPECT_NEAR(leida.Retorna_Baliza(i)->posicion.lon, r.Retorna_Baliza(i)->posicion.lon, 1e-5);
  }
  // A zero position adds nothing.
  leida.Lee_Declaracion_IGC(DString("C0000000N00000000EZero\r\n"), false);
  EXPECT_EQ(leida.Num_Balizas(), 3);

  // gpsbabel reads the same positions from our records.
  REQUIRE_TOOL("gpsbabel");
  std::istringstream csv(elemtest::Ejecuta("gpsbabel -r -i igc -f '" + f + "' -o unicsv -F - 2>&1"));
  std::getline(csv, line);  // header
  int n = 0;
  while (std::getline(csv, line)) {
    std::istringstream row(line);
    std::string no, lat, lon;
    std::getline(row, no, ',');
    std::getline(row, lat, ',');
    std::getline(row, lon, ',');
    // Stops before an extra output line could index past the third waypoint. The count after the
    // loop catches the opposite case, too few lines.
    ASSERT_LT(n, 3) << line;
    EXPECT_NEAR(std::stod(lat), r.Retorna_Baliza(n)->posicion.lat, 1e-5) << line;
    EXPECT_NEAR(std::stod(lon), r.Retorna_Baliza(n)->posicion.lon, 1e-5) << line;
    ++n;
  }
  EXPECT_EQ(n, 3);
}

TEST_F(RutaFicherosTest, GpxRoutesWrittenByGpsbabel) {
  TItemXML root("gpx");
  DString error;
  ASSERT_TRUE(Lee_Arbol_GPX_KML(DString((testenv::FixtureDir() + "elements/gpsbabel_rte.gpx").c_str()), root, error))
      << error.Text();
  std::vector<std::unique_ptr<TRuta>> rutas;
  for (int i = 0; i < root.Num_Hijos(); ++i)
    if (root.Hijo(i).nombre == "rte") {
      rutas.push_back(std::make_unique<TRuta>());
      ASSERT_TRUE(rutas.back()->Lee_Tramo_GPX(root.Hijo(i)));
    }
  ASSERT_EQ(rutas.size(), 2u);
  EXPECT_EQ(rutas[0]->Nombre(), DString("Coll & Port"));
  // XML has to write the ampersand as an entity, so this name also shows that entities are
  // decoded.
  const char* nombres[] = {"Start", "Caf\xC3\xA9", "Zeta", "Alpha"};
  // Zeta comes before Alpha, so a reader that sorted the points would fail. The second name holds
  // a two-byte UTF-8 letter that must arrive unchanged.
  ASSERT_EQ(rutas[0]->Num_Balizas(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(rutas[0]->Retorna_Baliza(i)->nombre, DString(nombres[i])) << i;
  EXPECT_NEAR(rutas[0]->Retorna_Baliza(2)->posicion.lon, 1.57, 1e-9);
  EXPECT_EQ(rutas[1]->Nombre(), DString("South"));
  EXPECT_NEAR(rutas[1]->Retorna_Baliza(1)->posicion.lat, -33.87, 1e-9);

  // Of two names the first wins.
  TItemXML rte("rte");
  rte.Anyade_Valor("name", "First", false);
  rte.Anyade_Valor("name", "Second", false);
  TRuta r;
  r.Lee_Tramo_GPX(rte);
  EXPECT_EQ(r.Nombre(), DString("First"));
}

}  // namespace
