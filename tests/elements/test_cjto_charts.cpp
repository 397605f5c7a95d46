// The map set with test maps that record what is done to them: the draw order by
// scale and the two drawing passes, closing beyond the count and memory limits,
// the placeholder after closing all, the save question before a modified map is
// closed, the relief layers, the fields and the menu.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "elements/cjto_charts.h"
#include "elements/direccion.h"
#include "elements/pregunta_guardar.h"
#include "elements/valcampo.h"
#include "elements/vector_comandas.h"
#include "graphics/map_view.h"
#include "graphics/memory_dc.h"
#include "graphics/raster_reader.h"
#include "services/config.h"
#include "tests/elements/elements_util.h"

namespace {

using Registro = std::vector<std::string>;

// Writes its openings, drawings, savings and destruction to a log shared with the test, and
// answers the set's questions from public fields the test sets. The log is not owned and must
// outlive the map, because the destructor still writes to it.
class MapaPrueba : public TChartBase {
 public:
  // The kind is a bit mask, so a map may belong to several kinds at once. The memory figure is in
  // bytes.
  MapaPrueba(const char* nombre, double escala, Registro* registro, uint32_t tipo = 1, int64_t memoria = 0)
      : TChartBase(nullptr), escala_(escala), tipo_(tipo), memoria_(memoria), registro_(registro) {
    Pon_Nombre(nombre);
  }
  // The "~name" entry shows when the set deletes a map, and in which order relative to openings
  // and saves.
  ~MapaPrueba() override { registro_->push_back("~" + Texto()); }

  std::string Texto() const { return nombre_.Text(); }
  // Builds one line per drawing: the name, "raster" or "vector" by whether raster parameters came,
  // then the map colour, "one-thread" and the argument where they apply, as in "fine raster 894317
  // one-thread arg7".
  void Dibuja(IDCcoord*, DString&, int argumento, bool, TParamsLeeRaster* p) override {
    std::string linea = Texto() + (p != nullptr ? " raster" : " vector");
    if (p != nullptr && p->map_colour != nullptr) {
      char hex[16];
      // Padding to six digits keeps leading zeros, so 0x0000FF is logged as " 0000ff".
      snprintf(hex, sizeof hex, " %06x", p->map_colour->Value());
      linea += hex;
    }
    if (p != nullptr && !p->multithread) linea += " one-thread";
    if (argumento != 0) linea += " arg" + std::to_string(argumento);
    registro_->push_back(linea);
  }
  double Escala_Metros_Pixel() override { return escala_; }
  int64_t Memoria_Estimada() override { return memoria_; }
  // Memory counts as occupied only while the map is open, whereas the estimate above is available
  // before opening.
  int64_t Memoria_Ocupada() override { return visor ? memoria_ : 0; }
  uint32_t Tipo_Mapa() override { return tipo_; }
  // The attempt is logged before its outcome is known, so a failed opening also leaves an "open"
  // line.
  bool Abre(int modo, void*, bool&) override {
    registro_->push_back("open " + Texto() + " " + std::to_string(modo));
    visor = abre_ok;
    return abre_ok;
  }
  bool Tiene_Visor() override { return visor; }
  // Only the longitude is looked at, and both limits are inclusive.
  bool Contiene_Punto(const TPuntoCoord& p, int) override { return p.lon >= lon_min && p.lon <= lon_max; }
  TEstadoMapa Estado() override { return TEstadoMapa{contenido, translucido, opacidad}; }
  bool Tiene_Objeto() override { return vectorial || objeto; }
  bool Tiene_Mapa_Vectorial() override { return vectorial; }
  int Busca_Objeto(IDCcoord*, const PointI&) override { return objeto_en; }
  // The address is filled in even when the answer is false, so a caller has to go by the return
  // value.
  bool Geocodifica(const TPuntoCoord&, TDireccion& d, const TVistaLugar&) override {
    d.carretera = nombre_;
    return vectorial;
  }
  int Num_Submapas() override { return static_cast<int>(subs.size()); }
  TChartBase* Submapa(int i) override { return subs[i]; }
  TChartBase* Relieve() override { return relieve; }
  bool Es_Vacio() override { return vacio; }
  // Doubling the rotation makes a stored image angle distinguishable from the bare rotation of the
  // view.
  double Angulo_Imagen(IDCcoord* vista) override { return vista->GetRotation() * 2; }
  void Vacia() override {
    vacio = true;
    TElementoGPS::Vacia();
  }
  // The error text is set only on failure. The modified mark is left alone, so the map still
  // counts as modified after this call.
  bool Guarda(DString& error, TMonitorProc*) override {
    registro_->push_back("save " + Texto());
    if (!guarda_ok) error = "disk full";
    return guarda_ok;
  }

