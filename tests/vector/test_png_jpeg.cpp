// The program's PNG and JPEG raster plug-in, loaded from the build tree's
// plug-in folder: images of every PNG kind and the usual JPEG kinds, made by
// ImageMagick from a real map sheet, decode whole and in zones to the pixels
// ImageMagick decodes from the same files, JPEG zones at every reduction to
// the pixels djpeg (of the same JPEG library) decodes at that reduction;
// large images decode each zone once; calibrated PNG and JPEG maps open.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <zlib.h>

#include "graphics/dib.h"
#include "graphics/dib_format.h"
#include "raster/mapa.h"
#include "raster/visores.h"
#include "tests/common/test_env.h"
#include "tests/common/wait.h"
#include "tests/raster/mapas_util.h"
#include "tests/vector/plugin_util.h"
#include "vector/lista_plugins.h"
#include "vector/visor_plugin_rasters.h"

namespace {

class RasterPlugIn : public plugtest::PlugInsPrograma {
 protected:
  void SetUp() override {
    PlugInsPrograma::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(ListaPlugIns().Hay_PlugIn_PNG());
    REQUIRE_SHARED_TESTDATA();
    if (!testenv::HaveTool("convert")) MISSING_REFERENCE() << "ImageMagick's convert not installed";
    fuente_ = testenv::SharedTestdata() + "mapsoft2/ms2render/o37-122.jpg";
  }

  static std::string Scratch(const std::string& nombre) { return testenv::ScratchDir() + nombre; }

  static std::string Bytes(const std::string& ruta) {
    std::ifstream f(ruta, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
  }

  // Runs convert with the arguments; false when it fails.
  static bool Convert(const std::string& argumentos) {
    return std::system(("convert " + argumentos + " 2>/dev/null").c_str()) == 0;
  }

  // ImageMagick's decode of the file: 8-bit RGB, or RGBA with `alfa`. A
  // 16-bit file is decoded to 16 bits and each sample rounded to the nearest
  // 8-bit value (ImageMagick's own reduction truncates).
  static std::string Referencia(const std::string& fichero, bool alfa, bool dieciseis = false) {
    const std::string salida = Scratch("ref.raw");
    EXPECT_TRUE(Convert("'" + fichero + "' -endian MSB -depth " + (dieciseis ? "16 " : "8 ") + (alfa ? "rgba:" : "rgb:") +
                        "'" + salida + "'"));
    const std::string bytes = Bytes(salida);
    if (!dieciseis) return bytes;
    std::string out;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
      const int v = static_cast<unsigned char>(bytes[i]) * 256 + static_cast<unsigned char>(bytes[i + 1]);
      out += static_cast<char>((v * 2 + 257) / 514);
    }
    return out;
  }

  // The same from our bitmap, row by row from the top.
  static std::string Pixeles(const TDibIG& imagen, bool alfa) {
    std::string out;
    const int w = imagen.GetWidth(), h = std::abs(imagen.GetHeight());
    for (int y = 0; y < h; ++y) {
      const int fila = imagen.IsTopDown() ? y : h - 1 - y;
      for (int x = 0; x < w; ++x) {
        const TColorIG c = imagen.GetPixel(x, fila);
        out += static_cast<char>(c.red());
        out += static_cast<char>(c.green());
        out += static_cast<char>(c.blue());
        if (alfa) out += static_cast<char>(imagen.GetBits()[int64_t(imagen.GetRowBytes()) * fila + x * 4 + 3]);
      }
    }
    return out;
  }

  // The rectangle (x, y, w, h) of a top-down RGB(A) byte image of width `ancho`.
  static std::string Recorte(const std::string& todo, int ancho, int bpp, int x, int y, int w, int h) {
    std::string out;
    for (int f = y; f < y + h; ++f) out += todo.substr((size_t(f) * ancho + x) * bpp, size_t(w) * bpp);
    return out;
  }

  // The zone `fuente` read at w x h through the plug-in's reader, its size checked.
  static void LeeZona(TVisorPlugInRasters& lector, const RectI& fuente, int w, int h, TDibIG& zona) {
    TParamsLeeRaster params;
    params.target = &zona;
    ASSERT_TRUE(lector.ReadRegion(fuente, RectI(0, 0, w, h), params)) << lector.ReadError().Text();
    ASSERT_EQ(zona.GetWidth(), w);
    ASSERT_EQ(std::abs(zona.GetHeight()), h);
  }

  // Differing bytes of two byte images, as ImageMagick's AE counts them.
  static int Diferentes(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return -1;
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
  }

  std::string fuente_;
};

struct Caso {
  const char* nombre;
  const char* argumentos;  // convert's arguments from the source crop
  int bits;                // depth the plug-in delivers
  bool alfa;
  bool dieciseis = false;  // 16-bit samples
};

const Caso kCasos[] = {
    {"rgb.png", "PNG24:", 24, false},
    {"rgba.png", "-alpha set -channel A -fx 'i/w' +channel PNG32:", 32, true},
    {"grey.png", "-colorspace Gray -depth 8 PNG:", 8, false},
    {"grey16.png", "-colorspace Gray -depth 16 PNG:", 8, false, true},
    {"grey_alpha.png", "-colorspace Gray -alpha set -channel A -fx 'j/h' +channel -type GrayscaleAlpha PNG:", 32, true},
    {"mono.png", "-monochrome PNG:", 8, false},
    {"rgb16.png", "-depth 16 PNG48:", 24, false, true},
    {"rgba16.png", "-alpha set -channel A -fx 'i/w' +channel -depth 16 PNG64:", 32, true, true},
    {"palette.png", "-colors 200 PNG8:", 8, false},
    {"palette4.png", "-colors 12 -depth 4 PNG8:", 8, false},
    {"interlaced.png", "-interlace PNG PNG24:", 24, false},
    {"baseline420.jpg", "-quality 85 -sampling-factor 2x2 JPEG:", 24, false},
    {"baseline444.jpg", "-quality 92 -sampling-factor 1x1 JPEG:", 24, false},
    {"baseline422.jpg", "-quality 88 -sampling-factor 2x1 JPEG:", 24, false},
    {"progressive.jpg", "-quality 80 -interlace JPEG JPEG:", 24, false},
    {"grey.jpg", "-colorspace Gray -quality 90 JPEG:", 8, false},
};

// Whole images and zones at full size equal ImageMagick's decode exactly.
TEST_F(RasterPlugIn, DecodesLikeImageMagick) {
  // An odd-sized crop of the real sheet, so rows and blocks do not line up.
  const std::string recorte = Scratch("crop.ppm");
  ASSERT_TRUE(Convert("'" + fuente_ + "' -crop 301x203+217+333 +repage '" + recorte + "'"));
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.nombre);
    const std::string fichero = Scratch(c.nombre);
    ASSERT_TRUE(Convert("'" + recorte + "' " + c.argumentos + "'" + fichero + "'"));
    const std::string referencia = Referencia(fichero, c.alfa, c.dieciseis);
    const int bpp = c.alfa ? 4 : 3;

