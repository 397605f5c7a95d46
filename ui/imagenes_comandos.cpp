/*
 * Loads the strip of command icons on first use and answers which of them a command can show. The
 * bitmap, its 565 copy and the per-image flags live in one static Tira, which each public function
 * reaches through Carga.
 */
#include "ui/imagenes_comandos.h"

#include <cstdlib>
#include <vector>

#include "app/command_catalogue.h"
#include "core/filenames.h"
#include "graphics/rgb565.h"

namespace {

constexpr int kLado = 16;

struct Tira {
  TDibIG dib;
  bool leida = false;
  platform::OwnedPixels565 pixeles;
  std::vector<bool> dibujada;  // per image: any pixel other than the key
};

void Llena(Tira& r) {
  DString ruta("command_images.bmp");
  PathInProgramDir(ruta);
  DString error;
  // The height is taken as an absolute value because a top-down bitmap has a negative one.
  r.leida = r.dib.LoadFile(ruta.Text(), error) && std::abs(r.dib.GetHeight()) >= kLado;
  if (!r.leida) return;
  const int ancho = r.dib.GetWidth();
  r.pixeles.Resize(ancho, kLado);
  // Only whole images count: a strip 40 pixels wide gives 2, and the loop below ignores columns 32
  // to 39.
  r.dibujada.assign(static_cast<size_t>(ancho / kLado), false);
  platform::Pixels565 v = r.pixeles.View();
  r.dib.CopyTo565(v.Row(0), v.width, v.height, v.stride);
  // An image is drawn when any of its pixels shows (the key is what the bar leaves out).
  const uint16_t clave = Rgb565(kClaveImagenesComandos);
  for (int y = 0; y < kLado; ++y)
    for (int x = 0; x < ancho; ++x)
      if (v.Row(y)[x] != clave && x / kLado < static_cast<int>(r.dibujada.size()))
        r.dibujada[static_cast<size_t>(x / kLado)] = true;
}

Tira& Carga() {
  static Tira t;
  static const bool hecha = (Llena(t), true);
  (void)hecha;
  return t;
}

}  // namespace

TDibIG* Imagenes_Comandos() {
  Tira& t = Carga();
  return t.leida ? &t.dib : nullptr;
}

const platform::OwnedPixels565& Imagenes_Comandos_565() { return Carga().pixeles; }

int Imagen_Comando(int comando) {
  const Tira& t = Carga();
  const int i = CommandIcon(comando);
  return i >= 0 && i < static_cast<int>(t.dibujada.size()) && t.dibujada[static_cast<size_t>(i)] ? i : -1;
}
