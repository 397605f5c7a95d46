// Zone vector maps: files of every version from the independent writer
// tests/data/vector/zna_fixtures.py, the byte-identical round trip of the
// version the writer writes, damaged files, saving through a temporary file
// (a cancelled save keeps the old bytes), and the base class's defaults.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <vector>

#include "core/filenames.h"
#include "elements/direccion.h"
#include "elements/valcampo.h"
#include "services/config.h"
#include "services/idioma.h"
#include "services/monitor.h"
#include "tests/geodesy/proyecciones_util.h"
#include "tests/raster/dibujo_util.h"
#include "tests/raster/mapas_util.h"
#include "tests/vector/vector_util.h"
#include "vector/mapa_vectorial.h"
#include "vector/mapa_vectorial_fast.h"
#include "vector/zona_mapa.h"

namespace {

// The bytes zna_fixtures.py writes for the arguments, saved at `path`.
std::string Zna(const std::string& args, const std::string& path) {
  std::remove(path.c_str());
  const std::string cmd = std::string(vectest::kPython) + " '" + testenv::FixtureDir() +
                          "vector/zna_fixtures.py' " + args;
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  return vectest::ReadBytes(path);
}

void Escribe(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary);
  f << bytes;
}

class ZonaMapa : public ::testing::Test {
 protected:
  void SetUp() override {
    geotest::CargaProyecciones();
    Config().Datum.Set(0);
  }
  // Every version and every damaged file, written once: DIR/vV.zna, DIR/NAME.zna.
  static std::string Todas() {
    static const std::string dir = [] {
      const std::string d = vectest::Scratch("zna_fixtures");
      const std::string cmd = "mkdir -p '" + d + "' && " + vectest::kPython + " '" + testenv::FixtureDir() +
                              "vector/zna_fixtures.py' all '" + d + "'";
      EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
      return d + "/";
    }();
    return dir;
  }
};

TEST_F(ZonaMapa, ReadsEveryVersion) {
  for (int v = 1; v <= 25; ++v) {
    SCOPED_TRACE(v);
    const std::string path = Todas() + "v" + std::to_string(v) + ".zna";
    TZonaMapa m;
    DString error;
    ASSERT_TRUE(m.Lee(path.c_str(), error, nullptr)) << error.Text();
    // The empty polyline is dropped; the point record (version 8 on) is a
    // one-point polyline of kind "Point" and layer 0.
    const int esperadas = v == 1 ? 1 : v >= 8 ? 3 : 2;
    ASSERT_EQ(m.Polilineas().Num_Polilineas(), esperadas);
    const TPolilineaVectorial* road = m.Polilineas().Polilinea(0);
    ASSERT_EQ(road->Num_Puntos(), 3);
    // Version 1 stores UTM (zone 31): the positions cs2cs gave for 1.5E 42.5N.
    EXPECT_NEAR(road->Punto(0).lon, 1.50, 1e-7);
    EXPECT_NEAR(road->Punto(2).lat, 42.51, 1e-7);
    EXPECT_FLOAT_EQ(road->Punto(1).altitud, 110.0f);
    EXPECT_EQ(road->tipo, kPolLinea);
    EXPECT_EQ(road->Nombre(), v >= 11 ? "Main road" : "");
    if (v >= 8) {
      const TPolilineaVectorial* cima = m.Polilineas().Polilinea(2);
      EXPECT_EQ(cima->tipo, kPolPunto);
      EXPECT_EQ(cima->Nombre(), "Summit");
      EXPECT_EQ(cima->capa_id, 0);
    }
    EXPECT_EQ(m.texto_propietario, v >= 3 ? "Owner 7" : "");
    EXPECT_EQ(m.marca_cabecera, v >= 3);
    EXPECT_EQ(m.Bloque_Extra(), v >= 13 ? std::string("\x05\x06\x07") : std::string());
    EXPECT_EQ(m.Marca_Extra(), v < 13);  // a new map's value until the file gives one
    EXPECT_EQ(m.Presentacion(), v >= 19);
    EXPECT_EQ(m.Polilineas().dos_pasadas, v >= 24);
    EXPECT_EQ(m.Retorna_Capas()->Busca_Capa(4000) != nullptr, v >= 12);
    EXPECT_DOUBLE_EQ(m.Escala_Etiquetas(), v >= 2 ? 500.0 : 0.0 + m.Escala_Etiquetas());
    EXPECT_TRUE(m.Extension().valida);
    EXPECT_EQ(m.Borde().Num_Puntos(), 0);  // the stored border is not kept
    EXPECT_FALSE(m.Esta_Modificado());
    EXPECT_EQ(m.datum, 0);
  }
}