    TDibIGformat imagen;
    DString error;
    ASSERT_TRUE(imagen.Open(fichero.c_str(), error)) << error.Text();
    EXPECT_FALSE(imagen.HasReader()) << "read whole";
    ASSERT_EQ(imagen.GetWidth(), 301);
    ASSERT_EQ(std::abs(imagen.GetHeight()), 203);
    EXPECT_EQ(imagen.GetBitsPerPixel(), c.bits);
    EXPECT_EQ(Diferentes(Pixeles(imagen, c.alfa), referencia), 0);

    // Zones at full size, one touching the right and bottom edges.
    TVisorPlugInRasters lector;
    ASSERT_TRUE(lector.Open(fichero.c_str(), error, 1)) << error.Text();
    for (const RectI& z : {RectI(37, 21, 138, 98), RectI(250, 150, 301, 203), RectI(0, 0, 16, 9)}) {
      TDibIG zona;
      TParamsLeeRaster params;
      params.target = &zona;
      ASSERT_TRUE(lector.ReadRegion(z, RectI(0, 0, z.Width(), z.Height()), params)) << lector.ReadError().Text();
      ASSERT_EQ(zona.GetWidth(), z.Width());
      EXPECT_EQ(Diferentes(Pixeles(zona, c.alfa), Recorte(referencia, 301, bpp, z.left, z.top, z.Width(), z.Height())),
                0)
          << "zone " << z.left << "," << z.top;
    }
  }
}

// Reduced zones: a PNG zone takes the zone's pixel each output pixel stands
// for; a JPEG zone comes from the decoder's own reduction, which averages the
// block each output pixel stands for.
TEST_F(RasterPlugIn, ReducedZonesSampleTheZone) {
  for (const char* nombre : {"reduced.png", "reduced.jpg"}) {
    SCOPED_TRACE(nombre);
    const bool png = std::string(nombre).ends_with(".png");
    const std::string fichero = Scratch(nombre);
    ASSERT_TRUE(Convert("'" + fuente_ + "' -quality 95 -sampling-factor 1x1 '" + fichero + "'"));
    const std::string referencia = Referencia(fichero, false);
    TVisorPlugInRasters lector;
    DString error;
    ASSERT_TRUE(lector.Open(fichero.c_str(), error, 1)) << error.Text();
    ASSERT_EQ(lector.width, 788);
    const RectI z(96, 200, 736, 920);  // 640 x 720 into 80 x 90: one eighth
    TDibIG zona;
    TParamsLeeRaster params;
    params.target = &zona;
    ASSERT_TRUE(lector.ReadRegion(z, RectI(0, 0, 80, 90), params)) << lector.ReadError().Text();
    ASSERT_EQ(zona.GetWidth(), 80);
    ASSERT_EQ(std::abs(zona.GetHeight()), 90);
    const std::string nuestro = Pixeles(zona, false);
    const auto ref = [&](int x, int y, int k) {
      return static_cast<unsigned char>(referencia[(size_t(y) * 788 + x) * 3 + k]);
    };
    double suma = 0;
    int exactos = 0;
    for (int y = 0; y < 90; ++y)
      for (int x = 0; x < 80; ++x)
        for (int k = 0; k < 3; ++k) {
          const int a = static_cast<unsigned char>(nuestro[(size_t(y) * 80 + x) * 3 + k]);
          double b = ref(96 + x * 8, 200 + y * 8, k);
          if (!png) {
            b = 0;
            for (int j = 0; j < 8; ++j)
              for (int i = 0; i < 8; ++i) b += ref(96 + x * 8 + i, 200 + y * 8 + j, k);
            b /= 64;
          }
          suma += std::abs(a - b);
          exactos += a == b;
        }
    if (png) {
      EXPECT_EQ(exactos, 80 * 90 * 3);
    } else {
      EXPECT_LT(suma / (80 * 90 * 3), 3.0);
    }
  }
}

// djpeg's decode of a JPEG file reduced by 1/`escala`, as top-down RGB bytes
// with its width and height; empty when djpeg fails. The plug-in asks the
// library for its defaults (accurate integer DCT, smooth upsampling), which
// are djpeg's; the options are written out so that a change of either shows.
struct Pnm {
  std::string rgb;
  int ancho = 0, alto = 0;
};

Pnm Djpeg(const std::string& fichero, int escala, const std::string& salida) {
  Pnm p;
  const std::string orden = "djpeg -dct int -pnm -scale 1/" + std::to_string(escala) + " -outfile '" + salida + "' '" +
                            fichero + "' 2>/dev/null";
  if (std::system(orden.c_str()) != 0) return p;
  std::ifstream f(salida, std::ios::binary);
  std::string magia;
  int maximo = 0;
  f >> magia >> p.ancho >> p.alto >> maximo;
  f.get();
  if ((magia != "P6" && magia != "P5") || maximo != 255 || p.ancho < 1 || p.alto < 1) return {};
  // Read at once: the large images' decodes take tens of megabytes.
  const size_t muestras = size_t(p.ancho) * size_t(p.alto) * (magia == "P6" ? 3 : 1);
  std::string datos(muestras, '\0');
  if (!f.read(datos.data(), static_cast<std::streamsize>(muestras)) || f.peek() != EOF) return {};
  if (magia == "P6") {
    p.rgb = std::move(datos);
  } else {
    p.rgb.resize(muestras * 3);
    for (size_t i = 0; i < muestras; ++i) p.rgb[i * 3] = p.rgb[i * 3 + 1] = p.rgb[i * 3 + 2] = datos[i];
  }
  return p;
}

