/*
 * Shows how the climb varies around a thermal circle and feeds the sector model behind that
 * picture. Refresh reads the current mobile and two global fields, keeps their texts and advances
 * the model by one step. Paint draws what the last Refresh left in the model and texts, composing
 * it in a back buffer that is copied to the target at the end. Angles are radians
 * counter-clockwise from east, and the sine is negated because screen y grows downwards.
 */
#include "ui/frame_termica.h"

#include <cmath>

#include "app/datos_tarvolin.h"
#include "core/filenames.h"
#include "core/rect.h"
#include "core/vectores.h"
#include "elements/valcampo.h"
#include "elements/vector_comandas.h"
#include "graphics/back_buffer.h"
#include "graphics/canvas.h"
#include "graphics/idc_var.h"
#include "live/movil_moving_map.h"

namespace {

// The angle pi/2 points up the screen: with c at (100, 100) and radio 50 the result is (100, 50).
PointI Punto_Polar(const PointI& c, double radio, double angulo) {
  return {static_cast<int>(c.x + radio * std::cos(angulo)), static_cast<int>(c.y - radio * std::sin(angulo))};
}

}  // namespace

TFrameCenterThermals::TFrameCenterThermals() {
  rampa_.Rampa_Por_Defecto();
  rampa_.Pon_Rango(-3.0, 3.0);
}

void TFrameCenterThermals::GetContextMenu(int, int, TVectorComandas& lista) {
  lista.Anyade_Comando(kCmdMaximiza, false, nullptr);
}

bool TFrameCenterThermals::OnCommand(int id, int) {
  if (id != kCmdMaximiza) return false;
  // The command toggles, so sending it again restores the panel. GetHeight answers 1000 or 100
  // from this flag the next time it is asked.
  maximizado_ = !maximizado_;
  return true;
}

void TFrameCenterThermals::Refresh() {
  // Without a model or a current mobile the texts and sectors keep their last values instead of
  // being cleared.
  if (modelo_ == nullptr) return;
  const auto movil = modelo_->Flota.Retorna_Movil_Actual();
  if (!movil) return;
  TValCampo vario, altitud;
  modelo_->Retorna_Val_Campo_Global(kCampoVario, vario);
  modelo_->Retorna_Val_Campo_Global(kCampoAltitud, altitud);
  texto_vario_ = vario.texto;
  texto_altitud_ = altitud.texto;
  // The model's sample comes from the same reading as the text shown, so the ring and the number
  // agree.
  modelo_termica_.Paso(movil->Retorna_Rumbo(), movil->sentido_giro, vario.valor);
}

void TFrameCenterThermals::Paint(IDC& dc, const RectI& rect, int) {
  const int w = rect.Width(), h = rect.Height();
  if (w <= 0 || h <= 0) return;
  IDCBackBuffer buffer;
  if (!buffer.CreateGdi(w, h)) return;
  IDCdir d;
  d.width = w;
  d.height = h;
  d.SetSizeFactor(dc.SizeFactor());
  d.PushDC(buffer.GetDC());
  d.SetPen(TColorIG::White, 1, kPenSolid);
  d.SetBrush(TColorIG::White);
  d.Rectangle(RectI(0, 0, w, h));
  // A wide panel keeps its left 40 % for text: 500 by 300 puts the circle from x 200 to 500. A
  // square panel counts as tall and gets a strip 30 high at the top.
  const bool apaisado = w > h;
  const RectI circulo = apaisado ? RectI(static_cast<int>(0.4 * w), 0, w, h) : RectI(0, 30, w, h);
  const RectI texto = apaisado ? RectI(0, 0, circulo.left, h) : RectI(0, 0, w, 30);
  // The circle goes first, so the text band painted next covers whatever strays across their
  // border.
  Pinta_Circulo(d, circulo);
  d.SetPen(TColorIG(200, 200, 200), 1, kPenSolid);
  d.SetBrush(TColorIG(200, 200, 200));
  d.Rectangle(texto);
  d.CreateFont("Arial", 20, 700);
  d.SetBkMode(kBkTransparent);
  d.TextOut(texto.left + 5, texto.top + 10, texto_vario_.Text());
  // The top strip has room for one line, so there the altitude goes 200 to the right of the
  // vertical speed; the side column puts it 30 lower.
  if (apaisado)
    d.TextOut(texto.left + 5, texto.top + 40, texto_altitud_.Text());
  else
    d.TextOut(texto.left + 205, texto.top + 10, texto_altitud_.Text());
  // The buffer's context is released from d before the finished picture is copied.
  d.PopDC();
  dc.BlitBackBuffer(buffer, rect);
}

