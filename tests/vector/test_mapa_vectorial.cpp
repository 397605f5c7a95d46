// The vector map element and its plug-in loader: a scripted vector plug-in
// (tests/vector/plugins, variant "Vectorial") delivers layers, polylines and
// points and keeps the edits; the map's opening routes, its save rules, the
// "Labels" layer, and a vector map file shown as a map and saved back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/filenames.h"
#include "core/report.h"
#include "geodesy/datum.h"
#include "raster/mapa.h"
#include "services/config.h"
#include "services/idioma.h"
#include "services/monitor.h"
#include "tests/common/test_env.h"
#include "tests/geodesy/proyecciones_util.h"
#include "tests/geodesy/referencia.h"
#include "tests/vector/dbf_util.h"
#include "tests/vector/plugin_util.h"
#include "tests/vector/vector_util.h"
#include "vector/cargador_vectorial.h"
#include "vector/datos_shape.h"
#include "vector/mapa_vectorial.h"

namespace {

// Collects the notices sent while it lives.
struct Avisos {
  Avisos() { ReportSink::Install(&Recoge, this); }
  ~Avisos() { ReportSink::Install(nullptr, nullptr); }
  static int Recoge(void* yo, int codigo, const char* texto, int) {
    static_cast<Avisos*>(yo)->recibidos.push_back(std::to_string(codigo) + " " + texto);
    return 0;
  }
  std::vector<std::string> recibidos;
};

TPuntoCoord Pos(double lon, double lat) {
  TPuntoCoord p;
  p.lon = lon;
  p.lat = lat;
  return p;
}

// A monitor whose user cancels after `pasos` steps.
class MonitorCancela : public TMonitorProc {
 public:
  explicit MonitorCancela(int pasos) : pasos_(pasos) {}
  void Advance(int steps) override {
    TMonitorProc::Advance(steps);
    if (Position() >= pasos_) Cancel();
  }

