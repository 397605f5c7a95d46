/*
 * Shows one data field as a panel cell, in two separate phases. Refresh pulls the value and its
 * unit from the data model and picks the colours. Paint only draws that stored state, so a changed
 * value appears after a Refresh followed by a Paint. Value text goes through Ajusta, which
 * searches the height table and remembers where it stopped, so the outcome of one fit depends on
 * earlier ones. A few field codes replace the usual value-over-unit layout with an arrow, a symbol
 * or reshaped text.
 */
#include "ui/visor_campo.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/datos_tarvolin.h"
#include "core/units.h"
#include "elements/campos.h"
#include "graphics/font.h"
#include "graphics/idc.h"
#include "graphics/symbol_cache.h"
#include "live/avisos_ruta.h"
#include "services/config.h"

namespace {

// Fields painted in their own way.
constexpr int kVisorPosicion = 19, kVisorSinValor1 = 47, kVisorSinValor2 = 48;
constexpr int kVisorTextoLargo = 308, kVisorFlecha = 313, kVisorSimbolo = 314;
// Index of height 30, where a small-font fit starts.
constexpr int kInicioPequenya = 4;
// What the platform draws with when no height of the table is left.
constexpr int kAlturaDefecto = 13;

// Measuring and drawing both take the weight from here, so a height is drawn with the same weight
// it was measured with.
int Peso(int altura) { return altura >= 12 ? 700 : 400; }

// The widest line's width and the line height of the text in the font.
PointI Medida(const char* texto, int altura) {
  const auto fuente = TFont::Create(FontRequest{"Arial", altura, Peso(altura)});
  // A size of zero fits in any box, so without a font the search in Ajusta stops at the height it
  // starts from.
  if (!fuente) return {0, 0};
  int ancho = 0;
  for (const char* p = texto;;) {
    const char* fin = std::strchr(p, '\n');
    const int n = fin ? static_cast<int>(fin - p) : static_cast<int>(std::strlen(p));
    ancho = std::max(ancho, fuente->TextWidth(p, n));
    if (!fin) break;
    p = fin + 1;
  }
  return {ancho, fuente->Height()};
}

}  // namespace

TFrame_Visor_Campo::TFrame_Visor_Campo(TDatos_Tarvolin* modelo, int campo, TPermisoCampos* permiso)
    : modelo_(modelo), permiso_(permiso), campo_(campo) {
  Nombre_Corto_Campo(campo, titulo_);
  // The limits must be read before Refresh, because Refresh ends in Colores, which already tests
  // the value against them.
  limites_.Lee_Alarma(campo);
  Refresh();
}

void TFrame_Visor_Campo::Refresh() {
  // Text and unit are emptied first, so with a null model the cell shows no text and falls back on
  // the field's own unit.
  valor_.texto.Clear();
  valor_.unidad = 0;
  // The cell writes the unit under the value: the value's text goes without it.
  if (modelo_ != nullptr) modelo_->Retorna_Val_Campo_Global(campo_, valor_, false);
  // A unit code of 0 means the value brought none; the field's own unit is shown then.
  const int unidad = valor_.unidad != 0 ? valor_.unidad : Codigo_Unidad_Campo(campo_);
  unidad_ = UnitName(unidad);
  Colores();
}

void TFrame_Visor_Campo::Colores() {
  const int tipo = Tipo_Valor_Campo(campo_);
  const double base = FromDisplayUnits(valor_.valor, tipo, valor_.unidad != 0 ? valor_.unidad : -1);
  const bool permitido = permiso_ != nullptr                       ? permiso_->Comando_Permitido(campo_)
                         : modelo_ != nullptr ? modelo_->Flota.Comando_Permitido(campo_)
                                              : false;
  if (permitido && limites_.Fuera_De_Limites(base)) {
    fondo_ = TColorIG::Red;
    tinta_ = TColorIG::White;
    if (limites_.sonido_activo && !limites_.sonido.IsEmpty()) {
      TListaSonidos sonido;
      sonido.Add(limites_.sonido);
      ReproductorAvisos().Anyade_Lista_Sonidos(sonido);
    }
    // Leaving here lets the alarm colours win over the day and night ones below.
    return;
  }
  const bool noche = Config().Vision_Nocturna;
  fondo_ = noche ? TColorIG::Black : TColorIG::White;
  tinta_ = noche ? TColorIG::White : TColorIG::Black;
}

