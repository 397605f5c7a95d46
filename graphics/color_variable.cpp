/*
 * Keeps colour steps in ascending order of value and finds a number's colour from the pair of
 * steps around it. Built-in ramps and ramp files both fill the list through Inserta_Paso;
 * Pon_Rango then places the relative steps and sorts again. Steps and range share one lock, which
 * is recursive because the functions that fill the list hold it while Inserta_Paso takes it again.
 * The hypsometric ramp tries its file when constructed and falls back to its built-in steps.
 */
#include "graphics/color_variable.h"

#include <algorithm>
#include <cmath>

#include "core/filenames.h"
#include "services/fichero.h"

namespace {

using Cerrojo = std::lock_guard<std::recursive_mutex>;

// Bytes of one step in the ramp file: colour, flag, two doubles.
constexpr int64_t kBytesPaso = 4 + 1 + 8 + 8;

// Both values are set alike, so a relative step has a provisional place before Pon_Rango moves it.
TColorDeg Paso(int r, int g, int b, double valor, bool absoluto) {
  TColorDeg p;
  p.color = TColorIG(r, g, b);
  p.valor_absoluto = p.valor_situado = valor;
  p.absoluto = absoluto;
  return p;
}

// Each channel blended with an 8-bit fraction f of the upper colour; each
// product is divided on its own, as the ramp has always rounded.
TColorIG Mezcla(const TColorIG& l, const TColorIG& u, int f) {
  // The fraction runs from 0, the lower colour, towards 256. Because each product is cut down
  // separately, a blend may lose one unit: two channels of 255 at f 128 give 127 + 127 = 254.
  auto canal = [f](int cl, int cu) { return (f * cu) / 256 + (cl * (256 - f)) / 256; };
  return TColorIG(canal(l.red(), u.red()), canal(l.green(), u.green()), canal(l.blue(), u.blue()));
}

// The colour of a value no pair of steps brackets.
TColorIG Fuera(const std::vector<TColorDeg>& pasos, double value) {
  // A NaN is not below the first step, so it gets the last colour.
  if (pasos.size() < 2) return TColorIG();
  return value < pasos.front().Valor() ? pasos.front().color : pasos.back().color;
}

}  // namespace

TColorVariableParams::TColorVariableParams() { Rampa_Inicial(); }

bool TColorVariableParams::Guarda(DString& error) {
  error.Clear();
  return false;
}

// With fewer than two steps just the range is stored.
void TColorVariableParams::Pon_Rango(double a, double b) {
  Cerrojo hold(lock_);
  minimo_ = std::min(a, b);
  maximo_ = std::max(a, b);
  const int n = static_cast<int>(pasos_.size());
  if (n < 2) return;
  // The ends go first: the steps between start from their predecessor and may head for the last
  // one.
  if (!pasos_.front().absoluto) pasos_.front().valor_situado = minimo_;
  if (!pasos_.back().absoluto) pasos_.back().valor_situado = maximo_;
  // Index of the next absolute step to the right, or of the last step. It is kept across
  // iterations and looked up again once `d` has reached it; -1 forces the first search.
  int ancla = -1;
  double valor_ancla = maximo_;
  for (int d = 1; d <= n - 2; ++d) {
    const int i = d - 1;
    if (pasos_[d].absoluto) continue;
    if (ancla < i + 2) {
      ancla = n - 1;
      valor_ancla = maximo_;
      for (int k = i + 2; k < n; ++k)
        if (pasos_[k].absoluto) {
          ancla = k;
          valor_ancla = pasos_[k].valor_situado;
          break;
        }
    }
    // Divides the distance left by the gaps left. Six relative steps over 0 to 100: step 1 gets 0
    // + 100 / 5 = 20, step 2 gets 20 + 80 / 4 = 40, and so on.
    const double anterior = pasos_[i].valor_situado;
    pasos_[d].valor_situado = anterior + (valor_ancla - anterior) / (ancla - d + 1);
  }
  // Absolute steps may lie outside the range: the default ramp over 5 to 10 has its first step at
  // 5, above the two at 0.
  Ordena(0, n - 1);
}

