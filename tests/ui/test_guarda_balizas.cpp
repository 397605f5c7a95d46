// Saving waypoint files from the main window, as the user and other programs
// reach it (Waypoints > Save waypoints 406, Save waypoints as... 407, another
// program's "D|" and "I|406"), each file read back by gpsbabel: a set read from
// a GPX file with routes or a track writes them back into it; when one of them
// is no longer open the save proposes a new name; another existing file is
// written over only after a Yes; the save browser stays in its folder when the
// file type changes; an edit recovered after the session's end goes back into
// the user's file; Save all writes only the files that changed; a GPX file
// keeps, through a save with or without an edit, every element the program
// does not model (fixture tests/data/elements/gpx11_all_fields.gpx, written by
// hand for these tests, public domain), checked by gpsbabel and xmllint.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/espacio_trabajo.h"
#include "app/interfaz_programas.h"
#include "app/recuperacion.h"
#include "elements/balizas.h"
#include "elements/fichero_comun.h"
#include "elements/ruta.h"
#include "elements/tipos_fichero.h"
#include "platform/property_sheet.h"
#include "platform/combo_box.h"
#include "platform/spawn.h"
#include "services/config.h"
#include "services/idioma.h"
#include "tests/common/dialog_script.h"
#include "tests/common/file_size_limit.h"
#include "tests/common/gpx_schema.h"
#include "tests/common/test_env.h"
#include "tests/platform/xvfb.h"
#include "tests/ui/file_browser_script.h"
#include "tests/ui/idioma_prueba.h"
#include "tests/ui/ventana_principal_prueba.h"
#include "tests/ui/xpath.h"
#include "tracks/vol_gps.h"
#include "ui/peticiones_ventana.h"

namespace {

namespace fs = std::filesystem;

constexpr int kNavegador = 156, kNombre = 1053, kTipo = 1017, kAltitudHoja = 1058;
constexpr int kNo = 7;

// The message boxes shown, answered in order (Yes once the answers are used up).
struct Cajas {
  std::vector<std::string> textos;
  std::vector<int> respuestas;
};
Cajas* g_cajas = nullptr;

int Responde(uint32_t, const DString& texto, const DString&, unsigned) {
  g_cajas->textos.push_back(texto.Text());
  if (g_cajas->respuestas.empty()) return 6;
  const int r = g_cajas->respuestas.front();
  g_cajas->respuestas.erase(g_cajas->respuestas.begin());
  return r;
}

// The save browser, expected to propose the file title `nombre`, answered
// with `boton`.
void Propone(guitest::DialogScript& guion, const std::string& nombre, int boton = platform::kIdOk) {
  guion.Act(kNavegador, [nombre, boton](platform::Dialog& d) {
    EXPECT_EQ(d.ItemText(kNombre), nombre);
    d.Press(boton);
  });
}

// What gpsbabel reads from a GPX file: its waypoints' names, each route as
// its name and point count, and the points of its tracks.
struct Lectura {
  std::vector<std::string> balizas;
  std::vector<std::string> rutas;
  int puntos_track = 0;
  bool operator==(const Lectura&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Lectura& l) {
  os << l.balizas.size() << " waypoints, routes:";
  for (const std::string& r : l.rutas) os << " " << r;
  return os << ", " << l.puntos_track << " track points";
}

// gpsbabel's GPX of the file, one element a line, taken apart.
Lectura Lee_Gpsbabel(const std::string& fichero) {
  std::string gpx;
  EXPECT_TRUE(guitest::RunCapture({"gpsbabel", "-i", "gpx", "-f", fichero, "-o", "gpx", "-F", "-"}, gpx)) << fichero;
  Lectura l;
  auto nombre = [&](size_t desde) {
    const size_t a = gpx.find("<name>", desde), b = gpx.find("</name>", desde);
    return a == std::string::npos || b == std::string::npos ? std::string() : gpx.substr(a + 6, b - a - 6);
  };
  std::string ruta;
  int puntos_ruta = 0;
  for (size_t p = gpx.find('<'); p != std::string::npos; p = gpx.find('<', p + 1)) {
    if (gpx.compare(p, 5, "<wpt ") == 0) l.balizas.push_back(nombre(p));
    else if (gpx.compare(p, 5, "<rte>") == 0) ruta = nombre(p), puntos_ruta = 0;
    else if (gpx.compare(p, 7, "<rtept ") == 0) ++puntos_ruta;
    else if (gpx.compare(p, 6, "</rte>") == 0) l.rutas.push_back(ruta + "/" + std::to_string(puntos_ruta));
    else if (gpx.compare(p, 7, "<trkpt ") == 0) ++l.puntos_track;
  }
  return l;
}

std::string Wpt(double lat, double lon, const std::string& nombre, const char* tag = "wpt") {
  return std::string("<") + tag + " lat=\"" + std::to_string(lat) + "\" lon=\"" + std::to_string(lon) + "\"><name>" +
         nombre + "</name></" + tag + ">\n";
}

// A GPX 1.0 file of 11 waypoints and 3 routes of 36 points each.
std::string Gpx_Rutas() {
  std::string t = "<?xml version=\"1.0\"?>\n<gpx version=\"1.0\" creator=\"test\" "
                  "xmlns=\"http://www.topografix.com/GPX/1/0\">\n";
  for (int i = 0; i < 11; ++i) t += Wpt(40.0 + i * 0.01, -105.0, "W" + std::to_string(i));
  for (int r = 0; r < 3; ++r) {
    t += "<rte><name>R" + std::to_string(r) + "</name>\n";
    for (int i = 0; i < 36; ++i)
      t += Wpt(40.0 + i * 0.002, -105.1 - r * 0.01, "R" + std::to_string(r) + "P" + std::to_string(i), "rtept");
    t += "</rte>\n";
  }
  return t + "</gpx>\n";
}

// A GPX 1.1 file of 2 waypoints and a track of 30 points.
std::string Gpx_Track() {
  std::string t = "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"test\" "
                  "xmlns=\"http://www.topografix.com/GPX/1/1\">\n";
  t += Wpt(40.2, -105.2, "Start") + Wpt(40.3, -105.25, "End");
  t += "<trk><name>Walk</name><trkseg>\n";
  for (int i = 0; i < 30; ++i)
    t += "<trkpt lat=\"" + std::to_string(40.2 + i * 0.003) + "\" lon=\"-105.2\"><ele>" + std::to_string(1600 + i) +
         "</ele><time>2024-05-01T10:" + (i < 10 ? "0" : "") + std::to_string(i) + ":00Z</time></trkpt>\n";
  return t + "</trkseg></trk>\n</gpx>\n";
}

class GuardaBalizas : public uitest::VentanaPrincipalPrueba {
 protected:
  void SetUp() override {
    if (!platform::ProgramInPath("gpsbabel")) MISSING_REFERENCE() << "gpsbabel is not installed";
    g_cajas = &cajas_;
    carpeta_balizas_ = Config().Directorios_Balizas.Get();
    Instala_Manejador_Mensajes(Responde, 0);
    Instala_Pregunta_Guardar_Dialogos();
    ASSERT_NO_FATAL_FAILURE(Crea_Ventana_Con_Peticiones());
  }
  void TearDown() override {
    if (principal_) Destruye_Ventana();
    g_cajas = nullptr;
    Config().Directorios_Balizas.Set(carpeta_balizas_.Text());
    Fija_Ultima_Ruta_Tipo(kFicherosBalizas, "");
  }
  // A fresh folder of this test.
  std::string Carpeta(const char* nombre) {
    const std::string c = testenv::ScratchDir() + nombre + "/";
    fs::remove_all(c);
    fs::create_directories(c);
    return c;
  }
  std::string Peticion(const std::string& texto) {
    bool termina = false;
    const std::string r = interfaz_->Responde(texto, termina);
    Settle();
    return r;
  }
  // A next start of the program: the window made again, its deferred start
  // run (the workspace, the recovery offer), the message boxes answered with
  // `respuestas`.
  void Arranca_De_Nuevo(std::vector<int> respuestas) {
    Destruye_Ventana();
    Instala_Manejador_Mensajes(Responde, 0);
    Instala_Pregunta_Guardar_Dialogos();
    ASSERT_NO_FATAL_FAILURE(Crea_Ventana());
    interfaz_ = std::make_unique<TInterfazProgramas>(
        *visor_, Servicios_Peticiones_Ventana(*visor_, windows_, principal_->Ventana(), principal_->Mapa().Ventana()));
    cajas_ = {{}, std::move(respuestas)};
    visor_->Inicio_Diferido(DString());
    Settle();
  }
  // The set the model holds of that file, null when none.
  TBalizas* Set_De(const std::string& fichero) {
    const int i = visor_->Coleccion_Balizas.Busca(fichero.c_str());
    return i >= 0 ? visor_->Coleccion_Balizas.Balizas(i) : nullptr;
  }