// JPEG zones reduced by the decoder's own 1/2, 1/4 and 1/8 come out as
// djpeg's decode at that reduction, byte for byte; at full size too. The
// whole sheet (788 x 933: neither side a whole number of blocks) is read as
// one zone, with zones inside, on both edges and on odd rows.
TEST_F(RasterPlugIn, JpegZonesEqualDjpegAtEveryScale) {
  if (!testenv::HaveTool("djpeg")) MISSING_REFERENCE() << "djpeg (libjpeg-turbo-progs) not installed";
  for (const Caso& c : kCasos) {
    if (!std::string(c.nombre).ends_with(".jpg")) continue;
    SCOPED_TRACE(c.nombre);
    const std::string fichero = Scratch(std::string("sheet_") + c.nombre);
    ASSERT_TRUE(Convert("'" + fuente_ + "' " + c.argumentos + "'" + fichero + "'"));
    TVisorPlugInRasters lector;
    DString error;
    ASSERT_TRUE(lector.Open(fichero.c_str(), error, 1)) << error.Text();
    ASSERT_EQ(lector.width, 788);
    ASSERT_EQ(lector.height, -933) << "rows count from the top";
    for (const int escala : {1, 2, 4, 8}) {
      SCOPED_TRACE("1/" + std::to_string(escala));
      const Pnm ref = Djpeg(fichero, escala, Scratch("djpeg.pnm"));
      ASSERT_EQ(ref.ancho, (788 + escala - 1) / escala);
      ASSERT_EQ(ref.alto, (933 + escala - 1) / escala);
      // Zones of whole reduced pixels; (x, y) of the first in djpeg's image.
      // The whole image leaves out djpeg's last partial column and row.
      struct Zona {
        RectI fuente;
        int x, y;
      };
      const int e = escala;
      const Zona zonas[] = {
          {RectI(0, 0, 788 / e * e, 933 / e * e), 0, 0},
          {RectI(8 * e, 5 * e, 8 * e + 40 * e, 5 * e + 33 * e), 8, 5},
          {RectI(104, 501, 104 + 37 * e, 501 + 21 * e), 104 / e, 501 / e},
          {RectI(788 - 24 * e, 933 - 17 * e, 788, 933), (788 - 24 * e) / e, (933 - 17 * e) / e},
      };
      for (const Zona& z : zonas) {
        SCOPED_TRACE("zone " + std::to_string(z.fuente.left) + "," + std::to_string(z.fuente.top));
        const int w = z.fuente.Width() / e, h = z.fuente.Height() / e;
        TDibIG zona;
        ASSERT_NO_FATAL_FAILURE(LeeZona(lector, z.fuente, w, h, zona));
        EXPECT_EQ(zona.GetBitsPerPixel(), c.bits);
        EXPECT_EQ(Diferentes(Pixeles(zona, false), Recorte(ref.rgb, ref.ancho, 3, z.x, z.y, w, h)), 0);
      }
    }
  }
}

// JPEG tiles of tiled files are decoded from memory, as the same bytes are
// from a file.
TEST_F(RasterPlugIn, JpegFromMemory) {
  for (const char* argumentos : {"-quality 85 -sampling-factor 2x2", "-colorspace Gray", "-interlace JPEG"}) {
    SCOPED_TRACE(argumentos);
    const std::string fichero = Scratch("tile.jpg");
    ASSERT_TRUE(Convert("'" + fuente_ + "' -crop 256x256+300+400 +repage " + argumentos + " '" + fichero + "'"));
    const std::string bytes = Bytes(fichero);
    TDibIG tesela;
    DString error;
    ASSERT_TRUE(ListaPlugIns().Abre_Jpeg_Memoria(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), tesela,
                                                 error))
        << error.Text();
    ASSERT_EQ(tesela.GetWidth(), 256);
    EXPECT_EQ(Diferentes(Pixeles(tesela, false), Referencia(fichero, false)), 0);
  }
  const std::string roto = "\xff\xd8\xff\xe0 not really a JPEG";
  TDibIG tesela;
  DString error;
  EXPECT_FALSE(ListaPlugIns().Abre_Jpeg_Memoria(reinterpret_cast<const uint8_t*>(roto.data()), roto.size(), tesela,
                                                error));
  EXPECT_NE(error.FindText("JPEG error"), -1) << error.Text();
}

TEST_F(RasterPlugIn, BadFilesFailWithAText) {
  const std::string cortado = Scratch("cut.png");
  ASSERT_TRUE(Convert("'" + fuente_ + "' PNG24:'" + cortado + "'"));
  const std::string bytes = Bytes(cortado);
  std::ofstream(cortado, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  const std::string falso = Scratch("fake.jpg");
  std::ofstream(falso) << "GIF89a this is not a JPEG";
  TDibIGformat imagen;
  DString error;
  EXPECT_FALSE(imagen.Open(cortado.c_str(), error));
  EXPECT_NE(error.FindText("PNG error"), -1) << error.Text();
  EXPECT_TRUE(imagen.IsEmpty());
  EXPECT_FALSE(imagen.Open(falso.c_str(), error));
  EXPECT_STREQ(error.Text(), "Not a PNG or JPEG image");
  EXPECT_FALSE(imagen.Open(Scratch("missing.png").c_str(), error));
}

// Damaged image data in a PNG is an error with a text, never a crash nor a
// picture: flipped bytes early in the data and near the end of the last chunk,
// the stream's closing checksum flipped (the chunk's CRC catches it, which
// libpng checks while the stream's checksum goes unchecked), and a zlib stream
// that breaks, its chunk's CRC made right again.
TEST_F(RasterPlugIn, DamagedPngImageDataFailsWithAText) {
  const std::string sano = Scratch("sound.png");
  ASSERT_TRUE(Convert("'" + fuente_ + "' -crop 300x200+0+0 +repage PNG24:'" + sano + "'"));
  const std::string bytes = Bytes(sano);
  // Where each IDAT chunk's data starts, and its length.
  std::vector<std::pair<size_t, size_t>> idat;
  for (size_t p = 8; p + 12 <= bytes.size();) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data() + p);
    const size_t n = (size_t(b[0]) << 24) | (size_t(b[1]) << 16) | (size_t(b[2]) << 8) | b[3];
    if (bytes.compare(p + 4, 4, "IDAT") == 0) idat.emplace_back(p + 8, n);
    p += 12 + n;
  }
  ASSERT_GE(idat.size(), 2u) << "the image's data should take several chunks";
  const struct {
    size_t chunk;       // of the IDAT chunks
    long offset;        // in its data, from the end when negative
    int valor;          // the byte written, or -1 to flip every bit
    bool crc_rehecho;   // the chunk's CRC computed again over the damage
    const char* texto;  // in the error
  } casos[] = {
      {1, 1000, -1, false, "PNG error"},
      {idat.size() - 1, -100, -1, false, "PNG error"},
      {idat.size() - 1, -1, -1, false, "CRC error"},
      {0, 2, 0x07, true, "invalid block type"},  // the first block's type is the reserved one
  };
  for (const auto& c : casos) {
    const auto [inicio, n] = idat[c.chunk];
    std::string danyado = bytes;
    const size_t en = inicio + (c.offset < 0 ? n - size_t(-c.offset) : size_t(c.offset));
    danyado[en] = c.valor < 0 ? char(~danyado[en]) : char(c.valor);
    if (c.crc_rehecho) {
      const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(danyado.data() + inicio - 4), uInt(n + 4));
      for (int i = 0; i < 4; ++i) danyado[inicio + n + size_t(i)] = char((crc >> (24 - 8 * i)) & 0xFF);
    }
    const std::string ruta = Scratch("damaged.png");
    std::ofstream(ruta, std::ios::binary) << danyado;
    TDibIGformat imagen;
    DString error;
    EXPECT_FALSE(imagen.Open(ruta.c_str(), error)) << c.texto;
    EXPECT_NE(error.FindText(c.texto), -1) << error.Text();
    EXPECT_TRUE(imagen.IsEmpty());
  }
}

