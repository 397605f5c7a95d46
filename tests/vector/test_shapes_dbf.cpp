// Attribute tables bound to features: data fields from the columns, and what
// the layer property file makes of them (relations, colours, symbols,
// enumerated columns, visibility conditions, stamps).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "elements/campos.h"
#include "elements/valcampo.h"
#include "platform/clock.h"
#include "tests/elements/idioma_prueba.h"
#include "tests/vector/dbf_util.h"
#include "vector/cjto_polilineas.h"
#include "vector/shapes_dbf.h"

namespace {

using dbftest::Columna;

const std::vector<Columna> kColumnas = {{"NAME", 'C', 12}, {"TYPE", 'C', 8},  {"DIR", 'C', 2},   {"ROADS", 'C', 6},
                                        {"LAYER", 'N', 5}, {"CLASS", 'C', 2}, {"STAMP", 'C', 10}, {"AREA", 'N', 10},
                                        {"NOTE", 'C', 6},  {"HIDDEN", 'C', 3}, {"ROUTE", 'C', 6}};

const std::vector<std::vector<std::string>> kRegistros = {
    {"Main St", "road", "FT", "A1", "3050", "B", "", "", "n0", "h", ""},
    {"", "river", "TF", "x", "12", "2", "", "", "", "", "R7"},
    {"Side", "ROAD", "N", "B2", "", "9", "", "", "", "", ""},
    {"", "track", "5", "", "-4", "c", "", "", "", "", ""},
};

const char* kPropiedades =
    "Layer properties of the roads\n"
    "*.name=NAME\n"
    "*.routenum=ROUTE\n"
    "*.layerid = LAYER\n"
    "*.oneway=DIR{FT=1, TF = -1,N=0}\n"
    "TYPE.color.ROAD=FF0000\n"
    "TYPE.colorB.river=0000FF\n"
    "TYPE.icon.track=Trailhead\n"
    "ROADS.visibleCond=TYPE==road\n"
    "CLASS.item.A=Motorway\n"
    "CLASS.item.B=Primary\n"
    "CLASS.item.C=Secondary\n"
    "STAMP.SaveDateChanged=1\n"
    "AREA.SaveAreaChanged=1\n"
    "NOTE.modificable=0\n"
    "HIDDEN.visible=0 ; never listed\n"
    "this line has no equals sign\n"
    "VOID\n"
    "NAME.visible=0\n";

class ShapesDBF : public ::testing::Test {
 protected:
  void SetUp() override {
    prueba::Carga_Idioma();
    carpeta_ = testenv::ScratchDir() + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
    ASSERT_EQ(std::system(("mkdir -p '" + carpeta_ + "'").c_str()), 0);
  }
  // Writes the table (and its property file unless null) and opens it.
  void Abre(const char* propiedades, const std::string& tabla = dbftest::Tabla(kColumnas, kRegistros)) {
    tabla_ = carpeta_ + "roads.dbf";
    dbftest::Escribe(tabla_, tabla);
    if (propiedades != nullptr) dbftest::Escribe(carpeta_ + "roads.prt", propiedades);
    DString error;
    ASSERT_TRUE(binder_.Lee(tabla_.c_str(), error)) << error.Text();
    for (int r = 0; r < 4; ++r) ASSERT_TRUE(binder_.Asigna_Registro(r, filas_[r]));
  }
  // The field id of a column of the open table.
  int Campo(const char* columna) {
    const int c = binder_.Tabla()->Busca_Campo(columna);
    return c < 0 ? -1 : binder_.Campos()[static_cast<size_t>(c)];
  }
  // A record's value in the table's file once the table is saved (every
  // record in its place).
  std::string Valor_En_Fichero(int registro, const char* columna) {
    TParserDBF t;
    DString error, v;
    std::vector<int> orden;
    for (int r = 0; r < binder_.Num_Registros(); ++r) orden.push_back(r);
    EXPECT_TRUE(binder_.Prepara_Guardado(tabla_.c_str(), orden, error) && binder_.Pon_En_Su_Sitio(error))
        << error.Text();
    EXPECT_TRUE(t.ReadDbfHeader(tabla_.c_str(), error));
    t.ReadDbfField(registro, t.Busca_Campo(columna), v);
    return v.Text();
  }

