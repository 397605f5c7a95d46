// The file opener: real files of every kind open by extension into the model,
// code is refused with its message whatever its name, web addresses fail with
// a text, duplicate tracks and maps, the intake of device tracks (pauses, day
// counters, no free name left) and the attachments (proximity plays and shows
// only; a document opens on a tap, confirmed, through the desktop).
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/abridor_ficheros.h"
#include "app/acciones_elemento.h"
#include "app/datos_tarvolin.h"
#include "app/registro_formatos.h"
#include "app/vista_abridor.h"
#include "core/filenames.h"
#include "devices/track_aprs.h"
#include "devices/track_sentencias.h"
#include "elements/balizas.h"
#include "elements/fitxcont.h"
#include "elements/mapa.h"
#include "elements/ruta.h"
#include "elements/valcampo.h"
#include "geodesy/rect_proy.h"
#include "live/movil_moving_map.h"
#include "platform/append_file.h"
#include "platform/clock.h"
#include "platform/dialog.h"
#include "platform/thread.h"
#include "raster/mapa.h"
#include "services/config.h"
#include "services/idioma.h"
#include "tests/app/guion_usuario.h"
#include "tests/app/modelo_prueba.h"
#include "tests/app/visor_prueba.h"
#include "tests/common/test_env.h"
#include "tests/elements/elements_util.h"
#include "tests/geodesy/proyecciones_util.h"
#include "tests/live/movil_util.h"
#include "tracks/punt_vol.h"
#include "tracks/vol_gps.h"

namespace {

// Records what the opener asked of the viewer; questions are answered from
// `respuestas` (No once they run out).
class VistaGrabadora : public TVistaAbridor {
 public:
  struct Mensaje_ {
    std::string texto;
    int flags;
  };
  int Mensaje(const DString& texto, int flags) override {
    mensajes.push_back({texto.Text(), flags});
    if (respuestas.empty()) return platform::kIdNo;
    const int r = respuestas.front();
    respuestas.pop_front();
    return r;
  }
  bool Pide_Fichero(DString& path) override {
    ++peticiones;
    if (elegido.empty()) return false;
    path = elegido.c_str();
    return true;
  }
  IDCcoord* Vista_Mapas() override { return nullptr; }
  bool Extension_Visible(TRectProy&, double& escala) override {
    escala = 2.5;
    return true;
  }
  void Coloca_Vista_Mapa(bool mantener, const TRectProy&, double escala) override {
    colocaciones.push_back({mantener, escala});
  }
  void Zoom_Elemento(TElementoGPS* e) override { zooms.push_back(e); }
  bool Guarda_Elemento(TElementoGPS* e, bool como) override {
    guardados.push_back({e, como});
    return true;
  }
  TElementoGPS* Carga_Relieve(const char* path, DString*) override {
    relieves.push_back(path);
    return nullptr;
  }
  int Carga_Perfil(const char* path, DString&) override {
    perfiles.push_back(path);
    return 1;
  }
  void Muestra_Imagen_Adjunta(TVecFitxCont*, const TFitxCont& f, int, const DString&) override {
    imagenes.push_back(f.Ruta().Text());
  }
  void Reproduce_Sonido(const DString& path) override { sonidos.push_back(path.Text()); }
  void Centra_En(const TPuntoCoord& p) override { centros.push_back(p); }

  std::vector<Mensaje_> mensajes;
  std::deque<int> respuestas;
  std::vector<std::pair<bool, double>> colocaciones;
  std::vector<std::string> relieves, perfiles, imagenes, sonidos;
  std::vector<TElementoGPS*> zooms;
  std::string elegido;  // what the browser answers; empty: cancelled
  int peticiones = 0;
  std::vector<std::pair<TElementoGPS*, bool>> guardados;
  std::vector<TPuntoCoord> centros;
};

class AbridorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Prepara_Modelo();
    abridor.lanzador = [this](const std::string& path, DString&) {
      lanzados.push_back(path);
      return true;
    };
  }
  std::string Fichero(const std::string& nombre, const std::string& bytes) {
    const std::string path = testenv::ScratchDir() + "abridor_" + nombre;
    elemtest::EscribeBytes(path, bytes);
    return path;
  }
  int Elementos() {
    return modelo.Coleccion_Tracks.Num_Tracks() + modelo.Coleccion_Rutas.Num_Rutas() +
           (modelo.Coleccion_Mapas.Hay_Mapas() && !modelo.Coleccion_Mapas.Solo_Mapa_Vacio() ? 1 : 0) +
           Balizas_Abiertas();
  }
  // A waypoint file of one waypoint, written by the set and opened into the model.
  TBalizas* Set_Abierto(const std::string& nombre) {
    TBalizas escrito;
    auto* b = new TBaliza(&escrito);
    b->posicion.lat = 45, b->posicion.lon = 3;
    escrito.Anyade_Baliza(b);
    const std::string path = testenv::ScratchDir() + nombre;
    DString error;
    EXPECT_TRUE(escrito.Guarda_Como(path.c_str(), error, nullptr)) << error.Text();
    return abridor.Abre_Balizas(path.c_str());
  }
  int Balizas_Abiertas() {
    int n = 0;
    for (int i = 0; i < modelo.Coleccion_Balizas.Num_Balizas(); ++i)
      n += modelo.Coleccion_Balizas.Balizas(i)->Num_Balizas() > 0 ? 1 : 0;
    return n;
  }
  ModeloPrueba modelo;
  VistaGrabadora vista;
  TAbridorFicheros abridor{modelo, vista};
  std::vector<std::string> lanzados;  // the files handed to the desktop
};

// A 24-bit BMP of w x h pixels (rows padded to 4 bytes).
std::string Bmp(int w, int h) {
  const int fila = (w * 3 + 3) & ~3;
  const int tamanyo = 54 + fila * h;
  std::string b(static_cast<size_t>(tamanyo), '\x40');
  auto le = [&](int at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
  };
  b[0] = 'B', b[1] = 'M';
  le(2, tamanyo, 4), le(6, 0, 4), le(10, 54, 4), le(14, 40, 4), le(18, w, 4), le(22, h, 4), le(26, 1, 2), le(28, 24, 2);
  le(30, 0, 4), le(34, fila * h, 4), le(38, 2835, 4), le(42, 2835, 4), le(46, 0, 4), le(50, 0, 4);
  return b;
}

// A real calibration file of the shared data beside a BMP image of its size.
std::string Mapa_Ozi(const std::string& copia) {
  std::string texto = elemtest::LeeBytes(testenv::SharedTestdata() + "mapsoft2/ms2render/9410_4633_14.map");
  const size_t linea3 = texto.find('\n', texto.find('\n') + 1) + 1;
  texto.replace(linea3, texto.find('\n', linea3) - linea3, copia + ".bmp\r");
  elemtest::EscribeBytes(testenv::ScratchDir() + copia + ".bmp", Bmp(256, 256));
  const std::string path = testenv::ScratchDir() + copia + ".map";
  elemtest::EscribeBytes(path, texto);
  return path;
}

