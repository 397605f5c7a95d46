// The GPX root, metadata and time text, and KMZ containers.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "core/temps.h"
#include "elements/gpx_kml.h"
#include "elements/item_xml.h"
#include "elements/kmz.h"
#include "elements/lector_xml.h"
#include "geodesy/rect_proy.h"
#include "services/monitor.h"
#include "tests/common/test_env.h"
#include "tests/elements/elements_util.h"

namespace {

struct TimeCase {
  const char* text;
  bool ok;
  TTemps expected;
};

TTemps ConSegundos(TTemps t, float seconds) {
  t.seconds = seconds;
  return t;
}

TEST(HoraGPX, ReadsTimesAndAppliesTheZone) {
  const std::vector<TimeCase> cases = {
      {"2023-05-06T10:11:12.5Z", true, ConSegundos(TTemps(2023, 5, 6, 10, 11, 12), 12.5f)},
      {"23-05-06T10:11:12Z", true, TTemps(2023, 5, 6, 10, 11, 12)},
      {"1999-12-31T23:59:59Z", true, TTemps(1999, 12, 31, 23, 59, 59)},
      {"2023-05-06T10:11:12+02:00", true, TTemps(2023, 5, 6, 8, 11, 12)},
      {"2023-05-06T10:11:12.250-05:30", true, ConSegundos(TTemps(2023, 5, 6, 15, 41, 12), 12.25f)},
      {"2023-01-01T01:00:00+0200", true, TTemps(2022, 12, 31, 23, 0, 0)},
      {"2024-02-28T23:30:00-01", true, TTemps(2024, 2, 29, 0, 30, 0)},
      {"2023-13-06T10:11:12Z", false, {}},
      {"2023-05-32T10:11:12Z", false, {}},
      {"2023-05-06T10:11", false, {}},
      {"", false, {}},
  };
  for (const TimeCase& c : cases) {
    TTemps t(2000, 1, 1);
    EXPECT_EQ(Lee_Hora_GPX(c.text, t), c.ok) << c.text;
    if (c.ok) {
      EXPECT_TRUE(t == c.expected) << c.text << " read as " << Texto_Hora_GPX(t).Text();
    } else {
      EXPECT_TRUE(t == TTemps(2000, 1, 1)) << c.text << ": changed on failure";
    }
  }
}

// A time keeps its milliseconds through a read and a write; a time of whole
// seconds is written without a fraction, as before.
TEST(HoraGPX, FractionOfASecondRoundTrips) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"2023-05-06T10:11:12Z", "2023-05-06T10:11:12Z"},
      {"2023-05-06T10:11:12.0Z", "2023-05-06T10:11:12Z"},
      {"2023-05-06T10:11:12.000Z", "2023-05-06T10:11:12Z"},
      {"2023-05-06T10:11:12.3Z", "2023-05-06T10:11:12.300Z"},
      {"2023-05-06T10:11:12.250Z", "2023-05-06T10:11:12.250Z"},
      {"2007-08-13T07:52:19.328Z", "2007-08-13T07:52:19.328Z"},
      {"2024-02-29T23:59:59.999Z", "2024-02-29T23:59:59.999Z"},
      {"2024-02-29T23:59:59.9996Z", "2024-02-29T23:59:59.999Z"},  // never the next second
      {"2023-05-06T10:11:12.0014Z", "2023-05-06T10:11:12.001Z"},
      {"2023-05-06T12:11:12.125+02:00", "2023-05-06T10:11:12.125Z"},
  };
  for (const auto& [leido, escrito] : cases) {
    TTemps t;
    ASSERT_TRUE(Lee_Hora_GPX(leido, t)) << leido;
    EXPECT_STREQ(Texto_Hora_GPX(t).Text(), escrito) << leido;
  }
  TTemps fraction(2023, 5, 5, 7, 8, 9);
  fraction.seconds = 9.9f;
  EXPECT_STREQ(Texto_Hora_GPX(fraction).Text(), "2023-05-05T07:08:09.900Z");
}

