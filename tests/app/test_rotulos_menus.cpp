// Every caption a menu draws, in every language the program ships: the shipped
// command lists and the menus the elements build, as the popup menus show them.
// None may draw "!!!!" (an empty language text), "_???_" (a missing entry) or
// an accelerator mark, and no two items of one menu may read the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include "app/command_catalogue.h"
#include "app/command_files.h"
#include "app/edicion_polilineas.h"
#include "app/estado_comandos.h"
#include "app/menus_popup.h"
#include "core/filenames.h"
#include "elements/baliza.h"
#include "elements/balizas.h"
#include "elements/ruta.h"
#include "elements/vec_balizas.h"
#include "elements/vec_rutas.h"
#include "platform/menu.h"
#include "services/config.h"
#include "services/idioma.h"
#include "tests/app/estado_comandos_fakes.h"
#include "tests/app/idioma_comandos.h"
#include "tests/common/test_env.h"
#include "tests/services/config_test_util.h"
#include "tracks/vec_vuelos.h"
#include "vector/cjto_polilineas.h"
#include "tracks/vol_gps.h"

// Named: the test sources are compiled in unity batches.
namespace test_rotulos_menus {

// The faults of the menus walked, one line each ("" when none).
void Revisa(const platform::Menu& menu, const std::string& donde, std::vector<std::string>& fallos) {
  std::set<std::string> vistos;
  for (size_t i = 0; i < menu.Count(); ++i) {
    const platform::MenuItem& item = menu.Item(i);
    if (item.Separator()) continue;
    const std::string rotulo = platform::DrawnMenuCaption(item.text).text;
    const std::string aqui = donde + " / " + item.text + " (" + std::to_string(item.id) + ")";
    if (rotulo.find("!!!!") != std::string::npos) fallos.push_back(aqui + ": empty language text");
    if (rotulo.find("_???_") != std::string::npos) fallos.push_back(aqui + ": missing language entry");
    if (rotulo.find('&') != std::string::npos) fallos.push_back(aqui + ": draws an '&'");
    if (rotulo.find('{') != std::string::npos) fallos.push_back(aqui + ": draws a language reference");
    if (!vistos.insert(rotulo).second) fallos.push_back(aqui + ": drawn twice in one menu");
    if (item.submenu) Revisa(*item.submenu, donde + " / " + rotulo, fallos);
  }
}

class RotulosMenus : public ::testing::Test {
 protected:
  // The shipped language file, where the program reads its own. A reload
  // reads at least the entries a section already holds, so each section is
  // padded with empty entries to the size of the other tests' file.
  void SetUp() override {
    std::ifstream in(testenv::SourceDir() + "/data/idioma.def", std::ios::binary);
    std::ofstream out(JoinPath(ProgramDir().Text(), "idioma.def").Text(), std::ios::binary);
    std::string line;
    int faltan = 0;
    auto rellena = [&] {
      for (; faltan > 0; --faltan) out << "\"\"\nFINIDIOMA\n";
    };
    while (std::getline(in, line)) {
      if (!line.empty() && line[0] == '[') rellena();
      if (line.rfind("numero=", 0) == 0) {
        const int n = std::stoi(line.substr(7));
        faltan = std::max(0, kEntradasPrueba - n);
        line = "numero=" + std::to_string(n + faltan);
      }
      out << line << "\n";
    }
    rellena();
  }
  static constexpr int kEntradasPrueba = 400;  // tests/app/idioma_comandos.cpp
  // Back to the language of the other tests of the program.
  void TearDown() override { comandos_prueba::Carga_Idioma(); }

  bool Idioma_N(int n) {
    std::remove(JoinPath(ProgramDir().Text(), "IDIOMA.FST").Text());
    DString error;
    const bool ok = Idioma().Configure(n, error);
    EXPECT_TRUE(ok) << error.Text();
    return ok;
  }

