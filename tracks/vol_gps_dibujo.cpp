// Drawing a track: the selected point, the line segment by segment with each
// segment's colour, width and style, point squares coloured by the vertical
// speed, and the symbols and labels of points with attachments.
//
// A frame's cost is bounded by the screen rather than the track: points are
// transformed in chunks into the context's reusable buffers, points closer than
// 10 pixels to the previous vertex are left out (but the last 20, so the end of
// a live track stays exact), and segments or tracks off screen are skipped
// without transforming their points.
#include <algorithm>
#include <cmath>
#include <vector>

#include "elements/fitxcont.h"
#include "elements/pantalla.h"
#include "elements/thread_block_elem.h"
#include "geodesy/caja_grados.h"
#include "geodesy/rect_proy.h"
#include "graphics/color_variable.h"
#include "graphics/dib_girable.h"
#include "graphics/font.h"
#include "graphics/idc.h"
#include "graphics/symbol_cache.h"
#include "services/config.h"
#include "services/config_vars.h"
#include "tracks/vol_gps.h"

namespace {

constexpr int kTrozo = 1000;          // points transformed at a time
constexpr int kMargen = 10;           // pixels beyond the view that still count as inside
constexpr int kDistanciaMinima = 10;  // pixels between kept vertices
constexpr int kPuntosFinales = 20;    // never decimated at the track's end
constexpr double kVarioRampa = 5.0;   // m/s at both ends of the point-mark ramp
constexpr int kAdjuntoSimbolo = 3;

// Whether a box in the current datum overlaps the view's geographic box.
bool Caja_Visible(const TRectProy& r, const TCajaGrados& vista) {
  if (!r.valida || !vista.Valida()) return true;
  TLimitesGrados g;
  r.Limites(g);
  return !(g.este < vista.lon_min || g.oeste > vista.lon_max || g.norte < vista.lat_min || g.sur > vista.lat_max);
}

// Vertical speed to colour: the default ramp placed over -5..+5 m/s, made once.
TColorVariableParams& Rampa_Vario() {
  static TColorVariableParams* rampa = [] {
    auto* r = new TColorVariableParams;
    r->Rampa_Por_Defecto();
    r->Pon_Rango(-kVarioRampa, kVarioRampa);
    return r;
  }();
  return *rampa;
}

// The delay of the replayed live track: the setting as it stands now (the user
// may change it while the program runs).
double Retardo_Animacion() {
  const TDifTempsConfig& c = Config().Animacion_Retardada;
  const DString texto = c.Get();
  if (texto.CharAt(0) == '@') return c.DefaultDif().value;
  TDifTemps d;
  d.Parse(texto);
  return d.value;
}

}  // namespace

void TVolGPS::Dibuja(IDCcoord* vista, int flags) {
  if (vista == nullptr) return;
  TPantalla pantalla(*vista);
  Dibuja_Vista(pantalla, flags, -1, -1);
}

void TVolGPS::Dibuja_Vista(TPantalla& vista, int flags, int punto, int seleccion) {
  if (puntos.Count() >= kLimiteDibujoPDA) return;
  IDC& dc = vista.Contexto();
  if (seleccion >= 0 && (flags & kDibujaSeleccion) && Valido(punto)) {
    PointI p;
    if (vista.A_Pantalla(puntos[punto].posicion, p)) {
      dc.SetBrush(TColorIG::Black);
      dc.SetPen(TColorIG::Black, 1, 0);
      dc.FilledCircle(p, 4.0);
    }
  }
  if (flags & (kDibujaResaltado | kDibujaLinea))
    Dibuja_Coloreado((flags & kDibujaResaltado) ? 1 : 0, vista, -1, -1, nullptr, true);
}

void TVolGPS::Dibuja_Coloreado(int ancho_extra, TPantalla& vista, int primero, int ultimo, const uint32_t* color,
                               bool guarda) {
  cuentas_dibujo = TCuentasDibujo();
  if (!Es_Visible() || vista.Es_Perspectiva()) return;
  TThreadBlockElem cerrojo(this, false);
  if (!cerrojo || puntos.Count() == 0) return;
  int ancho_px = ancho + std::max(ancho_extra, 0);
  double ancho_m = ancho_metros;
  if (en_vivo) {
    TTempsUTC ahora;
    ahora.SetNow();
    const double t = ahora.ToSeconds();
    const int modo = Config().Modo_Pintar_Track_MovingMap;
    if (modo == 3) return;
    if (modo == 1 || modo == 2) {
      TTemps cola;
      cola.FromSeconds(t - Config().Tiempo_Cola_Track_Movingmap);
      const int i = Indice_Punto_Tiempo(cola, true);
      if (i > primero) primero = i;
    }
    const double retardo = Retardo_Animacion();
    if (retardo > 0.5) {
      TTemps limite;
      limite.FromSeconds(t - retardo);
      const int i = Indice_Punto_Tiempo(limite, true);
      if (ultimo < 0 || ultimo >= i) ultimo = i;
    }
    if (ancho_m < 0) ancho_m = Config().Espesor_m_Track_MovingMap;
  }
  IDC& dc = vista.Contexto();
  const int f = std::max(1, dc.SizeFactor());
  const double en_px = vista.Pixeles_Por_Metro() * ancho_m / f;
  if (en_px > ancho_px && en_px > 2.0) ancho_px = static_cast<int>(en_px);
  if (!Caja_Visible(extension, vista.Caja_Visible())) {
    Invalida_Pantalla();
    return;
  }
  for (int i = 0; i >= 0;) i = Dibuja_Tramo(i, i, ancho_px, vista, primero, ultimo, color, guarda);
}