// An image too large to be read whole opens through the tile cache: what the
// cache puts together from the plug-in's tiles, at full size, is ImageMagick's
// decode (in the 5, 6 and 5 bits a colour keeps in the cache's target), on
// tile borders and at the image's last row and column too.
TEST_F(RasterPlugIn, LargeImagesOpenThroughTheTileCache) {
  InstalaVisoresRaster();
  const std::string grande = Scratch("large.ppm");
  ASSERT_TRUE(Convert("'" + fuente_ + "' -scale 4160x4128! -depth 8 '" + grande + "'"));
  for (const char* nombre : {"large.png", "large.jpg"}) {
    SCOPED_TRACE(nombre);
    const bool png = std::string(nombre).ends_with(".png");
    const std::string fichero = Scratch(nombre);
    ASSERT_TRUE(Convert("'" + grande + "' -quality 92 -sampling-factor 1x1 -define png:compression-level=1 '" +
                        fichero + "'"));
    // The PNG holds the picture ImageMagick wrote, so its source is the reference.
    std::string todo = png ? Bytes(grande) : Referencia(fichero, false);
    if (png) todo.erase(0, std::string("P6\n4160 4128\n255\n").size());
    ASSERT_EQ(todo.size(), size_t(4160) * 4128 * 3);
    TDibIGformat imagen;
    DString error;
    ASSERT_TRUE(imagen.Open(fichero.c_str(), error)) << error.Text();
    ASSERT_TRUE(imagen.HasReader()) << "read through tiles";
    ASSERT_EQ(imagen.GetWidth(), 4160);
    ASSERT_EQ(std::abs(imagen.GetHeight()), 4128);
    for (const RectI& z : {RectI(0, 0, 300, 200), RectI(400, 480, 700, 560), RectI(3900, 100, 4160, 300),
                          RectI(100, 4000, 300, 4128)}) {
      SCOPED_TRACE("zone " + std::to_string(z.left) + "," + std::to_string(z.top));
      const std::string referencia = Recorte(todo, 4160, 3, z.left, z.top, z.Width(), z.Height());
      TDibIG zona;
      TParamsLeeRaster params;
      params.target = &zona;
      params.multithread = false;
      RectI fuente = z;
      ASSERT_EQ(imagen.ReadRegion(RectI(0, 0, z.Width(), z.Height()), fuente, &params), 1) << params.text.Text();
      ASSERT_EQ(zona.GetWidth(), z.Width());
      ASSERT_EQ(std::abs(zona.GetHeight()), z.Height());
      const std::string nuestro = Pixeles(zona, false);
      ASSERT_EQ(nuestro.size(), referencia.size());
      int diferentes = 0;
      for (size_t i = 0; i < nuestro.size(); ++i) {
        const int bits = i % 3 == 1 ? 2 : 3;
        diferentes += (static_cast<unsigned char>(nuestro[i]) >> bits) != (static_cast<unsigned char>(referencia[i]) >> bits);
      }
      EXPECT_EQ(diferentes, 0);
    }
  }
}