  // By default a map opens and saves without trouble, shows content, and is neither vector nor
  // empty.
  bool visor = false, abre_ok = true, vectorial = false, objeto = false, vacio = false, contenido = true;
  bool guarda_ok = true;
  // -1 means that no object is found at the point.
  int objeto_en = -1;
  double lon_min = -180, lon_max = 180;
  // Sub-maps and the relief layer are borrowed: this class never deletes them, so the test must
  // keep them alive while they are linked.
  std::vector<TChartBase*> subs;
  TChartBase* relieve = nullptr;

 private:
  double escala_;
  uint32_t tipo_;
  int64_t memoria_;
  Registro* registro_;
};

// The save question as a test scripts it.
class PreguntaPrueba : public TPreguntaGuardar {
 public:
  // Logs the element together with the buttons offered, so a test sees both whether a question was
  // asked and whether "no" was allowed.
  RespuestaGuardar Pregunta(TElementoGPS& e, bool permite_no) override {
    preguntas.push_back(std::string(e.Nombre().Text()) + (permite_no ? " yes/no/cancel" : " ok/cancel"));
    return respuesta;
  }
  // An empty nombre_nuevo plays the user cancelling the file dialog.
  bool Pide_Fichero(TElementoGPS&, DString& fichero) override {
    ++dialogos;
    fichero = nombre_nuevo.c_str();
    return !nombre_nuevo.empty();
  }
  void Muestra_Error(const DString& error) override { errores.push_back(error.Text()); }
  RespuestaGuardar respuesta = RespuestaGuardar::kCancelar;
  std::string nombre_nuevo;
  std::vector<std::string> preguntas, errores;
  int dialogos = 0;
};

// The log is a member of the fixture, so it outlives the sets and maps that are locals of a test
// body.
class CjtoChartsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    elemtest::CargaEntorno();
    // With both limits at 0 the set closes nothing to make room; the tests about limits set their
    // own before they open maps.
    Config().Num_Max_Mapas.Set(0);
    Config().Maximum_MegaRAM_for_Maps.Set(0);
    Config().Dems_as_Maps.Set(true);
    Config().Vision_Nocturna.Set(false);
  }
  void TearDown() override {
    // The installed question is a local of the test body and is already gone here, so the pointer
    // is cleared before another test could reach it.
    Instala_Pregunta_Guardar(nullptr);
    Config().Num_Max_Mapas.Set(Config().Num_Max_Mapas.Default());
    Config().Maximum_MegaRAM_for_Maps.Set(0);
  }
  // Adds a map in mode 1. Once accepted it belongs to the set, and the returned pointer is only
  // for looking at it. A refused map still belongs to the caller, so it is deleted here, which
  // logs "~name", and null is returned.
  MapaPrueba* Abre(TCjtoCharts& set, const char* nombre, double escala, uint32_t tipo = 1, int64_t memoria = 0) {
    MapaPrueba* m = new MapaPrueba(nombre, escala, &registro, tipo, memoria);
    bool marca = false;
    if (!set.Anyade_Mapa(m, 1, nullptr, marca)) {
      delete m;
      return nullptr;
    }
    return m;
  }
  // Names in draw order, the coarsest scale first; Mapas below lists the same maps in opening
  // order.
  static std::vector<std::string> Orden(TCjtoCharts& set) {
    std::vector<std::string> nombres;
    for (int i = 0; i < set.Num_Orden(); ++i) nombres.push_back(set.Orden(i)->Nombre().Text());
    return nombres;
  }
  static std::vector<std::string> Mapas(TCjtoCharts& set) {
    std::vector<std::string> nombres;
    for (int i = 0; i < set.Num_Mapas(); ++i) nombres.push_back(set.Mapa(i)->Nombre().Text());
    return nombres;
  }
  Registro registro;
  using V = std::vector<std::string>;
};

