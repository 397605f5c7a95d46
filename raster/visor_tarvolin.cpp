#include "raster/visor_tarvolin.h"

#include <cmath>
#include <cstdlib>

#include "graphics/idc_var.h"
#include "raster/visor_cache.h"

TCapaRaster::~TCapaRaster() = default;

TVisorTarvolinFormat::TVisorTarvolinFormat(TCacheCeldas* c) {
  ancho_celda = alto_celda = 128;
  cache = c != nullptr ? c : &CacheCeldasContenedor();
}

TVisorTarvolinFormat::~TVisorTarvolinFormat() { TVisorTarvolinFormat::Cierra(); }

bool TVisorTarvolinFormat::Abre(const char* nombre, DString& error, int flag) {
  if (!contenedor_.Abre(nombre, error, flag != 0)) return false;
  fichero = nombre;
  width = contenedor_.ancho;
  height = contenedor_.alto;
  bits_pixel = contenedor_.bits_pixel;
  ancho_celda = contenedor_.ancho_celda;
  alto_celda = contenedor_.alto_celda;
  paleta = contenedor_.paleta;
  invertido = contenedor_.invertido;
  Borra_Capas();
  for (std::size_t i = 0; i < contenedor_.NumNiveles(); ++i) {
    auto capa = std::make_unique<TCapaRaster>(this, i);
    const NivelContenedor n = contenedor_.Nivel(i);
    capa->exponente = n.exponente;
    capa->factor = n.factor;
    if (!capas.empty()) {
      capa->fina = capas.back().get();
      capas.back()->gruesa = capa.get();
    }
    capas.push_back(std::move(capa));
  }
  num_capas = static_cast<int>(capas.size());
  return true;
}

void TVisorTarvolinFormat::Cierra() {
  Borra_Capas();
  contenedor_.Cierra();
  paleta.clear();
  Pon_Filtro(nullptr);
  OlvidaTira();
  invertido = false;
}

// The level header is read on first use; emptying the level forgets it.
// Reader threads prepare levels side by side: the sizes are written and
// looked at under the levels' lock (the factor, set at opening, stays).
bool TVisorTarvolinFormat::Prepara_Capa(TCapaRaster_BASE& base) {
  std::lock_guard<std::mutex> l(cerrojo_capas_);
  if (base.ancho > 0) return true;
  auto& capa = static_cast<TCapaRaster&>(base);
  DString error;
  if (!contenedor_.LeeNivel(capa.indice, error)) return false;
  const NivelContenedor n = contenedor_.Nivel(capa.indice);
  capa.ancho = n.ancho;
  capa.alto = n.alto;
  capa.columnas = n.columnas;
  capa.filas = n.filas;
  return true;
}

// The level of the factor asked; when the file lacks it, the nearest finer
// level it holds (the finest when none is finer).
TCapaRaster* TVisorTarvolinFormat::Capa_Para(double razon) {
  if (capas.empty()) return nullptr;
  const double pedido = std::ldexp(1.0, TVisorTarvolinFormat_Cache::Indice_Nivel(razon, kSesgo));
  std::size_t i = 0;
  while (i + 1 < capas.size() && capas[i + 1]->factor <= pedido) ++i;
  return static_cast<TCapaRaster*>(capas[i].get());
}

int TVisorTarvolinFormat::Lee_Zona(const RectI& origen, const RectI& destino, TParamsLeeRaster& p) {
  if (destino.Width() < 1 || !contenedor_.Abierto()) return 0;
  if (!cache_propia_) return Lee_Envuelta(origen, destino, p);
  TCapaRaster* capa = Capa_Para(double(origen.Width()) / destino.Width());
  if (capa == nullptr || !Prepara_Capa(*capa)) {
    p.text = "The image level cannot be read";
    return 0;
  }
  // Scaled by the level's own factor, which an absent level before it does
  // not change.
  const double f = capa->factor;
  return capa->Lee_Zona_Ex(TZonaCapa{origen.left / f, origen.right / f, origen.top / f, origen.bottom / f}, destino,
                           p);
}

bool TVisorTarvolinFormat::Lee_Celda(TCeldaRaster_BASE& celda, TMonitorProc*, DString& texto) {
  const auto& capa = static_cast<const TCapaRaster&>(*celda.capa);
  if (contenedor_.LeeCelda(capa.indice, celda.columna, celda.fila, celda.imagen, texto) !=
      TContenedorRaster::Celda::kCargada)
    return false;
  if (Filtro() != nullptr) celda.Filtrada(true);
  return true;
}