// Quicksort on the middle element: it decides the order of steps of equal
// value, which the default ramp relies on (cyan before yellow at 0).
void TColorVariableParams::Ordena(int lo, int hi) {
  int i = lo, j = hi;
  // The default ramp arrives as blue, yellow, cyan, red. Placed over -100 to 100 for the first
  // time, the pivot is the yellow 0 at index 1; both scans stop on the equal pair and swap it,
  // leaving cyan before yellow.
  const double pivote = pasos_[(lo + hi) / 2].Valor();
  do {
    while (pasos_[i].Valor() < pivote) ++i;
    while (pasos_[j].Valor() > pivote) --j;
    if (i <= j) std::swap(pasos_[i++], pasos_[j--]);
  } while (i <= j);
  if (lo < j) Ordena(lo, j);
  if (i < hi) Ordena(i, hi);
}

TColorIG TColorVariableParams::Color_Valor(double value) {
  Cerrojo hold(lock_);
  for (size_t k = 0; k + 1 < pasos_.size(); ++k) {
    const TColorDeg& l = pasos_[k];
    const TColorDeg& u = pasos_[k + 1];
    const double vl = l.Valor(), vu = u.Valor();
    // The upper end is excluded, so two steps of equal value bracket nothing and make a sharp
    // edge, and a value on a step belongs to the pair that starts there.
    if (!(vl <= value && value < vu)) continue;
    if (std::fabs(vu - vl) < 1e-5) return l.color;
    // Steps at 0 and 20 with value 5 give 0.25 * 256 = 64, a quarter of the upper colour.
    return Mezcla(l.color, u.color, static_cast<int>((value - vl) / (vu - vl) * 256));
  }
  return Fuera(pasos_, value);
}

TColorIG TColorVariableParams::Color_Valor_Entero(int value) const {
  for (size_t k = 0; k + 1 < pasos_.size(); ++k) {
    const TColorDeg& lo = pasos_[k];
    const TColorDeg& up = pasos_[k + 1];
    // Truncation can make steps meet: 1 and 1.001 of the hypsometric ramp both become 1, so value
    // 1 is green here but blue in Color_Valor.
    const int l = static_cast<int>(lo.Valor()), u = static_cast<int>(up.Valor());
    if (!(l <= value && value < u)) continue;
    // The test above ensures u > l, so the divisor is not zero; 64 bits keep wide ranges from
    // overflowing.
    const int f = static_cast<int>((int64_t{value} - l) * 256 / (int64_t{u} - l));
    auto canal = [f](int cl, int cu) { return ((f * cu) >> 8) + ((cl * (256 - f)) >> 8); };
    return TColorIG(canal(lo.color.red(), up.color.red()), canal(lo.color.green(), up.color.green()),
                    canal(lo.color.blue(), up.color.blue()));
  }
  return Fuera(pasos_, value);
}

void TColorVariableParams::Rampa_Inicial() {
  Cerrojo hold(lock_);
  pasos_.clear();
  const int colores[6][3] = {{0, 0, 255}, {0, 255, 255}, {0, 255, 0}, {255, 255, 0}, {255, 150, 0}, {255, 0, 0}};
  // Values 1 to 6 merely fix the order until Pon_Rango spreads the steps over the range.
  for (int k = 0; k < 6; ++k) Inserta_Paso(Paso(colores[k][0], colores[k][1], colores[k][2], k + 1, false));
}

void TColorVariableParams::Rampa_Por_Defecto() {
  Cerrojo hold(lock_);
  pasos_.clear();
  // Inserta_Paso puts a step before its equals, so yellow lands ahead of cyan until Ordena swaps
  // them.
  Inserta_Paso(Paso(0, 0, 255, -1, false));
  Inserta_Paso(Paso(0, 255, 255, 0, true));
  Inserta_Paso(Paso(255, 255, 0, 0, true));
  Inserta_Paso(Paso(255, 0, 0, 2, false));
}

void TColorVariableParams::Rampa_Hipsometrica() {
  Cerrojo hold(lock_);
  pasos_.clear();
  // The close pair at 1 and 1.001 makes a hard change from blue to green at the shore. As all
  // steps are absolute, Pon_Rango does not move them.
  const struct {
    double altitud;
    int r, g, b;
  } tabla[] = {{-10000, 0, 0, 0},  {-5000, 0, 0, 119},  {-10, 0, 0, 255},      {1, 0, 0, 255},    {1.001, 0, 255, 0},
               {1000, 255, 255, 0}, {2000, 128, 64, 0}, {3000, 255, 255, 255}, {4000, 0, 255, 255}};
  for (const auto& t : tabla) Inserta_Paso(Paso(t.r, t.g, t.b, t.altitud, true));
}

void TColorVariableParams::Inserta_Paso(const TColorDeg& paso) {
  Cerrojo hold(lock_);
  const auto donde = std::find_if(pasos_.begin(), pasos_.end(),
                                  [&paso](const TColorDeg& p) { return p.Valor() >= paso.Valor(); });
  pasos_.insert(donde, paso);
}

