// Drawing a map into the map view: its image through the raster viewers
// (turned, in perspective, with a transparent colour), its attached map
// object and child elements, its border, and the redraw notice at the end of a
// threaded read.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

#include "core/report.h"
#include "geodesy/ajuste.h"
#include "geodesy/proyeccion.h"
#include "graphics/dib_format.h"
#include "graphics/idc_coord.h"
#include "raster/cache_celdas_general.h"
#include "raster/mapa.h"
#include "services/config.h"

namespace {

// The last value an end-of-read notice carried; the view's window message
// points at it.
std::atomic<float> g_valor_fin_lectura{0.0f};

// The view message that asks for a redraw when a threaded read ends.
constexpr int kAvisoFinLectura = 4;

struct TContextoEscala {
  const TMapa* mapa;
  IDCcoord* vista;
};

RectI Rect_Envolvente(const vector2D* p, int n) {
  double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
  for (int i = 1; i < n; ++i) {
    x0 = std::min(x0, p[i].x), x1 = std::max(x1, p[i].x);
    y0 = std::min(y0, p[i].y), y1 = std::max(y1, p[i].y);
  }
  return RectI(static_cast<int>(std::floor(x0)), static_cast<int>(std::floor(y0)), static_cast<int>(std::ceil(x1)),
               static_cast<int>(std::ceil(y1)));
}

bool Vacio(const RectI& r) { return r.Width() <= 0 || r.Height() <= 0; }

}  // namespace

bool TMapa::Visible_A_Escala(double metros_pixel) const {
  if (!Es_Visible()) return false;
  if (max_metros_pixel < -0.1 && min_metros_pixel < -0.1) return true;
  if (max_metros_pixel > 1e-6 && metros_pixel > max_metros_pixel) return false;
  if (min_metros_pixel > 1e-6 && metros_pixel < min_metros_pixel) return false;
  return true;
}

void TMapa::Modo_Transparencia(bool& superpuesto, bool& vectorial, bool& tercero, int& opacidad_out) const {
  superpuesto = translucido || adjunto != nullptr;
  vectorial = !translucido && adjunto != nullptr;
  tercero = false;
  opacidad_out = opacidad;
}

void TMapa::Dibuja(IDCcoord* vista, DString& texto, int flags, bool, TParamsLeeRaster* peticion) {
  if (flags != 0) Dibuja_Borde(vista, flags);
  if (flags & 4) Dibuja_Contenido(vista, texto, -1, -1, nullptr, peticion, 0);
  else if (adjunto) adjunto->Dibuja(vista, flags);
}

void TMapa::Dibuja(IDCcoord* vista, int flags) {
  DString texto;
  Dibuja(vista, texto, flags, false, nullptr);
}

bool TMapa::Dibuja_Contenido(IDCcoord* vista, DString&, int, int, TMonitorProc* monitor, TParamsLeeRaster* peticion,
                             int flag) {
  if (vista == nullptr || !Es_Visible() || !Visible_A_Escala(vista->MetresPerPixel()) || Num_Submapas() > 0)
    return false;
  if (Tipo() == kTipoRelieve && !Config().Pintar_Grid_Todo__DEM.Value()) return false;
  const bool dibujada = Dibuja_Imagen(vista, monitor, flag, peticion);
  if (adjunto) adjunto->Dibuja(vista, 4);
  if (listas)
    for (int i = listas->hijos.Count() - 1; i >= 0; --i) listas->hijos.At(i)->Dibuja(vista, 0);
  return dibujada || adjunto != nullptr;
}

// The image's screen rectangle and the part of the image (pixels) that the
// view shows. The screen rectangle is the image of that part, so that the
// picture keeps its scale to the pixel where the view cuts it.
bool TMapa::Rect_Pantalla(IDCcoord* vista, int ancho_fuente, int alto_fuente, RectI& pantalla, RectI& origen) const {
  RectI vista_rect = vista->GetRect();
  if (vista->IsPerspective()) vista_rect.top = std::max(vista_rect.top, vista->HorizonRow());
  const vector2D esquinas[4] = {{double(vista_rect.left), double(vista_rect.top)},
                                {double(vista_rect.right), double(vista_rect.top)},
                                {double(vista_rect.right), double(vista_rect.bottom)},
                                {double(vista_rect.left), double(vista_rect.bottom)}};
  vector2D pixeles[4];
  if (!Pantalla_a_Pixeles(vista, esquinas, pixeles)) return false;
  if (!RectI::Intersect(Rect_Envolvente(pixeles, 4), RectI(0, 0, ancho_fuente, alto_fuente), origen) ||
      Vacio(origen))
    return false;
  const vector2D cuatro[4] = {{double(origen.left), double(origen.top)},
                              {double(origen.right), double(origen.top)},
                              {double(origen.right), double(origen.bottom)},
                              {double(origen.left), double(origen.bottom)}};
  vector2D en_pantalla[4];
  for (int i = 0; i < 4; ++i)
    if (!Pixel_a_Pantalla(vista, cuatro[i], en_pantalla[i])) {
      // In perspective a far corner of that part may lie beyond the horizon:
      // the picture then goes through the matrix onto the view's ground.
      if (!vista->IsPerspective()) return false;
      pantalla = vista_rect;
      return true;
    }
  pantalla = RectI(static_cast<int>(std::lround(en_pantalla[0].x)), static_cast<int>(std::lround(en_pantalla[0].y)),
                   static_cast<int>(std::lround(en_pantalla[2].x)), static_cast<int>(std::lround(en_pantalla[2].y)));
  pantalla.Normalize();
  return !Vacio(pantalla) || vista->IsPerspective();
}

