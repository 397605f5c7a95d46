// dBASE tables read and written in place, checked against shapelib's dbfdump
// and GDAL's ogrinfo on tables of shapelib, GDAL and other programs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/common/file_size_limit.h"
#include "tests/vector/dbf_util.h"
#include "vector/parser_dbf.h"

namespace {

using dbftest::Columna;

std::string Scratch(const std::string& nombre) { return testenv::ScratchDir() + nombre; }

// An empty value of dbfdump is "(NULL)": what each kind stores for nothing.
bool Igual_Dbfdump(const std::string& nuestro, const std::string& dump) {
  if (dump != "(NULL)") return nuestro == dump;
  return nuestro.empty() || nuestro.find_first_not_of('*') == std::string::npos || nuestro == "?" ||
         nuestro == "00000000" || nuestro == "0";
}

// Every record and field of the table as dbfdump shows it.
void Compara_Con_Dbfdump(const std::string& path) {
  SCOPED_TRACE(path);
  const dbftest::Volcado dump = dbftest::Dbfdump(path);
  ASSERT_FALSE(dump.registros.empty()) << "dbfdump gave nothing";
  TParserDBF t;
  DString error;
  ASSERT_TRUE(t.ReadDbfHeader(path.c_str(), error)) << error.Text();
  ASSERT_EQ(t.DbfRecordCount(), static_cast<int>(dump.registros.size()));
  for (int r = 0; r < t.DbfRecordCount(); ++r) {
    const auto& fila = dump.registros[static_cast<size_t>(r)];
    ASSERT_EQ(t.Num_Campos(), static_cast<int>(fila.size())) << "record " << r;
    EXPECT_EQ(t.Registro_Marcado_Borrado(r), dump.borrados[static_cast<size_t>(r)]) << "record " << r;
    for (int c = 0; c < t.Num_Campos(); ++c) {
      DString v;
      ASSERT_TRUE(t.ReadDbfField(r, c, v));
      EXPECT_TRUE(Igual_Dbfdump(v.Text(), fila[static_cast<size_t>(c)]))
          << "record " << r << " column " << c << ": ours '" << v.Text() << "', dbfdump '"
          << fila[static_cast<size_t>(c)] << "'";
    }
  }
}

bool Herramientas(std::initializer_list<const char*> nombres) {
  for (const char* n : nombres)
    if (!testenv::HaveTool(n)) return false;
  return true;
}

TEST(ParserDBF, ReadsTheSharedTablesAsDbfdumpShowsThem) {
  REQUIRE_SHARED_TESTDATA();
  if (!Herramientas({"dbfdump"})) MISSING_REFERENCE() << "dbfdump (shapelib) not installed";
  // memotest: a Visual FoxPro table with 263 bytes between the column list and
  // the records, a memo column and a deleted record; people: a deleted record.
  for (const char* f : {"shapelib/mexico/cities.dbf", "shapelib/mexico/rivers.dbf", "shapelib/3dpoints.dbf",
                        "shapelib/CoHI_GCS12.dbf", "dbfread/people.dbf", "dbfread/memotest.dbf"})
    Compara_Con_Dbfdump(testenv::SharedTestdata() + f);
}

TEST(ParserDBF, PaddedHeaderReadsFromTheHeaderLength) {
  REQUIRE_SHARED_TESTDATA();
  TParserDBF t;
  DString error;
  ASSERT_TRUE(t.ReadDbfHeader((testenv::SharedTestdata() + "dbfread/memotest.dbf").c_str(), error)) << error.Text();
  EXPECT_EQ(t.Offset_Datos(), 392);
  DString v;
  ASSERT_TRUE(t.ReadDbfField(1, 1, v));
  EXPECT_STREQ(v.Text(), "19801112");
  ASSERT_TRUE(t.ReadDbfField(2, 0, v));
  EXPECT_STREQ(v.Text(), "Deleted Guy");
  // Such tables are not rewritten: their memo columns are another file's.
  EXPECT_FALSE(t.Se_Puede_Escribir());
  EXPECT_FALSE(t.WriteDbfField(0, 0, "Eve"));
  EXPECT_EQ(t.AppendDbfRecord(), -1);

  // A dBASE III table whose writer left a byte after the terminator.
  const std::string path = Scratch("relleno.dbf");
  dbftest::Escribe(path, dbftest::Tabla({{"NAME", 'C', 6}}, {{"Ann"}, {"Bo"}}, 1));
  ASSERT_TRUE(t.ReadDbfHeader(path.c_str(), error)) << error.Text();
  EXPECT_EQ(t.Offset_Datos(), 32 + 32 + 1 + 1);
  ASSERT_TRUE(t.ReadDbfField(1, 0, v));
  EXPECT_STREQ(v.Text(), "Bo");

  // A header length that cannot be right (short of the columns, past the
  // file's end) gives way to the one the columns make.
  for (int longitud : {0, 40, 0xFFFF}) {
    std::string bytes = dbftest::Tabla({{"NAME", 'C', 6}}, {{"Ann"}, {"Bo"}});
    bytes[8] = static_cast<char>(longitud & 0xFF);
    bytes[9] = static_cast<char>(longitud >> 8);
    dbftest::Escribe(path, bytes);
    ASSERT_TRUE(t.ReadDbfHeader(path.c_str(), error)) << longitud << ": " << error.Text();
    EXPECT_EQ(t.Offset_Datos(), 32 + 32 + 1) << longitud;
    ASSERT_TRUE(t.ReadDbfField(1, 0, v));
    EXPECT_STREQ(v.Text(), "Bo") << longitud;
  }
}

TEST(ParserDBF, ReadsTablesOfShapelibAndGdal) {
  if (!Herramientas({"dbfdump", "dbfcreate", "dbfadd", "ogr2ogr"}))
    MISSING_REFERENCE() << "shapelib's tools or ogr2ogr (gdal-bin) not installed";
  const std::string shp = Scratch("shapelib.dbf");
  std::remove(shp.c_str());
  ASSERT_EQ(std::system(("dbfcreate '" + shp + "' -s NAME 20 -n ELEV 15 3 -n COUNT 6 0").c_str()), 0);
  for (const char* fila : {"'Pic de Nore' 1210.5 3", "'' -12.25 0", "'Long name of twenty plus' 0 999999"})
    ASSERT_EQ(std::system(("dbfadd '" + shp + "' " + fila).c_str()), 0);
  Compara_Con_Dbfdump(shp);

  // GDAL writes text, integer, real, date and logical columns.
  const std::string json = Scratch("puntos.geojson");
  dbftest::Escribe(json, R"({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{"name":"Alpha","n":7,"x":1.5,"d":"2021-03-04","ok":true},"geometry":{"type":"Point","coordinates":[1,2]}},
{"type":"Feature","properties":{"name":"Beta","n":-3,"x":-0.125,"d":"1999-12-31","ok":false},"geometry":{"type":"Point","coordinates":[3,4]}},
{"type":"Feature","properties":{"name":null,"n":null,"x":null,"d":null,"ok":null},"geometry":{"type":"Point","coordinates":[5,6]}}]})");
  const std::string dir = Scratch("ogr");
  ASSERT_EQ(std::system(("rm -rf '" + dir + "' && ogr2ogr -f 'ESRI Shapefile' '" + dir + "' '" + json + "'").c_str()), 0);
  const std::string ogr = dir + "/puntos.dbf";
  Compara_Con_Dbfdump(ogr);
  TParserDBF t;
  DString error;
  ASSERT_TRUE(t.ReadDbfHeader(ogr.c_str(), error)) << error.Text();
  std::string tipos;
  for (int c = 0; c < t.Num_Campos(); ++c) tipos += t.Campo(c)->tipo;
  EXPECT_EQ(tipos.substr(0, 4), "CNND");
}

