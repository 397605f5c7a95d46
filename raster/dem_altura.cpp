// Altitudes of an elevation model: samples, bilinear altitudes, profiles.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "elements/polilinea_coords.h"
#include "raster/contenedor_raster.h"
#include "raster/dem.h"

namespace {

// Most points of one profile: far beyond any screen or graph.
constexpr double kPuntosPerfilMax = 1e7;
// Container tiles kept for sample reads.
constexpr size_t kTeselasCache = 16;
// Metres per degree of latitude on the mean sphere, to compare a step in
// metres with the spacing of a grid in degrees.
constexpr double kMetrosGrado = 6371000.0 * M_PI / 180.0;

// The reader of one sample of the block in memory: a signed 16-bit integer or
// a 32-bit float, in the machine's byte order or in the other.
template <class T, bool kInvertido>
struct TLector {
  static constexpr int64_t kBytes = sizeof(T);
  static double Lee(const uint8_t* p) {
    using Bits = std::conditional_t<sizeof(T) == 2, uint16_t, uint32_t>;
    Bits v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (kInvertido) {
      if constexpr (sizeof(T) == 2) v = __builtin_bswap16(v);
      else v = __builtin_bswap32(v);
    }
    return std::bit_cast<T>(v);
  }
};
using TEntero16 = TLector<int16_t, false>;
using TEntero16Invertido = TLector<int16_t, true>;
using TReal32 = TLector<float, false>;
using TReal32Invertido = TLector<float, true>;

bool Orden_Nativo(bool little_endian) { return little_endian == (std::endian::native == std::endian::little); }

// One sample in the given byte order, for reads that settle it each time.
double Entero16(const uint8_t* p, bool little_endian) {
  return Orden_Nativo(little_endian) ? TEntero16::Lee(p) : TEntero16Invertido::Lee(p);
}
double Real32(const uint8_t* p, bool little_endian) {
  return Orden_Nativo(little_endian) ? TReal32::Lee(p) : TReal32Invertido::Lee(p);
}

// The bilinear step over the four samples around (fx, fy), the sample at or
// before it being (ix, iy): in each row the valid samples weighted by their
// distance, then the two rows the same way; samples at or below the no-data
// value are left out, and `defecto` comes back when nothing is valid. The
// samples are `metros` metres a unit; the altitude is in metres.
inline double Bilineal(double s00, double s10, double s01, double s11, double fx, double fy, int64_t ix,
                       int64_t iy, double sin_dato, double metros, double defecto) {
  // x0 + 1 is exact: grid indices lie far below 2^53.
  const double x0 = double(ix), y0 = double(iy);
  const double tx = fx - x0, sx = (x0 + 1) - fx;
  // A row without a valid sample is told apart by a flag, never by its value:
  // a real altitude may lie at or below the caller's `defecto`.
  auto fila = [&](double a, double b, bool& valida) {
    const bool va = a > sin_dato, vb = b > sin_dato;
    valida = va || vb;
    if (va && vb) return (a * sx + b * tx) / (sx + tx) * metros;
    return va ? a * metros : vb ? b * metros : defecto;
  };
  bool con_arriba = false, con_abajo = false;
  const double arriba = fila(s00, s10, con_arriba), abajo = fila(s01, s11, con_abajo);
  const double ty = fy - y0, sy = (y0 + 1) - fy;
  if (!con_abajo) return arriba;
  if (!con_arriba) return abajo;
  return (ty * abajo + sy * arriba) / (sy + ty);
}

}  // namespace

void Tdem::Fija_Formato() {
  formato_ = TFormato::kGeneral;
  if (!datos_ || columnas_ <= 0 || filas_ <= 0 || tamanyo_datos_ < filas_ * bytes_fila_) return;
  const bool nativo = Orden_Nativo(little_endian_);
  if (bytes_muestra_ == 2) formato_ = nativo ? TFormato::kEntero16 : TFormato::kEntero16Invertido;
  if (bytes_muestra_ == 4) formato_ = nativo ? TFormato::kReal32 : TFormato::kReal32Invertido;
  Fija_Rapida();
}

