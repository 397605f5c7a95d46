// The calls into plug-ins: raster open with its options, zones (in memory,
// as files, refused files), close, address lookup, calibration, elevation
// blocks, tracks, waypoints and vector maps; and the plug-in raster reader.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "geodesy/puntos.h"
#include "graphics/dib.h"
#include "platform/shared_library.h"
#include "tests/vector/plugin_util.h"
#include "vector/lista_plugins.h"
#include "vector/visor_plugin_rasters.h"

namespace {

namespace fs = std::filesystem;

// Drives the list of plug-ins through one scripted plug-in, "Bueno", and checks what the host
// hands back for good, failing and throwing calls. A test writes a small key=value script to a
// file whose extension picks the kind of call (.tst raster, .tdem elevation, .tvec vector map),
// and the plug-in acts as that script says. Raster tests go through Abre, which fills raster_ and
// opciones_, then Zona, which reads a region of raster_; TearDown closes it. A test that opens a
// second raster must close the first one itself. The last test goes through the raster reader
// instead and shares one open image between threads.
class PlugInCalls : public plugtest::PlugInFolder {
 protected:
  void SetUp() override {
    PlugInFolder::SetUp();
    path_ = Instala("Bueno");
    ASSERT_STREQ(Carga().Text(), "");
    // With a single plug-in loaded its index is 0, which the tests rely on when they compare
    // indice_plugin or call PlugIn(0).
    ASSERT_EQ(ListaPlugIns().Numero(), 1);
  }

  // Opens a scripted raster; the record stays open for the test.
  void Abre(const std::string& guion) {
    // Starts from a fresh record, so whatever raster_ held is overwritten: close an open raster
    // before calling Abre again, or its record is lost. opciones_ is not renewed here.
    raster_ = Nuevo_Raster_PlugIn();
    DString error;
    ASSERT_TRUE(ListaPlugIns().Abre_Raster(Guion("img.tst", guion).c_str(), raster_, opciones_, error))
        << error.Text();
  }
  void TearDown() override {
    // Runs as well after tests that never opened raster_ or have closed it already, so
    // Cierra_Raster has to accept a fresh and a closed record. It comes before the base class
    // undoes its own set-up.
    ListaPlugIns().Cierra_Raster(raster_);
    PlugInFolder::TearDown();
  }

  // Asks for an 8 x 6 region of the raster as a 4 x 3 image, so one output pixel stands for two
  // source pixels each way. The size goes in by address because AbreZona may change it; a test
  // that needs the changed size must call AbreZona directly.
  bool Zona(TDibIG& imagen, DString& error, double& valor, const char* guardar = nullptr, bool* guardado = nullptr) {
    int ancho = 4, alto = 3;
    return ListaPlugIns().AbreZona(raster_, RectI(10, 20, 18, 26), &ancho, &alto, &imagen, nullptr, error, &valor,
                                   guardar, guardado);
  }

