// The map element: kind bits, memory estimates, data fields, the attached vector
// map's part in saving, emptying and the context menu.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/error_pr.h"
#include "core/filenames.h"
#include "elements/campos.h"
#include "elements/valcampo.h"
#include "elements/vector_comandas.h"
#include "raster/mapa.h"
#include "services/idioma.h"
#include "tests/common/test_env.h"
#include "tests/raster/mapas_util.h"

namespace {

// A vector map as the map sees it: saving is recorded.
class VectorialPrueba : public TMapaAdjunto {
 public:
  // `guardados` is borrowed, not owned: the test declares the vector before the map, so it
  // outlives the map that holds this object.
  explicit VectorialPrueba(TElementoGPS* padre, std::vector<std::string>* guardados)
      : TMapaAdjunto(kTipoMapaVectorial, padre), guardados_(guardados) {}
  // Records the full path it was asked to write, so a test can check both how often the vector map
  // was saved and where. The text written stands in for real vector data.
  bool Guarda_Como(const char* fichero, DString&, TMonitorProc*) override {
    guardados_->push_back(fichero);
    maptest::Escribe(FileNameOf(fichero).Text(), "vector");
    return true;
  }
  bool Es_Vacio_Mapa() override { return false; }
  // With no calibrated image in the test's map, this value comes back as its metres per pixel.
  double Escala_Etiquetas() override { return 2.5; }
  int64_t Memoria_Estimada() override { return 1234; }