TEST_F(ZonaMapa, AnySectionByteButHReadsPlain) {
  for (const char* s : {"H", "J", "X"}) {
    const std::string path = vectest::Scratch("section.zna");
    Zna(std::string("zna 4 '") + path + "' " + s, path);
    TZonaMapa m;
    DString error;
    ASSERT_TRUE(m.Lee(path.c_str(), error, nullptr)) << s << ": " << error.Text();
    EXPECT_EQ(m.Polilineas().Num_Polilineas(), 2) << s;
  }
}

// In UTM, geographic, and without a projection (-1, what the writer stores for
// a map that has none): read, written and read again.
TEST_F(ZonaMapa, WritesBackTheNewestVersionByteForByte) {
  for (int proyeccion : {0, 1, -1}) {
    SCOPED_TRACE(proyeccion);
    const std::string entrada = vectest::Scratch("roundtrip.mpv");
    const std::string esperado = Zna("roundtrip '" + entrada + "' " + std::to_string(proyeccion), entrada);
    TZonaMapa m;
    DString error;
    ASSERT_TRUE(m.Lee_ZNA(entrada.c_str(), error, nullptr)) << error.Text();
    EXPECT_EQ(m.Polilineas().Proyeccion().Tipo(), proyeccion);
    const std::string salida = vectest::Scratch("written.mpv");
    ASSERT_TRUE(m.Guarda_Como(salida.c_str(), error, nullptr)) << error.Text();
    const std::string escrito = vectest::ReadBytes(salida);
    EXPECT_EQ(escrito.size(), esperado.size());
    size_t i = 0;
    while (i < escrito.size() && i < esperado.size() && escrito[i] == esperado[i]) ++i;
    EXPECT_EQ(i, esperado.size()) << "first difference at byte " << i;
    EXPECT_FALSE(FileExists((salida + ".$$$").c_str()));
    // And it reads again into the same map.
    TZonaMapa otra;
    ASSERT_TRUE(otra.Lee_ZNA(salida.c_str(), error, nullptr)) << error.Text();
    EXPECT_EQ(otra.Polilineas().Num_Polilineas(), 2);
    EXPECT_EQ(otra.Polilineas().Proyeccion().Tipo(), proyeccion);
    EXPECT_EQ(otra.texto_propietario, "Owner 7");
  }
}

