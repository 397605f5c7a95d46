// TCapaRaster_BASE::Lee_Zona_Ex: a zone of a level drawn from its tiles, with
// coarser stand-ins, the grey placeholder and progress bars.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/matriz.h"
#include "graphics/idc.h"
#include "graphics/idc_var.h"
#include "raster/capa_raster.h"
#include "raster/visor_teselado.h"
#include "services/monitor.h"

namespace {

// A right or bottom edge this close before a tile boundary also visits the
// tile beyond it.
constexpr double kHolguraBorde = 0.0999999;
// Coarser levels further than this factor apart stand in for nothing.
constexpr double kMaxRelacion = 1 << 20;

// To int, truncated, within the int range.
int Trunc(double v) { return v >= 2147483647.0 ? INT_MAX : v <= -2147483648.0 ? INT_MIN : static_cast<int>(v); }
int Limita(std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX)); }

bool Interseca(const RectI& a, const RectI& b, RectI& out) {
  out = RectI(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom));
  return out.left < out.right && out.top < out.bottom;
}

// Mirrors `r` vertically inside the zone's destination rows.
void Espeja(RectI& r, const RectI& destino) {
  const int suma = destino.top + destino.bottom, arriba = suma - r.bottom;
  r.bottom = suma - r.top;
  r.top = arriba;
}

}  // namespace

// What one tile paints.
struct TCapaRaster_BASE::Pintura {
  const TDibIG* imagen = nullptr;
  RectI dst;      // destination part
  RectI destino;  // the zone's destination rectangle
  PointI centro;  // drawing centre (centre transform)
  RectI src;      // source part
  double progreso = 1.0;
  DString texto;
  bool reescala = true;
  int nominal_w = 0, nominal_h = 0;
  const TMatriz3* matriz = nullptr;
};