 private:
  std::vector<std::string>* guardados_;
};

// A vector map that knows one road, "N-II", from kilometre 0 at (2, 41) to 10
// at (2.1, 41): it names it near its line and gives positions along it; its
// field 819 fails inside.
class CarreteraPrueba : public TMapaAdjunto {
 public:
  explicit CarreteraPrueba(TElementoGPS* padre) : TMapaAdjunto(kTipoMapaVectorial, padre) {}
  // The address is emptied before the range check, so a miss leaves no road from an earlier
  // answer. The projection is noted first too, hence it is recorded even for points off the road.
  bool Identifica_Elemento(const TPuntoCoord& p, double, double, TDireccion& d, const TProyeccion* proy) override {
    d.Vacia();
    proyeccion_vista = proy;
    if (std::fabs(p.lat - 41.0) > 0.001 || p.lon < 2.0 || p.lon > 2.1) return false;
    d.carretera = "N-II";
    // Rounds rather than truncates: 2.05 - 2.0 comes out slightly under 0.05 in floating point, so
    // times 100 it is just below 5, and a plain cast would give kilometre 4.
    d.kilometro = static_cast<int32_t>(std::lround((p.lon - 2.0) * 100.0));
    d.mapa = "roads.mpv";
    return true;
  }
  // The inverse of Identifica_Elemento: kilometre 7 gives longitude 2.0 + 7 / 100 = 2.07. Both
  // ends of the road, 0 and 10, are accepted; anything beyond adds nothing to the list.
  bool Busca_Punto_Kilometrico(const TDireccion& q, VectorP<TDireccion>& out) override {
    if (q.carretera != DString("N-II") || q.kilometro < 0 || q.kilometro > 10) return false;
    auto* d = new TDireccion();
    d->Copia(q);
    d->posicion.lon = 2.0 + q.kilometro / 100.0;
    d->posicion.lat = 41.0;
    out.Insert(d);
    return true;
  }
  // Throws for field 819 so that a test can see how the map deals with an exception from its
  // attached object; other fields are simply not answered.
  bool Retorna_Val_Campo_Global(int campo, TValCampo&, bool, bool) override {
    if (campo == 819) throw TErrorPr(7, "Vector", "index out of range");
    return false;
  }
  // The projection passed by the last Identifica_Elemento call, kept as a bare pointer so its
  // address can be compared with the map's own.
  const TProyeccion* proyeccion_vista = nullptr;
};

class Mapa : public ::testing::Test {
 protected:
  void SetUp() override { maptest::Prepara(); }
};

TEST_F(Mapa, BitsDeClase) {
  struct Caso {
    uint32_t guardados;
    const char* imagen;
    const char* vectorial;
    uint8_t remoto;
    uint32_t esperados;
  };
  // The file bits are worked out anew from the names, not taken from the stored value: 0x08
  // follows the image and 0x04 the vector map. So 0x0E with just a vector file loses 0x08 and
  // gives 0x06. Bit 0x02 is expected exactly where 0x01 is clear, which turns 0x03 with an image
  // into 0x09. In the last row 0x100 survives and the remote flag adds 0x40: 0x100 + 0x40 + 0x08 +
  // 0x04 + 0x02 = 0x14E.
  const Caso casos[] = {
      {0x01, "", "", 0, 0x01},        {0x00, "", "", 0, 0x02},
      {0x03, "a.jpg", "", 0, 0x09},   {0x0E, "", "r.mpv", 0, 0x06},
      {0x100, "a.jpg", "r.mpv", 1, 0x14E},
  };
  for (const Caso& c : casos) {
    TMapa m;
    m.tipo_bits = c.guardados;
    m.fichero_imagen = c.imagen;
    m.fichero_vectorial = c.vectorial;
    m.remoto = c.remoto;
    m.Actualiza_Tipo();
    EXPECT_EQ(m.Tipo_Mapa(), c.esperados) << c.guardados;
  }
}

TEST_F(Mapa, MemoriaEstimada) {
  struct Caso {
    int ancho, alto, bits;
    const char* imagen;
    int64_t esperada;
  };
  // The estimate is width x height x bits / 8, so 16000 x 16000 x 24 / 8 = 768000000. A negative
  // side or an ".ecw" image gives 0. In the last row the 4e18 pixels still fit in 64 bits but 32
  // times as many bits do not, so the bit count stops at the maximum before the division by 8.
  const Caso casos[] = {
      {16000, 16000, 24, "a.jpg", 768000000},
      {20000, 20000, 0, "a.bmp", 150000000},  // an unknown depth counts as 3 bits
      {20000, 20000, 24, "a.ecw", 0},
      {-1, 100, 24, "a.bmp", 0},
      {2000000000, 2000000000, 32, "a.bmp", std::numeric_limits<int64_t>::max() / 8},
  };
  for (const Caso& c : casos) {
    TMapa m;
    m.Pon_Nombre("map.imp");
    m.ancho = c.ancho;
    m.alto = c.alto;
    m.bits_pixel = c.bits;
    m.fichero_imagen = c.imagen;
    EXPECT_EQ(m.Memoria_Estimada(), c.esperada) << c.ancho;
  }
  TMapa guardada;
  guardada.Pon_Nombre("map.imp");
  guardada.fichero_imagen = "a.jpg";
  // A stored figure wins over the calculation; no size is set here, so 77 can come from nowhere
  // else.
  guardada.memoria = 77;
  EXPECT_EQ(guardada.Memoria_Estimada(), 77);
  TMapa vacia;
  // With neither name nor image the map is empty, and even a stored figure is ignored.
  vacia.memoria = 77;
  EXPECT_EQ(vacia.Memoria_Estimada(), 0);
}

TEST_F(Mapa, CamposDeDatos) {
  TMapa m;
  m.Pon_Nombre("/maps/sheet.imp");
  m.fichero_imagen = "sheet.jpg";
  m.ancho = 4000;
  m.alto = 3000;
  // One value object serves all the calls, so each text check must directly follow the call it
  // belongs to.
  TValCampo v;
  EXPECT_TRUE(m.Retorna_Val_Campo_Global(802, v, false, false));
  EXPECT_STREQ(v.texto.Text(), "sheet.imp");
  EXPECT_TRUE(m.Retorna_Val_Campo_Global(813, v, false, false));
  EXPECT_STREQ(v.texto.Text(), "4000 x 3000");
  EXPECT_TRUE(m.Retorna_Val_Campo_Global(811, v, false, false));
  EXPECT_STREQ(v.texto.Text(), "Raster Map");
  EXPECT_TRUE(m.Retorna_Val_Campo_Global(809, v, false, false));
  EXPECT_STREQ(v.texto.Text(), "!!!");
  m.color = -1;
  EXPECT_TRUE(m.Retorna_Val_Campo_Global(827, v, false, false));
  EXPECT_STREQ(v.texto.Text(), LanguageText("ZarerADE", 163).Text());
  EXPECT_FALSE(m.Retorna_Val_Campo_Global(833, v, false, false));
  // A false answer may still carry a text to show, as here and for the unknown field 899.
  EXPECT_FALSE(m.Retorna_Val_Campo_Global(834, v, false, false));
  EXPECT_STREQ(v.texto.Text(), LanguageText("ZarerADE", 143).Text());
  EXPECT_FALSE(m.Retorna_Val_Campo_Global(819, v, false, false));  // no vector map
  EXPECT_FALSE(m.Retorna_Val_Campo_Global(899, v, false, false));
  EXPECT_STREQ(v.texto.Text(), "Internal Error");
  TListaCampos lista;
  m.Retorna_Lista_Campos(lista);
  std::vector<int> ids;
  for (int i = 0; i < lista.Count(); ++i) ids.push_back(lista.At(i)->id);
  // Order counts in this comparison. The list is not the full set of fields that answer: 802 and
  // 809 do so above but are not listed.
  EXPECT_EQ(ids, (std::vector<int>{801, 811, 805, 806, 812, 815, 816, 807, 810, 813, 814, 817, 827, 833, 834, 825}));
}

TEST_F(Mapa, GuardarConMapaVectorialEscribeElVectorialAntes) {
  std::vector<std::string> guardados;
  TMapa m;
  const std::string carpeta = testenv::ScratchDir();
  m.Pon_Nombre((carpeta + "roads.dxf").c_str());
  m.fichero_vectorial = (carpeta + "roads.dxf").c_str();
  m.adjunto = std::make_unique<VectorialPrueba>(&m, &guardados);
  DString out;
  // With a vector map attached, the suggested file name swaps ".dxf" for ".MPV"; a name that
  // already ends in ".imp" is kept.
  EXPECT_STREQ(FileNameOf(m.Retorna_Fichero_Guardar(out).Text()).Text(), "roads.MPV");
  m.Pon_Nombre("roads.imp");
  EXPECT_STREQ(m.Retorna_Fichero_Guardar(out).Text(), "roads.imp");
  m.Pon_Nombre((carpeta + "roads.dxf").c_str());
  // Saved under a new ".imp" name: the changed vector map goes to its own
  // file, never over the definition that names it.
  m.adjunto->Marca_Modificado();
  DString error;
  const std::string imp = carpeta + "roads.imp";
  ASSERT_TRUE(m.Guarda_Como(imp.c_str(), error, nullptr)) << error.Text();
  ASSERT_EQ(guardados.size(), 1u);
  EXPECT_NE(guardados[0], imp);
  EXPECT_NE(maptest::Bytes(imp).find("Tarvolin MAP File"), std::string::npos);
  // The definition goes on naming the ".dxf" it was given, not the suggested ".MPV".
  EXPECT_NE(maptest::Bytes(imp).find("VectorMap=roads.dxf"), std::string::npos);
  EXPECT_FALSE(m.Guarda_Como((carpeta + "r.mpvf").c_str(), error, nullptr));
  EXPECT_STREQ(error.Text(), "Cannot save into MPVF");
  // The last term is the attached map's own estimate, so the total is 336 + 720 + 1234 = 2290.
  EXPECT_EQ(m.Memoria_Ocupada(false), 168 * 2 + 24 * 30 + 1234);
  EXPECT_EQ(m.Escala_Metros_Pixel(), 2.5);
}

TEST_F(Mapa, VaciarYMenu) {
  TMapa m;
  m.Pon_Nombre("/maps/sheet.imp");
  m.fichero_imagen = "sheet.jpg";
  m.fichero_vectorial = "r.mpv";
  m.offset = vector2D(5, 5);
  m.remoto = 1;
  // Without this mark the menu would lack entry 374, and the separator would move up.
  m.Marca_Modificado();
  TVectorComandas menu;
  ASSERT_TRUE(m.Construye_Menu(menu, 0));
  std::vector<int> ids;
  for (int i = 0; i < menu.Count(); ++i) ids.push_back(menu.At(i)->id);
  EXPECT_EQ(ids[0], 354);
  EXPECT_EQ(ids[1], 353);
  EXPECT_EQ(ids[2], 374);  // modified
  // Saving the vector map is offered only for an edited one; this map has none.
  EXPECT_EQ(ids[3], TComanda::kSeparador);
  m.Vacia_Mapa();
  EXPECT_TRUE(m.Es_Vacio());
  EXPECT_TRUE(m.fichero_vectorial.IsEmpty());
  EXPECT_EQ(m.offset.x, 0);
  EXPECT_EQ(m.remoto, 0);
  // Emptying also drops the modified mark, so nothing is left to offer for saving.
  EXPECT_FALSE(m.Esta_Modificado());
  TVectorComandas vacio;
  m.Construye_Menu(vacio, 0);
  ids.clear();
  for (int i = 0; i < vacio.Count(); ++i) ids.push_back(vacio.At(i)->id);
  EXPECT_EQ(ids[0], 354);
  EXPECT_EQ(ids[1], TComanda::kSeparador);  // a placeholder has no save entries
}


// Place names and kilometre points come from the attached vector map; without
// one (and without an image reader that offers them) the map knows none.
TEST_F(Mapa, LugaresYPuntosKilometricos) {
  TMapa m;
  TPuntoCoord cerca;
  cerca.lon = 2.05;
  cerca.lat = 41.0;
  TDireccion d;
  d.carretera = "stale";
  EXPECT_FALSE(m.Geocodifica(cerca, d, {}));
  TDireccion consulta;
  consulta.carretera = "N-II";
  consulta.kilometro = 7;
  VectorP<TDireccion> halladas(2, 2, true);
  EXPECT_EQ(m.Busca_Punto_Kilometrico(consulta, halladas), 0);
  EXPECT_EQ(halladas.Count(), 0);

  // The map takes ownership through `adjunto`; this bare pointer stays valid just as long as the
  // map keeps the object.
  auto* carretera = new CarreteraPrueba(&m);
  m.adjunto.reset(carretera);
  ASSERT_TRUE(m.Geocodifica(cerca, d, {}));
  EXPECT_STREQ(d.carretera.Text(), "N-II");
  EXPECT_EQ(d.kilometro, 5);
  // The same address, not an equal copy: the map hands its own projection to the attached object.
  EXPECT_EQ(carretera->proyeccion_vista, &m.proyeccion);
  TPuntoCoord lejos = cerca;
  lejos.lat = 42.0;
  EXPECT_FALSE(m.Geocodifica(lejos, d, {}));
  EXPECT_TRUE(d.carretera.IsEmpty());

  ASSERT_EQ(m.Busca_Punto_Kilometrico(consulta, halladas), 1);
  ASSERT_EQ(halladas.Count(), 1);
  EXPECT_NEAR(halladas.At(0)->posicion.lon, 2.07, 1e-12);
  EXPECT_STREQ(halladas.At(0)->carretera.Text(), "N-II");
  consulta.kilometro = 11;
  EXPECT_EQ(m.Busca_Punto_Kilometrico(consulta, halladas), 0);
  // A failed search leaves earlier results in the list, so the return value, not the list's size,
  // tells what this call found.
  EXPECT_EQ(halladas.Count(), 1);
}

// A field whose attached object fails inside answers with the map's error text.
TEST_F(Mapa, CampoQueFallaDentro) {
  TMapa m;
  m.adjunto = std::make_unique<CarreteraPrueba>(&m);
  TValCampo v;
  EXPECT_FALSE(m.Retorna_Val_Campo_Global(819, v, false, false));
  // The exception does not reach the caller, and its own text, "index out of range", is replaced
  // by the map's. The next call shows that the map still answers afterwards.
  EXPECT_STREQ(v.texto.Text(), "Undef. error in TMapa::Retorna_Val_Campo_Global");
  EXPECT_TRUE(m.Retorna_Val_Campo_Global(802, v, false, false));
}

}  // namespace
