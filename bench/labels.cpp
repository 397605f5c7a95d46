// Drawing 10,000 waypoint labels on an 1000 x 800 map view (UTM), one frame per
// iteration (the picture cleared, then every label measured, centred on its
// waypoint and drawn), with names in ASCII, in Cyrillic and in accented Latin of
// the same number of characters ("Point Nord 0042", "Punkt Nord 0042" in Cyrillic
// letters, "Pöint Nörd 0042"). Ours: the map's waypoint drawing (TBaliza's mark
// with its label in the waypoint font, the symbol turned off so the label is all
// that is drawn). The reference: cairo's RGB16_565 image surface drawing the same
// texts with the same font file at the same size (its text extents to centre
// each, then its text drawing) at the same positions. Before timing, the inked
// pixels of both sides' pictures of the labels laid out without overlap are
// compared. Prints the ratios (cairo's
// time / ours) and, in the last two lines, our time for Cyrillic and for accented
// names divided by ours for ASCII names (1.0: names outside ASCII cost nothing more).
#include <benchmark/benchmark.h>
#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/datum_list.h"
#include "bench/ratio_report.h"
#include "bench/vista_utm.h"
#include "elements/baliza.h"
#include "elements/balizas.h"
#include "elements/pantalla.h"
#include "services/config.h"

namespace {

constexpr int kEtiquetas = 10000;
constexpr int kAncho = 1000, kAlto = 800;
constexpr double kEscala = 0.05;  // pixels per metre

enum class Escritura { kAscii, kCirilico, kAcentos };

// The name of label i: 15 characters in each script.
std::string Nombre(Escritura e, int i) {
  char numero[8];
  std::snprintf(numero, sizeof numero, "%04d", i % 10000);
  switch (e) {
    case Escritura::kAscii: return std::string("Point Nord ") + numero;
    case Escritura::kCirilico:
      return std::string("\xD0\x9F\xD1\x83\xD0\xBD\xD0\xBA\xD1\x82 \xD0\x9D\xD0\xBE\xD1\x80\xD0\xB4 ") + numero;
    case Escritura::kAcentos: return std::string("P\xC3\xB6int N\xC3\xB6rd ") + numero;
  }
  return {};
}

struct Vista : bench::VistaUTM {
  Vista() : bench::VistaUTM((bench::LoadDatums(), kAncho), kAlto) {
    TPuntoCoord centro;
    centro.lat = 42.5, centro.lon = 1.5;
    Centra(centro, kEscala);
  }
  // Pixels that are not white.
  long Tinta() {
    long n = 0;
    for (int i = 0; i < ancho * alto; ++i) n += dc.Pixels()[i] != 0xFFFF;
    return n;
  }
};

// The waypoints' screen positions, the same for every script and both sides:
// scattered, as a page of waypoints is (the labels overlap); or on a grid where
// none overlaps, to compare the two sides' ink.
std::vector<PointI> Dispersas() {
  std::mt19937 rng(7);
  std::vector<PointI> out;
  for (int i = 0; i < kEtiquetas; ++i)
    out.emplace_back(60 + static_cast<int>(rng() % (kAncho - 120)), 10 + static_cast<int>(rng() % (kAlto - 20)));
  return out;
}

std::vector<PointI> EnRejilla() {
  std::vector<PointI> out;
  for (int fila = 0; fila < kAlto / 20; ++fila)
    for (int columna = 0; columna < kAncho / 125; ++columna) out.emplace_back(62 + columna * 125, 10 + fila * 20);
  return out;
}

struct Balizas {
  TBalizas set;
  std::vector<TBaliza*> balizas;
  std::vector<PointI> puntos;
  Balizas(Escritura e, std::vector<PointI> donde) : puntos(std::move(donde)) {
    for (size_t i = 0; i < puntos.size(); ++i) {
      TBaliza* b = new TBaliza(&set);
      b->nombre = Nombre(e, static_cast<int>(i)).c_str();
      b->etiqueta &= ~TBaliza::kVerSimbolo;  // the label alone, centred on the point
      b->radio = 0;
      b->color_texto = 0x000000;
      set.Anyade_Baliza(b, -1, false);
      balizas.push_back(b);
    }
  }
  void Dibuja(Vista& v) {
    v.Borra();
    for (size_t i = 0; i < puntos.size(); ++i) balizas[i]->Dibuja_Marca(v.vista, puntos[i], 0, true, false, 0, true);
  }
};

// cairo with the waypoint font's file and size.
struct Cairo {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  bool ok = false;
  Cairo() {
    const TLogFont lf = Config().Balizas_Fuente.Font();
    const char* file = lf.weight >= 600 ? "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf"
                                        : "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, file, 0, &face) != 0) return;
    // A positive height is the cell (ascent plus descent), as our fonts take it.
    const double em = lf.height > 0 ? lf.height * double(face->units_per_EM) / (face->ascender - face->descender)
                                    : -lf.height;
    surface = cairo_image_surface_create(CAIRO_FORMAT_RGB16_565, kAncho, kAlto);
    cr = cairo_create(surface);
    cairo_font_face_t* font = cairo_ft_font_face_create_for_ft_face(face, 0);
    cairo_set_font_face(cr, font);
    cairo_font_face_destroy(font);
    cairo_set_font_size(cr, em);
    ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  }
  ~Cairo() {
    if (cr) cairo_destroy(cr);
    if (surface) cairo_surface_destroy(surface);
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
  void Dibuja(const std::vector<std::string>& nombres, const std::vector<PointI>& puntos) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_font_extents_t f;
    cairo_font_extents(cr, &f);
    for (size_t i = 0; i < puntos.size(); ++i) {
      cairo_text_extents_t e;
      cairo_text_extents(cr, nombres[i].c_str(), &e);
      const PointI& p = puntos[i];
      cairo_move_to(cr, p.x - e.x_advance / 2, p.y - (f.ascent + f.descent) / 2 + f.ascent);
      cairo_show_text(cr, nombres[i].c_str());
    }
    cairo_surface_flush(surface);
  }
  long Tinta() {
    long n = 0;
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < kAlto; ++y)
      for (int x = 0; x < kAncho; ++x) n += reinterpret_cast<const uint16_t*>(data + y * stride)[x] != 0xFFFF;
    return n;
  }
};

