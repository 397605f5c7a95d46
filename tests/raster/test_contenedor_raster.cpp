// The tiled raster container reader against files from an independent writer
// (tests/data/rmap_fixtures.py): every version, depth, tile kind, palette,
// byte order and extra data decodes to the writer's pixels; damaged and cut
// files give error texts; ImageMagick compares a whole decoded picture.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "raster/contenedor_raster.h"
#include "services/idioma.h"
#include "tests/common/test_env.h"
#include "tests/raster/mapas_util.h"

namespace {

using Celda = TContenedorRaster::Celda;

// The tests share one folder of files written by a single script run, so a test must leave them as
// they are; altered copies go beside the folder through maptest::Escribe.
class Contenedor : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    maptest::Prepara();
    // The final slash matters: Ruta only joins the folder and the name.
    carpeta_ = testenv::ScratchDir() + "rmap/";
    const std::string orden = "python3 " + testenv::FixtureDir() + "rmap_fixtures.py " + carpeta_;
    ASSERT_EQ(std::system(orden.c_str()), 0);
  }
  static std::string Ruta(const std::string& nombre) { return carpeta_ + nombre; }
  static std::string carpeta_;
};
std::string Contenedor::carpeta_;

// The writer's value of pixel (x, memory row y): the colour as 0xRRGGBB, or
// the raw word at 16 bits.
unsigned Valor(const TDibIG& d, int x, int y) {
  if (d.GetBitsPerPixel() == 16) return static_cast<unsigned>(d.GetPixelValue(x, y));
  const TColorIG c = d.GetPixel(x, y);
  // Each channel is widened before its shift; red 0x12, green 0x34 and blue 0x56 give 0x123456,
  // the form the .expect files write in hexadecimal.
  return unsigned{c.red()} << 16 | unsigned{c.green()} << 8 | c.blue();
}

// Reads every tile the .expect file lists and compares it; answers the
// number of levels it names.
int ComparaConEsperado(TContenedorRaster& r, const std::string& esperado) {
  // The file is a run of records: a line "tile level column row state width height", then for a
  // tile that is not empty one line of hexadecimal values per pixel row.
  std::ifstream f(esperado);
  EXPECT_TRUE(f.good()) << esperado;
  std::string linea;
  std::set<int> niveles;
  while (std::getline(f, linea)) {
    std::istringstream cab(linea);
    std::string palabra, estado;
    int nivel = 0, col = 0, fila = 0, w = 0, h = 0;
    cab >> palabra >> nivel >> col >> fila >> estado >> w >> h;
    EXPECT_EQ(palabra, "tile");
    niveles.insert(nivel);
    SCOPED_TRACE(linea);
    TDibIG d;
    DString error;
    // Callers need not load the level first, so this also checks that LeeCelda reads a level's
    // table when it needs it.
    const Celda c = r.LeeCelda(static_cast<size_t>(nivel), col, fila, d, error);
    if (estado == "empty") {
      EXPECT_EQ(c, Celda::kVacia);
      EXPECT_TRUE(d.IsEmpty());
      // An empty tile has no pixel lines, so the next line is already another tile's header.
      continue;
    }
    EXPECT_EQ(c, Celda::kCargada) << error.Text();
    EXPECT_EQ(d.GetWidth(), w);
    EXPECT_EQ(d.GetHeight(), h);
    EXPECT_EQ(d.GetBitsPerPixel(), r.bits_pixel);
    int diferentes = 0;
    // A negative height only tells the row order; the lines follow memory rows, so the count is
    // its absolute value.
    for (int y = 0; y < std::abs(h); ++y) {
      std::getline(f, linea);
      std::istringstream px(linea);
      for (int x = 0; x < w; ++x) {
        unsigned v = 0;
        px >> std::hex >> v;
        // The value is taken from the stream even when the tile failed to load, which keeps the
        // file in step with the next header. Differences are counted, so a wrong tile gives one
        // failure and not one for each pixel.
        if (c == Celda::kCargada && Valor(d, x, y) != v) ++diferentes;
      }
    }
    EXPECT_EQ(diferentes, 0);
  }
  return static_cast<int>(niveles.size());
}