  std::string path_;
  plugin_abi::TRasterPlugIn raster_ = Nuevo_Raster_PlugIn();
  OpcionesMapaPlugIn opciones_;
};

TEST_F(PlugInCalls, RasterOpenReadsTheOptionText) {
  Abre("ancho=300\nalto=200\npequena=0\nbits=8\nerror=a note\n"
       "opciones=cache_it=1\\r\\nCache_dx=5\\ncache_dy=7\\n\\nlayer_scales=1.5,2.5\\nconcurrent=3\\n"
       "cache_quality=0.75\\n=9\\nnokey\\ncopyright=1");
  EXPECT_EQ(raster_.ancho, 300);
  EXPECT_EQ(raster_.alto, 200);
  EXPECT_EQ(raster_.bits_pixel, 8);
  EXPECT_EQ(raster_.indice_plugin, 0);
  // The option text has been read into opciones_ by now, and the record keeps no pointer to it.
  EXPECT_EQ(raster_.opciones, nullptr);
  EXPECT_EQ(opciones_.cache_it, 1);
  EXPECT_EQ(opciones_.cache_dx, 0);  // keys are case-sensitive
  EXPECT_EQ(opciones_.cache_dy, 7);
  EXPECT_EQ(opciones_.concurrent, 3);
  EXPECT_DOUBLE_EQ(opciones_.cache_quality, 0.75);
  EXPECT_EQ(opciones_.copyright, 1);
  // The script does not name this option, so 1 is the value it has when the plug-in says nothing.
  EXPECT_EQ(opciones_.barritas, 1);
  ASSERT_EQ(opciones_.layer_scales.Count(), 2);
  EXPECT_DOUBLE_EQ(opciones_.layer_scales[1], 2.5);
}

TEST_F(PlugInCalls, RasterOpenFailures) {
  // A record of its own, so these failed opens leave raster_ alone for TearDown.
  plugin_abi::TRasterPlugIn r = Nuevo_Raster_PlugIn();
  DString error;
  EXPECT_FALSE(ListaPlugIns().Abre_Raster("/maps/a.xyz", r, opciones_, error));
  EXPECT_STREQ(error.Text(), "There is No plugIn for this extension");
  error.Clear();
  // An exception thrown inside the plug-in must not reach the caller: it becomes a failed open
  // whose text names the entry that threw.
  EXPECT_FALSE(ListaPlugIns().Abre_Raster(Guion("x.tst", "excepcion=1").c_str(), r, opciones_, error));
  EXPECT_STREQ(error.Text(), "Exception in TarvoPlugIn_Abre_Raster");
  error.Clear();
  EXPECT_FALSE(ListaPlugIns().Abre_Raster(Guion("y.tst", "abre=0\nerror=bad header").c_str(), r, opciones_, error));
  EXPECT_STREQ(error.Text(), "bad header");
}

TEST_F(PlugInCalls, ZonesInMemory) {
  Abre("valor=2.5");
  TDibIG imagen;
  DString error;
  double valor = 0;
  ASSERT_TRUE(Zona(imagen, error, valor)) << error.Text();
  EXPECT_EQ(valor, 2.5);
  ASSERT_EQ(imagen.GetWidth(), 4);
  // A negative height means the rows are stored top-down, so row 0 is the top of the zone.
  ASSERT_EQ(imagen.GetHeight(), -3);
  // The plug-in saw the zone as left 10, right 18, top 20, bottom 26.
  EXPECT_EQ(imagen.GetPixel(0, 0), TColorIG(10, 20, 7));
  // Column 3 maps to 10 + 3 * 2 = 16 and row 2 to 20 + 2 * 2 = 24, which checks the scale as well
  // as the origin.
  EXPECT_EQ(imagen.GetPixel(3, 2), TColorIG(16, 24, 7));
}

struct CasoZona {
  const char* guion;
  bool ok;
  const char* error;
};

TEST_F(PlugInCalls, ZoneResults) {
  const std::string victima = datos_ + "/victim.bmp";
  // Failures of different kinds: reported by the plug-in, thrown, with no text at all, and found
  // by the host in what it got back. For the html case the expected text is an excerpt of the page
  // that begins and ends in mid-word, so it pins both ends of the cut.
  const CasoZona casos[] = {
      {"zona=error", false, "scripted zone failure"},
      {"zona=excepcion", false, "Exception in AbreZona"},
      {"zona=otro\nvalor=3", false, ""},
      {"zona=sinterminar", false, "The plug-in's zone file name is not terminated"},
      {"zona=enorme", false, "no image"},
      {"zona=html", false, "html error: itle>404 Not Found</title></head><body>g"},
      {"zona=imagen_y_error", false, "scripted failure after the image was made"},
  };
  for (const CasoZona& c : casos) {
    SCOPED_TRACE(c.guion);
    // Abre overwrites the record, so the raster of the previous round is closed first; the last
    // one is left to TearDown.
    ListaPlugIns().Cierra_Raster(raster_);
    Abre(c.guion);
    TDibIG imagen;
    DString error;
    double valor = 0;
    EXPECT_EQ(Zona(imagen, error, valor), c.ok);
    EXPECT_STREQ(error.Text(), c.error);
    // No picture is left of a failed zone (an image made for it is not cleared).
    EXPECT_TRUE(imagen.IsEmpty());
  }
  // Checked once after all the cases: none of the failures may leave a file behind in the
  // plug-in's folder.
  EXPECT_TRUE(fs::is_empty(ListaPlugIns().PlugIn(0)->carpeta_temporal.Text()));
}

TEST_F(PlugInCalls, NoDataGivesAGreyTenByTen) {
  Abre("zona=sindatos\nvalor=1.25");
  TDibIG imagen;
  DString error;
  double valor = 0;
  // Calls AbreZona without the Zona helper, because the point is that the 50 x 40 asked for comes
  // back as 10 x 10 in these two variables.
  int ancho = 50, alto = 40;
  EXPECT_TRUE(ListaPlugIns().AbreZona(raster_, RectI(0, 0, 50, 40), &ancho, &alto, &imagen, nullptr, error, &valor,
                                      nullptr, nullptr));
  EXPECT_EQ(ancho, 10);
  EXPECT_EQ(alto, 10);
  // The value still arrives although there is no picture data, and the call counts as a success.
  EXPECT_EQ(valor, 1.25);
  ASSERT_EQ(imagen.GetWidth(), 10);
  EXPECT_EQ(imagen.GetBitsPerPixel(), 24);
  EXPECT_EQ(imagen.GetPixel(9, 9), TColorIG(0x99, 0x99, 0x99));
}

TEST_F(PlugInCalls, ZoneFilesAreTakenFromThePlugInsFolderOnly) {
  Abre("zona=fichero");
  TDibIG imagen;
  DString error;
  double valor = 0;
  ASSERT_TRUE(Zona(imagen, error, valor)) << error.Text();
  ASSERT_EQ(imagen.GetWidth(), 2);
  // A positive height is a bottom-up image, the order in which the file's rows were read.
  EXPECT_GT(imagen.GetHeight(), 0);
  EXPECT_EQ(imagen.GetPixel(0, 1), TColorIG(255, 0, 0));  // bottom-up: memory row 1 is the top
  const std::string temporal = ListaPlugIns().PlugIn(0)->carpeta_temporal.Text();
  EXPECT_TRUE(fs::is_empty(temporal)) << "the zone file is deleted after reading";

  // Turned top-down when the plug-in says so.
  ListaPlugIns().Cierra_Raster(raster_);
  Abre("zona=fichero\nalto_fichero=-1");
  ASSERT_TRUE(Zona(imagen, error, valor)) << error.Text();
  EXPECT_LT(imagen.GetHeight(), 0);
  EXPECT_EQ(imagen.GetPixel(0, 0), TColorIG(255, 0, 0));

  // Kept under the caller's name with the file's own extension.
  ListaPlugIns().Cierra_Raster(raster_);
  Abre("zona=fichero");
  bool guardado = false;
  // The extension differs from the zone file's on purpose: the name asked for is saved.jpg, and
  // the file must appear as saved.bmp.
  const std::string guardar = datos_ + "/saved.jpg";
  ASSERT_TRUE(Zona(imagen, error, valor, guardar.c_str(), &guardado)) << error.Text();
  EXPECT_TRUE(guardado);
  EXPECT_TRUE(fs::exists(datos_ + "/saved.bmp"));
  EXPECT_FALSE(fs::exists(guardar));
  EXPECT_TRUE(fs::is_empty(temporal));

  // A name outside the folder, or a link inside it, is neither read nor touched.
  const std::string victima = datos_ + "/victim.bmp";
  // The victim is a copy of a zone file that was just read without trouble, so a refusal can come
  // from where it lies but not from what it holds.
  fs::copy_file(datos_ + "/saved.bmp", victima);
  ListaPlugIns().Cierra_Raster(raster_);
  Abre("zona=fuera\nruta=" + victima);
  // guardado is still true from the earlier save, so finding it false afterwards shows that the
  // refused call resets it.
  EXPECT_FALSE(Zona(imagen, error, valor, guardar.c_str(), &guardado));
  EXPECT_STREQ(error.Text(), ("The plug-in's zone file is outside its temporary folder: " + victima).c_str());
  EXPECT_FALSE(guardado);
  ListaPlugIns().Cierra_Raster(raster_);
  Abre("zona=enlace");
  // By its name the link lies inside the folder; its target does not. The test therefore fails if
  // the check looks at the name without resolving links.
  fs::create_symlink(victima, temporal + "/enlace.bmp");
  EXPECT_FALSE(Zona(imagen, error, valor));
  EXPECT_NE(error.FindText("outside its temporary folder"), -1);
  EXPECT_TRUE(fs::exists(victima));
  ListaPlugIns().Cierra_Raster(raster_);
  // This path begins with the folder's own path and then climbs out: /t/p/../p/../victim.bmp is
  // /t/victim.bmp. Comparing the start of the text would let it through.
  Abre("zona=fuera\nruta=" + temporal + "/../" + fs::path(temporal).filename().string() + "/../victim.bmp");
  EXPECT_FALSE(Zona(imagen, error, valor));
}

TEST_F(PlugInCalls, CloseReleasesTheRecord) {
  Abre("");
  ListaPlugIns().Cierra_Raster(raster_);
  EXPECT_EQ(raster_.indice_plugin, -1);
  TDibIG imagen;
  DString error;
  double valor = 0;
  // Reading a zone from a closed record fails quietly, with no error text.
  EXPECT_FALSE(Zona(imagen, error, valor));
  EXPECT_STREQ(error.Text(), "");
}

TEST_F(PlugInCalls, AddressLookup) {
  Abre("");
  TPuntoCoord p;
  p.lon = -3.5;
  p.lat = 40.25;
  DString respuesta;
  ASSERT_TRUE(ListaPlugIns().Coords_a_Geocode(&raster_, p, 0, 0, respuesta));
  EXPECT_STREQ(respuesta.Text(), "Street at -3.50 40.25");
  EXPECT_EQ(raster_.nivel_geocodigo, nullptr);
  // An answer that fills the buffer is cut at its limit.
  p.lon = 120;
  ASSERT_TRUE(ListaPlugIns().Coords_a_Geocode(&raster_, p, 0, 0, respuesta));
  EXPECT_EQ(respuesta.Length(), 1000);
  // Without a raster record there is no plug-in to ask, so the lookup fails.
  EXPECT_FALSE(ListaPlugIns().Coords_a_Geocode(nullptr, p, 0, 0, respuesta));
}

TEST_F(PlugInCalls, CalibrationFromARasterPlugIn) {
  DString calibracion, error;
  EXPECT_TRUE(ListaPlugIns().Lee_Calibracion(Guion("m.tst", "calibracion=Tarvolin MAP File\\nname=x").c_str(),
                                             calibracion, error));
  EXPECT_STREQ(calibracion.Text(), "Tarvolin MAP File\nname=x");
  // This script refuses without giving an error text, and the caller still gets a message, a
  // general one that names the entry.
  EXPECT_FALSE(ListaPlugIns().Lee_Calibracion(Guion("n.tcal", "abre=0").c_str(), calibracion, error));
  EXPECT_STREQ(error.Text(), "Error in TarvoPlugIn_Lee_Calibracion");
}

TEST_F(PlugInCalls, ElevationBlocksComeOnlyFromTheProgramsAllocator) {
  DString cabecera, proyeccion, error;
  void* datos = nullptr;
  uint64_t bytes = 0;
  ASSERT_TRUE(ListaPlugIns().Lee_DEM(Guion("d.tdem", "").c_str(), cabecera, proyeccion, &datos, &bytes, error, true,
                                     nullptr));
  ASSERT_NE(datos, nullptr);
  // Four 16-bit samples make 8 bytes; index 3 below is the last of them.
  EXPECT_EQ(bytes, 8u);
  EXPECT_EQ(static_cast<int16_t*>(datos)[3], 400);
  // A block that was accepted belongs to the caller, who releases it with free. That is why a
  // block from another allocator has to be refused, as in the next call.
  std::free(datos);
  EXPECT_STREQ(proyeccion.Text(), "Projection=UTM\nZone=30\n");
  EXPECT_FALSE(ListaPlugIns().Lee_DEM(Guion("e.tdem", "ajeno=1").c_str(), cabecera, proyeccion, &datos, &bytes, error,
                                      true, nullptr));
  EXPECT_STREQ(error.Text(), "The plug-in's elevation data did not come from the program's allocator");
  EXPECT_FALSE(ListaPlugIns().Lee_DEM(Guion("f.tdem", "abre=0").c_str(), cabecera, proyeccion, &datos, &bytes, error,
                                      true, nullptr));
  EXPECT_STREQ(error.Text(), "scripted DEM failure");
}

TEST_F(PlugInCalls, TracksAndWaypoints) {
  DString texto, error;
  ASSERT_TRUE(ListaPlugIns().Lee_Track(Guion("t.ttrk", "").c_str(), texto, error, nullptr));
  EXPECT_STREQ(texto.Text(), "AXXX scripted\nHFDTE010203\n");
  EXPECT_FALSE(ListaPlugIns().Lee_Track(Guion("u.ttrk", "abre=0").c_str(), texto, error, nullptr));
  EXPECT_STREQ(error.Text(), "scripted track failure");
  int recibidos = 0;
  // The callback is a plain function pointer, so the lambda cannot capture; it reaches the counter
  // through contexto.
  plugin_abi::TReceptorPlugIn receptor{sizeof(plugin_abi::TReceptorPlugIn), &recibidos,
                                       [](plugin_abi::TReceptorPlugIn* r, const void*, const void*) -> int32_t {
                                         ++*static_cast<int*>(r->contexto);
                                         return 1;
                                       }};
  // Old text put in on purpose: waypoints arrive through the receiver, and the call must leave the
  // text empty and not as it found it.
  texto = "old";
  ASSERT_TRUE(ListaPlugIns().Lee_Wpts(Guion("w.twpt", "").c_str(), texto, error, &receptor));
  EXPECT_EQ(recibidos, 2);
  EXPECT_STREQ(texto.Text(), "");
  EXPECT_FALSE(ListaPlugIns().Lee_Wpts("a.none", texto, error, &receptor));
  EXPECT_STREQ(error.Text(), "There is No plugIn for this extension");
}

TEST_F(PlugInCalls, VectorMaps) {
  plugin_abi::TMapaVectorPlugIn mapa = Nuevo_Mapa_Vectorial_PlugIn(false);
  DString error;
  EXPECT_FALSE(ListaPlugIns().Abre_Mapa_Vectorial("a.none", mapa, error));
  EXPECT_STREQ(error.Text(), "There is No plugIn for this...");
  ASSERT_TRUE(ListaPlugIns().Abre_Mapa_Vectorial(Guion("v.tvec", "").c_str(), mapa, error)) << error.Text();
  EXPECT_EQ(mapa.indice_plugin, 0);
  EXPECT_EQ(mapa.sigue_abierto, 1);

  struct Cuenta {
    int capas = 0, lineas = 0, puntos = 0;
    double ultimo_y = 0;
  } cuenta;
  // Zeroed first, so callbacks that are not set below are null pointers.
  plugin_abi::TLectorVectorPlugIn lector{};
  lector.size = sizeof lector;
  lector.contexto = &cuenta;
  lector.Capa = [](plugin_abi::TLectorVectorPlugIn* l, const plugin_abi::TElementoVectorPlugIn*) -> int32_t {
    return ++static_cast<Cuenta*>(l->contexto)->capas;
  };
  lector.Polilinea = [](plugin_abi::TLectorVectorPlugIn* l, const plugin_abi::TElementoVectorPlugIn*) -> int32_t {
    return ++static_cast<Cuenta*>(l->contexto)->lineas;
  };
  lector.Punto = [](plugin_abi::TLectorVectorPlugIn* l, int32_t, const plugin_abi::TPuntoPlugIn* p,
                    int32_t) -> int32_t {
    // Each point overwrites the last, so the y checked below also shows that the points came in
    // order.
    static_cast<Cuenta*>(l->contexto)->ultimo_y = p->y;
    return ++static_cast<Cuenta*>(l->contexto)->puntos;
  };
  ASSERT_TRUE(ListaPlugIns().Lee_Vectores(mapa, lector, error, nullptr));
  EXPECT_EQ(cuenta.capas, 1);
  EXPECT_EQ(cuenta.lineas, 1);
  EXPECT_EQ(cuenta.puntos, 2);
  EXPECT_EQ(cuenta.ultimo_y, 20.0);

  plugin_abi::TElementoVectorPlugIn capa = Nuevo_Elemento_Vector_PlugIn();
  EXPECT_TRUE(ListaPlugIns().Anyade_Capa(mapa, capa, error));  // no entry: nothing to do
  plugin_abi::TElementoVectorPlugIn linea = Nuevo_Elemento_Vector_PlugIn();
  EXPECT_EQ(linea.elevacion, -9999.0f);
  plugin_abi::TPuntoPlugIn puntos[2] = {{sizeof(plugin_abi::TPuntoPlugIn), 0, 0, 0, -1},
                                        {sizeof(plugin_abi::TPuntoPlugIn), 5, 6, 0, -1}};
  ASSERT_TRUE(ListaPlugIns().Anyade_Polilinea(mapa, linea, 2, puntos, error)) << error.Text();
  // The plug-in writes the new line's id back into the element; the delete below uses that id.
  EXPECT_EQ(linea.id, 42);
  EXPECT_TRUE(ListaPlugIns().Borra_Polilinea(mapa, 42, error));
  // The scripted plug-in throws for this id, and the host turns that into a failed call with a
  // text.
  EXPECT_FALSE(ListaPlugIns().Borra_Polilinea(mapa, 7, error));
  EXPECT_STREQ(error.Text(), "Exception in TarvoPlugIn_Delete_Poliline_Vector_Map");
  EXPECT_TRUE(ListaPlugIns().Cierra_Mapa_Vectorial(mapa, error));
}

// The reader of plug-in rasters: whole or region by region, and region reads
// of one image one at a time unless the plug-in says it takes them at once.
TEST_F(PlugInCalls, ReaderSerialisesZonesUnlessConcurrent) {
  platform::SharedLibrary mismo;  // the same library again, for its counters
  std::string error_carga;
  // Opens the very file the list loaded, so that the counters read here are those its calls raise;
  // a copy of the library would have counters of its own.
  ASSERT_TRUE(mismo.Open(path_.c_str(), error_carga)) << error_carga;
  auto reinicia = reinterpret_cast<void (*)()>(mismo.Symbol("TestPlugIn_Reinicia"));
  auto maximo = reinterpret_cast<int32_t (*)()>(mismo.Symbol("TestPlugIn_MaxSimultaneas"));
  auto zonas = reinterpret_cast<int32_t (*)()>(mismo.Symbol("TestPlugIn_Zonas"));
  ASSERT_TRUE(reinicia && maximo && zonas);

  for (const char* concurrente : {"0", "1"}) {
    SCOPED_TRACE(concurrente);
    TVisorPlugInRasters lector;
    DString error;
    const std::string guion =
        Guion("c.tst", std::string("pequena=0\nancho=4000\nalto=3000\nespera=5\nopciones=concurrent=") + concurrente);
    ASSERT_TRUE(lector.Open(guion.c_str(), error, 1)) << error.Text();
    // Opening a reader that is already open succeeds.
    EXPECT_TRUE(lector.Open(guion.c_str(), error, 1));
    // The script sets pequena=0, and such an image is refused as a whole: it has to be read by
    // regions.
    EXPECT_FALSE(lector.ReadWhole());
    EXPECT_EQ(lector.width, 4000);
    // Reset after the open, so the counters cover just the region reads of this round.
    reinicia();
    std::vector<std::thread> hilos;
    // Atomic because the threads add to it at the same time.
    std::atomic<int> fallos{0};
    for (int t = 0; t < 4; ++t)
      hilos.emplace_back([&, t] {
        for (int i = 0; i < 5; ++i) {
          TDibIG imagen;
          // Image and parameters are local to each read; the reader is the one object the threads
          // share on purpose.
          TParamsLeeRaster params;
          params.target = &imagen;
          // Reads 256 x 256 source pixels into 64 x 64. Thread 3 covers columns 300 to 556, well
          // inside the 4000 x 3000 image.
          if (!lector.ReadRegion(RectI(100 * t, 0, 100 * t + 256, 256), RectI(0, 0, 64, 64), params) ||
              imagen.GetWidth() != 64)
            ++fallos;
        }
      });
    for (std::thread& h : hilos) h.join();
    EXPECT_EQ(fallos, 0);
    // 4 threads times 5 reads: each region read reaches the plug-in exactly once.
    EXPECT_EQ(zonas(), 20);
    // Just the serial case has a fixed answer. With concurrent=1 overlapping is allowed but
    // depends on how the threads are scheduled, so no maximum is asserted.
    if (concurrente[0] == '0') {
      EXPECT_EQ(maximo(), 1);
    }
  }
}

}  // namespace