// Floating and logical columns, and a table whose writer put a byte other
// than 0x0D after its one column (the header length ends the list).
TEST(ParserDBF, FloatLogicalAndHeaderLengthBoundedTables) {
  if (!Herramientas({"dbfdump"})) MISSING_REFERENCE() << "dbfdump (shapelib) not installed";
  const std::string path = Scratch("tipos.dbf");
  dbftest::Escribe(path, dbftest::Tabla({{"F", 'F', 10}, {"L", 'L', 1}, {"D", 'D', 8}, {"C", 'C', 3}},
                                        {{"-1.25E+02", "T", "20240229", "abc"}, {"0.5", "?", "", ""}}));
  Compara_Con_Dbfdump(path);
  TParserDBF t;
  DString error;
  ASSERT_TRUE(t.ReadDbfHeader(path.c_str(), error)) << error.Text();
  EXPECT_TRUE(t.Campo(0)->Es_Numerico());
  EXPECT_FALSE(t.Campo(1)->Es_Numerico());

  std::string sin_terminador = dbftest::Tabla({{"Z", 'N', 2}}, {{"1"}, {"22"}});
  sin_terminador[64] = '\x0A';
  dbftest::Escribe(path, sin_terminador);
  Compara_Con_Dbfdump(path);
}

// Edits on a small table, kept in memory until the table is written, then
// byte for byte.
TEST(ParserDBF, AppendWriteAndExtendInMemoryThenWriteTheTable) {
  const std::string path = Scratch("vacia.dbf");
  dbftest::Escribe(path, dbftest::Tabla({{"NAME", 'C', 20}, {"ELEVATION", 'N', 15}}, {}));
  const std::string antes = dbftest::Lee(path);
  ASSERT_EQ(antes.size(), 97u + 1u);
  TParserDBF t;
  DString error;
  ASSERT_TRUE(t.ReadDbfHeader(path.c_str(), error)) << error.Text();
  EXPECT_EQ(t.Longitud_Registro(), 36);
  EXPECT_EQ(t.Offset_Datos(), 97);
  EXPECT_FALSE(t.Editada());
  EXPECT_EQ(t.AppendDbfRecord(), 0);
  ASSERT_TRUE(t.WriteDbfField(0, 1, "12"));
  ASSERT_TRUE(t.WriteDbfField(0, 0, "A name longer than twenty bytes"));
  DString v;
  ASSERT_TRUE(t.ReadDbfField(0, 1, v));
  EXPECT_STREQ(v.Text(), "12");
  // Writing past the end makes the records up to it, all blank.
  ASSERT_TRUE(t.WriteDbfField(1, 0, "second"));
  ASSERT_TRUE(t.WriteDbfField(5, 0, "sixth"));
  EXPECT_EQ(t.DbfRecordCount(), 6);
  EXPECT_TRUE(t.Editada());
  EXPECT_TRUE(dbftest::Lee(path) == antes) << "the file was written before the table was";

  const std::string nueva = Scratch("vacia2.dbf");
  ASSERT_TRUE(t.WriteDbfTable(nueva.c_str(), {0, 1, 2, 3, 4, 5}, error)) << error.Text();
  std::string bytes = dbftest::Lee(nueva);
  ASSERT_EQ(bytes.size(), 97u + 6u * 36u + 1u);
  EXPECT_EQ(bytes.substr(0, 4), antes.substr(0, 4));
  EXPECT_EQ(bytes[4], 6);
  EXPECT_EQ(bytes.substr(8, 97 - 8), antes.substr(8, 97 - 8));
  EXPECT_EQ(bytes.substr(97, 36), " A name longer than t12" + std::string(13, ' '));
  EXPECT_EQ(bytes.substr(97 + 2 * 36, 3 * 36), std::string(3 * 36, ' '));
  EXPECT_EQ(bytes.back(), '\x1A');

  // Records left out, moved and blank (-1), in the order given.
  ASSERT_TRUE(t.WriteDbfTable(nueva.c_str(), {5, -1, 1}, error)) << error.Text();
  bytes = dbftest::Lee(nueva);
  ASSERT_EQ(bytes.size(), 97u + 3u * 36u + 1u);
  EXPECT_EQ(bytes[4], 3);
  EXPECT_EQ(bytes.substr(97, 36), " sixth" + std::string(30, ' '));
  EXPECT_EQ(bytes.substr(97 + 36, 36), std::string(36, ' '));
  EXPECT_EQ(bytes.substr(97 + 72, 36), " second" + std::string(29, ' '));
  EXPECT_FALSE(t.WriteDbfTable(nueva.c_str(), {6}, error));
  EXPECT_FALSE(t.ReadDbfField(6, 0, v));
  EXPECT_TRUE(v.IsEmpty());
  EXPECT_FALSE(t.ReadDbfField(0, 2, v));
  EXPECT_FALSE(t.WriteDbfField(0, -1, "x"));
  // A cut drops the records beyond it: grown again, they are blank.
  ASSERT_TRUE(t.SetDbfRecordCount(1));
  ASSERT_TRUE(t.SetDbfRecordCount(2));
  ASSERT_TRUE(t.ReadDbfField(1, 0, v));
  EXPECT_TRUE(v.IsEmpty());
}