TEST_F(Contenedor, CadaVersionProfundidadYTipoDaLosPixelesDelEscritor) {
  struct Caso {
    const char* nombre;
    int version, ancho, alto, bits, paleta;
  };
  // Heights carry the sign the reader must report. A palette has 2, 4, 16 or 256 entries for 1, 2,
  // 4 or 8 bits, and 0 where pixels hold their colour directly; v8_grey8.rmap has 8 bits and no
  // palette.
  const Caso casos[] = {
      {"v4_pal8.rmap", 4, 40, 30, 8, 256},  {"v5_top24.rmap", 5, 40, -30, 24, 0}, {"v6_pal4.rmap", 6, 37, 21, 4, 16},
      {"v7_rgb16.rmap", 7, 33, 18, 16, 0}, {"v8_rgb32.rmap", 8, 20, 20, 32, 0},  {"v8_pal1.rmap", 8, 45, 17, 1, 2},
      {"v8_pal2.rmap", 8, 19, 9, 2, 4},    {"v8_grey8.rmap", 8, 24, 12, 8, 0},   {"top.rmap", 8, 64, -48, 24, 0},
      {"v4_flip.qdem", 4, 30, -20, 16, 0}, {"v4_noflip.rmap", 4, 30, 20, 16, 0},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nombre);
    TContenedorRaster r;
    DString error;
    ASSERT_TRUE(r.Abre(Ruta(k.nombre).c_str(), error)) << error.Text();
    EXPECT_EQ(r.version, k.version);
    EXPECT_EQ(r.ancho, k.ancho);
    EXPECT_EQ(r.alto, k.alto);
    EXPECT_EQ(r.bits_pixel, k.bits);
    EXPECT_EQ(static_cast<int>(r.paleta.size()), k.paleta);
    const std::string esperado = std::string(k.nombre) == "v4_noflip.rmap" ? "v4_flip.qdem" : k.nombre;
    if (std::string(k.nombre) == "v4_noflip.rmap") {
      // The same bytes as a map keep positive heights: compare only the levels.
      EXPECT_FALSE(r.invertido);
      DString e;
      ASSERT_TRUE(r.LeeNivel(1, e)) << e.Text();
      // The same level of v4_flip.qdem has height -10, so the sign comes from how the file is
      // opened and not from its bytes.
      EXPECT_EQ(r.Nivel(1).alto, 10);
      continue;
    }
    // Matching the number of levels catches one the reader left out, which comparing tiles alone
    // would not show.
    EXPECT_EQ(ComparaConEsperado(r, Ruta(esperado + ".expect")), static_cast<int>(r.NumNiveles()));
  }
}