TEST_F(AbridorTest, RealFilesOfEveryKindOpenByExtension) {
  REQUIRE_SHARED_TESTDATA();
  const std::string dir = testenv::SharedTestdata();
  const std::string kmz = testenv::ScratchDir() + "abridor_points.kmz";
  elemtest::Ejecuta("python3 '" + testenv::FixtureDir() + "elements/make_kmz.py' '" + kmz + "' '" + dir +
                    "gpsbabel/kml-points.kml' doc.kml");
  TRuta ruta;
  for (int i = 0; i < 3; ++i) {
    auto* b = new TBaliza(&ruta);
    b->posicion.lat = 45 + i * 0.1, b->posicion.lon = 3;
    ruta.Anyade_Baliza(b);
  }
  DString error;
  // Receiver logs are tracks too (the start-up registers their reader).
  Instala_Lector_Track_Sentencias();
  Instala_Lector_Track_APRS();
  const std::string aprs = testenv::ScratchDir() + "abridor_balloon.aprs";
  elemtest::EscribeBytes(aprs, elemtest::LeeBytes(dir + "direwolf/telem-m0xer-3.txt"));
  const std::string nmea = testenv::ScratchDir() + "abridor_capture.nmea";
  elemtest::EscribeBytes(nmea, elemtest::LeeBytes(dir + "gpsbabel/track/nmea"));
  const std::string rte = testenv::ScratchDir() + "abridor_route.rte";
  ASSERT_TRUE(ruta.Guarda_Como(rte.c_str(), error, nullptr)) << error.Text();
  struct Caso {
    std::string path;
    int tracks, rutas, balizas, mapas;
    bool relieve = false, perfil = false;
  } casos[] = {
      {dir + "xcsoar/9crx3101.igc", 1, 0, 0, 0},
      {dir + "gpsbabel/track/92GV66G1.igc", 1, 0, 0, 0},
      {dir + "gpsbabel/track/20070813_short.plt", 1, 0, 0, 0},
      {rte, 0, 1, 0, 0},
      {dir + "gpsbabel/dusky.trk", 1, 0, 0, 0},  // a receiver's track sentences
      {nmea, 1, 0, 0, 0},
      {dir + "gpsd/garmin17n.log", 1, 0, 0, 0},  // a receiver's capture, "#" notes first
      {aprs, 1, 0, 0, 0},                        // a balloon's APRS reports
      {dir + "gpsbabel/ozi.wpt", 0, 0, 1, 0},
      {dir + "xcsoar/waypoints_ozi.wpt", 0, 0, 1, 0},
      {dir + "gpsbabel/basecamp.gpx", 1, 1, 1, 0},  // a track, a route and waypoints
      {dir + "gpsbabel/kml-points.kml", 0, 0, 1, 0},
      {kmz, 0, 0, 1, 0},
      {Mapa_Ozi("abridor_ozi"), 0, 0, 0, 1},
      {Fichero("relief.hdr", "BYTEORDER I\nNROWS 2\nNCOLS 2\n"), 0, 0, 0, 0, true},
      {Fichero("work.cjt", "whatever the workspace reader makes of it"), 0, 0, 0, 0, false, true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.path);
    ModeloPrueba m;
    VistaGrabadora v;
    TAbridorFicheros a(m, v);
    a.Abre_Fichero(c.path.c_str(), TAbridorFicheros::kModoAbrir);
    for (const auto& msg : v.mensajes) ADD_FAILURE() << msg.texto;
    EXPECT_EQ(m.Coleccion_Tracks.Num_Tracks(), c.tracks);
    EXPECT_EQ(m.Coleccion_Rutas.Num_Rutas(), c.rutas);
    int balizas = 0;
    for (int i = 0; i < m.Coleccion_Balizas.Num_Balizas(); ++i)
      balizas += m.Coleccion_Balizas.Balizas(i)->Num_Balizas() > 0 ? 1 : 0;
    EXPECT_EQ(balizas, c.balizas);
    EXPECT_EQ(m.Coleccion_Mapas.Hay_Mapas() && !m.Coleccion_Mapas.Solo_Mapa_Vacio() ? 1 : 0, c.mapas);
    EXPECT_EQ(v.relieves.size(), c.relieve ? 1u : 0u);
    EXPECT_EQ(v.perfiles.size(), c.perfil ? 1u : 0u);
    // The first map shows all data; nothing else moves the view here.
    EXPECT_EQ(v.colocaciones.size(), c.mapas > 0 ? 1u : 0u);
    if (c.mapas > 0) EXPECT_FALSE(v.colocaciones[0].first);
  }
}

// A map whose image cannot be used says why in its box: the image missing,
// leading out of the map's folder to no image, a FIFO or a device; never that
// too many maps were open.
TEST_F(AbridorTest, AMapThatCannotBeOpenedSaysWhy) {
  REQUIRE_SHARED_TESTDATA();
  const std::string dir = testenv::ScratchDir() + "abridor_motivos/";
  elemtest::Ejecuta("rm -rf '" + dir + "' && mkdir -p '" + dir + "' && mkfifo '" + dir + "tubo.bmp'");
  // A calibration file of the shared data naming `imagen`.
  const std::string ozi = elemtest::LeeBytes(testenv::SharedTestdata() + "mapsoft2/ms2render/9410_4633_14.map");
  auto mapa_ozi = [&](const std::string& nombre, const std::string& imagen) {
    std::string texto = ozi;
    const size_t linea3 = texto.find('\n', texto.find('\n') + 1) + 1;
    texto.replace(linea3, texto.find('\n', linea3) - linea3, imagen + "\r");
    elemtest::EscribeBytes(dir + nombre, texto);
    return dir + nombre;
  };
  // A definition of the program's own naming `imagen`.
  auto definicion = [&](const std::string& nombre, const std::string& imagen) {
    elemtest::EscribeBytes(
        dir + nombre,
        "Tarvolin MAP File\r\n<Header>\r\nProjection=0,UTM,31,N,\r\nDatum=WGS 84\r\nCoordinates=0\r\n</Header>\r\n"
        "<Map>\r\nBitmap=" + imagen + "\r\nBitmapWidth=16\r\nBitmapHeight=16\r\n</Map>\r\n<Calibration>\r\n"
        "P0=0,0,31T,500000,4983000\r\nP1=16,0,31T,500160,4983000\r\nP2=0,16,31T,500000,4982840\r\n"
        "</Calibration>\r\n");
    return dir + nombre;
  };
  struct Caso {
    std::string path;
    std::string motivo;
  } casos[] = {
      {mapa_ozi("falta.map", "gone.bmp"), FormatLanguageText(LanguageText("ZarerADE", 50).Text(), "gone.bmp").Text()},
      {definicion("fuera.imp", "/etc/passwd"), "outside its folder that is no plain image file: /etc/passwd"},
      {definicion("arriba.imp", "../../../../../../../../etc/passwd"), "no plain image file: "},
      {mapa_ozi("tubo.map", "tubo.bmp"), "names something that is not a file"},
      {definicion("cero.imp", "/dev/zero"), "no plain image file: /dev/zero"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.path);
    ModeloPrueba m;
    VistaGrabadora v;
    TAbridorFicheros a(m, v);
    EXPECT_EQ(a.Abre_Fichero(c.path.c_str(), TAbridorFicheros::kModoAbrir), nullptr);
    ASSERT_EQ(v.mensajes.size(), 1u);
    EXPECT_NE(v.mensajes[0].texto.find(c.motivo), std::string::npos) << v.mensajes[0].texto;
    EXPECT_EQ(v.mensajes[0].texto.find("too many maps"), std::string::npos) << v.mensajes[0].texto;
    EXPECT_FALSE(m.Coleccion_Mapas.Hay_Mapas() && !m.Coleccion_Mapas.Solo_Mapa_Vacio());
  }
}