// The matrix from image pixels to screen pixels over the part of the image in
// sight: the view's plane-to-screen matrix, the fitted change from the map's
// projection to the view's, the map's work-pixel transform and the y flip.
bool TMapa::Matriz_Pixel_Pantalla(IDCcoord* vista, TMatriz3& matriz) {
  const TProyeccion* proy_vista = vista->GetProyeccion();
  if (proy_vista == nullptr) return false;
  BoxD imagen;
  Rect_Imagen_Proy(imagen);
  const RectI r = vista->GetRect();
  const double arriba = vista->IsPerspective() ? std::max(r.top, vista->HorizonRow()) : r.top;
  const vector2D esquinas[4] = {{double(r.left), arriba},
                                {double(r.right), arriba},
                                {double(r.right), double(r.bottom)},
                                {double(r.left), double(r.bottom)}};
  BoxD vista_caja;
  int convertidas = 0;
  for (const vector2D& e : esquinas) {
    TPuntoCoord c;
    vector2D p;
    if (!vista->ScreenToWorldD(e, c) || !proyeccion.Proyecta(c, p, -1)) continue;
    if (convertidas++ == 0) vista_caja = BoxD(p.x, p.x, p.y, p.y);
    else vista_caja.Extend(p);
  }
  BoxD area = imagen;
  if (convertidas >= 3 && !BoxD::Intersect(imagen, vista_caja, area)) return false;
  TMatriz3 cambio;
  if (!Ajusta_Transformacion_Proy(area, proyeccion, -1, *proy_vista, -1, cambio)) return false;
  const TMatriz3 giro(1, 0, 0, 0, -1, 0, 0, 0, 1);
  // The warp samples the picture at each screen pixel's corner: half a pixel
  // back puts the sample at the pixel's centre.
  const TMatriz3 medio_pixel(1, 0, -0.5, 0, 1, -0.5, 0, 0, 1);
  TMatriz3 m;
  medio_pixel.Product(vista->Forward(), m);
  m.Product(cambio);
  m.Product(inversa);
  m.Product(giro);
  matriz = m;
  return true;
}

bool TMapa::Dibuja_Imagen(IDCcoord* vista, TMonitorProc* monitor, int, TParamsLeeRaster* peticion) {
  if (fichero_imagen.IsEmpty() || !visor) return false;
  const double angulo = Angulo_Pantalla(vista);
  const bool software = vista->HasSurface565();
  // Without the software surface the view cannot turn a picture: a map that
  // lies turned on the screen is then not drawn.
  TDibIGformat* fuente = software || std::fabs(angulo) < 0.0005 ? visor.get() : nullptr;
  const int ancho_fuente = visor->GetWidth(), alto_fuente = std::abs(visor->GetHeight());
  if (ancho_fuente < 0 || alto_fuente == 0) return false;
  RectI pantalla, origen;
  if (!Rect_Pantalla(vista, ancho_fuente, alto_fuente, pantalla, origen)) return false;
  if (fuente == nullptr) return true;

  TParamsLeeRaster p = peticion != nullptr ? *peticion : TParamsLeeRaster();
  TDibIGformat dib;
  p.target = &dib;
  p.dc = vista;
  p.monitor = monitor;
  p.result_kind = 0;
  p.find_only = vista->quick_repaint != 0;
  p.listener.function = &TMapa::Fin_Lectura;
  p.listener.context = reinterpret_cast<std::intptr_t>(this);
  if (vista->SizeFactor() > 2.1) p.multithread = false;
  p.matrix = nullptr;
  TContextoEscala contexto{this, vista};
  TMatriz3 matriz;
  if (software) {
    if (std::fabs(angulo) > 0.001 || vista->IsPerspective()) {
      p.centre_transform = true;
      p.angle = angulo;
      p.point_callback.function = &TMapa::Escala_Pantalla;
      p.point_callback.context = reinterpret_cast<std::intptr_t>(&contexto);
      const double escala = Calcula_Escala();
      p.scale = escala > 0 ? vista->GetScale() / escala : 1.0;
    }
    if ((vista->IsPerspective() || p.centre_transform) && Matriz_Pixel_Pantalla(vista, matriz)) p.matrix = &matriz;
  }
  RectI leido = origen;
  fuente->ReadRegion(pantalla, leido, &p);
  if (p.result_kind != 0) {
    progreso_carga = p.load_progress;
    valor_decodificador = p.decoder_value;
    if (peticion != nullptr) {
      // Only the results go back: the request's pointers lead into this call.
      peticion->text = p.text;
      peticion->load_progress = p.load_progress;
      peticion->result_kind = p.result_kind;
      peticion->decoder_value = p.decoder_value;
      peticion->saved = p.saved;
      peticion->tile_scale = p.tile_scale;
    }
  }
  if (p.result_kind == 2) return true;
  TDibIG* imagen = p.result_kind == 1 ? static_cast<TDibIG*>(&dib) : fuente;
  const RectI de = p.result_kind == 1 ? leido : origen;
  TDibEffects fx;
  fx.opacity = 255;
  if (peticion != nullptr && peticion->transparent != nullptr) {
    fx.flags = kDibFxKey;
    fx.key = *peticion->transparent;
  }
  if (std::fabs(angulo) > 0.001) {
    fx.flags |= kDibFxRotation | kDibFxCentre | kDibFxZoom;
    fx.angle = angulo;
    fx.zoom = p.tile_scale;
    vector2D centro;
    if (Pixel_a_Pantalla(vista, vector2D(ancho_fuente / 2, alto_fuente / 2), centro)) {
      fx.centreX = static_cast<int>(centro.x);
      fx.centreY = static_cast<int>(centro.y);
    }
  }
  if (p.matrix != nullptr && !fuente->HasReader()) {
    fx.flags = kDibFxOpacity;
    fx.warp = p.matrix;
    return vista->DrawDibEx(vista->GetRect(), de, imagen, &fx);
  }
  return vista->DrawDibEx(pantalla, de, imagen, &fx);
}

