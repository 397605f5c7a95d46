// The viewer of plug-in rasters: one open per image, its answers from the
// plug-in's options, the tile cache it is shown through when the options ask,
// with zone calls one at a time for a plug-in that is not concurrent; and the
// download service it lends the plug-in, against the scripted HTTP server.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "graphics/dib.h"
#include "graphics/dib_format.h"
#include "platform/shared_library.h"
#include "raster/visores.h"
#include "services/monitor.h"
#include "tests/common/script_server.h"
#include "tests/vector/plugin_util.h"
#include "vector/descarga_plugin.h"
#include "vector/visor_plugin_rasters.h"

namespace {

namespace fs = std::filesystem;

// The scripted plug-in loaded, and the same library opened again for its
// counters and its record of the last download.
class PlugInViewer : public plugtest::PlugInFolder {
 protected:
  void SetUp() override {
    PlugInFolder::SetUp();
    const std::string path = Instala("Bueno");
    ASSERT_STREQ(Carga().Text(), "");
    std::string error;
    ASSERT_TRUE(mismo_.Open(path.c_str(), error)) << error;
    reinicia_ = reinterpret_cast<void (*)()>(mismo_.Symbol("TestPlugIn_Reinicia"));
    maximo_ = reinterpret_cast<int32_t (*)()>(mismo_.Symbol("TestPlugIn_MaxSimultaneas"));
    zonas_ = reinterpret_cast<int32_t (*)()>(mismo_.Symbol("TestPlugIn_Zonas"));
    aperturas_ = reinterpret_cast<int32_t (*)()>(mismo_.Symbol("TestPlugIn_Aperturas"));
    descarga_ = reinterpret_cast<const char* (*)()>(mismo_.Symbol("TestPlugIn_Descarga"));
    ASSERT_TRUE(reinicia_ && maximo_ && zonas_ && aperturas_ && descarga_);
    reinicia_();
  }