  std::string carpeta_, tabla_;
  TShapesDBFParser binder_;
  TDatosShapeDBF filas_[4];
};

TEST_F(ShapesDBF, RelationsGiveNameLayerDirectionColoursAndSymbol) {
  Abre(kPropiedades);
  EXPECT_TRUE(binder_.Tiene_Atributos_Estilo());
  EXPECT_EQ(binder_.Num_Registros(), 4);
  struct Caso {
    bool nombre;
    const char* texto;
    int capa, sentido;
    bool color;
    uint32_t valor;
    bool color2, icono;
  };
  // Record 1 takes its name from the route number; record 3 has neither.
  const Caso casos[] = {
      {true, "Main St", 3050, 1, true, 0xFF0000, false, false},
      {true, "R7", 12, -1, false, 0, true, false},
      {true, "Side", 0, 0, true, 0xFF0000, false, false},
      {true, "", -4, 5, false, 0, false, true},
  };
  for (int r = 0; r < 4; ++r) {
    SCOPED_TRACE(r);
    const Caso& c = casos[r];
    DString nombre;
    EXPECT_EQ(filas_[r].Nombre_DBF(nombre), c.nombre);
    EXPECT_STREQ(nombre.Text(), c.texto);
    int capa = 99, sentido = 99;
    EXPECT_TRUE(filas_[r].Capa_DBF(capa));
    EXPECT_EQ(capa, c.capa);
    EXPECT_TRUE(filas_[r].Sentido_DBF(sentido));
    EXPECT_EQ(sentido, c.sentido);
    uint32_t color = 0;
    EXPECT_EQ(filas_[r].Color_DBF(0, color), c.color);
    if (c.color) {
      EXPECT_EQ(color, c.valor);
    }
    EXPECT_EQ(filas_[r].Color_DBF(1, color), c.color2);
    if (c.color2) {
      EXPECT_EQ(color, 0x0000FFu);
    }
    DString icono;
    EXPECT_EQ(filas_[r].Icono_DBF(icono), c.icono);
    if (c.icono) {
      EXPECT_STREQ(icono.Text(), "Trailhead");
    }
  }
}

TEST_F(ShapesDBF, ListedColumnsFollowVisibilityAndConditions) {
  Abre(kPropiedades);
  auto listadas = [&](int r) {
    TListaCampos lista;
    filas_[r].Anyade_Campos(lista);
    std::string s;
    for (int i = 0; i < lista.Count(); ++i) {
      DString n;
      n = Nombre_Campo_Registrado(lista.At(i)->id);
      s += std::string(n.Text()).substr(11);
      s += ' ';
    }
    return s;
  };
  // NAME stays listed: the line after VOID is not read.
  EXPECT_EQ(listadas(0), "NAME TYPE DIR ROADS LAYER CLASS STAMP AREA NOTE ROUTE ");
  EXPECT_EQ(listadas(1), "NAME TYPE DIR LAYER CLASS STAMP AREA NOTE ROUTE ");
  EXPECT_EQ(listadas(2), "NAME TYPE DIR ROADS LAYER CLASS STAMP AREA NOTE ROUTE ");
  EXPECT_FALSE(filas_[0].Es_Campo_Editable(Campo("NOTE")));
  EXPECT_TRUE(filas_[0].Es_Campo_Editable(Campo("NAME")));
  EXPECT_EQ(binder_.Tipo_Campo(Campo("LAYER")), kCampoNumero121);
  EXPECT_EQ(binder_.Tipo_Campo(Campo("CLASS")), kCampoNumero120);
  EXPECT_EQ(binder_.Tipo_Campo(Campo("NAME")), kCampoTexto);
  EXPECT_EQ(binder_.Tipo_Campo(-5), -1);
}

// Two tables with a column of the same name share its field id, not its kind:
// opening a table whose NAME and CLASS hold numbers leaves the first table's
// texts and items as they were.
TEST_F(ShapesDBF, ColumnsOfTheSameNameKeepTheKindOfTheirOwnTable) {
  Abre(kPropiedades);
  const std::string otra = carpeta_ + "otra.dbf";
  dbftest::Escribe(otra, dbftest::Tabla({{"NAME", 'N', 6}, {"CLASS", 'N', 4}}, {{"42", "7"}}));
  TShapesDBFParser b;
  DString error;
  ASSERT_TRUE(b.Lee(otra.c_str(), error)) << error.Text();
  ASSERT_EQ(b.Campos()[0], Campo("NAME"));
  EXPECT_EQ(b.Tipo_Campo(Campo("NAME")), kCampoNumero121);
  EXPECT_EQ(binder_.Tipo_Campo(Campo("NAME")), kCampoTexto);
  TDatosShapeDBF fila_otra;
  ASSERT_TRUE(b.Asigna_Registro(0, fila_otra));
  struct Caso {
    TDatosShapeDBF& fila;
    const char* columna;
    const char* texto;
    double valor;
  };
  const Caso casos[] = {
      {filas_[0], "NAME", "Main St", 0}, {filas_[0], "CLASS", "Primary", 1},
      {fila_otra, "NAME", "42", 42},     {fila_otra, "CLASS", "7", 7},
  };
  for (const Caso& c : casos) {
    TValCampo v;
    ASSERT_TRUE(c.fila.Retorna_Val_Campo(Campo(c.columna), v)) << c.columna;
    EXPECT_STREQ(v.texto.Text(), c.texto) << c.columna;
    EXPECT_EQ(v.valor, c.valor) << c.columna;
  }
}

TEST_F(ShapesDBF, EnumeratedColumnsShowItemsAndStoreKeys) {
  Abre(kPropiedades);
  const int clase = Campo("CLASS");
  // A stored key shows its item; a stored item index shows that item too.
  const std::pair<int, const char*> vistos[] = {{0, "Primary"}, {1, "Secondary"}, {3, "Secondary"}};
  for (const auto& [r, texto] : vistos) {
    TValCampo v;
    ASSERT_TRUE(filas_[r].Retorna_Val_Campo(clase, v));
    EXPECT_STREQ(v.texto.Text(), texto) << r;
  }
  TValCampo fuera;
  ASSERT_TRUE(filas_[2].Retorna_Val_Campo(clase, fuera));
  EXPECT_EQ(fuera.valor, 9);
  VectorP<TValCampo> opciones(10, 10, true);
  EXPECT_TRUE(filas_[0].Retorna_Opciones_Campo(clase, opciones));
  ASSERT_EQ(opciones.Count(), 3);
  EXPECT_STREQ(opciones.At(2)->texto.Text(), "Secondary");
  EXPECT_EQ(opciones.At(2)->valor, 2);

  filas_[0].Asigna_Val_Campo_Texto(clase, "Secondary", 2);
  EXPECT_EQ(Valor_En_Fichero(0, "CLASS"), "C");
  filas_[0].Asigna_Val_Campo_Texto(clase, "", 7);
  EXPECT_EQ(Valor_En_Fichero(0, "CLASS"), "7");
  // A number column answers its number.
  TValCampo capa;
  ASSERT_TRUE(filas_[0].Retorna_Val_Campo(Campo("LAYER"), capa));
  EXPECT_EQ(capa.valor, 3050);
  TValCampo nada;
  EXPECT_FALSE(filas_[0].Retorna_Val_Campo(Registra_Campo("ShapesDBF::NO_SUCH", "NO_SUCH", 0), nada));
}

TEST_F(ShapesDBF, WritesAndGeometryChangesStampDateAndArea) {
  Abre(kPropiedades);
  platform::ManualClock reloj(1709164800000LL);  // 2024-02-29 00:00 UTC
  platform::ScopedClock instalado(reloj);
  filas_[1].Asigna_Val_Campo_Texto(Campo("NAME"), "Renamed road", 0);
  EXPECT_EQ(Valor_En_Fichero(1, "NAME"), "Renamed road");
  EXPECT_EQ(Valor_En_Fichero(1, "STAMP"), "2024-02-29");
  EXPECT_EQ(Valor_En_Fichero(1, "AREA"), "");
  filas_[2].Pon_Area(25000.0);
  EXPECT_EQ(Valor_En_Fichero(2, "AREA"), "2.500");
  EXPECT_EQ(Valor_En_Fichero(2, "STAMP"), "2024-02-29");
  EXPECT_EQ(Valor_En_Fichero(3, "STAMP"), "");

  // Copying a feature copies its listed values into the other record.
  filas_[3].Copia_Valores(filas_[0]);
  for (const char* c : {"NAME", "TYPE", "DIR", "ROADS", "LAYER"}) EXPECT_EQ(Valor_En_Fichero(3, c), Valor_En_Fichero(0, c)) << c;
  EXPECT_EQ(Valor_En_Fichero(3, "CLASS"), "B");
  EXPECT_EQ(Valor_En_Fichero(3, "HIDDEN"), "");
}

// Without a property file that binds a name, every column is plain but for a
// text column called NAME, NOMBRE or NOM (any case), which names the places as
// a property file binding it would; a property file that binds another column
// holds. (A NAME column named nothing without a property file.)
TEST_F(ShapesDBF, WithoutPropertiesEveryColumnIsPlainAndANameColumnNames) {
  struct Caso {
    const char* nombre;
    const char* prt;  // null: no file
    std::string tabla;
    const char* nombre_0;  // the first record's name; null: none
  };
  const Caso casos[] = {
      {"no property file", nullptr, dbftest::Tabla(kColumnas, kRegistros), "Main St"},
      {"header line only", "*.name=NAME\n", dbftest::Tabla(kColumnas, kRegistros), "Main St"},
      {"another column bound", "Roads\n*.name=TYPE\n", dbftest::Tabla(kColumnas, kRegistros), "road"},
      {"lower-case nom", nullptr, dbftest::Tabla({{"ID", 'N', 4}, {"nom", 'C', 12}}, {{"1", "Lac"}, {"2", "Etang"}, {"3", ""}, {"4", "x"}}), "Lac"},
      {"NOMBRE after NAME", nullptr, dbftest::Tabla({{"NOMBRE", 'C', 12}, {"NAME", 'C', 12}}, {{"Lago", "Lake"}, {"", ""}, {"", ""}, {"", ""}}), "Lake"},
      {"a number called NAME", nullptr, dbftest::Tabla({{"NAME", 'N', 4}}, {{"1"}, {"2"}, {"3"}, {"4"}}), nullptr},
      {"no name column", nullptr, dbftest::Tabla({{"TYPE", 'C', 8}}, {{"road"}, {"a"}, {"b"}, {"c"}}), nullptr},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    std::remove((carpeta_ + "roads.prt").c_str());
    Abre(c.prt, c.tabla);
    EXPECT_EQ(binder_.Tiene_Atributos_Estilo(), c.nombre_0 != nullptr);
    DString nombre;
    EXPECT_EQ(filas_[0].Nombre_DBF(nombre), c.nombre_0 != nullptr);
    if (c.nombre_0 != nullptr) EXPECT_STREQ(nombre.Text(), c.nombre_0);
    int sentido = 0;
    EXPECT_FALSE(filas_[0].Sentido_DBF(sentido));
    TListaCampos lista;
    filas_[1].Anyade_Campos(lista);
    EXPECT_EQ(lista.Count(), binder_.Tabla()->Num_Campos());
    if (c.tabla == dbftest::Tabla(kColumnas, kRegistros)) EXPECT_TRUE(filas_[0].Es_Campo_Editable(Campo("NOTE")));
  }
}

TEST_F(ShapesDBF, DefaultPropertiesAndSpacePaddedColumnNames) {
  // A writer that pads names with spaces: the property key spells the spaces.
  dbftest::Escribe(carpeta_ + "default.PRT",
                   "defaults\n"
                   "NAME       .modificable=0\n"
                   "NAME.visible=0\n");
  Abre(nullptr, dbftest::Tabla({{"NAME", 'C', 8}}, {{"a"}, {"b"}, {"c"}, {"d"}}, 0, 3, ' '));
  ASSERT_EQ(binder_.Campos().size(), 1u);
  EXPECT_STREQ(Nombre_Campo_Registrado(binder_.Campos()[0]), "ShapesDBF::NAME       ");
  EXPECT_FALSE(filas_[0].Es_Campo_Editable(binder_.Campos()[0]));
  TListaCampos lista;
  filas_[0].Anyade_Campos(lista);
  EXPECT_EQ(lista.Count(), 1);
}

// Relations and conditions name their column in a value, which the file's
// reading trims: a column whose stored name is padded with spaces is reached
// by its name without them (an exactly named column keeps the binding).
TEST_F(ShapesDBF, RelationsReachSpacePaddedColumns) {
  const char* propiedades =
      "padded\n"
      "*.name=NAME\n"
      "*.oneway=DIR{FT=1,TF=-1}\n"
      "*.layerid=LAYER\n"
      "NOTE       .visibleCond=TYPE==road\n";
  const std::vector<Columna> columnas = {
      {"NAME", 'C', 8}, {"DIR", 'C', 2}, {"TYPE", 'C', 6}, {"NOTE", 'C', 4}, {"LAYER", 'N', 4}};
  Abre(propiedades,
       dbftest::Tabla(columnas, {{"a", "FT", "road", "x", "5"}, {"b", "TF", "river", "y", "6"}, {"c"}, {"d"}}, 0, 3, ' '));
  EXPECT_STREQ(Nombre_Campo_Registrado(binder_.Campos()[1]), "ShapesDBF::DIR        ");
  DString nombre;
  ASSERT_TRUE(filas_[1].Nombre_DBF(nombre));
  EXPECT_STREQ(nombre.Text(), "b");
  int sentido = 0, capa = 0;
  ASSERT_TRUE(filas_[1].Sentido_DBF(sentido));
  EXPECT_EQ(sentido, -1);
  ASSERT_TRUE(filas_[0].Capa_DBF(capa));
  EXPECT_EQ(capa, 5);
  TListaCampos lista;
  filas_[1].Anyade_Campos(lista);
  EXPECT_EQ(lista.Count(), 4);  // NOTE hidden: TYPE is not road

  // A table with both spellings binds the exact one.
  Abre(propiedades, dbftest::Tabla({{"NAME       ", 'C', 4}, {"NAME", 'C', 4}}, {{"pad", "ok"}, {}, {}, {}}));
  ASSERT_TRUE(filas_[0].Nombre_DBF(nombre));
  EXPECT_STREQ(nombre.Text(), "ok");
}

TEST_F(ShapesDBF, AnUnreadableTableBindsNothing) {
  dbftest::Escribe(carpeta_ + "broken.dbf", "not a table at all, not at all, not at all");
  TShapesDBFParser b;
  DString error;
  EXPECT_FALSE(b.Lee((carpeta_ + "broken.dbf").c_str(), error));
  EXPECT_FALSE(error.IsEmpty());
  TDatosShapeDBF fila;
  EXPECT_FALSE(b.Asigna_Registro(0, fila));
  EXPECT_EQ(b.Asigna_o_Anyade_Registro(fila, 0), -1);
  EXPECT_EQ(b.Num_Registros(), -1);
  EXPECT_EQ(b.Anyade_Fila(), nullptr);
  DString nombre;
  EXPECT_FALSE(fila.Nombre_DBF(nombre));
}

// A polyline set keeps each polyline on its own record while it is edited:
// a new polyline gets a new blank record at the end, deleting one leaves the
// others on theirs, and the table's file stays as it was until a save writes
// the records of the polylines left, in their order, as shapelib reads them.
TEST_F(ShapesDBF, PolylineSetKeepsItsRecordsInStep) {
  if (!testenv::HaveTool("dbfdump")) MISSING_REFERENCE() << "dbfdump (shapelib) not installed";
  tabla_ = carpeta_ + "roads.dbf";
  dbftest::Escribe(tabla_, dbftest::Tabla(kColumnas, kRegistros));
  dbftest::Escribe(carpeta_ + "roads.prt", kPropiedades);
  const std::string antes = dbftest::Lee(tabla_);
  auto binder = std::make_unique<TShapesDBFParser>();
  DString error;
  ASSERT_TRUE(binder->Lee(tabla_.c_str(), error)) << error.Text();
  TShapesDBFParser* b = binder.get();
  TCjtoPolilineasCoords cjto(nullptr);
  cjto.Pon_Tabla(std::move(binder));
  const auto Linea = [&](int i) {
    auto* p = new TPolilineaVectorial();
    p->tipo = kPolLinea;
    for (int k = 0; k < 3; ++k) {
      TPuntoCoord q;
      q.lon = 1.0 + k;
      q.lat = 40.0 + i;
      p->Inserta_Punto(q);
    }
    return p;
  };
  // The four polylines read, bound to their records as a map binds them.
  for (int i = 0; i < 4; ++i) {
    TPolilineaVectorial* p = Linea(i);
    cjto.Anyade_Polilinea(p);
    ASSERT_TRUE(b->Asigna_Registro(i, *p->Datos_DBF()));
  }
  cjto.Anyade_Polilinea(Linea(4));
  EXPECT_EQ(b->Num_Registros(), 9);  // a blank row for each added (four rebound above)
  ASSERT_TRUE(cjto.Borra_Polilinea(0));
  TPolilineaVectorial* primera = cjto.Polilinea(0);
  ASSERT_NE(primera->Datos_DBF(), nullptr);
  EXPECT_EQ(primera->Datos_DBF()->Indice(), 1);
  primera->Aplica_Atributos_DBF();
  EXPECT_STREQ(primera->Nombre().Text(), "R7");
  EXPECT_EQ(primera->capa_id, 12);
  EXPECT_TRUE(primera->sentido_unico);
  EXPECT_EQ(primera->Punto(0).lon, 3.0);  // TF: the points turn round
  ASSERT_NE(primera->Estilo(), nullptr);
  EXPECT_EQ(primera->Estilo()->color, 0x0000FFu);
  cjto.Polilinea(3)->Datos_DBF()->Asigna_Val_Campo_Texto(b->Campos()[0], "New", 0);
  EXPECT_TRUE(dbftest::Lee(tabla_) == antes) << "the table's file changed before a save";

  // Saved: the records of the polylines left, in their order.
  std::vector<int> orden;
  for (int i = 0; i < cjto.Num_Polilineas(); ++i) orden.push_back(cjto.Polilinea(i)->Datos_DBF()->Indice());
  ASSERT_TRUE(b->Prepara_Guardado(tabla_.c_str(), orden, error)) << error.Text();
  EXPECT_TRUE(dbftest::Lee(tabla_) == antes) << "the table's file changed before the files were put in place";
  ASSERT_TRUE(b->Pon_En_Su_Sitio(error)) << error.Text();
  EXPECT_FALSE(std::filesystem::exists(tabla_ + ".$$$"));
  const dbftest::Volcado dump = dbftest::Dbfdump(tabla_);
  ASSERT_EQ(dump.registros.size(), 4u);
  for (size_t r = 0; r < 3; ++r) EXPECT_EQ(dump.registros[r], kRegistros[r + 1]) << r;
  EXPECT_EQ(dump.registros[3][0], "New");
  EXPECT_EQ(b->Num_Registros(), 4);
}

}  // namespace
