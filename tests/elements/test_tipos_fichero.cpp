// File kinds of the open and save dialogs: the filter texts of whole purposes
// written out by hand from the registry's table, the combined entry, open-only and
// save-only kinds, plug-in kinds, the lookups and the initial folder.
#include <gtest/gtest.h>

#include <cctype>

#include <string>

#include "core/filenames.h"
#include "elements/tipos_fichero.h"
#include "services/config.h"
#include "services/formatos_fichero.h"
#include "services/idioma.h"
#include "tests/common/test_env.h"
#include "tests/elements/elements_util.h"

namespace {

// Exercises Pide_Tipos_Fichero and the functions around it. Pide makes one request for a purpose,
// opening or saving, and copies the answer into a Dialogo, so that the tests compare plain strings
// and kind ids. Other tests fill a TVecDatosSubtipo through Anyade_Tipo_Fichero and search it
// directly. The last folders and Config() are shared between tests: the fixture clears the folders
// first, and a test that changes a setting sets it again before it ends. The language test stands
// outside the fixture and loads the shipped texts itself.
struct Dialogo {
  bool ok = false;
  std::string filtro, extension, carpeta;
  std::vector<int> ids;
  // A marker value. Pide hands it to the call by reference, so a -7 found afterwards means that
  // the call left the index alone.
  int indice = -7;
};

// The list is local to the call, so only the ids of its kinds come out, in list order. The texts
// are copied even when ok is false, which lets a caller look at the filter of a refused purpose.
Dialogo Pide(int proposito, bool guardar, const char* actual = nullptr) {
  Dialogo d;
  DString filtro, ext, carpeta;
  TVecDatosSubtipo lista;
  d.ok = Pide_Tipos_Fichero(proposito, filtro, ext, carpeta, guardar, actual, lista, d.indice);
  d.filtro = filtro.Text();
  d.extension = ext.Text();
  d.carpeta = carpeta.Text();
  for (int i = 0; i < lista.Count(); ++i) d.ids.push_back(lista.At(i)->id);
  return d;
}

class TiposFicheroTest : public ::testing::Test {
 protected:
  void SetUp() override {
    elemtest::CargaEntorno();
    // The last folder wins over the configured one, so a folder left by an earlier test would
    // change the carpeta that a later test reads.
    for (int p = 0; p < kNumPropositos; ++p) Fija_Ultima_Ruta_Tipo(p, "");
  }
  void TearDown() override { Instala_Filtros_PlugIn(nullptr); }
};

TEST_F(TiposFicheroTest, TrackDialogsOpenWithTheCombinedEntrySaveWithout) {
  const std::string kinds =
      "Vuelos 0 (*.TRK)|*.TRK|Vuelos 0 (*.IGC)|*.IGC|ZarerADE 178|*.GPX|Magellan Tracklogs (*.log)|*.LOG|"
      "Tracks Binarios Fishing Plot(*.FPT)|*.FPT";
  const Dialogo abrir = Pide(kFicherosTracks, false);
  ASSERT_TRUE(abrir.ok);
  // Opening offers what the track reader and the GPX/KML/KMZ reader read, and
  // nothing they cannot (CMP, FPT, TXT).
  EXPECT_EQ(abrir.filtro,
            "Vuelos 0 (*.trk,*.ple,*.igc,*.igz,*.plt,*.nmea,*.log,*.aprs,*.gpx,*.kml,*.kmz)|"
            "*.TRK;*.PLE;*.IGC;*.IGZ;*.PLT;*.NMEA;*.LOG;*.APRS;*.GPX;*.KML;*.KMZ|Track (*.trk,*.ple)|*.TRK;*.PLE|"
            "IGC flight log (*.igc,*.igz)|*.IGC;*.IGZ|OziExplorer track (*.plt)|*.PLT|"
            "NMEA log (*.nmea,*.log)|*.NMEA;*.LOG|APRS log (*.aprs)|*.APRS|GPX file (*.gpx)|*.GPX|"
            "KML file (*.kml)|*.KML|KMZ file (*.kmz)|*.KMZ");
  // The combined entry plus eight formats: track, IGC, OziExplorer, NMEA, APRS, GPX, KML and KMZ.
  // The combined entry carries the id -1 and comes first.
  ASSERT_EQ(abrir.ids.size(), 9u);
  EXPECT_EQ(abrir.ids[0], -1);
  // Without a current file the expected extension is that of the first pattern in the list, here
  // *.TRK.
  EXPECT_EQ(abrir.extension, "TRK");
  EXPECT_EQ(abrir.indice, -7) << "only the all-data dialog sets the filter index";

  const Dialogo guardar = Pide(kFicherosTracks, true, "/vuelos/dia.igc");
  EXPECT_EQ(guardar.filtro, kinds);
  // The ids follow the order of the filter entries, not their numbers: TRK is 0, IGC 1, GPX 11,
  // LOG 12 and FPT 6. A caller can therefore match an entry to its kind by position.
  EXPECT_EQ(guardar.ids, (std::vector<int>{0, 1, 11, 12, 6}));
  // It comes back in the case of the file name: "igc", although the pattern is *.IGC.
  EXPECT_EQ(guardar.extension, "igc") << "the extension of the current file";
}

// Opening and saving can offer different kinds for one purpose. Waypoints are saved in six kinds
// but opened from two, WPT and GPX, behind a combined entry that joins their patterns.
TEST_F(TiposFicheroTest, WaypointWorkspaceAndAllDataDialogs) {
  EXPECT_EQ(Pide(kFicherosBalizas, true).filtro,
            "Balizas 0|*.WPT|Mapas 71(*.SHP)|*.SHP|Mapas 70 (*.DWG)|*.DWG|Mapas 70 (*.DXF)|*.DXF|"
            "CSV File (*.CSV)|*.CSV|ZarerADE 178|*.GPX");
  const Dialogo wpt = Pide(kFicherosBalizas, false);
  EXPECT_EQ(wpt.filtro, "Waypoints (*.wpt,*.gpx)|*.WPT;*.GPX|Balizas 0|*.WPT|ZarerADE 178|*.GPX");
  EXPECT_EQ(wpt.extension, "WPT");

  EXPECT_EQ(Pide(kFicherosPerfiles, false).filtro,
            "Menu 27 (*.cjt,*.prf,*.gpx,*.kmz,*.kml)|*.cjt;*.prf;*.GPX;*.KMZ;*.KML|ZarerADE 0|*.cjt;*.prf|"
            "ZarerADE 178|*.GPX|Google Earth Files (*.kmz)|*.KMZ;*.KML");
  EXPECT_EQ(Pide(kFicherosPerfiles, true).filtro,
            "ZarerADE 0|*.cjt;*.prf|ZarerADE 178|*.GPX|Google Earth Files (*.kmz)|*.KMZ;*.KML");

  // File > Open file: everything the opener opens at once first, each format,
  // and any file last (the opener tells what it is).
  Config().Last_Open_Format.Set(4);
  const Dialogo datos = Pide(kFicherosDatos, false);
  // Searching backwards from position 0 can match only at the start, so this checks the beginning
  // of a long filter without spelling out the rest.
  EXPECT_EQ(datos.filtro.rfind("All supported files (*.imp,*.map,", 0), 0u) << datos.filtro;
  // The bars at both ends make each text match a whole entry that has neighbours on both sides,
  // not a piece of a longer label.
  for (const char* tipo : {"|OziExplorer map (*.map)|*.MAP|", "|KML file (*.kml)|*.KML|", "|KMZ file (*.kmz)|*.KMZ|",
                           "|GPX file (*.gpx)|*.GPX|", "|Waypoint file (*.wpt,*.mrk,*.mmk)|*.WPT;*.MRK;*.MMK|",
                           "|Route (*.rte)|*.RTE|", "|IGC flight log (*.igc,*.igz)|*.IGC;*.IGZ|"})
    EXPECT_NE(datos.filtro.find(tipo), std::string::npos) << tipo;
  // The expected ending is exactly 20 characters long, so nothing may follow the any-file entry.
  EXPECT_EQ(datos.filtro.substr(datos.filtro.size() - 20), "|All files (*.*)|*.*");
  EXPECT_EQ(datos.ids.front(), -1);
  EXPECT_EQ(datos.ids.back(), 1000);
  EXPECT_EQ(datos.indice, 4);
  // A kind remembered from a longer list (plug-ins gone) falls back to the first.
  Config().Last_Open_Format.Set(500);
  // The filter index counts from 1, unlike the positions in the list, which count from 0.
  EXPECT_EQ(Pide(kFicherosDatos, false).indice, 1);
  Config().Last_Open_Format.Set(Config().Last_Open_Format.Default());
}

TEST_F(TiposFicheroTest, FixedFiltersAndPurposesWithoutKinds) {
  struct Caso {
    int proposito;
    const char* filtro;
    const char* extension;
  };
  // These purposes answer with a filter but no list of kinds. Purpose 32 shows that an empty
  // filter is still a success, and 47 that the same filter as 39 can come without an extension.
  const Caso casos[] = {
      {3, "Mapas 3(*.BMP)|*.bmp", "BMP"},
      {8, "Competicion 38|*.txt", "TXT"},
      {11, "ZarerADE 15|*.html", "HTML"},
      {26, "Mapas 2(*.IMP)|*.imp", "IMP"},
      {39, "ZarerADE 125|*.WAV", "WAV"},
      {44, "All files (*.*)|*.*", ""},
      {47, "ZarerADE 125|*.WAV", ""},
      {32, "", ""},
  };
  for (const Caso& c : casos) {
    const Dialogo d = Pide(c.proposito, false);
    EXPECT_TRUE(d.ok) << c.proposito;
    EXPECT_EQ(d.filtro, c.filtro) << c.proposito;
    EXPECT_EQ(d.extension, c.extension) << c.proposito;
    EXPECT_TRUE(d.ids.empty()) << c.proposito;
  }
  // A purpose without an answer returns false, and so does a negative number.
  for (int sin : {6, 7, 9, 12, 15, 40, 41, 56, 57, -1}) EXPECT_FALSE(Pide(sin, false).ok) << sin;
  EXPECT_EQ(Pide(kFicherosRutas, false).filtro,
            "Rutas 0|*.RTE|Vuelos 165|*.OLC|ZarerADE 83|*.TXT|ZarerADE 178|*.GPX");
  EXPECT_EQ(Pide(kFicherosImagenes, true).ids, (std::vector<int>{14, 15, 16}));
  // Opening adds the combined entry in front and kind 24 at the end; 24 is not offered for saving.
  EXPECT_EQ(Pide(kFicherosImagenes, false).ids, (std::vector<int>{-1, 14, 15, 16, 24}));
}

TEST_F(TiposFicheroTest, NoDialogOffersProgramsOrScripts) {
  for (int proposito = 0; proposito < kNumPropositos; ++proposito)
    for (bool guardar : {false, true}) {
      // The patterns, each ended by ';' or '|'.
      std::string filtro = Pide(proposito, guardar).filtro + "|";
      // With the filter in capitals, one spelling of each extension is enough. The cast to
      // unsigned char is needed because toupper is undefined for negative values, which a plain
      // char can hold for non-ASCII text.
      for (char& c : filtro) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      // The closing character keeps short extensions from matching longer ones: "*.SHP|", which
      // the waypoint dialog offers, contains "*.SH" but neither "*.SH;" nor "*.SH|".
      for (const char* ext : {"*.EXE", "*.DLL", "*.SH", "*.SO", "*.BAT", "*.DESKTOP"})
        for (const char* fin : {";", "|"})
          EXPECT_EQ(filtro.find(std::string(ext) + fin), std::string::npos) << proposito << " " << guardar << " " << filtro;
    }
}

TEST_F(TiposFicheroTest, KindsAppendOnlyKnownCodesWithTheirExtensions) {
  TVecDatosSubtipo lista;
  DString filtro;
  // A refused code must leave both outputs untouched, so a caller can go on adding kinds after a
  // failure.
  EXPECT_FALSE(Anyade_Tipo_Fichero(lista, 22, filtro));
  EXPECT_FALSE(Anyade_Tipo_Fichero(lista, 602 + 1, filtro));
  EXPECT_EQ(lista.Count(), 0);
  EXPECT_TRUE(filtro.IsEmpty());
  ASSERT_TRUE(Anyade_Tipo_Fichero(lista, 198, filtro));
  // The bar here parts an empty label from its pattern. A separating bar is added only from the
  // second entry on, as the longer text below shows.
  EXPECT_EQ(std::string(filtro.Text()), "|*.!!!");
  ASSERT_TRUE(Anyade_Tipo_Fichero(lista, 199, filtro));
  ASSERT_TRUE(Anyade_Tipo_Fichero(lista, 1000, filtro));
  EXPECT_EQ(std::string(filtro.Text()), "|*.!!!|Mapas 27|*.TIF;*.tiff|All files (*.*)|*.*");
  // The pattern "*.TIF;*.tiff" is split at the semicolon into extensions without "*.", each in its
  // own case.
  EXPECT_EQ(lista.At(1)->extensiones.Count(), 2);
  EXPECT_EQ(std::string(lista.At(1)->extensiones.At(1)->Text()), "tiff");
}

TEST_F(TiposFicheroTest, LookupsByCodeAndExtension) {
  DString f, e, c;
  TVecDatosSubtipo lista;
  int indice = 0;
  ASSERT_TRUE(Pide_Tipos_Fichero(kFicherosTracks, f, e, c, false, nullptr, lista, indice));
  EXPECT_EQ(lista.Busca_Extension("/vuelos/track.igc"), 2) << "past the combined entry, whose one extension is empty";
  EXPECT_EQ(lista.Busca_Id(1), -1) << "opening lists the registry's formats, not the save kinds";
  // As an argument -1 is the id of the combined entry, found at position 0; as a result it means
  // that nothing was found.
  EXPECT_EQ(lista.Busca_Id(-1), 0);
  EXPECT_EQ(lista.Busca_Id(600), -1);

  TVecDatosSubtipo sin_todos;
  DString t;
  // Without a combined entry the positions start at the first kind: TRK 0, IGC 1, KML 2. The
  // searches below expect letter case and folders to be ignored, and -1 for a name without an
  // extension.
  for (int id : {0, 1, 13}) Anyade_Tipo_Fichero(sin_todos, id, t);
  EXPECT_EQ(sin_todos.Busca_Extension("track.igc"), 1);
  EXPECT_EQ(sin_todos.Busca_Extension("TRACK.IGC"), 1);
  EXPECT_EQ(sin_todos.Busca_Extension("a/b.kml"), 2);
  EXPECT_EQ(sin_todos.Busca_Extension("track"), -1);
  EXPECT_EQ(sin_todos.Busca_Extension("track.plt"), -1);

  TVecDatosSubtipo todos;
  Anyade_Tipo_Fichero(todos, 600, t);
  EXPECT_EQ(todos.Busca_Extension("raro.!!!"), 0);
}

// A plug-in's track format, registered as the plug-in host does, is offered
// with the kinds the plug-ins declare, inside the combined entry.
TEST_F(TiposFicheroTest, PlugInKindsComeBeforeTheCombinedEntry) {
  // The unary plus turns the lambda into a plain function pointer, the type of the other branch. A
  // null pointer registers the format without declared kinds.
  auto registra = [](bool con_tipos) {
    Registra_Formato({TFormato::kPlugInTrack, "Track", kFicheroTrack, "", nullptr, [](const char*) { return false; },
                      con_tipos ? +[](std::vector<TTipoDeclarado>& t) { t.push_back({"Plug", "GPZ"}); }
                                : static_cast<void (*)(std::vector<TTipoDeclarado>&)>(nullptr)});
  };
  registra(true);
  const Dialogo abrir = Pide(kFicherosTracks, false);
  // The format is registered again without kinds as soon as the answer is copied, so the GPZ kind
  // does not reach the requests below.
  registra(false);
  // The combined entry still opens the filter, and the plug-in's pattern stands in it after the
  // track formats and before GPX. The separate entries keep the same order.
  EXPECT_EQ(abrir.filtro.rfind("Vuelos 0 (*.trk,*.ple,*.igc,*.igz,*.plt,*.nmea,*.log,*.aprs,*.gpz,*.gpx,*.kml,*.kmz)|",
                               0),
            0u)
      << abrir.filtro;
  EXPECT_NE(abrir.filtro.find("|APRS log (*.aprs)|*.APRS|Plug (*.gpz)|*.GPZ|GPX file"), std::string::npos)
      << abrir.filtro;
  EXPECT_EQ(Pide(kFicherosTracks, true).ids, (std::vector<int>{0, 1, 11, 12, 6})) << "plug-in kinds open only";
  // Map > Open map: the combined entry, then the map formats; saving offers the program's two.
  const Dialogo mapas = Pide(kFicherosMapas, false);
  EXPECT_EQ(mapas.ids.front(), -1);
  EXPECT_NE(mapas.filtro.find("|OziExplorer map (*.map)|*.MAP|"), std::string::npos) << mapas.filtro;
  // Saving a map keeps a combined entry in front, which saving a track does not.
  EXPECT_EQ(Pide(kFicherosMapas, true).ids, (std::vector<int>{-1, 193, 191}));
}

TEST_F(TiposFicheroTest, InitialFolderPrefersTheLastFolderThenTheSetting) {
  const DString antes = Config().Directorios_Rutas.Get();
  Config().Directorios_Rutas.Set("/datos/rutas");
  EXPECT_EQ(Pide(kFicherosRutas, false).carpeta, "/datos/rutas");
  Fija_Ultima_Ruta_Tipo(kFicherosRutas, "/otra");
  EXPECT_EQ(Pide(kFicherosRutas, false).carpeta, "/otra");
  EXPECT_EQ(Pide(kFicherosTracksTexto, false).carpeta, "") << "purpose 1 names no folder";
  Config().Directorios_Rutas.Set("");
  Fija_Ultima_Ruta_Tipo(kFicherosRutas, "");
  // With neither a last folder nor a setting the answer is an empty folder, not a failure.
  EXPECT_EQ(Pide(kFicherosRutas, false).carpeta, "");
  Config().Directorios_Rutas.Set(antes);

  // A kind's default folder is the setting's value when the kind is added.
  TVecDatosSubtipo lista;
  DString t;
  Config().Directorios_Rutas.Set("/r1");
  Anyade_Tipo_Fichero(lista, 800, t);
  Config().Directorios_Rutas.Set(antes);
  // The setting was changed back before this check, so "/r1" can only come from a value the kind
  // kept when it was added.
  EXPECT_EQ(std::string(lista.At(0)->carpeta.Text()), "/r1");
  Anyade_Tipo_Fichero(lista, 1100, t);
  EXPECT_EQ(std::string(FileNameOf(lista.At(1)->carpeta.Text()).Text()), "scripts");
  // A folder set for purpose 99 is dropped quietly, and reading it gives an empty text.
  Fija_Ultima_Ruta_Tipo(99, "/x");
  EXPECT_EQ(std::string(Ultima_Ruta_Tipo(99).Text()), "");
}

// The shipped language file holds a text for every entry the dialogs name, at
// the number they name it by.
TEST(TiposFicheroIdioma, ShippedLanguageNamesEveryEntryTheDialogsUse) {
  const std::string cache = testenv::ScratchDir() + "tipos_fichero.fst";
  TIdiomaDefGPS idioma((testenv::SourceDir() + "/data/idioma.def").c_str(), cache.c_str());
  DString error;
  // Stops here on failure, since the lookups below mean nothing without a loaded language.
  ASSERT_TRUE(idioma.Configure(0, error)) << error.Text();
  // The section and number pairs behind labels such as "Rutas 0" or "Vuelos 165" in the filters
  // expected above.
  const std::pair<const char*, int> entradas[] = {
      {"Vuelos", 0},   {"Vuelos", 28},   {"Vuelos", 85},   {"Vuelos", 92},    {"Vuelos", 165},  {"Mapas", 2},
      {"Mapas", 3},    {"Mapas", 27},    {"Mapas", 28},    {"Mapas", 29},     {"Mapas", 70},    {"Mapas", 71},
      {"Mapas", 85},   {"Mapas", 143},   {"Relieves", 85}, {"Relieves", 134}, {"ZarerADE", 0},  {"ZarerADE", 1},
      {"ZarerADE", 15}, {"ZarerADE", 46}, {"ZarerADE", 83}, {"ZarerADE", 125}, {"ZarerADE", 178}, {"Balizas", 0},
      {"Rutas", 0},    {"Rutas", 36},    {"Competicion", 38}, {"Menu", 27},   {"Fotos", 27},
  };
  for (const auto& [seccion, n] : entradas) {
    const DString texto = idioma.Text(seccion, n);
    EXPECT_FALSE(texto.IsEmpty()) << seccion << " " << n;
    EXPECT_NE(std::string(texto.Text()), "_???_") << seccion << " " << n;
  }
  // Two exact texts catch a shift in the numbering, which the loop would let through as long as
  // some text stood at each number.
  EXPECT_EQ(std::string(idioma.Text("Mapas", 143).Text()), "No map");
  EXPECT_EQ(std::string(idioma.Text("ZarerADE", 178).Text()), "GPX files (*.GPX)");
}

}  // namespace