int TCapaRaster_BASE::Lee_Zona_Ex(const TZonaCapa& zona, const RectI& destino, TParamsLeeRaster& p) {
  const int tw = visor->ancho_celda, th = visor->alto_celda;
  const RectI zona_i(Trunc(zona.izquierda), Trunc(zona.arriba), Trunc(zona.derecha), Trunc(zona.abajo));
  const int c0 = std::max(0, zona_i.left / tw), f0 = std::max(0, zona_i.top / th);
  const int c1 = std::min(columnas - 1, Trunc(zona.derecha / tw + kHolguraBorde));
  const int f1 = std::min(filas - 1, Trunc(zona.abajo / th + kHolguraBorde));
  LinearMap mx, my;
  mx.Set(zona.izquierda, zona.derecha, destino.left, destino.right);
  my.Set(zona.arriba, zona.abajo, destino.top, destino.bottom);

  TMonitorProc local;
  TMonitorProc* monitor = p.monitor != nullptr ? p.monitor : &local;
  monitor->Start(std::max(0, (c1 - c0 + 1) * (f1 - f0 + 1)));
  const bool recorta = visor->Recorta_Borde();
  const RectI rect_capa(0, 0, ancho, std::abs(alto));
  double suma = 0.0;
  int contadas = 0;
  auto rect_de = [&](int col, int fila) {
    return RectI(Limita(std::int64_t{col} * tw), Limita(std::int64_t{fila} * th), Limita(std::int64_t{col + 1} * tw),
                 Limita(std::int64_t{fila + 1} * th));
  };
  if (p.dc != nullptr) visor->cache->Empieza_Imagen(visor);
  if (!p.multithread && !p.find_only && visor->hilos) {
    // The caller waits for every tile: readers may take some meanwhile.
    std::vector<std::pair<int, int>> celdas;
    for (int fila = f0; fila <= f1; ++fila)
      for (int col = c0; col <= c1; ++col) {
        RectI inter;
        if (Interseca(rect_de(col, fila), zona_i, inter)) celdas.emplace_back(fila, col);
      }
    if (celdas.size() > 1) visor->cache->Anticipa(this, celdas);
  }

  for (int fila = f0; fila <= f1; ++fila) {
    for (int col = c0; col <= c1; ++col) {
      const RectI rect_celda = rect_de(col, fila);
      RectI inter;
      if (Interseca(rect_celda, zona_i, inter)) {
        Pintura pt;
        pt.destino = destino;
        pt.src = RectI(inter.left - rect_celda.left, inter.top - rect_celda.top, inter.right - rect_celda.left,
                       inter.bottom - rect_celda.top);
        pt.dst = RectI(Trunc(mx(inter.left)), Trunc(my(inter.top)), Trunc(mx(inter.right)), Trunc(my(inter.bottom)));
        pt.nominal_w = tw;
        pt.nominal_h = th;
        RectI recortada;
        if (recorta && Interseca(rect_celda, rect_capa, recortada)) {
          pt.nominal_w = recortada.Width();
          pt.nominal_h = recortada.Height();
        }
        if (p.centre_transform && p.matrix == nullptr && p.point_callback.function != nullptr) {
          const double cx = (col + 0.5) * tw * factor;
          double cy = (fila + 0.5) * th * factor;
          if (alto > 0) cy = std::abs(alto) * factor - cy;
          vector2D salida;
          double escala = 1.0;
          p.point_callback.function(p.point_callback.context, vector2D(cx, cy), salida, escala);
          pt.centro = PointI(Trunc(salida.x), Trunc(salida.y));
          p.tile_scale = factor * escala;
        }
        TMatriz3 matriz;
        if (p.matrix != nullptr) {
          TMatriz3 escala, traslacion;
          escala.Scale(factor);
          traslacion.Translation(vector2D(rect_celda.left, rect_celda.top));
          matriz = *p.matrix;
          matriz.Product(escala);
          matriz.Product(traslacion);
          pt.matriz = &matriz;
          pt.reescala = false;
        }

        TBlockerCelda pin, pin_sustituto;
        TCeldaRaster_BASE* celda;
        {
          TMonitorProcHijo lectura(monitor, 0);
          TMonitorProc* antes = p.monitor;
          p.monitor = &lectura;
          celda = visor->cache->Busca_o_Crea(this, fila, col, p, pin);
          p.monitor = antes;
        }
        bool pinta = true;
        std::unique_ptr<TDibIG> trozo;  // a stand-in's sub-tile under the centre transform
        // Read once: a reader thread may finish the tile while this one draws,
        // and the progress must tell what was drawn.
        const bool cargada = celda != nullptr && celda->cargada.load(std::memory_order_acquire);
        if (cargada) {
          pt.imagen = celda->Filtrada(false);
        } else {
          if (celda != nullptr) celda->Progreso(pt.progreso, pt.texto);
          int f = 0;
          if (Busca_Sustituto(fila, col, p, pin_sustituto, f)) {
            const TDibIG* img = pin_sustituto.Celda()->Filtrada(false);
            if (img != nullptr && !img->IsEmpty()) {
              pt.imagen = img;
              const int sw = tw / f, sh = th / f;
              RectI s(pt.src.left / f + (col % f) * sw, pt.src.top / f + (fila % f) * sh, 0, 0);
              s.right = std::min(tw, s.left + pt.src.Width() / f + 1);
              s.bottom = std::min(th, s.top + pt.src.Height() / f + 1);
              pt.src = s;
              if (recorta) pt.reescala = false;
              if (p.centre_transform && p.matrix == nullptr) {
                trozo = std::make_unique<TDibIG>();
                const int alto_trozo = img->GetHeight() < 0 ? -sh : sh;
                if (trozo->Create(sw, alto_trozo, 16)) {
                  trozo->StretchFrom(RectI(0, 0, sw, sh), RectI((col % f) * sw, (fila % f) * sh,
                                                               (col % f + 1) * sw, (fila % f + 1) * sh), *img);
                  pt.imagen = trozo.get();
                  pt.src = RectI(0, 0, sw, sh);
                  pt.reescala = false;
                }
                p.tile_scale *= f;
              } else if (p.matrix != nullptr) {
                TMatriz3 escala, traslacion;
                TCapaRaster_BASE* sust = pin_sustituto.Celda()->capa;
                escala.Scale(sust->factor);
                traslacion.Translation(vector2D(double(col / f) * tw, double(fila / f) * th));
                matriz = *p.matrix;
                matriz.Product(escala);
                matriz.Product(traslacion);
              }
            }
          }
          if (pt.imagen == nullptr || pt.imagen->IsEmpty()) {
            pt.imagen = &TVisorTarvolinFormat_BASE::Marcador();
            pt.reescala = true;
            if (p.matrix != nullptr) pinta = false;
          }
        }
        if (pinta && !Pinta(pt, p)) return 0;
        suma += cargada ? 1.0 : pt.progreso;
        ++contadas;
      }
      monitor->Advance(1);
      if (monitor->IsCancelled()) {
        p.text = "Canceled!";
        return 0;
      }
    }
  }
  p.load_progress = contadas > 0 ? suma / contadas : 1.0;
  p.decoder_value = visor->valor_decodificador.load();
  return p.result_kind != 0 ? 1 : 0;
}