  platform::SharedLibrary mismo_;
  void (*reinicia_)() = nullptr;
  int32_t (*maximo_)() = nullptr;
  int32_t (*zonas_)() = nullptr;
  int32_t (*aperturas_)() = nullptr;
  const char* (*descarga_)() = nullptr;
};

TEST_F(PlugInViewer, OpensOnceAndAnswersFromTheOptions) {
  TVisorPlugInRasters visor;
  EXPECT_EQ(visor.Raster().indice_plugin, -1);
  const std::string img = Guion("a.tst", "ancho=2000\nalto=-1500\npequena=0\nbits=8\n"
                                         "opciones=copyright=1\\nlayer_scales=2.5,10");
  DString error;
  ASSERT_TRUE(visor.Abre(img.c_str(), error, 1)) << error.Text();
  EXPECT_TRUE(visor.Abre(img.c_str(), error, 1));
  EXPECT_EQ(aperturas_(), 1) << "an opened viewer does not call the plug-in again";
  EXPECT_EQ(visor.width, 2000);
  EXPECT_EQ(visor.height, -1500);
  EXPECT_FALSE(visor.Es_Pequena());
  EXPECT_FALSE(visor.Es_Teselado());
  EXPECT_EQ(visor.Bits_Pixel(), 8);
  ASSERT_NE(visor.Raster().descarga, nullptr);
  EXPECT_EQ(visor.Raster().descarga->size, static_cast<int32_t>(sizeof(plugin_abi::TServicioDescargaPlugIn)));
  DString texto("old");
  EXPECT_TRUE(visor.Tiene_Copyright(texto));
  EXPECT_TRUE(texto.IsEmpty());
  std::vector<double> escalas = {1.0};
  ASSERT_TRUE(visor.Escalas_Capas(escalas));
  EXPECT_EQ(escalas, (std::vector<double>{1.0, 2.5, 10.0}));

  TParamsLeeRaster sin_destino;
  EXPECT_EQ(visor.Lee_Zona(RectI(0, 0, 10, 10), RectI(0, 0, 10, 10), sin_destino), 0);
  EXPECT_STREQ(sin_destino.text.Text(), "params.dib==NULL !");
  // The plug-in is asked for the destination's size wherever it lies.
  TDibIG imagen;
  TParamsLeeRaster p;
  p.target = &imagen;
  ASSERT_EQ(visor.Lee_Zona(RectI(0, 0, 400, 300), RectI(50, 60, 150, 135), p), 1) << p.text.Text();
  EXPECT_EQ(imagen.GetWidth(), 100);
  EXPECT_EQ(std::abs(imagen.GetHeight()), 75);
  EXPECT_EQ(p.result_kind, 1);

  visor.Cierra();
  EXPECT_EQ(visor.Raster().descarga, nullptr);
  EXPECT_EQ(visor.Raster().indice_plugin, -1);
  EXPECT_FALSE(visor.opened);
  std::vector<double> ninguna;
  TVisorPlugInRasters sin_opciones;
  EXPECT_FALSE(sin_opciones.Escalas_Capas(ninguna));
}

// Which images the cache wraps, and with what: the tiling comes from the
// options, and an image asking for the cache without a tile size is read zone
// by zone.
TEST_F(PlugInViewer, TilingFollowsTheOptions) {
  struct Caso {
    const char* opciones;
    bool teselado;
    TDatosTeselado t;
  };
  const Caso casos[] = {
      {"", false, {}},
      {"cache_it=1", false, {}},
      {"cache_it=1\\ncache_dx=128", false, {}},
      {"cache_dx=128\\ncache_dy=64", false, {}},
      {"cache_it=1\\ncache_dx=128\\ncache_dy=64", true,
       {2000, 1500, 128, 64, 0, 0.5, false, true, false, 0}},
      {"cache_it=1\\ncache_dx=256\\ncache_dy=256\\ncache_multithread=1\\ncache_quality=0.75\\nbarritas=0\\n"
       "cutsburder=1\\nconcurrent=3",
       true, {2000, 1500, 256, 256, 0, 0.75, true, false, true, 3}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.opciones);
    TVisorPlugInRasters visor;
    DString error;
    const std::string img = Guion("t.tst", std::string("ancho=2000\nalto=1500\npequena=0\nopciones=") + c.opciones);
    ASSERT_TRUE(visor.Abre(img.c_str(), error, 1)) << error.Text();
    TDatosTeselado t;
    ASSERT_EQ(visor.Datos_Abrir(t), c.teselado);
    if (!c.teselado) continue;
    EXPECT_EQ(t.width, c.t.width);
    EXPECT_EQ(t.height, c.t.height);
    EXPECT_EQ(t.tile_width, c.t.tile_width);
    EXPECT_EQ(t.tile_height, c.t.tile_height);
    EXPECT_EQ(t.scale, c.t.scale);
    EXPECT_EQ(t.threads, c.t.threads);
    EXPECT_EQ(t.bars, c.t.bars);
    EXPECT_EQ(t.clip, c.t.clip);
    EXPECT_EQ(t.thread_limit, c.t.thread_limit);
  }
}

// An image whose options ask for the cache opens through it; its tiles come
// from reader threads and from reads that wait for them at once, and a
// plug-in that is not concurrent never sees two zone calls at a time.
TEST_F(PlugInViewer, TileCacheKeepsANonConcurrentPlugInToOneCall) {
  InstalaVisoresRaster();
  Instala_Lectores_PlugIn();
  const std::string img = Guion("c.tst", "ancho=4000\nalto=-3000\npequena=0\nespera=2\n"
                                         "opciones=cache_it=1\\ncache_dx=64\\ncache_dy=64\\ncache_multithread=1");
  {
    TDibIGformat imagen;
    DString error;
    ASSERT_TRUE(imagen.Open(img.c_str(), error)) << error.Text();
    ASSERT_TRUE(imagen.HasReader());
    EXPECT_EQ(imagen.GetWidth(), 4000);
    for (int i = 0; i < 6; ++i) {
      // Tiles queued for the reader thread, then tiles read here while it works.
      TParamsLeeRaster cola;
      TDibIG destino_cola;
      cola.target = &destino_cola;
      cola.multithread = true;
      RectI fuente(300 * i, 200, 300 * i + 256, 456);
      imagen.ReadRegion(RectI(0, 0, 256, 256), fuente, &cola);
      TParamsLeeRaster aqui;
      TDibIG destino;
      aqui.target = &destino;
      aqui.multithread = false;
      fuente = RectI(300 * i, 1200, 300 * i + 256, 1456);
      ASSERT_EQ(imagen.ReadRegion(RectI(0, 0, 256, 256), fuente, &aqui), 1) << aqui.text.Text();
      // Through the tiles, pixel (x, y) of the image is still the plug-in's
      // (red x, green y, blue 7; the cache's target keeps 5, 6 and 5 bits).
      for (const PointI& q : {PointI(0, 0), PointI(63, 64), PointI(200, 255)}) {
        const TColorIG c = destino.GetPixel(q.x, destino.GetHeight() < 0 ? q.y : 255 - q.y);
        EXPECT_EQ(c.red() >> 3, ((300 * i + q.x) & 0xFF) >> 3) << q.x << "," << q.y;
        EXPECT_EQ(c.green() >> 2, ((1200 + q.y) & 0xFF) >> 2) << q.x << "," << q.y;
      }
    }
    // The queued tiles, waited for.
    TParamsLeeRaster todo;
    TDibIG destino;
    todo.target = &destino;
    todo.multithread = false;
    RectI fuente(0, 200, 1756, 456);
    ASSERT_EQ(imagen.ReadRegion(RectI(0, 0, 1756, 256), fuente, &todo), 1) << todo.text.Text();
  }
  EXPECT_GE(zonas_(), 6 * 2 * 16);
  EXPECT_EQ(maximo_(), 1);
}

// The download service, driven by the scripted plug-in from inside a zone
// call as a web-map plug-in uses it.
class PlugInDownload : public PlugInViewer {
 protected:
  static void SetUpTestSuite() {
    raiz_ = testenv::ScratchDir() + "download-root/";
    fs::create_directories(raiz_);
    // A 2 x 2 24-bit BMP: red, green / blue, white (top row first).
    const unsigned char bmp[] = {
        'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0,
        16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0, 0, 0, 255, 0,
        255, 0, 0, 0};
    std::ofstream(raiz_ + "tile.bmp", std::ios::binary).write(reinterpret_cast<const char*>(bmp), sizeof bmp);
    std::ofstream(raiz_ + "page.html") << "<html><head><title>Quota exceeded</title></head><body>no</body></html>";
    servidor_ = new testenv::ScriptServer({"--root", raiz_});
  }
  static void TearDownTestSuite() {
    delete servidor_;
    servidor_ = nullptr;
  }
  void SetUp() override {
    PlugInViewer::SetUp();
    ASSERT_NE(servidor_->port(), 0) << servidor_->why();
  }