 private:
  int pasos_;
};

class PlugInVectorial : public plugtest::PlugInFolder {
 protected:
  void SetUp() override {
    PlugInFolder::SetUp();
    geotest::CargaProyecciones();
    Config().Datum.Set(0);
    Instala("Vectorial");
    ASSERT_STREQ(Carga().Text(), "");
  }
  // Opens the scripted file as a vector map (positions in degrees).
  bool Abre(TMapaVectorial& m, const std::string& fichero, DString& error) {
    TProyeccion geografica;
    geografica.Crea_Por_Tipo(1);
    return m.Abre(fichero.c_str(), geografica, -1, error, nullptr, nullptr);
  }
  // The scripted file opened as the vector map of `padre`; null when it does not open.
  TMapaVectorial* Abre_En_Mapa(TMapa& padre, const std::string& fichero) {
    auto* m = new TMapaVectorial(&padre);
    padre.adjunto.reset(m);
    DString error;
    const bool abierto = Abre(*m, fichero, error);
    EXPECT_TRUE(abierto) << error.Text();
    return abierto ? m : nullptr;
  }
  // The file read again holds these two-point polylines, in this order.
  struct Esperada {
    const char* nombre;
    int numero;        // the plug-in's element id
    double lon_final;  // of the last point
  };
  void Relee(const std::string& fichero, const std::vector<Esperada>& esperadas) {
    TMapaVectorial otra;
    DString error;
    ASSERT_TRUE(Abre(otra, fichero, error)) << error.Text();
    ASSERT_EQ(otra.Polilineas().Num_Polilineas(), static_cast<int>(esperadas.size()));
    for (size_t i = 0; i < esperadas.size(); ++i) {
      const Esperada& e = esperadas[i];
      SCOPED_TRACE(e.nombre);
      const TPolilineaVectorial& p = *otra.Polilineas().Polilinea(static_cast<int>(i));
      EXPECT_EQ(p.Nombre(), e.nombre);
      EXPECT_EQ(p.numero, e.numero);
      ASSERT_EQ(p.Num_Puntos(), 2);
      EXPECT_NEAR(p.Punto(1).lon, e.lon_final, 1e-9);
    }
  }
};

TEST_F(PlugInVectorial, LayersPolylinesAndPointsBecomeTheMap) {
  const std::string f = Guion("roads.tvec",
                              "capa=num:7,color:255,color2:65280,ancho:3,min:1,max:50,opacidad:0.5,pluma:2,"
                              "relleno:1,metros:4,visible:0\n"
                              "capa=num:7,nombre:Again\n"
                              "capa=num:5,conjunto:3,nombre:Level\n"
                              "linea=num:16777223,forma:130,id:9,nombre:Mesh,color:255,alto:12.7,alto2:8,estilo:3\n"
                              "punto=i:0,x:2,y:41,z:100\n"
                              "punto=i:0,x:2.1,y:41.1,fin:1\n"
                              "linea=forma:3,id:10,nombre:Peak,size:84,elev:100\n"
                              "punto=i:1,x:2.05,y:41.05,fin:1\n"
                              "linea=forma:1,id:11,elev:250,aux:2,sentido:1\n"
                              "punto=i:2,x:2,y:41,v:1.5\n"
                              "punto=i:2,x:2.1,y:41,v:2.5\n"
                              "punto=i:2,x:2.1,y:41.1,v:3.5,fin:1\n"
                              "punto=i:7,x:2,y:41,fin:1\n"
                              "punto=i:-1,x:2,y:41,fin:1\n");
  TMapaVectorial m;
  DString error;
  ASSERT_TRUE(Abre(m, f, error)) << error.Text();
  // The plug-in keeps the file open: the map edits it.
  ASSERT_NE(m.Cargador(), nullptr);
  EXPECT_TRUE(m.En_Edicion());
  EXPECT_EQ(static_cast<TPlugInVectorMapLoader*>(m.Cargador())->Rechazados(), 2);

  // A layer number met again in the main set is ignored; the name is made up.
  TCapasPolilineas& capas = m.Polilineas().Capas();
  ASSERT_EQ(capas.Num_Capas(), 1);
  const TCapaPolilineas& c = *capas.Capa(0);
  EXPECT_EQ(c.Nombre(), "Layer7");
  EXPECT_EQ(c.id, 7);
  EXPECT_EQ(c.estilo.color, 255u);
  EXPECT_EQ(c.estilo.color_2, 65280u);
  EXPECT_EQ(c.estilo.ancho_minimo, 3);
  EXPECT_EQ(c.mpp_minimo, 1.0);
  EXPECT_EQ(c.mpp_maximo, 50.0);
  EXPECT_FLOAT_EQ(c.estilo.opacidad_relleno, 0.5f);
  EXPECT_EQ(c.estilo.estilo_linea, 2);
  EXPECT_EQ(c.estilo.estilo_relleno, 1);
  EXPECT_FLOAT_EQ(c.estilo.ancho_metros, 4.0f);
  EXPECT_FALSE(c.Mostrada());
  // The second set takes its layer number from the set field.
  ASSERT_EQ(m.Polilineas().Niveles().Num_Capas(), 1);
  EXPECT_EQ(m.Polilineas().Niveles().Capa(0)->id, 2);
  EXPECT_TRUE(m.Polilineas().Niveles().Capa(0)->de_niveles);

  ASSERT_EQ(m.Polilineas().Num_Polilineas(), 3);
  const TPolilineaVectorial& malla = *m.Polilineas().Polilinea(0);
  const TPolilineaVectorial& cima = *m.Polilineas().Polilinea(1);
  const TPolilineaVectorial& area = *m.Polilineas().Polilinea(2);
  // Kind from the low 7 bits of the shape code (130: a mesh).
  EXPECT_EQ(malla.tipo, kPolMalla);
  EXPECT_EQ(cima.tipo, kPolPunto);
  EXPECT_EQ(area.tipo, kPolArea);
  // One main layer: every polyline is moved into it.
  for (const TPolilineaVectorial* p : {&malla, &cima, &area}) EXPECT_EQ(p->capa_id, 7);
  EXPECT_EQ(malla.numero, 9);
  EXPECT_EQ(malla.Nombre(), "Mesh");
  ASSERT_NE(malla.Estilo(), nullptr);
  EXPECT_EQ(malla.Estilo()->color, 255u);
  ASSERT_NE(malla.Etiqueta(), nullptr);
  EXPECT_STREQ(malla.Etiqueta()->fuente, "Arial");
  EXPECT_EQ(malla.Etiqueta()->tamanyo, 12);
  EXPECT_EQ(malla.Etiqueta()->tamanyo_2, 8);
  EXPECT_EQ(malla.Etiqueta()->estilo, 3);
  ASSERT_EQ(malla.Num_Puntos(), 2);
  EXPECT_DOUBLE_EQ(malla.Punto(0).lon, 2.0);
  EXPECT_DOUBLE_EQ(malla.Punto(1).lat, 41.1);
  EXPECT_FLOAT_EQ(malla.Punto(0).altitud, 100.0f);
  // A record shorter than the whole never reaches the elevation fields.
  EXPECT_EQ(cima.Estilo(), nullptr);
  ASSERT_NE(area.Estilo(), nullptr);
  EXPECT_FLOAT_EQ(area.Estilo()->elevacion, 250.0f);
  EXPECT_TRUE(area.sentido_unico);
  ASSERT_EQ(area.Num_Puntos(), 3);
  EXPECT_FLOAT_EQ(area.Punto(2).valor_extra, 3.5f);
  EXPECT_TRUE(area.Caja().Valida());
  EXPECT_EQ(m.Nombre(), f.c_str());
  EXPECT_TRUE(m.Punto_Dentro(Pos(2.05, 41.05), 0));
  EXPECT_FALSE(m.Punto_Dentro(Pos(3, 41.05), 0));

  // Opened again (a reload): the same map, nothing twice.
  ASSERT_TRUE(Abre(m, f, error)) << error.Text();
  EXPECT_EQ(m.Polilineas().Num_Polilineas(), 3);
  EXPECT_EQ(m.Polilineas().Capas().Num_Capas(), 1);
}

// Without layers the map gets layer "0" (id 1); a plug-in that closes its
// file leaves the map without loader; failures of the plug-in fail the open.
TEST_F(PlugInVectorial, OpeningTable) {
  struct Caso {
    const char* guion;
    bool abre;
    const char* error;
    bool edicion;
  };
  const Caso casos[] = {
      {"sigue=0\nlinea=num:4\npunto=i:0,x:2,y:41,fin:1\n", true, "", false},
      {"linea=num:4\npunto=i:0,x:2,y:41,fin:1\n", true, "", true},
      {"abre=0\n", false, "scripted vector failure", false},
      {"leer=0\n", false, "scripted read failure", false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.guion);
    TMapaVectorial m;
    DString error;
    EXPECT_EQ(Abre(m, Guion("m.tvec", c.guion), error), c.abre);
    EXPECT_STREQ(error.Text(), c.error);
    EXPECT_EQ(m.En_Edicion(), c.edicion);
    if (!c.abre) continue;
    ASSERT_EQ(m.Polilineas().Capas().Num_Capas(), 1);
    EXPECT_EQ(m.Polilineas().Capas().Capa(0)->Nombre(), "0");
    EXPECT_EQ(m.Polilineas().Capas().Capa(0)->id, 1);
    EXPECT_EQ(m.Polilineas().Polilinea(0)->capa_id, 1);
  }
}

// While the plug-in keeps the file open, added and deleted polylines go to
// it: the file read again holds them; the map stays unmodified, its parent not.
TEST_F(PlugInVectorial, EditsAreWrittenBackToThePlugInFile) {
  const std::string f = Guion("edit.tvec",
                              "rechaza_x=9\n"
                              "capa=num:1,nombre:Roads\n"
                              "linea=num:1,id:5,nombre:Old\n"
                              "punto=i:0,x:2,y:41\n"
                              "punto=i:0,x:2.1,y:41,fin:1\n"
                              "linea=num:1,id:6,nombre:Gone\n"
                              "punto=i:1,x:2,y:41.2,fin:1\n");
  {
    TMapa padre;
    TMapaVectorial* m = Abre_En_Mapa(padre, f);
    ASSERT_NE(m, nullptr);
    padre.Desmarca_Modificado();

    auto* nueva = new TPolilineaVectorial(&m->Polilineas());
    nueva->Pon_Nombre("New");
    nueva->capa_id = 1;
    nueva->Inserta_Punto(Pos(2.3, 41.3));
    nueva->Inserta_Punto(Pos(2.4, 41.4));
    nueva->Calcula_Caja();
    ASSERT_TRUE(m->Anyade_Soltado(nueva));
    EXPECT_EQ(nueva->numero, 42);  // the plug-in's element id
    EXPECT_FALSE(m->Esta_Modificado());
    m->Marca_Modificado();
    EXPECT_TRUE(padre.Esta_Modificado());
    EXPECT_FALSE(m->Tiene_Flag(kFlagModificado));

    // The plug-in refuses a polyline: a notice, and false.
    TPolilineaVectorial rechazada(&m->Polilineas());
    rechazada.Inserta_Punto(Pos(9, 41));
    {
      Avisos avisos;
      EXPECT_FALSE(m->Anyade_Elemento(&rechazada, 0));
      EXPECT_EQ(avisos.recibidos, std::vector<std::string>{"15001 Error saving polyline: bad points"});
    }
    // Deleted through the set: the plug-in deletes it by its id.
    ASSERT_EQ(m->Polilineas().Polilinea(1)->Nombre(), "Gone");
    ASSERT_TRUE(m->Polilineas().Borra_Polilinea(1));
    EXPECT_EQ(m->Polilineas().Num_Polilineas(), 2);
    // Saving over the plug-in's own file is refused while it edits it.
    DString error;
    EXPECT_FALSE(m->Guarda_Como(f.c_str(), error, nullptr));
    EXPECT_STREQ(error.Text(), "Error saving all on a random save map");
  }  // the map closes the plug-in's file, which writes it
  Relee(f, {{"Old", 5, 2.1}, {"New", 42, 2.4}});
}

// A polyline of the file changed while the plug-in edits it replaces its old
// self in the file, however often it changes; an edit the plug-in refuses
// leaves the file's polyline as it was.
TEST_F(PlugInVectorial, ChangedPolylinesReplaceTheirOldSelves) {
  const std::string f = Guion("change.tvec",
                              "rechaza_x=9\n"
                              "capa=num:1,nombre:Roads\n"
                              "linea=num:1,id:5,nombre:Moved\n"
                              "punto=i:0,x:2,y:41\n"
                              "punto=i:0,x:2.1,y:41,fin:1\n"
                              "linea=num:1,id:6,nombre:Kept\n"
                              "punto=i:1,x:2,y:41.2\n"
                              "punto=i:1,x:2.1,y:41.2,fin:1\n");
  {
    TMapa padre;
    TMapaVectorial* m = Abre_En_Mapa(padre, f);
    ASSERT_NE(m, nullptr);
    TPolilineaVectorial& movida = *m->Polilineas().Polilinea(0);
    TPolilineaVectorial& guardada = *m->Polilineas().Polilinea(1);
    for (double lon : {2.2, 2.3}) ASSERT_TRUE(movida.Mueve_Vertice(Pos(lon, 41), 1));
    EXPECT_EQ(movida.numero, 43);  // the plug-in's id of the last copy written
    Avisos avisos;
    ASSERT_TRUE(guardada.Mueve_Vertice(Pos(9, 41.2), 1));
    EXPECT_EQ(avisos.recibidos, std::vector<std::string>{"15001 Error saving polyline: bad points"});
    EXPECT_EQ(guardada.numero, 6);
    EXPECT_EQ(m->Polilineas().Num_Polilineas(), 2);
  }
  // The refused edit left the old "Kept"; "Moved" was written last.
  Relee(f, {{"Kept", 6, 2.1}, {"Moved", 43, 2.3}});
}

// Saving elsewhere leaves the plug-in: the map becomes a zone file.
TEST_F(PlugInVectorial, SavingToAnotherPathDetachesTheMap) {
  TMapaVectorial m;
  DString error;
  ASSERT_TRUE(Abre(m, Guion("a.tvec", "linea=num:0,nombre:Road\npunto=i:0,x:2,y:41\npunto=i:0,x:2.1,y:41,fin:1\n"),
                   error));
  ASSERT_TRUE(m.En_Edicion());
  const std::string zna = datos_ + "/a.zna";
  ASSERT_TRUE(m.Guarda_Como(zna.c_str(), error, nullptr)) << error.Text();
  EXPECT_EQ(m.Cargador(), nullptr);
  TZonaMapa leida;
  ASSERT_TRUE(leida.Lee(zna.c_str(), error, nullptr)) << error.Text();
  ASSERT_EQ(leida.Polilineas().Num_Polilineas(), 1);
  EXPECT_EQ(leida.Polilineas().Polilinea(0)->Nombre(), "Road");
}

// A whole set written as a new plug-in file: the main layers and every
// polyline; a cancel stops it with "STOP".
TEST_F(PlugInVectorial, WholeSetWriteAndCancel) {
  TMapaVectorial origen;
  DString error;
  ASSERT_TRUE(Abre(origen, Guion("src.tvec",
                                 "sigue=0\ncapa=num:3,nombre:Roads,color:255\ncapa=num:4,nombre:Rivers\n"
                                 "capa=num:2,conjunto:2,nombre:Level\n"
                                 "linea=num:3,nombre:A\npunto=i:0,x:2,y:41\npunto=i:0,x:2.1,y:41,fin:1\n"
                                 "linea=num:4,nombre:B\npunto=i:1,x:2,y:41.1\npunto=i:1,x:2.1,y:41.1,fin:1\n"
                                 "linea=num:4,nombre:C\npunto=i:2,x:2,y:41.2\npunto=i:2,x:2.1,y:41.2,fin:1\n"),
                   error))
      << error.Text();
  TCjtoPolilineasCoords& cjto = origen.Polilineas();

  const std::string destino = datos_ + "/out.tvec";
  TPlugInVectorMapLoader cargador;
  TMonitorProc monitor;
  ASSERT_TRUE(cargador.Guarda_Completo(destino.c_str(), error, &monitor, cjto)) << error.Text();
  EXPECT_FALSE(cargador.Abierto());
  EXPECT_EQ(monitor.Position(), 3);
  TMapaVectorial copia;
  ASSERT_TRUE(Abre(copia, destino, error)) << error.Text();
  ASSERT_EQ(copia.Polilineas().Capas().Num_Capas(), 2);  // the level set is not written
  EXPECT_EQ(copia.Polilineas().Capas().Capa(0)->Nombre(), "Roads");
  EXPECT_EQ(copia.Polilineas().Capas().Capa(0)->estilo.color, 255u);
  EXPECT_EQ(copia.Polilineas().Niveles().Num_Capas(), 0);
  ASSERT_EQ(copia.Polilineas().Num_Polilineas(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(copia.Polilineas().Polilinea(i)->Nombre(), cjto.Polilinea(i)->Nombre());
    EXPECT_EQ(copia.Polilineas().Polilinea(i)->capa_id, cjto.Polilinea(i)->capa_id);
    EXPECT_NEAR(copia.Polilineas().Polilinea(i)->Punto(1).lat, cjto.Polilinea(i)->Punto(1).lat, 1e-9);
  }

  const std::string cortado = datos_ + "/cut.tvec";
  MonitorCancela cancela(1);
  EXPECT_FALSE(cargador.Guarda_Completo(cortado.c_str(), error, &cancela, cjto));
  EXPECT_STREQ(error.Text(), "STOP");
  EXPECT_FALSE(cargador.Abierto());
  TMapaVectorial parcial;
  ASSERT_TRUE(Abre(parcial, cortado, error)) << error.Text();
  EXPECT_EQ(parcial.Polilineas().Num_Polilineas(), 1);

  // Closed loaders cannot take polylines; the base loader cannot save.
  EXPECT_FALSE(cargador.Anyade_Polilinea(*cjto.Polilinea(0), error));
  EXPECT_STREQ(error.Text(), "PlugInVectors is not oppened!");
  EXPECT_FALSE(cargador.Anyade_Capa(*cjto.Capas().Capa(0), error));
}

// A map whose vector map is a plug-in's file: the layer definition file
// beside the map, the map's datum, and a new definition name while the
// plug-in edits the file (the plug-in's file stays as it is).
TEST_F(PlugInVectorial, MapWithAPlugInVectorMap) {
  Instala_Mapas_Vectoriales();
  const std::string tvec = Guion("a.tvec",
                                 "linea=num:0,nombre:Road\npunto=i:0,x:166979.2,y:5236173.8\n"
                                 "punto=i:0,x:170318.8,y:5240704.3,fin:1\n");
  const std::string original = vectest::ReadBytes(tvec);
  TCapasPolilineas qlay;
  qlay.Busca_o_Crea_Capa("From qlay", true, 0.0, nullptr, nullptr, 1.0f, 5);
  DString error;
  ASSERT_TRUE(qlay.Guarda_Como((datos_ + "/m.qlay").c_str(), error, nullptr)) << error.Text();

  TMapa m;
  m.Pon_Nombre((datos_ + "/m.imp").c_str());
  m.fichero_vectorial = "a.tvec";
  m.proyeccion.Crea_Por_Tipo(2);
  m.datum = 1;
  TMonitorProc monitor;
  EXPECT_FALSE(m.Abre_Vectorial(0, error, false, &monitor));
  DString nombre;
  ListaDatums().Nombre(nombre, 1);
  EXPECT_EQ(std::string(error.Text()), std::string(LanguageText("Mapas", 200).Text()) + ": " + nombre.Text());
  m.datum = -1;
  ASSERT_TRUE(m.Abre_Vectorial(0, error, false, &monitor)) << error.Text();
  auto* v = dynamic_cast<TMapaVectorial*>(m.adjunto.get());
  ASSERT_NE(v, nullptr);
  EXPECT_TRUE(v->En_Edicion());
  EXPECT_EQ(v->Nombre(), "a.tvec");
  ASSERT_EQ(v->Polilineas().Capas().Num_Capas(), 1);
  EXPECT_EQ(v->Polilineas().Capas().Capa(0)->Nombre(), "From qlay");
  ASSERT_EQ(v->Polilineas().Num_Polilineas(), 1);
  EXPECT_EQ(v->Polilineas().Polilinea(0)->capa_id, 5);
  EXPECT_NEAR(v->Polilineas().Polilinea(0)->Punto(0).lat, 42.5, 1e-5);

  const std::string imp = datos_ + "/n.imp";
  ASSERT_TRUE(m.Guarda_Como(imp.c_str(), error, nullptr)) << error.Text();
  const std::string definicion = vectest::ReadBytes(imp);
  EXPECT_NE(definicion.find("VectorMap=a.tvec"), std::string::npos);
  EXPECT_NE(definicion.find("From qlay"), std::string::npos);
  EXPECT_EQ(vectest::ReadBytes(tvec), original);
}

// The attribute table beside the file: polyline i keeps record i and takes
// its name from the column the property file binds.
TEST_F(PlugInVectorial, AttributeTableBindsRowIToPolylineI) {
  const std::string f = Guion("roads.tvec",
                              "linea=num:0\npunto=i:0,x:2,y:41\npunto=i:0,x:2.1,y:41,fin:1\n"
                              "linea=num:0,nombre:Own\npunto=i:1,x:2,y:41.1\npunto=i:1,x:2.1,y:41.1,fin:1\n");
  dbftest::Escribe(datos_ + "/roads.dbf",
                   dbftest::Tabla({{"NAME", 'C', 12}, {"TYPE", 'C', 8}}, {{"Main St", "road"}, {"", "river"}}));
  dbftest::Escribe(datos_ + "/roads.prt", "Roads\n*.name=NAME\n");
  TMapaVectorial m;
  DString error;
  ASSERT_TRUE(Abre(m, f, error)) << error.Text();
  ASSERT_EQ(m.Polilineas().Num_Polilineas(), 2);
  for (int i = 0; i < 2; ++i) {
    const TDatosShapeDBF* datos = m.Polilineas().Polilinea(i)->Datos_DBF();
    ASSERT_NE(datos, nullptr);
    EXPECT_NE(datos->Binder(), nullptr);
    EXPECT_EQ(datos->Indice(), i);
  }
  EXPECT_EQ(m.Polilineas().Polilinea(0)->Nombre(), "Main St");
  EXPECT_EQ(m.Polilineas().Polilinea(1)->Nombre(), "Own");  // an empty name column names nothing

  // Without a table the polylines keep no record.
  TMapaVectorial sin;
  ASSERT_TRUE(Abre(sin, Guion("plain.tvec", "linea=num:0\npunto=i:0,x:2,y:41,fin:1\n"), error));
  EXPECT_EQ(sin.Polilineas().Polilinea(0)->Datos_DBF(), nullptr);
}

TEST_F(PlugInVectorial, OpeningTwiceIsRefused) {
  TPlugInVectorMapLoader cargador;
  TCjtoPolilineasCoords cjto;
  DString error;
  const std::string f = Guion("twice.tvec", "linea=num:0\npunto=i:0,x:2,y:41,fin:1\n");
  ASSERT_TRUE(cargador.Abre(f.c_str(), TProyeccion(), -1, error, nullptr, &cjto, nullptr)) << error.Text();
  EXPECT_FALSE(cargador.Abre(f.c_str(), TProyeccion(), -1, error, nullptr, &cjto, nullptr));
  EXPECT_STREQ(error.Text(), "PlugInVectors: Already oppened!");
}

class MapaVectorial : public ::testing::Test {
 protected:
  void SetUp() override {
    geotest::CargaProyecciones();
    Config().Datum.Set(0);
    ListaPlugIns().Vacia();
    Instala_Mapas_Vectoriales();
  }
};

TEST_F(MapaVectorial, OpeningRoutesByExtension) {
  struct Caso {
    const char* fichero;
    std::string error;
  };
  const Caso casos[] = {
      {"/maps/a.DBX", LanguageText("Mapas", 24).Text() + std::string(" /maps/a.DBX")},
      {"/maps/a.gml", LanguageText("Mapas", 24).Text() + std::string(" /maps/a.gml")},
      {"/maps/a.dxf", "File TarvoPlugIn_ACAD.dll not found"},
      {"/maps/a.DWG", "File TarvoPlugIn_ACAD.dll not found"},
      {"/maps/a.shp", "Unknown file extension "},
  };
  for (const Caso& c : casos) {
    TMapaVectorial m;
    DString error;
    EXPECT_FALSE(m.Abre(c.fichero, TProyeccion(), -1, error, nullptr, nullptr));
    EXPECT_EQ(std::string(error.Text()), c.error);
  }
  TMapaVectorial shp;
  shp.Pon_Nombre("/maps/roads.SHP");
  EXPECT_FALSE(shp.Es_No_Shape());
  shp.Pon_Nombre("/maps/roads.mpv");
  EXPECT_TRUE(shp.Es_No_Shape());
}

// Named points of layer 0 over the map's extent: D = sqrt(320 T) / sqrt(A).
TEST_F(MapaVectorial, LabelsLayerFollowsTheNameDensity) {
  // A square of 1000 m a side in UTM zone 31.
  const auto posicion = &vectest::Utm31;
  struct Caso {
    int puntos;
    const char* nombre;
    double lado;
    double densidad;
  };
  const Caso casos[] = {
      {10, "Peak0001", 1000.0, 0.16},  // T = 80 over 1 km2
      {10, "", 1000.0, 0.0},           // no names
      {10, "Peak0001", 0.5, 0.0},      // an extent below 1 m2
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.lado);
    TMapaVectorial m;
    TCjtoPolilineasCoords& cjto = m.Polilineas();
    for (int i = 0; i < c.puntos; ++i) {
      const double d = c.lado * i / (c.puntos - 1);
      cjto.Anyade_Punto(posicion(500000 + d, 4600000 + d), c.nombre, 0);
      cjto.Extiende_Caja(cjto.Polilinea(i)->Caja());
    }
    // A line on layer 0 and a named point of another layer take no part.
    cjto.Anyade_Punto(posicion(500000, 4600000), "Elsewhere", 3);
    m.Calcula_Rects();
    m.Paso_Capa_Etiquetas();
    EXPECT_NEAR(cjto.densidad_etiquetas, c.densidad, c.densidad * 0.01);
    const TCapaPolilineas* capa = cjto.Capas().Busca_Capa(TMapaVectorial::kIdCapaEtiquetas);
    if (c.densidad == 0.0) {
      EXPECT_EQ(capa, nullptr);
      continue;
    }
    ASSERT_NE(capa, nullptr);
    const TCapaPolilineas& etiquetas = *capa;
    EXPECT_EQ(etiquetas.Nombre(), "Labels");
    EXPECT_NEAR(etiquetas.mpp_maximo, 6.25, 6.25 * 0.01);
    EXPECT_TRUE(etiquetas.Mostrada());
    for (int i = 0; i < c.puntos; ++i) EXPECT_EQ(cjto.Polilinea(i)->capa_id, TMapaVectorial::kIdCapaEtiquetas);
    EXPECT_EQ(cjto.Polilinea(c.puntos)->capa_id, 3);
  }
}

// The fixture writer's zone file (Mercator), shown as a map: saved back unchanged,
// and under a new definition name both files stay what they should be.
TEST_F(MapaVectorial, VectorMapShownAsAMapSavesBack) {
  const std::string carpeta = vectest::Scratch("vector_as_map/");
  std::filesystem::remove_all(carpeta);
  std::filesystem::create_directories(carpeta);
  const std::string mpv = carpeta + "roads.mpv";
  const std::string cmd = std::string(vectest::kPython) + " '" + testenv::FixtureDir() +
                          "vector/zna_fixtures.py' roundtrip '" + mpv + "' 2";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  const std::string original = vectest::ReadBytes(mpv);

  TMapa m;
  DString error;
  ASSERT_TRUE(m.Abre_Vectorial_Como_Mapa(mpv.c_str(), error, nullptr)) << error.Text();
  EXPECT_EQ(m.Nombre(), mpv.c_str());
  EXPECT_EQ(m.fichero_vectorial, mpv.c_str());
  EXPECT_NE(m.Tipo_Mapa() & kMapaVectorial, 0u);
  ASSERT_NE(dynamic_cast<TMapaVectorial*>(m.adjunto.get()), nullptr);
  TMonitorProc monitor;
  ASSERT_TRUE(m.Abre_Vectorial(0, error, false, &monitor)) << error.Text();
  auto* vectorial = static_cast<TMapaVectorial*>(m.adjunto.get());
  EXPECT_EQ(vectorial->Polilineas().Num_Polilineas(), 2);

  // Saved as itself: the same bytes.
  ASSERT_TRUE(m.Guarda_Como(mpv.c_str(), error, nullptr)) << error.Text();
  EXPECT_EQ(vectest::ReadBytes(mpv), original);

  // Under a new definition name: the definition names the vector map, which
  // keeps its own file (never written over by the definition).
  const std::string imp = carpeta + "roads.imp";
  vectorial->Marca_Modificado();
  ASSERT_TRUE(m.Guarda_Como(imp.c_str(), error, nullptr)) << error.Text();
  const std::string definicion = vectest::ReadBytes(imp);
  EXPECT_EQ(definicion.rfind("Tarvolin MAP File", 0), 0u);
  EXPECT_NE(definicion.find("VectorMap=roads.mpv"), std::string::npos);
  EXPECT_EQ(vectest::ReadBytes(mpv), original);

  // And the definition opens the same map again.
  TMapa leido;
  ASSERT_TRUE(leido.Lee(imp.c_str(), error, nullptr)) << error.Text();
  ASSERT_TRUE(leido.Abre_Vectorial(0, error, false, &monitor)) << error.Text();
  ASSERT_NE(leido.adjunto, nullptr);
  EXPECT_EQ(static_cast<TMapaVectorial*>(leido.adjunto.get())->Polilineas().Num_Polilineas(), 2);
}

// A zone file in UTM (no zone stored) and a geographic one, opened as maps at
// their label scale (10 m a pixel here): a UTM map takes the zone of its
// extent, its corners where cs2cs puts them, and is as wide as the extent's
// corners reach in that zone (its frame holds them all: the degrees box is no
// rectangle on the zone's plane); a geographic one as the extent's ground
// width (geod), its corners the extent's.
TEST_F(MapaVectorial, ZoneFilesOpenAsMapsInTheirProjection) {
  REQUIRE_PROJ_TOOL("cs2cs");
  REQUIRE_PROJ_TOOL("geod");
  // The fixture's extent, 1.50E 42.50N to 1.53E 42.53N, stored in single precision.
  const auto f = [](double x) { return static_cast<double>(static_cast<float>(x)); };
  const TPuntoCoord so = Pos(f(1.50), f(42.50)), ne = Pos(f(1.53), f(42.53)), centro = Pos(1.515, 42.515);
  const TPuntoCoord no = Pos(so.lon, ne.lat), se = Pos(ne.lon, so.lat);
  const auto utm = geotest::Ejecuta("cs2cs +proj=longlat +datum=WGS84 +to +proj=utm +zone=31 +datum=WGS84 -f %.4f",
                                    {geotest::Linea(so.lon, so.lat), geotest::Linea(ne.lon, ne.lat),
                                     geotest::Linea(no.lon, no.lat), geotest::Linea(se.lon, se.lat)});
  const auto suelo = geotest::Ejecuta("geod +ellps=WGS84 -I -f %.4f", {"42.515 1.50 42.515 1.53"});
  ASSERT_EQ(utm.size(), 4u);
  ASSERT_EQ(suelo.size(), 1u);
  const double este_utm = std::max(utm[1][0], utm[3][0]), oeste_utm = std::min(utm[0][0], utm[2][0]);
  for (int proyeccion : {0, 1}) {
    const double ancho_esperado = (proyeccion == 0 ? este_utm - oeste_utm : suelo[0][2]) / 10.0;
    SCOPED_TRACE(proyeccion);
    const std::string mpv = vectest::Scratch("zone_as_map.mpv");
    const std::string cmd = std::string(vectest::kPython) + " '" + testenv::FixtureDir() +
                            "vector/zna_fixtures.py' roundtrip '" + mpv + "' " + std::to_string(proyeccion) + " 0.1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    TMapa m;
    DString error;
    ASSERT_TRUE(m.Abre_Vectorial_Como_Mapa(mpv.c_str(), error, nullptr)) << error.Text();
    EXPECT_EQ(m.proyeccion.Tipo(), proyeccion);
    EXPECT_NEAR(m.ancho, ancho_esperado, 1.0);
    vector2D pixel;
    if (proyeccion == 0) {
      // The extent's corners lie inside the picture, two of them on its edges.
      for (const TPuntoCoord& c : {so, ne, no, se}) {
        ASSERT_TRUE(m.Coord_a_Pixel(c, pixel));
        EXPECT_TRUE(pixel.x > -0.5 && pixel.y > -0.5 && pixel.x < m.ancho + 0.5 && pixel.y < m.alto + 0.5)
            << c.lon << " " << c.lat << " at " << pixel.x << "," << pixel.y;
      }
    } else {
      // The corners of the picture are the extent's.
      TPuntoCoord esquina;
      ASSERT_TRUE(m.Pixel_a_Coord(vector2D(0, m.alto), esquina));
      EXPECT_NEAR(esquina.lon, so.lon, 1e-8);
      EXPECT_NEAR(esquina.lat, so.lat, 1e-8);
      ASSERT_TRUE(m.Pixel_a_Coord(vector2D(m.ancho, 0), esquina));
      EXPECT_NEAR(esquina.lon, ne.lon, 1e-8);
      EXPECT_NEAR(esquina.lat, ne.lat, 1e-8);
    }
    ASSERT_TRUE(m.Coord_a_Pixel(centro, pixel));
    EXPECT_NEAR(pixel.x, m.ancho / 2.0, 1.0);
    EXPECT_NEAR(pixel.y, m.alto / 2.0, 1.0);
    if (proyeccion != 0) continue;
    // The map and its vector map both in the zone of the extent.
    char zl[2];
    m.proyeccion.Zona_Letra(zl);
    EXPECT_EQ(zl[0], 31);
    static_cast<TMapaVectorial*>(m.adjunto.get())->Polilineas().Proyeccion().Zona_Letra(zl);
    EXPECT_EQ(zl[0], 31);
    for (int i = 0; i < 2; ++i) {
      vector2D v;
      ASSERT_TRUE(m.proyeccion.Proyecta(i == 0 ? so : ne, v, -1));
      EXPECT_NEAR(v.x, utm[i][0], 0.01);
      EXPECT_NEAR(v.y, utm[i][1], 0.01);
    }
  }
}

// The size of a zone file shown as a map (1 m a pixel), by its projection's
// kind: a Mercator or a zoned UTM map is as large as the box its extent's
// corners reach in the projection's metres (cs2cs); a geographic one, and a UTM one
// whose zone is not known, as large as the extent's ground size (geod), which
// their projected units cannot give.
TEST_F(MapaVectorial, MapSizeFollowsTheProjectionKind) {
  REQUIRE_PROJ_TOOL("cs2cs");
  REQUIRE_PROJ_TOOL("geod");
  const auto f = [](double x) { return static_cast<double>(static_cast<float>(x)); };
  const TPuntoCoord so = Pos(f(1.50), f(42.50)), ne = Pos(f(1.53), f(42.53));
  const double lon = (so.lon + ne.lon) / 2, lat = (so.lat + ne.lat) / 2;
  // The width along the middle parallel, the height along the middle meridian.
  const auto tramo = [](double lat1, double lon1, double lat2, double lon2) {
    char linea[120];
    std::snprintf(linea, sizeof linea, "%.9f %.9f %.9f %.9f", lat1, lon1, lat2, lon2);
    return std::string(linea);
  };
  const auto suelo = geotest::Ejecuta("geod +ellps=WGS84 -I -f %.4f",
                                      {tramo(lat, so.lon, lat, ne.lon), tramo(so.lat, lon, ne.lat, lon)});
  ASSERT_EQ(suelo.size(), 2u);
  struct Caso {
    const char* nombre;
    int codigo;       // the projection the file stores
    int zona;         // set on the vector map after opening; -1: as read
    const char* cs2cs;  // the projection measuring the map; null: the ground
  };
  const Caso casos[] = {
      {"UTM without a zone", 0, 0, nullptr},
      {"geographic", 1, -1, nullptr},
      {"Mercator", 2, -1, "+proj=longlat +R=6378137 +to +proj=merc +R=6378137"},
      {"UTM in the zone of its centre", 0, -1, "+proj=longlat +datum=WGS84 +to +proj=utm +zone=31 +datum=WGS84"},
      {"UTM in the next zone", 0, 30, "+proj=longlat +datum=WGS84 +to +proj=utm +zone=30 +datum=WGS84"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    const std::string mpv = vectest::Scratch("size_as_map.mpv");
    const std::string cmd = std::string(vectest::kPython) + " '" + testenv::FixtureDir() +
                            "vector/zna_fixtures.py' roundtrip '" + mpv + "' " + std::to_string(c.codigo) + " 1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    TMapa m;
    DString error;
    ASSERT_TRUE(m.Abre_Vectorial_Como_Mapa(mpv.c_str(), error, nullptr)) << error.Text();
    if (c.zona >= 0) {
      static_cast<TMapaVectorial*>(m.adjunto.get())->Polilineas().Proyeccion().Pon_Zona_Letra(c.zona, 'T');
      ASSERT_TRUE(m.Calibra_Desde_Vectorial());
    }
    if (c.cs2cs == nullptr) {
      EXPECT_NEAR(m.ancho, suelo[0][2], 1.0);
      continue;
    }
    const auto v = geotest::Ejecuta(std::string("cs2cs ") + c.cs2cs + " -f %.4f",
                                    {geotest::Linea(so.lon, so.lat), geotest::Linea(ne.lon, ne.lat),
                                     geotest::Linea(so.lon, ne.lat), geotest::Linea(ne.lon, so.lat)});
    ASSERT_EQ(v.size(), 4u);
    double x0 = v[0][0], x1 = x0, y0 = v[0][1], y1 = y0;
    for (const auto& q : v) x0 = std::min(x0, q[0]), x1 = std::max(x1, q[0]), y0 = std::min(y0, q[1]), y1 = std::max(y1, q[1]);
    EXPECT_NEAR(m.ancho, x1 - x0, 1.0);
    EXPECT_NEAR(m.alto, y1 - y0, 1.0);
  }
}

}  // namespace