TEST_F(AbridorTest, CodeIsRefusedWithAMessageWhateverItsNameAndAnExecuteBitAloneRefusesNothing) {
  const std::string gpx = "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"t\">\n"
                          "<wpt lat=\"45.5\" lon=\"3.25\"><name>A</name></wpt>\n</gpx>\n";
  std::string pe(0x100, '\0');
  pe[0] = 'M', pe[1] = 'Z', pe[0x3C] = '\x80';
  pe.replace(0x80, 4, std::string("PE\0\0", 4));
  const std::string casos[] = {
      Fichero("flight.igc", "\x7F" "ELF\x02\x01\x01" + std::string(64, '\0')),
      Fichero("points.wpt", pe),
      Fichero("notes.gpx", "#!/bin/sh\necho hello\n"),
      Fichero("sheet.map", "[Desktop Entry]\nType=Application\nExec=sh\n"),
      Fichero("tool.exe", gpx),
      Fichero("Plugin.DLL", gpx),
      Fichero("libmap.so", gpx),
      Fichero("libmap.so.1", gpx),
      Fichero("install.sh", gpx),
      Fichero("viewer.desktop", gpx),
      "\"" + Fichero("quoted.exe", gpx) + "\" --argument",
  };
  for (const std::string& path : casos) {
    vista.mensajes.clear();
    // Quiet callers (the command line, other programs) are told too.
    EXPECT_EQ(abridor.Abre_Fichero(path.c_str(), TAbridorFicheros::kSilencioso), nullptr) << path;
    ASSERT_EQ(vista.mensajes.size(), 1u) << path;
    EXPECT_EQ(vista.mensajes[0].flags, TVistaAbridor::kMensajeError);
    // Refused by its name or by its bytes, in the language's words.
    const std::string& texto = vista.mensajes[0].texto;
    EXPECT_TRUE(texto.find(LanguageText("ZarerADE", 357).Text()) != std::string::npos ||
                texto.find(LanguageText("ZarerADE", 358).Text()) != std::string::npos)
        << texto;
  }
  // The entries of a workspace open through these: refused the same way.
  vista.mensajes.clear();
  EXPECT_EQ(abridor.Anyadir_Vuelo_GPS(casos[0].c_str(), true), nullptr);
  EXPECT_EQ(abridor.Abre_Balizas(casos[1].c_str()), nullptr);
  EXPECT_EQ(abridor.Abre_Mapa(casos[3].c_str(), 1, false, true), nullptr);
  EXPECT_EQ(vista.mensajes.size(), 3u);
  EXPECT_EQ(Elementos(), 0);
  const std::string ejecutable = Fichero("card.gpx", gpx);
  std::filesystem::permissions(ejecutable, std::filesystem::perms::owner_all | std::filesystem::perms::group_exec |
                                              std::filesystem::perms::others_exec);
  abridor.Abre_Fichero(ejecutable.c_str(), TAbridorFicheros::kModoAbrir);
  EXPECT_EQ(Balizas_Abiertas(), 1);
  EXPECT_TRUE(lanzados.empty());
}

TEST_F(AbridorTest, AWebAddressFailsWithARealText) {
  for (const char* url : {"http://example.org/a.trk", "https://example.org/b.gpx"}) {
    vista.mensajes.clear();
    EXPECT_EQ(abridor.Abre_Fichero(url, TAbridorFicheros::kModoAbrir), nullptr);
    ASSERT_EQ(vista.mensajes.size(), 1u) << url;
    EXPECT_NE(vista.mensajes[0].texto.find(LanguageText("ZarerADE", 356).Text()), std::string::npos)
        << vista.mensajes[0].texto;
    EXPECT_NE(vista.mensajes[0].texto.find(url), std::string::npos);
  }
  EXPECT_EQ(Elementos(), 0);
}

// Another program's request: a map, track, route or waypoint file that fails to
// open is answered with its error and shows nothing (no box waits for a user who
// did not ask); a file that opens answers no error.
TEST_F(AbridorTest, AnotherProgramsRequestIsAnsweredWithTheErrorAndShowsNothing) {
  const struct {
    std::string fichero;
    const char* en_el_error;
  } casos[] = {
      {Fichero("rota.map", "not a calibration\r\n"), "not to be an OziExplorer map"},
      {testenv::ScratchDir() + "abridor_no_existe.igc", "abridor_no_existe.igc"},
      {Fichero("rota.rte", "OziExplorer Route File Version 1.0\r\n"), "abridor_rota.rte: "},
      {Fichero("rota.wpt", "OziExplorer Waypoint File Version 9.9\r\n"), "abridor_rota.wpt: Unknown"},
  };
  for (const auto& c : casos) {
    DString error;
    EXPECT_EQ(abridor.Abre_Fichero_Peticion(c.fichero.c_str(), error), nullptr) << c.fichero;
    EXPECT_NE(std::string(error.Text()).find(c.en_el_error), std::string::npos) << error.Text();
    EXPECT_TRUE(vista.mensajes.empty()) << vista.mensajes[0].texto;
  }
  EXPECT_EQ(Elementos(), 0);
  DString error;
  const std::string gpx = Fichero("buena.gpx", "<gpx><wpt lat=\"45\" lon=\"3\"><name>A</name></wpt></gpx>");
  abridor.Abre_Fichero_Peticion(gpx.c_str(), error);
  EXPECT_TRUE(error.IsEmpty()) << error.Text();
  EXPECT_EQ(Balizas_Abiertas(), 1);
  EXPECT_TRUE(vista.mensajes.empty());
}

TEST_F(AbridorTest, QuotedPathOpensAndTheSameTrackOrMapTwiceAddsNothing) {
  REQUIRE_SHARED_TESTDATA();
  const std::string igc = testenv::SharedTestdata() + "xcsoar/9crx3101.igc";
  TElementoGPS* track = abridor.Abre_Fichero(("\"" + igc + "\" -x").c_str(), 0);
  ASSERT_NE(track, nullptr);
  EXPECT_STREQ(track->Nombre().Text(), igc.c_str());
  EXPECT_EQ(abridor.Abre_Fichero(igc.c_str(), 0), nullptr);
  EXPECT_EQ(modelo.Coleccion_Tracks.Num_Tracks(), 1);

  const std::string a = Mapa_Ozi("abridor_a"), b = Mapa_Ozi("abridor_b");
  TElementoGPS* ma = abridor.Abre_Fichero(a.c_str(), TAbridorFicheros::kModoAbrir);
  TElementoGPS* mb = abridor.Abre_Fichero(b.c_str(), TAbridorFicheros::kModoAbrir);
  ASSERT_NE(ma, nullptr);
  ASSERT_NE(mb, nullptr);
  EXPECT_EQ(modelo.Coleccion_Mapas.Ultimo_Mapa(), mb);
  EXPECT_EQ(abridor.Abre_Fichero(a.c_str(), TAbridorFicheros::kModoAbrir), ma);
  EXPECT_EQ(modelo.Coleccion_Mapas.Num_Mapas(), 2);
  EXPECT_EQ(modelo.Coleccion_Mapas.Ultimo_Mapa(), ma);
  // With a map open and data in the model the view keeps its extent and scale.
  ASSERT_EQ(vista.colocaciones.size(), 3u);
  EXPECT_TRUE(vista.colocaciones[1].first);
  EXPECT_EQ(vista.colocaciones[1].second, 2.5);
  EXPECT_TRUE(vista.colocaciones[2].first);
}