// Our writes, appends and records left out as shapelib and GDAL read them back.
TEST(ParserDBF, EditsReadBackWithDbfdumpAndOgrinfo) {
  REQUIRE_SHARED_TESTDATA();
  if (!Herramientas({"dbfdump", "ogrinfo"})) MISSING_REFERENCE() << "dbfdump or ogrinfo not installed";
  const std::string path = Scratch("cities.dbf");
  dbftest::Escribe(path, dbftest::Lee(testenv::SharedTestdata() + "shapelib/mexico/cities.dbf"));
  std::vector<std::vector<std::string>> esperado = dbftest::Dbfdump(path).registros;
  ASSERT_EQ(esperado.size(), 36u);
  TParserDBF t;
  DString error;
  ASSERT_TRUE(t.ReadDbfHeader(path.c_str(), error)) << error.Text();
  // Reads that fill the window first, so that the writes must reach it.
  for (int r = 0; r < t.DbfRecordCount(); ++r) {
    DString v;
    ASSERT_TRUE(t.ReadDbfField(r, 0, v));
  }
  ASSERT_TRUE(t.WriteDbfField(3, 0, "Ciudad Nueva"));
  esperado[3][0] = "Ciudad Nueva";
  ASSERT_TRUE(t.WriteDbfField(3, 3, "123456"));
  esperado[3][3] = "123456";
  const int nuevo = t.AppendDbfRecord();
  ASSERT_EQ(nuevo, 36);
  // The table names no code page: the accented letter goes in the legacy one, 1252.
  ASSERT_EQ(t.Pagina_Codigos(), "CP1252");
  ASSERT_TRUE(t.WriteDbfField(nuevo, 0, "A\xC3\xB1" "adida"));
  ASSERT_TRUE(t.WriteDbfField(nuevo, 1, "N"));
  ASSERT_TRUE(t.WriteDbfField(nuevo, 3, "42"));
  esperado.push_back({"A\xC3\xB1" "adida", "N", "", "42"});
  for (int r = 0; r < t.DbfRecordCount(); ++r)
    for (int c = 0; c < t.Num_Campos(); ++c) {
      DString v;
      ASSERT_TRUE(t.ReadDbfField(r, c, v));
      EXPECT_TRUE(Igual_Dbfdump(v.Text(), esperado[static_cast<size_t>(r)][static_cast<size_t>(c)])) << r << "," << c;
    }
  // The first and the last of the file's records left out.
  std::vector<int> orden;
  for (int r = 1; r < 35; ++r) orden.push_back(r);
  orden.push_back(nuevo);
  esperado.erase(esperado.begin() + 35);
  esperado.erase(esperado.begin());
  EXPECT_FALSE(t.WriteDbfTable(path.c_str(), orden, error)) << "written over the table it reads";
  EXPECT_TRUE(dbftest::Lee(path) == dbftest::Lee(testenv::SharedTestdata() + "shapelib/mexico/cities.dbf"));
  const std::string guardada = Scratch("cities_saved.dbf");
  ASSERT_TRUE(t.WriteDbfTable(guardada.c_str(), orden, error)) << error.Text();
  t.CloseDbf();

  const dbftest::Volcado dump = dbftest::Dbfdump(guardada);
  esperado.back()[0] = "A\xF1" "adida";  // dbfdump shows the stored bytes
  ASSERT_EQ(dump.registros.size(), esperado.size());
  for (size_t r = 0; r < esperado.size(); ++r) EXPECT_EQ(dump.registros[r], esperado[r]) << "record " << r;
  // GDAL leaves a table that names no code page unconverted unless told which.
  const std::string ogr = dbftest::Salida("ogrinfo --config SHAPE_ENCODING CP1252 -ro -al -q '" + guardada + "'");
  EXPECT_EQ(ogr.find("OGRFeature(cities_saved):35"), std::string::npos) << ogr;
  EXPECT_NE(ogr.find("OGRFeature(cities_saved):34"), std::string::npos);
  EXPECT_NE(ogr.find("NAME (String) = Ciudad Nueva"), std::string::npos);
  EXPECT_NE(ogr.find("POPULATION (Integer64) = 123456"), std::string::npos);
  EXPECT_NE(ogr.find("POPULATION (Integer64) = 42"), std::string::npos);
  EXPECT_NE(ogr.find("NAME (String) = A\xC3\xB1" "adida"), std::string::npos);
  EXPECT_EQ(ogr.find("Monterrey"), std::string::npos);
}