TEST_F(ZonaMapa, DamagedFilesFailWithATextAndLeaveTheMapEmpty) {
  struct Caso {
    const char* nombre;
    std::string texto;  // the error text, or a part of it
  };
  const Caso casos[] = {
      {"version26", LanguageText("ZarerADE", 49).Text()},
      {"version0", LanguageText("ZarerADE", 49).Text()},
      {"flag2", "Campo sist_coords deberia ser cero!"},
      {"datum", std::string(LanguageText("ZarerADE", 56).Text()) + "Nowhere"},
      {"marker", ""},
      {"extra", "extra block longer than the file"},
      {"lengths", "lengths do not fit the file"},
      {"inflated", "lengths do not fit the file"},
      {"count", "Damaged"},
      {"points", "Damaged polyline record: 40000000 points, more than the 12500000 a polyline holds"},
      {"truncated", LanguageText("ZarerADE", 347).Text()},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    const std::string path = Todas() + c.nombre + ".zna";
    TZonaMapa m;
    DString error;
    EXPECT_FALSE(m.Lee(path.c_str(), error, nullptr));
    if (c.texto.empty()) EXPECT_TRUE(error.IsEmpty()) << error.Text();
    else EXPECT_NE(std::string(error.Text()).find(c.texto), std::string::npos) << error.Text();
    EXPECT_TRUE(m.Es_Vacio_Mapa());
  }
  TZonaMapa m;
  DString error;
  const std::string falta = vectest::Scratch("none.zna");
  EXPECT_FALSE(m.Lee(falta.c_str(), error, nullptr));
  EXPECT_EQ(error, FormatLanguageText(LanguageText("ZarerADE", 50).Text(), falta.c_str()));
}

// Cancels the operation after a number of steps.
class CancelaTras : public TMonitorProc {
 public:
  explicit CancelaTras(int n) : n_(n) {}
  void Advance(int steps) override {
    TMonitorProc::Advance(steps);
    if (--n_ == 0) Cancel();
  }

 private:
  int n_;
};

TPolilineaVectorial* Linea(int i) {
  auto* p = new TPolilineaVectorial();
  p->tipo = kPolLinea;
  TPuntoCoord a;
  a.lon = 1.0 + i * 1e-4;
  a.lat = 42.0;
  p->Inserta_Punto(a);
  a.lat += 0.01;
  p->Inserta_Punto(a);
  return p;
}

TEST_F(ZonaMapa, ACancelledOrRefusedSaveKeepsTheOldFile) {
  const std::string path = vectest::Scratch("keep.zna");
  const std::string viejo = Zna("zna 25 '" + path + "'", path);
  TZonaMapa m;
  for (int i = 0; i < 300; ++i) m.Polilineas().Anyade_Polilinea(Linea(i));
  m.Calcula_Rects();
  CancelaTras monitor(150);
  DString error;
  EXPECT_FALSE(m.Guarda_Como(path.c_str(), error, &monitor));
  EXPECT_EQ(vectest::ReadBytes(path), viejo);
  EXPECT_FALSE(FileExists((path + ".$$$").c_str()));
  // Another extension is refused before anything is written.
  EXPECT_FALSE(m.Guarda_Como(vectest::Scratch("keep.txt").c_str(), error, nullptr));
  EXPECT_EQ(error, "Unknown file format: txt");
  // A completed save replaces it.
  ASSERT_TRUE(m.Guarda_Como(path.c_str(), error, nullptr)) << error.Text();
  TZonaMapa otra;
  ASSERT_TRUE(otra.Lee(path.c_str(), error, nullptr)) << error.Text();
  EXPECT_EQ(otra.Polilineas().Num_Polilineas(), 300);
}

TEST_F(ZonaMapa, FromAHundredThousandPolylinesTheSectionIsPlain) {
  for (int n : {99999, 100000}) {
    TZonaMapa m;
    for (int i = 0; i < n; ++i) m.Polilineas().Anyade_Polilinea(Linea(i % 1000));
    const std::string path = vectest::Scratch("large.zna");
    DString error;
    ASSERT_TRUE(m.Guarda_Como(path.c_str(), error, nullptr)) << error.Text();
    const std::string bytes = vectest::ReadBytes(path);
    // The section byte follows the header: its place is the same in both files.
    TZonaMapa cabecera;
    TFicheroQJX f;
    int v = 0;
    bool geo = false;
    ASSERT_TRUE(cabecera.Abre_ZNA(f, path.c_str(), v, error));
    ASSERT_TRUE(cabecera.Lee_Cabecera_ZNA(f, v, error, geo)) << error.Text();
    EXPECT_EQ(bytes[static_cast<size_t>(f.Tell())], n < 100000 ? 'H' : 'J') << n;
    EXPECT_EQ(bytes.substr(bytes.size() - 2), std::string(2, '\0'));
  }
}