TEST_F(CjtoChartsTest, DrawOrderByScaleTwoPassesAndMoves) {
  TCjtoCharts set(nullptr);
  Abre(set, "coarse", 100);
  Abre(set, "fine", 1);
  MapaPrueba* medio = Abre(set, "middle", 10);
  // More metres per pixel come first: 100, 10, 1, although the map of scale 10 was opened last.
  EXPECT_EQ(Orden(set), (V{"coarse", "middle", "fine"}));
  EXPECT_EQ(Mapas(set), (V{"coarse", "fine", "middle"}));
  EXPECT_EQ(set.Ultimo_Mapa(), medio);
  EXPECT_EQ(set.Primer_Mapa()->Nombre().Text(), std::string("coarse"));
  EXPECT_EQ(registro, (V{"open coarse 1", "open fine 1", "open middle 1"}));

  // Scale 5 puts it between "middle" (10) and "fine" (1) in the draw order, yet it is drawn last
  // because vector maps have a pass of their own.
  MapaPrueba* vector = Abre(set, "roads", 5);
  vector->vectorial = true;
  // A colour of its own replaces the 894317 the other raster maps are drawn with.
  medio->color = 0x0000FF;

  IDC_Tarvolin vista;
  MemoryDC dc;
  ASSERT_TRUE(dc.Create(4, 4));
  vista.PushDC(dc.GetDC());
  vista.SetFixedRect(RectI(0, 0, 4, 4));
  // Drops the opening lines so that the comparison sees the drawings alone.
  registro.clear();
  set.Dibuja_Mapas(&vista, true, 7, false, true);
  // Raster maps from the bottom of the draw order up, then the vector map.
  EXPECT_EQ(registro, (V{"fine raster 894317 one-thread arg7", "middle raster 0000ff one-thread arg7",
                         "coarse raster 894317 one-thread arg7", "roads vector arg7"}));
  EXPECT_EQ(vista.map_mix_mode, 2);
  // White loses its low bits in a 5-6-5 picture: red and blue keep five bits, 0xFF to 0xF8, and
  // green six, 0xFF to 0xFC.
  EXPECT_EQ(dc.GetDC()->GetPixel(1, 1), TColorIG(0xF8, 0xFC, 0xF8)) << "white as the 16-bit picture holds it";

  // Moves change the draw order alone.
  set.Pasa_Encima(set.Busca_Mapa("FINE"));
  EXPECT_EQ(Orden(set), (V{"fine", "coarse", "middle", "roads"}));
  // From fine, coarse, middle, roads this gives coarse, middle, roads, fine; the rotation then
  // takes the first to the end: middle, roads, fine, coarse.
  set.Pasa_Al_Fondo(set.Busca_Mapa("fine"));
  set.Rota_Mapas();
  EXPECT_EQ(Orden(set), (V{"middle", "roads", "fine", "coarse"}));
  // "coarse" goes from index 3 to 0. One more step up would leave the list and is refused, while a
  // move by 0 succeeds without a change.
  EXPECT_TRUE(set.Mueve_Hijo(set.Busca_Mapa("coarse"), -3));
  EXPECT_FALSE(set.Mueve_Hijo(set.Busca_Mapa("coarse"), -1));
  EXPECT_TRUE(set.Mueve_Hijo(set.Busca_Mapa("coarse"), 0));
  EXPECT_EQ(Orden(set), (V{"coarse", "middle", "roads", "fine"}));
  EXPECT_EQ(Mapas(set), (V{"coarse", "fine", "middle", "roads"}));
  // Unlike the moves above, this one changes the opening order, putting the map at its end.
  set.Pasa_Al_Frente(set.Busca_Mapa("coarse"));
  EXPECT_EQ(Mapas(set), (V{"fine", "middle", "roads", "coarse"}));

  // One shown map alone: no map colour; hidden maps are not drawn; night mode.
  for (const char* oculto : {"coarse", "middle", "roads"}) set.Busca_Mapa(oculto)->Pon_Flag(kFlagVisible, false);
  // The setting is global, so it is put back straight after the drawing. The pixel was white from
  // the earlier drawing, so black proves that the background was filled anew.
  Config().Vision_Nocturna.Set(true);
  registro.clear();
  set.Dibuja_Mapas(&vista, true, 0, false, false);
  Config().Vision_Nocturna.Set(false);
  EXPECT_EQ(registro, (V{"fine raster"}));
  EXPECT_EQ(vista.map_mix_mode, 0);
  EXPECT_EQ(dc.GetDC()->GetPixel(1, 1), TColorIG::Black);
}

