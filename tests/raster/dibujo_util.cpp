/*
 * Compares how a map is drawn through the view with how gdalwarp renders the same map file. A view
 * is placed first, since its size sets that of the target and its transform gives the extent asked
 * of gdalwarp. The drawn target is then copied into a plain picture, and both pictures meet in a
 * block-averaged PSNR, where the reference's alpha decides which blocks count. Failures of the
 * external tool come back as an empty picture, which scores 0.0.
 */
#include "tests/raster/dibujo_util.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "geodesy/proyeccion.h"
#include "tests/common/test_env.h"

namespace maptest {

// A projection text that cannot be read records a test failure, but the set-up still runs to its
// end.
void Coloca_Vista(IDC_Tarvolin& vista, const char* proyeccion, int w, int h, const TPuntoCoord& centro,
                  double escala, double giro) {
  vista.SetFixedRect(RectI(0, 0, w, h));
  vista.axis = TMatriz3(1, 0, 0, 0, -1, 0, 0, 0, 1);
  TProyeccion p;
  DString error;
  EXPECT_TRUE(p.Lee_Texto(proyeccion, error)) << proyeccion << ": " << error.Text();
  vista.SetProjection(p);
  vista.rotation = giro;
  vista.UpdateTransform();
  vista.CentreAt(centro, escala);
  vista.SetViewRect();
}

// Leaves the back buffer open: the caller draws and then calls EndBackBuffer, as Dibuja_Mapa does.
void Empieza_Dibujo(IDC_Tarvolin& vista, MemoryDC& destino) {
  int w = 0, h = 0;
  vista.GetSize(w, h);
  ASSERT_TRUE(destino.Create(w, h));
  ASSERT_EQ(vista.BeginBackBuffer(destino.GetDC()), 1);
  vista.Clear(TColorIG::White);
}

void Dibuja_Mapa(TMapa& mapa, IDC_Tarvolin& vista, MemoryDC& destino) {
  // A failed ASSERT returns only from the helper that holds it; this check stops the drawing here
  // too.
  ASSERT_NO_FATAL_FAILURE(Empieza_Dibujo(vista, destino));
  DString texto;
  mapa.Dibuja_Contenido(&vista, texto, -1, -1, nullptr, nullptr, 0);
  vista.EndBackBuffer();
}

Imagen Captura(MemoryDC& destino) {
  Imagen im;
  im.w = destino.Width();
  im.h = destino.Height();
  for (int y = 0; y < im.h; ++y)
    for (int x = 0; x < im.w; ++x) {
      const TColorIG c = destino.GetDC()->GetPixel(x, y);
      im.rgb.insert(im.rgb.end(), {c.red(), c.green(), c.blue()});
      // The target has no alpha of its own, so every pixel counts as data.
      im.alfa.push_back(255);
    }
  return im;
}

Imagen Gdalwarp(const std::string& mapa, const std::string& srs, const IDC_Tarvolin& vista) {
  int w = 0, h = 0;
  vista.GetSize(w, h);
  vector2D a, b;
  // Two opposite corners give the extent, so it matches the view's grid only when the view is not
  // turned. (w, h) lies one past the last pixel.
  vista.ScreenToPlane(PointI(0, 0), a);
  vista.ScreenToPlane(PointI(w, h), b);
  const std::string salida = testenv::ScratchDir() + "gdalwarp_ref.raw";
  char te[256];
  std::snprintf(te, sizeof te, "-te %.6f %.6f %.6f %.6f -ts %d %d", std::fmin(a.x, b.x), std::fmin(a.y, b.y),
                std::fmax(a.x, b.x), std::fmax(a.y, b.y), w, h);
  const std::string orden = "gdalwarp -q -overwrite -order 1 -r near -dstalpha -of ENVI -ot Byte -t_srs '" + srs +
                            "' " + te + " '" + mapa + "' '" + salida + "' 2>&1";
  Imagen im;
  if (std::system(orden.c_str()) != 0) return im;
  std::ifstream f(salida, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  const size_t plano = static_cast<size_t>(w) * h;
  // Exactly four bands are accepted, three colours and the alpha; a map that warps to another
  // number gives an empty picture.
  if (bytes.size() != plano * 4) return im;
  im.w = w;
  im.h = h;
  im.rgb.resize(plano * 3);
  im.alfa.resize(plano);
  for (size_t i = 0; i < plano; ++i) {
    // ENVI output holds one whole band after another: with 4 x 2 pixels, green of pixel 3 is byte
    // 1 * 8 + 3 = 11.
    for (int c = 0; c < 3; ++c) im.rgb[i * 3 + c] = static_cast<uint8_t>(bytes[c * plano + i]);
    im.alfa[i] = static_cast<uint8_t>(bytes[3 * plano + i]);
  }
  return im;
}

void Guarda_PPM(const Imagen& im, const std::string& ruta) {
  std::ofstream f(ruta, std::ios::binary);
  f << "P6\n" << im.w << " " << im.h << "\n255\n";
  f.write(reinterpret_cast<const char*>(im.rgb.data()), static_cast<std::streamsize>(im.rgb.size()));
}

namespace {

// A channel taken to the 5 or 6 bits of the view's pixels and back, as the
// view reads them (low bits zero).
int A16(int v, int bits) { return (v >> (8 - bits)) << (8 - bits); }

}  // namespace

double PSNR(const Imagen& a, const Imagen& ref, int bloque, double* cubiertos) {
  if (a.w != ref.w || a.h != ref.h || a.w == 0) return 0.0;
  double suma = 0.0;
  long n = 0, bloques = 0;
  // Strips at the right and bottom narrower than a block are left out.
  for (int by = 0; by + bloque <= a.h; by += bloque)
    for (int bx = 0; bx + bloque <= a.w; bx += bloque) {
      ++bloques;
      bool completo = true;
      double ma[3] = {0, 0, 0}, mr[3] = {0, 0, 0};
      for (int y = by; y < by + bloque && completo; ++y)
        for (int x = bx; x < bx + bloque; ++x) {
          const size_t i = static_cast<size_t>(y) * a.w + x;
          if (ref.alfa[i] != 255) {
            // One pixel without data drops the whole block; the flag also ends the loop over rows.
            completo = false;
            break;
          }
          for (int c = 0; c < 3; ++c) {
            ma[c] += a.rgb[i * 3 + c];
            mr[c] += A16(ref.rgb[i * 3 + c], c == 1 ? 6 : 5);
          }
        }
      if (!completo) continue;
      for (int c = 0; c < 3; ++c) {
        const double d = (ma[c] - mr[c]) / (bloque * bloque);
        suma += d * d;
      }
      n += 3;
    }
  // The share is of whole blocks, and stays unset when the sizes differ.
  if (cubiertos != nullptr) *cubiertos = bloques > 0 ? double(n / 3) / bloques : 0.0;
  if (n == 0) return 0.0;
  const double mse = suma / n;
  // Equal pictures would divide by zero, so they score 99. A mean difference of 5 in every channel
  // gives an mse of 25, about 34.2 dB.
  return mse <= 1e-12 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace maptest