void Tdem::Fija_Rapida() {
  rapida_ = TRejillaRapida{};
  // Far enough from the poles that no latitude beyond them rounds into the grid.
  constexpr double kLatitudMaxima = 90.0 - 1e-6;
  if (formato_ != TFormato::kEntero16 || !grados_ || (offset_columna_ | offset_fila_) != 0 || columnas_ < 2 ||
      filas_ < 2 || proyeccion_.offset.x != 0 || proyeccion_.offset.y != 0 || !(caja_[2] <= kLatitudMaxima) ||
      !(caja_[3] >= -kLatitudMaxima))
    return;
  rapida_.muestras = datos_.get();
  rapida_.bytes_fila = bytes_fila_;
  rapida_.origen = TRejillaRapida::TPar{-caja_[0], ydim_ > 0 ? caja_[2] : caja_[3]};
  rapida_.paso = TRejillaRapida::TPar{xdim_, ydim_};
  rapida_.limite_x = std::bit_cast<uint64_t>(double(columnas_ - 1));
  rapida_.limite_y = std::bit_cast<uint64_t>(double(filas_ - 1));
  rapida_.sin_dato = sin_dato_;
  rapida_.metros = metros_muestra_;
}

double Tdem::Muestra(int64_t i, int64_t j, int nivel) {
  if (columnas_ <= 0 || filas_ <= 0) return -1.0;
  i = std::clamp<int64_t>(i + offset_columna_, 0, columnas_ - 1);
  j = std::clamp<int64_t>(j + offset_fila_, 0, filas_ - 1);
  if (datos_) {
    const int64_t pos = i * bytes_muestra_ + j * bytes_fila_;
    if (pos + bytes_muestra_ > tamanyo_datos_) return -1.0;
    const uint8_t* p = datos_.get() + pos;
    if (bytes_muestra_ == 2) return Entero16(p, little_endian_);
    // Floats follow the grid's byte order too, so a big-endian float grid reads right.
    if (bytes_muestra_ == 4) return Real32(p, little_endian_);
    return -1.0;
  }
  if (contenedor_) return Muestra_Contenedor(i, j, nivel);
  return -1.0;
}

double Tdem::Muestra_Contenedor(int64_t i, int64_t j, int nivel) {
  TContenedorRaster& c = *contenedor_;
  if (c.NumNiveles() == 0 || c.bits_pixel != 16) return -1.0;
  // The coarsest present level whose pixels are no larger than `nivel` samples.
  size_t n = 0;
  for (size_t k = 1; k < c.NumNiveles(); ++k)
    if (double(nivel) >= c.Nivel(k).factor) n = k;
  DString error;
  if (!c.LeeNivel(n, error)) return -1.0;
  const NivelContenedor lv = c.Nivel(n);
  const int alto = std::abs(lv.alto);
  const int64_t x = std::min<int64_t>(i >> lv.exponente, lv.ancho - 1);
  const int64_t y = std::min<int64_t>(j >> lv.exponente, alto - 1);
  // Tiles follow the rows in memory order: from the bottom for bottom-up images.
  const int64_t m = lv.alto < 0 ? y : alto - 1 - y;
  const int col = static_cast<int>(x / c.ancho_celda), fila = static_cast<int>(m / c.alto_celda);
  std::lock_guard<std::mutex> hold(cerrojo_teselas_);
  auto it = std::find_if(teselas_.begin(), teselas_.end(), [&](const std::unique_ptr<TeselaCache>& t) {
    return t->nivel == n && t->columna == col && t->fila == fila;
  });
  if (it != teselas_.end()) {
    teselas_.splice(teselas_.begin(), teselas_, it);
  } else {
    auto t = std::make_unique<TeselaCache>();
    t->nivel = n, t->columna = col, t->fila = fila;
    t->vacia = c.LeeCelda(n, col, fila, t->dib, error) != TContenedorRaster::Celda::kCargada;
    teselas_.push_front(std::move(t));
    if (teselas_.size() > kTeselasCache) teselas_.pop_back();
  }
  const TeselaCache& t = *teselas_.front();
  const int64_t tx = x % c.ancho_celda, ty = m % c.alto_celda;
  if (t.vacia || tx >= t.dib.GetWidth() || ty >= std::abs(t.dib.GetHeight())) return sin_dato_;
  return Entero16(t.dib.GetBits() + t.dib.GetRowBytes() * ty + 2 * tx, little_endian_);
}