TEST_F(CjtoChartsTest, SubMapsAreDrawnInTheirMapsPlace) {
  TCjtoCharts set(nullptr);
  MapaPrueba* mosaico = Abre(set, "mosaic", 50);
  Abre(set, "top", 60);
  // The tiles live on the stack and never enter the set; only the mosaic refers to them.
  MapaPrueba a("tile a", 50, &registro), b("tile b", 50, &registro);
  mosaico->subs = {&a, &b};
  // Two tiles plus "top" make 3: the mosaic itself is not counted.
  EXPECT_EQ(set.Num_Mapas_Visibles(), 3);
  IDC_Tarvolin vista;
  registro.clear();
  set.Dibuja_Mapas(&vista, false, 0, false, false);
  // "top" (60) is coarser than the mosaic (50), so the mosaic's place is drawn first. Within it
  // the tiles also go from last to first.
  EXPECT_EQ(registro, (V{"tile b raster 894317", "tile a raster 894317", "top raster 894317"}));
  // Locals are destroyed in reverse order, so the tiles go before the set. The mosaic has to let
  // go of them first.
  mosaico->subs.clear();
  registro.clear();
}

TEST_F(CjtoChartsTest, ClosingBeyondTheCountLimitPrefersTheSameKind) {
  Config().Num_Max_Mapas.Set(2);
  TCjtoCharts set(nullptr);
  Abre(set, "raster", 10, 1);
  Abre(set, "vector1", 10, 2);
  registro.clear();
  // Kind 10 shares bit 2 with "vector1" and nothing with "raster" (10 & 1 is 0), so "vector1" goes
  // although "raster" is older. The log shows room being made before the new map opens.
  Abre(set, "vector2", 10, 2 | 8);
  EXPECT_EQ(registro, (V{"~vector1", "open vector2 1"}));
  registro.clear();
  Abre(set, "dem", 10, 4);
  EXPECT_EQ(registro, (V{"~raster", "open dem 1"})) << "no map shares a kind bit: the first map goes";
  EXPECT_EQ(Mapas(set), (V{"vector2", "dem"}));
}

TEST_F(CjtoChartsTest, OpeningModes) {
  TCjtoCharts set(nullptr);
  bool marca = false;
  MapaPrueba* fondo = new MapaPrueba("background", 10, &registro);
  // Mode 2 opens the map and leaves it marked as pending.
  ASSERT_TRUE(set.Anyade_Mapa(fondo, 2, nullptr, marca));
  EXPECT_TRUE(fondo->pendiente_abrir);
  MapaPrueba* cerrado = new MapaPrueba("unopened", 10, &registro);
  // Mode 0 adds the map without trying to open it, so no "open" line appears for it.
  ASSERT_TRUE(set.Anyade_Mapa(cerrado, 0, nullptr, marca));
  EXPECT_FALSE(cerrado->Tiene_Visor());
  // A map on the stack is possible here because a failed opening leaves it with the caller; the
  // set must not delete it.
  MapaPrueba malo("broken", 10, &registro);
  malo.abre_ok = false;
  EXPECT_FALSE(set.Anyade_Mapa(&malo, 1, nullptr, marca));
  EXPECT_EQ(Mapas(set), (V{"background", "unopened"}));
  EXPECT_EQ(registro, (V{"open background 2", "open broken 1"}));
  registro.clear();
}