int TVolGPS::Dibuja_Tramo(int inicio, int primero, int ancho_px, TPantalla& vista, int limite_primero,
                          int limite_ultimo, const uint32_t* color, bool guarda) {
  const int n = puntos.Count();
  if (n == 0 || inicio > n - 1 || primero > n - 1) return -1;
  const int fin = std::min(Fin_Tramo(inicio), n - 1);
  const int siguiente = fin < n - 1 ? fin + 1 : -1;
  const TDatosTramoTrack* r = puntos[inicio].Tramo();
  if (r != nullptr && r->extension != nullptr && !Caja_Visible(*r->extension, vista.Caja_Visible())) {
    ++cuentas_dibujo.tramos_omitidos;
    return siguiente;
  }
  IDC& dc = vista.Contexto();
  const int f = std::max(1, dc.SizeFactor());
  uint32_t c = color != nullptr ? *color : Color();
  int estilo_pen = 0;
  if (r != nullptr) {
    if (r->color != 0 && r->color != -1) c = static_cast<uint32_t>(r->color);
    if (r->ancho > 0) ancho_px = r->ancho;
    const double en_px = vista.Pixeles_Por_Metro() * r->ancho_metros / f;
    if (r->ancho_metros > 0 && en_px >= ancho_px) ancho_px = static_cast<int>(en_px);
    if (r->estilo >= 0) estilo_pen = r->estilo;
  }
  dc.SetPen(TColorIG(c & 0xFFFFFFu), ancho_px * f, estilo_pen);
  const int modo_marcas = Config().Modo_Pintar_Puntos_Track;
  const bool marcas = modo_marcas > 0 && vista.Pixeles_Por_Metro() * estadisticas.espaciado_medio > 7.0;
  // The live tail and the delayed animation limit the points drawn.
  int a = primero, b = fin;
  if (limite_primero > a) a = limite_primero;
  if (limite_ultimo >= 0 && limite_ultimo < b) b = limite_ultimo;
  if (a > b) return siguiente;

  int w = 0, h = 0;
  dc.GetSize(w, h);
  PointI* run = dc.PointBuffer(kTrozo + 2);
  if (run == nullptr) return siguiente;
  indices_dibujo_.resize(kTrozo + 2);
  int* idx = indices_dibujo_.data();
  int nrun = 0;
  int adj_primero = -1, adj_ultimo = -1;
  const auto dibuja_run = [&]() {
    if (nrun >= 2) {
      dc.StyledPolyline(run, nrun, nullptr, ancho_px * f);
      cuentas_dibujo.vertices += nrun;
      ++cuentas_dibujo.polilineas;
    }
    if (marcas && nrun > 0) Dibuja_Marcas(dc, run, idx, nrun, modo_marcas);
    for (int k = 0; k < nrun; ++k)
      if (puntos[idx[k]].Adjuntos() != nullptr) {
        if (adj_primero < 0 || idx[k] < adj_primero) adj_primero = idx[k];
        adj_ultimo = std::max(adj_ultimo, idx[k]);
      }
    nrun = 0;
  };
  PointI prev(-10000, -10000);
  bool prev_dentro = false, hay_prev = false;
  for (int c0 = a; c0 <= b; c0 += kTrozo) {
    const int c1 = std::min(c0 + kTrozo - 1, b);
    for (int k = c0; k <= c1; ++k) {
      TPuntVol& p = puntos[k];
      PointI s;
      const bool proyecta = vista.A_Pantalla(p.posicion, s);
      if (!proyecta) s = PointI(-10000, -10000);
      ++cuentas_dibujo.transformados;
      if (guarda) p.pantalla_x = s.x, p.pantalla_y = s.y;
      bool dentro =
          proyecta && s.x > -kMargen && s.x < w + kMargen && s.y > -kMargen && s.y < h + kMargen;
      // A leg that crosses the whole view between two outside points is drawn.
      if (!dentro && proyecta && hay_prev && !prev_dentro)
        dentro = (s.x < 0 && prev.x > w + kMargen) || (s.x > w + kMargen && prev.x < 0) ||
                 (s.y < 0 && prev.y > h + kMargen) || (s.y > h + kMargen && prev.y < 0);
      if (dentro) {
        if (!prev_dentro && hay_prev && k != c0) {
          idx[nrun] = k - 1;
          run[nrun++] = prev;
        }
        const bool cerca = prev_dentro && nrun > 0 &&
                           std::abs(s.x - run[nrun - 1].x) + std::abs(s.y - run[nrun - 1].y) < kDistanciaMinima;
        if (cerca && k < n - kPuntosFinales && k != c1) {
          ++cuentas_dibujo.omitidos;
        } else {
          idx[nrun] = k;
          run[nrun++] = s;
        }
      } else if (prev_dentro) {
        idx[nrun] = k;
        run[nrun++] = s;
        dibuja_run();
      }
      prev = s;
      prev_dentro = dentro;
      hay_prev = true;
    }
    dibuja_run();
    // The next chunk goes on from the last point of this one.
    if (prev_dentro && c1 < b) {
      idx[0] = c1;
      run[0] = prev;
      nrun = 1;
    }
  }
  if (adj_primero >= 0) Dibuja_Adjuntos(vista, adj_primero, adj_ultimo);
  return siguiente;
}