  configtest::Stores stores_{"rotulos_menus"};
  TConfig& config_ = stores_.Start();
  estados_prueba::Visor visor_;
  estados_prueba::Datos datos_;
  TEstadoComandos estados_{visor_, datos_, config_};
};

TEST_F(RotulosMenus, NoMenuDrawsAnEmptyOrMarkedOrRepeatedCaption) {
  using Menu_De = std::function<void(TVectorComandas&, int variante)>;
  // The elements' own menus, each in its variants (0-3: the flags they take).
  const std::vector<std::pair<std::string, Menu_De>> elementos = {
      {"waypoint", [](TVectorComandas& l, int v) { TBaliza().Construye_Menu(l, v); }},
      {"route", [](TVectorComandas& l, int v) { TRuta().Construye_Menu(l, v); }},
      {"track", [](TVectorComandas& l, int v) { TVolGPS(nullptr).Construye_Menu(l, v); }},
      {"tracks", [](TVectorComandas& l, int v) { TVecVuelos().Construye_Menu(l, v); }},
      {"routes", [](TVectorComandas& l, int v) { TVecRutas().Construye_Menu(l, v); }},
      {"waypoint files", [](TVectorComandas& l, int v) { TVecBalizas().Construye_Menu(l, v); }},
      {"waypoint file", [](TVectorComandas& l, int v) { TBalizas().Construye_Menu(l, v); }},
      // Editing lines: on no line (even variants) and on one (odd); the items
      // of edit kinds this program never has are kept out by their states.
      {"line editing",
       [](TVectorComandas& l, int v) {
         TVectorComandas todas;
         Menu_Polilineas(todas, v % 2 == 1, TCjtoPolilineasCoords());
         for (int i = 0; i < todas.Count(); ++i)
           if (CommandPlaceOf(todas[i].id) != CommandPlace::kWithoutOperation)
             l.Anyade_Comando(todas[i].id, false, todas[i].texto.Text());
       }},
  };
  Idioma_N(0);
  const int idiomas = Idioma().LanguageCount();
  ASSERT_GE(idiomas, 1);
  std::vector<std::string> fallos;
  for (int n = 0; n < idiomas; ++n) {
    if (!Idioma_N(n)) continue;
    const std::string idioma = "language " + std::to_string(n);
    TMenusPopup menus(config_, Idioma());
    for (const GlobalCommandList& g : kGlobalCommandLists) {
      TVectorComandas lista(g.nombre, g.pocket);
      DString error;
      if (!Carga_Comandas(lista, error)) continue;  // not shipped
      Revisa(*menus.BuildPopupMenu(lista, estados_, false), idioma + " " + g.nombre, fallos);
    }
    for (const auto& [nombre, menu_de] : elementos)
      for (int variante = 0; variante < 4; ++variante) {
        TVectorComandas lista;
        menu_de(lista, variante);
        Revisa(*menus.BuildPopupMenu(lista, estados_, false),
               idioma + " " + nombre + " menu " + std::to_string(variante), fallos);
      }
  }
  EXPECT_TRUE(fallos.empty()) << [&] {
    std::string s;
    for (const std::string& f : fallos) s += f + "\n";
    return s;
  }();
}

// A message, question or title the program shows from a numbered entry of the
// shipped language file has words: an empty entry showed an empty message box
// (uploading an empty waypoint file) or a route edit mode without its text.
// The entries are those the sources name with a literal section and number.
TEST_F(RotulosMenus, EveryNumberedTextTheProgramShowsHasWords) {
  Idioma_N(0);
  const std::regex llamada(R"re(LanguageText\("(\w+)", (\d+)\))re");
  std::map<std::string, std::string> vacios;  // "section n" -> where it is used first
  int vistos = 0;
  for (const char* capa : {"app", "ui", "live", "devices", "services", "tracks", "elements", "raster", "vector"}) {
    const std::filesystem::path carpeta = std::filesystem::path(testenv::SourceDir()) / capa;
    if (!std::filesystem::exists(carpeta)) continue;
    for (const auto& e : std::filesystem::recursive_directory_iterator(carpeta)) {
      if (e.path().extension() != ".cpp") continue;
      std::ifstream f(e.path());
      std::stringstream texto;
      texto << f.rdbuf();
      const std::string fuente = texto.str();
      for (std::sregex_iterator m(fuente.begin(), fuente.end(), llamada), fin; m != fin; ++m) {
        ++vistos;
        const std::string seccion = (*m)[1], clave = seccion + " " + (*m)[2].str();
        if (LanguageText(seccion.c_str(), std::stoi((*m)[2])).IsEmpty())
          vacios.emplace(clave, std::filesystem::relative(e.path(), testenv::SourceDir()).string());
      }
    }
  }
  EXPECT_GT(vistos, 100);  // the sources were found
  EXPECT_TRUE(vacios.empty()) << [&] {
    std::string s;
    for (const auto& [clave, donde] : vacios) s += clave + " (" + donde + ")\n";
    return s;
  }();
}

}  // namespace test_rotulos_menus