  // Opens a scripted image that downloads in its zone call, and reads a zone.
  bool Zona(TVisorPlugInRasters& visor, const std::string& guion, DString& texto, TDibIG& imagen,
            TMonitorProc* monitor = nullptr) {
    DString error;
    if (!visor.Abre(Guion("d.tst", "pequena=0\nzona=descarga\n" + guion).c_str(), error, 1)) {
      texto = error;
      return false;
    }
    TParamsLeeRaster p;
    p.target = &imagen;
    p.monitor = monitor;
    const bool ok = visor.Lee_Zona(RectI(0, 0, 8, 8), RectI(0, 0, 8, 8), p) != 0;
    texto = p.text;
    return ok;
  }

  // The plug-in's record of the last download, as keys and values.
  std::map<std::string, std::string> Respuesta() const {
    std::map<std::string, std::string> r;
    std::istringstream s(descarga_());
    std::string linea;
    while (std::getline(s, linea)) r[linea.substr(0, linea.find('='))] = linea.substr(linea.find('=') + 1);
    return r;
  }

  // The scripted server's pattern bytes (every value, zero included), as hex.
  static std::string Patron(int n) {
    std::string out;
    char hex[3];
    for (int i = 0; i < n; ++i) {
      std::snprintf(hex, sizeof hex, "%02x", (i * 7 + i / 256) & 0xFF);
      out += hex;
    }
    return out;
  }

  std::string Temporal() const { return ListaPlugIns().PlugIn(0)->carpeta_temporal.Text(); }