// Times in the common UTC form are read on a fast path: field by field the
// same as the general reader gives for the same time with its zone written out.
TEST(HoraGPX, CommonFormReadsAsTheGeneralReader) {
  for (const char* text : {"2023-05-06T10:11:12Z", "2023-05-06T10:11:12.5Z", "2007-08-13T07:52:19.328Z",
                           "0987-02-01T03:04:05Z", "2024-02-29T23:59:59.999Z", "2023-05-31T00:00:00.000001Z"}) {
    std::string con_zona(text);
    con_zona.replace(con_zona.size() - 1, 1, "+00:00");
    TTemps rapido, general;
    ASSERT_TRUE(Lee_Hora_GPX(text, rapido)) << text;
    ASSERT_TRUE(Lee_Hora_GPX(con_zona.c_str(), general)) << con_zona;
    EXPECT_EQ(rapido.year, general.year) << text;
    EXPECT_EQ(rapido.month, general.month) << text;
    EXPECT_EQ(rapido.day, general.day) << text;
    EXPECT_EQ(rapido.hour, general.hour) << text;
    EXPECT_EQ(rapido.minute, general.minute) << text;
    EXPECT_EQ(rapido.seconds, general.seconds) << text;
  }
}

// The root and metadata as the waypoint, route and track writers start them: valid
// against the GPX 1.1 schema, and in the documented order.
TEST(MetadataGPX, RootAndMetadataPassTheSchema) {
  TItemXML gpx("gpx");
  TLimitesGrados box;
  box.oeste = -3.5;
  box.este = 2.1234567;
  box.sur = 40.25;
  box.norte = 42.0;
  Escribe_Metadata_GPX(gpx, TTemps(2024, 3, 1, 12, 0, 0), &box);
  std::string doc;
  TLectorXML::Escribe_Documento(gpx, doc);
  EXPECT_NE(doc.find("<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" creator=\"Tarvolin\" version=\"1.1\" "
                     "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:schemaLocation=\""
                     "http://www.topografix.com/GPX/1/1 http://www.topografix.com/GPX/1/1/gpx.xsd\">"),
            std::string::npos)
      << doc;
  EXPECT_NE(doc.find("<time>2024-03-01T12:00:00Z</time>"), std::string::npos);
  EXPECT_NE(doc.find("<bounds maxlat=\"42.000000\" maxlon=\"2.123457\" minlat=\"40.250000\" "
                     "minlon=\"-3.500000\"/>"),
            std::string::npos);

  REQUIRE_SHARED_TESTDATA();
  REQUIRE_TOOL("xmllint");
  const std::string path = elemtest::Temporal("meta.gpx");
  ASSERT_TRUE(std::ofstream(path, std::ios::binary) << doc);
  int status = -1;
  const std::string out = elemtest::Ejecuta("xmllint --noout --schema '" + testenv::SharedTestdata() +
                                                "gpx-schema/gpx11.xsd' '" + path + "' 2>&1",
                                            &status);
  EXPECT_EQ(status, 0) << out;
}

