#include "graphics/filtro_dem.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "graphics/color_variable.h"
#include "graphics/rgb565.h"
#include "services/config.h"

namespace {

struct DemSettings {
  int step;
  bool shading;
  bool contours;
};

DemSettings ReadSettings() {
  TConfig& c = Config();
  const int step = static_cast<std::int16_t>(static_cast<int>(c.Salto_Color_Todo_DEM.Value()));
  return {step, c.Sombreado_Todo_DEM.Value(), c.Pintar_Curvas_Nivel_DEM.Value() && step > 5};
}

// Samples of one raster, bytes swapped when stored the other way round.
class Samples {
 public:
  Samples(const TDibIG& b, bool machineOrder)
      : bits_(b.GetBits()), stride_(b.GetRowBytes()), width_(b.GetWidth()), rows_(std::abs(b.GetHeight())),
        swap_(!machineOrder) {}
  int At(int x, int y) const {
    std::uint16_t v;
    std::memcpy(&v, bits_ + std::ptrdiff_t(stride_) * y + 2 * x, 2);
    if (swap_) v = static_cast<std::uint16_t>(v << 8 | v >> 8);
    return static_cast<std::int16_t>(v);
  }
  int Width() const { return width_; }
  int Rows() const { return rows_; }

 private:
  const std::uint8_t* bits_;
  int stride_, width_, rows_;
  bool swap_;
};

// A neighbour usable with the source: present, 16 bits, the same width and rows.
const TDibIG* Neighbour(const std::vector<const TDibIG*>* list, int i, const TDibIG& source) {
  if (!list || static_cast<int>(list->size()) <= i) return nullptr;
  const TDibIG* n = (*list)[i];
  return n && !n->IsEmpty() && n->GetBitsPerPixel() == 16 && n->GetWidth() == source.GetWidth() &&
                 std::abs(n->GetHeight()) == std::abs(source.GetHeight())
             ? n
             : nullptr;
}

// Brightness 0..256 from the slope between the rows around a sample.
int Brightness(const Samples& s, int x, int y, int spacing) {
  const int last = s.Rows() - 1;
  int o = y > 0 ? s.At(x, y - 1) : s.At(x, y);
  int t = y < last ? s.At(x, y + 1) : s.At(x, y);
  if (o < -9998) o = -1;
  if (t < -9998) t = -1;
  const int d = std::max(1, y == 0 || y == last ? spacing / 2 : spacing);
  const int u = std::clamp((o - t) * 256 / d + 100, 0, 256);
  return 256 - u;
}

}  // namespace

int CotaCuantizada(const TFiltroDibDem& filter, int v, int step) {
  if (v == filter.sin_dato) v = -1;
  if (step > 1) {
    const int r = static_cast<std::int16_t>(v / step * step);
    v = r <= 0 && v > 0 ? 1 : r;
  }
  return v == 1 ? 2 : v;
}

bool TFiltroDibDem::Usa_Vecinos() const { return ReadSettings().contours; }

int TFiltroDibDem::Aplica(const TDibIG& source, TDibIG& destination, const std::vector<const TDibIG*>* neighbours) {
  if (source.IsEmpty() || source.GetBitsPerPixel() != 16) return 0;
  if (!destination.Create(source.GetWidth(), source.GetHeight(), 16)) return 0;
  const DemSettings settings = ReadSettings();
  const Samples s(source, orden_bytes);
  const int width = s.Width(), rows = s.Rows();
  TColorVariableHipsometrico& ramp = ColorHipsometrico();
  std::lock_guard<std::recursive_mutex> hold(ramp.Bloqueo());
  // The colour of each sample value met, worked out once: a picture holds far
  // fewer distinct heights than pixels.
  constexpr std::uint32_t kSinColor = 0xFFFFFFFFu;  // ramp colours leave the top byte 0
  std::vector<std::uint32_t> colores(65536, kSinColor);
  auto color = [&](int sample) {
    std::uint32_t& c = colores[static_cast<std::uint16_t>(sample)];
    if (c == kSinColor) c = ramp.Color_Valor_Entero(CotaCuantizada(*this, sample, settings.step)).Value();
    return TColorIG(c);
  };
  for (int y = 0; y < rows; ++y) {
    std::uint8_t* out = destination.GetBits() + std::ptrdiff_t(destination.GetRowBytes()) * y;
    for (int x = 0; x < width; ++x) {
      const TColorIG c = color(s.At(x, y));
      const int h = settings.shading ? Brightness(s, x, y, espaciado) : 230;
      const std::uint16_t v = Rgb565(c.red() * h >> 8, c.green() * h >> 8, c.blue() * h >> 8);
      std::memcpy(out + 2 * x, &v, 2);
    }
  }
  if (!settings.contours) return 1;

  // The quantised heights with a border from the neighbours.
  const int gw = width + 2;
  std::vector<std::int16_t> grid(static_cast<std::size_t>(gw) * (rows + 2), 0);
  auto g = [&](int gx, int gy) -> std::int16_t& { return grid[static_cast<std::size_t>(gy) * gw + gx]; };
  auto q = [&](const Samples& from, int x, int y) {
    return static_cast<std::int16_t>(CotaCuantizada(*this, from.At(x, y), settings.step));
  };
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < width; ++x) g(x + 1, y + 1) = q(s, x, y);
  const TDibIG* n[4];
  for (int i = 0; i < 4; ++i) n[i] = Neighbour(neighbours, i, source);
  if (n[0]) {
    const Samples a(*n[0], orden_bytes);
    for (int x = 0; x < width; ++x) g(x + 1, 0) = q(a, x, rows - 1);
  }
  if (n[1]) {
    const Samples a(*n[1], orden_bytes);
    for (int x = 0; x < width; ++x) g(x + 1, rows + 1) = q(a, x, 0);
  }
  if (n[2]) {
    const Samples a(*n[2], orden_bytes);
    for (int y = 0; y < rows; ++y) g(0, y + 1) = q(a, width - 1, y);
  }
  if (n[3]) {
    const Samples a(*n[3], orden_bytes);
    for (int y = 0; y < rows; ++y) g(width + 1, y + 1) = q(a, 0, y);
  }
  const int y0 = n[0] ? 0 : 1, y1 = n[1] ? rows - 1 : rows - 2;
  const int x0 = n[2] ? 0 : 1, x1 = n[3] ? width - 1 : width - 2;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      if ((x == 0 || x == x1) && (y == 0 || y == y1)) continue;
      const int v = g(x + 1, y + 1);
      if (v > g(x, y + 1) || v > g(x + 2, y + 1) || v > g(x + 1, y) || v > g(x + 1, y + 2))
        destination.SetPixelValue(x, y, 0);
    }
  return 1;
}
