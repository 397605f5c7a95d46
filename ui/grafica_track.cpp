/*
 * Draws fields of a track or route as curves against time, distance or another field. Dibuja runs
 * the whole sequence: it selects the font, finds the ranges, measures the y axes, sets the scales
 * in dc, stacks the bands and then draws curves, axes and time window. The order matters, because
 * the steps read what earlier ones left in the series, eje_x and dc. World x is in units of the x
 * axis and world y in scaled field values growing downwards; the transforms in IDCgraficas turn
 * both into pixels.
 */
#include "ui/grafica_track.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/units.h"
#include "elements/campos.h"
#include "elements/track_ruta_base.h"
#include "elements/valcampo.h"
#include "graphics/canvas.h"
#include "platform/codepage.h"
#include "services/config.h"
#include "services/idioma.h"
#include "ui/grafica_ejes.h"

namespace {

constexpr int kSerieAltitud = 6, kSerieTerreno = 12, kCampoColorElemento = 169;
constexpr int kElementoRuta = 1;
// The x mode where the setting holds none yet: time.
constexpr int kModoXDefecto = 0;
// A span of more whole hours than this is no longer one day's.
constexpr int kHorasDia = 10;
// Ticks drawn on one axis at most, whatever a degenerate step would give.
constexpr int kMaxMarcas = 2000;
const TColorIG kTierra(140, 98, 57);

// Cuts the fraction towards zero, so 12.9 reads 12.
DString Entero(double v) {
  DString s;
  s.AppendInt(static_cast<int>(v));
  return s;
}

// Whole seconds, because the x axis tests the remainder of this value for exactly zero.
double Segundos_Del_Dia(const TTemps& t) { return t.hour * 3600.0 + t.minute * 60.0 + std::trunc(t.seconds); }

}  // namespace

// There is an offset for y but none for x, so callers add the width of the y axes to world x
// themselves.
int IDCgraficas::VectorToDevice(const vector2D& world, vector2D& device) const {
  device = vector2D(world.x * sx, world.y * sy + oy);
  return 1;
}

int IDCgraficas::VectorToPixel(const vector2D& world, PointI& pixel) const {
  pixel = PointI(static_cast<int>(world.x * sx), static_cast<int>(world.y * sy + oy));
  return 1;
}

// Divides by the scales, so sx and sy must not be zero. VectorToPixel cuts fractions, so a round
// trip can differ by up to a pixel.
int IDCgraficas::PixelToVector(const PointI& pixel, vector2D& world) const {
  world = vector2D(pixel.x / sx, (pixel.y - oy) / sy);
  return 1;
}

// escala is the world height of one unit of the field, and paso is the step for rounding the range
// and placing ticks. Colours are handed out in order of creation, so the order of the series
// decides them.
TVisualizacionY::TVisualizacionY(int id) : campo(id) {
  switch (id) {
    case 3: case 4: case 8: escala = 20; paso = 1; break;
    case 9: escala = 15; paso = 15; break;
    case 10: case 31: case 60: escala = 40; paso = 1; break;
    case 11: escala = 70; paso = 10; break;
    case 29: escala = 70; paso = 1; break;
    case 30: case 78: escala = 30; paso = 10; break;
    default: escala = 1; paso = 100; break;
  }
  color = NextPaletteColour();
}

// The element and the window's two times are held by pointer, not copied, so they must outlive the
// graph.
TGraficaTrack::TGraficaTrack(TTrackRutaBase* elemento, const TTemps* ventana, bool modo_panel)
    : panel(modo_panel), elemento_(elemento), ventana_(ventana) {
  TConfig& c = Config();
  automatico = panel || c.Autosize;
  // A negative setting means none was chosen yet. The default is written back, so later graphs
  // find it.
  if (c.ParamX_Graficas < 0) c.ParamX_Graficas.Set(kModoXDefecto);
  // Mode 0 is time, 1 distance and 2 another field. A route goes by distance whatever the setting
  // says.
  eje_x.modo = elemento != nullptr && elemento->Tipo() == kElementoRuta ? 1 : c.ParamX_Graficas.Value();
  if (panel) {
    series.Insert(new TVisualizacionY(kSerieAltitud));
    return;
  }
  TListaCampos campos;
  Lee_Campos(campos, c.Campos_Graficas.Get().Text());
  for (int i = 0; i < campos.Count(); ++i)
    if (campos[i].id > 0) series.Insert(new TVisualizacionY(campos[i].id));
}