TAjusteTexto TFrame_Visor_Campo::Ajusta(DString& texto, const RectI& caja, unsigned formato, bool letra_pequenya) {
  TAjusteTexto a;
  int i = letra_pequenya ? kInicioPequenya : 0;
  // Most fits start at the index kept from the previous one: fit 0 searches from the top, fits 1
  // to 49 start at the kept index, fit 50 searches from the top again. The loop only moves towards
  // smaller heights, so a text that got shorter grows back only at the next full search. A kept
  // index also overrides the small-font start.
  if (ajustes_ % kAjustesPorBusqueda != 0 && indice_ajustado_ >= 0) i = indice_ajustado_;
  ++ajustes_;
  const char* t = texto.Text();
  int lineas = static_cast<int>(std::count(t, t + std::strlen(t), '\n')) + 1;
  // Position 10 exists because the text is longer than 15 characters. Without a blank from there
  // on, the text stays as it is but still counts as two lines in the height test.
  if ((formato & kDtWordBreak) && lineas == 1 && texto.Length() > 15) {
    // A long single line goes on two, cut at the first blank from position 10.
    const char* blanco = std::strchr(t + 10, ' ');
    if (blanco != nullptr) texto.At(static_cast<int>(blanco - t)) = '\n';
    lineas = 2;
  }
  const int w = caja.Width(), h = caja.Height();
  PointI medida;
  for (; kAlturasValor[i] != 0; ++i) {
    medida = Medida(texto.Text(), kAlturasValor[i]);
    if (medida.x <= w && lineas * medida.y <= h) break;
  }
  // The text is drawn one step smaller than the height that fitted; past the
  // last height (nothing fitted) the smallest one is used, never a larger one.
  const int ultimo = static_cast<int>(std::size(kAlturasValor)) - 2;
  if (kAlturasValor[i] == 0) {
    i = ultimo;
    medida = Medida(texto.Text(), kAlturasValor[i]);
  }
  // The index kept is that of the height that fitted, not of the one drawn. If 50 fits first,
  // index 3 is kept and the text is drawn at 30 with weight 700. If nothing fits, index 10 is kept
  // and the text is drawn at 10 with weight 400.
  indice_ajustado_ = i;
  a.indice = i;
  a.altura = i < ultimo ? kAlturasValor[i + 1] : kAlturasValor[ultimo];
  if (a.altura == 0) a.altura = kAlturaDefecto;
  a.peso = Peso(a.altura);
  a.lineas = lineas;
  a.rect = caja;
  // The margins come from the size measured at the fitting height. Sideways, the text moves only
  // when at least 20 pixels are free on each side: a width of 200 and a text of 140 give 30, so it
  // moves; a text of 170 gives 15 and stays at the left.
  const int libre_x = (w - medida.x) / 2;
  if (libre_x >= 20) a.rect.left += libre_x;
  const int libre_y = (h - lineas * medida.y) / 2;
  if (libre_y > 0) {
    a.rect.top += libre_y;
    a.rect.bottom -= libre_y;
  }
  return a;
}

// The text is taken by value because Ajusta may turn a blank into a line break, which must not
// reach the stored value.
void TFrame_Visor_Campo::Pinta_Texto(IDC& dc, DString texto, const RectI& caja, unsigned formato,
                                     bool letra_pequenya) {
  const TAjusteTexto a = Ajusta(texto, caja, formato, letra_pequenya);
  dc.CreateFont("Arial", a.altura, a.peso);
  RectI r = a.rect;
  dc.DrawText(texto.Text(), r, formato);
  dc.RestoreFont();
}

void TFrame_Visor_Campo::Pinta_Flecha(IDC& dc, const RectI& area) {
  if (modelo_ == nullptr) return;
  const TControlFlota::Movil movil = modelo_->Flota.Retorna_Movil_Actual();
  if (!movil || movil->destino == nullptr) return;
  const PointI centro = area.Centre();
  const double l = std::min(area.Width(), area.Height()) / 3.0;
  // Screen y grows downwards: 0 points up, 90 right.
  const double a = (valor_.valor + 90.0) * M_PI / 180.0;
  // The arrow runs from centre + d to centre - d. For a value of 0 the angle is 90 degrees and d
  // is (0, l), so it goes from below the centre to above it.
  const PointI d(static_cast<int>(std::cos(a) * l), static_cast<int>(std::sin(a) * l));
  dc.SetPen(tinta_, 2, kPenSolid);
  dc.SetBrush(tinta_);
  dc.Arrow(PointI(centro.x + d.x, centro.y + d.y), PointI(centro.x - d.x, centro.y - d.y), 10, true, false, 10, 0.25);
}

