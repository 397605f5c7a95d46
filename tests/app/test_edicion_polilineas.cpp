// Polyline editing on a scene of known pixels: the view shows UTM zone 31 at
// 10 m a pixel, (500000, 4600000) at the screen point (240, 320); the edited
// set holds a square area of 500 m and a line of five vertices. Every edit is
// undone to the exact polyline it changed; the freehand combination of an area
// with a stroke is shapely's union and difference of the same polygons.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/edicion_polilineas.h"
#include "tests/app/dialogos_guion.h"
#include "tests/app/escena_edicion.h"
#include "tests/app/visor_prueba.h"
#include "tests/common/test_env.h"
#include "tests/elements/elements_util.h"
#include "tests/graphics/map_view_util.h"
#include "raster/mapa.h"
#include "services/idioma.h"
#include "vector/cjto_polilineas.h"
#include "vector/mapa_vectorial.h"

namespace {

using visortest::kNorte;
using visortest::Utm;

// A polyline's points, exactly, and its kind.
using EstadoPolilinea = std::pair<int, std::vector<std::array<double, 3>>>;

class Edicion : public visortest::EscenaEdicion {
 protected:
  void SetUp() override {
    PruebaVisor::SetUp();
    Abre_Escena(v_);
    cjto_.Proyeccion() = viewtest::Projection("0,UTM,31,N,");
    area_ = Polilinea(kPolArea, {{500000, 4600000}, {500500, 4600000}, {500500, 4600500}, {500000, 4600500},
                                 {500000, 4600000}});
    linea_ = Polilinea(kPolLinea, {{499000, 4599000}, {499300, 4599000}, {499600, 4599000}, {499900, 4599000},
                                   {500200, 4599000}});
    edicion_.Edita_Conjunto(&cjto_);
  }
  void TearDown() override {
    v_.polilineas_editadas = nullptr;
    PruebaVisor::TearDown();
  }