std::vector<int> TGraficaTrack::Puntos_Curva(int primero, int ultimo) const {
  std::vector<int> puntos;
  // Leaving here also keeps back() below from being called on an empty list.
  if (ultimo < primero) return puntos;
  // Indices 0..1001 give a step of 4: 251 indices up to 1000, then 1001 is added as the end.
  const int paso = Paso_Muestreo(primero, ultimo);
  for (int i = primero; i <= ultimo; i += paso) puntos.push_back(i);
  // The curve ends where the element ends, not up to a step before.
  if (puntos.back() != ultimo) puntos.push_back(ultimo);
  return puntos;
}

void TGraficaTrack::Calcula_Rango(TVisualizacionY& s) {
  double minimo = 0, maximo = 0;
  // The pair -1, -1 asks for the range of the whole element.
  const int a = Hay_Tramo() ? tramo[0] : -1, b = Hay_Tramo() ? tramo[1] : -1;
  s.con_valores = elemento_ != nullptr && elemento_->Rango_Valor(s.campo, minimo, maximo, 0, a, b);
  // Without values the range becomes 0..paso after rounding, so the axis still has a height, while
  // con_valores keeps the curve from being drawn.
  if (!s.con_valores) minimo = maximo = 0;
  Redondea_Rango(minimo, maximo, s.paso);
  s.minimo = minimo;
  s.maximo = maximo;
  s.rango = maximo - minimo;
}

void TGraficaTrack::Calcula_Rango_X() {
  eje_x.minimo = 0;
  eje_x.rango = 0;
  eje_x.dia = true;
  // An empty element leaves a zero range. Dibuja allows for that when it divides.
  if (elemento_ == nullptr || elemento_->Num_Puntos() == 0) return;
  const int ultimo = elemento_->Num_Puntos() - 1;
  if (eje_x.modo == 2) {
    double minimo = 0, maximo = 0;
    if (elemento_->Rango_Valor(eje_x.campo, minimo, maximo, 0, -1, -1)) eje_x.rango = maximo - minimo;
  } else if (eje_x.modo == 0) {
    TTempsLocal t;
    eje_x.primero = elemento_->Tiempo_Punto(t, 0);
    eje_x.ultimo = elemento_->Tiempo_Punto(t, ultimo);
    // Times that run backwards count as a zero span.
    eje_x.rango = std::max(0.0, SecondsBetween(eje_x.ultimo, eje_x.primero).value);
    if (Horas_Enteras(eje_x.rango) > kHorasDia) eje_x.dia = false;
  } else {
    eje_x.rango = elemento_->Distancia_Total();
    // A chosen stretch takes precedence over the time window. With ends at 12000 and 30000 the
    // axis starts at 12000 and spans 18000.
    if (Hay_Tramo()) {
      eje_x.minimo = elemento_->Distancia_Hasta(tramo[0]);
      eje_x.rango = elemento_->Distancia_Hasta(tramo[1]) - eje_x.minimo;
    } else if (ventana_ != nullptr) {
      const int a = elemento_->Indice_Punto_Tiempo(ventana_[0], false);
      const int b = elemento_->Indice_Punto_Tiempo(ventana_[1], false);
      // When an end of the window has no index, the axis keeps the whole distance.
      if (a >= 0 && b >= a) {
        eje_x.minimo = elemento_->Distancia_Hasta(a);
        eje_x.rango = elemento_->Distancia_Hasta(b) - eje_x.minimo;
      }
    }
  }
}

// True only in distance mode with two ordered indices inside the element, so callers can use tramo
// without further checks.
bool TGraficaTrack::Hay_Tramo() const {
  return eje_x.modo == 1 && elemento_ != nullptr && tramo[0] >= 0 && tramo[1] > tramo[0] &&
         tramo[1] < elemento_->Num_Puntos();
}