TEST_F(Contenedor, NivelesAusentesConservanSuExponenteYSeLeenAlPedirlos) {
  TContenedorRaster r;
  DString error;
  ASSERT_TRUE(r.Abre(Ruta("v5_top24.rmap").c_str(), error)) << error.Text();
  ASSERT_EQ(r.NumNiveles(), 2u);
  EXPECT_FALSE(r.Nivel(1).Leida());  // nothing read before it is needed
  // The index counts the levels present while the exponent gives the reduction: index 1 holds
  // exponent 2, so its factor is 2 to the 2, or 4, and no level with factor 2 exists in between.
  EXPECT_EQ(r.Nivel(1).exponente, 2);
  EXPECT_EQ(r.Nivel(1).factor, 4.0);
  ASSERT_TRUE(r.LeeNivel(1, error)) << error.Text();
  const NivelContenedor n = r.Nivel(1);
  // 40 / 4 gives 10 columns of pixels; 30 / 4 is 7.5, rounded up to 8, and the negative sign of
  // the full image stays.
  EXPECT_EQ(n.ancho, 10);
  EXPECT_EQ(n.alto, -8);
  EXPECT_EQ(n.columnas, 1);
  EXPECT_EQ(n.filas, 1);
  // Vacia drops what was read of the level, which then has to be read again before its table is of
  // use.
  r.Vacia(1);
  EXPECT_FALSE(r.Nivel(1).Leida());
  // Index 2 equals the number of levels, the first one out of range; it must be refused and not
  // read past the list.
  EXPECT_FALSE(r.LeeNivel(2, error));
  TDibIG d;
  EXPECT_EQ(r.LeeCelda(0, 3, 0, d, error), Celda::kError);  // outside the level's columns
  EXPECT_EQ(r.LeeCelda(0, 0, -1, d, error), Celda::kError);

  // An old elevation file turns every height negative, coarser levels too.
  TContenedorRaster q;
  ASSERT_TRUE(q.Abre(Ruta("v4_flip.qdem").c_str(), error)) << error.Text();
  EXPECT_TRUE(q.invertido);
  ASSERT_TRUE(q.LeeNivel(1, error)) << error.Text();
  EXPECT_EQ(q.Nivel(1).alto, -10);
  // Size alone does not decide this answer: the 30 x 20 model is not small, while the 40 x 30
  // image still open in r is.
  EXPECT_FALSE(q.Es_Pequena());
  EXPECT_TRUE(r.Es_Pequena());
}

TEST_F(Contenedor, ElOrdenDeBytesSeDeshaceSobreLosBytesInflados) {
  // Six inflated bytes of an eight-byte row: only bytes 1 and 4 change places.
  TContenedorRaster r;
  DString error;
  ASSERT_TRUE(r.Abre(Ruta("swap6.rmap").c_str(), error)) << error.Text();
  TDibIG d;
  ASSERT_EQ(r.LeeCelda(0, 0, 0, d, error), Celda::kCargada) << error.Text();
  // The stream holds 10 to 15 in order; with places 1 and 4 exchanged, 11 and 14 trade positions.
  // The last two bytes, which the stream does not reach, must be zero.
  const std::vector<int> esperado = {10, 14, 12, 13, 11, 15, 0, 0};
  EXPECT_EQ(std::vector<int>(d.GetBits(), d.GetBits() + 8), esperado);
}

TEST_F(Contenedor, DatosExtra) {
  // Each case sets either `texto`, the file holding the expected text, or `error`, and leaves the
  // other null.
  struct Caso {
    const char* nombre;
    const char* texto;  // null: fails with `error`
    const char* error;
  };
  const Caso casos[] = {
      {"v4_pal8.rmap", "v4_pal8.rmap.extra", nullptr},
      {"v8_rgb32.rmap", "v8_rgb32.rmap.extra", nullptr},
      {"top.rmap", nullptr, "This image has no exta data section"},
      {"bad_extra_kind.rmap", nullptr, "Error in the extra data section"},
      {"bad_extra_length.rmap", nullptr, "Error in the extra data section"},
      {"bad_extra_offset.rmap", nullptr, "Error in the extra data section"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nombre);
    TContenedorRaster r;
    DString error, texto;
    // Damaged extra data does not stop the file from opening; the fault appears only when
    // Lee_Extra is called.
    ASSERT_TRUE(r.Abre(Ruta(k.nombre).c_str(), error)) << error.Text();
    if (k.texto != nullptr) {
      ASSERT_TRUE(r.Lee_Extra(texto, error)) << error.Text();
      // The string is built up to the first NUL, so this comparison suits only extra data that
      // holds none.
      EXPECT_EQ(std::string(texto.Text()), maptest::Bytes(Ruta(k.texto)));
    } else {
      EXPECT_FALSE(r.Lee_Extra(texto, error));
      EXPECT_STREQ(error.Text(), k.error);
    }
  }
}