// Without the finiteness check: the range check of En_Rejilla refuses what
// is not a number or infinite.
inline bool Tdem::Proyecta_Rejilla(const TPuntoCoord& posicion, double& fx, double& fy) const {
  if (columnas_ <= 0 || filas_ <= 0) return false;
  vector2D p;
  if (grados_) {
    // What the projection call gives for plain degrees, without the call.
    if (!Es_Posicion(posicion.lon, posicion.lat)) return false;
    p.x = posicion.lon - proyeccion_.offset.x;
    p.y = posicion.lat - proyeccion_.offset.y;
  } else if (!proyeccion_.Proyecta(posicion, p, -1)) {
    return false;
  }
  const double ytop = ydim_ > 0 ? caja_[2] : caja_[3];
  fx = (p.x - caja_[0]) / xdim_;
  fy = (ytop - p.y) / ydim_;
  return true;
}

bool Tdem::Posicion_Rejilla(const TPuntoCoord& posicion, double& fx, double& fy) const {
  return Proyecta_Rejilla(posicion, fx, fy) && std::isfinite(fx) && std::isfinite(fy);
}

inline bool Tdem::En_Rejilla(double& fx, double& fy, int64_t& ix, int64_t& iy) const {
  const double cols = double(columnas_), rows = double(filas_);
  if (!(fx >= -1 && fy >= -1 && fx <= cols && fy <= rows)) return false;
  fx = fx < 0 ? 0 : fx >= cols ? cols - 1 : fx;
  fy = fy < 0 ? 0 : fy >= rows ? rows - 1 : fy;
  ix = static_cast<int64_t>(fx);
  iy = static_cast<int64_t>(fy);
  return true;
}

double Tdem::Altura_Rejilla(double fx, double fy, double defecto, int nivel) {
  int64_t ix, iy;
  if (!En_Rejilla(fx, fy, ix, iy)) return defecto;
  // Above the finest level the nearest sample is enough.
  if (nivel > 1) {
    const double s = Muestra(ix, iy, nivel);
    return s <= sin_dato_ ? defecto : s * metros_muestra_;
  }
  switch (formato_) {
    case TFormato::kEntero16: return Altura_Memoria<TEntero16>(fx, fy, ix, iy, defecto);
    case TFormato::kEntero16Invertido: return Altura_Memoria<TEntero16Invertido>(fx, fy, ix, iy, defecto);
    case TFormato::kReal32: return Altura_Memoria<TReal32>(fx, fy, ix, iy, defecto);
    case TFormato::kReal32Invertido: return Altura_Memoria<TReal32Invertido>(fx, fy, ix, iy, defecto);
    case TFormato::kGeneral: break;
  }
  return Bilineal(Muestra(ix, iy), Muestra(ix + 1, iy), Muestra(ix, iy + 1), Muestra(ix + 1, iy + 1), fx, fy, ix, iy,
                  sin_dato_, metros_muestra_, defecto);
}

// The same samples Muestra gives: offsets added and clamped into the grid, so
// every byte read lies inside the block.
template <class Lector>
inline double Tdem::Altura_Memoria(double fx, double fy, int64_t ix, int64_t iy, double defecto) const {
  int64_t i0 = ix, j0 = iy, i1, j1;
  if ((offset_columna_ | offset_fila_) == 0) {
    // ix and iy lie in the grid already.
    i1 = std::min(ix + 1, columnas_ - 1);
    j1 = std::min(iy + 1, filas_ - 1);
  } else {
    i0 = std::clamp<int64_t>(ix + offset_columna_, 0, columnas_ - 1);
    i1 = std::clamp<int64_t>(ix + 1 + offset_columna_, 0, columnas_ - 1);
    j0 = std::clamp<int64_t>(iy + offset_fila_, 0, filas_ - 1);
    j1 = std::clamp<int64_t>(iy + 1 + offset_fila_, 0, filas_ - 1);
  }
  const uint8_t* arriba = datos_.get() + j0 * bytes_fila_;
  const uint8_t* abajo = datos_.get() + j1 * bytes_fila_;
  constexpr int64_t b = Lector::kBytes;
  return Bilineal(Lector::Lee(arriba + i0 * b), Lector::Lee(arriba + i1 * b), Lector::Lee(abajo + i0 * b),
                  Lector::Lee(abajo + i1 * b), fx, fy, ix, iy, sin_dato_, metros_muestra_, defecto);
}

// The whole query in one piece for each kind of block: a loop of queries then
// keeps several of them waiting for memory at once.
template <class Lector>
double Tdem::Altura_Punto_Memoria(const TPuntoCoord& posicion, double defecto) const {
  double fx, fy;
  int64_t ix, iy;
  if (!Proyecta_Rejilla(posicion, fx, fy) || !En_Rejilla(fx, fy, ix, iy)) return defecto;
  return Altura_Memoria<Lector>(fx, fy, ix, iy, defecto);
}

