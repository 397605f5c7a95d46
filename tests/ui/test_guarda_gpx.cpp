// GPX saves as the user meets them on large and small files: every GPX file
// the tests hold (tests/data and the shared test files), handed over by "D|"
// and saved into itself without an edit and with every element of it edited,
// gives the bytes recorded in tests/data/elements/gpx_guardado.md5 (the moment
// of writing put aside; that file says where they came from); a save adds
// nothing the file did not hold; a long track's save shows its progress and hears Cancel, which
// leaves the user's file as it was with no temporary beside it; a save that
// cannot write says why, naming the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/temps.h"
#include "elements/balizas.h"
#include "elements/fichero_comun.h"
#include "elements/gpx_kml.h"
#include "elements/ruta.h"
#include "live/proceso_lento.h"
#include "services/idioma.h"
#include "services/md5.h"
#include "tests/common/dialog_script.h"
#include "tests/common/file_size_limit.h"
#include "tests/common/gpx_schema.h"
#include "tests/common/test_env.h"
#include "tests/common/wait.h"
#include "tests/platform/xvfb.h"
#include "tests/ui/ventana_principal_prueba.h"
#include "tests/ui/xpath.h"
#include "tracks/vol_gps.h"

namespace {

namespace fs = std::filesystem;

// Every GPX file under tests/data and the shared test files, relative to the
// source folder, in order.
std::vector<std::string> Ficheros_Gpx_Pruebas() {
  std::vector<std::string> out;
  const fs::path raiz(testenv::SourceDir());
  for (const char* carpeta : {"tests/data", "tests/testdata"}) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(raiz / carpeta, ec), fin; !ec && it != fin; it.increment(ec))
      if (it->is_regular_file() && it->path().extension() == ".gpx") out.push_back(fs::relative(it->path(), raiz));
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The recorded digests: "path variant md5" a line.
std::map<std::string, std::string> Digestos_Registrados() {
  std::map<std::string, std::string> out;
  std::ifstream f(testenv::SourceDir() + "/tests/data/elements/gpx_guardado.md5");
  for (std::string linea; std::getline(f, linea);) {
    std::istringstream campos(linea);
    std::string fichero, variante, md5;
    if (linea.rfind('#', 0) != 0 && campos >> fichero >> variante >> md5) out[fichero + " " + variante] = md5;
  }
  return out;
}

std::string Md5_Texto(const std::string& texto) {
  uint8_t d[16];
  Md5Digest(texto.data(), static_cast<long>(texto.size()), d);
  char hex[33];
  for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", d[i]);
  return hex;
}

// The GPX time text of this second.
std::string Ahora_Gpx() {
  TTempsUTC t;
  t.SetNow();
  t.seconds = static_cast<float>(static_cast<int>(t.seconds));
  return Texto_Hora_GPX(t).Text();
}

// The message boxes shown, each answered Yes.
std::vector<std::string>* g_textos_cajas = nullptr;
int Anota_Caja(uint32_t, const DString& texto, const DString&, unsigned) {
  if (g_textos_cajas != nullptr) g_textos_cajas->push_back(texto.Text());
  return 6;
}

// What the progress dialog of a save saw, and whether it cancels.
struct ProgresoGuardado {
  bool cancela = false;
  int total = -1, visto = -1;  // the monitor's total and the furthest position seen
  int dialogos = 0;
};
ProgresoGuardado* g_progreso_guardado = nullptr;

// The progress dialog: follows the monitor until the save ends; a cancelling
// one presses Cancel once a quarter of the points is written.
bool Dialogo_Progreso_Guardado(TMonitorProc* m, const char*, const char*, bool& abandonar) {
  abandonar = false;
  ProgresoGuardado& p = *g_progreso_guardado;
  ++p.dialogos;
  // A hundred thousand points take a minute or two on a busy machine: the
  // bound only stops a save that never ends.
  testenv::WaitUntil(
      [&] {
        p.total = m->Total();
        p.visto = std::max(p.visto, m->Position());
        if (p.cancela && p.total > 0 && p.visto >= p.total / 4 && !m->CancelRequested()) m->Cancel();
        return m->IsFinished();
      },
      std::chrono::minutes(6));
  return true;
}

class GuardaGpx : public uitest::VentanaPrincipalPrueba {
 protected:
  void SetUp() override {
    g_textos_cajas = &cajas_;
    Instala_Manejador_Mensajes(Anota_Caja, 0);
    Instala_Pregunta_Guardar_Dialogos();
    ASSERT_NO_FATAL_FAILURE(Crea_Ventana_Con_Peticiones());
  }
  void TearDown() override {
    if (principal_) Destruye_Ventana();
    g_textos_cajas = nullptr;
  }
  std::vector<std::string> cajas_;
  std::string Peticion(const std::string& texto) {
    bool termina = false;
    const std::string r = interfaz_->Responde(texto, termina);
    Settle();
    return r;
  }
  // Every element the model holds that was read from `fichero`, the waypoint
  // sets first, then the routes, then the tracks.
  std::vector<TElementoGPS*> Elementos_De(const std::string& fichero) {
    std::vector<TElementoGPS*> out;
    auto de = [&](TElementoGPS* e) {
      const TFicheroComun* comun = e->Comun_Propio();
      if (e->Nombre() == fichero.c_str() || (comun != nullptr && comun->Fichero() == fichero.c_str())) out.push_back(e);
    };
    for (int i = 0; i < visor_->Coleccion_Balizas.Num_Balizas(); ++i) de(visor_->Coleccion_Balizas.Balizas(i));
    for (int i = 0; i < visor_->Coleccion_Rutas.Num_Rutas(); ++i) de(visor_->Coleccion_Rutas.Ruta(i));
    for (int i = 0; i < visor_->Coleccion_Tracks.Num_Tracks(); ++i) de(visor_->Coleccion_Tracks.Track(i));
    return out;
  }
  // Save all (502), a browser it opens answered OK.
  void Guarda_Todo() {
    guitest::DialogScript guion;
    guion.Act(156, [](platform::Dialog& d) { d.Press(platform::kIdOk); });
    principal_->Comando(502, DString());
    Settle();
  }
  void Cierra_Todo() {
    for (int cierra : {414, 709, 806}) principal_->Comando(cierra, DString());
    Settle();
  }
};

// Each file saved into itself by the first of its elements, as the element's
// Save does: unedited, then with every element edited. What is written, the
// moment of writing put aside, has the recorded digest; a file without one
// fails with the line to record.
TEST_F(GuardaGpx, EveryGpxFileIsSavedAsTheTreeWriterWroteIt) {
  const auto registrados = Digestos_Registrados();
  const auto ficheros = Ficheros_Gpx_Pruebas();
  ASSERT_GE(ficheros.size(), 13u);
  std::string faltan;
  int n = 0;
  for (const std::string& relativo : ficheros) {
    SCOPED_TRACE(relativo);
    const std::string carpeta = testenv::ScratchDir() + "gpx_bytes/" + std::to_string(n++) + "/";
    fs::remove_all(carpeta);
    fs::create_directories(carpeta);
    const std::string fichero = carpeta + fs::path(relativo).filename().string();
    fs::copy_file(testenv::SourceDir() + "/" + relativo, fichero);
    // A file the program refuses is recorded as such.
    if (Peticion("D|" + fichero) != "A|") {
      const auto r = registrados.find(relativo + " abre");
      if (r == registrados.end() || r->second != "no") faltan += relativo + " abre no\n";
      continue;
    }
    for (const char* variante : {"igual", "editado"}) {
      std::vector<TElementoGPS*> elementos = Elementos_De(fichero);
      ASSERT_FALSE(elementos.empty());
      if (std::string(variante) == "editado")
        for (TElementoGPS* e : elementos) e->Pon_Flag(kFlagModificado);
      const std::string antes = Ahora_Gpx();
      DString error;
      EXPECT_TRUE(elementos.front()->Guarda_Como(fichero.c_str(), error, nullptr)) << error.Text();
      const std::string despues = Ahora_Gpx();
      std::string texto = testenv::FileText(fichero);
      for (const std::string& t : {antes, despues})
        for (size_t at = texto.find(t); at != std::string::npos; at = texto.find(t, at)) texto.replace(at, t.size(), "NOW");
      const std::string clave = relativo + " " + variante, md5 = Md5_Texto(texto);
      const auto r = registrados.find(clave);
      if (r == registrados.end()) faltan += clave + " " + md5 + "\n";
      else EXPECT_EQ(md5, r->second) << clave << "\n" << texto.substr(0, 4000);
    }
    Cierra_Todo();
  }
  EXPECT_TRUE(faltan.empty()) << "not recorded:\n" << faltan;
}

// A track of 100,000 points opened by "D|", a point moved: Save all (502)
// shows the save's progress over the points, and Cancel pressed a quarter of
// the way stops it: the user is told once, the file is as it was, no
// temporary is left beside it and the track stays edited. The disk filling
// half way (a file size limit, as a full disk does) stops it too, the box
// naming the file and why. Saved to the end, the progress reaches its total
// and gpsbabel reads every point, the moved one where it was put.
TEST_F(GuardaGpx, ALongTracksSaveShowsItsProgressHearsCancelAndSaysWhyItFailed) {
  if (!testenv::HaveTool("gpsbabel")) MISSING_REFERENCE() << "gpsbabel not installed";
  constexpr int kPuntos = 100000;
  const std::string carpeta = testenv::ScratchDir() + "gpx_largo/", fichero = carpeta + "largo.gpx";
  fs::remove_all(carpeta);
  fs::create_directories(carpeta);
  {
    std::ofstream f(fichero);
    f << "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"t\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
         "<trk><name>Largo</name><trkseg>\n";
    char linea[160];
    for (int i = 0; i < kPuntos; ++i) {
      std::snprintf(linea, sizeof linea, "<trkpt lat=\"%.6f\" lon=\"%.6f\"><ele>%d</ele></trkpt>\n", 42.0 + i * 1e-6,
                    1.5 + i * 2e-6, 1000 + i % 500);
      f << linea;
    }
    f << "</trkseg></trk>\n</gpx>\n";
  }
  const std::string original = testenv::FileText(fichero);
  ASSERT_EQ(Peticion("D|" + fichero), "A|");
  ASSERT_EQ(visor_->Coleccion_Tracks.Num_Tracks(), 1);
  TVolGPS* track = visor_->Coleccion_Tracks.Track(0);
  ASSERT_EQ(track->Num_Puntos(), kPuntos);
  track->puntos[3].posicion.lat += 0.01;
  track->Marca_Modificado();
  const DialogoProcesoLento antes = Instala_Dialogo_Proceso_Lento(Dialogo_Progreso_Guardado);
  const auto temporales = [&] {
    int n = 0;
    for (const auto& f : fs::directory_iterator(carpeta)) n += f.path().extension() == ".$$$";
    return n;
  };
  // The test clock stands still: while a save runs a helper moves it on, so
  // that the save outlasts the moment after which its progress is shown.
  const auto guarda_todo = [&](ProgresoGuardado& p) {
    g_progreso_guardado = &p;
    cajas_.clear();
    std::atomic<bool> fin{false};
    std::thread reloj([&] {
      while (!fin) {
        clock_.Advance(50);
        std::this_thread::yield();
      }
    });
    principal_->Comando(502, DString());
    fin = true;
    reloj.join();
    Settle();
    g_progreso_guardado = nullptr;
  };

  ProgresoGuardado cancelado{true};
  guarda_todo(cancelado);
  EXPECT_EQ(cancelado.dialogos, 1);
  EXPECT_GE(cancelado.total, kPuntos);
  EXPECT_GE(cancelado.visto, cancelado.total / 4);
  EXPECT_LT(cancelado.visto, cancelado.total);
  ASSERT_FALSE(cajas_.empty());
  EXPECT_EQ(cajas_.back(), LanguageText("ZarerADE", 81).Text());
  EXPECT_EQ(testenv::FileText(fichero), original);
  EXPECT_EQ(temporales(), 0);
  EXPECT_TRUE(track->Esta_Modificado());

  {
    ProgresoGuardado lleno;
    testenv::FileSizeLimit limite(original.size() / 2);
    guarda_todo(lleno);
  }
  ASSERT_FALSE(cajas_.empty());
  EXPECT_NE(cajas_.back().find(fichero), std::string::npos) << cajas_.back();
  EXPECT_NE(cajas_.back().find(": File too large"), std::string::npos) << cajas_.back();
  EXPECT_EQ(testenv::FileText(fichero), original);
  EXPECT_EQ(temporales(), 0);
  EXPECT_TRUE(track->Esta_Modificado());

  ProgresoGuardado entero;
  guarda_todo(entero);
  Instala_Dialogo_Proceso_Lento(antes);
  EXPECT_EQ(entero.visto, entero.total);
  EXPECT_FALSE(track->Esta_Modificado());
  EXPECT_EQ(temporales(), 0);
  int n = 0;
  double lat3 = 0;
  std::string csv;
  ASSERT_TRUE(guitest::RunCapture({"gpsbabel", "-t", "-i", "gpx", "-f", fichero, "-o", "unicsv", "-F", "-"}, csv));
  std::istringstream filas(csv);
  for (std::string fila; std::getline(filas, fila);) {
    if (fila.empty() || !std::isdigit(static_cast<unsigned char>(fila[0]))) continue;
    if (n == 3) lat3 = std::stod(fila.substr(fila.find(',') + 1));
    ++n;
  }
  EXPECT_EQ(n, kPuntos);
  EXPECT_NEAR(lat3, 42.010003, 1e-6);
}

// A GPX 1.1 file without metadata, of two waypoints and a track without a
// name, handed over by "D|": a waypoint moved by "P|" and Save all (502)
// write the move and add nothing the file did not hold: no metadata, no name
// for the track. The file stays valid GPX 1.1.
TEST_F(GuardaGpx, ASaveAddsNothingTheFileDidNotHold) {
  if (!testenv::HaveTool("xmllint")) MISSING_REFERENCE() << "xmllint not installed";
  const std::string carpeta = testenv::ScratchDir() + "gpx_nada/", fichero = carpeta + "nada.gpx";
  fs::remove_all(carpeta);
  fs::create_directories(carpeta);
  std::ofstream(fichero) << "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"t\" "
                            "xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
                            "<wpt lat=\"45.1\" lon=\"7.1\"><name>W1</name></wpt>\n"
                            "<wpt lat=\"45.2\" lon=\"7.2\"><name>W2</name></wpt>\n"
                            "<trk><trkseg><trkpt lat=\"45.1\" lon=\"7.1\"/><trkpt lat=\"45.15\" lon=\"7.15\"/>"
                            "<trkpt lat=\"45.2\" lon=\"7.2\"/></trkseg></trk>\n</gpx>\n";
  ASSERT_EQ(Peticion("D|" + fichero), "A|");
  ASSERT_EQ(Peticion("P|W1,7.05,45.05,0"), "A|");
  Guarda_Todo();
  const auto xpath = [&](const std::string& camino) { return guitest::XPath(fichero, camino); };
  EXPECT_EQ(xpath("string(//*[local-name()='wpt'][1]/@lat)"), "45.05000000");
  EXPECT_EQ(xpath("count(//*[local-name()='metadata'])"), "0");
  EXPECT_EQ(xpath("count(//*[local-name()='trk']/*[local-name()='name'])"), "0");
  EXPECT_EQ(xpath("count(//*[local-name()='trkpt'])"), "3");
  EXPECT_TRUE(testenv::GpxValido(fichero));
}

// A GPX 1.1 file whose names, comments and descriptions have blanks of their
// own (outer, doubled, a line break), handed over by "D|": a waypoint moved by
// "P|" and Save all (502) write every one of those texts back as it was, the
// waypoint's, the route's and the track's.
TEST_F(GuardaGpx, FreeTextsKeepTheirBlanksThroughASave) {
  if (!testenv::HaveTool("xmllint")) MISSING_REFERENCE() << "xmllint not installed";
  const std::string carpeta = testenv::ScratchDir() + "gpx_blancos/", fichero = carpeta + "blancos.gpx";
  fs::remove_all(carpeta);
  fs::create_directories(carpeta);
  struct Texto {
    const char* elemento;  // the first of its kind below the document element
    const char* campo;
    const char* texto;
  };
  const Texto textos[] = {
      {"wpt", "name", "  Summit  Peak  "},   {"wpt", "cmt", " cairn"},
      {"wpt", "desc", "north side\n  then east "}, {"rte", "name", " Ridge   route"},
      {"trk", "name", "Walk "},              {"trk", "desc", "\talong the river"},
  };
  const auto texto = [&](int i) { return std::string(textos[i].texto); };
  std::ofstream(fichero) << "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"t\" "
                            "xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
                            "<wpt lat=\"45.1\" lon=\"7.1\"><name>" + texto(0) + "</name><cmt>" + texto(1) +
                                "</cmt><desc>" + texto(2) + "</desc></wpt>\n"
                            "<wpt lat=\"45.2\" lon=\"7.2\"><name>W2</name></wpt>\n"
                            "<rte><name>" + texto(3) + "</name><rtept lat=\"45.1\" lon=\"7.1\"/>"
                            "<rtept lat=\"45.2\" lon=\"7.2\"/></rte>\n"
                            "<trk><name>" + texto(4) + "</name><desc>" + texto(5) + "</desc><trkseg>"
                            "<trkpt lat=\"45.1\" lon=\"7.1\"/><trkpt lat=\"45.15\" lon=\"7.15\"/>"
                            "<trkpt lat=\"45.2\" lon=\"7.2\"/></trkseg></trk>\n</gpx>\n";
  ASSERT_EQ(Peticion("D|" + fichero), "A|");
  ASSERT_EQ(Peticion("P|W2,7.25,45.25,0"), "A|");
  Guarda_Todo();
  EXPECT_EQ(guitest::XPath(fichero, "string(//*[local-name()='wpt'][2]/@lat)"), "45.25000000");
  for (int i = 0; i < static_cast<int>(std::size(textos)); ++i) {
    const std::string camino = std::string("/*[local-name()='gpx']/*[local-name()='") + textos[i].elemento +
                               "'][1]/*[local-name()='" + textos[i].campo + "']";
    EXPECT_EQ(guitest::XPath(fichero, "concat('[', string(" + camino + "), ']')"), "[" + texto(i) + "]") << camino;
  }
  EXPECT_TRUE(testenv::GpxValido(fichero));
}

}  // namespace