int TVisorTarvolinFormat::Valor_Pixel(int x, int y, double k) {
  TBlockerCelda pin;
  int cx = 0, cy = 0;
  TCeldaRaster_BASE* celda = Celda_Pixel(x, y, k, pin, cx, cy);
  return celda != nullptr ? celda->imagen.GetPixelValue(cx, cy) : 0;
}

// One tile of the wrapper: when the zone is exactly one tile of the level
// chosen, the target takes that tile whole (its own size); an empty tile
// answers success with an empty target. Otherwise the zone is composed.
int TVisorTarvolinFormat::Lee_Envuelta(const RectI& origen, const RectI& destino, TParamsLeeRaster& p) {
  if (p.target == nullptr) return 0;
  const double razon = double(origen.Width()) / destino.Width();
  TCapaRaster* capa = Capa_Para(razon);
  if (capa == nullptr || !Prepara_Capa(*capa)) {
    p.text = "The image level cannot be read";
    return 0;
  }
  const double f = capa->factor;
  const int col = static_cast<int>(origen.left / f) / ancho_celda, fila = static_cast<int>(origen.top / f) / alto_celda;
  const bool una = std::abs(razon - f) < 1e-9 && col * ancho_celda * f == origen.left &&
                   fila * alto_celda * f == origen.top && destino.Width() == ancho_celda &&
                   destino.Height() == alto_celda;
  if (!una) return Compone(*capa, origen, destino, p);
  TDibIG celda;
  switch (contenedor_.LeeCelda(capa->indice, col, fila, celda, p.text)) {
    case TContenedorRaster::Celda::kCargada:
      p.target->Swap(celda);
      return 1;
    case TContenedorRaster::Celda::kVacia:
      p.target->Free();
      return 1;
    default:
      return 0;
  }
}

// The zone drawn from the level's tiles into a target of the destination's
// size, for a level whose factor is not the one asked (an absent level).
int TVisorTarvolinFormat::Compone(TCapaRaster& capa, const RectI& origen, const RectI& destino, TParamsLeeRaster& p) {
  const double f = capa.factor;
  const double zl = origen.left / f, zr = origen.right / f, zt = origen.top / f, zb = origen.bottom / f;
  if (!p.target->Create(destino.right, height < 0 ? -destino.bottom : destino.bottom, bits_pixel,
                        static_cast<int>(paleta.size()), paleta.data()))
    return 0;
  LinearMap mx, my;
  mx.Set(zl, zr, destino.left, destino.right);
  my.Set(zt, zb, destino.top, destino.bottom);
  const int c0 = std::max(0, static_cast<int>(zl) / ancho_celda), f0 = std::max(0, static_cast<int>(zt) / alto_celda);
  const int c1 = std::min(capa.columnas - 1, static_cast<int>(std::ceil(zr)) / ancho_celda);
  const int f1 = std::min(capa.filas - 1, static_cast<int>(std::ceil(zb)) / alto_celda);
  for (int r = f0; r <= f1; ++r) {
    for (int c = c0; c <= c1; ++c) {
      TDibIG celda;
      DString error;
      if (contenedor_.LeeCelda(capa.indice, c, r, celda, error) != TContenedorRaster::Celda::kCargada) continue;
      const double x0 = std::max(zl, double(c * ancho_celda)), y0 = std::max(zt, double(r * alto_celda));
      const double x1 = std::min(zr, double(c * ancho_celda + celda.GetWidth()));
      const double y1 = std::min(zb, double(r * alto_celda + std::abs(celda.GetHeight())));
      if (x1 <= x0 || y1 <= y0) continue;
      const RectI s(static_cast<int>(x0) - c * ancho_celda, static_cast<int>(y0) - r * alto_celda,
                    static_cast<int>(std::ceil(x1)) - c * ancho_celda, static_cast<int>(std::ceil(y1)) - r * alto_celda);
      const RectI d(static_cast<int>(mx(x0)), static_cast<int>(my(y0)), static_cast<int>(mx(x1)),
                    static_cast<int>(my(y1)));
      if (d.Width() > 0 && d.Height() > 0) p.target->StretchFrom(d, s, celda);
    }
  }
  return 1;
}