// A large image keeps what was decoded, as zooming over it asks for the same
// zones again: each JPEG zone at reductions 1, 2 and 4 is decoded from the
// file once, every zone reduced 8 times or more is sampled from one decode of
// the whole image at 1/8, and reading them all again decodes nothing. Each
// read, first or again, is djpeg's decode at the decoder's reduction (beyond
// 8 sampled from djpeg's 1/8), byte for byte: zones at the top, in the middle
// (decoded from their own rows of the file through the scan's index) and on
// the bottom edge, whose last row of blocks is cut short; colour JPEGs with
// chroma at half resolution (smoothed across the rows a zone starts and ends
// on) and with optimized tables, and a grey one (its blocks not in groups).
// A PNG zone read again is read from what was kept, the same pixels.
TEST_F(RasterPlugIn, LargeImagesDecodeEachZoneOnce) {
  if (!testenv::HaveTool("djpeg")) MISSING_REFERENCE() << "djpeg (libjpeg-turbo-progs) not installed";
  constexpr int kAncho = 4160, kAlto = 4131;
  const std::string escala = " -scale " + std::to_string(kAncho) + "x" + std::to_string(kAlto) + "! ";
  const std::string color = Scratch("kept.jpg"), gris = Scratch("kept_grey.jpg"), png = Scratch("kept.png");
  ASSERT_TRUE(Convert("'" + fuente_ + "'" + escala + "-quality 85 -sampling-factor 2x2 "
                      "-define jpeg:optimize-coding=true '" + color + "'"));
  ASSERT_TRUE(Convert("'" + fuente_ + "'" + escala + "-colorspace Gray -quality 90 '" + gris + "'"));
  ASSERT_TRUE(Convert("'" + color + "' -define png:compression-level=1 PNG24:'" + png + "'"));
  struct Zona {
    int reduccion;  // of the zone; the decoder's is at most 8
    RectI fuente;
  };
  std::vector<Zona> zonas;
  for (const int e : {1, 2, 4, 8}) zonas.push_back({e, RectI(16 * e, 8 * e, 16 * e + 480 * e, 8 * e + 480 * e)});
  for (const int e : {1, 2, 4})
    zonas.push_back({e, RectI(1000, 2000 + 3 * e, 1000 + 480 * e, 2000 + 3 * e + 200 * e)});
  for (const int e : {1, 2, 4, 8, 16}) zonas.push_back({e, RectI(kAncho - 40 * e, kAlto - 24 * e, kAncho, kAlto)});
  zonas.push_back({16, RectI(0, 0, kAncho, kAlto)});
  const std::string decodificado = Referencia(png, false);

  for (const std::string& fichero : {color, gris, png}) {
    SCOPED_TRACE(fichero);
    const bool es_jpeg = fichero != png;
    std::map<int, Pnm> djpeg;
    if (es_jpeg)
      for (const int e : {1, 2, 4, 8}) djpeg[e] = Djpeg(fichero, e, Scratch("kept.pnm"));
    TVisorPlugInRasters lector;
    DString error;
    ASSERT_TRUE(lector.Open(fichero.c_str(), error, 1)) << error.Text();
    ASSERT_FALSE(lector.Es_Pequena());
    const long long antes = plugtest::DecodificacionesRaster();
    ASSERT_GE(antes, 0) << "the plug-in's count of decodes";
    for (const int vez : {1, 2}) {
      for (const Zona& z : zonas) {
        if (!es_jpeg && z.reduccion > 1) continue;
        SCOPED_TRACE("read " + std::to_string(vez) + ", 1/" + std::to_string(z.reduccion) + " at " +
                     std::to_string(z.fuente.left) + "," + std::to_string(z.fuente.top));
        const int w = z.fuente.Width() / z.reduccion, h = z.fuente.Height() / z.reduccion;
        TDibIG zona;
        ASSERT_NO_FATAL_FAILURE(LeeZona(lector, z.fuente, w, h, zona));
        std::string esperado;
        if (es_jpeg) {
          const int s = std::min(z.reduccion, 8);
          const Pnm& ref = djpeg[s];
          for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
              esperado += ref.rgb.substr((size_t((z.fuente.top + y * z.reduccion) / s) * size_t(ref.ancho) +
                                          size_t((z.fuente.left + x * z.reduccion) / s)) * 3,
                                         3);
        } else {
          esperado = Recorte(decodificado, kAncho, 3, z.fuente.left, z.fuente.top, w, h);
        }
        EXPECT_EQ(Diferentes(Pixeles(zona, false), esperado), 0);
      }
      // JPEG: three zones at each of 1, 2 and 4, and the overview; PNG: three zones.
      EXPECT_EQ(plugtest::DecodificacionesRaster() - antes, es_jpeg ? 10 : 3);
    }
    if (!es_jpeg) continue;
    // Through the tile cache at 1/8, the tiles on the right and bottom edges
    // (4096 pixels a side, cut at the border to 64 and 35 pixels) are delivered at
    // 1/8 like the others: from the overview, one decode in all, the picture
    // djpeg's at 1/8 (in the 5, 6 and 5 bits of a colour the tiles keep).
    InstalaVisoresRaster();
    TDibIGformat mapa;
    ASSERT_TRUE(mapa.Open(fichero.c_str(), error)) << error.Text();
    ASSERT_TRUE(mapa.HasReader()) << "read through tiles";
    const long long cuenta = plugtest::DecodificacionesRaster();
    const Pnm& octavo = djpeg[8];
    TDibIG entera;
    TParamsLeeRaster params;
    params.target = &entera;
    params.multithread = false;
    // Whole rows of blocks: djpeg's last row (of 3 image rows) is left out.
    RectI fuente(0, 0, kAncho, kAlto / 8 * 8);
    ASSERT_EQ(mapa.ReadRegion(RectI(0, 0, kAncho / 8, kAlto / 8), fuente, &params), 1) << params.text.Text();
    EXPECT_EQ(plugtest::DecodificacionesRaster() - cuenta, 1);
    ASSERT_EQ(entera.GetWidth(), octavo.ancho);
    ASSERT_EQ(std::abs(entera.GetHeight()), octavo.alto - 1);
    const std::string nuestro = Pixeles(entera, false);
    int diferentes = 0;
    for (size_t i = 0; i < nuestro.size(); ++i) {
      const int bits = i % 3 == 1 ? 2 : 3;
      diferentes +=
          (static_cast<unsigned char>(nuestro[i]) >> bits) != (static_cast<unsigned char>(octavo.rgb[i]) >> bits);
    }
    EXPECT_EQ(diferentes, 0);
  }
}