// Time and distance are measured from the start of the axis, so Calcula_Rango_X must have run
// first. A field that cannot be read counts as 0.
double TGraficaTrack::Valor_X(int punto) {
  switch (eje_x.modo) {
    case 0: {
      TTempsLocal t;
      return SecondsBetween(elemento_->Tiempo_Punto(t, punto), eje_x.primero).value;
    }
    case 1:
      return elemento_->Distancia_Hasta(punto) - eje_x.minimo;
    default: {
      TValCampo v;
      return elemento_->Retorna_Val_Campo_Punto(eje_x.campo, punto, v, false, false) ? v.valor : 0.0;
    }
  }
}

int TGraficaTrack::X_a_Pixel(double x) const {
  // ancho_ejes is in pixels, so it is divided by the scale that the transform multiplies by again.
  // With sx 0.5 and 40 pixels of axes, x 0 becomes world 80 and lands on pixel 40.
  PointI p;
  dc.VectorToPixel(vector2D(x + ancho_ejes / dc.sx, 0), p);
  return p.x;
}

// Answers for the first series; with stacked bands the others have bases and scales of their own.
int TGraficaTrack::Y_a_Pixel(double valor) const {
  if (series.Count() == 0) return 0;
  const TVisualizacionY& s = series[0];
  PointI p;
  dc.VectorToPixel(vector2D(0, s.base - s.escala * (valor - s.minimo)), p);
  return p.y;
}

DString TGraficaTrack::Titulo_Campo(int campo) const {
  DString t;
  Nombre_Campo(campo, t);
  t.Append(" [");
  t.Append(Unidad_Campo(campo));
  t.Append("]");
  return t;
}

// Adds up the tick with its gap, the widest number with a tenth to spare, and outside the panel a
// line for the upright title. With factor_ 1 and a number 30 wide and 12 high that is 41 in the
// panel and 55.4 elsewhere. It measures in the selected font and reads the rounded range, so both
// must be set before.
double TGraficaTrack::Ancho_Eje_Y(const TVisualizacionY& s) {
  const DString texto = Entero(std::max(std::fabs(s.minimo), std::fabs(s.maximo)));
  const PointI e = dc.GetTextExtent(texto.Text());
  double ancho = 8.0 * factor_ + 1.1 * e.x;
  if (!panel) ancho += 1.2 * e.y;
  return ancho;
}