// The best coarser tile the cache holds; else the tile three levels up is
// asked for (it is 64 times cheaper to read) and taken when already loaded.
bool TCapaRaster_BASE::Busca_Sustituto(int fila, int columna, TParamsLeeRaster& p, TBlockerCelda& pin, int& f) {
  // f: the coarser level's factor over this one's (2, 4, ...; a file may lack
  // levels between them).
  auto relacion = [&](const TCapaRaster_BASE* c) {
    const double r = factor > 0 ? c->factor / factor : 0;
    return r >= 2 && r <= kMaxRelacion ? static_cast<int>(r + 0.5) : 0;
  };
  {
    std::lock_guard<std::recursive_mutex> l(visor->cache->cerrojo);
    for (TCapaRaster_BASE* c = gruesa; c != nullptr && (f = relacion(c)) != 0; c = c->gruesa) {
      TCeldaRaster_BASE* s = visor->cache->Busca(c, fila / f, columna / f, pin);
      if (s != nullptr && s->cargada.load(std::memory_order_acquire) && !s->imagen.IsEmpty()) return true;
      pin.Libera();
    }
  }
  // Outside the cache lock: this may read the tile, or wait for its reader.
  TCapaRaster_BASE* tercera = gruesa && gruesa->gruesa ? gruesa->gruesa->gruesa : nullptr;
  if (tercera == nullptr || (f = relacion(tercera)) == 0 || !visor->Prepara_Capa(*tercera)) return false;
  TCeldaRaster_BASE* s = visor->cache->Busca_o_Crea(tercera, fila / f, columna / f, p, pin);
  if (s != nullptr && s->cargada.load(std::memory_order_acquire) && !s->imagen.IsEmpty()) return true;
  pin.Libera();
  return false;
}