// A JPEG decoder that keeps what it was given.
std::string g_jpeg_recibido;
bool JpegDePrueba(const std::uint8_t* data, std::size_t length, TDibIG& out, DString&) {
  // The bytes are copied so that the test can look at them after LeeCelda has returned.
  g_jpeg_recibido.assign(reinterpret_cast<const char*>(data), length);
  return out.Create(16, 16, 24) == 1;
}
bool JpegQueFalla(const std::uint8_t*, std::size_t, TDibIG&, DString& error) {
  // This text has to reach the caller of LeeCelda unchanged.
  error = "Not a JPEG";
  return false;
}

TEST_F(Contenedor, LasCeldasJpegPasanPorElDecodificadorInstalado) {
  TContenedorRaster r;
  DString error;
  ASSERT_TRUE(r.Abre(Ruta("jpeg.rmap").c_str(), error)) << error.Text();
  TDibIG d;
  // This has to come before the first install, as it checks the message given with no decoder
  // present.
  ASSERT_EQ(r.LeeCelda(0, 0, 0, d, error), Celda::kError);
  EXPECT_STREQ(error.Text(), "JPEG tiles cannot be shown: no JPEG decoder is installed");
  InstallJpegTileDecoder(JpegDePrueba);
  EXPECT_EQ(r.LeeCelda(0, 0, 0, d, error), Celda::kCargada) << error.Text();
  EXPECT_EQ(g_jpeg_recibido, std::string("\xff\xd8 not really a JPEG \xff\xd9"));
  EXPECT_EQ(d.GetWidth(), 16);
  InstallJpegTileDecoder(JpegQueFalla);
  EXPECT_EQ(r.LeeCelda(0, 0, 0, d, error), Celda::kError);
  EXPECT_STREQ(error.Text(), "Not a JPEG");
  // d still held the 16 x 16 picture of the read before; a failed read must empty it and not leave
  // the old tile to be shown.
  EXPECT_TRUE(d.IsEmpty());
  // The decoder is set for the whole program and not for one reader, so it is removed here to
  // leave later tests without it.
  InstallJpegTileDecoder(nullptr);
}