// A zone of a large JPEG decoded from its own stretches of the rows is
// djpeg's decode of the whole image at the same reduction, byte for byte:
// zones whose margins begin or end on the first or last column of a stretch
// (the rows are cut in stretches of 264 columns with blocks unpaired across,
// 272 with them paired at this width), one a column off each, zones on the
// top rows, on the right edge (a last unit of blocks cut short) and the
// bottom edge, and one the image's whole width; colour with chroma at half
// resolution across (4:2:2), both ways (with optimized tables) and at full,
// at a quarter across and half down (4x2) and the other way round (2x4), whose
// reduced decodes libjpeg-turbo's own crop gets wrong, and grey. A progressive JPEG and one with restart markers, whose scans are
// not indexed, give djpeg's pixels too (on the bottom right and top edges).
// A large zone, decoded as two bands at once, has no seam between them.
TEST_F(RasterPlugIn, ZonesOfAWideJpegEqualDjpegAtTheEdgesOfTheirStretches) {
  if (!testenv::HaveTool("djpeg") || !testenv::HaveTool("cjpeg"))
    MISSING_REFERENCE() << "djpeg and cjpeg (libjpeg-turbo-progs) not installed";
  constexpr int kAncho = 8200, kAlto = 2100;  // above 4096 x 4096 pixels
  const std::string ppm = Scratch("wide.ppm");
  ASSERT_TRUE(Convert("'" + fuente_ + "' -scale " + std::to_string(kAncho) + "x" + std::to_string(kAlto) + "! '" +
                      ppm + "'"));
  struct Fichero {
    const char* nombre;
    std::string orden;  // makes the file from the PPM
    bool indexado = true;
  };
  const auto convert = [&ppm](const std::string& argumentos, const std::string& salida) {
    return "convert '" + ppm + "' " + argumentos + " '" + salida + "' 2>/dev/null";
  };
  const Fichero ficheros[] = {
      {"wide420.jpg",
       convert("-quality 85 -sampling-factor 2x2 -define jpeg:optimize-coding=true", Scratch("wide420.jpg"))},
      {"wide422.jpg", convert("-quality 88 -sampling-factor 2x1", Scratch("wide422.jpg"))},
      {"wide444.jpg", convert("-quality 92 -sampling-factor 1x1", Scratch("wide444.jpg"))},
      {"wide_grey.jpg", convert("-colorspace Gray -quality 90", Scratch("wide_grey.jpg"))},
      {"wide42.jpg", "cjpeg -quality 85 -sample 4x2 -outfile '" + Scratch("wide42.jpg") + "' '" + ppm + "'"},
      {"wide24.jpg", "cjpeg -quality 85 -sample 2x4 -outfile '" + Scratch("wide24.jpg") + "' '" + ppm + "'"},
      {"wide_progressive.jpg", convert("-quality 80 -interlace JPEG", Scratch("wide_progressive.jpg")), false},
      {"wide_restart.jpg",
       "cjpeg -quality 85 -restart 20B -outfile '" + Scratch("wide_restart.jpg") + "' '" + ppm + "'", false},
  };
  for (const Fichero& f : ficheros) {
    SCOPED_TRACE(f.nombre);
    const std::string fichero = Scratch(f.nombre);
    ASSERT_EQ(std::system(f.orden.c_str()), 0);
    TVisorPlugInRasters lector;
    DString error;
    ASSERT_TRUE(lector.Open(fichero.c_str(), error, 1)) << error.Text();
    ASSERT_FALSE(lector.Es_Pequena());
    for (const int e : {1, 2, 4}) {
      SCOPED_TRACE("1/" + std::to_string(e));
      const Pnm ref = Djpeg(fichero, e, Scratch("wide.pnm"));
      ASSERT_EQ(ref.ancho, (kAncho + e - 1) / e);
      std::vector<RectI> zonas = {
          RectI(kAncho / e * e - 48 * e, kAlto / e * e - 40 * e, kAncho / e * e, kAlto / e * e),
          RectI(4000, 8, 4000 + 64 * e, 8 + 40 * e),
      };
      for (const int tramo : {264, 272}) {
        const int margen = 16 * e;  // the columns decoded beyond a zone, at its reduction
        for (const int fuera : {0, e}) {
          zonas.emplace_back(3 * tramo + margen - fuera, 520, 3 * tramo + margen - fuera + 40 * e, 520 + 24 * e);
          zonas.emplace_back(6 * tramo - margen + fuera - 40 * e, 1000, 6 * tramo - margen + fuera, 1000 + 24 * e);
        }
      }
      zonas.emplace_back(0, 1200, kAncho / e * e, 1200 + 8 * e);
      zonas.emplace_back(5003 / e * e, 1501 / e * e, 5403 / e * e, 1701 / e * e);
      zonas.emplace_back(0, 1600, 40 * e, 1600 + 24 * e);
      // Large enough to be decoded as two bands at once: the seam between them.
      zonas.emplace_back(2000, 333, 2000 + 2048 / e * e, 333 + 1100 / e * e);
      if (!f.indexado) zonas.resize(2);
      for (const RectI& z : zonas) {
        SCOPED_TRACE("zone " + std::to_string(z.left) + "," + std::to_string(z.top) + " to " +
                     std::to_string(z.right) + "," + std::to_string(z.bottom));
        const int w = z.Width() / e, h = z.Height() / e;
        TDibIG zona;
        ASSERT_NO_FATAL_FAILURE(LeeZona(lector, z, w, h, zona));
        EXPECT_EQ(Diferentes(Pixeles(zona, false), Recorte(ref.rgb, ref.ancho, 3, z.left / e, z.top / e, w, h)), 0);
      }
    }
  }
}

// The bytes this process has read from files so far (the kernel's count).
long long BytesLeidos() {
  std::ifstream io("/proc/self/io");
  std::string clave;
  long long valor = 0;
  while (io >> clave >> valor)
    if (clave == "rchar:") return valor;
  return -1;
}

// A zone deep in a large JPEG is decoded from its own part of the file: once
// the scan is indexed down to its rows (by a first zone on them), a zone at
// full size near the bottom reads a small share of the file, not every row
// above it, nor the whole width of its rows.
TEST_F(RasterPlugIn, AZoneDeepInALargeJpegReadsItsOwnRows) {
  const std::string jpeg = Scratch("deep.jpg");
  ASSERT_TRUE(Convert("'" + fuente_ + "' -scale 4160x4128! -quality 85 -sampling-factor 2x2 '" + jpeg + "'"));
  const auto tamano = static_cast<long long>(Bytes(jpeg).size());
  TVisorPlugInRasters lector;
  DString error;
  ASSERT_TRUE(lector.Open(jpeg.c_str(), error, 1)) << error.Text();
  ASSERT_FALSE(lector.Es_Pequena());
  TDibIG zona;
  ASSERT_NO_FATAL_FAILURE(LeeZona(lector, RectI(512, 3584, 1024, 4096), 512, 512, zona));
  const long long antes = BytesLeidos();
  ASSERT_GE(antes, 0) << "/proc/self/io";
  ASSERT_NO_FATAL_FAILURE(LeeZona(lector, RectI(2048, 3584, 2560, 4096), 512, 512, zona));
  // The zone's 512 rows and a row of blocks either side, 544 of 4128 rows; of
  // them the stretches that hold its 512 columns and a margin either side,
  // 1024 of 4160 columns at most.
  EXPECT_LT(BytesLeidos() - antes, tamano / 25) << "of " << tamano << " bytes";
}