void TVolGPS::Dibuja_Marcas(IDC& dc, const PointI* run, const int* idx, int n, int modo) {
  colores_dibujo_.resize(static_cast<size_t>(n));
  mascara_dibujo_.resize(static_cast<size_t>(n));
  TColorVariableParams& rampa = Rampa_Vario();
  std::lock_guard<std::recursive_mutex> bloqueo(rampa.Bloqueo());
  for (int k = 0; k < n; ++k) {
    const double v = Vario_Punto(idx[k]);
    TColorIG col;
    rampa.Color_Valor_SinBloqueo(col, v);
    colores_dibujo_[k] = col.Value();
    mascara_dibujo_[k] = modo != 2 || v > 0 ? 1 : 0;
  }
  Dibuja_Cuadros(dc, run, n, mascara_dibujo_.data(), colores_dibujo_.data());
}

void TVolGPS::Dibuja_Cuadros(IDC& dc, const PointI* p, int n, const uint8_t* mascara, const uint32_t* colores) {
  if (colores == nullptr) {
    dc.SetPen(TColorIG::Black, 1, 0);
    dc.SetBrush(TColorIG::Black);
  }
  for (int i = 0; i < n; ++i) {
    if (mascara != nullptr && mascara[i] == 0) continue;
    if (colores != nullptr) {
      const TColorIG c(colores[i] & 0xFFFFFFu);
      dc.SetPen(c, 1, 0);
      dc.SetBrush(c);
    }
    dc.Rectangle(RectI(p[i].x - 3, p[i].y - 3, p[i].x + 3, p[i].y + 3));
  }
}

void TVolGPS::Dibuja_Adjuntos(TPantalla& vista, int primero, int ultimo) {
  const int n = puntos.Count();
  if (ultimo > n - 1) ultimo = n - 1;
  IDC& dc = vista.Contexto();
  for (int k = std::max(primero, 0); k <= ultimo; ++k) {
    const TPuntVol& p = puntos[k];
    if (p.Adjuntos() == nullptr) continue;
    DString etiqueta;
    TDibIGGirable* imagen = nullptr;
    if (const TFitxCont* simbolo = p.Adjuntos()->Busca_Tipo(kAdjuntoSimbolo)) {
      imagen = Busca_o_Carga_Simbolo(simbolo->Ruta().Text());
      etiqueta = simbolo->descripcion;
    }
    if (imagen == nullptr) imagen = Simbolo_Acceso_Directo();
    if (imagen == nullptr) continue;
    PointI s;
    if (!vista.A_Pantalla(p.posicion, s)) continue;
    const int iw = imagen->GetWidth(), ih = imagen->GetHeight();
    const int x = s.x - iw / 2, y = s.y - ih / 2;
    const TColorIG clave = imagen->Key();
    dc.DrawDibTransparent(RectI(x, y, x + iw, y + ih), RectI(0, 0, iw, ih), imagen->GetDib(), &clave);
    ++cuentas_dibujo.simbolos;
    if (etiqueta.IsEmpty() || vista.Pixeles_Por_Metro() <= 0.2) continue;
    dc.SetBkMode(kBkOpaque);
    dc.SetBkColor(TColorIG::White);
    dc.SetTextColor(TColorIG::Black);
    const TLogFont lf = Config().Graficas_Fuente.Font();
    FontRequest request;
    request.face = lf.Face().Text();
    request.height = lf.height * std::max(1, dc.SizeFactor());
    request.weight = lf.weight;
    request.italic = lf.italic != 0;
    dc.SelectFont(request);
    dc.TextOut(x + iw + 10, y, etiqueta.Text());
    dc.RestoreFont();
  }
}
