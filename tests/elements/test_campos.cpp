// The data-field registry: names from the language file, kinds, widths, field
// lists and their text form, named fields (also registered from many threads),
// the IGC field line and the instrument codes.
#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "elements/campos.h"
#include "services/idioma.h"
#include "tests/elements/idioma_prueba.h"

namespace {

std::string Nombre(int id, bool corto = false) {
  DString out;
  Nombre_Campo(id, out, corto);
  return out.Text();
}

std::string Corto(int id) {
  DString out;
  Nombre_Corto_Campo(id, out);
  return out.Text();
}

class Campos : public testing::Test {
 protected:
  void SetUp() override { prueba::Carga_Idioma(); }
};

TEST_F(Campos, NamesComeFromTheLanguage) {
  EXPECT_EQ(Nombre(1), "ZarerADE 11 (UTC)");
  EXPECT_EQ(Nombre(34), "ZarerADE 11");
  EXPECT_EQ(Nombre(2), "Vuelos 26 (UTC)");
  EXPECT_EQ(Nombre(19), "ZarerADE 255");
  EXPECT_EQ(Nombre(152), "ZarerADE 266");
  EXPECT_EQ(Nombre(111), "Vuelos 158");  // the track-naming setting is on by default
  EXPECT_EQ(Nombre(2801), "ZarerADE 251");
  EXPECT_EQ(Nombre(28), "ZarerADE 296");     // in use, but nobody names it
  EXPECT_EQ(Nombre(5000), "ZarerADE 296");   // not a field at all
  EXPECT_EQ(Nombre(-3), "ZarerADE 296");
}

// Every fixed id's long and short name, as panels and field lists show them,
// is an entry of the language (the test language's entries read "Section n"),
// never a text of the program's own; only the blank of id 0 and the "#" of the
// waypoint number are symbols.
TEST_F(Campos, EveryNameShownIsALanguageEntry) {
  const std::regex entrada(R"(^[A-Za-z]+ \d+( \(UTC\))?$)");
  for (int id = 0; id <= 2801; ++id)
    for (const std::string& n : {Nombre(id), Nombre(id, true), Corto(id)})
      if (n != " " && n != "#") EXPECT_TRUE(std::regex_match(n, entrada)) << "id " << id << ": \"" << n << "\"";
}

TEST_F(Campos, LongAndShortFormsAndTheAccelerator) {
  SetText("Mapas", 82, "&Long name|Short");
  EXPECT_EQ(Nombre(801), "Long name");
  EXPECT_EQ(Nombre(801, true), "Short");
  EXPECT_EQ(Corto(801), "Short");
  SetText("Mapas", 82, "");  // an empty entry names nothing
  EXPECT_EQ(Nombre(801), "ZarerADE 296");
  SetText("Mapas", 82, "Mapas 82");
  EXPECT_EQ(Corto(801), "Mapas 82");  // no '|': one text for both
}

TEST_F(Campos, OwnShortNames) {
  EXPECT_EQ(Corto(0), " ");
  EXPECT_EQ(Corto(11), "ZarerADE 18");
  EXPECT_EQ(Corto(19), "ZarerADE 297");
  EXPECT_EQ(Corto(21), "ZarerADE 298");
  EXPECT_EQ(Corto(101), "ZarerADE 92");
  EXPECT_EQ(Corto(102), "ZarerADE 93");
  EXPECT_EQ(Corto(133), "ZarerADE 91");
  EXPECT_EQ(Corto(149), "Vuelos 24");
  EXPECT_EQ(Corto(404), "ZarerADE 299");
  EXPECT_EQ(Corto(1304), "#");
}

TEST_F(Campos, KindsWidthsAndUnits) {
  EXPECT_EQ(Tipo_Valor_Campo(14), kCampoDistancia);
  EXPECT_EQ(Tipo_Valor_Campo(122), kCampoAltitud);
  EXPECT_EQ(Tipo_Valor_Campo(828), kCampoDuracion);
  EXPECT_EQ(Tipo_Valor_Campo(2000), 0);
  EXPECT_EQ(Tipo_Valor_Campo(99999), 0);
  EXPECT_EQ(Ancho_Columna_Campo(46), 300);
  EXPECT_EQ(Ancho_Columna_Campo(608), 120);
  EXPECT_EQ(Ancho_Columna_Campo(12345), 50);
  EXPECT_EQ(Codigo_Unidad_Campo(828), 101);
  EXPECT_STREQ(Unidad_Campo(828).Text(), "min");
  EXPECT_STREQ(Unidad_Campo(122).Text(), "m");
}

TEST(CamposLista, TextFormReadAndWritten) {
  TListaCampos lista;
  Lee_Campos(lista, "3,,10:80,x,-4,7:,:90");
  ASSERT_EQ(lista.Count(), 5);
  EXPECT_EQ(lista.At(0)->id, 3);
  EXPECT_EQ(lista.At(0)->ancho, -1);
  EXPECT_EQ(lista.At(1)->id, 10);
  EXPECT_EQ(lista.At(1)->ancho, 80);
  EXPECT_EQ(lista.At(2)->id, 0);   // not a number
  EXPECT_EQ(lista.At(3)->id, 7);   // "7:" has no width
  EXPECT_EQ(lista.At(3)->ancho, -1);
  EXPECT_EQ(lista.At(4)->id, 0);   // no number before the ':'
  EXPECT_EQ(lista.At(4)->ancho, 90);
  DString texto;
  Campos_a_Texto(lista, texto);
  EXPECT_STREQ(texto.Text(), "3,10:80,0,7,0:90,");

  TListaCampos copia;
  Anyade_Campo(copia, 99);
  Copia_Campos(copia, lista);
  ASSERT_EQ(copia.Count(), 5);
  EXPECT_EQ(copia.At(1)->ancho, -1);
}

TEST(CamposLista, SearchRemoveAndDefaults) {
  TListaCampos lista;
  Campos_Por_Defecto(lista);
  EXPECT_EQ(lista.Count(), 82);
  EXPECT_EQ(lista.At(0)->id, 19);
  EXPECT_EQ(lista.At(81)->id, 330);
  EXPECT_EQ(Busca_Campo(lista, 306), 13);
  Borra_Campo(lista, 306);
  EXPECT_EQ(Busca_Campo(lista, 306), -1);
  Borra_Campo(lista, 306);  // nothing to remove
  EXPECT_EQ(lista.Count(), 81);
}

TEST(CamposLista, GroupsExpandInPlaceInTheirOrder) {
  TListaCampos lista;
  Anyade_Campo(lista, 1);
  TDatosCampo* g1 = Anyade_Campo(lista, 10000);
  Anyade_Campo_Elemento(*g1, 11);
  Anyade_Campo_Elemento(*g1, 12);
  Anyade_Campo(lista, 2);
  TDatosCampo* g2 = Anyade_Campo(lista, 10001);
  Anyade_Campo_Elemento(*g2, 21);
  Expande_Grupos_Campos(lista);
  std::vector<int> ids;
  for (int i = 0; i < lista.Count(); ++i) ids.push_back(lista.At(i)->id);
  EXPECT_EQ(ids, (std::vector<int>{1, 10000, 11, 12, 2, 10001, 21}));
  EXPECT_EQ(g1->subcampos->Count(), 0);
}

TEST_F(Campos, NamedFieldsKeepTheirIdsAndOwners) {
  const int base = Num_Campos_Registrados();
  const int tiempo = Registra_Campo("Trk:Time-test", "Time", 10);
  EXPECT_EQ(tiempo, kPrimerCampoRegistrado + base);
  EXPECT_EQ(Registra_Campo("Wpt:View-test", "View", 0), tiempo + 1);
  EXPECT_EQ(Registra_Campo("Trk:Time-test", "Other", 15), tiempo);
  EXPECT_EQ(Tipo_Valor_Campo(tiempo), 15);  // the kind follows the latest registration
  EXPECT_EQ(Nombre(tiempo), "Time");        // the description does not
  EXPECT_STREQ(Nombre_Campo_Registrado(tiempo), "Trk:Time-test");
  EXPECT_EQ(Nombre_Campo_Registrado(tiempo + 1000), nullptr);

  const struct {
    const char* nombre;
    int propietario;
  } casos[] = {{"TrkPnt:HR-t", 33}, {"Wpt:x-t", 2}, {"Trk:y-t", 0}, {"ShapesDBF::col-t", -1}, {":lead-t", -1},
               {"noowner-t", -1}};
  for (const auto& c : casos) {
    TCampoRegistrado r;
    ASSERT_TRUE(Campo_Registrado(Registra_Campo(c.nombre, "d", 0), r));
    EXPECT_EQ(r.tipo_propietario, c.propietario) << c.nombre;
  }
}

TEST_F(Campos, KindsFromFilesOutsideTheKnownOnesBecomeText) {
  for (int tipo : {16, 25, -1, 1000000}) {
    const int id = Registra_Campo(("Trk:badkind" + std::to_string(tipo)).c_str(), "x", tipo);
    EXPECT_EQ(Tipo_Valor_Campo(id), 0) << tipo;
  }
}

TEST_F(Campos, IgcFieldLineRoundTrip) {
  const int id = Registra_Campo("Wpt:databaseid", "databaseid", 0);
  DString linea;
  Linea_IGC_Campo(id, linea);
  EXPECT_STREQ(linea.Text(), "LXQV FIELD:Wpt:databaseid,databaseid,0");
  EXPECT_EQ(Registra_Campo_Texto(linea.Text()), id);

  // A display name with a comma comes back cut, the rest read as the kind.
  const int nuevo = Registra_Campo_Texto("LXQV FIELD:Trk:comma-test,Speed, avg,3");
  ASSERT_GE(nuevo, kPrimerCampoRegistrado);
  EXPECT_EQ(Nombre(nuevo), "Speed");
  EXPECT_EQ(Tipo_Valor_Campo(nuevo), 0);  // " avg" reads as 0

  EXPECT_EQ(Registra_Campo_Texto("LXQV FIELD:Trk:short,x"), -1);
  EXPECT_EQ(Registra_Campo_Texto("LXQV"), -1);
  Linea_IGC_Campo(99999999, linea);
  EXPECT_STREQ(linea.Text(), "LXQV FIELD:");
}

TEST(CamposSensores, CodesBothWays) {
  const struct {
    const char* codigo;
    int campo;
  } casos[] = {{"VAR", 10}, {"IAS", 4},  {"TAS", 4},  {"HDM", 16}, {"HDT", 16}, {"GSP", 3},
               {"SIV", 13}, {"SIU", 13}, {"WDI", 9},  {"WVE", 8},  {"TMP", 11}, {"ACX", 50},
               {"ACY", 51}, {"ACZ", 52}, {"PUL", 56}, {"DST", 14}, {"RPM", 94}, {"var", -1}, {"XYZ", -1}};
  for (const auto& c : casos) EXPECT_EQ(Tipo_Sensor_Por_Codigo(c.codigo), c.campo) << c.codigo;
  const struct {
    int campo;
    const char* codigo;
  } inversos[] = {{4, "IAS"}, {16, "HDT"}, {13, "SIU"}, {94, "RPM"}, {10, "VAR"}, {10000, "XXX"}};
  for (const auto& c : inversos) {
    DString out;
    Codigo_Sensor(c.campo, out);
    EXPECT_STREQ(out.Text(), c.codigo) << c.campo;
  }
}

// A loader thread registers while the user-interface thread reads: ids stay
// dense and unique, and every name read back is the one registered.
TEST_F(Campos, RegistrationFromManyThreadsIsSafe) {
  constexpr int kHilos = 4, kPorHilo = 200;
  std::vector<std::vector<int>> ids(kHilos);
  std::atomic<bool> fin{false};
  std::thread lector([&] {
    DString out;
    while (!fin.load()) {
      const int n = Num_Campos_Registrados();
      for (int id = kPrimerCampoRegistrado; id < kPrimerCampoRegistrado + n; id += 7) {
        Nombre_Campo(id, out);
        Tipo_Valor_Campo(id);
      }
    }
  });
  std::vector<std::thread> hilos;
  for (int h = 0; h < kHilos; ++h)
    hilos.emplace_back([&, h] {
      for (int i = 0; i < kPorHilo; ++i)
        ids[h].push_back(Registra_Campo(("Trk:mt" + std::to_string(i)).c_str(), "same", 2));
    });
  for (auto& t : hilos) t.join();
  fin = true;
  lector.join();
  for (int h = 1; h < kHilos; ++h) EXPECT_EQ(ids[h], ids[0]);  // one id per name
  for (int i = 1; i < kPorHilo; ++i) EXPECT_EQ(ids[0][i], ids[0][i - 1] + 1);
  EXPECT_STREQ(Nombre_Campo_Registrado(ids[0][17]), "Trk:mt17");
}

}  // namespace