bool TCapaRaster_BASE::Pinta(Pintura& pt, TParamsLeeRaster& p) {
  const TDibIG* img = pt.imagen;
  if (pt.reescala && pt.nominal_w > 0 && pt.nominal_h > 0 && img != nullptr && !img->IsEmpty()) {
    const double sx = double(img->GetWidth()) / pt.nominal_w, sy = double(std::abs(img->GetHeight())) / pt.nominal_h;
    pt.src = RectI(Trunc(pt.src.left * sx), Trunc(pt.src.top * sy), Trunc(pt.src.right * sx),
                   Trunc(pt.src.bottom * sy));
  }
  if (img == nullptr || img->IsEmpty() || pt.src.Width() < 1 || pt.src.Height() < 1 || pt.dst.Width() < 1 ||
      pt.dst.Height() < 1)
    return true;
  // The stand-in's sub-tile may run past a short edge tile.
  pt.src.right = std::min(pt.src.right, img->GetWidth());
  pt.src.bottom = std::min(pt.src.bottom, std::abs(img->GetHeight()));
  if (pt.src.Width() < 1 || pt.src.Height() < 1) return true;
  TDibIG* dib = const_cast<TDibIG*>(img);  // drawing may bind the pixels to a surface
  if (p.dc != nullptr) {
    if (visor->height > 0) Espeja(pt.dst, pt.destino);
    TDibEffects fx;
    if (p.transparent != nullptr) fx.flags |= kDibFxKey, fx.key = *p.transparent;
    if (p.centre_transform && p.matrix == nullptr) {
      fx.flags |= kDibFxRotation | kDibFxCentre | kDibFxZoom;
      fx.angle = p.angle;
      fx.centreX = pt.centro.x;
      fx.centreY = pt.centro.y;
      fx.zoom = p.tile_scale + 0.01;
    }
    fx.warp = pt.matriz;
    if (fx.warp != nullptr && fx.flags == 0) fx.flags = kDibFxOpacity;  // any effect: the warp is taken
    RectI src = pt.src;
    // The context counts source rows from the picture's top.
    if (img->GetHeight() > 0) src = RectI(src.left, img->GetHeight() - src.bottom, src.right, img->GetHeight() - src.top);
    if (fx.warp != nullptr && (dib->GetBitsPerPixel() != 16 || dib->IsTopDown())) {
      // The warp draws 16-bit rows from the bottom up and converts the
      // picture so in place, once (the rows to draw are counted from the
      // picture's top, as above); a reader's eviction meanwhile sizes the
      // tile under the cache lock: the conversion is made under it too.
      std::lock_guard<std::recursive_mutex> l(visor->cache->cerrojo);
      if (dib->ConvertDepth(16)) dib->SetTopDown(false);
    }
    p.dc->DrawDibEx(pt.dst, src, dib, &fx);
    p.result_kind = 2;
    if ((pt.progreso < 0.99 || !pt.texto.IsEmpty()) && p.bars) Barra(pt, p);
    return true;
  }
  if (p.target == nullptr || p.result_kind == 2) return true;
  if (p.result_kind != 1) {
    int bits = visor->bits_pixel;
    if (bits == 24 || (bits < 16 && visor->paleta.empty())) bits = 16;
    if (TFiltroDib* filtro = visor->Filtro(); filtro != nullptr) {
      const int salida = filtro->Bits_Salida(*img);
      if (salida >= 1) bits = salida;
    }
    const int w = pt.destino.right, h = visor->height < 0 ? -pt.destino.bottom : pt.destino.bottom;
    if (!p.target->Create(w, h, bits, static_cast<int>(visor->paleta.size()), visor->paleta.data())) {
      p.text = ("Error creating dib TCapaRaster_BASE::Lee_Zona_Ex, dw=" + std::to_string(w) +
                " dh=" + std::to_string(h)).c_str();
      return false;
    }
  }
  if ((img->GetHeight() < 0) != (visor->height < 0)) Espeja(pt.dst, pt.destino);
  p.target->StretchFrom(pt.dst, pt.src, *img);
  p.result_kind = 1;
  return true;
}

// A black bar across the middle half of the tile with the progress in red
// over it, and the tile's text above its left end.
void TCapaRaster_BASE::Barra(const Pintura& pt, TParamsLeeRaster& p) {
  const int y = (pt.dst.top + pt.dst.bottom) / 2;
  const int x0 = pt.dst.left + pt.dst.Width() / 4, x1 = pt.dst.right - pt.dst.Width() / 4;
  if (visor->barras) {
    p.dc->SetPen(TColorIG(0, 0, 0), 6, 0);
    p.dc->MoveTo(PointI(x0, y));
    p.dc->LineTo(PointI(x1, y));
    p.dc->SetPen(TColorIG(255, 0, 0), 4, 0);
    p.dc->MoveTo(PointI(x0, y));
    p.dc->LineTo(PointI(x0 + Trunc((x1 - x0) * std::clamp(pt.progreso, 0.0, 1.0)), y));
  }
  if (!pt.texto.IsEmpty()) p.dc->TextOut(x0, y - 20, pt.texto.Text());
}