bool TMapa::Escala_Pantalla(std::intptr_t contexto, const vector2D& pixel, vector2D& pantalla, double& escala) {
  const auto* c = reinterpret_cast<const TContextoEscala*>(contexto);
  vector2D derecha;
  if (!c->mapa->Pixel_a_Pantalla(c->vista, pixel, pantalla) ||
      !c->mapa->Pixel_a_Pantalla(c->vista, vector2D(pixel.x + 100, pixel.y), derecha))
    return false;
  escala = std::hypot(derecha.x - pantalla.x, derecha.y - pantalla.y) * 0.01;
  return true;
}

// On a reader thread: only the progress and the notice, which posts a message.
void TMapa::Fin_Lectura(std::intptr_t contexto, float valor) {
  auto* mapa = reinterpret_cast<TMapa*>(contexto);
  IDCcoord* vista = mapa->vista_avisar.load();
  if (vista == nullptr) return;
  try {
    if (valor >= 0) mapa->progreso_carga = valor;
    g_valor_fin_lectura = valor;
    vista->PostToWindow(kAvisoFinLectura, reinterpret_cast<std::intptr_t>(&g_valor_fin_lectura));
  } catch (...) {
    ReportProgress(11001, "EvEndChart undef exception", 1);
  }
}

void TMapa::Deja_De_Avisar(IDCcoord* vista) {
  std::lock_guard<std::recursive_mutex> l(CacheCeldasGeneral().cerrojo);
  IDCcoord* esperada = vista;
  vista_avisar.compare_exchange_strong(esperada, nullptr);
  for (int i = 0; i < Num_Submapas(); ++i)
    if (auto* sub = dynamic_cast<TMapa*>(Submapa(i))) sub->Deja_De_Avisar(vista);
}

void TMapa::Dibuja_Borde(IDCcoord* vista, int flags) {
  if (vista == nullptr) return;
  try {
    uint32_t color = static_cast<uint32_t>(Config().Color_Marco_Mapas.Value());
    if (flags == 1) color = 0x0000FF;
    else if (flags == 2) color = 0xFF0000;
    vista->SetPen(TColorIG(color), 1, kPenSolid);
    if (borde.Num_Puntos() == 0) {
      Poligono_Imagen_Defecto();
      poligono_bitmap.RemoveAll();
    }
    std::vector<PointI> puntos;
    if (borde.Num_Puntos() == 0) {
      vector2D e[4];
      if (!Esquinas_Pantalla(vista, e, 0)) return;
      for (const vector2D& v : e) puntos.push_back(PointI::FromVector(v));
    } else {
      borde.tipo = kBordeCerrado;
      for (int i = 0; i < borde.Num_Puntos(); ++i) {
        PointI s;
        if (vista->WorldToScreen(borde.Punto(i), s)) puntos.push_back(s);
      }
    }
    if (puntos.size() < 2) return;
    puntos.push_back(puntos.front());
    vista->DrawPolyline(puntos.data(), static_cast<int>(puntos.size()));
  } catch (...) {
    // A border that cannot be drawn leaves the map drawn without it.
  }
}