TEST_F(Contenedor, FicherosDanadosDanUnTextoDeError) {
  // With kAbre the open itself must fail; with kCelda the file opens and its level 0 reads, and
  // only the tile is refused.
  enum Fase { kAbre, kCelda };
  struct Caso {
    const char* nombre;
    Fase fase;
    const char* texto;  // the error text begins so
  };
  // The case table keeps v9.c_str(), so v9 must outlive the table and stay unchanged after it is
  // built. The fixed text stands in when the language table gives an empty one.
  std::string v9 = LanguageText("ZarerADE", 49).Text();
  if (v9.empty()) v9 = "File version 9 is newer than this program reads";
  // Sizes sit at the limits of the arithmetic: 2147483647 is the largest signed 32-bit value, and
  // 2147483632 is 16 below 2 to the 31, so adding a position of 16 or more overflows 32 bits. The
  // 4000 x 4000 tile is within 4096 a side, which leaves its 73 bytes as the reason to refuse it.
  const Caso casos[] = {
      {"no_such_file.rmap", kAbre, "File Not Found: "},
      {"bad_magic.rmap", kAbre, "Wrong File Header TarvolinRasterImagX"},
      {"bad_short.rmap", kAbre, "Wrong File Header Tarvolin"},
      {"bad_v3.rmap", kAbre, "Old mmap version! 3"},
      {"bad_v9.rmap", kAbre, v9.c_str()},
      {"bad_bits.rmap", kAbre, "Wrong image header"},
      {"bad_tilesize.rmap", kAbre, "Wrong image header"},
      {"bad_palette.rmap", kAbre, "Wrong palette size 300"},
      {"bad_palette_end.rmap", kAbre, "Wrong palette size 200"},
      {"bad_levels.rmap", kAbre, "Wrong level count"},
      {"bad_negative_levels.rmap", kAbre, "Wrong level count -1"},
      {"bad_level_offset.rmap", kAbre, "Wrong level header"},
      {"bad_level_table.rmap", kAbre, "Wrong level header"},
      {"bad_level_side.rmap", kAbre, "Wrong level header at 95: size 9 x 16, 1 x 1 tiles for an image of 16 x 16"},
      {"bad_level_columns.rmap", kAbre, "Wrong level header at 95: size 16 x 16, 2 x 1 tiles for an image of 16 x 16"},
      {"bad_no_level0.rmap", kAbre, "Wrong image: the file holds no full-resolution level"},
      {"bad_sides.rmap", kAbre,
       "Wrong level header at 95: size 16 x 16, 1 x 1 tiles for an image of 2147483647 x 2147483647 in tiles of 1 x 1"},
      {"bad_sides_table.rmap", kAbre,
       "Wrong level header at 95: size 2147483647 x 2147483647, 2147483647 x 2147483647 tiles"},
      {"bad_tile_side.rmap", kAbre, "Wrong image header: tiles 16000 x 16000 pixels, more than 4096 a side"},
      {"bad_tile_offset.rmap", kCelda, "Wrong tile position"},
      {"bad_kind.rmap", kCelda, "Unknown tile kind 5"},
      {"bad_tile_wide.rmap", kCelda, "Wrong tile: size 17 x 16"},
      {"bad_tile_tall.rmap", kCelda, "Wrong tile: size 16 x -17"},
      {"bad_tile_zero.rmap", kCelda, "Wrong tile: size 16 x 0"},
      {"bad_tile_negative_length.rmap", kCelda, "Wrong tile: size 16 x 16, -5 bytes"},
      {"bad_tile_length_end.rmap", kCelda, "Wrong tile: size 16 x 16, 2147483632 bytes"},
      {"bad_tile_ratio.rmap", kCelda, "Wrong tile: size 1 x 1, 301 bytes"},
      {"bad_tile_stream.rmap", kCelda, "Wrong tile: its compressed data is damaged"},
      {"bad_tile_huge.rmap", kCelda, "Wrong tile: 73 bytes cannot fill 4000 x 4000 pixels"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nombre);
    TContenedorRaster r;
    DString error;
    const bool abre = r.Abre(Ruta(k.nombre).c_str(), error);
    if (k.fase == kAbre) {
      EXPECT_FALSE(abre);
      EXPECT_FALSE(r.Abierto());
      // rfind with position 0 can match only at the start, so this is a prefix test: "Wrong image
      // header" also accepts a message that goes on with details.
      EXPECT_EQ(std::string(error.Text()).rfind(k.texto, 0), 0u) << error.Text();
      continue;
    }
    ASSERT_TRUE(abre) << error.Text();
    EXPECT_TRUE(r.LeeNivel(0, error)) << error.Text();
    TDibIG d;
    EXPECT_EQ(r.LeeCelda(0, 0, 0, d, error), Celda::kError);
    EXPECT_TRUE(d.IsEmpty());
    EXPECT_EQ(std::string(error.Text()).rfind(k.texto, 0), 0u) << error.Text();
  }
  // Tiles larger than the image hold the image: their sides are the image's.
  {
    TContenedorRaster r;
    DString error;
    ASSERT_TRUE(r.Abre(Ruta("tall_tiles.rmap").c_str(), error)) << error.Text();
    EXPECT_EQ(r.ancho_celda, 16);
    EXPECT_EQ(r.alto_celda, 16);
    TDibIG d;
    EXPECT_EQ(r.LeeCelda(0, 0, 0, d, error), Celda::kCargada) << error.Text();
    EXPECT_EQ(d.GetWidth(), 16);
  }
  // The base of the damaged files reads, and a second open is refused.
  TContenedorRaster r;
  DString error;
  ASSERT_TRUE(r.Abre(Ruta("base.rmap").c_str(), error)) << error.Text();
  TDibIG d;
  EXPECT_EQ(r.LeeCelda(0, 0, 0, d, error), Celda::kCargada) << error.Text();
  // The refusal must leave the file already open as it was, which the Abierto() check after it
  // confirms.
  EXPECT_FALSE(r.Abre(Ruta("base.rmap").c_str(), error));
  EXPECT_STREQ(error.Text(), "File already opened!");
  EXPECT_TRUE(r.Abierto());
  EXPECT_TRUE(r.solo_lectura);
  // Opened for writing when asked and allowed; closed, it is read-only again.
  r.Cierra();
  // The third argument asks for read-only access and is true when left out, as the earlier open
  // shows.
  ASSERT_TRUE(r.Abre(Ruta("base.rmap").c_str(), error, false)) << error.Text();
  EXPECT_FALSE(r.solo_lectura);
  r.Cierra();
  EXPECT_TRUE(r.solo_lectura);
  EXPECT_FALSE(r.Abierto());
}