  static inline std::string raiz_;
  static inline testenv::ScriptServer* servidor_ = nullptr;
};

// Into memory: the buffer takes the answer's first bytes, no more and no
// terminator, and the answer's whole length is reported.
TEST_F(PlugInDownload, MemoryModeFillsTheBufferAndNoMore) {
  struct Caso {
    const char* ruta;
    int buffer;
    int longitud;
  };
  for (const Caso& c : {Caso{"/len/300", 100, 300}, Caso{"/len/100", 100, 100}, Caso{"/len/40", 100, 40},
                        Caso{"/chunked/2500", 2000, 2500}}) {
    SCOPED_TRACE(c.ruta);
    TVisorPlugInRasters visor;
    DString texto;
    TDibIG imagen;
    ASSERT_TRUE(Zona(visor, "modo=memoria\nurl=" + servidor_->Url(c.ruta) + "\nbuffer=" + std::to_string(c.buffer),
                     texto, imagen))
        << texto.Text();
    auto r = Respuesta();
    EXPECT_EQ(r["resultado"], "1");
    EXPECT_EQ(r["longitud"], std::to_string(c.longitud));
    EXPECT_EQ(r["guarda"], "1") << "written beyond the buffer";
    const int llenos = std::min(c.buffer, c.longitud);
    std::string esperado = Patron(llenos);
    for (int i = llenos; i < c.buffer; ++i) esperado += "ee";  // untouched
    EXPECT_EQ(r["bytes"], esperado);
  }
}

// Into a file: only directly inside the plug-in's temporary folder; the
// server's name for the file is handed over as information only. A file
// handed back as the zone is read (and then removed); an HTML page in its
// place is reported as such.
TEST_F(PlugInDownload, FileModeStaysInTheTemporaryFolder) {
  {
    TVisorPlugInRasters visor;
    DString texto;
    TDibIG imagen;
    TMonitorProc monitor;
    ASSERT_TRUE(Zona(visor, "modo=fichero\ndestino=zone.bmp\nprogreso=1\nurl=" + servidor_->Url("/file/tile.bmp"),
                     texto, imagen, &monitor))
        << texto.Text();
    EXPECT_EQ(monitor.Position(), 70) << "the download reports to the zone call's monitor";
    EXPECT_EQ(Respuesta()["longitud"], "70");
    EXPECT_EQ(Respuesta()["tipo"], "application/octet-stream");
    ASSERT_EQ(imagen.GetWidth(), 2);
    const int arriba = imagen.GetHeight() < 0 ? 0 : 1;
    EXPECT_EQ(imagen.GetPixel(0, arriba), TColorIG(255, 0, 0));
    EXPECT_EQ(imagen.GetPixel(1, 1 - arriba), TColorIG(255, 255, 255));
    EXPECT_FALSE(fs::exists(Temporal() + "/zone.bmp"));
  }
  {
    TVisorPlugInRasters visor;
    DString texto;
    TDibIG imagen;
    EXPECT_FALSE(Zona(visor, "modo=fichero\ndestino=zone.bmp\nurl=" + servidor_->Url("/file/page.html"), texto, imagen));
    EXPECT_STREQ(texto.Text(), "html error: itle>Quota exceeded</title></head><body>");
  }
  {
    // A name chosen to climb out of any folder reaches the plug-in as a base name.
    TVisorPlugInRasters visor;
    DString texto;
    TDibIG imagen;
    Zona(visor, "modo=fichero\ndestino=zone.bin\nurl=" + servidor_->Url("/disposition?name=../../evil.sh"), texto,
         imagen);
    EXPECT_EQ(Respuesta()["resultado"], "1");
    EXPECT_EQ(Respuesta()["nombre"], "evil.sh");
    EXPECT_FALSE(fs::exists(Temporal() + "/evil.sh"));
    EXPECT_FALSE(fs::exists(root_ + "/evil.sh"));
  }
  // Files the plug-in may not name: outside the folder, climbing out of it,
  // through a link in it, or the folder itself.
  const std::string fuera = datos_ + "/" + std::string(120, 'o') + ".bin";
  fs::create_symlink(datos_ + "/linked.bin", Temporal() + "/link.bin");
  for (const std::string& destino : {fuera, std::string("../escape.bin"), std::string("link.bin"), std::string(".")}) {
    SCOPED_TRACE(destino);
    TVisorPlugInRasters visor;
    DString texto;
    TDibIG imagen;
    EXPECT_FALSE(Zona(visor, "modo=fichero\ndestino=" + destino + "\nurl=" + servidor_->Url("/len/10"), texto, imagen));
    EXPECT_EQ(Respuesta()["resultado"], "0");
    // The reason, cut to the plug-in's field and terminated.
    EXPECT_EQ(std::string(texto.Text()).rfind("The download file is outside the plug-in's temporary folder: ", 0), 0u)
        << texto.Text();
    EXPECT_LE(texto.Length(), 89);
  }
  EXPECT_FALSE(fs::exists(fuera));
  EXPECT_FALSE(fs::exists(fs::path(Temporal()).parent_path() / "escape.bin"));
  EXPECT_FALSE(fs::exists(datos_ + "/linked.bin"));
}

// Failures reach the plug-in as a text, and leave no file: an error status,
// an answer over the cap, a URL that is not http(s), a cancelled monitor.
TEST_F(PlugInDownload, FailuresGiveTheReasonAndLeaveNoFile) {
  struct Caso {
    std::string guion;
    const char* texto;
    bool cancelado = false;
  };
  const Caso casos[] = {
      {"modo=fichero\ndestino=z.bin\nurl=" + servidor_->Url("/status/404"), "HTTP error 404"},
      {"modo=memoria\nbuffer=10\nurl=" + servidor_->Url("/status/500"), "HTTP error 500"},
      {"modo=fichero\ndestino=z.bin\nurl=" + servidor_->Url("/len/5000"),
       "Error reading HTTP: the answer is larger than 1000 bytes"},
      {"modo=memoria\nbuffer=10\nurl=" + servidor_->Url("/chunked/5000"),
       "Error reading HTTP: the answer is larger than 1000 bytes"},
      {"modo=memoria\nbuffer=10\nurl=file:///etc/passwd", "Error opening URL (not a valid http or https URL)"},
      {"modo=fichero\ndestino=z.bin\nprogreso=1\nurl=" + servidor_->Url("/len/10"), "Operation Canceled", true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.guion);
    TVisorPlugInRasters visor;
    DString error;
    ASSERT_TRUE(visor.Abre(Guion("d.tst", "pequena=0\nzona=descarga\n" + c.guion).c_str(), error, 1));
    visor.Descarga()->Pon_Limites(1000, 1000);
    TMonitorProc monitor;
    if (c.cancelado) monitor.Cancel();
    TDibIG imagen;
    TParamsLeeRaster p;
    p.target = &imagen;
    p.monitor = &monitor;
    EXPECT_EQ(visor.Lee_Zona(RectI(0, 0, 8, 8), RectI(0, 0, 8, 8), p), 0);
    EXPECT_STREQ(p.text.Text(), c.texto);
    EXPECT_EQ(Respuesta()["resultado"], "0");
    EXPECT_TRUE(fs::is_empty(Temporal())) << "a file was left behind";
  }
}

// Certificates are verified: a server whose authority the program does not
// trust is refused, and the same server is reached once it is trusted.
TEST_F(PlugInDownload, HttpsVerifiesTheServer) {
  const std::string dir = testenv::ScratchDir() + "download-tls/";
  ASSERT_TRUE(testenv::MakeTestCertificates(dir)) << "openssl could not make the test certificates";
  testenv::ScriptServer tls({"--cert", dir + "ip.pem", "--key", dir + "ip.key"});
  ASSERT_NE(tls.port(), 0) << tls.why();
  const std::string guion = "modo=memoria\nbuffer=4\nurl=" + tls.Url("/len/4", "https");
  for (const bool confiada : {false, true}) {
    SCOPED_TRACE(confiada);
    TVisorPlugInRasters visor;
    DString error;
    ASSERT_TRUE(visor.Abre(Guion("d.tst", "pequena=0\nzona=descarga\n" + guion).c_str(), error, 1));
    if (confiada) visor.Descarga()->Pon_Autoridades((dir + "ca.pem").c_str());
    TDibIG imagen;
    TParamsLeeRaster p;
    p.target = &imagen;
    EXPECT_EQ(visor.Lee_Zona(RectI(0, 0, 8, 8), RectI(0, 0, 8, 8), p), confiada ? 1 : 0) << p.text.Text();
    EXPECT_EQ(Respuesta()["bytes"], confiada ? Patron(4) : "eeeeeeee");
  }
}

}  // namespace