TEST(ParserDBF, ColumnNamesKeepTheirSpacesAndDropZeroPadding) {
  const std::string path = Scratch("nombres.dbf");
  const std::vector<std::pair<char, const char*>> casos = {{' ', "NAME       "}, {'\0', "NAME"}};
  for (const auto& [pad, esperado] : casos) {
    dbftest::Escribe(path, dbftest::Tabla({{"NAME", 'C', 4}, {"ELEVATIONXY", 'N', 5}}, {{"a", "1"}}, 0, 3, pad));
    TParserDBF t;
    DString error;
    ASSERT_TRUE(t.ReadDbfHeader(path.c_str(), error)) << error.Text();
    ASSERT_EQ(t.Num_Campos(), 2);
    EXPECT_STREQ(t.Campo(0)->nombre.Text(), esperado);
    EXPECT_STREQ(t.Campo(1)->nombre.Text(), "ELEVATIONXY");
    EXPECT_EQ(t.Campo(1)->offset, 4);
    EXPECT_EQ(t.Busca_Campo("ELEVATIONXY"), 1);
  }
}

// Damaged or foreign tables: an error text, no crash, nothing read past the file.
TEST(ParserDBF, BadTablesAreRefusedWithAReason) {
  const std::string buena = dbftest::Tabla({{"NAME", 'C', 8}, {"N", 'N', 4}}, {{"one", "1"}, {"two", "2"}});
  std::string mas_registros = buena;
  mas_registros[4] = 9;
  std::string registro_corto = buena;
  registro_corto[10] = 8;  // the columns need 13 bytes
  std::string registro_cero = dbftest::Tabla({}, {});
  registro_cero[10] = 0;
  std::string dbase7 = buena;
  dbase7[0] = 0x04;
  const std::vector<std::pair<const char*, std::string>> casos = {
      {"empty file", ""},
      {"header only", buena.substr(0, 32)},
      {"no terminator", buena.substr(0, 32 + 32 + 20)},
      {"cut record", buena.substr(0, buena.size() - 6)},
      {"count past the end", mas_registros},
      {"columns wider than the record", registro_corto},
      {"zero record length", registro_cero},
      {"dBASE 7", dbase7},
      {"text file", std::string("NAME,ELEVATION\nPeak,1200\n") + std::string(40, 'x')},
  };
  const std::string path = Scratch("mala.dbf");
  for (const auto& [caso, bytes] : casos) {
    dbftest::Escribe(path, bytes);
    TParserDBF t;
    DString error;
    EXPECT_FALSE(t.ReadDbfHeader(path.c_str(), error)) << caso;
    EXPECT_FALSE(error.IsEmpty()) << caso;
    DString v;
    EXPECT_FALSE(t.ReadDbfField(0, 0, v)) << caso;
    EXPECT_FALSE(t.WriteDbfField(0, 0, "x")) << caso;
    EXPECT_EQ(dbftest::Lee(path), bytes) << caso;
  }
  TParserDBF t;
  DString error;
  EXPECT_FALSE(t.ReadDbfHeader(Scratch("missing.dbf").c_str(), error));
  EXPECT_FALSE(error.IsEmpty());
}

