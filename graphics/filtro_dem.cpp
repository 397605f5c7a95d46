#include "graphics/filtro_dem.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "core/bandas.h"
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
  Samples(const std::uint8_t* bits, int stride, int width, int rows, bool machineOrder)
      : bits_(bits), stride_(stride), width_(width), rows_(rows), swap_(!machineOrder) {}
  Samples(const TDibIG& b, bool machineOrder)
      : Samples(b.GetBits(), b.GetRowBytes(), b.GetWidth(), std::abs(b.GetHeight()), machineOrder) {}
  const std::uint8_t* Row(int y) const { return bits_ + std::ptrdiff_t(stride_) * y; }
  int In(const std::uint8_t* row, int x) const {
    std::uint16_t v;
    std::memcpy(&v, row + 2 * x, 2);
    if (swap_) v = static_cast<std::uint16_t>(v << 8 | v >> 8);
    return static_cast<std::int16_t>(v);
  }
  int At(int x, int y) const { return In(Row(y), x); }
  int Width() const { return width_; }
  int Rows() const { return rows_; }

 private:
  const std::uint8_t* bits_;
  int stride_, width_, rows_;
  bool swap_;
};

// A neighbour usable with the source: present, 16 bits, the same width and rows.
const TDibIG* Neighbour(const std::vector<const TDibIG*>* list, int i, int width, int rows) {
  if (!list || static_cast<int>(list->size()) <= i) return nullptr;
  const TDibIG* n = (*list)[i];
  return n && !n->IsEmpty() && n->GetBitsPerPixel() == 16 && n->GetWidth() == width && std::abs(n->GetHeight()) == rows
             ? n
             : nullptr;
}

// Brightness 0..256 from the slope between the rows around a sample:
// 256 - clamp((o - t) * 256 / d + 100, 0, 256) for the heights o above and t
// below, d the spacing. The division is worked out once per difference: past
// +-limit (or the widest difference of two samples) the result no longer changes.
class Brightness {
 public:
  explicit Brightness(int d)
      : limit_(static_cast<int>(std::min<std::int64_t>(157 * std::int64_t{d} / 256 + 2, 65536))), table_(2 * static_cast<std::size_t>(limit_) + 1) {
    for (int k = -limit_; k <= limit_; ++k)
      table_[static_cast<std::size_t>(k + limit_)] =
          static_cast<std::uint16_t>(256 - std::clamp(k * 256 / d + 100, 0, 256));
  }
  int operator()(int o, int t) const {
    if (o < -9998) o = -1;
    if (t < -9998) t = -1;
    return table_[static_cast<std::size_t>(std::clamp(o - t, -limit_, limit_) + limit_)];
  }

 private:
  int limit_;
  std::vector<std::uint16_t> table_;
};

}  // namespace

int CotaCuantizada(const TFiltroDibDem& filter, int v, int step) {
  if (v == filter.sin_dato) v = -1;
  else if (filter.metros_muestra != 1.0) v = static_cast<int>(std::lround(v * filter.metros_muestra));
  if (step > 1) {
    const int r = static_cast<std::int16_t>(v / step * step);
    v = r <= 0 && v > 0 ? 1 : r;
  }
  return v == 1 ? 2 : v;
}

bool TFiltroDibDem::Usa_Vecinos() const { return ReadSettings().contours; }

int TFiltroDibDem::Aplica(const TDibIG& source, TDibIG& destination, const std::vector<const TDibIG*>* neighbours) {
  if (source.IsEmpty() || source.GetBitsPerPixel() != 16) return 0;
  return Pinta(source.GetBits(), source.GetRowBytes(), source.GetWidth(), source.GetHeight(), destination,
               neighbours);
}

int TFiltroDibDem::Aplica_Muestras(const std::uint8_t* samples, int rowBytes, int width, int height,
                                   TDibIG& destination) {
  return Pinta(samples, rowBytes, width, height, destination, nullptr);
}

int TFiltroDibDem::Pinta(const std::uint8_t* samples, int rowBytes, int width, int height, TDibIG& destination,
                         const std::vector<const TDibIG*>* neighbours) {
  // Every pixel is written below.
  if (!destination.CreateForOverwrite(width, height, 16)) return 0;
  const DemSettings settings = ReadSettings();
  const Samples s(samples, rowBytes, width, std::abs(height), orden_bytes);
  const int rows = s.Rows();
  TColorVariableHipsometrico& ramp = ColorHipsometrico();
  // Held over the whole picture: the bands below read the ramp unlocked.
  std::lock_guard<std::recursive_mutex> hold(ramp.Bloqueo());
  // The slope compares heights in metres: the spacing is taken in the samples' unit.
  const int d = static_cast<int>(std::clamp(std::lround(espaciado / metros_muestra), 1L, 1L << 30));
  const Brightness inner(d), edge(std::max(1, d / 2));
  // A large picture is coloured in bands side by side (the memory each one
  // writes first is also taken in parallel).
  EnBandas(rows, 256, [&](int from, int to) {
    // The colour of each sample value met, worked out once per band: a
    // picture holds far fewer distinct heights than pixels.
    constexpr std::uint32_t kSinColor = 0xFFFFFFFFu;  // ramp colours leave the top byte 0
    std::vector<std::uint32_t> colores(65536, kSinColor);
    auto color = [&](int sample) {
      std::uint32_t& c = colores[static_cast<std::uint16_t>(sample)];
      if (c == kSinColor) c = ramp.Color_Valor_Entero(CotaCuantizada(*this, sample, settings.step)).Value();
      return TColorIG(c);
    };
    for (int y = from; y < to; ++y) {
      std::uint8_t* out = destination.GetBits() + std::ptrdiff_t(destination.GetRowBytes()) * y;
      const std::uint8_t* row = s.Row(y);
      const std::uint8_t* above = y > 0 ? s.Row(y - 1) : row;
      const std::uint8_t* below = y < rows - 1 ? s.Row(y + 1) : row;
      const Brightness& light = y == 0 || y == rows - 1 ? edge : inner;
      for (int x = 0; x < width; ++x) {
        const TColorIG c = color(s.In(row, x));
        const int h = settings.shading ? light(s.In(above, x), s.In(below, x)) : kBrilloSinSombreado;
        const std::uint16_t v = Rgb565(c.red() * h >> 8, c.green() * h >> 8, c.blue() * h >> 8);
        std::memcpy(out + 2 * x, &v, 2);
      }
    }
  });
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
  for (int i = 0; i < 4; ++i) n[i] = Neighbour(neighbours, i, width, rows);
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