TEST_F(CjtoChartsTest, ClosingForMemoryAndAskingBeforeAModifiedMapGoes) {
  Config().Maximum_MegaRAM_for_Maps.Set(1);  // 1,048,576 bytes
  TCjtoCharts set(nullptr);
  Abre(set, "a", 10, 1, 400000);
  Abre(set, "b", 10, 1, 400000);
  registro.clear();
  // 400,000 + 400,000 + 500,000 is 1,300,000 bytes, above the limit. Closing "a" leaves 900,000,
  // which fits, so "b" stays.
  Abre(set, "c", 10, 1, 500000);
  EXPECT_EQ(registro, (V{"~a", "open c 1"}));

  // A modified map: Cancel keeps everything and refuses the new map.
  PreguntaPrueba pregunta;
  Instala_Pregunta_Guardar(&pregunta);
  // "b" is now the oldest map and so the next to be closed. Adding 500,000 to the 900,000 in use
  // would pass the limit again.
  set.Busca_Mapa("b")->Marca_Modificado();
  registro.clear();
  EXPECT_EQ(Abre(set, "d", 10, 1, 500000), nullptr);
  EXPECT_EQ(pregunta.preguntas, (V{"b yes/no/cancel"}));
  EXPECT_EQ(Mapas(set), (V{"b", "c"}));
  // No "open d" line: the refusal comes before the opening is tried, and the helper deletes the
  // map.
  EXPECT_EQ(registro, (V{"~d"}));
  // Yes saves it, then it closes.
  pregunta.respuesta = RespuestaGuardar::kSi;
  registro.clear();
  // Without "b" the total is 1,000,000 bytes, just below 1,048,576, so "c" can stay.
  ASSERT_NE(Abre(set, "d", 10, 1, 500000), nullptr);
  EXPECT_EQ(registro, (V{"save b", "~b", "open d 1"}));
}

TEST_F(CjtoChartsTest, CloseAllLeavesTheNamedPlaceholderAndAsksFirst) {
  TCjtoCharts set(nullptr);
  Abre(set, "one", 1);
  Abre(set, "two", 2);
  Abre(set, "three", 3);
  set.Busca_Mapa("two")->Marca_Modificado();

  // Without the dialogs installed a modified map is never discarded.
  EXPECT_FALSE(set.Cierra_Todos());
  EXPECT_EQ(set.Num_Mapas(), 3);
  PreguntaPrueba pregunta;
  Instala_Pregunta_Guardar(&pregunta);
  pregunta.respuesta = RespuestaGuardar::kNo;
  registro.clear();
  ASSERT_TRUE(set.Cierra_Todos());
  EXPECT_EQ(pregunta.preguntas, (V{"two yes/no/cancel"}));
  // "three" is missing from the log because the last map is not deleted: it is emptied and renamed
  // to serve as the placeholder, which is why its destruction appears later as "~Mapas 143".
  EXPECT_EQ(registro, (V{"~one", "~two"}));
  EXPECT_EQ(Mapas(set), (V{"Mapas 143"}));
  EXPECT_EQ(Orden(set), (V{"Mapas 143"}));
  EXPECT_TRUE(set.Solo_Mapa_Vacio());

  // The first real map replaces the placeholder.
  registro.clear();
  Abre(set, "real", 5);
  // The placeholder goes only after the new map has opened.
  EXPECT_EQ(registro, (V{"open real 1", "~Mapas 143"}));
  EXPECT_EQ(Mapas(set), (V{"real"}));
  EXPECT_FALSE(set.Solo_Mapa_Vacio());
}