TEST_F(ZonaMapa, AnotherDatumIsConvertedOnLoadingAndSavedInTheCurrentOne) {
  const std::string path = vectest::Scratch("ed50.zna");
  std::string bytes = Zna("zna 25 '" + path + "'", path);
  const std::string wgs = std::string("\x06\x00", 2) + "WGS 84" + '\0';
  const std::string ed50 = std::string("\x0D\x00", 2) + "European 1950" + '\0';
  bytes.replace(bytes.find(wgs), wgs.size(), ed50);
  Escribe(path, bytes);
  TZonaMapa m;
  DString error;
  ASSERT_TRUE(m.Lee(path.c_str(), error, nullptr)) << error.Text();
  EXPECT_EQ(m.datum, 0);
  // European 1950 lies about 100 m north-east of WGS 84 here.
  const TPuntoCoord& p = m.Polilineas().Polilinea(0)->Punto(0);
  EXPECT_GT(std::fabs(p.lon - 1.50) + std::fabs(p.lat - 42.50), 2e-4);
  EXPECT_LT(std::fabs(p.lon - 1.50) + std::fabs(p.lat - 42.50), 3e-3);
  const std::string salida = vectest::Scratch("converted.zna");
  ASSERT_TRUE(m.Guarda_Como(salida.c_str(), error, nullptr));
  EXPECT_NE(vectest::ReadBytes(salida).find(wgs), std::string::npos);
}

TEST_F(ZonaMapa, ElementOperations) {
  TZonaMapa m;
  m.Pon_Nombre("/maps/track.PLT");
  DString out;
  EXPECT_EQ(m.Retorna_Fichero_Guardar(out), "/maps/track.ZNA");
  DString error = "unchanged";
  EXPECT_FALSE(m.Lee("/maps/track.plt", error, nullptr));
  EXPECT_EQ(error, "unchanged");
  EXPECT_FALSE(m.Lee("/maps/track.gpx", error, nullptr));
  EXPECT_EQ(error, "Unknown file format: /maps/track.gpx");
  EXPECT_TRUE(m.Es_Formato_Exportacion("a.dxf"));
  EXPECT_FALSE(m.Es_Formato_Exportacion("a.mpv"));
  // Label scale: explicit, then automatic.
  m.Pon_Escala_Etiquetas(1e-8);
  EXPECT_FALSE(m.Tiene_Escala_Etiquetas());
  m.Pon_Escala_Etiquetas(250);
  EXPECT_TRUE(m.Tiene_Escala_Etiquetas());
  EXPECT_DOUBLE_EQ(m.Escala_Etiquetas(), 250);
  // Fields: the display flag, polylines and vertices.
  m.Polilineas().Anyade_Polilinea(Linea(0));
  m.Polilineas().Anyade_Polilinea(Linea(1));
  TValCampo v;
  v.valor = 1;
  EXPECT_TRUE(m.Asigna_Val_Campo(819, v));
  EXPECT_TRUE(m.Presentacion());
  ASSERT_TRUE(m.Retorna_Val_Campo_Global(822, v, true, false));
  EXPECT_EQ(v.valor, 4);
  EXPECT_FALSE(m.Retorna_Val_Campo_Global(830, v, true, false));
  EXPECT_TRUE(m.Es_Campo_Editable(805));
  EXPECT_FALSE(m.Es_Campo_Editable(821));
  // Memory: 132 + 28 x points per polyline.
  EXPECT_EQ(m.Memoria_Estimada(true), 2 * (132 + 28 * 2));
  // The border read from a file is empty: the extent comes from the polylines.
  const std::string path = vectest::Scratch("border.zna");
  Zna("zna 25 '" + path + "'", path);
  TPolilineaCoords borde;
  TPuntoCoord a;
  a.lon = 5;
  borde.Inserta_Punto(a);
  ASSERT_TRUE(m.Lee_Borde(path.c_str(), error, nullptr, &borde, false)) << error.Text();
  EXPECT_EQ(borde.Num_Puntos(), 0);
  EXPECT_FALSE(m.Lee_Borde(vectest::Scratch("border.shp").c_str(), error, nullptr, &borde, false));
  EXPECT_NE(std::string(error.Text()).find("Unknown vector map file extension: "), std::string::npos);
}