void TColorVariableParams::Vacia_Pasos() {
  Cerrojo hold(lock_);
  pasos_.clear();
}

// If the file cannot be opened the old steps remain; a later failure leaves the ramp without
// steps. The range changes only on success.
bool TColorVariableParams::Lee_Rampa(const char* ruta, DString& error) {
  Cerrojo hold(lock_);
  TFicheroQJX f;
  if (!f.Abre(ruta, TFicheroQJX::kRead | TFicheroQJX::kBinary)) {
    error = DString("Error opening ") + FileNameOf(ruta);
    return false;
  }
  pasos_.clear();
  int32_t version = 0, n = 0;
  f.ReadInt32(version);
  if (version != kVersionFichero) {
    error = DString("Version error in ") + ruta;
    return false;
  }
  double minimo = 0, maximo = 0;
  f.ReadDouble(minimo).ReadDouble(maximo).ReadInt32(n);
  // The count must fit in what the file holds, so a damaged count reserves nothing.
  if (f.HasError() || n < 0 || n * kBytesPaso > f.Size() - f.Tell()) {
    error = DString("Error reading ") + ruta;
    return false;
  }
  for (int32_t k = 0; k < n; ++k) {
    TColorDeg p;
    uint32_t color = 0;
    char absoluto = 0;
    f.ReadUInt32(color).ReadChar(absoluto).ReadDouble(p.valor_absoluto).ReadDouble(p.valor_situado);
    p.color = TColorIG(color & 0xFFFFFFu);
    p.absoluto = absoluto != 0;
    Inserta_Paso(p);
  }
  // Errors are checked once after the loop, and steps read so far are dropped rather than kept as
  // a partial ramp.
  if (f.HasError()) {
    pasos_.clear();
    error = DString("Error reading ") + ruta;
    return false;
  }
  minimo_ = minimo;
  maximo_ = maximo;
  return true;
}

bool TColorVariableParams::Escribe_Rampa(const char* ruta, DString& error) {
  Cerrojo hold(lock_);
  TFicheroQJX f;
  if (!f.Abre(ruta, TFicheroQJX::kWrite | TFicheroQJX::kBinary | TFicheroQJX::kSafeSave)) {
    error = DString("Error creating ") + ruta;
    return false;
  }
  // Version, minimum, maximum, count, then the steps: the order and field widths must match what
  // Lee_Rampa reads.
  f.WriteInt(kVersionFichero).WriteDouble(minimo_).WriteDouble(maximo_);
  f.WriteInt(static_cast<int32_t>(pasos_.size()));
  for (const TColorDeg& p : pasos_)
    f.WriteUInt(p.color.Value() & 0xFFFFFFu)
        .WriteChar(p.absoluto ? 1 : 0)
        .WriteDouble(p.valor_absoluto)
        .WriteDouble(p.valor_situado);
  // The writes above are not checked one by one; the result of Close decides.
  if (!f.Close()) {
    error = DString("Error writing ") + ruta;
    return false;
  }
  return true;
}

std::vector<TColorDeg> TColorVariableParams::Pasos() {
  Cerrojo hold(lock_);
  return pasos_;
}

double TColorVariableParams::Minimo() {
  Cerrojo hold(lock_);
  return minimo_;
}

double TColorVariableParams::Maximo() {
  Cerrojo hold(lock_);
  return maximo_;
}

TColorVariableHipsometrico::TColorVariableHipsometrico() {
  DString ruta = kFichero;
  PathInProgramDir(ruta);
  DString error;
  // A failed read may have emptied the list, so the fallback rebuilds both steps and range. The
  // reason for the failure is discarded.
  if (!Lee_Rampa(ruta.Text(), error)) Pon_Por_Defecto();
}

void TColorVariableHipsometrico::Pon_Por_Defecto() {
  // Held across both calls so that no other thread sees the new steps with the old range.
  Cerrojo hold(Bloqueo());
  Rampa_Hipsometrica();
  Pon_Rango(0, 4000);
}

bool TColorVariableHipsometrico::Guarda(DString& error) {
  DString ruta = kFichero;
  PathInProgramDir(ruta, true);
  return Escribe_Rampa(ruta.Text(), error);
}

TColorVariableHipsometrico& ColorHipsometrico() {
  // The language runs this initialisation once, even if several threads arrive together.
  static TColorVariableHipsometrico ramp;
  return ramp;
}