// A track as a device sends it: n points 10 s and about 150 m apart from
// `inicio` (seconds since 1970), a break of an hour before point `pausa` (-1
// none), the first `quieto` points standing still.
TVolGPS* Track_Dispositivo(double inicio, int n, int pausa = -1, int quieto = 0) {
  auto* t = new TVolGPS(nullptr);
  t->Pon_Nombre("device");
  for (int i = 0; i < n; ++i) {
    auto* p = new TPuntVol();
    const int paso = std::max(i, quieto);
    p->posicion.lat = 45 + paso * 0.001;
    p->posicion.lon = 3 + paso * 0.001;
    p->Pon_Segundos(inicio + i * 10 + (pausa >= 0 && i >= pausa ? 3600 : 0));
    p->Pon_Altitud_GPS(500);
    t->Anyade_Punto(p, false);
  }
  if (pausa >= 0) t->puntos[pausa].conectado = 0;
  t->Recalculate();
  return t;
}

constexpr double kDia = 1718000000;  // 2024-06-10 06:13:20 UTC

TEST_F(AbridorTest, TheOpenCommandAsksTheBrowserAndARecentFileOpensAndMovesToTheFront) {
  REQUIRE_SHARED_TESTDATA();
  EXPECT_FALSE(abridor.Abre_Fichero_Pide(""));
  EXPECT_EQ(vista.peticiones, 1);
  const std::string igc = testenv::SharedTestdata() + "xcsoar/9crx3101.igc";
  vista.elegido = igc;
  EXPECT_TRUE(abridor.Abre_Fichero_Pide(nullptr));
  EXPECT_EQ(modelo.Coleccion_Tracks.Num_Tracks(), 1);
  // A name given opens without the browser.
  const std::string wpt = testenv::SharedTestdata() + "gpsbabel/ozi.wpt";
  EXPECT_TRUE(abridor.Abre_Fichero_Pide(wpt.c_str()));
  EXPECT_EQ(vista.peticiones, 2);
  EXPECT_EQ(Balizas_Abiertas(), 1);

  Anyade_Fichero_Reciente(igc.c_str());
  Anyade_Fichero_Reciente(wpt.c_str());
  ASSERT_STREQ(Config().Ficheros_Recientes.Entrada(1).Text(), igc.c_str());
  // The track is open already: nothing more opens, and it still moves to the front.
  EXPECT_EQ(abridor.Abre_Reciente(2), nullptr);
  EXPECT_STREQ(Config().Ficheros_Recientes.Entrada(0).Text(), igc.c_str());
  EXPECT_EQ(abridor.Abre_Reciente(0), nullptr);
  EXPECT_EQ(abridor.Abre_Reciente(11), nullptr);
}

class TracksDispositivoTest : public AbridorTest {
 protected:
  void SetUp() override {
    AbridorTest::SetUp();
    carpeta_ = testenv::ScratchDir() + "abridor_vuelos";
    std::filesystem::remove_all(carpeta_);
    std::filesystem::create_directories(carpeta_);
    Config().Vuelos.Set(carpeta_.c_str());
    Config().Default_Naming_Track.Set(2);
  }
  void TearDown() override {
    Config().Vuelos.Set(Config().Vuelos.Default());
    Config().Default_Naming_Track.Set(Config().Default_Naming_Track.Default());
  }
  std::vector<std::string> Nombres() {
    std::vector<std::string> r;
    for (int i = 0; i < modelo.Coleccion_Tracks.Num_Tracks(); ++i)
      r.push_back(FileTitleOf(modelo.Coleccion_Tracks.Track(i)->Nombre().Text()).Text());
    return r;
  }
  std::string carpeta_;
};

TEST_F(TracksDispositivoTest, APauseOverTenMinutesAsksToSplitAndEmptyOrFailedDownloadsAddNothing) {
  for (int respuesta : {platform::kIdYes, platform::kIdNo}) {
    ModeloPrueba m;
    VistaGrabadora v;
    TAbridorFicheros a(m, v);
    VectorP<TVolGPS> lista(10, 10, true);
    lista.Insert(Track_Dispositivo(kDia, 8, 3));
    v.respuestas = {respuesta};
    a.Anyade_Tracks_Dispositivo(true, lista);
    ASSERT_GE(v.mensajes.size(), 1u);
    EXPECT_EQ(v.mensajes[0].texto, LanguageText("Vuelos", 53).Text());
    EXPECT_EQ(v.mensajes[0].flags, TVistaAbridor::kMensajeSiNo);
    EXPECT_EQ(lista.Count(), 0);
    ASSERT_EQ(m.Coleccion_Tracks.Num_Tracks(), respuesta == platform::kIdYes ? 2 : 1);
    // After No nothing more is asked and the track stays whole.
    EXPECT_EQ(m.Coleccion_Tracks.Track(0)->Num_Puntos(), respuesta == platform::kIdYes ? 3 : 8);
    EXPECT_EQ(v.mensajes.size(), 1u);
    for (int i = 0; i < m.Coleccion_Tracks.Num_Tracks(); ++i)
      EXPECT_TRUE(m.Coleccion_Tracks.Track(i)->Tiene_Flag(kFlagSinFichero));
  }
  VectorP<TVolGPS> lista(10, 10, true);
  lista.Insert(Track_Dispositivo(kDia, 0));
  abridor.Anyade_Tracks_Dispositivo(true, lista);
  lista.Insert(Track_Dispositivo(kDia, 8));
  abridor.Anyade_Tracks_Dispositivo(false, lista);
  EXPECT_EQ(lista.Count(), 0);
  EXPECT_EQ(modelo.Coleccion_Tracks.Num_Tracks(), 0);
  EXPECT_TRUE(vista.mensajes.empty());
}

TEST_F(TracksDispositivoTest, StationaryEndsAreCutOnlyWhenTheUserAgreesAndNeverFromASignedTrack) {
  struct Caso {
    int respuesta;
    bool firmado;
    bool pregunta, cortado;
  } casos[] = {{platform::kIdYes, false, true, true},
               {platform::kIdNo, false, true, false},
               {platform::kIdYes, true, false, false}};
  for (const Caso& c : casos) {
    ModeloPrueba m;
    VistaGrabadora v;
    TAbridorFicheros a(m, v);
    // Ten points standing still at the start, then moving.
    VectorP<TVolGPS> lista(10, 10, true);
    TVolGPS* t = lista.At(lista.Insert(Track_Dispositivo(kDia, 30, -1, 10)));
    ASSERT_TRUE(t->Tiene_Paradas());
    if (c.firmado) t->firma = "GFIRMA";
    v.respuestas = {c.respuesta};
    a.Anyade_Tracks_Dispositivo(true, lista);
    ASSERT_EQ(m.Coleccion_Tracks.Num_Tracks(), 1);
    EXPECT_EQ(v.mensajes.size(), c.pregunta ? 1u : 0u);
    if (c.pregunta) EXPECT_EQ(v.mensajes[0].texto, LanguageText("Vuelos", 122).Text());
    EXPECT_EQ(m.Coleccion_Tracks.Track(0)->Num_Puntos() < 30, c.cortado);
  }
}