void TGraficaTrack::Dibuja() {
  if (series.Count() == 0) return;
  factor_ = std::max(1, dc.SizeFactor());
  // A negative style is resolved at the first drawing and then kept, so a later change of the
  // setting does not reach this graph.
  if (estilo < 0) estilo = panel ? 0 : Config().Estilo.Value();
  if (panel) {
    dc.CreateFont("Arial", 11 * factor_, 400);
  } else {
    const TLogFont f = Config().Graficas_Fuente.Font();
    std::string cara;
    platform::Utf16ToUtf8(f.face_name, std::char_traits<char16_t>::length(f.face_name), cara);
    // A stored font height may be negative, its magnitude being the size; zero falls back to 13.
    const int altura = f.height != 0 ? std::abs(f.height) : 13;
    dc.CreateFont(cara.empty() ? "Arial" : cara.c_str(), altura * factor_, f.weight);
  }
  alto_etiqueta = dc.GetTextExtent("W").y;
  for (int i = 0; i < series.Count(); ++i) Calcula_Rango(series[i]);
  Calcula_Rango_X();
  // Tick labels are centred on their ticks, so the topmost one needs half its height above the
  // first band.
  const double banda_x = alto_etiqueta / 2 + 2;

  // The y axes at the left: one shared, or one after another.
  const bool compartido = panel;
  const int n = series.Count();
  std::vector<double> posiciones(static_cast<size_t>(n));
  ancho_ejes = 0;
  for (int i = 0; i < n; ++i) {
    if (!compartido || i == 0) ancho_ejes += Ancho_Eje_Y(series[i]);
    // The position is the right edge of the axis: widths of 40 and 50 put two axes at 40 and 90.
    posiciones[static_cast<size_t>(i)] = ancho_ejes;
  }
  if (!compartido && automatico) {
    // Every band as high as the average one.
    double suma = 0;
    for (int i = 0; i < n; ++i) suma += series[i].escala * series[i].rango;
    // Heights of 100 and 300 average 200, so their scales are multiplied by 2 and by 2/3. A
    // repeated drawing with the same ranges finds equal heights and changes nothing more.
    const double media = suma / n;
    for (int i = 0; i < n; ++i)
      if (series[i].escala * series[i].rango > 0) series[i].escala *= media / (series[i].escala * series[i].rango);
  }
  double banda_etiquetas = 1.1 * alto_etiqueta + 2;
  // Outside the panel a second row is reserved under the tick labels for the title of the x axis.
  if (!panel) banda_etiquetas *= 2;
  const double bandas = compartido ? banda_etiquetas : banda_etiquetas * n;
  double extension = 0;
  for (int i = 0; i < (compartido ? 1 : n); ++i) extension += series[i].escala * series[i].rango;
  // Keeps the division for sy away from zero.
  if (extension < 1e-05) extension = 0.001;
  if (automatico) {
    // The floor of 10 pixels keeps the scales positive in a window smaller than its own labels,
    // and the 1 added to the x range does the same for an element with a single point.
    dc.sy = std::max(10.0, dc.alto - banda_x - bandas) / extension;
    dc.sx = std::max(10.0, dc.ancho - ancho_ejes - margen_derecho) / (eje_x.rango + 1);
  } else {
    dc.sx = dc.sy = dc.zoom;
  }
  dc.oy = banda_x;

  // Bands from the top; world y grows downwards as the screen's.
  double arriba = 0;
  std::vector<double> arribas(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    TVisualizacionY& s = series[i];
    if (compartido && i > 0) {
      s.base = series[0].base;
      arribas[static_cast<size_t>(i)] = arribas[0];
    } else {
      arribas[static_cast<size_t>(i)] = arriba;
      s.base = arriba + s.escala * s.rango;
      // The label row has a height in pixels, so it is divided by sy to become world units. The
      // scales must therefore be final before the bands are stacked.
      arriba = s.base + banda_etiquetas / dc.sy;
    }
    s.posicion = posiciones[static_cast<size_t>(i)] / dc.sx;
  }
  const bool terreno = Config().Draw_LandAltitude_Graph;
  // Curves come before the axes so that fills do not hide grid lines and labels. The time window
  // is drawn last, over both.
  for (int i = 0; i < n; ++i)
    if (series[i].campo != kSerieTerreno || terreno) Dibuja_Serie(series[i], estilo, false);
  for (int i = 0; i < n; ++i) {
    Dibuja_Eje_Y(series[i], arribas[static_cast<size_t>(i)]);
    if (!compartido || i == 0) Dibuja_Eje_X(series[i].base, arribas[static_cast<size_t>(i)]);
  }
  if (ventana_ != nullptr)
    for (int i = 0; i < n; ++i) Dibuja_Serie(series[i], kEstiloVentana, true);
  dc.RestoreFont();
}

