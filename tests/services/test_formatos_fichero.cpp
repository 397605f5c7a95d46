// The registry of formats: which row takes a file by its name, among one kind
// or all, and the formats a plug-in host registers with a check of its own.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/filenames.h"
#include "services/formatos_fichero.h"

namespace {

TEST(FormatosFichero, EachFileTakesTheFirstRowOfItsExtension) {
  using F = TFormato;
  struct Caso {
    const char* path;
    F formato;
    int tipo;
  } casos[] = {
      {"/m/a.IMP", F::kDefinicionMapa, kFicheroMapa},     {"b.map", F::kMapaOzi, kFicheroMapa},
      {"c.zmap", F::kPaqueteMapa, kFicheroMapa},          {"d.Rmap", F::kRasterTeselado, kFicheroMapa},
      {"e.mpv", F::kMapaVectorial, kFicheroMapa},         {"f.vmap", F::kMapaVectorialRapido, kFicheroMapa},
      {"g.wpt", F::kBalizasWPT, kFicheroBalizas},         {"h.MRK", F::kBalizasWPT, kFicheroBalizas},
      {"i.rte", F::kRuta, kFicheroRuta},                  {"j.gpx", F::kGPX, kFicheroMixto},
      {"k.kml", F::kKML, kFicheroMixto},                  {"l.KMZ", F::kKMZ, kFicheroMixto},
      {"m.ple", F::kTrackTRK, kFicheroTrack},             {"n.igz", F::kTrackIGC, kFicheroTrack},
      {"o.plt", F::kTrackPLT, kFicheroTrack},             {"p.log", F::kTrackSentencias, kFicheroTrack},
      {"q.aprs", F::kTrackAPRS, kFicheroTrack},           {"r.qdem", F::kRelieveQDEM, kFicheroRelieve},
      {"s.jpg", F::kFoto, kFicheroFoto},                  {"t.bmp", F::kImagenBMP, kFicheroImagen},
      {"dir.gpx/u.cjt", F::kEspacioTrabajo, kFicheroMixto},
  };
  for (const Caso& c : casos) {
    const TFormatoFichero* f = Formato_Fichero(c.path);
    ASSERT_NE(f, nullptr) << c.path;
    EXPECT_EQ(f->formato, c.formato) << c.path;
    EXPECT_EQ(f->tipo, c.tipo) << c.path;
    EXPECT_TRUE(Es_Formato(c.path, c.formato)) << c.path;
    EXPECT_EQ(Formato_Fichero(c.path, c.tipo), f) << c.path;
  }
  // Formats nothing reads are no row: they are neither offered nor opened.
  for (const char* p : {"a.txt", "b.cmp", "c.fpt", "d.shp", "e", "", "f.gpx.bak"})
    EXPECT_EQ(Formato_Fichero(p), nullptr) << p;
  EXPECT_EQ(Formato_Fichero(nullptr), nullptr);
  // A kind asked for finds only its rows.
  EXPECT_EQ(Formato_Fichero("a.gpx", kFicheroTrack), nullptr);
  EXPECT_TRUE(Es_Imagen_Mapa("a.GIF"));
  EXPECT_TRUE(Es_Imagen_Mapa("a.rmap"));
  EXPECT_FALSE(Es_Imagen_Mapa("a.map"));
}

bool Lee_Shp(const char* path) { return HasExtension(path, "shp"); }
void Declara_Shp(std::vector<TTipoDeclarado>& tipos) { tipos.push_back({"Shapefiles", "shp"}); }
bool Nada(const char*) { return false; }

// A plug-in's format is known by its check once registered, after the
// program's own rows; registered again, it replaces the first.
TEST(FormatosFichero, APlugInsFormatIsKnownByItsCheck) {
  const size_t antes = Formatos_Fichero(kFicheroMapa).size();
  Registra_Formato({TFormato::kPlugInVectorial, "Vector map", kFicheroMapa, "", nullptr, Lee_Shp, Declara_Shp});
  const TFormatoFichero* f = Formato_Fichero("/x/lakes.SHP");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->formato, TFormato::kPlugInVectorial);
  EXPECT_EQ(f->tipo, kFicheroMapa);
  // Its rows come after the program's own: an IMP stays a definition.
  EXPECT_EQ(Formato_Fichero("a.imp")->formato, TFormato::kDefinicionMapa);
  const auto mapas = Formatos_Fichero(kFicheroMapa);
  ASSERT_EQ(mapas.size(), antes + 1);
  EXPECT_EQ(mapas.back(), f);
  std::vector<TTipoDeclarado> tipos;
  mapas.back()->declarados(tipos);
  ASSERT_EQ(tipos.size(), 1u);
  EXPECT_EQ(tipos[0].extension, "shp");

  Registra_Formato({TFormato::kPlugInVectorial, "Vector map", kFicheroMapa, "", nullptr, Nada, nullptr});
  EXPECT_EQ(Formato_Fichero("lakes.shp"), nullptr);
  EXPECT_EQ(Formatos_Fichero(kFicheroMapa).size(), antes + 1);
  EXPECT_TRUE(Tipo_Se_Abre(kFicheroMixto));
  EXPECT_FALSE(Tipo_Se_Abre(kFicheroFoto));
}

}  // namespace
