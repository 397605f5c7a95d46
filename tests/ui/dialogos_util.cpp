/*
 * Keeps two snapshots of the language's button captions, taken before and after a single load, so
 * tests can switch between the sets without loading again. Both start empty, and writing an empty
 * one changes nothing, so CargaEntorno has to run before Restaura_Botones has an effect. The
 * progress box swap, bitmap writer and route builder are independent of them.
 */
#include "tests/ui/dialogos_util.h"

#include <cstdint>
#include <fstream>

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "core/dstring.h"
#include "elements/baliza.h"
#include "elements/ruta.h"
#include "elements/vec_rutas.h"
#include "geodesy/datum.h"
#include "geodesy/lista_proyecciones.h"
#include "services/idioma.h"
#include "ui/dialogo_proceso_lento.h"

namespace dlgtest {

namespace {

// The common button texts before and after the load.
std::vector<std::string> incorporados, cargados;

std::vector<std::string> Botones() {
  std::vector<std::string> out;
  for (int i = 0; i < TIdiomaWindows::kButtons; ++i) out.push_back(Idioma().Windows().Button(i).text.Text());
  return out;
}

void Pon_Botones(const std::vector<std::string>& textos) {
  for (size_t i = 0; i < textos.size(); ++i) Idioma().SetText("Windows", static_cast<int>(i), textos[i].c_str());
}

}  // namespace

void CargaEntorno() {
  static std::once_flag once;
  std::call_once(once, [] {
    incorporados = Botones();
    DString error;
    // A failure here returns from the lambda only; call_once still counts it as done, so later
    // calls do not retry.
    ASSERT_TRUE(Idioma().Configure(0, error)) << error.Text();
    cargados = Botones();
    ASSERT_TRUE(ListaDatums().Lee_Datums(error)) << error.Text();
    ListaProyecciones().Lee_Proyecciones_TM_Usuario();
  });
  // Outside call_once, so a call after Restaura_Botones brings the loaded captions back.
  Pon_Botones(cargados);
}

void Restaura_Botones() { Pon_Botones(incorporados); }

// Installing null returns the previous dialog, so the initialiser both saves it and leaves none
// installed.
ProgresoInstalado::ProgresoInstalado(bool el_del_programa) : antes_(Instala_Dialogo_Proceso_Lento(nullptr)) {
  if (el_del_programa) Instala_Dialogos_Progreso();
}

ProgresoInstalado::~ProgresoInstalado() { Instala_Dialogo_Proceso_Lento(antes_); }

void Escribe_Bmp(const std::string& path, int w, int h) {
  // BMP rows are padded to a multiple of 4 bytes: w = 5 gives 15 bytes, stored as 16.
  const int fila = (w * 3 + 3) / 4 * 4;
  std::string b(54 + static_cast<size_t>(fila) * h, '\0');
  const auto le32 = [&b](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  le32(2, static_cast<uint32_t>(b.size()));
  // Pixels start after the 14-byte file header and the 40-byte info header.
  le32(10, 54);
  le32(14, 40);
  le32(18, static_cast<uint32_t>(w));
  le32(22, static_cast<uint32_t>(h));
  b[26] = 1;
  b[28] = 24;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      char* px = &b[54 + static_cast<size_t>(y) * fila + static_cast<size_t>(x) * 3];
      // With an odd width the right half is wider: w = 5 gives 2 blue columns and 3 orange.
      const bool izquierda = x < w / 2;
      px[0] = static_cast<char>(izquierda ? 0xC0 : 0x20);  // blue
      px[1] = static_cast<char>(izquierda ? 0x60 : 0x90);  // green
      px[2] = static_cast<char>(izquierda ? 0x20 : 0xF0);  // red
    }
  std::ofstream(path, std::ios::binary) << b;
}

TRuta& Ruta_Con(TVecRutas& rutas, std::initializer_list<const char*> nombres) {
  auto* r = new TRuta(&rutas);
  for (const char* n : nombres) {
    auto* b = new TBaliza(r);
    b->nombre = n;
    r->Anyade_Baliza(b);
  }
  rutas.Anyade_Ruta(r);
  return *r;
}

}  // namespace dlgtest
