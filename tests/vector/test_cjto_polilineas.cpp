// Polyline sets (deleting with attribute rows, binding to layers, the nearest
// polyline, polylines from tracks) and the undo list of polyline editing.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "elements/fitxcont.h"
#include "services/config.h"
#include "tests/graphics/map_view_util.h"
#include "tests/vector/vector_util.h"
#include "tracks/punt_vol.h"
#include "tracks/vol_gps.h"
#include "vector/cjto_polilineas.h"
#include "vector/datos_shape.h"
#include "vector/undo_polilineas.h"

namespace {

using vectest::PosPlana;

TPolilineaVectorial* Linea(std::initializer_list<std::pair<double, double>> puntos, int capa = 0) {
  auto* p = new TPolilineaVectorial();
  p->tipo = kPolLinea;
  p->capa_id = capa;
  for (const auto& q : puntos) p->Inserta_Punto(PosPlana(q.first, q.second));
  p->Calcula_Caja();
  return p;
}

// ---- Attribute rows ----

class TablaPrueba : public TTablaAtributos {
 public:
  int filas = 0;
  std::unique_ptr<TDatosShapeDBF> Anyade_Fila() override {
    auto datos = std::make_unique<TDatosShapeDBF>();
    datos->Pon_Indice(filas++);
    return datos;
  }
};

// A map that removes and deletes a polyline itself when offered it.
class MapaQueBorra : public TElementoGPS {
 public:
  MapaQueBorra() : TElementoGPS(kTipoZonaMapa, nullptr) {}
  TCjtoPolilineasCoords* conjunto = nullptr;
  int borrados = 0;
  bool Borra_Elemento(TElementoGPS* item, int) override {
    ++borrados;
    conjunto->Quita_Hijo(item);
    delete item;
    return true;
  }
};

// A deleted polyline's row stays until a save writes the rows of those left:
// no row is dropped or renumbered under the others.
TEST(CjtoPolilineas, DeletingKeepsEveryRowAndEachPolylinesOwn) {
  for (bool mapa_borra : {false, true}) {
    MapaQueBorra mapa;
    TCjtoPolilineasCoords cjto(mapa_borra ? &mapa : nullptr);
    mapa.conjunto = &cjto;
    auto tabla = std::make_unique<TablaPrueba>();
    TablaPrueba* t = tabla.get();
    cjto.Pon_Tabla(std::move(tabla));
    for (int i = 0; i < 4; ++i) cjto.Anyade_Polilinea(Linea({{i * 10.0, 0}, {i * 10.0, 5}}));
    ASSERT_EQ(t->filas, 4);
    EXPECT_TRUE(cjto.Borra_Polilinea(1));
    EXPECT_EQ(cjto.Num_Polilineas(), 3);
    EXPECT_EQ(mapa.borrados, mapa_borra ? 1 : 0);
    EXPECT_EQ(t->filas, 4);
    const int filas[] = {0, 2, 3};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(cjto.Polilinea(i)->Datos_DBF()->Indice(), filas[i]);
    EXPECT_FALSE(cjto.Borra_Polilinea(3));
  }
}

TEST(CjtoPolilineas, BindingCreatesMissingLayersAndCountsPolylines) {
  TCjtoPolilineasCoords cjto;
  cjto.Capas().Anyade_Capa(7, true, 0, nullptr, nullptr, -1);
  cjto.Anyade_Polilinea(Linea({{0, 0}, {5, 5}}, 7));
  cjto.Anyade_Polilinea(Linea({{0, 0}, {5, 5}}, 12));
  cjto.Anyade_Polilinea(Linea({{100, 0}, {200, 5}}, 7));
  cjto.Enlaza_Capas(nullptr);
  ASSERT_EQ(cjto.Capas().Num_Capas(), 2);
  EXPECT_STREQ(cjto.Capas().Capa(1)->Nombre().Text(), "Layer-12");
  EXPECT_EQ(cjto.Capas().Capa(0)->num_polilineas, 2);
  EXPECT_EQ(cjto.Polilinea(2)->capa, cjto.Capas().Capa(0));
  EXPECT_TRUE(cjto.Caja().valida);
  // Deleting a layer with its polylines leaves no polyline pointing at it.
  cjto.Borra_Capa(cjto.Capas().Capa(0), true);
  ASSERT_EQ(cjto.Num_Polilineas(), 1);
  EXPECT_EQ(cjto.Polilinea(0)->capa_id, 12);
}

TEST(CjtoPolilineas, NearestPolylineTolerances) {
  geotest::CargaProyecciones();
  Config().Datum.Set(0);
  const TProyeccion utm = viewtest::Projection("0,UTM,31,N,");
  TCjtoPolilineasCoords cjto;
  cjto.Anyade_Polilinea(Linea({{0, 0}, {1000, 0}}));
  struct Caso {
    double y, tolerancia, mpp;
    bool hallado;
  };
  // A negative tolerance is 10 pixels; 0 is 100 m.
  const Caso casos[] = {{45, -1, 5, true}, {55, -1, 5, false}, {95, 0, 5, true}, {105, 0, 5, false},
                        {30, 40, 5, true}, {45, 40, 5, false}};
  for (const Caso& c : casos) {
    int64_t i = -1;
    int ins = 0, v = 0, s = 0;
    cjto.Busca_Polilinea_Cercana(PosPlana(500, c.y), i, ins, v, s, &utm, c.tolerancia, c.mpp, false);
    EXPECT_EQ(i >= 0, c.hallado) << c.y << " " << c.tolerancia;
    if (c.hallado) {
      EXPECT_EQ(s, 0);
    }
  }
  // Inside an area, with the fallback.
  auto* area = Linea({{2000, 0}, {3000, 0}, {3000, 1000}, {2000, 1000}, {2000, 0}});
  area->tipo = kPolArea;
  cjto.Anyade_Polilinea(area);
  int64_t i = -1;
  int ins = 0, v = 0, s = 0;
  cjto.Busca_Polilinea_Cercana(PosPlana(2500, 500), i, ins, v, s, &utm, 10, 5, true);
  EXPECT_EQ(i, 1);
  EXPECT_EQ(v, -1);
}

// Each polyline's box in turn: the first whose box (grown by the tolerance)
// holds the position and that has a vertex or segment within the tolerance.
struct Hallada {
  int64_t indice = -1;
  int insercion = -9, vertice = -9, segmento = -9;
  bool operator==(const Hallada&) const = default;
};

Hallada Bucle_Cajas(TCjtoPolilineasCoords& cjto, const TPuntoCoord& pos, const TProyeccion& p, double tol) {
  Hallada h;
  vector2D q;
  if (!p.Proyecta(pos, q, -1)) return h;
  const double margen = tol * 8.814735309704973e-06;
  for (int i = 0; i < cjto.Num_Polilineas(); ++i) {
    TPolilineaVectorial* pol = cjto.Polilinea(i);
    if (!pol->Caja().Contiene(vector2D(pos.lon, pos.lat), margen)) continue;
    const int flags = TPolilineaCoords::kBuscaVertices | TPolilineaVectorial::kSegmentosSiNoVertice;
    if (pol->Busca_Cercano_Plano(q, tol * tol, h.insercion, h.vertice, h.segmento, nullptr, nullptr, &p, flags)) {
      h.indice = i;
      return h;
    }
  }
  return Hallada();
}

// The set's search against the loop over every box, on sets that change
// between rounds of queries: each round searches often enough that the tree
// of boxes is built, so a change the tree missed shows in the next round.
TEST(CjtoPolilineas, NearestPolylineEqualsTheLoopOverEveryBox) {
  geotest::CargaProyecciones();
  Config().Datum.Set(0);
  const TProyeccion utm = viewtest::Projection("0,UTM,31,N,");
  const TProyeccion otra = viewtest::Projection("0,UTM,30,N,");
  std::mt19937 rnd(58);
  std::uniform_real_distribution<double> u(0, 1);
  auto consultas = [&](double lado) {
    std::vector<TPuntoCoord> c;
    for (int k = 0; k < 60; ++k) c.push_back(PosPlana(-50 + (lado + 100) * u(rnd), -50 + (lado + 100) * u(rnd)));
    c.push_back(PosPlana(1e6, -3e5));  // far outside every box
    return c;
  };
  auto ronda = [&](TCjtoPolilineasCoords& cjto, const std::vector<TPuntoCoord>& cs, const TProyeccion& p,
                   const std::string& nombre) {
    for (size_t k = 0; k < cs.size(); ++k)
      for (double tol : {3.0, 40.0}) {
        Hallada h;
        cjto.Busca_Polilinea_Cercana(cs[k], h.indice, h.insercion, h.vertice, h.segmento, &p, tol, 1.0, false);
        if (h.indice < 0) h = Hallada();
        ASSERT_EQ(h, Bucle_Cajas(cjto, cs[k], p, tol)) << nombre << " query " << k << " tolerance " << tol;
      }
  };
  {
    TCjtoPolilineasCoords vacio;
    ronda(vacio, consultas(100), utm, "empty");
    vacio.Anyade_Polilinea(Linea({{0, 0}, {100, 0}}));
    ronda(vacio, consultas(100), utm, "one polyline");
  }
  // 400 short polylines crowded into 300 m, and a copy of one of them (a tie:
  // the earlier answers).
  TCjtoPolilineasCoords cjto;
  for (int i = 0; i < 400; ++i) {
    const double x = 300 * u(rnd), y = 300 * u(rnd);
    cjto.Anyade_Polilinea(Linea({{x, y}, {x + 20 * u(rnd), y + 20 * u(rnd)}, {x + 30 * u(rnd), y - 10 * u(rnd)}}));
  }
  cjto.Anyade_Polilinea(Linea({{150, 150}, {160, 150}}));
  cjto.Anyade_Polilinea(Linea({{150, 150}, {160, 150}}));
  ronda(cjto, consultas(300), utm, "crowded");
  // A vertex moved far away: the box grows where the tree had it small.
  cjto.Polilinea(17)->Mueve_Vertice(PosPlana(1000, 1000), 1);
  std::vector<TPuntoCoord> alli = consultas(300);
  for (int k = 0; k < 10; ++k) alli.push_back(PosPlana(990 + 20 * u(rnd), 990 + 20 * u(rnd)));
  ronda(cjto, alli, utm, "after a vertex moved");
  // The same count, another polyline: one goes, one comes somewhere else.
  TPolilineaVectorial* fuera = cjto.Polilinea(3);
  ASSERT_TRUE(cjto.Quita_Hijo(fuera));
  delete fuera;
  ASSERT_TRUE(cjto.Anyade_Soltado(Linea({{-500, -500}, {-490, -500}})));
  std::vector<TPuntoCoord> aca = consultas(300);
  for (int k = 0; k < 10; ++k) aca.push_back(PosPlana(-500 + 10 * u(rnd), -502 + 4 * u(rnd)));
  ronda(cjto, aca, utm, "after one went and one came");
  ASSERT_TRUE(cjto.Borra_Polilinea(0));
  ronda(cjto, consultas(300), utm, "after a deletion");
  ronda(cjto, consultas(300), otra, "in another projection");
}

TEST(CjtoPolilineas, TrackWithKilometreCommentsBecomesALine) {
  TVolGPS track(nullptr);
  track.Pon_Nombre("/data/tracks/Coast path.trk");
  track.Pon_Color(0x00AA00);
  for (int i = 0; i < 4; ++i) {
    TPuntVol* p = track.Nuevo_Punto();
    p->posicion = PosPlana(i * 100.0, 0);
    if (i == 2) {
      p->Crea_Adjuntos(&track)->Anyade("", "PK 12.5");
    }
  }
  TCjtoPolilineasCoords cjto;
  TPolilineaVectorial p;
  cjto.Crea_de_Track(track, p, -1, -1);
  EXPECT_EQ(p.tipo, kPolLinea);
  EXPECT_STREQ(p.Nombre().Text(), "Coast path");
  EXPECT_EQ(p.Estilo()->color, 0x00AA00u);
  ASSERT_EQ(p.Num_Puntos(), 4);
  EXPECT_EQ(p.Tipo_Dato_Aux(), 2);
  const float esperado[] = {-1.0f, -1.0f, 12.5f, -1.0f};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(p.Punto(i).valor_extra, esperado[i]) << i;
}

// ---- Undo ----

TEST(UndoPolilineas, KeepsTwentyStepsAndSwapsStates) {
  TCjtoPolilineasCoords cjto;
  TPolilineaVectorial* p = Linea({{0, 0}, {10, 0}});
  cjto.Anyade_Polilinea(p);
  ListaUndoPolilineas undo;
  // 21 recorded states: 2 .. 22 points.
  for (int k = 0; k < 21; ++k) {
    undo.Anota(&cjto, p, false);
    p->Inserta_Punto(PosPlana(20.0 + k, 0));
  }
  EXPECT_EQ(undo.Num_Pasos(), 20);
  EXPECT_EQ(p->Num_Puntos(), 23);
  undo.Deshaz(&cjto);
  EXPECT_EQ(p->Num_Puntos(), 22);
  undo.Deshaz(&cjto);
  EXPECT_EQ(p->Num_Puntos(), 21);
  for (int k = 0; k < 30; ++k) undo.Deshaz(&cjto);
  EXPECT_EQ(p->Num_Puntos(), 3);  // the oldest step fell off
  EXPECT_EQ(undo.Num_Deshechos(), 20);
  // A new step empties the undone ones; another set drops every step.
  undo.Anota(&cjto, p, false);
  EXPECT_EQ(undo.Num_Deshechos(), 0);
  TCjtoPolilineasCoords otro;
  TPolilineaVectorial* q = Linea({{0, 0}, {1, 1}});
  otro.Anyade_Polilinea(q);
  undo.Anota(&otro, q, false);
  EXPECT_EQ(undo.Num_Pasos(), 1);
  undo.Deshaz(&cjto);  // switching back drops the other set's step
  EXPECT_EQ(undo.Num_Pasos(), 0);
}

TEST(UndoPolilineas, DeletedPolylineComesBackLastAndOnlyOnce) {
  TCjtoPolilineasCoords cjto;
  cjto.Anyade_Polilinea(Linea({{0, 0}, {10, 0}}));
  cjto.Anyade_Polilinea(Linea({{0, 50}, {10, 50}, {20, 50}}));
  cjto.Anyade_Polilinea(Linea({{0, 90}, {10, 90}}));
  ListaUndoPolilineas undo;
  undo.Anota(&cjto, cjto.Polilinea(1), true);
  cjto.Borra_Polilinea(1);
  undo.Deshaz(&cjto);
  ASSERT_EQ(cjto.Num_Polilineas(), 3);
  EXPECT_EQ(cjto.Polilinea(2)->Num_Puntos(), 3);
  undo.Deshaz(&cjto);
  EXPECT_EQ(cjto.Num_Polilineas(), 3);
}

// A vertex moved, then the polyline deleted: undoing the deletion brings a
// new polyline back, and the older step still finds it (it used to name the
// deleted one and did nothing).
TEST(UndoPolilineas, StepsBeforeADeletionReachThePolylineThatCameBack) {
  TCjtoPolilineasCoords cjto;
  TPolilineaVectorial* p = Linea({{0, 0}, {10, 0}});
  cjto.Anyade_Polilinea(p);
  ListaUndoPolilineas undo;
  undo.Anota(&cjto, p, false);
  p->Mueve_Vertice(PosPlana(10, 7), 1);
  undo.Anota(&cjto, p, true);
  cjto.Borra_Polilinea(0);
  undo.Deshaz(&cjto);
  ASSERT_EQ(cjto.Num_Polilineas(), 1);
  EXPECT_DOUBLE_EQ(cjto.Polilinea(0)->Punto(1).lat, PosPlana(10, 7).lat);
  undo.Deshaz(&cjto);
  EXPECT_DOUBLE_EQ(cjto.Polilinea(0)->Punto(1).lat, PosPlana(10, 0).lat);
}

// A created polyline leaves the set on undo; a chained step is undone with
// the one before it, an unchained one alone.
TEST(UndoPolilineas, CreatedStepsDeleteAndChainedStepsGoTogether) {
  TCjtoPolilineasCoords cjto;
  TPolilineaVectorial* a = Linea({{0, 0}, {10, 0}});
  cjto.Anyade_Polilinea(a);
  ListaUndoPolilineas undo;
  TPolilineaVectorial* b = Linea({{0, 50}, {10, 50}});
  cjto.Anyade_Polilinea(b);
  undo.Anota(&cjto, b, false, true);
  undo.Anota(&cjto, a, false);
  a->Inserta_Punto(PosPlana(20, 0));
  undo.Anota(&cjto, b, false, false, true);
  b->Inserta_Punto(PosPlana(20, 50));
  undo.Deshaz(&cjto);  // both changes of the one action
  EXPECT_EQ(a->Num_Puntos(), 2);
  EXPECT_EQ(b->Num_Puntos(), 2);
  EXPECT_EQ(undo.Num_Pasos(), 1);
  undo.Deshaz(&cjto);
  ASSERT_EQ(cjto.Num_Polilineas(), 1);
  EXPECT_EQ(cjto.Polilinea(0), a);
}

TEST(UndoPolilineas, AStepNeverReachesANewPolylineInADeletedOnesMemory) {
  TCjtoPolilineasCoords cjto;
  cjto.Anyade_Polilinea(Linea({{0, 0}, {10, 0}}));
  ListaUndoPolilineas undo;
  TPolilineaVectorial* viejo = cjto.Polilinea(0);
  undo.Anota(&cjto, viejo, false);
  // The polyline goes and a new one is made in its very memory, as the
  // allocator may do after a delete.
  ASSERT_TRUE(cjto.Quita_Hijo(viejo));
  viejo->~TPolilineaVectorial();
  TPolilineaVectorial* nuevo = new (viejo) TPolilineaVectorial();
  for (int i = 0; i < 4; ++i) nuevo->Inserta_Punto(PosPlana(500.0 + 100 * i, 500));
  cjto.Anyade_Polilinea(nuevo);
  undo.Deshaz(&cjto);
  ASSERT_EQ(cjto.Num_Polilineas(), 1);
  EXPECT_EQ(cjto.Polilinea(0), viejo);
  EXPECT_EQ(cjto.Polilinea(0)->Num_Puntos(), 4);
}

}  // namespace