TEST_F(TracksDispositivoTest, TheSecondTrackOfADayCountsTwoAndAnExistingFileIsNeverTaken) {
  // A file that holds the first name already: the first track goes around it.
  std::unique_ptr<TVolGPS> muestra(Track_Dispositivo(kDia, 8));
  DString corto;
  muestra->Nombre_Corto_IGC(corto, 1);
  const std::string ocupado = carpeta_ + "/" + corto.Text() + ".IGC";
  elemtest::EscribeBytes(ocupado, "someone's flight");
  VectorP<TVolGPS> lista(10, 10, true);
  lista.Insert(Track_Dispositivo(kDia, 8));
  lista.Insert(Track_Dispositivo(kDia + 3600, 8));
  lista.Insert(Track_Dispositivo(kDia + 86400, 8));
  abridor.Anyade_Tracks_Dispositivo(true, lista);
  ASSERT_EQ(modelo.Coleccion_Tracks.Num_Tracks(), 3);
  DString dos, otro_dia;
  modelo.Coleccion_Tracks.Track(1)->Nombre_Corto_IGC(dos, 2);
  modelo.Coleccion_Tracks.Track(2)->Nombre_Corto_IGC(otro_dia, 1);
  const std::vector<std::string> nombres = Nombres();
  EXPECT_NE(modelo.Coleccion_Tracks.Track(0)->Nombre(), DString(ocupado.c_str()));
  EXPECT_EQ(nombres[1], dos.Text());
  EXPECT_EQ(nombres[2], otro_dia.Text());
  EXPECT_EQ(elemtest::LeeBytes(ocupado), "someone's flight");
}

TEST_F(TracksDispositivoTest, WhenEveryCounterIsTakenTheTrackKeepsNoNameAndSavingAsks) {
  // Tracks loaded under every name the counters 1 to 98 give.
  std::unique_ptr<TVolGPS> muestra(Track_Dispositivo(kDia, 8));
  for (int n = 1; n <= TAbridorFicheros::kMaximoContador; ++n) {
    auto* t = new TVolGPS(nullptr);
    t->Copia_Datos(*muestra, 0, 7);
    t->Pon_Nombre((carpeta_ + "/device").c_str());
    t->Asigna_Nombre_Descarga(n, nullptr);
    modelo.Coleccion_Tracks.Anyade_Track(t);
  }
  const int cargados = modelo.Coleccion_Tracks.Num_Tracks();
  VectorP<TVolGPS> lista(10, 10, true);
  lista.Insert(Track_Dispositivo(kDia, 8));
  abridor.Anyade_Tracks_Dispositivo(true, lista);
  ASSERT_EQ(modelo.Coleccion_Tracks.Num_Tracks(), cargados + 1);
  TVolGPS* nuevo = modelo.Coleccion_Tracks.Track(cargados);
  EXPECT_TRUE(nuevo->Nombre().IsEmpty()) << nuevo->Nombre().Text();
  EXPECT_TRUE(nuevo->Tiene_Flag(kFlagSinFichero));
  ASSERT_EQ(vista.mensajes.size(), 1u);
  EXPECT_EQ(vista.mensajes[0].flags, TVistaAbridor::kMensajeInformacion);
  EXPECT_EQ(vista.mensajes[0].texto, LanguageText("ZarerADE", 310).Text());
}

// A tracks folder setting left empty, or still at its "." default, names a
// downloaded track in the user's data folder, never in the working folder.
TEST_F(TracksDispositivoTest, WithoutATracksFolderADownloadIsNamedInTheDataFolder) {
  const std::string casa = testenv::ScratchDir() + "abridor_casa";
  std::filesystem::remove_all(casa);
  std::filesystem::create_directories(casa);
  const testenv::ScopedEnv home("HOME", casa.c_str());
  const testenv::ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
  for (const char* ajuste : {"", "."}) {
    SCOPED_TRACE(ajuste);
    Config().Vuelos.Set(ajuste);
    VectorP<TVolGPS> lista(10, 10, true);
    lista.Insert(Track_Dispositivo(kDia + 86400 * (ajuste[0] ? 2 : 1), 8));
    abridor.Anyade_Tracks_Dispositivo(true, lista);
    const TVolGPS* t = modelo.Coleccion_Tracks.Track(modelo.Coleccion_Tracks.Num_Tracks() - 1);
    EXPECT_EQ(std::filesystem::path(t->Nombre().Text()).parent_path(),
              std::filesystem::path(casa) / "Documents" / "tarvo-data");
  }
}

class AdjuntosTest : public AbridorTest {
 protected:
  void SetUp() override {
    AbridorTest::SetUp();
    for (const auto& [nombre, bytes] : std::vector<std::pair<std::string, std::string>>{
             {"alarm.wav", "RIFF....WAVEfmt "},
             {"view.jpg", "\xFF\xD8\xFF\xE0"},
             {"page.html", "<html></html>"},
             {"report.pdf", "%PDF-1.4\n"},
             {"trap.pdf", "\x7F" "ELF\x02\x01\x01" + std::string(32, '\0')},
             {"tool.exe", "MZ"},
             {"data.xyz", "words"}})
      // The page is marked a document by the caller (kind 6), not guessed from its name.
      adjuntos.Anyade(Fichero(nombre, bytes).c_str(), nullptr, nombre == "page.html" ? kFitxDocumento : kFitxPorExtension);
  }
  std::string Ruta(int i) { return adjuntos.At(i)->Ruta().Text(); }
  TVecFitxCont adjuntos{nullptr};
};

TEST_F(AdjuntosTest, ProximityPlaysTheSoundAndShowsThePictureAndStartsNothing) {
  abridor.Abre_Adjuntos(&adjuntos, 0, -1, 0, DString("wp"), TAbridorFicheros::TOrigen::kProximidad);
  EXPECT_EQ(vista.sonidos, std::vector<std::string>{Ruta(0)});
  EXPECT_EQ(vista.imagenes, std::vector<std::string>{Ruta(1)});
  EXPECT_TRUE(vista.mensajes.empty());
  EXPECT_TRUE(lanzados.empty());
  // One by one from the approach: a document is never opened.
  for (int i = 2; i < adjuntos.Count(); ++i)
    abridor.Abre_Adjuntos(&adjuntos, 0, i, 0, DString("wp"), TAbridorFicheros::TOrigen::kProximidad);
  EXPECT_TRUE(vista.mensajes.empty());
  EXPECT_TRUE(lanzados.empty());
}

TEST_F(AdjuntosTest, ADocumentOpensOnATapOnlyWhenAllowedAndConfirmed) {
  struct Caso {
    int indice;
    int respuesta;
    bool lanzado;
    const char* mensaje;  // part of the last message; null: none
  };
  const std::string pregunta = LanguageText("ZarerADE", 308).Text(), no_permitido = LanguageText("ZarerADE", 307).Text();
  const std::string por_sus_bytes = LanguageText("ZarerADE", 358).Text();
  const Caso casos[] = {
      {3, platform::kIdYes, true, pregunta.c_str()},
      {3, platform::kIdNo, false, pregunta.c_str()},
      {4, platform::kIdYes, false, por_sus_bytes.c_str()},  // a program under a document's name
      {5, platform::kIdYes, false, nullptr},             // a program: not even offered
      {6, platform::kIdYes, false, no_permitido.c_str()},  // not a kind of document allowed
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(Ruta(c.indice));
    vista.mensajes.clear();
    lanzados.clear();
    vista.respuestas = {c.respuesta};
    abridor.Abre_Adjuntos(&adjuntos, 0, c.indice, 0, DString("wp"), TAbridorFicheros::TOrigen::kToque);
    if (c.lanzado)
      EXPECT_EQ(lanzados, std::vector<std::string>{Ruta(c.indice)});
    else
      EXPECT_TRUE(lanzados.empty());
    if (c.mensaje == nullptr) {
      EXPECT_TRUE(vista.mensajes.empty());
    } else {
      ASSERT_FALSE(vista.mensajes.empty());
      EXPECT_NE(vista.mensajes.back().texto.find(c.mensaje), std::string::npos) << vista.mensajes.back().texto;
    }
  }
  // All of them on a tap: the sound, the picture, and the first document after its question.
  vista.respuestas = {platform::kIdYes};
  lanzados.clear();
  abridor.Abre_Adjuntos(&adjuntos, 0, -1, 0, DString("wp"), TAbridorFicheros::TOrigen::kToque);
  EXPECT_EQ(lanzados, std::vector<std::string>{Ruta(2)});
}