// A KMZ made by Python's zipfile reads like the KML inside it, whether the
// document is "doc.kml" or another ".kml" member after other files.
TEST(KMZ, ReadsLikeItsKml) {
  elemtest::CargaEntorno();
  REQUIRE_SHARED_TESTDATA();
  REQUIRE_TOOL("python3");
  const std::string kml = testenv::SharedTestdata() + "gpsbabel/kml-points.kml";
  TItemXML expected;
  DString error;
  ASSERT_TRUE(Lee_Arbol_GPX_KML(kml.c_str(), expected, error)) << error.Text();
  std::string expected_doc;
  TLectorXML::Escribe_Documento(expected, expected_doc);

  const char* layouts[] = {"doc.kml", "files/points.KML"};
  for (const char* member : layouts) {
    const std::string kmz = elemtest::Temporal("points.kmz");
    int status = -1;
    elemtest::Ejecuta("python3 '" + testenv::FixtureDir() + "elements/make_kmz.py' '" + kmz + "' '" +
                          kml + "' '" + member + "'",
                      &status);
    ASSERT_EQ(status, 0);
    TItemXML root;
    ASSERT_TRUE(Lee_Arbol_GPX_KML(kmz.c_str(), root, error)) << member << ": " << error.Text();
    std::string doc;
    TLectorXML::Escribe_Documento(root, doc);
    EXPECT_EQ(doc, expected_doc) << member;
  }

  // Not a zip at all, and a zip without any KML.
  TItemXML root;
  EXPECT_FALSE(Lee_Arbol_GPX_KML("/dev/null.kmz", root, error));
  const std::string text = elemtest::Temporal("text.kmz");
  elemtest::EscribeBytes(text, "<kml/>");
  EXPECT_FALSE(Lee_Arbol_GPX_KML(text.c_str(), root, error));
  EXPECT_EQ(std::string(error.Text()), "Not a KMZ (zip) file: " + text);
  const std::string nokml = elemtest::Temporal("nokml.kmz");
  elemtest::Ejecuta("python3 '" + testenv::FixtureDir() + "elements/make_kmz.py' '" + nokml + "' '" + kml +
                    "' 'points.txt'");
  EXPECT_FALSE(Lee_Arbol_GPX_KML(nokml.c_str(), root, error));
  EXPECT_EQ(std::string(error.Text()), "No KML document in " + nokml);
}

// A KMZ's document is read with its progress: the monitor's range is the
// document's length (for one packed once more with gzip, first the member's
// while it is measured), and a cancel stops the reading. Without a range the
// progress dialog showed no bar and offered no Cancel.
TEST(KMZ, ItsReadingShowsProgressAndHearsCancel) {
  elemtest::CargaEntorno();
  REQUIRE_SHARED_TESTDATA();
  REQUIRE_TOOL("python3");
  REQUIRE_TOOL("gzip");
  struct Monitor : TMonitorProc {
    std::vector<int> rangos;
    bool cancela = false;
    void Start(int total) override {
      TMonitorProc::Start(total);
      rangos.push_back(total);
      if (cancela) Cancel();
    }
  };
  const std::string kml = testenv::SharedTestdata() + "gpsbabel/kml-points.kml";
  const std::string gz = elemtest::Temporal("points.kml.gz");
  int status = -1;
  elemtest::Ejecuta("gzip -c '" + kml + "' > '" + gz + "'", &status);
  ASSERT_EQ(status, 0);
  const int largo = static_cast<int>(testenv::FileText(kml).size());
  for (const std::string& documento : {kml, gz}) {
    SCOPED_TRACE(documento);
    const std::string kmz = elemtest::Temporal("progress.kmz");
    elemtest::Ejecuta("python3 '" + testenv::FixtureDir() + "elements/make_kmz.py' '" + kmz + "' '" + documento +
                          "' doc.kml",
                      &status);
    ASSERT_EQ(status, 0);
    const bool empaquetado = documento == gz;
    Monitor visto;
    TItemXML root;
    DString error;
    ASSERT_TRUE(Lee_Arbol_GPX_KML(kmz.c_str(), root, error, &visto)) << error.Text();
    const std::vector<int> rangos =
        empaquetado ? std::vector<int>{static_cast<int>(testenv::FileText(gz).size()), largo} : std::vector<int>{largo};
    EXPECT_EQ(visto.rangos, rangos);
    EXPECT_GE(visto.Position(), 0);
    EXPECT_LE(visto.Position(), largo);
    Monitor cancelado;
    cancelado.cancela = true;
    EXPECT_FALSE(Lee_Arbol_GPX_KML(kmz.c_str(), root, error, &cancelado));
    EXPECT_EQ(cancelado.rangos.size(), 1u);
    EXPECT_FALSE(error.IsEmpty());
  }
}

}  // namespace