// The threads of this process.
long Hilos() {
  return static_cast<long>(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                         std::filesystem::directory_iterator()));
}

// A large JPEG shown whole (its zone sampled from the overview) has its scan
// indexed on to the end while the user looks at it, by a thread of the image's
// own: the file is read once more in the background, and a zone at full size
// deep in the image then reads only its own rows, djpeg's pixels. An image
// closed while that thread indexes closes at once.
TEST_F(RasterPlugIn, ALargeJpegShownWholeIsIndexedWhileTheUserLooks) {
  if (!testenv::HaveTool("djpeg")) MISSING_REFERENCE() << "djpeg (libjpeg-turbo-progs) not installed";
  const std::string jpeg = Scratch("detras.jpg");
  ASSERT_TRUE(Convert("'" + fuente_ + "' -scale 4160x4128! -quality 85 -sampling-factor 2x2 '" + jpeg + "'"));
  const auto tamano = static_cast<long long>(Bytes(jpeg).size());
  const Pnm ref = Djpeg(jpeg, 1, Scratch("detras.pnm"));
  for (const bool cierra_enseguida : {false, true}) {
    SCOPED_TRACE(cierra_enseguida ? "closed at once" : "looked at");
    // A thread started and ended first: a runtime that starts a helper of its
    // own with the first thread (the thread sanitizer's) has it already.
    std::thread([] {}).join();
    const long hilos = Hilos();
    TVisorPlugInRasters lector;
    DString error;
    ASSERT_TRUE(lector.Open(jpeg.c_str(), error, 1)) << error.Text();
    ASSERT_FALSE(lector.Es_Pequena());
    TDibIG zona;
    ASSERT_NO_FATAL_FAILURE(LeeZona(lector, RectI(0, 0, 4160, 4128), 520, 516, zona));
    if (cierra_enseguida) continue;
    const long long antes = BytesLeidos();
    ASSERT_GE(antes, 0) << "/proc/self/io";
    // The indexing thread ends when the scan is indexed.
    ASSERT_TRUE(testenv::WaitUntil([&] { return Hilos() == hilos; }, std::chrono::seconds(60)));
    EXPECT_GE(BytesLeidos() - antes, tamano * 9 / 10) << "read after the overview, of " << tamano << " bytes";
    const long long indexado = BytesLeidos();
    const RectI hondo(2048, 3584, 2560, 4096);
    ASSERT_NO_FATAL_FAILURE(LeeZona(lector, hondo, 512, 512, zona));
    EXPECT_LT(BytesLeidos() - indexado, tamano / 25) << "of " << tamano << " bytes";
    EXPECT_EQ(Diferentes(Pixeles(zona, false), Recorte(ref.rgb, ref.ancho, 3, hondo.left, hondo.top, 512, 512)), 0);
  }
}

// The scan of a large JPEG is indexed only as deep as its zones reach: a
// first zone at the top reads the file's top rows, not the whole file, and
// each deeper zone indexes on from where the last stopped (to the bit, with
// the DC values carried), every zone djpeg's decode at its reduction, byte for
// byte. Zones at every depth asked for at once from a fresh open, as the tile
// cache's readers do, wait for the index or read what is already indexed,
// and come out the same. In a file cut short a zone past the cut is still
// decoded (from the top), the zones above it from the index.
TEST_F(RasterPlugIn, AJpegIsIndexedOnlyAsDeepAsItsZonesReach) {
  if (!testenv::HaveTool("djpeg")) MISSING_REFERENCE() << "djpeg (libjpeg-turbo-progs) not installed";
  const std::string jpeg = Scratch("lazy.jpg");
  ASSERT_TRUE(Convert("'" + fuente_ + "' -scale 4160x4128! -quality 85 -sampling-factor 2x2 '" + jpeg + "'"));
  const auto tamano = static_cast<long long>(Bytes(jpeg).size());
  std::map<int, Pnm> djpeg;
  for (const int e : {1, 2, 4}) djpeg[e] = Djpeg(jpeg, e, Scratch("lazy.pnm"));
  struct Zona {
    int reduccion;
    RectI fuente;
  };
  // Each deeper than the one before, the last on the bottom edge.
  const Zona zonas[] = {
      {1, RectI(512, 0, 1024, 512)},         {2, RectI(1000, 903, 2000, 1403)},
      {1, RectI(3000, 1701, 3512, 2213)},   {4, RectI(40, 2500, 1064, 3524)},
      {1, RectI(3860, 3928, 4160, 4128)},
  };
  const auto leida = [&](TVisorPlugInRasters& lector, const Zona& z) {
    TDibIG zona;
    TParamsLeeRaster params;
    params.target = &zona;
    const int w = z.fuente.Width() / z.reduccion, h = z.fuente.Height() / z.reduccion;
    return lector.ReadRegion(z.fuente, RectI(0, 0, w, h), params) ? Pixeles(zona, false) : std::string();
  };
  const auto esperada = [&](const Zona& z) {
    const Pnm& ref = djpeg[z.reduccion];
    const int e = z.reduccion;
    return Recorte(ref.rgb, ref.ancho, 3, z.fuente.left / e, z.fuente.top / e, z.fuente.Width() / e,
                   z.fuente.Height() / e);
  };
  {
    TVisorPlugInRasters lector;
    DString error;
    ASSERT_TRUE(lector.Open(jpeg.c_str(), error, 1)) << error.Text();
    ASSERT_FALSE(lector.Es_Pequena());
    for (const Zona& z : zonas) {
      SCOPED_TRACE("1/" + std::to_string(z.reduccion) + " at " + std::to_string(z.fuente.left) + "," +
                   std::to_string(z.fuente.top));
      const long long antes = BytesLeidos();
      ASSERT_GE(antes, 0) << "/proc/self/io";
      EXPECT_EQ(Diferentes(leida(lector, z), esperada(z)), 0);
      // The zone's 512 rows and a row of blocks below, 528 of 4128 rows.
      if (z.fuente.top == 0) EXPECT_LT(BytesLeidos() - antes, tamano / 5) << "of " << tamano << " bytes";
    }
  }
  TVisorPlugInRasters lector;
  DString error;
  ASSERT_TRUE(lector.Open(jpeg.c_str(), error, 1)) << error.Text();
  std::vector<std::string> leidas(std::size(zonas));
  std::vector<std::thread> hilos;
  for (size_t i = 0; i < std::size(zonas); ++i)
    hilos.emplace_back([&, i] { leidas[i] = leida(lector, zonas[std::size(zonas) - 1 - i]); });
  for (std::thread& h : hilos) h.join();
  for (size_t i = 0; i < std::size(zonas); ++i)
    EXPECT_EQ(Diferentes(leidas[i], esperada(zonas[std::size(zonas) - 1 - i])), 0) << "zone " << i << " at once";
  // The file cut short at 60 %: zones above the cut are the whole file's; one
  // past it, where the index stops, is decoded from the top as the library
  // decodes a cut file, and those above still come from the index.
  const std::string cortado = Scratch("lazy_cut.jpg");
  {
    std::ofstream f(cortado, std::ios::binary);
    const std::string bytes = Bytes(jpeg);
    f << bytes.substr(0, bytes.size() * 6 / 10);
  }
  TVisorPlugInRasters corto;
  ASSERT_TRUE(corto.Open(cortado.c_str(), error, 1)) << error.Text();
  for (const Zona& z : {zonas[0], zonas[1], zonas[4], zonas[2]}) {
    SCOPED_TRACE("cut file, zone at " + std::to_string(z.fuente.left) + "," + std::to_string(z.fuente.top));
    const std::string pixeles = leida(corto, z);
    EXPECT_FALSE(pixeles.empty()) << corto.ReadError().Text();
    if (z.fuente.bottom < 2000) EXPECT_EQ(Diferentes(pixeles, esperada(z)), 0);
  }
}