// The element actions run as an element's menu runs them.
class AccionesTest : public AbridorTest {
 protected:
  TAccionesElemento acciones{modelo, vista, abridor};
  visortest::DespachoAcciones Accion{acciones};
};

TEST_F(AccionesTest, MapActionsOrderCloseAndOpenMapsKeepingTheView) {
  REQUIRE_SHARED_TESTDATA();
  TCjtoCharts& mapas = modelo.Coleccion_Mapas;
  auto* a = static_cast<TChartBase*>(abridor.Abre_Fichero(Mapa_Ozi("acciones_a").c_str(), TAbridorFicheros::kModoAbrir));
  auto* b = static_cast<TChartBase*>(abridor.Abre_Fichero(Mapa_Ozi("acciones_b").c_str(), TAbridorFicheros::kModoAbrir));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(Accion(357, a));
  EXPECT_EQ(mapas.Orden(0), a);
  EXPECT_TRUE(Accion(358, a));
  EXPECT_EQ(mapas.Orden(mapas.Num_Orden() - 1), a);
  vista.colocaciones.clear();
  EXPECT_TRUE(Accion(355, a));
  EXPECT_EQ(mapas.Ultimo_Mapa(), a);
  ASSERT_EQ(vista.colocaciones.size(), 1u);
  EXPECT_TRUE(vista.colocaciones[0].first);
  // Closing one of two keeps the view; closing the last leaves the placeholder.
  EXPECT_TRUE(Accion(353, b));
  EXPECT_EQ(mapas.Num_Mapas(), 1);
  EXPECT_EQ(vista.colocaciones.size(), 2u);
  const int antes = modelo.actualizaciones;
  EXPECT_TRUE(Accion(353, a));
  EXPECT_TRUE(!mapas.Hay_Mapas() || mapas.Solo_Mapa_Vacio());
  EXPECT_GT(modelo.actualizaciones, antes);
  // A map of the index opens and goes to the front of the recent files.
  const std::string c = Mapa_Ozi("acciones_c");
  TMapa entrada(nullptr);
  entrada.Pon_Nombre(c.c_str());
  EXPECT_TRUE(Accion(361, &entrada));
  ASSERT_NE(mapas.Busca_Mapa(c.c_str()), nullptr);
  EXPECT_STREQ(Config().Ficheros_Recientes.Entrada(0).Text(), c.c_str());
}

TEST_F(AccionesTest, SavesAttachmentsAndIdsLeftToTheCommandHandler) {
  TBalizas* set = modelo.Retorna_Balizas_Actual();
  auto* b = new TBaliza(set);
  set->Anyade_Baliza(b);
  const std::string sonido = Fichero("wp.wav", "RIFF");
  const std::string pagina = Fichero("wp.pdf", "%PDF-1.4");
  b->adjuntos = new TVecFitxCont(b);
  b->adjuntos->Anyade(sonido.c_str());
  b->adjuntos->Anyade(pagina.c_str());
  vista.respuestas = {platform::kIdYes};
  EXPECT_TRUE(Accion(150, b, 0, DString(pagina.c_str())));
  EXPECT_EQ(lanzados, std::vector<std::string>{pagina});
  EXPECT_TRUE(vista.sonidos.empty());
  EXPECT_TRUE(Accion(150, b));
  EXPECT_EQ(vista.sonidos, std::vector<std::string>{sonido});

  set->Pon_Flag(kFlagModificado, false);
  for (int id : {374, 580, 582, 752, 753, 860}) EXPECT_TRUE(Accion(id, set)) << id;
  // 580 saves only a modified element; 582 and 753 ask for a name.
  const std::vector<std::pair<TElementoGPS*, bool>> esperados = {
      {set, false}, {set, true}, {set, false}, {set, true}, {set, false}};
  EXPECT_EQ(vista.guardados, esperados);
  EXPECT_FALSE(Accion(999, set));
  EXPECT_FALSE(Accion(123, nullptr));
}

TEST_F(AccionesTest, WaypointFilesCloseOneByOneOrAllUnlessOneIsKept) {
  TBalizas* uno = Set_Abierto("acciones_1.wpt");
  TBalizas* dos = Set_Abierto("acciones_2.wpt");
  ASSERT_EQ(modelo.Coleccion_Balizas.Num_Balizas(), 2);
  // A modified file the user cannot be asked about stays open.
  dos->Pon_Flag(kFlagModificado);
  EXPECT_FALSE(acciones.Cierra_Balizas(dos));
  EXPECT_EQ(modelo.Coleccion_Balizas.Num_Balizas(), 2);
  EXPECT_TRUE(acciones.Cierra_Balizas(uno));
  EXPECT_EQ(modelo.Coleccion_Balizas.Num_Balizas(), 1);
  EXPECT_FALSE(acciones.Cierra_Todas_Balizas());
  EXPECT_EQ(modelo.Coleccion_Balizas.Balizas(0), dos);
  dos->Pon_Flag(kFlagModificado, false);
  EXPECT_TRUE(acciones.Cierra_Todas_Balizas());
  ASSERT_EQ(modelo.Coleccion_Balizas.Num_Balizas(), 1);
  EXPECT_TRUE(modelo.Coleccion_Balizas.Balizas(0)->Nombre().IsEmpty());
  EXPECT_EQ(modelo.Coleccion_Balizas.Balizas(0)->Num_Balizas(), 0);
}

// The actions on tracks and routes with the user as a script: each case runs
// one action on the second of three tracks of 40 points (a route open too)
// and says what is left.
class AccionesTracksTest : public AccionesTest {
 protected:
  void SetUp() override {
    AccionesTest::SetUp();
    modelo.Pon_Ficheros(&guion);
    modelo.Suscribe_Antes_De_Quitar([this](const TElementoGPS* e) { quitados.push_back(e); });
    for (const char* nombre : {"a.trk", "b.trk", "c.trk"}) modelo.Coleccion_Tracks.Anyade_Track(Track(nombre, 40));
    ruta = new TRuta(&modelo.Coleccion_Rutas);
    ruta->Pon_Nombre("/rutas/costa.rte");
    for (int i = 0; i < 4; ++i) {
      auto* b = new TBaliza(ruta);
      b->posicion.lat = 45 + i * 0.01, b->posicion.lon = 3;
      ruta->Anyade_Baliza(b);
    }
    ruta->Pon_Flag(kFlagModificado, false);
    modelo.Coleccion_Rutas.Anyade_Ruta(ruta);
  }
  void TearDown() override { modelo.Pon_Ficheros(nullptr); }
  // What the model told its subscribers before deleting.
  std::vector<const TElementoGPS*> quitados;
  // `n` points 60 s apart, one segment, not modified; point i at the latitude
  // of step `paso(i)` of 300 m northward.
  static TVolGPS* Track(const char* nombre, int n, const std::function<double(int)>& paso = [](int i) { return i; }) {
    auto* t = new TVolGPS(nullptr);
    t->Pon_Nombre(nombre);
    for (int i = 0; i < n; ++i) {
      auto* p = new TPuntVol;
      p->posicion.lat = 45 + paso(i) * 0.0027, p->posicion.lon = 3, p->posicion.altitud = 500;
      p->Pon_Altitud_GPS(500.0f);
      p->Pon_Segundos(1719792000.0 + 60.0 * i);
      t->Inserta_Punto(p, -1, false);
    }
    t->Recalculate();
    t->Pon_Flag(kFlagModificado, false);
    return t;
  }
  static int Tramos(const TVolGPS& t) {
    // The first point starts one whether or not it carries the record.
    int n = t.puntos.Count() > 0 ? 1 : 0;
    for (int i = 1; i < t.puntos.Count(); ++i) n += t.puntos[i].Empieza_Tramo() ? 1 : 0;
    return n;
  }
  apptest::GuionUsuario guion;
  TRuta* ruta = nullptr;
};