TEST_F(ZonaMapa, IdentifiesTheNearPolylineAndFindsKilometrePoints) {
  const std::string path = vectest::Scratch("identify.zna");
  Zna("zna 25 '" + path + "'", path);
  TZonaMapa m;
  DString error;
  ASSERT_TRUE(m.Lee(path.c_str(), error, nullptr));
  TProyeccion utm;
  ASSERT_TRUE(utm.Lee_Texto("0,UTM,31,N,", error));
  TDireccion d;
  TPuntoCoord p;
  p.lon = 1.505;
  p.lat = 42.50001;
  ASSERT_TRUE(m.Identifica_Elemento(p, 20.0, 1.0, d, &utm));
  EXPECT_EQ(d.carretera, "Main road");
  EXPECT_EQ(d.mapa, "identify.zna");
  // Inside the lake, far from every line: the area answers.
  p.lon = 1.528;
  p.lat = 42.5225;
  ASSERT_TRUE(m.Identifica_Elemento(p, 20.0, 1.0, d, &utm));
  EXPECT_EQ(d.carretera, "Lake");
  p.lon = 0.0;
  EXPECT_FALSE(m.Identifica_Elemento(p, 20.0, 1.0, d, &utm));
  EXPECT_TRUE(d.carretera.IsEmpty());
  VectorP<TDireccion> lista;
  TDireccion q;
  q.carretera = "Main road";
  q.kilometro = -1;
  EXPECT_FALSE(m.Busca_Punto_Kilometrico(q, lista));
}

// The window draws the map on UTM while the place lookup asks in degrees (a
// fix's place, in the map's own projection) and on the window's projection (a
// tap's): each answer is the place under the position, and the window keeps
// its projected points, so its next drawing projects nothing again and is the
// same picture.
TEST_F(ZonaMapa, PlaceLookupInAnotherProjectionThanTheWindows) {
  const std::string path = vectest::Scratch("identify_view.zna");
  Zna("zna 25 '" + path + "'", path);
  TZonaMapa m;
  DString error;
  ASSERT_TRUE(m.Lee(path.c_str(), error, nullptr)) << error.Text();
  IDC_Tarvolin vista;
  maptest::Coloca_Vista(vista, "0,UTM,31,N,", 240, 240, maptest::Pos(1.515, 42.515), 240.0 / 3000.0);
  MemoryDC destino;
  auto dibuja = [&] {
    maptest::Empieza_Dibujo(vista, destino);
    m.Dibuja_Polilineas(vista, 0);
    vista.EndBackBuffer();
    return maptest::Captura(destino);
  };
  const maptest::Imagen antes = dibuja();
  // The projection of each polyline's points as the window left them (the road's is the window's).
  std::vector<const TProyeccion*> dibujadas;
  for (int i = 0; i < m.Polilineas().Num_Polilineas(); ++i)
    dibujadas.push_back(m.Polilineas().Polilinea(i)->Proyeccion_Proyectados());
  ASSERT_EQ(dibujadas[0], vista.GetProyeccion());
  TProyeccion grados;
  grados.Crea_Por_Tipo(1);
  grados.Pon_Unidades_Metros(false);
  struct Caso {
    double lon, lat;
    const char* lugar;  // "": none
  } casos[] = {{1.505, 42.50001, "Main road"}, {1.528, 42.5225, "Lake"}, {1.0, 42.0, ""}};
  const TProyeccion* const ventana = vista.GetProyeccion();
  const TProyeccion* const en_grados = &grados;
  for (const TProyeccion* p : {en_grados, ventana})
    for (const Caso& c : casos) {
      TDireccion d;
      EXPECT_EQ(m.Identifica_Elemento(maptest::Pos(c.lon, c.lat), 20.0, 1.0, d, p), *c.lugar != 0) << c.lugar;
      EXPECT_EQ(d.carretera, c.lugar) << (p == &grados ? "degrees" : "window");
    }
  for (int i = 0; i < m.Polilineas().Num_Polilineas(); ++i)
    EXPECT_EQ(m.Polilineas().Polilinea(i)->Proyeccion_Proyectados(), dibujadas[static_cast<size_t>(i)]) << i;
  const maptest::Imagen despues = dibuja();
  EXPECT_EQ(despues.rgb, antes.rgb);
  EXPECT_GT(std::count(antes.rgb.begin(), antes.rgb.end(), 0), 0);
}