void TGraficaTrack::Dibuja_Serie(TVisualizacionY& s, int estilo_serie, bool solo_ventana) {
  if (elemento_ == nullptr || elemento_->Num_Puntos() == 0 || !s.con_valores) return;
  int primero = 0, ultimo = elemento_->Num_Puntos() - 1;
  if (solo_ventana) {
    primero = elemento_->Indice_Punto_Tiempo(ventana_[0], false);
    ultimo = elemento_->Indice_Punto_Tiempo(ventana_[1], false);
    // A window that holds no points of the element draws nothing.
    if (primero < 0 || ultimo < primero) return;
  } else if (Hay_Tramo()) {
    primero = tramo[0];
    ultimo = tramo[1];
  }
  // Pen and fill by the kind of graph.
  TColorIG tinta = TColorIG::Black, relleno = TColorIG::Black;
  int grosor = 1;
  bool rellena = false;
  // The order of the cases decides: the window is blue even on the terrain series, and terrain
  // keeps its ground fill whatever the style.
  if (estilo_serie == kEstiloVentana) {
    grosor = 2;
    relleno = TColorIG::Blue;
    rellena = true;
  } else if (s.campo == kSerieTerreno || estilo_serie == kEstiloTierra) {
    tinta = s.campo == kSerieTerreno ? TColorIG::Brown : TColorIG::Black;
    relleno = kTierra;
    rellena = true;
  } else if (panel) {
    TValCampo v;
    tinta = elemento_->Retorna_Val_Campo_Global(kCampoColorElemento, v, true, false)
                ? TColorIG(static_cast<uint32_t>(v.valor))
                : TColorIG(elemento_->Color());
    grosor = 2;
  } else if (estilo_serie == kEstiloRelleno) {
    relleno = TColorIG::DarkGreen;
    rellena = true;
  }
  std::vector<PointI> puntos;
  DString nombre;
  // The right edge of the last name drawn. A name 30 wide at x 50 ends at 84, so a point at 80
  // goes unnamed and one at 90 gets its name.
  int limite_nombres = -1;
  for (int i : Puntos_Curva(primero, ultimo)) {
    // A route's flat index is a waypoint or a vertex of the leg after it.
    int baliza = -1, sub_punto = -1;
    const bool de_ruta = elemento_->Descompone_Indice(i, baliza, sub_punto);
    TValCampo v;
    // A point without a value is left out, and the line runs straight from its neighbour before to
    // the one after.
    if (de_ruta ? !elemento_->Retorna_Val_Campo_Subpunto(s.campo, baliza, sub_punto, v, 0)
                : !elemento_->Retorna_Val_Campo_Punto(s.campo, i, v, false, false))
      continue;
    PointI p;
    dc.VectorToPixel(vector2D(ancho_ejes / dc.sx + Valor_X(i), s.base - s.escala * (v.valor - s.minimo)), p);
    puntos.push_back(p);
    // A named point (a route's waypoint): a mark up to its name at the top.
    const char* n = de_ruta && sub_punto == 0 ? elemento_->Nombre_Punto(baliza, i) : nullptr;
    if (n != nullptr && *n != '\0' && p.x > limite_nombres) {
      dc.SetPen(TColorIG::Black, 1, kPenSolid);
      dc.Line(p.x, p.y - 5, p.x, alto_etiqueta / 2);
      dc.Line(p.x, alto_etiqueta / 2, p.x + 3, alto_etiqueta / 2);
      dc.SetTextColor(TColorIG::Black);
      dc.SetBkColor(TColorIG::White);
      dc.SetBkMode(kBkOpaque);
      dc.TextOut(p.x + 4, 1, n);
      limite_nombres = p.x + 4 + dc.GetTextExtent(n).x;
    }
  }
  if (puntos.empty()) return;
  // Points outside the x range (before a time window, say) stay off the axes;
  // a wide pen's edge at the first point still shows.
  Canvas* lienzo = dc.GetDC();
  const RectI zona(X_a_Pixel(0) - 1, 0, dc.ancho, dc.alto);
  if (lienzo != nullptr) lienzo->SelectClipRect(&zona);
  if (rellena) {
    PointI base;
    dc.VectorToPixel(vector2D(0, s.base), base);
    // The curve is closed into a surface by two corners on the base line, below its last point and
    // below its first.
    std::vector<PointI> area = puntos;
    area.emplace_back(puntos.back().x, base.y);
    area.emplace_back(puntos.front().x, base.y);
    dc.SetPen(relleno, 1, kPenSolid);
    dc.SetBrush(relleno);
    dc.Polygon(area.data(), static_cast<int>(area.size()));
  }
  // Set here because the name marks and the fill have changed the pen since the colours were
  // chosen.
  dc.SetPen(tinta, grosor, kPenSolid);
  dc.DrawPolyline(puntos.data(), static_cast<int>(puntos.size()));
  // The clip has to go before the axes are drawn, since their labels lie outside it.
  if (lienzo != nullptr) lienzo->SelectClipRect(nullptr);
}