// Opens the file and reads all it can: every level, tile and the extra data.
void LeeTodo(const std::string& ruta) {
  // Both success and failure are accepted here; what is required is that the calls return and that
  // a failure leaves a text in `error`.
  TContenedorRaster r;
  DString error, texto;
  if (!r.Abre(ruta.c_str(), error)) {
    EXPECT_FALSE(error.IsEmpty());
    return;
  }
  for (size_t n = 0; n < r.NumNiveles(); ++n) {
    if (!r.LeeNivel(n, error)) {
      EXPECT_FALSE(error.IsEmpty());
      continue;
    }
    const NivelContenedor nivel = r.Nivel(n);
    // A damaged header can claim a huge number of tiles, so at most 64 x 64 of them are tried in a
    // level.
    for (int f = 0; f < nivel.filas && f < 64; ++f)
      for (int c = 0; c < nivel.columnas && c < 64; ++c) {
        TDibIG d;
        if (r.LeeCelda(n, c, f, d, error) == Celda::kError) {
          EXPECT_FALSE(error.IsEmpty());
        }
      }
  }
  // The result is ignored because a file may have no extra data; the call only has to return.
  r.Lee_Extra(texto, error);
}

TEST_F(Contenedor, FicherosCortadosOAlteradosNuncaRompenLaLectura) {
  for (const char* nombre : {"v4_pal8.rmap", "v7_rgb16.rmap", "v4_flip.qdem"}) {
    SCOPED_TRACE(nombre);
    const std::string bytes = maptest::Bytes(Ruta(nombre));
    // The step grows with the length: each length from 0 to 8 is tried, then 10, 12, 14, 16, 19
    // and so on, so cuts are densest in the headers. The full length is never reached, and the
    // prefix on the name keeps the extension, on which the sign of the heights depends.
    for (size_t largo = 0; largo < bytes.size(); largo += 1 + largo / 8)
      LeeTodo(maptest::Escribe(std::string("cut_") + nombre, bytes.substr(0, largo)));
  }
  // Every byte of a small file set to a value that breaks counts and offsets
  // (a large positive or a negative one as it falls in a field).
  const std::string base = maptest::Bytes(Ruta("base.rmap"));
  for (size_t i = 0; i < base.size(); ++i) {
    // A fresh copy each time keeps the damage to a single byte.
    std::string b = base;
    // In a four-byte little-endian field the last byte decides the sign: 0x80 there makes the
    // value negative, 0x7F makes it large and positive.
    b[i] = static_cast<char>(i % 2 ? 0x80 : 0x7F);
    LeeTodo(maptest::Escribe("mutado.rmap", b));
  }
}