TEST_F(CjtoChartsTest, SaveQuestionCases) {
  PreguntaPrueba pregunta;
  Instala_Pregunta_Guardar(&pregunta);
  MapaPrueba m("/maps/m.map", 1, &registro);
  EXPECT_TRUE(Pregunta_Guardar_Elemento(&m, true)) << "not modified";
  m.Marca_Modificado();
  // With this flag a modified element is saved straight away; the empty list of questions proves
  // that nobody was asked.
  m.Pon_Flag(kFlagGuardarSinPreguntar);
  EXPECT_TRUE(Pregunta_Guardar_Elemento(&m, true));
  EXPECT_TRUE(pregunta.preguntas.empty());
  EXPECT_EQ(registro.back(), "save /maps/m.map");
  m.Pon_Flag(kFlagGuardarSinPreguntar, false);

  pregunta.respuesta = RespuestaGuardar::kSi;
  // The map is still modified, since its Guarda does not clear the mark, so the question comes up
  // again and the Yes runs into the failing save.
  m.guarda_ok = false;
  EXPECT_FALSE(Pregunta_Guardar_Elemento(&m, false)) << "a failed save keeps the element";
  EXPECT_EQ(pregunta.errores, (V{"disk full"}));
  m.guarda_ok = true;

  // An element without a file needs a name before it can be saved. The answer is still Yes, but
  // nombre_nuevo is empty, so the file dialog counts as cancelled.
  m.Pon_Flag(kFlagSinFichero);
  EXPECT_FALSE(Pregunta_Guardar_Elemento(&m, true)) << "save-as cancelled";
  EXPECT_EQ(pregunta.dialogos, 1);
  // No discards the changes: the result is true, and the caller may go on.
  pregunta.respuesta = RespuestaGuardar::kNo;
  EXPECT_TRUE(Pregunta_Guardar_Elemento(&m, true));
  m.vacio = true;
  // Cancel would give false if the question were asked, so the true below shows that emptiness is
  // checked first.
  pregunta.respuesta = RespuestaGuardar::kCancelar;
  EXPECT_TRUE(Pregunta_Guardar_Elemento(&m, true)) << "an empty placeholder needs no saving";
  registro.clear();
}

TEST_F(CjtoChartsTest, ReliefLayersFollowTheOpenMaps) {
  TCjtoCharts set(nullptr);
  TRelieves relieves;
  set.Pon_Relieves(&relieves);
  MapaPrueba* con = Abre(set, "with relief", 10);
  MapaPrueba capa("relief layer", 10, &registro);
  // The layer is linked after the map was opened, so the set learns of it only through the
  // explicit update below.
  con->relieve = &capa;
  set.Actualiza_Relieves();
  Abre(set, "plain", 20);
  // The relief layer stands at the bottom of the draw order, below its map, and is not counted as
  // a map of the set.
  EXPECT_EQ(Orden(set), (V{"plain", "with relief", "relief layer"}));
  EXPECT_EQ(set.Num_Mapas(), 2);

  Config().Dems_as_Maps.Set(false);
  set.Actualiza_Relieves();
  EXPECT_EQ(Orden(set), (V{"plain", "with relief"}));
  Config().Dems_as_Maps.Set(true);
  set.Actualiza_Relieves();
  // Closing the map also takes its layer out of the draw order and out of the shared list. The
  // layer itself belongs to the test and survives.
  ASSERT_TRUE(set.Cierra_Mapa(con));
  EXPECT_EQ(Orden(set), (V{"plain"}));
  EXPECT_EQ(relieves.capas.Count(), 0);
}

TEST_F(CjtoChartsTest, TurningTheViewStoresEachImageAngle) {
  TCjtoCharts set(nullptr);
  MapaPrueba* a = Abre(set, "a", 1);
  MapaPrueba* b = Abre(set, "b", 2);
  IDC_Tarvolin vista;
  vista.rotation = 0.1;
  // Both outputs start at 9 so that a value left unwritten would show.
  double rotacion = 9, valor = 9;
  // Each map's angle is twice the requested 0.5, not twice the view's own 0.1, so the maps are
  // asked under the new rotation, which is then undone. The rotation handed back has the opposite
  // sign.
  ASSERT_TRUE(set.Rota_Vista(0.5, rotacion, valor, vista));
  EXPECT_EQ(a->angulo_imagen, 1.0);
  EXPECT_EQ(b->angulo_imagen, 1.0);
  EXPECT_EQ(rotacion, -0.5);
  EXPECT_EQ(vista.rotation, 0.1) << "the view keeps its rotation; the viewer sets the new one";
  // With the sign reversed as above, -0.1005 becomes 0.1005, only 0.0005 from the view's 0.1. The
  // call then returns false and sets the value to -1.
  EXPECT_FALSE(set.Rota_Vista(-0.1005, rotacion, valor, vista));
  EXPECT_EQ(valor, -1.0);
}