void TGraficaTrack::Dibuja_Eje_Y(TVisualizacionY& s, double arriba_banda) {
  PointI abajo, arriba;
  dc.VectorToPixel(vector2D(s.posicion, s.base), abajo);
  dc.VectorToPixel(vector2D(s.posicion, s.base - s.escala * s.rango), arriba);
  dc.SetPen(TColorIG::Black, 1, kPenSolid);
  dc.Line(abajo, arriba);
  dc.SetTextColor(TColorIG::Black);
  dc.SetBkMode(kBkTransparent);
  if (!panel) {
    // The title reads upwards left of the labels, centred on the axis.
    const DString titulo = Titulo_Campo(s.campo);
    const int ancho = dc.GetTextExtent(titulo.Text()).x;
    const int x = abajo.x - static_cast<int>(Ancho_Eje_Y(s)) + 1;
    // Upright text starts at its lower end, so half its length is added to the middle. An axis
    // from 200 up to 100 with a title 60 long starts it at 180.
    dc.TextOutUp(x, (abajo.y + arriba.y) / 2 + ancho / 2, titulo.Text());
  }
  const bool tiempo = Tipo_Valor_Campo(s.campo) == kMagSeconds;
  double paso = s.paso, primero = s.minimo;
  if (tiempo) {
    // A time field takes its step from the labels that fit. An axis of 200 pixels with labels 12
    // high holds 14, and 7200 s over 14 is 514 s, which gives a step of 600.
    const int etiquetas = std::max(1, (abajo.y - arriba.y) / (alto_etiqueta + 2));
    double periodo = 0;
    Paso_Tiempo(s.rango / etiquetas, paso, periodo);
    TTemps t;
    t.FromSeconds(s.minimo);
    primero = Trunca_Tiempo(t, paso).ToSeconds();
  }
  if (paso <= 0) return;
  PointI borde_derecho;
  dc.VectorToPixel(vector2D(0, arriba_banda), borde_derecho);
  const int derecha = dc.ancho - static_cast<int>(margen_derecho);
  // Starts far from the axis so that the first tick gets its label.
  int ultima_etiqueta = INT32_MAX;
  int marcas = 0;
  // The small allowance keeps the top tick when repeated adding overshoots it slightly.
  for (double v = primero; v <= s.maximo + 1e-9 && marcas < kMaxMarcas; v += paso, ++marcas) {
    PointI p;
    dc.VectorToPixel(vector2D(s.posicion, s.base - s.escala * (v - s.minimo)), p);
    // Grid lines mark multiples of 500, so with a step of 100 one tick in five has a line across
    // to the right margin.
    if (std::fmod(v, 500.0) == 0.0) {
      dc.SetPen(TColorIG::LightGrey, 1, kPenSolid);
      dc.Line(p.x + 1, p.y, derecha, p.y);
    }
    dc.SetPen(TColorIG::Black, 1, kPenSolid);
    dc.Line(p.x - 4 * factor_, p.y, p.x, p.y);
    // A label that would overlap the last one written is dropped while its tick stays. Time steps
    // were already chosen to fit.
    if (!tiempo && std::abs(ultima_etiqueta - p.y) < alto_etiqueta) continue;
    DString texto;
    if (tiempo) {
      TTemps t;
      t.FromSeconds(v);
      t.TimeText(texto);
    } else {
      texto = Entero(v);
    }
    const PointI e = dc.GetTextExtent(texto.Text());
    dc.TextOut(p.x - 8 * factor_ - e.x, p.y - e.y / 2, texto.Text());
    ultima_etiqueta = p.y;
  }
}