TEST(ParserDBF, RecordsFlaggedDeletedAreReadLikeAnyOther) {
  const std::string path = Scratch("borrados.dbf");
  dbftest::Escribe(path, dbftest::Tabla({{"NAME", 'C', 8}}, {{"live"}, {"*gone"}, {"last"}}));
  TParserDBF t;
  DString error;
  ASSERT_TRUE(t.ReadDbfHeader(path.c_str(), error)) << error.Text();
  ASSERT_EQ(t.DbfRecordCount(), 3);
  DString v;
  ASSERT_TRUE(t.ReadDbfField(1, 0, v));
  EXPECT_STREQ(v.Text(), "gone");
  EXPECT_TRUE(t.Registro_Marcado_Borrado(1));
  EXPECT_FALSE(t.Registro_Marcado_Borrado(2));
}

// A table write refused half way (the file size limit standing for a full
// disk) says why and leaves the table's own file as it was; the edits stay,
// and the write then works.
TEST(ParserDBF, AFailedTableWriteKeepsTheTableAndItsEdits) {
  const std::string path = Scratch("lleno.dbf");
  std::vector<std::vector<std::string>> registros;
  for (int i = 0; i < 3000; ++i) registros.push_back({"name " + std::to_string(i), std::to_string(i)});
  // Stale bytes behind the end byte, as other writers leave them.
  dbftest::Escribe(path, dbftest::Tabla({{"NAME", 'C', 20}, {"N", 'N', 6}}, registros) + "stale");
  const std::string antes = dbftest::Lee(path);
  TParserDBF t;
  DString error, v;
  ASSERT_TRUE(t.ReadDbfHeader(path.c_str(), error)) << error.Text();
  ASSERT_TRUE(t.WriteDbfField(0, 0, "first"));
  ASSERT_TRUE(t.WriteDbfField(5000, 0, "far"));
  std::vector<int> orden;
  for (int r = 0; r < t.DbfRecordCount(); ++r)
    if (r != 10) orden.push_back(r);
  const std::string nueva = Scratch("lleno2.dbf");
  {
    const testenv::FileSizeLimit limite(antes.size() / 2);
    EXPECT_FALSE(t.WriteDbfTable(nueva.c_str(), orden, error));
  }
  EXPECT_FALSE(error.IsEmpty());
  EXPECT_TRUE(dbftest::Lee(path) == antes);
  EXPECT_EQ(t.DbfRecordCount(), 5001);
  ASSERT_TRUE(t.ReadDbfField(0, 0, v));
  EXPECT_STREQ(v.Text(), "first");
  ASSERT_TRUE(t.WriteDbfTable(nueva.c_str(), orden, error)) << error.Text();
  ASSERT_TRUE(t.ReadDbfHeader(nueva.c_str(), error)) << error.Text();
  EXPECT_EQ(t.DbfRecordCount(), 5000);
  ASSERT_TRUE(t.ReadDbfField(10, 0, v));
  EXPECT_STREQ(v.Text(), "name 11");
  ASSERT_TRUE(t.ReadDbfField(4999, 0, v));
  EXPECT_STREQ(v.Text(), "far");
  EXPECT_EQ(dbftest::Lee(nueva).size(), 97u + 5000u * 27u + 1u);
}

}  // namespace