double Tdem::Altura_Punto_General(const TPuntoCoord& posicion, double defecto) {
  switch (formato_) {
    case TFormato::kEntero16: return Altura_Punto_Memoria<TEntero16>(posicion, defecto);
    case TFormato::kEntero16Invertido: return Altura_Punto_Memoria<TEntero16Invertido>(posicion, defecto);
    case TFormato::kReal32: return Altura_Punto_Memoria<TReal32>(posicion, defecto);
    case TFormato::kReal32Invertido: return Altura_Punto_Memoria<TReal32Invertido>(posicion, defecto);
    case TFormato::kGeneral: break;
  }
  double fx, fy;
  if (!Posicion_Rejilla(posicion, fx, fy)) return defecto;
  return Altura_Rejilla(fx, fy, defecto, 1);
}

bool Tdem::Tiene_Datos_Punto(const TPuntoCoord& posicion, bool borde, bool sin_datos) {
  if (columnas_ <= 0 || filas_ <= 0) return false;
  vector2D p;
  if (!proyeccion_.Proyecta(posicion, p, -1)) return false;
  const double mx = borde ? std::fabs(xdim_) : 0.0, my = borde ? std::fabs(ydim_) : 0.0;
  if (p.x < caja_[0] - mx || p.x > caja_[1] + mx || p.y < caja_[3] - my || p.y > caja_[2] + my) return false;
  double fx, fy;
  if (!Posicion_Rejilla(posicion, fx, fy)) return false;
  const double s = Muestra(static_cast<int64_t>(fx), static_cast<int64_t>(fy));
  return !(sin_datos && s == sin_dato_);
}

void Tdem::Calcula_Perfil(const TPuntoCoord& a, const TPuntoCoord& b, std::vector<TPuntoCoord>& puntos,
                          double paso_minimo, bool ajusta) {
  vector2D pa, pb;
  if (columnas_ <= 0 || !proyeccion_.Proyecta(a, pa, -1) || !proyeccion_.Proyecta(b, pb, -1)) return;
  const double s = std::min(std::fabs(xdim_), std::fabs(ydim_));
  // A grid in degrees takes the step in degrees too.
  const bool grados = proyeccion_.Tipo() == kProyLatLon && !proyeccion_.Unidades_Metros();
  const double paso = std::max(s, grados ? paso_minimo / kMetrosGrado : paso_minimo);
  const int nivel = static_cast<int>(paso / s);
  const double d = std::hypot(pb.x - pa.x, pb.y - pa.y);
  if (!(d >= 1e-7) || !(d / paso < kPuntosPerfilMax)) return;
  const int64_t n = std::max<int64_t>(2, static_cast<int64_t>(d / paso));
  const double dx = (pb.x - pa.x) / double(n), dy = (pb.y - pa.y) / double(n);
  const double dh = (double(b.altitud) - double(a.altitud)) / double(n);
  double altura_linea = a.altitud;
  const double ytop = ydim_ > 0 ? caja_[2] : caja_[3];
  vector2D p = pa;
  for (int64_t k = 0; k < n; ++k) {
    double v = Altura_Rejilla((p.x - caja_[0]) / xdim_, (ytop - p.y) / ydim_, kSinAltura, nivel);
    if (ajusta) {
      if (v < altura_linea) v = altura_linea;
      altura_linea += dh;
    }
    TPuntoCoord c;
    if (v > -0.5 && proyeccion_.Desproyecta(p, c, -1)) {
      c.altitud = static_cast<float>(v);
      puntos.push_back(c);
    }
    p.x += dx;
    p.y += dy;
  }
}

void Tdem::Aplica_Alturas(TPolilineaCoords& polilinea) {
  for (int i = 0; i < polilinea.Num_Puntos(); ++i)
    polilinea.Pon_Altitud(i, static_cast<float>(Altura_Punto(polilinea.Punto(i), -1)));
}

void Tdem::Rango_Alturas() {
  if (!datos_ || maximo_ > 0) return;
  int minimo = 9999, maximo = -9999;
  for (int64_t j = 0; j < filas_; ++j)
    for (int64_t i = 0; i < columnas_; ++i) {
      const double v = Muestra(i, j) * metros_muestra_;
      if (v < -499 || v > 9999) continue;
      minimo = std::min(minimo, static_cast<int>(v));
      maximo = std::max(maximo, static_cast<int>(v));
    }
  minimo_ = minimo;
  maximo_ = maximo;
}
