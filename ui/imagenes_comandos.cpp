#include "ui/imagenes_comandos.h"

#include <cstdlib>
#include <vector>

#include "app/command_catalogue.h"
#include "core/filenames.h"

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
  r.leida = r.dib.LoadFile(ruta.Text(), error) && std::abs(r.dib.GetHeight()) >= kLado;
  if (!r.leida) return;
  const int ancho = r.dib.GetWidth();
  r.pixeles.Resize(ancho, kLado);
  r.dibujada.assign(static_cast<size_t>(ancho / kLado), false);
  platform::Pixels565 v = r.pixeles.View();
  const int alto = std::abs(r.dib.GetHeight());
  for (int y = 0; y < kLado; ++y)
    for (int x = 0; x < ancho; ++x) {
      // Rows of a bottom-up file are stored from the bottom.
      const TColorIG c = r.dib.GetPixel(x, r.dib.IsTopDown() ? y : alto - 1 - y);
      v.Row(y)[x] = platform::MakeRgb565(c.red(), c.green(), c.blue());
      if (!(c == kClaveImagenesComandos) && x / kLado < static_cast<int>(r.dibujada.size()))
        r.dibujada[static_cast<size_t>(x / kLado)] = true;
    }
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
