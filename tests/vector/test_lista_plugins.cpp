// The plug-in host: loading and its refusals, the safety of the plug-in
// folder, the type lists, the queries by extension and the dialog filters.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "elements/tipos_fichero.h"
#include "tests/vector/plugin_util.h"
#include "vector/lista_plugins.h"

namespace {

using plugtest::PlugInFolder;
namespace fs = std::filesystem;

// One row of the refusal table. The variant picks the plug-in to install, the setting and its
// value are in force only during the load, and the last field is the end of the message, after the
// file name. A row with a null setting has a null value too, which is then not read.
struct Rechazo {
  const char* variante;
  const char* variable;  // environment setting of the test plug-in, or null
  const char* valor;
  const char* texto;
};

using PlugInLoad = PlugInFolder;

TEST_F(PlugInLoad, EachRefusalGivesItsTextAndLoadingGoesOn) {
  const Rechazo casos[] = {
      {"SinVersion", nullptr, nullptr, "Error: Function Ptr_TarvoPlugIn_Version not found."},
      {"Bueno", "TARVO_TEST_VERSION", "5", "Error: This PlugIn is compatible with an older version of Tarvolin."},
      {"Bueno", "TARVO_TEST_VERSION", "7", "Error: This PlugIn is compatible with an older version of Tarvolin."},
      {"SinInit", nullptr, nullptr, "Error: Function Ptr_TarvoPlugIn_Init not found."},
      {"Bueno", "TARVO_TEST_INIT", "0", "Error Initializing."},
      {"SinTipos", nullptr, nullptr, "Error: Function Ptr_TarvoPlugIn_GetTipoArchivos not found."},
      {"Bueno", "TARVO_TEST_TYPES", "null", "Error in function Ptr_TarvoPlugIn_GetTipoArchivos."},
      {"SinCierre", nullptr, nullptr, "Error: Raster functions not found."},
  };
  for (const Rechazo& c : casos) {
    SCOPED_TRACE(std::string(c.variante) + " " + (c.variable ? c.variable : ""));
    // The folder is rebuilt for each row, so no file of an earlier row adds to the count or the
    // text. The mode is then set outright, because the umask shapes what create_directory gives
    // and a folder writable by its group is refused before its files are looked at.
    fs::remove_all(carpeta_);
    fs::create_directory(carpeta_);
    ::chmod(carpeta_.c_str(), 0755);
    // The refused one sorts between two that load; the rows that refuse by a
    // setting of the test plug-in have no others, as every copy reads it.
    Instala(c.variante, std::string("M") + c.variante);
    const bool otros = c.variable == nullptr;
    if (otros) {
      Instala("Segundo", "A");
      Instala("Segundo", "Z");
    }
    if (c.variable) ::setenv(c.variable, c.valor, 1);
    const DString error = Carga();
    // Cleared before the next row. A version left at "7" would still be read by the later copies
    // of the plug-in and could refuse them for the wrong reason.
    if (c.variable) ::unsetenv(c.variable);
    // The whole text is compared, so the refused plug-in must add exactly one line and its
    // neighbours none.
    EXPECT_STREQ(error.Text(), (std::string("Error reading plugin: TarvoPlugIn_M") + c.variante + ".so " + c.texto +
                                "\r\n").c_str());
    // With neighbours A and Z around the refused M, Z must end at index 1: a refusal leaves no gap
    // in the list and does not stop the loop.
    ASSERT_EQ(ListaPlugIns().Numero(), otros ? 2 : 0);
    if (otros) {
      EXPECT_STREQ(ListaPlugIns().PlugIn(0)->nombre_dll.Text(), "TarvoPlugIn_A.so");
      EXPECT_STREQ(ListaPlugIns().PlugIn(1)->nombre_dll.Text(), "TarvoPlugIn_Z.so");
    }
  }
}

TEST_F(PlugInLoad, ALibraryThatIsNoneAndOneWithoutRasterTypes) {
  // The temporary stream closes at the end of this statement, so the bytes are written before the
  // load. Mode 0644 keeps the permission check from refusing the file first, which lets it reach
  // the library loader.
  std::ofstream(carpeta_ + "/TarvoPlugIn_Roto.so") << "not a shared object";
  ::chmod((carpeta_ + "/TarvoPlugIn_Roto.so").c_str(), 0644);
  EXPECT_STREQ(Carga().Text(), "Error reading plugin: TarvoPlugIn_Roto.so Error in LoadLibrary\r\n");
  // Removed so that the next load can be expected to give no text at all.
  fs::remove(carpeta_ + "/TarvoPlugIn_Roto.so");
  // Without raster types the three raster entries are not needed.
  Instala("SinCierre");
  ::setenv("TARVO_TEST_TYPES", "8|Track|ttrk", 1);
  EXPECT_STREQ(Carga().Text(), "");
  ASSERT_EQ(ListaPlugIns().Numero(), 1);
  const TFormatMapaPlugIn& p = *ListaPlugIns().PlugIn(0);
  EXPECT_STREQ(p.version.Text(), "SinCierre");
  EXPECT_EQ(p.valor_init, 7);
  EXPECT_TRUE(ListaPlugIns().Admite_Track("/x/flight.TTRK"));
}

TEST_F(PlugInLoad, UnsafeFoldersAndFilesAreRefused) {
  Instala("Bueno");
  const std::string bueno = carpeta_ + "/TarvoPlugIn_Bueno.so";
  const std::string carpeta_texto = "Error reading plugins: " + carpeta_ + " Error: unsafe plug-in folder: the folder ";
  // 0775 adds write permission for the group alone and 0757 for the others alone; either is enough
  // to refuse the folder.
  for (const mode_t modo : {0775, 0757}) {
    ::chmod(carpeta_.c_str(), modo);
    EXPECT_STREQ(Carga().Text(), (carpeta_texto + "is writable by its group or by others\r\n").c_str());
    // The good plug-in inside is not loaded either: a refused folder is skipped whole.
    EXPECT_EQ(ListaPlugIns().Numero(), 0);
  }
  ::chmod(carpeta_.c_str(), 0755);

  // A folder reached through a link.
  const std::string enlace = root_ + "/linked";
  // The target is the same folder, back at mode 0755, so the link is the only reason left to
  // refuse it.
  fs::create_symlink(carpeta_, enlace);
  DString error;
  ListaPlugIns().Carga_PlugIns({enlace}, error);
  EXPECT_STREQ(error.Text(),
               ("Error reading plugins: " + enlace + " Error: unsafe plug-in folder: the folder is a symbolic link\r\n")
                   .c_str());

  // Files: writable by others, a link, another owner. The good one still loads.
  const std::string fichero_texto = " Error: unsafe plug-in file: the file ";
  Instala("Segundo", "Escribible");
  ::chmod((carpeta_ + "/TarvoPlugIn_Escribible.so").c_str(), 0775);
  fs::create_symlink(bueno, carpeta_ + "/TarvoPlugIn_Enlace.so");
  // The messages follow the name order of the files, Enlace, Escribible and then Otro, not the
  // order in which they were created.
  std::string esperado = "Error reading plugin: TarvoPlugIn_Enlace.so" + fichero_texto + "is a symbolic link\r\n" +
                         "Error reading plugin: TarvoPlugIn_Escribible.so" + fichero_texto +
                         "is writable by its group or by others\r\n";
  // Giving a file to another user needs root, so the ownership case runs only then. Its line goes
  // last because Otro sorts after the other two.
  if (::geteuid() == 0) {
    const std::string ajeno = Instala("Segundo", "Otro");
    ASSERT_EQ(::chown(ajeno.c_str(), 4242, 4242), 0);
    esperado += "Error reading plugin: TarvoPlugIn_Otro.so" + fichero_texto + "is owned by another user\r\n";
  }
  EXPECT_STREQ(Carga().Text(), esperado.c_str());
  ASSERT_EQ(ListaPlugIns().Numero(), 1);
  EXPECT_STREQ(ListaPlugIns().PlugIn(0)->nombre_dll.Text(), "TarvoPlugIn_Bueno.so");
}

TEST_F(PlugInLoad, NameOrderDecidesAndTheFirstOwnsAnExtension) {
  // Both declare "tst"; the names sort ignoring case, whatever the directory order.
  Instala("Bueno", "zeta");
  Instala("Segundo", "Alfa");
  Instala("Bueno", "beta");
  // The second round loads over the same folder: the count must stay 3, not grow to 6, and the
  // order must not change.
  for (int vuelta = 0; vuelta < 2; ++vuelta) {
    EXPECT_STREQ(Carga().Text(), "");
    ASSERT_EQ(ListaPlugIns().Numero(), 3);
    EXPECT_STREQ(ListaPlugIns().PlugIn(0)->nombre_dll.Text(), "TarvoPlugIn_Alfa.so");
    EXPECT_STREQ(ListaPlugIns().PlugIn(1)->nombre_dll.Text(), "TarvoPlugIn_beta.so");
    EXPECT_STREQ(ListaPlugIns().PlugIn(2)->nombre_dll.Text(), "TarvoPlugIn_zeta.so");
    // Index 0 is Alfa, although beta and zeta declare the same extension: the search stops at the
    // first plug-in that has it.
    EXPECT_EQ(ListaPlugIns().Busca(TARVO_TIPO_RASTER, "map.tst"), 0);
    EXPECT_STREQ(ListaPlugIns().PlugIn(0)->version.Text(), "Segundo");
  }
}

TEST_F(PlugInLoad, NoPlugInsNoTextAndNoPng) {
  // The name lacks the TarvoPlugIn_ prefix, so the file is passed over. Had it been tried, its
  // content would have given a load error as text.
  std::ofstream(carpeta_ + "/Other_plugin.so") << "x";
  EXPECT_STREQ(Carga().Text(), "");
  EXPECT_EQ(ListaPlugIns().Numero(), 0);
  EXPECT_FALSE(ListaPlugIns().Hay_PlugIn_PNG());
}

// One type list and what must remain of it: how many types land in each of the three lists, and
// the first one kept.
struct ListaTipos {
  const char* lista;
  int rasters, calibraciones, otros;
  int primer_tipo;  // kind of the first type kept, 0 when none
  int marca;        // its flag
  const char* extension;
};

// The code carries both kind and flag: 1002 gives kind 2 with flag 1, while 2001 gives kind 1 with
// flag 0. In the long row the group of kind 4 is dropped, A and B are kept, and the closing "1|C"
// is too short to be a type, which leaves two rasters.
TEST_F(PlugInLoad, TypeListsAreReadInGroupsOfThree) {
  const ListaTipos casos[] = {
      {"1|PNG image|png|", 1, 0, 0, 1, 0, "png"},
      {"1||png", 0, 0, 0, 0, 0, ""},  // the empty field goes: two fields are no type
      {"2001|Odd|png", 1, 0, 0, 1, 0, "png"},
      {"1002|Cal|imp", 0, 1, 0, 2, 1, "imp"},
      {"|1|Lead|png", 0, 0, 0, 0, 0, ""},  // a leading '|' is part of the code
      {"x|D|png", 0, 0, 0, 0, 0, ""},
      {"4|Unknown|u|1|A|a|1|B|b|1|C", 2, 0, 0, 1, 0, "a"},
      {"7|Other|oth", 0, 0, 1, 7, 0, "oth"},
  };
  Instala("Segundo");
  for (const ListaTipos& c : casos) {
    SCOPED_TRACE(c.lista);
    ::setenv("TARVO_TEST_TYPES", c.lista, 1);
    // A malformed list is no error: its bad groups are dropped and the plug-in stays loaded, even
    // with no types.
    EXPECT_STREQ(Carga().Text(), "");
    ASSERT_EQ(ListaPlugIns().Numero(), 1);
    TFormatMapaPlugIn& p = *ListaPlugIns().PlugIn(0);
    EXPECT_EQ(p.rasters.Count(), c.rasters);
    EXPECT_EQ(p.calibraciones.Count(), c.calibraciones);
    EXPECT_EQ(p.otros.Count(), c.otros);
    // Rows that keep nothing have no element 0 to read.
    if (c.primer_tipo != 0) {
      const TTipotFitxPlugIn& t = (*p.Tipos(c.primer_tipo))[0];
      EXPECT_EQ(t.tipo, c.primer_tipo);
      EXPECT_EQ(t.marca, c.marca);
      EXPECT_STREQ(t.extension.Text(), c.extension);
    }
  }
}

TEST_F(PlugInLoad, ExtensionQueriesIgnoreCaseButNotTheRest) {
  ::setenv("TARVO_TEST_TYPES", "1|PNG image|png|2|Cal|tcal|3|DEM|tdem|6|Vec|tvec|9|Wpt|twpt", 1);
  Instala("Bueno");
  EXPECT_STREQ(Carga().Text(), "");
  TListaMapasPlugIn& l = ListaPlugIns();
  EXPECT_TRUE(l.Admite_Raster("/maps/MAP.PNG"));
  // Only what follows the last dot of the file name counts. Here that is "bak"; the next paths
  // have no dot, a dot only in the directory, and an extension that is merely the start of "png".
  EXPECT_FALSE(l.Admite_Raster("/maps/map.png.bak"));
  EXPECT_FALSE(l.Admite_Raster("/maps/png"));
  EXPECT_FALSE(l.Admite_Raster("/maps.png/map"));
  EXPECT_FALSE(l.Admite_Raster("/maps/map.pn"));
  EXPECT_TRUE(l.Hay_PlugIn_PNG());
  EXPECT_TRUE(l.Admite_Calibracion("a.TCAL"));
  EXPECT_TRUE(l.Admite_DEM("a.tdem"));
  EXPECT_TRUE(l.Admite_Vectorial("a.tvec"));
  EXPECT_TRUE(l.Admite_Wpts("a.twpt"));
  // An extension answers only for the kind it was declared with: "twpt" came with code 9, while
  // tracks use 8.
  EXPECT_FALSE(l.Admite_Track("a.twpt"));
  // The flagged search takes only a flagged raster type.
  EXPECT_FALSE(l.Admite_Raster("a.png", true));
}

TEST_F(PlugInLoad, DialogFiltersListTheDeclaredTypes) {
  ::setenv("TARVO_TEST_TYPES", "1001|PNG image|png|1|Raw|raw|8|Flight|ttrk|7|Other|oth|7|More|mor", 1);
  Instala("Bueno");
  EXPECT_STREQ(Carga().Text(), "");
  TVecDatosSubtipo lista;
  // The filter starts with an entry, so the new ones must be appended after a '|'. The empty
  // string used further down must not get a leading one.
  DString filtro("Bitmap (*.bmp)|*.bmp");
  ListaPlugIns().Filtros_Raster(lista, filtro, false);
  EXPECT_STREQ(filtro.Text(), "Bitmap (*.bmp)|*.bmp|PNG image (*.png)|*.png|Raw (*.raw)|*.raw");
  ASSERT_EQ(lista.Count(), 2);
  EXPECT_EQ(lista[1].id, 20000);
  ASSERT_EQ(lista[1].extensiones.Count(), 1);
  EXPECT_STREQ(lista[1].extensiones[0].Text(), "raw");

  // With the flag asked for, only the type declared as 1001 passes; "Raw", declared as 1, is left
  // out.
  TVecDatosSubtipo marcados;
  DString solo;
  ListaPlugIns().Filtros_Raster(marcados, solo, true);
  EXPECT_STREQ(solo.Text(), "PNG image (*.png)|*.png");
  DString tracks;
  ListaPlugIns().Filtros_Track(marcados, tracks);
  EXPECT_STREQ(tracks.Text(), "Flight (*.ttrk)|*.ttrk");
  DString otros;
  // This filter keeps bare name and extension pairs, without the "(*.ext)" pattern that the raster
  // and track filters build.
  ListaPlugIns().Filtros_Otros(otros);
  EXPECT_STREQ(otros.Text(), "Other|oth|More|mor");
}

}  // namespace