// Zooming to a reduction reads a row of tiles: each tile is decoded from its
// own columns of the rows, so the row of tiles reads the file's share of
// those rows about once (the margins of the tiles' edges and the file's
// stretches read twice), where every tile decoded all of its rows' codes.
TEST_F(RasterPlugIn, ARowOfTilesAtAReductionReadsItsRowsOnce) {
  InstalaVisoresRaster();
  const std::string jpeg = Scratch("row.jpg");
  ASSERT_TRUE(Convert("'" + fuente_ + "' -scale 4160x4128! -quality 85 -sampling-factor 2x2 '" + jpeg + "'"));
  const auto tamano = static_cast<long long>(Bytes(jpeg).size());
  TDibIGformat mapa;
  DString error;
  ASSERT_TRUE(mapa.Open(jpeg.c_str(), error)) << error.Text();
  ASSERT_TRUE(mapa.HasReader()) << "read through tiles";
  // The window's picture of the image's rows `arriba` to `arriba` + 1024 at 1/2.
  const auto fila_de_teselas = [&mapa](int arriba) {
    TDibIG imagen;
    TParamsLeeRaster params;
    params.target = &imagen;
    params.multithread = false;
    RectI fuente(0, arriba, 4160, arriba + 1024);
    ASSERT_EQ(mapa.ReadRegion(RectI(0, 0, 2080, 512), fuente, &params), 1) << params.text.Text();
  };
  // The first, on the image's last rows, reads the whole file once to index its scan.
  ASSERT_NO_FATAL_FAILURE(fila_de_teselas(3104));
  const long long antes = BytesLeidos(), decodificaciones = plugtest::DecodificacionesRaster();
  ASSERT_GE(antes, 0) << "/proc/self/io";
  ASSERT_NO_FATAL_FAILURE(fila_de_teselas(2048));
  // Five tiles of 1024 x 1024 image pixels, each decoded once.
  EXPECT_EQ(plugtest::DecodificacionesRaster() - decodificaciones, 5);
  // The rows' share of the file: 1024 and a row of blocks either side of 4128.
  const long long filas = tamano * (1024 + 32) / 4128;
  EXPECT_LT(BytesLeidos() - antes, filas * 3 / 2) << "the rows' share of the file is " << filas << " bytes";
}

// A calibrated map of the real sheet opens its JPEG, and the same sheet as
// PNG, through the plug-in, whole.
TEST_F(RasterPlugIn, CalibratedJpegAndPngMapsOpen) {
  maptest::Prepara();
  const std::string mapa_jpg = testenv::SharedTestdata() + "mapsoft2/ms2render/o37-122.map";
  const std::string png = Scratch("o37-122.png");
  ASSERT_TRUE(Convert("'" + fuente_ + "' PNG24:'" + png + "'"));
  std::string texto = Bytes(mapa_jpg);
  const size_t at = texto.find("o37-122.jpg");
  ASSERT_NE(at, std::string::npos);
  texto.replace(at, 11, "o37-122.png");
  const std::string mapa_png = maptest::Escribe("o37-122.map", texto);

  const std::string referencia = Referencia(fuente_, false);
  for (const std::string& ruta : {mapa_jpg, mapa_png}) {
    SCOPED_TRACE(ruta);
    DString error;
    auto mapa = maptest::Lee(ruta, error);
    ASSERT_NE(mapa, nullptr) << error.Text();
    DString imagen;
    ASSERT_TRUE(mapa->Ruta_Imagen(imagen, &error)) << error.Text();
    mapa->visor = std::make_unique<TDibIGformat>();
    ASSERT_TRUE(mapa->visor->Open(imagen.Text(), error)) << error.Text();
    EXPECT_EQ(mapa->visor->GetWidth(), 788);
    EXPECT_EQ(std::abs(mapa->visor->GetHeight()), 933);
    EXPECT_FALSE(mapa->visor->HasReader());
    EXPECT_EQ(Diferentes(Pixeles(*mapa->visor, false), referencia), 0);
    // The calibration point at pixel (34, 32): 56 deg 39.998364' N, 36 deg 29.882477' E.
    TPuntoCoord posicion;
    ASSERT_TRUE(mapa->Pixel_a_Coord(vector2D(34, 32), posicion));
    // The fit through the four points leaves a fraction of a pixel (42 m) there.
    EXPECT_NEAR(posicion.lat, 56 + 39.998364 / 60, 3e-4);
    EXPECT_NEAR(posicion.lon, 36 + 29.882477 / 60, 3e-4);
  }
}

}  // namespace