TEST_F(CjtoChartsTest, LookupsFieldsAndMenu) {
  TElementoGPS modelo(kTipoItem, nullptr);
  TCjtoCharts set(nullptr);
  // An empty set has to answer too: no children, a neutral scale of 1.0, and the same "only the
  // empty map" state as with a placeholder.
  EXPECT_EQ(set.Num_Hijos(), 0);
  EXPECT_EQ(set.Escala_Ultimo_Mapa(), 1.0);
  EXPECT_TRUE(set.Solo_Mapa_Vacio());
  MapaPrueba* oeste = Abre(set, "west", 10, 1, 800000);
  MapaPrueba* este = Abre(set, "east", 20, 1, 0);
  // West covers longitudes -180 to 0 and east 0 to 180, so a point at 5 or -5 lies in just one of
  // them.
  oeste->lon_max = 0;
  este->lon_min = 0;
  este->contenido = false;
  TPuntoCoord p;
  p.lat = 40;
  p.lon = 5;
  EXPECT_EQ(set.Busca_Mapa_En(p, 0), este) << "the second pass takes a shown map without content";
  p.lon = -5;
  EXPECT_EQ(set.Busca_Mapa_En(p, 0), oeste);
  TDireccion d;
  // The point lies in "west", but that map is not yet a vector map, so no address is found until
  // the flag below is set.
  EXPECT_FALSE(set.Geocodifica_En(p, d));
  oeste->vectorial = true;
  EXPECT_TRUE(set.Geocodifica_En(p, d));
  EXPECT_EQ(std::string(d.carretera.Text()), "west");
  oeste->objeto_en = 3;
  TChartBase* quien = nullptr;
  EXPECT_EQ(set.Busca_Objeto_Vectorial(nullptr, PointI(1, 1), &quien), 3);
  EXPECT_EQ(quien, oeste);
  EXPECT_EQ(set.Num_Mapas_Vectoriales(), 1);
  EXPECT_TRUE(set.Hay_Visor());
  EXPECT_FALSE(set.Solo_Mapa_Vacio());
  EXPECT_EQ(set.Num_Hijos(), 1);
  EXPECT_TRUE(set.Contiene(este));
  // Both maps start translucent, so the check sees the flag kept on the chosen map and cleared on
  // the other.
  este->translucido = oeste->translucido = true;
  set.Transparencia_Solo(este);
  EXPECT_TRUE(este->translucido);
  EXPECT_FALSE(oeste->translucido);

  TValCampo v;
  ASSERT_TRUE(set.Retorna_Val_Campo_Global(807, v, false, false));
  // Only "west" takes memory: 800,000 / 1,048,576 is about 0.76, shown as 0.8.
  EXPECT_EQ(std::string(v.texto.Text()), "0.8 MB");
  ASSERT_TRUE(set.Retorna_Val_Campo_Global(832, v, false, false));
  EXPECT_EQ(std::string(v.texto.Text()), "3 MB");
  set.Asigna_Val_Campo_Texto(832, "7.9", 7.9);
  // The fraction is cut off, not rounded: 7.9 is stored as 7. The setting outlives this test, so
  // it is put back to 3 afterwards.
  EXPECT_EQ(Config().Maximum_MegaRAM_Cache_Maps_v25.Value(), 7);
  Config().Maximum_MegaRAM_Cache_Maps_v25.Set(3);
  EXPECT_TRUE(set.Es_Campo_Editable(832));
  EXPECT_FALSE(set.Retorna_Val_Campo_Global(831, v, false, false)) << "the data model answers 831";
  ASSERT_TRUE(set.Retorna_Val_Campo_Global(2101, v, true, false));
  // The two open maps.
  EXPECT_EQ(v.valor, 2);

  TVectorComandas menu;
  ASSERT_TRUE(set.Construye_Menu(menu, 0));
  std::vector<int> ids;
  for (int i = 0; i < menu.Count(); ++i) ids.push_back(menu.At(i)->id);
  // The order of the entries is part of the check, not just their presence.
  EXPECT_EQ(ids, (std::vector<int>{151, 301, 302, 305, 303, 338}));
  int icono = 0;
  // Starts with a text so that the empty result proves the call clears it.
  DString simbolo("x");
  set.Retorna_Icono(icono, simbolo);
  EXPECT_EQ(icono, 2);
  EXPECT_TRUE(simbolo.IsEmpty());
  registro.clear();
}

}  // namespace