  uitest::IdiomaCargado idioma_;  // the questions' words are the language's
  Cajas cajas_;
  DString carpeta_balizas_;  // the setting as it was, given back at the end
};

// The issue's two files handed over by "D|", a waypoint added by "M|" and the
// set saved by "I|406" (the browser proposes the file, OK), then by the menu's
// 406 without a browser: each save writes the file whole, its routes or its
// track as they were, and the .BAK of the second save still has them too.
// Closing the waypoint files then asks nothing. A name with dots of its own
// ("2024.05.01.gpx") is proposed without its extension and saved as it was
// named, nothing written beside it.
TEST_F(GuardaBalizas, SavingWaypointsIntoAGpxOfRoutesOrATrackWritesThemBack) {
  struct Caso {
    const char* nombre;
    std::string texto;
  };
  for (const Caso& c : {Caso{"rutas.gpx", Gpx_Rutas()}, Caso{"track.gpx", Gpx_Track()},
                        Caso{"2024.05.01.gpx", Gpx_Track()}}) {
    SCOPED_TRACE(c.nombre);
    const std::string fichero = Carpeta("mixto") + c.nombre;
    std::ofstream(fichero) << c.texto;
    Lectura esperada = Lee_Gpsbabel(fichero);
    ASSERT_TRUE(esperada.rutas.size() == 3 || esperada.puntos_track == 30) << esperada;

    ASSERT_EQ(Peticion("D|" + fichero), "A|");
    TBalizas* set = Set_De(fichero);
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(visor_->Retorna_Balizas_Actual(), set);
    ASSERT_EQ(Peticion("M|ADDED,c,-105.3,40.3,10"), "A|");
    {
      guitest::DialogScript guion;
      Propone(guion, fs::path(fichero).stem().string());
      EXPECT_EQ(Peticion("I|406"), "A|");
    }
    esperada.balizas.push_back("ADDED");
    EXPECT_EQ(Lee_Gpsbabel(fichero), esperada);
    EXPECT_FALSE(set->Esta_Modificado());

    ASSERT_EQ(Peticion("M|ADDED2,c,-105.31,40.31,10"), "A|");
    {
      guitest::DialogScript guion;  // no dialog now
      principal_->Comando(406, DString());
      Settle();
    }
    const Lectura antes = esperada;
    esperada.balizas.push_back("ADDED2");
    EXPECT_EQ(Lee_Gpsbabel(fichero), esperada);
    EXPECT_EQ(Lee_Gpsbabel(fichero + ".BAK"), antes);
    EXPECT_TRUE(testenv::GpxValido(fichero));
    std::vector<std::string> hay;
    for (const auto& f : fs::directory_iterator(fs::path(fichero).parent_path())) hay.push_back(f.path().filename());
    std::sort(hay.begin(), hay.end());
    EXPECT_EQ(hay, (std::vector<std::string>{c.nombre, std::string(c.nombre) + ".BAK"}));

    cajas_.textos.clear();
    principal_->Comando(414, DString());  // close every waypoint file
    Settle();
    EXPECT_TRUE(cajas_.textos.empty()) << cajas_.textos.front();
    for (int cierra : {709, 806}) principal_->Comando(cierra, DString());  // the tracks, the routes
    Settle();
  }
}

// The track of the file closed, a save of its waypoints cannot write the file
// whole: the browser proposes a new name beside it, and the file stays as it
// was; saved there, the set is that file's.
TEST_F(GuardaBalizas, AFileWhoseTrackWasClosedIsLeftAndANewNameProposed) {
  const std::string carpeta = Carpeta("cerrado"), fichero = carpeta + "track.gpx";
  std::ofstream(fichero) << Gpx_Track();
  const std::string original = testenv::FileText(fichero);
  ASSERT_EQ(Peticion("D|" + fichero), "A|");
  TBalizas* set = Set_De(fichero);
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(Peticion("I|709"), "A|");  // close all tracks
  ASSERT_EQ(Peticion("M|ADDED,c,-105.3,40.3,10"), "A|");
  {
    guitest::DialogScript guion;
    Propone(guion, "track-1");
    EXPECT_EQ(Peticion("I|406"), "A|");
  }
  EXPECT_EQ(testenv::FileText(fichero), original);
  EXPECT_FALSE(fs::exists(fichero + ".BAK"));
  EXPECT_EQ(set->Nombre().Text(), carpeta + "track-1.gpx");
  const Lectura nueva = Lee_Gpsbabel(carpeta + "track-1.gpx");
  EXPECT_EQ(nueva.balizas, (std::vector<std::string>{"Start", "End", "ADDED"}));
  EXPECT_EQ(nueva.puntos_track, 0);
  EXPECT_FALSE(set->Esta_Modificado());
}

// Save waypoints as... onto another existing file picked in the browser's
// list asks first, in the language's words: No leaves it untouched and goes back to the browser
// (Cancel there saves nothing); Yes writes over it. The set's own file, saved
// again under its name, is not asked about.
TEST_F(GuardaBalizas, SaveAsOverAnotherExistingFileAsksFirst) {
  const std::string carpeta = Carpeta("otro"), fichero = carpeta + "mine.gpx", otro = carpeta + "other.gpx";
  std::ofstream(fichero) << "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"t\" "
                            "xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
                         << Wpt(40.2, -105.2, "Mine") << "</gpx>\n";
  std::ofstream(otro) << Gpx_Track();
  const std::string texto_otro = testenv::FileText(otro);
  ASSERT_EQ(Peticion("D|" + fichero), "A|");
  TBalizas* set = Set_De(fichero);
  ASSERT_NE(set, nullptr);

  {
    // The question is the language's: its entry changed here shows.
    struct Pregunta {
      DString antes = LanguageText("ZarerADE", 362);
      Pregunta() { SetText("ZarerADE", 362, "%s EXISTS: REPLACE?"); }
      ~Pregunta() { SetText("ZarerADE", 362, antes.Text()); }
    } pregunta;
    guitest::DialogScript guion;
    guion.Act(kNavegador, guitest::ChooseRow("other.gpx"));
    guion.Press(kNavegador, "", platform::kIdCancel);
    cajas_.respuestas = {kNo};
    principal_->Comando(407, DString());
    Settle();
  }
  ASSERT_EQ(cajas_.textos.size(), 1u);
  EXPECT_EQ(cajas_.textos[0], "other.gpx EXISTS: REPLACE?");
  EXPECT_EQ(testenv::FileText(otro), texto_otro);
  EXPECT_STREQ(set->Nombre().Text(), fichero.c_str());

  cajas_.textos.clear();
  {
    guitest::DialogScript guion;
    guion.Act(kNavegador, guitest::ChooseRow("mine.gpx"));
    principal_->Comando(407, DString());
    Settle();
  }
  EXPECT_TRUE(cajas_.textos.empty()) << cajas_.textos.front();

  {
    guitest::DialogScript guion;
    guion.Act(kNavegador, guitest::ChooseRow("other.gpx"));
    principal_->Comando(407, DString());
    Settle();
  }
  ASSERT_EQ(cajas_.textos.size(), 1u);
  EXPECT_EQ(Lee_Gpsbabel(otro).balizas, std::vector<std::string>{"Mine"});
  EXPECT_STREQ(set->Nombre().Text(), otro.c_str());
}

// In Save waypoints as..., picking another file type keeps the browser in the
// folder it shows (not the waypoint files' folder setting), and the file is
// saved there with the type's extension.
TEST_F(GuardaBalizas, ChangingTheTypeKeepsTheSaveBrowserInItsFolder) {
  const std::string carpeta = Carpeta("aqui"), defecto = Carpeta("defecto"), fichero = carpeta + "mine.gpx";
  Config().Directorios_Balizas.Set(defecto.c_str());
  std::ofstream(fichero) << "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"t\" "
                            "xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
                         << Wpt(40.2, -105.2, "Mine") << "</gpx>\n";
  std::ofstream(carpeta + "old.wpt") << "x";
  std::ofstream(defecto + "elsewhere.wpt") << "x";
  ASSERT_EQ(Peticion("D|" + fichero), "A|");
  ASSERT_NE(Set_De(fichero), nullptr);
  {
    guitest::DialogScript guion;
    guion.Act(kNavegador, [&](platform::Dialog& d) {
      platform::ComboBox* tipo = d.Control<platform::ComboBox>(kTipo);
      ASSERT_NE(tipo, nullptr);
      // The GPX type chosen by the file's extension; the first is the
      // program's own waypoint file (WPT).
      ASSERT_GT(tipo->CurSel(), 0);
      tipo->SetCurSel(0);
      d.Command(kTipo, platform::kCommandSelChange);
      d.Windows().RunUntilIdle();
      EXPECT_GE(guitest::FileRow(d, "old.wpt"), 0);
      EXPECT_LT(guitest::FileRow(d, "elsewhere.wpt"), 0);
      d.SetItemText(kNombre, "nuevo");
      d.Press(platform::kIdOk);
    });
    principal_->Comando(407, DString());
    Settle();
  }
  EXPECT_TRUE(fs::exists(carpeta + "nuevo.wpt"));
  EXPECT_FALSE(fs::exists(defecto + "nuevo.wpt"));
}

// Without an elevation model, a waypoint made by a tap in the create mode or
// by New waypoint (450) has no altitude: the sheet shows none, and the GPX
// file the set is saved to holds no "ele" for either.
TEST_F(GuardaBalizas, AWaypointMadeWithoutAnAltitudeIsSavedWithoutOne) {
  const std::string carpeta = Carpeta("sin_altitud");
  Config().Directorios_Balizas.Set(carpeta.c_str());
  Fija_Ultima_Ruta_Tipo(kFicherosBalizas, carpeta.c_str());
  TBalizas* set = visor_->Retorna_Balizas_Actual();
  const platform::Point p = windows_.ClientToScreen(principal_->Mapa().Ventana(), {200, 200});
  guitest::DialogScript guion;
  principal_->Comando(1904, DString());  // the create mode: a tap makes a waypoint
  windows_.InjectStylus(platform::InputKind::kStylusDown, p.x, p.y);
  windows_.InjectStylus(platform::InputKind::kStylusUp, p.x, p.y);
  Settle();
  principal_->Comando(1903, DString());
  ASSERT_EQ(set->Num_Balizas(), 1);
  guion.Act(platform::kPropertySheetId, [&](platform::Dialog& hoja) {
    bool visto = false;
    for (int i = 0; i < platform::SheetPageCount(hoja); ++i) {
      platform::SheetSelectPage(hoja, i);
      platform::Dialog* pagina = platform::SheetPage(hoja, i);
      if (pagina == nullptr || pagina->Item(kAltitudHoja) == 0) continue;
      visto = true;
      EXPECT_EQ(pagina->ItemText(kAltitudHoja), "");
    }
    EXPECT_TRUE(visto) << "no altitude in the sheet";
    hoja.Press(platform::kIdOk);
  });
  principal_->Comando(450, DString());
  Settle();
  guion.Verify();
  ASSERT_EQ(set->Num_Balizas(), 2);
  guion.Type(kNavegador, kNombre, "nuevos.gpx");
  principal_->Comando(407, DString());
  Settle();
  guion.Verify();
  const std::string fichero = set->Nombre().Text();
  ASSERT_EQ(fichero, carpeta + "nuevos.gpx");
  std::string gpx;
  ASSERT_TRUE(guitest::RunCapture({"gpsbabel", "-i", "gpx", "-f", fichero, "-o", "gpx", "-F", "-"}, gpx));
  EXPECT_EQ(Lee_Gpsbabel(fichero).balizas.size(), 2u);
  EXPECT_EQ(gpx.find("<ele>"), std::string::npos) << gpx;
}

// An OziExplorer waypoint file saved as GPX keeps every waypoint's date and
// time (the file's day numbers) and altitude: gpsbabel reads the same from
// the GPX as from the .wpt.
TEST_F(GuardaBalizas, AnOziExplorerWaypointsDateIsSavedAsGpxTime) {
  REQUIRE_SHARED_TESTDATA();
  const std::string carpeta = Carpeta("ozi"), wpt = carpeta + "waypoints_ozi.wpt";
  fs::copy_file(testenv::SharedTestdata() + "xcsoar/waypoints_ozi.wpt", wpt);
  // gpsbabel's unicsv: name, altitude to 0.1 m, date and time to the second.
  auto Lee = [](const std::string& formato, const std::string& fichero) {
    auto Campos = [](std::string linea) {
      if (!linea.empty() && linea.back() == '\r') linea.pop_back();
      std::vector<std::string> v;
      std::istringstream l(linea);
      for (std::string x; std::getline(l, x, ',');) v.push_back(x);
      return v;
    };
    std::string csv;
    EXPECT_TRUE(guitest::RunCapture({"gpsbabel", "-i", formato, "-f", fichero, "-o", "unicsv", "-F", "-"}, csv));
    std::istringstream in(csv);
    std::string linea;
    std::getline(in, linea);
    const std::vector<std::string> cabecera = Campos(linea);
    std::vector<std::string> filas;
    while (std::getline(in, linea)) {
      const std::vector<std::string> v = Campos(linea);
      std::string fila;
      for (size_t i = 0; i < cabecera.size() && i < v.size(); ++i) {
        if (cabecera[i] == "Name" || cabecera[i] == "Date") fila += v[i] + " ";
        if (cabecera[i] == "Time") fila += v[i].substr(0, 8) + " ";
        if (cabecera[i] == "Altitude") fila += std::to_string(std::lround(std::stod(v[i]) * 10)) + " ";
      }
      filas.push_back(fila);
    }
    return filas;
  };
  const std::vector<std::string> esperadas = Lee("ozi", wpt);
  ASSERT_EQ(esperadas.size(), 5u);
  ASSERT_NE(esperadas[0].find("2011/04/19 06:55:11"), std::string::npos) << esperadas[0];
  ASSERT_EQ(Peticion("D|" + wpt), "A|");
  ASSERT_NE(Set_De(wpt), nullptr);
  {
    guitest::DialogScript guion;
    guion.Type(kNavegador, kNombre, "ozi.gpx");
    principal_->Comando(407, DString());
    Settle();
  }
  EXPECT_EQ(Lee("gpx", carpeta + "ozi.gpx"), esperadas);
}


// Three waypoint files opened by "D|" and nothing edited: Save all (I|406)
// writes none of them and makes no .BAK. One edited by another program's "P|"
// (a waypoint moved): that file alone is written, its .BAK the original; a
// second press writes nothing and the .BAK still holds the original.
TEST_F(GuardaBalizas, SaveAllWritesOnlyTheFilesThatChanged) {
  const std::string carpeta = Carpeta("todas");
  std::vector<std::string> ficheros, textos;
  for (const char* nombre : {"a", "b", "c"}) {
    const std::string f = carpeta + nombre + ".gpx";
    std::ofstream(f) << "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"t\" "
                        "xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
                     << Wpt(40.2, -105.2, std::string(nombre) + "1") << Wpt(40.3, -105.3, std::string(nombre) + "2")
                     << "</gpx>\n";
    ficheros.push_back(f);
    textos.push_back(testenv::FileText(f));
    ASSERT_EQ(Peticion("D|" + f), "A|");
    ASSERT_NE(Set_De(f), nullptr);
  }
  // The files but the one edited (-1: none) as they were written, without a .BAK.
  auto Sin_Cambios = [&](int editado) {
    for (size_t i = 0; i < ficheros.size(); ++i) {
      if (static_cast<int>(i) == editado) continue;
      EXPECT_EQ(testenv::FileText(ficheros[i]), textos[i]) << ficheros[i];
      EXPECT_FALSE(fs::exists(ficheros[i] + ".BAK")) << ficheros[i];
    }
  };
  {
    guitest::DialogScript guion;  // no dialog
    EXPECT_EQ(Peticion("I|406"), "A|");
  }
  Sin_Cambios(-1);

  // Another program moves a waypoint of the current file.
  int editado = -1;
  for (size_t i = 0; i < ficheros.size(); ++i)
    if (visor_->Retorna_Balizas_Actual() == Set_De(ficheros[i])) editado = static_cast<int>(i);
  ASSERT_GE(editado, 0);
  const std::string nombre = fs::path(ficheros[static_cast<size_t>(editado)]).stem().string() + "1";
  ASSERT_EQ(Peticion("P|" + nombre + ",-105.25,40.25,1500"), "A|");
  for (int vez = 0; vez < 2; ++vez) {
    SCOPED_TRACE(vez);
    {
      guitest::DialogScript guion;
      EXPECT_EQ(Peticion("I|406"), "A|");
    }
    Sin_Cambios(editado);
    const std::string& f = ficheros[static_cast<size_t>(editado)];
    const std::string texto = testenv::FileText(f);
    EXPECT_NE(texto.find("lat=\"40.25000000\""), std::string::npos) << texto;
    EXPECT_EQ(testenv::FileText(f + ".BAK"), textos[static_cast<size_t>(editado)]);
    EXPECT_TRUE(testenv::GpxValido(f));
  }
}

// xmllint's canonical form of a file, the blanks between elements dropped.
std::string Canonica(const std::string& fichero) {
  std::string out;
  EXPECT_TRUE(guitest::RunCapture({"xmllint", "--noblanks", "--c14n", fichero}, out)) << fichero;
  return out;
}

// gpsbabel's GPX 1.1 of a file, its time of writing held still.
std::string Gpx_Gpsbabel(const std::string& fichero) {
  std::string out;
  EXPECT_TRUE(guitest::RunCapture({"env", "GPSBABEL_FREEZE_TIME=y", "gpsbabel", "-i", "gpx", "-f", fichero, "-o",
                                   "gpx,gpxver=1.1", "-F", "-"},
                                  out))
      << fichero;
  return out;
}

// The text with the first `de` replaced by `a`.
std::string Cambia(std::string texto, const std::string& de, const std::string& a) {
  const size_t p = texto.find(de);
  EXPECT_NE(p, std::string::npos) << de;
  if (p != std::string::npos) texto.replace(p, de.size(), a);
  return texto;
}

// A GPX 1.1 file with every element and attribute of the format (metadata with
// author, e-mail, copyright, licence and keywords; extensions of the file, its
// metadata, waypoints, route, route points, track, segment and points; magvar,
// geoidheight, src, type, fix, sat, the DOPs, ageofdgpsdata, dgpsid, route and
// track numbers, track point names and comments; several links to a waypoint,
// the second without a text), handed over by "D|". Saved onto itself by Save
// waypoints as... (407) without an edit, it reads back equal in gpsbabel and in
// xmllint's canonical form, and a second such save leaves the .BAK (the
// original) alone. One waypoint then moved by "P|" and renamed, Save all
// (I|406) writes it with every other field as it was, each link's text with
// its own address; only the metadata's time and bounds are the save's.
TEST_F(GuardaBalizas, AGpxWithEveryFieldKeepsThemSavedWithAndWithoutAnEdit) {
  if (!platform::ProgramInPath("xmllint")) MISSING_REFERENCE() << "xmllint is not installed";
  const std::string carpeta = Carpeta("campos"), fichero = carpeta + "all.gpx";
  fs::copy_file(testenv::FixtureDir() + "elements/gpx11_all_fields.gpx", fichero);
  const std::string original = testenv::FileText(fichero);
  const std::string babel = Gpx_Gpsbabel(fichero), canonica = Canonica(fichero);
  ASSERT_NE(babel.find("<ext:hr>96</ext:hr>"), std::string::npos) << babel;
  ASSERT_EQ(Peticion("D|" + fichero), "A|");
  TBalizas* set = Set_De(fichero);
  ASSERT_NE(set, nullptr);
  for (int vez = 0; vez < 2; ++vez) {
    guitest::DialogScript guion;
    guion.Act(kNavegador, guitest::ChooseRow("all.gpx"));
    principal_->Comando(407, DString());
    Settle();
  }
  EXPECT_EQ(Gpx_Gpsbabel(fichero), babel);
  EXPECT_EQ(Canonica(fichero), canonica);
  EXPECT_EQ(testenv::FileText(fichero + ".BAK"), original);
  EXPECT_TRUE(testenv::GpxValido(fichero));

  ASSERT_EQ(Peticion("P|Spring,-116.955,36.435,1300.5"), "A|");
  const int i = set->Busca_Baliza("Spring");
  ASSERT_GE(i, 0);
  set->Retorna_Baliza(i)->nombre = "Well";
  set->Retorna_Baliza(i)->Marca_Modificado();
  {
    guitest::DialogScript guion;
    EXPECT_EQ(Peticion("I|406"), "A|");
  }
  EXPECT_FALSE(set->Esta_Modificado());
  EXPECT_EQ(Gpx_Gpsbabel(fichero),
            Cambia(Cambia(babel, "<wpt lat=\"36.430000000\" lon=\"-116.950000000\">",
                          "<wpt lat=\"36.435000000\" lon=\"-116.955000000\">"),
                   "<name>Spring</name>", "<name>Well</name>"));
  // The first time is the metadata's.
  auto Sin_Hora_Ni_Limites = [](const std::string& t) {
    return std::regex_replace(std::regex_replace(t, std::regex("<bounds[^>]*></bounds>"), ""),
                              std::regex("<time>[^<]*</time>"), "", std::regex_constants::format_first_only);
  };
  const std::string guardada = Canonica(fichero);
  EXPECT_EQ(guardada.find("<time>2024-05-01T08:00:00Z</time>"), std::string::npos) << "the metadata's time as read";
  EXPECT_EQ(Sin_Hora_Ni_Limites(guardada),
            Sin_Hora_Ni_Limites(Cambia(Cambia(canonica, "<wpt lat=\"36.43\" lon=\"-116.95\">",
                                              "<wpt lat=\"36.43500000\" lon=\"-116.95500000\">"),
                                       "<name>Spring</name>", "<name>Well</name>")));
}

// The GPX file with every field, handed over by "D|", a waypoint renamed:
// Save all (502), its question answered Yes, writes the set into its file in
// place of its waypoints, and
// the file's route, track, header, metadata and extensions read back as they
// were in xmllint's canonical form, only the metadata's time and bounds being
// the save's. The file deleted meanwhile and another waypoint renamed, Save
// all writes it again whole, with the header (the namespaces its extensions
// name) as read: the same form, valid GPX. Save waypoints as... (407) onto a
// KML file that is there asks first, and No leaves it as it was.
TEST_F(GuardaBalizas, ASetSavedIntoItsGpxKeepsTheRestOfTheFileAndAFileNotItsOwnIsAskedFor) {
  if (!platform::ProgramInPath("xmllint")) MISSING_REFERENCE() << "xmllint is not installed";
  const std::string carpeta = Carpeta("resto"), fichero = carpeta + "all.gpx", kml = carpeta + "other.kml";
  fs::copy_file(testenv::FixtureDir() + "elements/gpx11_all_fields.gpx", fichero);
  std::ofstream(kml) << "<kml><Placemark/></kml>";
  const std::string canonica = Canonica(fichero);
  ASSERT_EQ(Peticion("D|" + fichero), "A|");
  TBalizas* set = Set_De(fichero);
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(set->Num_Balizas(), 4);
  const auto sin_hora_ni_limites = [](const std::string& t) {
    return std::regex_replace(std::regex_replace(t, std::regex("<bounds[^>]*></bounds>"), ""),
                              std::regex("<time>[^<]*</time>"), "", std::regex_constants::format_first_only);
  };
  std::string esperada = canonica;
  const auto renombra = [&](const char* de, const char* a) {
    const int i = set->Busca_Baliza(de);
    ASSERT_GE(i, 0) << de;
    set->Retorna_Baliza(i)->nombre = a;
    set->Retorna_Baliza(i)->Marca_Modificado();
    esperada = Cambia(esperada, std::string("<name>") + de + "</name>", std::string("<name>") + a + "</name>");
  };
  for (const bool borrado : {false, true}) {
    SCOPED_TRACE(borrado ? "the file deleted" : "the file there");
    if (borrado) fs::remove(fichero);
    renombra(borrado ? "Lake" : "Hut", borrado ? "Tarn" : "Cabin");
    {
      // Its question answered Yes; a file of several kinds asks for its name once.
      guitest::DialogScript guion;
      if (set->Pide_Nombre_Al_Guardar()) Propone(guion, "all");
      cajas_.textos.clear();
      principal_->Comando(502, DString());
      Settle();
    }
    EXPECT_EQ(cajas_.textos, std::vector<std::string>{fichero + " has been modified. Do you want to save the changes?"});
    EXPECT_FALSE(set->Esta_Modificado());
    EXPECT_EQ(sin_hora_ni_limites(Canonica(fichero)), sin_hora_ni_limites(esperada));
    EXPECT_TRUE(testenv::GpxValido(fichero));
  }

  {
    guitest::DialogScript guion;
    guion.Act(kNavegador, [&](platform::Dialog& d) {
      d.SetItemText(kNombre, kml);
      d.Press(platform::kIdOk);
    });
    guion.Press(kNavegador, "", platform::kIdCancel);
    cajas_ = {{}, {kNo}};
    principal_->Comando(407, DString());
    Settle();
  }
  ASSERT_EQ(cajas_.textos.size(), 1u);
  EXPECT_EQ(cajas_.textos[0], "other.kml already exists. Replace it?");
  EXPECT_EQ(testenv::FileText(kml), "<kml><Placemark/></kml>");
  EXPECT_STREQ(set->Nombre().Text(), fichero.c_str());
}

// The version a GPX file says, as xmllint reads it.
std::string Version_Gpx(const std::string& fichero) { return guitest::XPath(fichero, "string(/*/@version)"); }

// GPX 1.0 files (gpsbabel's of a flight's waypoints, route and tracks and of
// a grid's waypoints, and one with every field of the format, written by hand
// for this test, public domain), each handed over by "D|", a waypoint moved
// by "P|", the file written by Save all (502), then the set saved as another
// file by Save waypoints as... (407) and a route by Save route as... (866):
// every file written says GPX 1.0 and is valid against its schema, and the
// file with every field keeps each of them where it stood, only its time, its
// bounds and the moved waypoint being the save's. Before, the save wrote 1.1
// with 1.0's header elements left before the metadata.
TEST_F(GuardaBalizas, AGpx10StaysAValidGpx10ThroughEverySave) {
  REQUIRE_SHARED_TESTDATA();
  if (!platform::ProgramInPath("xmllint")) MISSING_REFERENCE() << "xmllint is not installed";
  const std::string carpeta = Carpeta("gpx10");
  int n = 0;
  for (const std::string& origen :
       {testenv::SharedTestdata() + "gpsbabel/igc1.gpx", testenv::SharedTestdata() + "gpsbabel/grid-utm~csv.gpx",
        testenv::FixtureDir() + "elements/gpx10_all_fields.gpx"}) {
    SCOPED_TRACE(origen);
    const std::string base = carpeta + "f" + std::to_string(n++), fichero = base + ".gpx";
    fs::copy_file(origen, fichero);
    ASSERT_TRUE(testenv::GpxValido(fichero));
    const std::string canonica = Canonica(fichero);
    ASSERT_EQ(Peticion("D|" + fichero), "A|");
    TBalizas* set = Set_De(fichero);
    ASSERT_NE(set, nullptr);
    const TBaliza* primera = set->Retorna_Baliza(0);
    ASSERT_EQ(Peticion("P|" + std::string(primera->nombre.Text()) + ",-116.955,36.435,1300.5"), "A|");
    {
      // Its question answered Yes; a file of several kinds asks for its name once.
      guitest::DialogScript guion;
      if (set->Pide_Nombre_Al_Guardar()) Propone(guion, fs::path(fichero).stem().string());
      principal_->Comando(502, DString());
      Settle();
    }
    ASSERT_EQ(cajas_.textos.size(), 1u);
    cajas_.textos.clear();
    EXPECT_FALSE(set->Esta_Modificado());
    EXPECT_EQ(Version_Gpx(fichero), "1.0");
    EXPECT_TRUE(testenv::GpxValido(fichero));
    if (n == 3) {
      // The header's time and bounds are the save's.
      auto Sin_Hora_Ni_Limites = [](const std::string& t) {
        return std::regex_replace(std::regex_replace(t, std::regex("<bounds[^>]*></bounds>"), ""),
                                  std::regex("<time>[^<]*</time>"), "", std::regex_constants::format_first_only);
      };
      const std::string guardada = Canonica(fichero);
      EXPECT_EQ(guardada.find("<time>2024-05-01T08:00:00Z</time>"), std::string::npos) << "the header's time as read";
      // Plain points are written in the program's digits, the same values.
      std::string esperada = canonica;
      for (const auto& [de, a] : std::vector<std::pair<std::string, std::string>>{
               {"<wpt lat=\"36.43\" lon=\"-116.95\">", "<wpt lat=\"36.43500000\" lon=\"-116.95500000\">"},
               {"<wpt lat=\"36.45\" lon=\"-116.93\">", "<wpt lat=\"36.45000000\" lon=\"-116.93000000\">"},
               {"<rtept lat=\"36.44\" lon=\"-116.94\">", "<rtept lat=\"36.44000000\" lon=\"-116.94000000\">"},
               {"<trkpt lat=\"36.44\" lon=\"-116.94\"><ele>1310</ele>",
                "<trkpt lat=\"36.440000\" lon=\"-116.940000\"><ele>1310.0</ele>"}})
        esperada = Cambia(esperada, de, a);
      EXPECT_EQ(Sin_Hora_Ni_Limites(guardada), Sin_Hora_Ni_Limites(esperada));
    }
    {
      guitest::DialogScript guion;
      guion.Act(kNavegador, [&](platform::Dialog& d) {
        d.SetItemText(kNombre, (base + "_como.gpx").c_str());
        d.Press(platform::kIdOk);
      });
      principal_->Comando(407, DString());
      Settle();
    }
    EXPECT_EQ(Version_Gpx(base + "_como.gpx"), "1.0");
    EXPECT_TRUE(testenv::GpxValido(base + "_como.gpx"));
    for (int i = 0; i < visor_->Coleccion_Rutas.Num_Rutas(); ++i) {
      TRuta* ruta = visor_->Coleccion_Rutas.Ruta(i);
      if (ruta->Comun_Propio() == nullptr || ruta->Comun_Propio()->Fichero() != fichero.c_str()) continue;
      guitest::DialogScript guion;
      guion.Act(kNavegador, [&](platform::Dialog& d) {
        d.SetItemText(kNombre, (base + "_ruta.gpx").c_str());
        d.Press(platform::kIdOk);
      });
      EXPECT_EQ(visor_->Accion_Elemento(866, ruta, 0), 1);
      EXPECT_EQ(Version_Gpx(base + "_ruta.gpx"), "1.0");
      EXPECT_TRUE(testenv::GpxValido(base + "_ruta.gpx"));
      break;
    }
    EXPECT_TRUE(cajas_.textos.empty()) << cajas_.textos.front();
  }
}

// A receiver's GPX file of metadata, waypoints (one without a symbol), a route whose
// points have none, an empty track ("ACTIVE LOG"), a track whose second
// segment is empty, and comments, spanning 30 N 20 W to 45.5 N 10.55 E; and a
// file whose waypoint's name holds a control character as a reference. Each
// handed over by "D|", a waypoint moved by "P|" and written by Save all (502):
// the empty track and segment, the comments and every symbol stay as they
// were (none added), the metadata's bounds hold every point (xmllint reads them), the
// name goes back as it came, and the first file is valid GPX 1.1. Before, the
// empty track and segment and the comments went, "Waypoint" was added as the
// symbol of each point, the bounds left points out and the name was "A?B".
TEST_F(GuardaBalizas, ASaveKeepsWhatTheFileHeldAndAddsNothing) {
  if (!platform::ProgramInPath("xmllint")) MISSING_REFERENCE() << "xmllint is not installed";
  const std::string carpeta = Carpeta("receptor"), fichero = carpeta + "log.gpx", control = carpeta + "control.gpx";
  std::ofstream(fichero) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- Logged on the hill -->\n"
                            "<gpx version=\"1.1\" creator=\"receiver\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
                            "  <metadata><name>Hill</name></metadata>\n"
                            "  <!-- waypoints first -->\n"
                            "  <wpt lat=\"45.5\" lon=\"10.5\"><name>North</name></wpt>\n"
                            "  <wpt lat=\"45.2\" lon=\"10.6\"><name>Plain</name><cmt>no symbol</cmt></wpt>\n"
                            "  <rte><name>Way</name><rtept lat=\"45.3\" lon=\"10.4\"><name>W1</name></rtept>"
                            "<rtept lat=\"45.4\" lon=\"10.45\"><name>W2</name></rtept></rte>\n"
                            "  <trk><name>ACTIVE LOG</name></trk>\n"
                            "  <trk><name>03-OCT-10</name><trkseg><trkpt lat=\"30.1\" lon=\"-20.2\"><ele>5</ele></trkpt>"
                            "<trkpt lat=\"30.2\" lon=\"-20.1\"/></trkseg><trkseg></trkseg></trk>\n"
                            "</gpx>\n";
  std::ofstream(control) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<gpx version=\"1.1\" creator=\"receiver\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
                            "  <wpt lat=\"45.5\" lon=\"10.5\"><name>A&#x1C;B</name></wpt>\n"
                            "  <wpt lat=\"45.2\" lon=\"10.6\"><name>Plain</name></wpt>\n</gpx>\n";
  ASSERT_TRUE(testenv::GpxValido(fichero));
  for (const std::string& f : {fichero, control}) {
    SCOPED_TRACE(f);
    ASSERT_EQ(Peticion("D|" + f), "A|");
    TBalizas* set = Set_De(f);
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(Peticion("P|Plain,10.55,45.25,100"), "A|");
    guitest::DialogScript guion;
    if (set->Pide_Nombre_Al_Guardar()) Propone(guion, fs::path(f).stem().string());
    principal_->Comando(502, DString());
    Settle();
    EXPECT_FALSE(set->Esta_Modificado());
  }
  const std::string texto = testenv::FileText(fichero);
  EXPECT_TRUE(testenv::GpxValido(fichero));
  EXPECT_NE(texto.find("<!-- Logged on the hill -->"), std::string::npos) << texto;
  EXPECT_LT(texto.find("<!-- waypoints first -->"), texto.find("<wpt ")) << texto;
  EXPECT_EQ(texto.find("<sym>"), std::string::npos) << texto;
  EXPECT_EQ(guitest::XPath(fichero, "count(/*/*[local-name()='trk'])"), "2");
  EXPECT_EQ(guitest::XPath(fichero, "string(/*/*[local-name()='trk'][1]/*[local-name()='name'])"), "ACTIVE LOG");
  EXPECT_EQ(guitest::XPath(fichero, "count(/*/*[local-name()='trk'][1]/*)"), "1");
  EXPECT_EQ(guitest::XPath(fichero, "count(/*/*[local-name()='trk'][2]/*[local-name()='trkseg'])"), "2");
  EXPECT_EQ(guitest::XPath(fichero, "count(/*/*[local-name()='trk'][2]/*[local-name()='trkseg'][2]/*)"), "0");
  const std::string limites = "/*/*[local-name()='metadata']/*[local-name()='bounds']/@";
  EXPECT_EQ(guitest::XPath(fichero, "number(" + limites + "maxlat)"), "45.5");
  EXPECT_EQ(guitest::XPath(fichero, "number(" + limites + "minlat)"), "30.1");
  EXPECT_EQ(guitest::XPath(fichero, "number(" + limites + "maxlon)"), "10.55");
  EXPECT_EQ(guitest::XPath(fichero, "number(" + limites + "minlon)"), "-20.2");
  const std::string escrito = testenv::FileText(control);
  EXPECT_NE(escrito.find("<name>A&#x1C;B</name>"), std::string::npos) << escrito;
  EXPECT_EQ(escrito.find("<sym>"), std::string::npos) << escrito;
}

// A route read from a GPX file of waypoints, routes and a track, a point of it
// deleted, saved by the route's Save (860): the browser proposes that file, and
// OK writes it whole (gpsbabel reads its waypoints, the other routes and the
// track as they were), the route keeping its name, with no route file made.
// Saved again, it asks nothing. Save all (502) of another route edited writes
// it into the same file, whose .BAK holds the save before; so does the
// file's track by its Save (752). Save as... another GPX file writes the
// route alone, which is then no longer the first file's. Before, the browser proposed a route or
// track file of its own (a GPX file was refused for the route).
TEST_F(GuardaBalizas, ARouteFromAGpxSavesBackIntoThatFileWhole) {
  const std::string carpeta = Carpeta("ruta_gpx"), fichero = carpeta + "tour.gpx";
  std::ofstream(fichero) << Cambia(Gpx_Rutas(), "</gpx>",
                                   Gpx_Track().substr(Gpx_Track().find("<trk>")));
  Lectura esperada = Lee_Gpsbabel(fichero);
  ASSERT_EQ(esperada.rutas, (std::vector<std::string>{"R0/36", "R1/36", "R2/36"}));
  ASSERT_EQ(esperada.puntos_track, 30);
  // The route files' folder is this test's: a route file made would be seen.
  struct Carpeta_Rutas {
    DString antes = Config().Directorios_Rutas.Get();
    explicit Carpeta_Rutas(const std::string& c) { Config().Directorios_Rutas.Set(c.c_str()); }
    ~Carpeta_Rutas() { Config().Directorios_Rutas.Set(antes.Text()); }
  } carpeta_rutas(carpeta);
  ASSERT_EQ(Peticion("D|" + fichero), "A|");
  ASSERT_EQ(visor_->Coleccion_Rutas.Num_Rutas(), 3);
  TRuta* r1 = visor_->Coleccion_Rutas.Ruta(1);
  TRuta* r2 = visor_->Coleccion_Rutas.Ruta(2);
  ASSERT_EQ(r1->Nombre(), DString("R1"));
  ASSERT_TRUE(visor_->Borra_Baliza(r1->Retorna_Baliza(5)));
  {
    guitest::DialogScript guion;
    Propone(guion, "tour");
    EXPECT_EQ(visor_->Accion_Elemento(860, r1, 0), 1);
  }
  EXPECT_TRUE(cajas_.textos.empty()) << cajas_.textos.front();
  esperada.rutas[1] = "R1/35";
  EXPECT_EQ(Lee_Gpsbabel(fichero), esperada);
  EXPECT_EQ(r1->Nombre(), DString("R1"));
  EXPECT_FALSE(r1->Esta_Modificado());
  EXPECT_FALSE(fs::exists(carpeta + "R1.rte"));

  ASSERT_TRUE(visor_->Borra_Baliza(r1->Retorna_Baliza(5)));
  {
    guitest::DialogScript guion;  // its file now: no dialog
    EXPECT_EQ(visor_->Accion_Elemento(860, r1, 0), 1);
  }
  const Lectura antes = esperada;
  esperada.rutas[1] = "R1/34";
  EXPECT_EQ(Lee_Gpsbabel(fichero), esperada);
  EXPECT_EQ(Lee_Gpsbabel(fichero + ".BAK"), antes);

  ASSERT_TRUE(visor_->Borra_Baliza(r2->Retorna_Baliza(0)));
  const Lectura antes_de_todo = esperada;
  {
    guitest::DialogScript guion;
    Propone(guion, "tour");
    principal_->Comando(502, DString());
    Settle();
  }
  esperada.rutas[2] = "R2/35";
  EXPECT_EQ(Lee_Gpsbabel(fichero), esperada);
  EXPECT_EQ(Lee_Gpsbabel(fichero + ".BAK"), antes_de_todo);
  EXPECT_FALSE(r2->Esta_Modificado());
  EXPECT_TRUE(testenv::GpxValido(fichero));

  // The file's track, a point moved, goes back into it the same way (Save track, 752).
  ASSERT_EQ(visor_->Coleccion_Tracks.Num_Tracks(), 1);
  TVolGPS* track = visor_->Coleccion_Tracks.Track(0);
  track->puntos[3].posicion.lat += 0.001;
  track->Marca_Modificado();
  {
    guitest::DialogScript guion;
    Propone(guion, "tour");
    EXPECT_EQ(visor_->Accion_Elemento(752, track, 0), 1);
  }
  EXPECT_EQ(Lee_Gpsbabel(fichero), esperada);
  const std::string guardado = testenv::FileText(fichero);
  EXPECT_NE(guardado.find("lat=\"40.210000\""), std::string::npos) << guardado;
  EXPECT_EQ(guardado.find("lat=\"40.209000\""), std::string::npos) << guardado;
  EXPECT_EQ(track->Nombre(), DString("Walk"));
  EXPECT_FALSE(track->Esta_Modificado());

  // Save as... (866) under another GPX name writes the route alone there, and
  // it is that file's from then on; the file it came from stays as it was.
  const std::string tour = testenv::FileText(fichero);
  {
    guitest::DialogScript guion;
    guion.Act(kNavegador, [&](platform::Dialog& d) {
      d.SetItemText(kNombre, "alone");
      d.Press(platform::kIdOk);
    });
    EXPECT_EQ(visor_->Accion_Elemento(866, r1, 0), 1);
  }
  const Lectura sola = Lee_Gpsbabel(carpeta + "alone.gpx");
  EXPECT_EQ(sola.rutas, std::vector<std::string>{"R1/34"});
  EXPECT_TRUE(sola.balizas.empty());
  EXPECT_EQ(sola.puntos_track, 0);
  EXPECT_TRUE(testenv::GpxValido(carpeta + "alone.gpx"));
  EXPECT_EQ(testenv::FileText(fichero), tour);
  DString propuesto;
  EXPECT_STREQ(r1->Retorna_Fichero_Guardar(propuesto).Text(), (carpeta + "alone.gpx").c_str());
  // Without that route the file's waypoints cannot write it whole: their save
  // proposes a new name beside it (cancelled here), and it stays as it was.
  ASSERT_EQ(Peticion("M|ADDED,c,-105.3,40.3,10"), "A|");
  {
    guitest::DialogScript guion;
    Propone(guion, "tour-1", platform::kIdCancel);
    principal_->Comando(406, DString());
    Settle();
  }
  EXPECT_EQ(testenv::FileText(fichero), tour);
}

// The name of the first track gpsbabel reads in a GPX file.
std::string Nombre_Track_Gpsbabel(const std::string& fichero) {
  std::string gpx;
  EXPECT_TRUE(guitest::RunCapture({"gpsbabel", "-i", "gpx", "-f", fichero, "-o", "gpx", "-F", "-"}, gpx)) << fichero;
  const size_t trk = gpx.find("<trk>"), a = gpx.find("<name>", trk), b = gpx.find("</name>", a);
  return trk == std::string::npos || b == std::string::npos ? std::string() : gpx.substr(a + 6, b - a - 6);
}

// A route's and a track's names are their own: Save route as... (866) and Save
// track as... (753) into a GPX file of another name, typed whole in the
// browser's Name box, write each alone there under the name it had, which it
// keeps; a later Save (860) asks nothing and goes back into that file.
TEST_F(GuardaBalizas, SaveAsAnotherGpxKeepsTheRoutesAndTracksOwnNames) {
  const std::string carpeta = Carpeta("guarda_como"), fichero = carpeta + "tour.gpx";
  std::ofstream(fichero) << Cambia(Gpx_Rutas(), "</gpx>", Gpx_Track().substr(Gpx_Track().find("<trk>")));
  ASSERT_EQ(Peticion("D|" + fichero), "A|");
  ASSERT_EQ(visor_->Coleccion_Rutas.Num_Rutas(), 3);
  ASSERT_EQ(visor_->Coleccion_Tracks.Num_Tracks(), 1);
  TRuta* ruta = visor_->Coleccion_Rutas.Ruta(1);
  TVolGPS* track = visor_->Coleccion_Tracks.Track(0);
  const std::string tour = testenv::FileText(fichero);
  auto guarda_como = [&](int id, TElementoGPS* e, const std::string& destino) {
    guitest::DialogScript guion;
    guion.Act(kNavegador, [&](platform::Dialog& d) {
      d.SetItemText(kNombre, destino.c_str());
      d.Press(platform::kIdOk);
    });
    EXPECT_EQ(visor_->Accion_Elemento(id, e, 0), 1);
    EXPECT_TRUE(cajas_.textos.empty()) << cajas_.textos.front();
  };

  guarda_como(866, ruta, carpeta + "nueva.gpx");
  EXPECT_EQ(Lee_Gpsbabel(carpeta + "nueva.gpx").rutas, std::vector<std::string>{"R1/36"});
  EXPECT_EQ(ruta->Nombre(), DString("R1"));
  EXPECT_FALSE(ruta->Esta_Modificado());
  ASSERT_TRUE(visor_->Borra_Baliza(ruta->Retorna_Baliza(0)));
  {
    guitest::DialogScript guion;  // its file now: no dialog
    EXPECT_EQ(visor_->Accion_Elemento(860, ruta, 0), 1);
  }
  EXPECT_EQ(Lee_Gpsbabel(carpeta + "nueva.gpx").rutas, std::vector<std::string>{"R1/35"});
  EXPECT_TRUE(testenv::GpxValido(carpeta + "nueva.gpx"));
  EXPECT_EQ(ruta->Nombre(), DString("R1"));

  guarda_como(753, track, carpeta + "paseo.gpx");
  const Lectura paseo = Lee_Gpsbabel(carpeta + "paseo.gpx");
  EXPECT_EQ(paseo.puntos_track, 30);
  EXPECT_TRUE(paseo.rutas.empty());
  EXPECT_EQ(Nombre_Track_Gpsbabel(carpeta + "paseo.gpx"), "Walk");
  EXPECT_TRUE(testenv::GpxValido(carpeta + "paseo.gpx"));
  EXPECT_EQ(track->Nombre(), DString("Walk"));
  EXPECT_EQ(testenv::FileText(fichero), tour);
}

// Without an elevation model, route points made by taps have no altitude: in
// a new route (803, two taps) saved as a GPX file by Save route as... (866),
// and added by a tap to a route of the user's GPX file (its Edit, 850) saved
// by Save all (502). Neither file holds an "ele"; both are valid GPX.
TEST_F(GuardaBalizas, RoutePointsMadeByTapsAreSavedWithoutAnAltitude) {
  const std::string carpeta = Carpeta("ruta_tocada"), fichero = carpeta + "tour.gpx";
  std::ofstream(fichero) << Gpx_Rutas();
  auto toca = [&](int x, int y) {
    const platform::Point p = windows_.ClientToScreen(principal_->Mapa().Ventana(), {x, y});
    windows_.InjectStylus(platform::InputKind::kStylusDown, p.x, p.y);
    windows_.InjectStylus(platform::InputKind::kStylusUp, p.x, p.y);
    Settle();
  };
  principal_->Comando(803, DString());
  Settle();
  ASSERT_EQ(visor_->Coleccion_Rutas.Num_Rutas(), 1);
  TRuta* nueva = visor_->Coleccion_Rutas.Ruta(0);
  toca(200, 200);
  toca(260, 240);
  ASSERT_EQ(nueva->Num_Balizas(), 2);
  {
    guitest::DialogScript guion;
    guion.Act(kNavegador, [&](platform::Dialog& d) {
      d.SetItemText(kNombre, (carpeta + "nueva.gpx").c_str());
      d.Press(platform::kIdOk);
    });
    EXPECT_EQ(visor_->Accion_Elemento(866, nueva, 0), 1);
  }
  visor_->Termina_Edicion_Puntos();

  ASSERT_EQ(Peticion("D|" + fichero), "A|");
  ASSERT_EQ(visor_->Coleccion_Rutas.Num_Rutas(), 4);
  TRuta* r1 = visor_->Coleccion_Rutas.Ruta(2);
  ASSERT_EQ(r1->Nombre(), DString("R1"));
  EXPECT_EQ(visor_->Accion_Elemento(850, r1, 0), 1);
  toca(220, 180);
  ASSERT_EQ(r1->Num_Balizas(), 37);
  {
    guitest::DialogScript guion;
    Propone(guion, "tour");
    principal_->Comando(502, DString());
    Settle();
  }
  for (const std::string& f : {carpeta + "nueva.gpx", fichero}) {
    SCOPED_TRACE(f);
    EXPECT_TRUE(testenv::GpxValido(f));
    EXPECT_EQ(guitest::XPath(f, "count(//*[local-name()='rtept'])"), f == fichero ? "109" : "2");
    EXPECT_EQ(guitest::XPath(f, "count(//*[local-name()='ele'])"), "0");
  }
}

// A GPX 1.1 file of one track of 40 points written by another program with
// 7 to 9 decimals and altitudes to the centimetre, a point of it with an
// extension (kept as read) and the others plain.
std::string Gpx_Track_Fino() {
  std::string t = "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"logger\" "
                  "xmlns=\"http://www.topografix.com/GPX/1/1\" xmlns:ext=\"http://example.org/ext/1\">\n"
                  "<trk><name>fine</name><trkseg>\n";
  char linea[256];
  for (int i = 0; i < 40; ++i) {
    const int decimales = 7 + i % 3;
    std::snprintf(linea, sizeof linea,
                  "<trkpt lat=\"%.*f\" lon=\"%.*f\"><ele>%.2f</ele><time>2024-05-01T10:%02d:00Z</time>%s</trkpt>\n",
                  decimales, 36.123456789 + i * 0.000123457, decimales, -116.987654321 + i * 0.000098765,
                  1234.56 + i * 0.37, i, i == 5 ? "<extensions><ext:hr>96</ext:hr></extensions>" : "");
    t += linea;
  }
  return t + "</trkseg></trk>\n</gpx>\n";
}

// A track of finer positions than a millionth of a degree, renamed by the
// track's menu (759, which writes it under the new name), then one point moved
// and saved by the track's Save (752): gpsbabel reads every other point of the
// saved file as it read the original (its positions to 9 decimals, its
// altitudes), the track's name and the moved point being the only change.
// Before, every plain point was written with 6 decimals.
TEST_F(GuardaBalizas, ATrackRenamedOrEditedKeepsEveryOtherPointsDigits) {
  const std::string carpeta = Carpeta("fino"), fichero = carpeta + "fine.gpx", nuevo = carpeta + "walk.gpx";
  std::ofstream(fichero) << Gpx_Track_Fino();
  const std::string babel = Gpx_Gpsbabel(fichero);
  ASSERT_NE(babel.find("lat=\"36.123703703\""), std::string::npos) << babel;
  ASSERT_EQ(Peticion("D|" + fichero), "A|");
  ASSERT_EQ(visor_->Coleccion_Tracks.Num_Tracks(), 1);
  TVolGPS* track = visor_->Coleccion_Tracks.Track(0);
  {
    guitest::DialogScript guion;
    guion.Act(125, [](platform::Dialog& d) {
      d.SetItemText(1038, "walk.gpx");
      d.Press(platform::kIdOk);
    });
    EXPECT_EQ(visor_->Accion_Elemento(759, track, 0), 1);
  }
  ASSERT_TRUE(fs::exists(nuevo));
  const std::string renombrado = Cambia(babel, "<name>fine</name>", "<name>walk</name>");
  EXPECT_EQ(Gpx_Gpsbabel(nuevo), renombrado);

  // The track as gpsbabel reads it (the header is the save's once the content changed).
  const auto Track = [](const std::string& gpx) { return gpx.substr(std::min(gpx.find("<trk>"), gpx.size())); };
  const std::string antes = Track(Gpx_Gpsbabel(nuevo));
  track->puntos[20].posicion.lat += 0.001;
  track->Marca_Modificado();
  {
    guitest::DialogScript guion;  // its own file: no dialog
    EXPECT_EQ(visor_->Accion_Elemento(752, track, 0), 1);
  }
  EXPECT_FALSE(track->Esta_Modificado());
  const std::string movido = Track(Gpx_Gpsbabel(nuevo));
  const std::regex punto20("<trkpt lat=\"[^\"]*\" lon=\"[^\"]*\">(\\s*<ele>[^<]*</ele>\\s*<time>2024-05-01T10:20:00Z)");
  EXPECT_EQ(std::regex_replace(movido, punto20, "P20$1"), std::regex_replace(antes, punto20, "P20$1"));
  EXPECT_NE(movido, antes);
  EXPECT_TRUE(testenv::GpxValido(nuevo));
}

// A track read from a GPX file of waypoints, routes and a track, the working
// folder one holding the user's own file named like the track. Rename (759)
// renames the track inside its file, written back whole as the track's Save
// writes it (the browser proposes the file); Delete the track's file (758)
// asks whether to close the track, the file holding other elements and being
// kept, and a Yes closes the track alone. Neither writes nor deletes anything
// in the working folder. Before, the rename wrote the track there under the
// new name and deleted the user's "Walk", and the deletion deleted it too.
TEST_F(GuardaBalizas, ATrackOfAGpxOfSeveralKindsIsRenamedOrClosedInsideItsFile) {
  struct Caso {
    int comando;
    const char* carpeta;
    const char* rutas;  // its routes' names begin so: those of the case before stay open
    int tracks;         // the tracks it adds to those open
  };
  for (const Caso& c : {Caso{758, "borra_comun", "B", 0}, Caso{759, "renombra_comun", "N", 1}}) {
    SCOPED_TRACE(c.comando);
    const std::string carpeta = Carpeta(c.carpeta), fichero = carpeta + "tour.gpx";
    const std::string trabajo = Carpeta((std::string(c.carpeta) + "_trabajo").c_str());
    std::ofstream(fichero) << std::regex_replace(
        Cambia(Gpx_Rutas(), "</gpx>", Gpx_Track().substr(Gpx_Track().find("<trk>"))), std::regex("<name>R"),
        std::string("<name>") + c.rutas);
    std::ofstream(trabajo + "Walk") << "the user's own\n";
    const std::string original = testenv::FileText(fichero);
    const Lectura esperada = Lee_Gpsbabel(fichero);
    testenv::WorkingFolder en(trabajo);
    const int antes = visor_->Coleccion_Tracks.Num_Tracks();
    ASSERT_EQ(Peticion("D|" + fichero), "A|");
    ASSERT_EQ(visor_->Coleccion_Tracks.Num_Tracks(), antes + 1);
    TVolGPS* track = visor_->Coleccion_Tracks.Track(antes);
    ASSERT_EQ(track->Nombre(), DString("Walk"));
    cajas_ = {};
    {
      guitest::DialogScript guion;
      if (c.comando == 759) {
        guion.Act(125, [](platform::Dialog& d) {
          d.SetItemText(1038, "Hike 2.5");
          d.Press(platform::kIdOk);
        });
        Propone(guion, "tour");
      }
      EXPECT_EQ(visor_->Accion_Elemento(c.comando, track, 0), 1);
    }
    EXPECT_EQ(testenv::FileText(trabajo + "Walk"), "the user's own\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(trabajo), fs::directory_iterator()), 1)
        << "nothing written in the working folder";
    EXPECT_EQ(Lee_Gpsbabel(fichero), esperada);
    EXPECT_EQ(visor_->Coleccion_Tracks.Num_Tracks(), antes + c.tracks);
    if (c.comando == 759) {
      EXPECT_TRUE(cajas_.textos.empty()) << cajas_.textos.front();
      EXPECT_EQ(track->Nombre(), DString("Hike 2.5"));
      const std::string babel = Gpx_Gpsbabel(fichero);
      EXPECT_NE(babel.find("<name>Hike 2.5</name>"), std::string::npos) << babel;
      EXPECT_EQ(babel.find("<name>Walk</name>"), std::string::npos) << babel;
    } else {
      EXPECT_EQ(testenv::FileText(fichero), original);
      EXPECT_EQ(cajas_.textos,
                std::vector<std::string>{"tour.gpx holds other waypoints, routes or tracks and is kept. Close the track?"});
    }
  }
}

}  // namespace

// The session ends under the program (what a termination signal and the
// display's loss both run) with edits in a GPX file of waypoints, routes and
// an empty track: a waypoint added, a route point deleted. The user's file stays as it was, the
// copies name it, and the workspace is written as at an exit, listing the
// file. At the next start the workspace opens the file as it is and the offer
// names the file and the route; a question ended unanswered
// (the session ending again) keeps it for the start after. There, Yes puts
// the edits back in the user's file's place, its other routes opened with it,
// the route by its name; Save waypoints (406) asks for the file, proposing the
// user's own, and writes it whole (gpsbabel), valid GPX 1.0 as it was, the
// route's points without a symbol added, the empty track kept; the set and the route, both in the
// file as they stand, are saved and their copies go. Save all (502) then asks
// nothing, and the next end keeps no copy.
TEST_F(GuardaBalizas, ARecoveredEditGoesBackIntoTheUsersFile) {
  const std::string fichero = Carpeta("recuperado") + "tour.gpx";
  std::ofstream(fichero) << Cambia(Gpx_Rutas(), "</gpx>", "<trk><name>ACTIVE LOG</name></trk>\n</gpx>");
  const std::string original = testenv::FileText(fichero);
  Lectura esperada = Lee_Gpsbabel(fichero);
  ASSERT_EQ(esperada.rutas, (std::vector<std::string>{"R0/36", "R1/36", "R2/36"}));
  const std::string carpeta = TRecuperacion::Carpeta();
  fs::remove_all(carpeta);
  const DString espacio = Ruta_Espacio_Trabajo_Automatico();
  fs::remove(espacio.Text());
  Config().Cargar_Ultimos_Objetos.Set(true);

  ASSERT_EQ(Peticion("D|" + fichero), "A|");
  ASSERT_EQ(Peticion("M|ADDED,c,-105.3,40.3,10"), "A|");
  TRuta* r1 = visor_->Coleccion_Rutas.Ruta(1);
  ASSERT_EQ(r1->Nombre(), DString("R1"));
  ASSERT_TRUE(visor_->Borra_Baliza(r1->Retorna_Baliza(5)));
  visor_->Termina_Sesion();
  EXPECT_EQ(testenv::FileText(fichero), original);
  const std::string perfil = testenv::FileText(espacio.Text());
  EXPECT_NE(perfil.find(Mapa_Ejemplo()), std::string::npos) << perfil;
  EXPECT_NE(perfil.find(fichero), std::string::npos) << perfil;

  // Cancel: what a question ended by the session's end answers.
  ASSERT_NO_FATAL_FAILURE(Arranca_De_Nuevo({platform::kIdCancel}));
  ASSERT_EQ(cajas_.textos.size(), 1u);
  const std::string oferta = cajas_.textos[0];
  EXPECT_NE(oferta.find("\ntour.gpx\ntour.gpx: R1\n"), std::string::npos) << oferta;
  EXPECT_EQ(oferta.find(LanguageText("ZarerADE", 207).Text()), std::string::npos) << oferta;
  // The workspace brought the user's file back as it is, unedited.
  ASSERT_EQ(visor_->Coleccion_Rutas.Num_Rutas(), 3);
  EXPECT_EQ(visor_->Coleccion_Rutas.Ruta(1)->Num_Balizas(), 36);
  ASSERT_NE(Set_De(fichero), nullptr);
  EXPECT_FALSE(Set_De(fichero)->Esta_Modificado());

  ASSERT_NO_FATAL_FAILURE(Arranca_De_Nuevo({platform::kIdYes}));
  ASSERT_EQ(cajas_.textos.size(), 1u) << "not offered again";
  EXPECT_EQ(cajas_.textos[0], oferta);
  EXPECT_TRUE(TRecuperacion().Pendientes().empty());
  TBalizas* set = Set_De(fichero);
  ASSERT_NE(set, nullptr);
  EXPECT_TRUE(set->Esta_Modificado());
  EXPECT_EQ(set->Num_Balizas(), 12);
  ASSERT_EQ(visor_->Coleccion_Rutas.Num_Rutas(), 3);
  std::vector<std::string> rutas;
  for (int i = 0; i < 3; ++i) {
    TRuta* r = visor_->Coleccion_Rutas.Ruta(i);
    rutas.push_back(std::string(r->Nombre().Text()) + "/" + std::to_string(r->Num_Balizas()));
  }
  std::sort(rutas.begin(), rutas.end());
  EXPECT_EQ(rutas, (std::vector<std::string>{"R0/36", "R1/35", "R2/36"}));
  const std::vector<std::string> copias = {carpeta + "tour.gpx", carpeta + "R1.rte"};
  for (const std::string& c : copias) EXPECT_TRUE(fs::exists(c)) << c;

  {
    guitest::DialogScript guion;
    Propone(guion, "tour");
    cajas_.textos.clear();
    principal_->Comando(406, DString());
    Settle();
  }
  EXPECT_TRUE(cajas_.textos.empty()) << cajas_.textos.front();
  esperada.balizas.push_back("ADDED");
  esperada.rutas[1] = "R1/35";
  EXPECT_EQ(Lee_Gpsbabel(fichero), esperada);
  EXPECT_FALSE(set->Esta_Modificado());
  EXPECT_TRUE(testenv::GpxValido(fichero));
  EXPECT_EQ(Version_Gpx(fichero), "1.0");
  EXPECT_EQ(guitest::XPath(fichero, "count(//*[local-name()='rtept']/*[local-name()='sym'])"), "0");
  EXPECT_EQ(guitest::XPath(fichero, "string(//*[local-name()='trk']/*[local-name()='name'])"), "ACTIVE LOG");
  // The file holds the route as it stands too: it is saved, its copy goes.
  TRuta* recuperada = nullptr;
  for (int i = 0; i < visor_->Coleccion_Rutas.Num_Rutas(); ++i)
    if (visor_->Coleccion_Rutas.Ruta(i)->Nombre() == "R1") recuperada = visor_->Coleccion_Rutas.Ruta(i);
  ASSERT_NE(recuperada, nullptr);
  EXPECT_FALSE(recuperada->Esta_Modificado());
  for (const std::string& c : copias) EXPECT_FALSE(fs::exists(c)) << c;
  EXPECT_FALSE(fs::exists(copias[0] + ".BAK"));

  // Save all asks for nothing: all was saved.
  {
    guitest::DialogScript guion;  // no browser
    principal_->Comando(502, DString());
    Settle();
  }
  EXPECT_EQ(Lee_Gpsbabel(fichero), esperada);
  // Another end keeps no copy.
  visor_->Termina_Sesion();
  EXPECT_TRUE(TRecuperacion().Pendientes().empty());
}

// A GPX 1.1 file of one track whose points hold more than the track's copy
// keeps: positions of 9 decimals, altitudes of 3, times of milliseconds, the
// satellites, the DOP and a heart rate extension, and metadata. Opened by
// "D|", a point deleted and another moved, the session ends under the
// program; at the next start (the workspace bringing the file back, or not)
// Yes recovers the edit from its .trk copy and Save all (502), its questions
// answered Yes (the file may have changed since, so writing over it asks) and
// the user's own file taken, writes it there: xmllint's canonical form is the file's less the deleted
// point, the moved one's place the edit's (its other fields kept), only the
// metadata's time and bounds the save's; the file is valid GPX 1.1. Before,
// the points came back with one decimal of altitude, whole seconds and
// neither their satellites, DOP nor extensions, and the file brought back by
// the workspace lost its metadata.
TEST_F(GuardaBalizas, ARecoveredTrackGoesBackIntoTheUsersGpxWithEveryField) {
  if (!platform::ProgramInPath("xmllint")) MISSING_REFERENCE() << "xmllint is not installed";
  std::string gpx = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"logger\" "
                    "xmlns=\"http://www.topografix.com/GPX/1/1\" "
                    "xmlns:gpxtpx=\"http://www.garmin.com/xmlschemas/TrackPointExtension/v1\" "
                    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                    "xsi:schemaLocation=\"http://www.topografix.com/GPX/1/1 http://www.topografix.com/GPX/1/1/gpx.xsd\">\n"
                    "<metadata><name>Morning</name><time>2024-05-01T08:00:00Z</time></metadata>\n"
                    "<trk><name>walk</name><trkseg>\n";
  std::vector<std::string> puntos;
  for (int i = 0; i < 12; ++i) {
    char p[512];
    std::snprintf(p, sizeof p,
                  "<trkpt lat=\"46.51%07d\" lon=\"7.62%07d\"><ele>%d.%03d</ele>"
                  "<time>2024-05-01T10:00:%02d.%03dZ</time><sat>%d</sat><hdop>0.%d</hdop><extensions>"
                  "<gpxtpx:TrackPointExtension><gpxtpx:hr>%d</gpxtpx:hr></gpxtpx:TrackPointExtension>"
                  "</extensions></trkpt>\n",
                  1234567 + i * 3001, 7654321 + i * 2003, 1500 + i, 457 + i * 11, 2 * i, 250 + i, 5 + i % 4, 1 + i % 9,
                  90 + i);
    puntos.push_back(p);
    gpx += p;
  }
  gpx += "</trkseg></trk>\n</gpx>\n";
  // What the save should write: the file without point 4, point 8 moved.
  std::string esperado = Cambia(gpx, puntos[4], "");
  esperado = std::regex_replace(esperado, std::regex("<trkpt lat=\"46.51[0-9]*\" lon=\"7.62[0-9]*\"><ele>1508"),
                                "<trkpt lat=\"46.600000\" lon=\"7.700000\"><ele>1508");
  const auto sin_hora_ni_limites = [](const std::string& t) {
    return std::regex_replace(std::regex_replace(t, std::regex("<bounds[^>]*></bounds>"), ""),
                              std::regex("<time>[^<]*</time>"), "", std::regex_constants::format_first_only);
  };
  for (const bool espacio : {true, false}) {
    SCOPED_TRACE(espacio ? "the workspace opens the file" : "the file is not open");
    const std::string carpeta = Carpeta("track_recuperado"), fichero = carpeta + "walk.gpx";
    std::ofstream(fichero) << gpx;
    std::ofstream(carpeta + "esperado.gpx") << esperado;
    fs::remove_all(TRecuperacion::Carpeta());
    fs::remove(Ruta_Espacio_Trabajo_Automatico().Text());
    Config().Cargar_Ultimos_Objetos.Set(espacio);
    ASSERT_EQ(Peticion("D|" + fichero), "A|");
    ASSERT_EQ(visor_->Coleccion_Tracks.Num_Tracks(), 1);
    TVolGPS* track = visor_->Coleccion_Tracks.Track(0);
    ASSERT_EQ(track->Num_Puntos(), 12);
    ASSERT_TRUE(track->Quita_Punto(4));
    TPuntoCoord movido = track->puntos[7].posicion;
    movido.lat = 46.6;
    movido.lon = 7.7;
    movido.Cambia_Datum(0, -1);
    ASSERT_TRUE(track->Mueve_Punto(7, movido));
    visor_->Termina_Sesion();
    EXPECT_EQ(testenv::FileText(fichero), gpx);

    ASSERT_NO_FATAL_FAILURE(Arranca_De_Nuevo({platform::kIdYes}));
    ASSERT_EQ(visor_->Coleccion_Tracks.Num_Tracks(), 1);
    EXPECT_EQ(visor_->Coleccion_Tracks.Track(0)->Num_Puntos(), 11);
    {
      guitest::DialogScript guion;
      Propone(guion, "walk");
      cajas_.textos.clear();
      principal_->Comando(502, DString());
      Settle();
    }
    EXPECT_EQ(cajas_.textos, (std::vector<std::string>{fichero + " has been modified. Do you want to save the changes?",
                                                        "walk.gpx already exists. Replace it?"}));
    EXPECT_FALSE(visor_->Coleccion_Tracks.Track(0)->Esta_Modificado());
    EXPECT_EQ(sin_hora_ni_limites(Canonica(fichero)), sin_hora_ni_limites(Canonica(carpeta + "esperado.gpx")));
    EXPECT_TRUE(testenv::GpxValido(fichero));
    EXPECT_EQ(Version_Gpx(fichero), "1.1");
    visor_->Cierra(false);
  }
}

// A GPX file of waypoints, routes and a track opened by "D|", a waypoint
// file of its own beside it; the exit (506) writes the workspace, which lists
// the GPX file once; the next start opens it again with all it holds (its set,
// its three routes, its track), each once, and the other file. Before, the
// workspace left the GPX file out and the next start showed none of it.
TEST_F(GuardaBalizas, AGpxOfSeveralKindsComesBackOnceAtTheNextStart) {
  const std::string carpeta = Carpeta("espacio"), fichero = carpeta + "tour.gpx", solo = carpeta + "solo.gpx";
  std::ofstream(fichero) << Cambia(Gpx_Rutas(), "</gpx>", Gpx_Track().substr(Gpx_Track().find("<trk>")));
  std::ofstream(solo) << "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"t\" "
                         "xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
                      << Wpt(40.2, -105.2, "Alone") << "</gpx>\n";
  const DString espacio = Ruta_Espacio_Trabajo_Automatico();
  fs::remove(espacio.Text());
  fs::remove_all(TRecuperacion::Carpeta());  // no copies of another test offered
  Config().Cargar_Ultimos_Objetos.Set(true);
  ASSERT_EQ(Peticion("D|" + fichero), "A|");
  ASSERT_EQ(Peticion("D|" + solo), "A|");
  ASSERT_EQ(visor_->Coleccion_Rutas.Num_Rutas(), 3);
  principal_->Comando(506, DString());  // the exit
  Settle();
  EXPECT_TRUE(cajas_.textos.empty()) << cajas_.textos.front();
  const std::string perfil = testenv::FileText(espacio.Text());
  size_t veces = 0;
  for (size_t p = perfil.find(fichero); p != std::string::npos; p = perfil.find(fichero, p + 1)) ++veces;
  EXPECT_EQ(veces, 1u) << perfil;

  ASSERT_NO_FATAL_FAILURE(Arranca_De_Nuevo({}));
  EXPECT_TRUE(cajas_.textos.empty()) << cajas_.textos.front();
  ASSERT_NE(Set_De(fichero), nullptr);
  EXPECT_EQ(Set_De(fichero)->Num_Balizas(), 11);
  ASSERT_NE(Set_De(solo), nullptr);
  std::vector<std::string> rutas;
  for (int i = 0; i < visor_->Coleccion_Rutas.Num_Rutas(); ++i)
    rutas.push_back(visor_->Coleccion_Rutas.Ruta(i)->Nombre().Text());
  EXPECT_EQ(rutas, (std::vector<std::string>{"R0", "R1", "R2"}));
  ASSERT_EQ(visor_->Coleccion_Tracks.Num_Tracks(), 1);
  EXPECT_EQ(visor_->Coleccion_Tracks.Track(0)->Num_Puntos(), 30);
  // They are the file's together: a route's save proposes it.
  DString propuesto;
  EXPECT_STREQ(visor_->Coleccion_Rutas.Ruta(1)->Retorna_Fichero_Guardar(propuesto).Text(), fichero.c_str());
}

// The disk fills while a waypoint file is saved (a file size limit cuts the
// write short, as a full disk does): the box names the file and says why in
// the system's words, as the live track's box does; the file stays as it was.
TEST_F(GuardaBalizas, AWaypointSaveOnAFullDiskSaysWhy) {
  const std::string fichero = Carpeta("lleno") + "lleno.gpx";
  {
    std::ofstream f(fichero);
    f << "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"t\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n";
    for (int i = 0; i < 200; ++i) f << Wpt(40.0 + i * 0.001, -105.0, "W" + std::to_string(i));
    f << "</gpx>\n";
  }
  const std::string original = testenv::FileText(fichero);
  ASSERT_EQ(Peticion("D|" + fichero), "A|");
  ASSERT_EQ(Peticion("M|ADDED,c,-105.3,40.3,10"), "A|");
  {
    testenv::FileSizeLimit lleno(original.size() / 4);
    principal_->Comando(406, DString());
    Settle();
  }
  ASSERT_EQ(cajas_.textos.size(), 1u);
  EXPECT_NE(cajas_.textos[0].find(fichero), std::string::npos) << cajas_.textos[0];
  EXPECT_NE(cajas_.textos[0].find(": File too large"), std::string::npos) << cajas_.textos[0];
  EXPECT_EQ(testenv::FileText(fichero), original);
  EXPECT_TRUE(Set_De(fichero)->Esta_Modificado());
}