void TFrameCenterThermals::Pinta_Circulo(IDC& dc, const RectI& area) {
  dc.SetPen(TColorIG(230, 230, 230), 1, kPenSolid);
  dc.SetBrush(TColorIG(230, 230, 230));
  dc.Rectangle(area);
  const RectI cuadrado = area.CentredSquare();
  const PointI c = cuadrado.Centre();
  const int radio = cuadrado.Width() / 2 - 2;
  // A panel too small for a ring shows just its grey ground.
  if (radio <= 0) return;
  dc.SetBkMode(kBkTransparent);
  dc.CreateFont("Arial", 13, 400);
  const PointI ancho_w = dc.GetTextExtent("W");
  // The layers nest by fractions of the radius. With radio 100 the letters lie 45 from the centre,
  // the aircraft 70, the extreme labels 76 and the ring from 80 to 100. TextOut places text by its
  // top left corner, so s and t shift each letter back to its middle.
  const int d = static_cast<int>(0.45 * radio), s = static_cast<int>(0.4 * ancho_w.x), t = ancho_w.y / 2;
  dc.TextOut(c.x - s, c.y - d - t, "N");
  dc.TextOut(c.x - s, c.y + d - t, "S");
  dc.TextOut(c.x + d - s, c.y - t, "E");
  dc.TextOut(c.x - d - s, c.y - t, "W");
  const auto movil = modelo_ != nullptr ? modelo_->Flota.Consulta_Movil_Actual() : nullptr;
  // Drawn before the ring and the labels, so that these stay on top of the arrow.
  if (movil && modelo_termica_.Sentido() != 0) Pinta_Flecha(dc, c);
  // The ring: one quadrilateral a sector between the inner radius and the outer.
  const int interior = static_cast<int>(0.8 * radio);
  for (int i = 0; i < TModeloTermica::kSectores; ++i) {
    // A sector covers 22.5 degrees counter-clockwise. Sector 0 starts at east and sector 4 at
    // north.
    const double a = i * kPi / 8, b = (i + 1) * kPi / 8;
    const PointI p[5] = {Punto_Polar(c, radio, a), Punto_Polar(c, radio, b), Punto_Polar(c, interior, b),
                         Punto_Polar(c, interior, a), Punto_Polar(c, radio, a)};
    const TColorIG color = rampa_.Color_Valor(modelo_termica_.Sectores()[static_cast<size_t>(i)].valor);
    dc.SetPen(color, 1, kPenSolid);
    dc.SetBrush(color);
    dc.Polygon(p, 5);
  }
  dc.CreateFont("Arial", 12, 400);
  const int q = static_cast<int>(0.95 * interior);
  // A negative angle stands for no extreme, and its label is left out.
  if (modelo_termica_.Angulo_Maximo() >= 0)
    Pinta_Etiqueta(dc, c, q, modelo_termica_.Angulo_Maximo(), modelo_termica_.Maximo(), true);
  if (modelo_termica_.Angulo_Minimo() >= 0)
    Pinta_Etiqueta(dc, c, q, modelo_termica_.Angulo_Minimo(), modelo_termica_.Minimo(), false);
  // The aircraft on its circle while circling, else at the centre.
  const int p = static_cast<int>(0.7 * radio);
  const PointI marca = modelo_termica_.Sentido() != 0 ? c + PointI(static_cast<int>(p * std::cos(modelo_termica_.Angulo_Circulo())),
                                                                   -static_cast<int>(p * std::sin(modelo_termica_.Angulo_Circulo())))
                                                      : c;
  dc.SetPen(TColorIG::Black, 1, kPenSolid);
  dc.Line(c, marca);
  if (movil) movil->Dibuja_Icono(marca, dc, true, movil->Retorna_Rumbo(), 0.0, false);
  // A dot marks the place when there is no mobile or its icon has no width.
  if (!movil || movil->icono.GetWidth() <= 0) {
    dc.SetBrush(TColorIG::Black);
    dc.FilledCircle(marca, 4);
  }
}

void TFrameCenterThermals::Pinta_Etiqueta(IDC& dc, const PointI& c, int q, double angulo, double valor, bool signo) {
  DString texto;
  // The plus is added by hand for the maximum alone; a negative number brings its own sign.
  if (signo && valor > 0) texto = "+";
  texto.SetPrecision(1);
  texto.AppendDouble(valor);
  dc.TextOut(static_cast<int>(q * std::cos(angulo) + c.x - 6), static_cast<int>(c.y - q * std::sin(angulo) - 6),
             texto.Text());
}

bool TFrameCenterThermals::Carga_Flechas() {
  // Loaded pictures are kept for later paints. After a failure flechas_ stays false, so the next
  // paint with a turn tries again.
  if (flechas_) return true;
  DString izquierda("left.bmp"), derecha("right.bmp"), error;
  PathInProgramDir(izquierda);
  PathInProgramDir(derecha);
  if (!flecha_izquierda_.LoadFile(izquierda.Text(), error) || !flecha_derecha_.LoadFile(derecha.Text(), error)) {
    flecha_izquierda_.Free();
    flecha_derecha_.Free();
    return false;
  }
  // The top-left pixel: the last stored row of a bottom-up picture.
  clave_ = flecha_izquierda_.GetPixel(0, flecha_izquierda_.IsTopDown() ? 0 : flecha_izquierda_.GetHeight() - 1);
  flechas_ = true;
  return true;
}

void TFrameCenterThermals::Pinta_Flecha(IDC& dc, const PointI& c) {
  if (!Carga_Flechas()) return;
  const int w = flecha_izquierda_.GetWidth(), h = std::abs(flecha_izquierda_.GetHeight());
  TDibIG& flecha = modelo_termica_.Sentido() == -1 ? flecha_derecha_ : flecha_izquierda_;
  const RectI destino(c.x - w / 2, c.y - w / 2, c.x - w / 2 + w, c.y - w / 2 + h);
  // The transparent colour was read from the left picture and serves both, so the two must share
  // one background colour. Heights go through abs because a picture may store a negative one.
  dc.DrawDibTransparent(destino, RectI(0, 0, flecha.GetWidth(), std::abs(flecha.GetHeight())), &flecha, &clave_);
}