void TFrame_Visor_Campo::Paint(IDC& dc, const RectI& r, bool titulo, bool letra_pequenya) {
  rect_ = r;
  const int s = dc.SizeFactor();
  const RectI banda(r.left, r.top, r.right, r.top + 10 * s);
  if (titulo) {
    dc.SetPen(TColorIG(230, 230, 230), 1, kPenNull);
    dc.SetBrush(TColorIG(230, 230, 230));
    dc.Rectangle(banda);
    dc.CreateFont("Arial", 12 * s, 700);
    dc.SetTextColor(TColorIG::Black);
    dc.SetBkMode(kBkTransparent);
    RectI t(banda.left + 1, banda.top, banda.right - 1, banda.bottom);
    const int libre = (t.Width() - dc.GetTextExtent(titulo_.Text()).x) / 2;
    if (libre > 0) t.left += libre;
    dc.DrawText(titulo_.Text(), t, kDtBottom);
    dc.RestoreFont();
  }
  // The area starts below the band even without a title, so the value keeps its place in both
  // cases; that strip is then not painted here.
  RectI area(r.left, banda.bottom, r.right, r.bottom);
  dc.SetPen(fondo_, 1, kPenNull);
  dc.SetBrush(fondo_);
  dc.Rectangle(area);
  dc.SetTextColor(tinta_);
  dc.SetBkColor(fondo_);
  dc.SetBkMode(kBkTransparent);
  area.left += 1;
  area.right -= 1;
  switch (campo_) {
    case kVisorPosicion: {
      // The last tab ends the first line; other tabs read as blanks.
      DString texto = valor_.texto;
      const char* ultimo = std::strrchr(texto.Text(), '\t');
      const int fin = ultimo != nullptr ? static_cast<int>(ultimo - texto.Text()) : -1;
      // For example, "A\tB\tC" becomes "A B\nC", which Ajusta counts as two lines. A last tab at
      // position 0 becomes a blank, as it would leave an empty first line.
      for (int i = 0; i < texto.Length(); ++i)
        if (texto.CharAt(i) == '\t') texto.At(i) = i == fin && i != 0 ? '\n' : ' ';
      Pinta_Texto(dc, texto, area, 0, false);
      break;
    }
    case kVisorSinValor1:
    case kVisorSinValor2:
      break;
    case kVisorTextoLargo:
      Pinta_Texto(dc, valor_.texto, area, kDtWordBreak, letra_pequenya);
      break;
    case kVisorFlecha:
      Pinta_Flecha(dc, area);
      break;
    case kVisorSimbolo:
      // The value's text serves as the symbol's name; when no symbol is found the cell keeps its
      // plain background.
      if (TDibIGGirable* imagen = Busca_o_Carga_Simbolo(valor_.texto.Text()))
        dc.DrawImage(area, RectI(0, 0, imagen->GetWidth(), imagen->GetHeight()), imagen);
      break;
    default: {
      // The unit's row is as tall as its font, so the unit is drawn whole inside the cell.
      const RectI unidad(area.left, area.bottom - 11 * s, area.right, area.bottom);
      Pinta_Texto(dc, valor_.texto, RectI(area.left, area.top, area.right, unidad.top), kDtBottom, letra_pequenya);
      dc.CreateFont("Arial", 11 * s, 400);
      RectI u = unidad;
      const int libre = (u.Width() - dc.GetTextExtent(unidad_.Text()).x) / 2;
      if (libre > 0) u.left += libre;
      dc.DrawText(unidad_.Text(), u, kDtBottom);
      dc.RestoreFont();
      break;
    }
  }
  // The colour comes from the night setting and not from tinta_, so the separator stays black by
  // day even beside the white text of an alarm.
  dc.SetPen(Config().Vision_Nocturna ? TColorIG::White : TColorIG::Black, 1, kPenSolid);
  dc.Line(r.right - 1, r.top, r.right - 1, r.bottom);
}