TEST_F(AccionesTracksTest, TrackAndRouteActionsAsTheUserAnswers) {
  const struct Caso {
    const char* caso;
    int id, parametro;
    std::vector<std::string> textos;
    std::vector<int> respuestas;
    bool modificado;   // the second track modified first
    int tracks, puntos, tramos, rutas;  // what is left (puntos, tramos: of the second track, -1 gone)
  } casos[] = {
      {"close an unmodified track", 750, 0, {}, {}, false, 2, -1, -1, 1},
      {"a modified track nobody can be asked about stays", 750, 0, {}, {}, true, 3, 40, 1, 1},
      {"close the others", 786, 0, {}, {}, false, 1, 40, 1, 1},
      {"route of five waypoints", 754, 0, {"5"}, {}, false, 3, 40, 1, 2},
      {"route asked of one waypoint has three", 754, 0, {"1"}, {}, false, 3, 40, 1, 2},
      {"route cancelled", 754, 0, {"<cancel>"}, {}, false, 3, 40, 1, 1},
      {"route of no number", 754, 0, {"ten"}, {}, false, 3, 40, 1, 1},
      // The point is copied to start the new segment.
      {"split at point 20", 768, 20, {}, {}, false, 3, 41, 2, 1},
      {"delete the only segment", 769, 10, {}, {platform::kIdYes}, false, 3, 0, 0, 1},
      {"delete a segment: No", 769, 10, {}, {platform::kIdNo}, false, 3, 40, 1, 1},
      {"reduce to 10 points", 2207, 0, {"10"}, {}, false, 3, 10, 1, 1},
      {"reduce to more points than it has", 2207, 0, {"50"}, {}, false, 3, 40, 1, 1},
      {"route closed", 852, 0, {}, {}, false, 3, 40, 1, 0},
      {"track of the route", 861, 0, {}, {}, false, 4, 40, 1, 1},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.caso);
    TearDown();
    modelo.Coleccion_Tracks.Vacia();
    modelo.Coleccion_Rutas.Vacia();
    guion = apptest::GuionUsuario();
    SetUp();
    guion.textos.assign(c.textos.begin(), c.textos.end());
    guion.respuestas.assign(c.respuestas.begin(), c.respuestas.end());
    TVolGPS* t = modelo.Coleccion_Tracks.Track(1);
    if (c.modificado) t->Pon_Flag(kFlagModificado);
    TElementoGPS* e = c.id >= 850 && c.id < 900 ? static_cast<TElementoGPS*>(ruta) : t;
    EXPECT_TRUE(Accion(c.id, e, c.parametro));
    EXPECT_EQ(modelo.Coleccion_Tracks.Num_Tracks(), c.tracks);
    EXPECT_EQ(modelo.Coleccion_Rutas.Num_Rutas(), c.rutas);
    const bool queda = modelo.Coleccion_Tracks.Busca("b.trk") >= 0;
    EXPECT_EQ(queda, c.puntos >= 0);
    if (queda) {
      EXPECT_EQ(t->puntos.Count(), c.puntos);
      EXPECT_EQ(Tramos(*t), c.tramos);
    }
  }
}

TEST_F(AccionesTracksTest, ARouteBecomesATrackOnceAndARouteOfTheTrackHasTheWaypointsAsked) {
  TVolGPS* t = acciones.Track_De_Ruta(*ruta);
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t->Nombre().Text(), "Track from costa.trk");
  EXPECT_TRUE(t->Esta_Modificado());
  EXPECT_TRUE(t->Tiene_Flag(kFlagSinFichero));
  EXPECT_EQ(t->puntos.Count(), 4);
  EXPECT_EQ(acciones.Track_De_Ruta(*ruta), nullptr);
  EXPECT_EQ(modelo.Coleccion_Tracks.Num_Tracks(), 4);

  guion.textos = {"5"};
  ASSERT_TRUE(Accion(754, modelo.Coleccion_Tracks.Track(0)));
  ASSERT_EQ(modelo.Coleccion_Rutas.Num_Rutas(), 2);
  EXPECT_NEAR(modelo.Coleccion_Rutas.Ruta(1)->Num_Balizas(), 5, 1);
  // The question offers ten first; the reduction offers the point count.
  guion.textos = {"<cancel>"};
  Accion(2207, modelo.Coleccion_Tracks.Track(0));
  EXPECT_EQ(guion.iniciales, (std::vector<std::string>{"10", "40"}));
}

TEST_F(AccionesTracksTest, AnAberrantPointAndStationaryEndsAreCut) {
  // Point 20 lies 50 km off, and the track is back a minute later.
  TVolGPS* t = Track("salto.trk", 40, [](int i) { return i == 20 ? 185 : i; });
  modelo.Coleccion_Tracks.Anyade_Track(t);
  ASSERT_TRUE(Accion(2209, t));
  EXPECT_EQ(t->puntos.Count(), 39);
  for (int i = 0; i < t->puntos.Count(); ++i) EXPECT_LT(t->puntos[i].posicion.lat, 45.2) << i;

  // Ten minutes standing at each end of the second track.
  TVolGPS* parado = Track("parado.trk", 40, [](int i) { return i < 10 ? 0 : i >= 30 ? 20 : i - 10; });
  modelo.Coleccion_Tracks.Anyade_Track(parado);
  ASSERT_TRUE(Accion(2206, parado));
  EXPECT_LT(parado->puntos.Count(), 30);
  EXPECT_GE(parado->puntos.Count(), 20);
  ASSERT_FALSE(guion.vistos.empty());
  EXPECT_EQ(guion.vistos.back().texto, LanguageText("Vuelos", 120).Text());
}