void TGraficaTrack::Dibuja_Eje_X(double y_eje, double arriba_banda) {
  PointI eje, tope;
  dc.VectorToPixel(vector2D(0, y_eje), eje);
  dc.VectorToPixel(vector2D(0, arriba_banda), tope);
  const int izquierda = X_a_Pixel(0), derecha = X_a_Pixel(eje_x.rango);
  dc.SetPen(TColorIG::Black, 1, kPenSolid);
  dc.Line(izquierda, eje.y, derecha, eje.y);
  dc.SetTextColor(TColorIG::Black);
  dc.SetBkMode(kBkTransparent);
  // Draws one tick: a grid line through the band, dashed for a major one, then the short mark and
  // the label centred below it.
  auto marca = [&](int x, const DString& texto, bool mayor) {
    dc.SetPen(TColorIG::LightGrey, 1, mayor ? kPenDash : kPenSolid);
    dc.Line(x, tope.y, x, eje.y);
    dc.SetPen(TColorIG::Black, 1, kPenSolid);
    dc.Line(x, eje.y, x, eje.y + 2 * factor_);
    const PointI e = dc.GetTextExtent(texto.Text());
    dc.TextOut(x - e.x / 2, eje.y + 3 * factor_, texto.Text());
  };
  const int ancho_px = derecha - izquierda;
  if (eje_x.modo == 0) {
    // Allows one label to 32 pixels. An hour over 640 pixels gives 20 labels of 180 s, hence a
    // step of 300 with major ticks on the hour.
    const int n = std::max(1, static_cast<int>(ancho_px * 0.03125));
    double paso = 0, periodo = 0;
    Paso_Tiempo(eje_x.rango / n, paso, periodo);
    TTemps t = Trunca_Tiempo(eje_x.primero, paso);
    for (int k = 0; t <= eje_x.ultimo && k < kMaxMarcas; ++k, t.AddSeconds(TDifTemps(paso))) {
      // Truncation can start the ticks before the first point, where they would fall left of the
      // axis.
      if (t < eje_x.primero) continue;
      // A major tick is worded by its period: with a step of 300, 15:00 reads 15h and the next
      // tick 15:05.
      const bool mayor = periodo != 0 && std::fmod(Segundos_Del_Dia(t), periodo) == 0.0;
      marca(X_a_Pixel(SecondsBetween(t, eje_x.primero).value),
            Texto_Tiempo_Eje(t, mayor ? periodo : paso), mayor);
    }
  } else {
    // Labels in display units: distances by the distance unit, fields as read.
    auto a_pantalla = [&](double v) { return eje_x.modo == 1 ? ToDisplayUnits(v, kMagDistance) : v; };
    const double rango = a_pantalla(eje_x.rango);
    const int ancho_texto = dc.GetTextExtent(Entero(rango).Text()).x;
    // The added pixel separates the labels and keeps the divisor above zero.
    const int etiquetas = std::max(1, ancho_px / (ancho_texto + 1));
    // A range of 120 over 16 labels is 7.5 apiece, which becomes a step of 10. Labels are whole
    // numbers, so the step is never below 1.
    const double paso = std::max(1.0, Paso_Redondo(rango / etiquetas));
    const double desde = a_pantalla(eje_x.minimo), hasta = desde + rango;
    // Begins at the first multiple inside the axis: from 12 with a step of 5, k starts at 3 and
    // the tick reads 15.
    for (int k = static_cast<int>(std::ceil(desde / paso)); k * paso <= hasta + 1e-9 && k < kMaxMarcas; ++k) {
      const double v = k * paso;
      // The tick is round in display units but placed in the element's own, so it is converted
      // back before the axis start is subtracted.
      const double base = eje_x.modo == 1 ? FromDisplayUnits(v, kMagDistance) : v;
      marca(X_a_Pixel(base - eje_x.minimo), Entero(v), false);
    }
  }
  // The panel reserved no row for a title.
  if (panel) return;
  DString titulo;
  if (eje_x.modo == 0) {
    titulo = LanguageText("Vuelos", 113);
  } else if (eje_x.modo == 1) {
    titulo = LanguageText("ZarerADE", 7);
    titulo.Append(" [");
    titulo.Append(CurrentUnitName(kMagDistance));
    titulo.Append("]");
  } else {
    titulo = Titulo_Campo(eje_x.campo);
  }
  const PointI e = dc.GetTextExtent(titulo.Text());
  // Centred under the axis, one label height below the tick labels, in the second row that Dibuja
  // reserved.
  dc.TextOut((izquierda + derecha - e.x) / 2, eje.y + 3 * factor_ + alto_etiqueta, titulo.Text());
}
