// The program's fixed tables against the tables transcribed apart from them
// (tests/elements/tablas_tsv.h): every field id's name, short name, kind and
// width, and every symbol row in order with its look-ups.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>

#include "elements/campos.h"
#include "elements/iconos_garmin.h"
#include "services/idioma.h"
#include "tests/elements/idioma_prueba.h"
#include "tests/elements/tablas_tsv.h"

namespace {

using prueba::FilaTsv;

// A name source as the test language answers it: "Section n" reads itself.
std::string Texto_De(const std::string& fuente) {
  // Words accepted as a language section. A name whose first word is not among them is literal
  // text, even when a number follows it.
  static const std::set<std::string> kSecciones = {"ZarerADE", "Vuelos",   "DaviriRev", "Balizas",
                                                   "Mapas",    "Rutas",    "Competicion", "Relieves",
                                                   "Menu",     "Opciones", "Race",      "Windows"};
  // The split is at the first blank: "Mapas 143" gives section "Mapas" and number 143, which
  // LanguageText resolves. A source without a blank, or with an unknown first word, comes back
  // unchanged.
  const size_t blanco = fuente.find(' ');
  if (blanco == std::string::npos || !kSecciones.count(fuente.substr(0, blanco))) return fuente;
  const std::string numero = fuente.substr(blanco + 1);
  // The whole rest must be digits, so "Mapas 14 b" stays literal. The check also keeps std::stoi
  // from throwing on text that is no number.
  if (numero.empty() || numero.find_first_not_of("0123456789") != std::string::npos) return fuente;
  return LanguageText(fuente.substr(0, blanco).c_str(), std::stoi(numero)).Text();
}

// Walks the ids by number and not by row, so an id that has no row is checked too, against the
// fallback values.
TEST(TablasTranscritas, EveryFixedFieldIdMatches) {
  // Expected and actual texts both depend on the language, so it is loaded before the first
  // comparison.
  prueba::Carga_Idioma();
  const auto filas = prueba::Lee_Tsv("campos.tsv");
  ASSERT_GT(filas.size(), 400u);
  std::map<int, FilaTsv> por_id;
  for (const FilaTsv& f : filas) {
    // Columns 0 to 6 are indexed without a bounds check below, so a short row has to stop the test
    // here.
    ASSERT_EQ(f.size(), 7u);
    por_id[std::stoi(f[0])] = f;
  }
  for (int id = 0; id <= 2801; ++id) {
    auto it = por_id.find(id);
    // Expected answer for an id with no row: the text of "ZarerADE 296", kind 0 and width 50.
    std::string nombre = Texto_De("ZarerADE 296"), corto, tipo = "0", ancho = "50";
    if (it != por_id.end()) {
      const FilaTsv& f = it->second;
      // The track-naming setting is on by default: the alternative name shows.
      const std::string fuente = f[3].empty() ? f[1] : f[3];
      // The third column is a literal suffix, added after the language text is resolved. With both
      // name columns empty the fallback name stays, without the suffix.
      if (!fuente.empty()) nombre = Texto_De(fuente) + f[2];
      if (!f[4].empty()) corto = Texto_De(f[4]);
      tipo = f[5];
      ancho = f[6];
    }
    // Has to follow the row's values: a row without a short name then takes its own full name, not
    // the fallback one.
    if (corto.empty()) corto = nombre;
    DString n, c;
    Nombre_Campo(id, n);
    Nombre_Corto_Campo(id, c);
    EXPECT_EQ(n.Text(), nombre) << "id " << id;
    EXPECT_EQ(c.Text(), corto) << "id " << id;
    // Kind and width are compared as text, so the cells must be written as std::to_string writes
    // them, with no padding.
    EXPECT_EQ(std::to_string(Tipo_Valor_Campo(id)), tipo) << "id " << id;
    EXPECT_EQ(std::to_string(Ancho_Columna_Campo(id)), ancho) << "id " << id;
  }
}

TEST(TablasTranscritas, InstrumentCodesAndDefaultSet) {
  const auto sensores = prueba::Lee_Tsv("sensores.tsv");
  ASSERT_EQ(sensores.size(), 17u);
  // Several codes may stand for one field, so they are grouped by field for the check in the other
  // direction.
  std::map<int, std::set<std::string>> codigos;
  for (const FilaTsv& f : sensores) {
    EXPECT_EQ(Tipo_Sensor_Por_Codigo(f[0].c_str()), std::stoi(f[1])) << f[0];
    codigos[std::stoi(f[1])].insert(f[0]);
  }
  for (const auto& [campo, lista] : codigos) {
    DString codigo;
    Codigo_Sensor(campo, codigo);
    EXPECT_EQ(lista.count(codigo.Text()), 1u) << campo;  // written as one of its own codes
  }

  const auto defecto = prueba::Lee_Tsv("defecto.tsv");
  TListaCampos lista;
  Campos_Por_Defecto(lista);
  // Equal lengths are required first because the loop indexes defecto by the position in the list.
  ASSERT_EQ(static_cast<size_t>(lista.Count()), defecto.size());
  for (int i = 0; i < lista.Count(); ++i) EXPECT_EQ(std::to_string(lista.At(i)->id), defecto[i][0]) << i;
}

// An empty cell reads as -1, the "no value" mark the symbol checks use.
int Numero(const std::string& s) { return s.empty() ? -1 : std::stoi(s); }
// Going through unsigned char keeps a letter above 127 positive, so it cannot be confused with the
// -1 of an empty cell.
int Letra(const std::string& s) { return s.empty() ? -1 : static_cast<unsigned char>(s[0]); }
// Works on its own copy, byte by byte. The cast is needed because std::tolower is undefined for
// negative char values.
std::string Bajas(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

TEST(TablasTranscritas, SymbolRowsInOrder) {
  const auto filas = prueba::Lee_Tsv("iconos.tsv");
  // Both counts are asserted before the loop, since it indexes the table and the rows with the
  // same i.
  ASSERT_EQ(Num_Iconos_Garmin(), 292);
  ASSERT_EQ(filas.size(), 292u);
  for (int i = 0; i < 292; ++i) {
    const FilaTsv& f = filas[i];
    ASSERT_EQ(f.size(), 7u) << i;
    const TGarminIcon& r = Icono_Garmin(i);
    EXPECT_EQ(r.garmin, std::stoi(f[0])) << i;
    EXPECT_STREQ(r.nombre, f[1].c_str()) << i;
    // An empty GPX cell means that the GPX name equals the symbol's name.
    EXPECT_STREQ(r.Nombre_GPX(), (f[2].empty() ? f[1] : f[2]).c_str()) << i;
    EXPECT_EQ(r.ozi, Numero(f[3])) << i;
    EXPECT_EQ(r.mlr, Letra(f[4])) << i;
    EXPECT_EQ(r.d103, Numero(f[5])) << i;
    // A null pointer is turned into "" to match an empty cell, because EXPECT_STREQ treats null
    // and "" as different.
    EXPECT_STREQ(r.magellan ? r.magellan : "", f[6].c_str()) << i;
  }
}

// Every numbering, in each direction the table offers, answers the first row
// that matches; a row that is the first for both its number and its name comes
// back to itself.
TEST(TablasTranscritas, SymbolLookUpsTakeTheFirstRowAndRoundTrip) {
  const auto filas = prueba::Lee_Tsv("iconos.tsv");
  ASSERT_EQ(filas.size(), 292u);
  // The maps point into filas, which must not change while they are in use. The tests for "same
  // row" below compare these addresses.
  std::map<std::string, const FilaTsv*> por_nombre, por_gpx, por_magellan;
  std::map<int, const FilaTsv*> por_garmin, por_ozi, por_d103, por_letra;
  for (const FilaTsv& f : filas) {
    // emplace ignores a key already present, so the first row in file order wins. Names and GPX
    // names are keyed in lower case, while Magellan codes keep their case.
    por_nombre.emplace(Bajas(f[1]), &f);
    por_gpx.emplace(Bajas(f[2].empty() ? f[1] : f[2]), &f);
    if (!f[6].empty()) por_magellan.emplace(f[6], &f);
    if (f[0] != "-1") por_garmin.emplace(std::stoi(f[0]), &f);
    if (Numero(f[3]) != -1) por_ozi.emplace(Numero(f[3]), &f);
    if (Numero(f[5]) != -1) por_d103.emplace(Numero(f[5]), &f);
    if (Letra(f[4]) != -1) por_letra.emplace(Letra(f[4]), &f);
  }
  int vuelta_garmin = 0;
  for (const FilaTsv& f : filas) {
    const std::string& nombre = f[1];
    // Its key was entered by the loop above, so operator[] finds a row and does not insert a null
    // pointer.
    const FilaTsv& primera = *por_nombre[Bajas(nombre)];
    EXPECT_EQ(Busca_Id_Icono_Garmin(nombre.c_str()), std::stoi(primera[0])) << nombre;
    // A symbol without this code is expected to answer 0: the empty cell gives -1, and max(0, -1)
    // is 0.
    EXPECT_EQ(Codigo_Icono_Por_Nombre(nombre.c_str()), std::max(0, Numero(primera[5]))) << nombre;
    // The letter '5' is the expected answer for a symbol that has none.
    EXPECT_EQ(Letra_Icono_Por_Nombre(nombre.c_str()), primera[4].empty() ? '5' : primera[4][0]) << nombre;
    const std::string gpx = f[2].empty() ? f[1] : f[2];
    EXPECT_STREQ(Nombre_Icono_Por_Nombre_GPX(gpx.c_str()).Text(), (*por_gpx[Bajas(gpx)])[1].c_str()) << gpx;
    if (f[0] != "-1") {
      const int g = std::stoi(f[0]);
      EXPECT_STREQ(Retorna_Nombre_Icono_Garmin(g).Text(), (*por_garmin[g])[1].c_str()) << g;
      if (por_garmin[g] == &f && &primera == &f) {
        // Garmin number -> name -> GPX name -> name -> number.
        const DString n = Retorna_Nombre_Icono_Garmin(g);
        const DString de_gpx = Nombre_Icono_Por_Nombre_GPX(Nombre_GPX_Icono(n.Text()).Text());
        // A GPX name shared with an earlier row leads back to that row, so the number is compared
        // only for the first holder. The counter below rises either way.
        if (por_gpx[Bajas(gpx)] == &f) {
          EXPECT_EQ(Busca_Id_Icono_Garmin(de_gpx.Text()), g) << nombre;
        }
        ++vuelta_garmin;
      }
    }
    if (Numero(f[3]) != -1) {
      EXPECT_STREQ(Nombre_Icono_Por_Ozi(Numero(f[3])).Text(), (*por_ozi[Numero(f[3])])[1].c_str()) << nombre;
    }
    if (Numero(f[5]) != -1) {
      const FilaTsv& p = *por_d103[Numero(f[5])];
      EXPECT_STREQ(Nombre_Icono_Por_Codigo(Numero(f[5])).Text(), p[1].c_str()) << nombre;
      // Coming back to the same number needs this row to be first for both the code and the name;
      // otherwise one of the two steps lands on an earlier row.
      if (&p == &f && &primera == &f) {
        EXPECT_EQ(Codigo_Icono_Por_Nombre(Nombre_Icono_Por_Codigo(Numero(f[5])).Text()), Numero(f[5]));
      }
    }
    if (Letra(f[4]) != -1) {
      const FilaTsv& p = *por_letra[Letra(f[4])];
      EXPECT_STREQ(Nombre_Icono_Por_Letra(f[4][0]).Text(), p[1].c_str()) << nombre;
      if (&p == &f && &primera == &f) {
        EXPECT_EQ(Letra_Icono_Por_Nombre(Nombre_Icono_Por_Letra(f[4][0]).Text()), f[4][0]);
      }
    }
    if (!f[6].empty()) {
      const FilaTsv& p = *por_magellan[f[6]];
      EXPECT_STREQ(Nombre_Icono_Por_Codigo_Corto(f[6].c_str()).Text(), p[1].c_str()) << nombre;
      if (&p == &f && &primera == &f) {
        EXPECT_STREQ(Codigo_Corto_Icono(nombre.c_str()).Text(), f[6].c_str());
      }
    }
  }
  // All rows but those without a Garmin number and those repeating a number or a name.
  EXPECT_EQ(vuelta_garmin, 245);
}

TEST(IconosGarmin, LookUpCases) {
  EXPECT_EQ(Busca_Id_Icono_Garmin("marina"), 0);
  // An unknown name answers 18, while an unknown number, two lines below, yields a made-up name
  // that carries the number.
  EXPECT_EQ(Busca_Id_Icono_Garmin("No such symbol"), 18);
  EXPECT_STREQ(Retorna_Nombre_Icono_Garmin(181).Text(), "Residence 2");
  EXPECT_STREQ(Retorna_Nombre_Icono_Garmin(99999).Text(), "_garminID99999");
  EXPECT_EQ(Codigo_Icono_Por_Nombre("Bell"), 0);
  EXPECT_EQ(Codigo_Icono_Por_Nombre("Gas Station"), 2);
  EXPECT_STREQ(Nombre_Icono_Por_Codigo(9).Text(), "Skull and Crossbones");
  EXPECT_STREQ(Nombre_Icono_Por_Nombre_GPX("Diamond, Green").Text(), "Green Diamond");
  // An unknown GPX name passes through unchanged.
  EXPECT_STREQ(Nombre_Icono_Por_Nombre_GPX("Not a GPX name").Text(), "Not a GPX name");
  EXPECT_EQ(Letra_Icono_Por_Nombre("Waypoint"), '5');
  EXPECT_EQ(Letra_Icono_Por_Nombre("Marina"), '5');
  EXPECT_STREQ(Nombre_Icono_Por_Letra('B').Text(), "M");
  EXPECT_STREQ(Nombre_Icono_Por_Letra('Z').Text(), "Z");
  EXPECT_STREQ(Codigo_Corto_Icono("Bell").Text(), "ai");
  // Bell is written as "ai" but "ai" reads back as Waypoint, the first row with that code, so this
  // code does not round-trip for Bell.
  EXPECT_STREQ(Nombre_Icono_Por_Codigo_Corto("ai").Text(), "Waypoint");
  EXPECT_STREQ(Nombre_Icono_Por_Codigo_Corto("AI").Text(), "");  // case counts
  // "none" values are never matched.
  EXPECT_STREQ(Nombre_Icono_Por_Ozi(-1).Text(), "");
  // If -1 were looked up like a number, the first row without a code would wrongly answer.
  EXPECT_STREQ(Nombre_Icono_Por_Codigo(-1).Text(), "");
  EXPECT_STREQ(Nombre_GPX_Icono("lodgind").Text(), "Lodging");
}

}  // namespace