TEST_F(AccionesTracksTest, CollectionCommandsWaypointsReliefsAndTheCurrentMobile) {
  // Every track goes unless one is modified and nobody can be asked.
  modelo.Coleccion_Tracks.Track(2)->Pon_Flag(kFlagModificado);
  EXPECT_FALSE(acciones.Cierra_Tracks());
  EXPECT_EQ(modelo.Coleccion_Tracks.Num_Tracks(), 3);
  modelo.Coleccion_Tracks.Track(2)->Pon_Flag(kFlagModificado, false);
  EXPECT_TRUE(acciones.Cierra_Tracks());
  EXPECT_EQ(modelo.Coleccion_Tracks.Num_Tracks(), 0);

  quitados.clear();
  // Save as: the given file, else the current one, under a name asked.
  TBalizas* actual = modelo.Retorna_Balizas_Actual();
  EXPECT_TRUE(acciones.Guarda_Balizas_Como(nullptr));
  ASSERT_EQ(vista.guardados.size(), 1u);
  EXPECT_EQ(vista.guardados[0], std::make_pair(static_cast<TElementoGPS*>(actual), true));

  // A waypoint is deleted from its file and from a route; 453 navigates to one.
  auto* w = new TBaliza(actual);
  actual->Anyade_Baliza(w);
  EXPECT_TRUE(Accion(452, w));
  EXPECT_EQ(actual->Num_Balizas(), 0);
  EXPECT_TRUE(Accion(452, ruta->Retorna_Baliza(1)));
  EXPECT_EQ(ruta->Num_Balizas(), 3);
  EXPECT_EQ(quitados.size(), 2u);

  // A relief the user loaded is removed; another element is left alone.
  const std::string hdr = Fichero("quita.hdr", "BYTEORDER I\nNROWS 2\nNCOLS 2\n");
  auto* relieve = new TMapa(nullptr);
  relieve->Pon_Nombre(hdr.c_str());
  ASSERT_TRUE(modelo.Coleccion_Relieves.Anyade_Relieve(relieve));
  EXPECT_TRUE(Accion(650, ruta));
  EXPECT_EQ(modelo.Coleccion_Relieves.propios.Count(), 1);
  EXPECT_TRUE(Accion(650, relieve));
  EXPECT_EQ(modelo.Coleccion_Relieves.propios.Count(), 0);

  // A mobile becomes the current one and the view comes to it.
  modelo.Flota.Arranca_MovingMap();
  bool creado = false;
  const int i = modelo.Flota.Busca_o_Crea_Movil(1, DString("otro"), creado);
  auto otro = modelo.Flota.Retorna_Movil(i);
  otro->Anyade(moviltest::Fix(45.5, 3.5, 1719792000.0));
  EXPECT_TRUE(Accion(280, otro.get()));
  EXPECT_EQ(modelo.Flota.Consulta_Movil_Actual(), otro);
  ASSERT_EQ(vista.centros.size(), 1u);
  EXPECT_NEAR(vista.centros[0].lat, 45.5, 1e-9);
}

}  // namespace

namespace {

// Every path that deletes tells the model's notice first, so the mobile
// navigating into what goes stops navigating rather than keep a pointer to
// freed memory (its target's name is read after each): a waypoint file closed
// (403), a followed route closed (852), the files replaced by one opened with
// several files off, and everything closed at once; the maps manager's close
// (353) tells the subscribers of the map.
TEST_F(AccionesTracksTest, EveryDeleteEndsTheNavigationIntoWhatGoes) {
  modelo.Flota.Arranca_MovingMap();
  const auto movil = modelo.Flota.Consulta_Movil_Actual();
  ASSERT_NE(movil, nullptr);
  const auto destino_leido = [&] {
    EXPECT_FALSE(movil->Navegando());
    TValCampo v;
    movil->Retorna_Val_Campo_Global(308, v, false, true);
    return std::string(v.texto.Text());
  };
  // A file holding the waypoint navigated to, left unmodified so that closing asks nothing.
  const auto con_destino = [&] {
    TBalizas* set = modelo.Retorna_Balizas_Actual();
    auto* w = new TBaliza(set);
    w->nombre = "Hut";
    set->Anyade_Baliza(w);
    set->Desmarca_Modificado();
    modelo.Flota.Navega_a_Baliza(w);
    EXPECT_EQ(movil->destino, w);
    return set;
  };

  TBalizas* set = con_destino();
  EXPECT_TRUE(Accion(403, set));
  EXPECT_EQ(destino_leido(), "");

  modelo.Flota.Navega_Ruta(ruta, 1, 0);
  ASSERT_EQ(movil->ruta, ruta);
  EXPECT_TRUE(Accion(852, ruta));
  EXPECT_EQ(destino_leido(), "");

  Config().Multiples_WaypointFiles.Set(false);
  con_destino();
  EXPECT_TRUE(modelo.Anyade_Balizas(new TBalizas(&modelo.Coleccion_Balizas)));
  EXPECT_EQ(destino_leido(), "");
  Config().Multiples_WaypointFiles.Set(true);

  con_destino();
  modelo.Borra_Todo();
  EXPECT_EQ(destino_leido(), "");
}

// The recording track deleted while records of it wait for the file thread
// (held by work queued before them): the delete has the mobile let the track go
// first, which waits for those records, so the file keeps every point recorded
// before the delete; the file thread never reads the freed track (the sanitizer
// build).
TEST_F(AccionesTracksTest, DeletingTheRecordingTrackKeepsThePointsHandedToItsFile) {
  struct Restaura {
    bool graba = Config().GravarTrack_MovingMap.Value();
    int modo = Config().Modo_Intervalo_Grabacion.Value(), intervalo = Config().Intervalo_Grabacion.Value();
    ~Restaura() {
      Config().GravarTrack_MovingMap.Set(graba);
      Config().Modo_Intervalo_Grabacion.Set(modo);
      Config().Intervalo_Grabacion.Set(intervalo);
    }
  } restaura;
  Config().GravarTrack_MovingMap.Set(true);
  Config().Modo_Intervalo_Grabacion.Set(0);
  Config().Intervalo_Grabacion.Set(1);
  constexpr double kT0 = 1719792000.0;
  platform::ManualClock reloj(static_cast<int64_t>(kT0 * 1000.0));
  platform::ScopedClock con_reloj(reloj);
  const std::string ruta = elemtest::Temporal("borrado_vivo.igc");
  std::remove(ruta.c_str());
  auto* track = new TVolGPS(nullptr);
  track->Pon_Nombre(ruta.c_str());
  modelo.Coleccion_Tracks.Anyade_Track(track);
  modelo.Flota.Arranca_MovingMap();
  const auto movil = modelo.Flota.Consulta_Movil_Actual();
  ASSERT_NE(movil, nullptr);
  movil->Asigna_Track(track);
  int k = 0;
  const auto fijas = [&](int n) {
    for (const int fin = k + n; k < fin; ++k) {
      reloj.Advance(2000);
      movil->Anyade(moviltest::Fix(45.0 + k * 1e-4, 3.0, kT0 + 2.0 * k));
    }
  };
  fijas(10);
  ASSERT_EQ(movil->Track_Grabacion(), track);
  ASSERT_GT(track->puntos.Count(), 5);
  int puntos = 0;
  {
    // Fewer records than may wait, so that the recording does not wait for them.
    auto sigue = std::make_shared<platform::Event>(false);
    struct Suelta {
      std::shared_ptr<platform::Event> e;
      ~Suelta() { e->Set(); }
    } suelta{sigue};
    platform::QueueFileWork([sigue] { sigue->Wait(60000); });
    fijas(platform::AppendFile::kMaxPending - 1);
    puntos = track->puntos.Count() - 1;  // the last one floats
  }
  ASSERT_TRUE(modelo.Borra_Track(track));
  EXPECT_EQ(movil->Track_Grabacion(), nullptr);
  TVolGPS leido(nullptr);
  DString error;
  ASSERT_TRUE(leido.Lee(ruta.c_str(), error, nullptr)) << error.Text();
  EXPECT_EQ(leido.puntos.Count(), puntos);
}

TEST_F(AccionesTracksTest, TheMapsManagersCloseTellsTheSubscribers) {
  REQUIRE_SHARED_TESTDATA();
  auto* a = static_cast<TChartBase*>(abridor.Abre_Fichero(Mapa_Ozi("quita_a").c_str(), TAbridorFicheros::kModoAbrir));
  auto* b = static_cast<TChartBase*>(abridor.Abre_Fichero(Mapa_Ozi("quita_b").c_str(), TAbridorFicheros::kModoAbrir));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  quitados.clear();
  EXPECT_TRUE(Accion(353, b));
  EXPECT_EQ(quitados, std::vector<const TElementoGPS*>{b});
}

}  // namespace