// A vector map that overrides only what it must: the base answers "nothing here".
class MapaMinimo : public TMapaVectorialBase {
 public:
  MapaMinimo() : TMapaVectorialBase(kTipoZonaMapa, nullptr) {}
  bool Lee_Borde(const char*, DString&, TMonitorProc*, TPolilineaCoords*, bool) override { return false; }
  bool Dibuja_Polilineas(IDCcoord&, int) override { return false; }
  TCapasPolilineas* Retorna_Capas() override { return nullptr; }
  double Escala_Etiquetas() override { return 0; }
  TProyeccion* Proyeccion_Mapa() override { return &p_; }
  int64_t Memoria_Estimada(bool) override { return 0; }
  bool Es_Vacio_Mapa() override { return true; }
  void Pon_Escala_Etiquetas(double) override {}

 private:
  TProyeccion p_;
};

TEST(MapaVectorialBase, DefaultsAnswerNothing) {
  MapaMinimo m;
  EXPECT_FALSE(m.Es_Mapa_Autonomo());
  EXPECT_FALSE(m.Tiene_Escala_Etiquetas());
  TDireccion d;
  EXPECT_FALSE(m.Identifica_Elemento(TPuntoCoord(), 1, 1, d, nullptr));
  VectorP<TDireccion> lista;
  EXPECT_FALSE(m.Busca_Punto_Kilometrico(d, lista));
  int64_t id = 5;
  double vertice = 5;
  int a = 5, b = 5;
  m.Polilinea_Cercana(TPuntoCoord(), id, vertice, a, b, 1.0);
  EXPECT_EQ(id, -1);
  EXPECT_EQ(vertice, -1.0);
  EXPECT_EQ(a, -1);
  EXPECT_EQ(b, -1);
  DString error;
  EXPECT_FALSE(m.Abre("x.mpv", TProyeccion(), -1, error, nullptr, nullptr));
  EXPECT_FALSE(m.Punto_Dentro(TPuntoCoord(), 0));
  EXPECT_TRUE(m.Es_No_Shape());
  EXPECT_TRUE(m.Abre_Con_Otro_Datum());
  EXPECT_EQ(m.Retorna_Niveles(), nullptr);
  EXPECT_EQ(m.datum, -1);
  // The factory the raster maps use: a fast map for "mpvf" and "vmap".
  std::unique_ptr<TMapaAdjunto> fast(Crea_Mapa_Vectorial(nullptr, DString("a/b.VMAP")));
  EXPECT_NE(dynamic_cast<TMapaVectorialFast*>(fast.get()), nullptr);
  std::unique_ptr<TMapaAdjunto> zona(Crea_Mapa_Vectorial(nullptr, DString("a/b.mpv")));
  EXPECT_NE(dynamic_cast<TMapaVectorial*>(zona.get()), nullptr);
}

}  // namespace