std::vector<std::string> Nombres(Escritura e) {
  std::vector<std::string> out;
  for (int i = 0; i < kEtiquetas; ++i) out.push_back(Nombre(e, i));
  return out;
}

// Both sides' ink for the labels of a script on the grid: what each side's timing
// is checked against.
bool MismaTinta(Escritura e, benchmark::State& state, std::string& why) {
  Vista v;
  Balizas ours(e, EnRejilla());
  ours.Dibuja(v);
  Cairo cairo;
  if (!cairo.ok) {
    why = "cairo cannot open Liberation Sans";
    return false;
  }
  cairo.Dibuja(Nombres(e), EnRejilla());
  const long a = v.Tinta(), b = cairo.Tinta();
  state.counters["ink_ours"] = static_cast<double>(a);
  state.counters["ink_cairo"] = static_cast<double>(b);
  if (a < b * 85 / 100 || a > b * 115 / 100) {
    why = "inked pixels differ: ours " + std::to_string(a) + ", cairo's " + std::to_string(b);
    return false;
  }
  return true;
}

void Ours(benchmark::State& state, Escritura e) {
  std::string why;
  if (!MismaTinta(e, state, why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  Vista v;
  Balizas b(e, Dispersas());
  b.Dibuja(v);  // fonts and glyphs are made once
  for (auto _ : state) b.Dibuja(v);
}

void Reference(benchmark::State& state, Escritura e) {
  Cairo cairo;
  if (!cairo.ok) {
    state.SkipWithError("cairo cannot open Liberation Sans");
    return;
  }
  const std::vector<std::string> nombres = Nombres(e);
  const std::vector<PointI> puntos = Dispersas();
  cairo.Dibuja(nombres, puntos);
  for (auto _ : state) cairo.Dibuja(nombres, puntos);
}

void LabelsAsciiOurs(benchmark::State& s) { Ours(s, Escritura::kAscii); }
void LabelsAsciiCairo(benchmark::State& s) { Reference(s, Escritura::kAscii); }
void LabelsCyrillicOurs(benchmark::State& s) { Ours(s, Escritura::kCirilico); }
void LabelsCyrillicCairo(benchmark::State& s) { Reference(s, Escritura::kCirilico); }
void LabelsAccentedOurs(benchmark::State& s) { Ours(s, Escritura::kAcentos); }
void LabelsAccentedCairo(benchmark::State& s) { Reference(s, Escritura::kAcentos); }

BENCHMARK(LabelsAsciiOurs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LabelsAsciiCairo)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LabelsCyrillicOurs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LabelsCyrillicCairo)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LabelsAccentedOurs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LabelsAccentedCairo)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(argc, argv,
                              {{"LabelsAsciiOurs/real_time", "LabelsAsciiCairo/real_time"},
                               {"LabelsCyrillicOurs/real_time", "LabelsCyrillicCairo/real_time"},
                               {"LabelsAccentedOurs/real_time", "LabelsAccentedCairo/real_time"},
                               {"LabelsAsciiOurs/real_time", "LabelsCyrillicOurs/real_time"},
                               {"LabelsAsciiOurs/real_time", "LabelsAccentedOurs/real_time"}});
}