  TPolilineaVectorial* Polilinea(int tipo, std::initializer_list<std::pair<double, double>> utm) {
    auto* p = new TPolilineaVectorial(&cjto_);
    p->tipo = static_cast<int8_t>(tipo);
    for (const auto& q : utm) p->Inserta_Punto(Utm(q.first, q.second));
    cjto_.Anyade_Polilinea(p);
    return p;
  }
  // The polyline becomes the current one at the vertex, as a tap on it does.
  void Selecciona(TPolilineaVectorial* p, int vertice) {
    v_.elemento_actual = v_.elemento_seleccionado = p;
    v_.punto_actual = vertice;
    v_.subpunto_actual = 0;
    cjto_.polilinea_sel = cjto_.Indice_Polilinea(p);
    cjto_.vertice_sel = vertice;
  }
  void Trazo(const std::vector<PointI>& puntos, const PointI& suelta) {
    edicion_.Empieza_Trazo(puntos.front());
    for (size_t i = 1; i < puntos.size(); ++i) edicion_.Mueve_Trazo(puntos[i]);
    edicion_.Termina_Trazo(suelta);
  }
  // Every polyline of the set, in no particular order (an undone deletion
  // puts the polyline back at the end).
  std::vector<EstadoPolilinea> Estado() {
    std::vector<EstadoPolilinea> out;
    for (int i = 0; i < cjto_.Num_Polilineas(); ++i) {
      const TPolilineaVectorial* p = cjto_.Polilinea(i);
      EstadoPolilinea e{p->tipo, {}};
      for (int k = 0; k < p->Num_Puntos(); ++k)
        e.second.push_back({p->Punto(k).lon, p->Punto(k).lat, p->Punto(k).altitud});
      out.push_back(std::move(e));
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  visortest::VisorPrueba v_;
  visortest::DialogosGuion dialogos_;
  TEdicionPolilineas edicion_{v_, dialogos_};
  TCjtoPolilineasCoords cjto_;
  TPolilineaVectorial* area_ = nullptr;
  TPolilineaVectorial* linea_ = nullptr;
};

// Each edit changes the set, and one undo gives back exactly what it was.
TEST_F(Edicion, EachEditIsUndoneToTheExactPreviousPolylines) {
  const struct Caso {
    const char* edicion;
    std::function<void()> hace;
  } casos[] = {
      {"vertex after the current one", [&] { Selecciona(linea_, 1), edicion_.Inserta_Punto(Punto(499450, 4599100), nullptr); }},
      {"vertex where the area lies nearest",
       [&] {
         Selecciona(area_, 0);
         edicion_.Conmuta_Insercion_Cercana();
         edicion_.Inserta_Punto(Punto(500250, 4599990), nullptr);
       }},
      {"vertex after the last one",
       [&] {
         Selecciona(linea_, 0);
         edicion_.Conmuta_Insercion_Tras();
         edicion_.Inserta_Punto(Punto(500500, 4599000), nullptr);
       }},
      {"vertex dragged", [&] { edicion_.Mueve_Punto(linea_, 2, Punto(499600, 4599200)); }},
      {"vertex deleted", [&] { Selecciona(linea_, 2), edicion_.Borra_Vertice(); }},
      {"polyline deleted",
       [&] {
         Selecciona(linea_, 0);
         v_.respuestas = {platform::kIdYes};
         edicion_.Borra_Polilinea();
       }},
      {"line created at the tap", [&] { v_.ultimo_toque = Punto(499000, 4601000), edicion_.Nueva_Polilinea(kPolLinea, 1); }},
      {"area duplicated", [&] { Selecciona(area_, 0), edicion_.Duplica_Polilinea(); }},
      {"freehand stroke on a line",
       [&] {
         Selecciona(linea_, 1);
         edicion_.Conmuta_Trazo();
         v_.respuestas = {platform::kIdYes};
         Trazo({Punto(499300, 4599000), Punto(499400, 4599300), Punto(499600, 4599300), Punto(499800, 4599200)},
               Punto(499900, 4599000));
       }},
      {"freehand union with an area",
       [&] {
         Selecciona(area_, 0);
         edicion_.Conmuta_Trazo();
         dialogos_.eleccion = 0;
         Trazo({{260, 300}, {300, 300}, {300, 340}, {260, 340}}, {260, 340});
       }},
      {"freehand difference from an area",
       [&] {
         Selecciona(area_, 0);
         edicion_.Conmuta_Trazo();
         dialogos_.eleccion = 1;
         Trazo({{260, 300}, {300, 300}, {300, 340}, {260, 340}}, {260, 340});
       }},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.edicion);
    v_.subestado_edicion = 0;
    const auto antes = Estado();
    const int pasos = edicion_.Lista_Undo().Num_Pasos();
    c.hace();
    EXPECT_NE(Estado(), antes);
    EXPECT_EQ(edicion_.Lista_Undo().Num_Pasos(), pasos + 1);
    edicion_.Deshaz_Edicion();
    EXPECT_EQ(Estado(), antes);
    // An undone deletion brings back a new polyline.
    for (int i = 0; i < cjto_.Num_Polilineas(); ++i)
      (cjto_.Polilinea(i)->tipo == kPolArea ? area_ : linea_) = cjto_.Polilinea(i);
  }
}

// Twenty-one drags of one vertex, then twenty-one undos: the list keeps
// twenty steps, so the first drag stays.
TEST_F(Edicion, TheUndoListKeepsTwentySteps) {
  std::vector<std::vector<EstadoPolilinea>> estados;
  for (int k = 1; k <= 21; ++k) {
    estados.push_back(Estado());
    edicion_.Mueve_Punto(linea_, 2, Punto(499600, 4599000 + 10.0 * k));
  }
  EXPECT_EQ(edicion_.Lista_Undo().Num_Pasos(), 20);
  for (int k = 21; k >= 2; --k) {
    edicion_.Deshaz_Edicion();
    EXPECT_EQ(Estado(), estados[static_cast<size_t>(k - 1)]) << k;
  }
  edicion_.Deshaz_Edicion();
  EXPECT_EQ(Estado(), estados[1]);
  EXPECT_NEAR(Utm(499600, 4599010).lat, linea_->Punto(2).lat, 1e-9);
}

// The insertion sub-states: after the current vertex, where the polyline lies
// nearest, after the last vertex; a new area at a tap starts there and puts
// taps where it lies nearest; a point object keeps the sub-state.
TEST_F(Edicion, TapsInsertWhereTheSubStateSays) {
  Selecciona(linea_, 1);
  ASSERT_TRUE(edicion_.Inserta_Punto(Punto(499450, 4599100), nullptr));
  EXPECT_EQ(linea_->Num_Puntos(), 6);
  EXPECT_EQ(v_.punto_actual, 2);
  EXPECT_NEAR(linea_->Punto(2).lat, Utm(499450, 4599100).lat, 1e-9);

  edicion_.Conmuta_Insercion_Tras();
  EXPECT_EQ(v_.subestado_edicion, 1);
  EXPECT_EQ(v_.punto_actual, 5);
  ASSERT_TRUE(edicion_.Inserta_Punto(Punto(500500, 4599000), nullptr));
  EXPECT_EQ(linea_->Num_Puntos(), 7);
  EXPECT_NEAR(linea_->Punto(6).lon, Utm(500500, 4599000).lon, 1e-9);
  edicion_.Conmuta_Insercion_Tras();
  EXPECT_EQ(v_.subestado_edicion, 0);

  // Nearest: a tap beside the second segment goes between vertices 1 and 2.
  edicion_.Conmuta_Insercion_Cercana();
  EXPECT_EQ(v_.subestado_edicion, 2);
  Selecciona(linea_, 0);
  ASSERT_TRUE(edicion_.Inserta_Punto(Punto(499350, 4599050), nullptr));
  EXPECT_NEAR(linea_->Punto(2).lon, Utm(499350, 4599050).lon, 1e-9);

  v_.subestado_edicion = 0;
  v_.ultimo_toque = Punto(501000, 4601000);
  edicion_.Nueva_Polilinea(kPolArea, 1);
  auto* nueva = dynamic_cast<TPolilineaVectorial*>(v_.elemento_actual);
  ASSERT_NE(nueva, nullptr);
  EXPECT_EQ(cjto_.Indice_Polilinea(nueva), 2);
  ASSERT_EQ(nueva->Num_Puntos(), 1);
  EXPECT_NEAR(nueva->Punto(0).lat, Utm(501000, 4601000).lat, 1e-9);
  EXPECT_EQ(v_.subestado_edicion, 2);
  EXPECT_EQ(v_.modo_edicion, 4);
  // Already inserting where it lies nearest: a second new area keeps that.
  edicion_.Nueva_Polilinea(kPolArea, 0);
  EXPECT_EQ(v_.subestado_edicion, 2);
  v_.subestado_edicion = 0;
  v_.modo_edicion = 0;
  edicion_.Nueva_Polilinea(kPolPunto, 1);
  EXPECT_EQ(v_.subestado_edicion, 0);
  EXPECT_EQ(v_.modo_edicion, 0);
}

// Freehand points closer than 11 pixels (|dx| + |dy|) are not stored; No to
// the question on a line, or a stroke of one point, changes nothing and leaves
// freehand drawing.
TEST_F(Edicion, FreehandStrokesKeepElevenPixelStepsAndAnswersDecide) {
  Selecciona(linea_, 1);
  edicion_.Conmuta_Trazo();
  edicion_.Empieza_Trazo({100, 100});
  for (const PointI& p : {PointI(105, 105), PointI(110, 100), PointI(106, 105), PointI(116, 105), PointI(117, 105)})
    edicion_.Mueve_Trazo(p);
  ASSERT_EQ(edicion_.Trazo().size(), 3u);
  EXPECT_EQ(edicion_.Trazo()[1].x, 106.0);
  EXPECT_EQ(edicion_.Trazo()[2].x, 117.0);
  const auto antes = Estado();
  v_.respuestas = {platform::kIdNo};
  edicion_.Termina_Trazo({117, 105});
  EXPECT_EQ(Estado(), antes);
  EXPECT_TRUE(edicion_.Trazo().empty());
  EXPECT_FALSE(edicion_.Trazo_Activo());
  EXPECT_EQ(v_.subestado_edicion, 0);
  EXPECT_EQ(edicion_.Lista_Undo().Num_Pasos(), 0);

  edicion_.Conmuta_Trazo();
  Trazo({{100, 100}}, {100, 100});
  EXPECT_EQ(Estado(), antes);
  EXPECT_EQ(v_.subestado_edicion, 0);

  // Yes: the line's section between the stroke's ends becomes the stroke.
  edicion_.Conmuta_Trazo();
  v_.respuestas = {platform::kIdYes};
  Trazo({Punto(499300, 4599000), Punto(499400, 4599300), Punto(499600, 4599300), Punto(499800, 4599200)},
        Punto(499900, 4599000));
  ASSERT_EQ(linea_->Num_Puntos(), 7);
  const std::pair<double, double> esperado[] = {{499000, 4599000}, {499300, 4599000}, {499400, 4599300},
                                                {499600, 4599300}, {499800, 4599200}, {499900, 4599000},
                                                {500200, 4599000}};
  for (int i = 0; i < 7; ++i) {
    const TPuntoCoord e = Utm(esperado[i].first, esperado[i].second);
    EXPECT_NEAR(linea_->Punto(i).lon, e.lon, 1e-7) << i;
    EXPECT_NEAR(linea_->Punto(i).lat, e.lat, 1e-7) << i;
  }
}

// The area's rings in UTM metres, each without its closing copy.
std::vector<std::vector<vector2D>> Anillos(TPolilineaVectorial& p, const TProyeccion& utm) {
  EXPECT_TRUE(p.Calcula_Proyectados(&utm));
  const std::vector<vector2D>& q = p.Proyectados();
  std::vector<int> partes = p.Tiene_Partes() ? p.Partes() : std::vector<int>{p.Num_Puntos()};
  std::vector<std::vector<vector2D>> out;
  size_t inicio = 0;
  for (int n : partes) {
    out.emplace_back(q.begin() + static_cast<long>(inicio), q.begin() + static_cast<long>(inicio) + n - 1);
    inicio += static_cast<size_t>(n);
  }
  return out;
}

// Union and difference of the square with a stroke that overlaps its corner:
// shapely combines the same polygons (the square's and the stroke's points in
// the set's projection, as the edit clips them), and the stored result is
// shapely's: its area, and each vertex within 1e-6 m (the crossings once
// stored as positions and projected again, as ours are).
TEST_F(Edicion, FreehandAreaCombinationsAreShapelys) {
  const std::string python = std::ifstream("/usr/bin/python3").good() ? "/usr/bin/python3" : "python3";
  int estado = 0;
  elemtest::Ejecuta(python + " -c 'import shapely' 2>/dev/null", &estado);
  if (estado != 0) MISSING_REFERENCE() << "python3-shapely not installed";
  const TProyeccion& utm = cjto_.Proyeccion();
  auto wkt = [](const std::vector<vector2D>& anillo) {
    std::ostringstream o;
    o.precision(17);
    for (const vector2D& q : anillo) o << "(" << q.x << "," << q.y << "),";
    return o.str();
  };
  const std::vector<PointI> trazo = {{260, 300}, {310, 300}, {310, 345}, {260, 345}};
  std::vector<vector2D> trazo_utm;
  for (const PointI& p : trazo) {
    TPuntoCoord pos;
    vector2D q;
    ASSERT_TRUE(v_.vista.ScreenToWorldD(vector2D(p.x, p.y), pos) && utm.Proyecta(pos, q, -1));
    trazo_utm.push_back(q);
  }
  const std::vector<vector2D> cuadrado = Anillos(*area_, utm)[0];
  for (int operacion : {0, 1}) {
    SCOPED_TRACE(operacion);
    const auto original = Estado();
    Selecciona(area_, 0);
    v_.subestado_edicion = 3;
    dialogos_.eleccion = operacion;
    Trazo(trazo, trazo.back());
    const std::string guion = testenv::ScratchDir() + "edicion_shapely.py";
    std::ofstream(guion) << "from shapely.geometry import Polygon\n"
                         << "a = Polygon([" << wkt(cuadrado) << "])\n"
                         << "b = Polygon([" << wkt(trazo_utm) << "])\n"
                         << "r = (a.union(b) if " << operacion << " == 0 else a.difference(b)).simplify(0)\n"
                            "print('%.9f' % r.area)\n"
                            "for ring in [r.exterior] + list(r.interiors):\n"
                            "    for x, y in ring.coords[:-1]: print('%.10f %.10f' % (x, y))\n";
    std::istringstream salida(elemtest::Ejecuta(python + " '" + guion + "'"));
    double area_ref = 0;
    salida >> area_ref;
    std::vector<vector2D> ref;
    for (double x, y; salida >> x >> y;) {
      // A vertex of either polygon is kept as it was; a crossing is stored as
      // a position, so it is compared once projected again.
      auto Igual = [&](const vector2D& q) { return std::fabs(q.x - x) < 1e-9 && std::fabs(q.y - y) < 1e-9; };
      if (std::any_of(cuadrado.begin(), cuadrado.end(), Igual) || std::any_of(trazo_utm.begin(), trazo_utm.end(), Igual)) {
        ref.emplace_back(x, y);
        continue;
      }
      TPuntoCoord pos;
      vector2D q;
      ASSERT_TRUE(utm.Desproyecta(vector2D(x, y), pos, -1) && utm.Proyecta(pos, q, -1));
      ref.push_back(q);
    }
    ASSERT_GT(ref.size(), 3u);

    double area = 0;
    std::vector<vector2D> nuestros;
    for (const auto& anillo : Anillos(*area_, utm)) {
      for (size_t i = 0; i < anillo.size(); ++i) {
        const vector2D& a = anillo[i];
        const vector2D& b = anillo[(i + 1) % anillo.size()];
        area += a.x * b.y - b.x * a.y;
      }
      nuestros.insert(nuestros.end(), anillo.begin(), anillo.end());
    }
    EXPECT_NEAR(std::fabs(area) / 2, area_ref, 1e-6 * area_ref);
    // Each of shapely's vertices has one of ours within 1e-6 m (a sort would
    // pair a corner and a crossing above it in either order).
    ASSERT_EQ(nuestros.size(), ref.size());
    for (size_t i = 0; i < ref.size(); ++i) {
      double cerca = 1e300;
      for (const vector2D& q : nuestros) cerca = std::min(cerca, std::hypot(q.x - ref[i].x, q.y - ref[i].y));
      EXPECT_LT(cerca, 1e-6) << i;
    }
    edicion_.Deshaz_Edicion();
    EXPECT_EQ(Estado(), original);
  }
}

// Deleting asks first (No keeps it); undo brings the polyline back at the
// end of the set with its points, and a created polyline leaves on undo.
TEST_F(Edicion, DeletingAsksAndUndoBringsThePolylineBackLast) {
  Selecciona(linea_, 0);
  v_.respuestas = {platform::kIdNo};
  edicion_.Borra_Polilinea();
  EXPECT_EQ(cjto_.Num_Polilineas(), 2);
  ASSERT_EQ(v_.mensajes.size(), 1u);
  EXPECT_EQ(v_.mensajes[0].flags, 260);
  v_.respuestas = {platform::kIdYes};
  edicion_.Borra_Polilinea();
  EXPECT_EQ(cjto_.Num_Polilineas(), 1);
  EXPECT_EQ(v_.elemento_actual, nullptr);
  edicion_.Deshaz_Edicion();
  ASSERT_EQ(cjto_.Num_Polilineas(), 2);
  EXPECT_EQ(cjto_.Polilinea(1)->Num_Puntos(), 5);
  EXPECT_EQ(cjto_.Polilinea(1)->tipo, kPolLinea);

  edicion_.Nueva_Polilinea(kPolLinea, 0);
  EXPECT_EQ(cjto_.Num_Polilineas(), 3);
  edicion_.Deshaz_Edicion();
  EXPECT_EQ(cjto_.Num_Polilineas(), 2);
  EXPECT_EQ(v_.elemento_actual, nullptr);
  // Without an edited set the commands do nothing.
  edicion_.Termina_Edicion();
  EXPECT_EQ(edicion_.Conjunto(), nullptr);
  edicion_.Nueva_Polilinea(kPolLinea, 0);
  EXPECT_EQ(cjto_.Num_Polilineas(), 2);
}

// Command 318 without a map whose vector map can be edited says so.
TEST_F(Edicion, StartingWithoutAnEditableVectorMapSaysSo) {
  edicion_.Termina_Edicion();
  edicion_.Edita_Mapa_Vectorial();
  EXPECT_EQ(edicion_.Conjunto(), nullptr);
  ASSERT_EQ(v_.mensajes.size(), 1u);
  EXPECT_EQ(v_.mensajes[0].texto, LanguageText("ZarerADE", 313).Text());
}

// Command 318 offers the maps whose vector map can be edited and edits the
// chosen one's set, or ends editing; action 362 edits the set of the map that
// holds the element.
TEST_F(Edicion, EditingStartsOnTheChosenMapsVectorMap) {
  edicion_.Termina_Edicion();
  v_.modo_edicion = 0;
  const std::string segundo = visortest::Mapa_Utm("segundo", 500000, kNorte, 0.1);
  auto* fino = dynamic_cast<TMapa*>(v_.Abre_Mapa(segundo.c_str(), 0, false, true));
  ASSERT_NE(fino, nullptr);
  ASSERT_NE(v_.Coleccion_Mapas.Num_Mapas(), 0);
  auto* grueso = dynamic_cast<TMapa*>(v_.Coleccion_Mapas.Mapa(0));
  ASSERT_NE(grueso, nullptr);
  ASSERT_NE(grueso, fino);
  for (TMapa* m : {grueso, fino}) m->adjunto = std::make_unique<TMapaVectorial>(m);
  TCjtoPolilineasCoords* del_fino = Polilineas_Mapa(fino);
  ASSERT_NE(del_fino, nullptr);
  auto* p = new TPolilineaVectorial(del_fino);
  del_fino->Anyade_Polilinea(p);

  dialogos_.eleccion = 1;
  edicion_.Edita_Mapa_Vectorial();
  ASSERT_EQ(dialogos_.ofrecidas.size(), 2u);
  EXPECT_EQ(dialogos_.ofrecidas[1], fino->Nombre().Text());
  EXPECT_EQ(edicion_.Conjunto(), del_fino);
  EXPECT_EQ(v_.modo_edicion, 4);
  EXPECT_EQ(v_.vista.mode, TZoomScrolls::kModeNone);
  edicion_.Edita_Mapa_Vectorial();
  EXPECT_EQ(edicion_.Conjunto(), nullptr);
  EXPECT_EQ(v_.modo_edicion, 0);
  dialogos_.eleccion = -1;
  edicion_.Edita_Mapa_Vectorial();
  EXPECT_EQ(edicion_.Conjunto(), nullptr);

  edicion_.Edita_Mapa_Elemento(p);
  EXPECT_EQ(edicion_.Conjunto(), del_fino);
  edicion_.Edita_Mapa_Elemento(p);
  EXPECT_EQ(edicion_.Conjunto(), nullptr);
  EXPECT_EQ(v_.modo_edicion, 4);
}

}  // namespace