TEST_F(Contenedor, VariosHilosLeenCeldasDelMismoFichero) {
  TContenedorRaster r;
  DString error;
  ASSERT_TRUE(r.Abre(Ruta("v8_rgb32.rmap").c_str(), error)) << error.Text();
  std::vector<std::thread> hilos;
  // Each thread writes only its own element, so the counts need no lock.
  std::vector<int> fallos(4, 0);
  for (int h = 0; h < 4; ++h)
    hilos.emplace_back([&r, &fallos, h] {
      for (int i = 0; i < 200; ++i) {
        // Adding h puts the threads on different levels at the same step: at i = 0 they take
        // levels 0, 1, 2 and 0.
        const size_t nivel = static_cast<size_t>((i + h) % 3);
        TDibIG d;
        DString e;
        if (r.LeeCelda(nivel, 0, 0, d, e) != Celda::kCargada && nivel != 0) ++fallos[static_cast<size_t>(h)];
        // At every sixteenth step a level is dropped while other threads may be reading from it,
        // so LeeCelda has to load it again under contention.
        if ((i & 15) == 0) r.Vacia(nivel);
      }
    });
  // All threads must end before `fallos` is read and before r, which they hold by reference, goes
  // away.
  for (auto& t : hilos) t.join();
  EXPECT_EQ(fallos, std::vector<int>(4, 0));
}

// The finest level put together from its tiles, rows in memory order, as a PPM.
std::string NivelComoPpm(TContenedorRaster& r) {
  DString error;
  // The level is loaded first because its size and tile counts, copied just below, set the picture
  // and the loops.
  EXPECT_TRUE(r.LeeNivel(0, error)) << error.Text();
  const NivelContenedor n = r.Nivel(0);
  const int w = n.ancho, h = std::abs(n.alto);
  std::string rgb(static_cast<size_t>(w) * h * 3, '\0');
  for (int f = 0; f < n.filas; ++f)
    for (int c = 0; c < n.columnas; ++c) {
      TDibIG d;
      EXPECT_EQ(r.LeeCelda(0, c, f, d, error), Celda::kCargada) << error.Text();
      for (int y = 0; y < std::abs(d.GetHeight()); ++y)
        for (int x = 0; x < d.GetWidth(); ++x) {
          const TColorIG col = d.GetPixel(x, y);
          // Tile position and place within the tile give the byte offset: with 16 x 16 tiles and a
          // width of 40, pixel (2, 3) of tile (1, 1) is at row 19, column 18, so (19 * 40 + 18) *
          // 3 = 2334.
          const size_t at = (static_cast<size_t>(f * r.alto_celda + y) * w + c * r.ancho_celda + x) * 3;
          // Pixels of a bottom tile that fall below the last row of the image are dropped.
          if (at + 2 >= rgb.size()) continue;
          rgb[at] = static_cast<char>(col.red());
          rgb[at + 1] = static_cast<char>(col.green());
          rgb[at + 2] = static_cast<char>(col.blue());
        }
    }
  return "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n" + rgb;
}

TEST_F(Contenedor, ImageMagickVeLaMismaImagen) {
  REQUIRE_TOOL("compare");
  for (const char* nombre : {"v4_pal8.rmap", "v5_top24.rmap", "v6_pal4.rmap", "v8_rgb32.rmap", "v8_pal1.rmap",
                             "v8_pal2.rmap", "v8_grey8.rmap", "top.rmap"}) {
    SCOPED_TRACE(nombre);
    TContenedorRaster r;
    DString error;
    ASSERT_TRUE(r.Abre(Ruta(nombre).c_str(), error)) << error.Text();
    const std::string salida = maptest::Escribe("leido.ppm", NivelComoPpm(r));
    // The AE metric is the number of pixels that differ. compare prints it on the error stream,
    // hence the redirection into the pipe, and "null:" discards the difference picture.
    const std::string orden = "compare -metric AE " + Ruta(nombre) + ".ppm " + salida + " null: 2>&1";
    FILE* p = popen(orden.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[128] = {};
    const size_t leidos = std::fread(buf, 1, sizeof buf - 1, p);
    pclose(p);
    // The whole output must be "0", so a warning or an error message from the tool fails the test
    // as well.
    EXPECT_EQ(std::string(buf, leidos), "0");
  }
}

}  // namespace
