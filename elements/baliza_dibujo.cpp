// Drawing waypoints on the map view: the mark, the symbol image (or the Garmin
// icon, or the default symbol, or a cross), the label with its five placements, the selection rings and
// the proximity circle; and a whole waypoint set, with the limits that keep a
// frame's time bounded.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/filenames.h"
#include "elements/baliza.h"
#include "elements/balizas.h"
#include "elements/fitxcont.h"
#include "elements/pantalla.h"
#include "geodesy/caja_grados.h"
#include "graphics/canvas.h"
#include "graphics/dib_girable.h"
#include "graphics/font.h"
#include "graphics/idc_coord.h"
#include "graphics/symbol_cache.h"
#include "services/config.h"
#include "services/config_vars.h"

namespace {

// Keeps the low 24 bits, so a stored value with something in its top byte, such as 0x010000FF,
// still gives the colour 0x0000FF.
TColorIG Color(uint32_t colorref) { return TColorIG(colorref & 0xFFFFFFu); }

}  // namespace

// The offset is the gap between the point and the nearest side of the box. For a 40 x 12 box at
// (100, 100) with offset 9, code 1 gives (80, 79) and code 3 gives (51, 94).
PointI TBaliza::Posicion_Etiqueta(int codigo, int ancho, int alto, PointI p, int desplazamiento) {
  // Code 0 defers to the setting; if that is 0 as well, the default case places the label on the
  // right.
  if (codigo == 0) codigo = Config().TextPos;
  switch (codigo) {
    case 1: return {p.x - ancho / 2, p.y - desplazamiento - alto};
    case 2: return {p.x - ancho / 2, p.y + desplazamiento};
    case 3: return {p.x - desplazamiento - ancho, p.y - alto / 2};
    case 5: return {p.x - ancho / 2, p.y - alto / 2};
    default: return {p.x + desplazamiento, p.y - alto / 2};
  }
}

bool TBaliza::Fuera_De_Escala(double pixeles_por_metro) const {
  // The stored limit is metres per pixel times 100.
  return escala_maxima > 0 && pixeles_por_metro > 1e-7 && 100.0 / pixeles_por_metro > escala_maxima &&
         !Config().Waypoint_Zoom_Levels;
}

bool TBaliza::Dibuja_Punto(IDCcoord& vista, bool nombre_flag, bool comentario_flag, int marcas, bool completo) {
  const TPantalla pantalla(vista);
  const double s = pantalla.Pixeles_Por_Metro();
  if (Fuera_De_Escala(s)) return false;
  const double rpx = Radio_Proximidad() * s;
  PointI p;
  if (!pantalla.A_Pantalla(posicion, p)) return false;
  int width = 0, height = 0;
  vista.GetSize(width, height);
  // The margin keeps a waypoint whose point is off the screen but whose circle reaches in: at x =
  // -20 with a radius of 30 pixels, -20 + 30 is not negative. Above a size factor of 2 nothing is
  // dropped for its position.
  const int margin = static_cast<int>(rpx);
  if ((p.x + margin < 0 || p.y + margin < 0 || p.x - margin >= width || p.y - margin >= height) &&
      vista.SizeFactor() <= 2)
    return false;
  Dibuja_Marca(vista, p, static_cast<int>(rpx), nombre_flag, comentario_flag, marcas, completo);
  return true;
}

// The order of the steps is the stacking order: red dot, symbol, label, rings, circle, each over
// the earlier ones.
void TBaliza::Dibuja_Marca(IDCcoord& dc, PointI p, int rpx, bool nombre_flag, bool comentario_flag, int marcas,
                           bool completo) {
  const int f = std::max(1, dc.SizeFactor());
  // Comes before the single-pixel exit, so a highlighted waypoint shows its dot even without full
  // drawing.
  if (marcas & 4) {  // highlighted
    dc.SetBrush(TColorIG::Red);
    dc.SetPen(TColorIG::Red, 1, kPenSolid);
    dc.FilledCircle(p, 5);
  }
  if (!completo) {
    dc.SetPixel(p, TColorIG::Black);
    return;
  }
  // The cross below is drawn with this pen; without it a highlighted waypoint would get a red one.
  dc.SetPen(Color(color_texto), 1, kPenSolid);
  int codigo = posicion_texto;
  bool simbolo_dibujado = false;
  if (etiqueta & kVerSimbolo) {
    // Each fallback runs only while nothing has been drawn: own image, Garmin icon, default
    // symbol, then the cross.
    simbolo_dibujado = Dibuja_Simbolo(dc, p);
    if (!simbolo_dibujado) {
      if (TDibIGGirable* icono = Icono_Garmin()) {
        const RectI fuente(0, 0, icono->GetWidth(), icono->GetHeight());
        // A 32 x 32 icon is centred by the offset of 16: at (100, 100) it covers 84 to 116.
        const RectI destino(p.x - 16, p.y - 16, p.x - 16 + icono->GetWidth(), p.y - 16 + icono->GetHeight());
        simbolo_dibujado = dc.DrawImage(destino, fuente, icono);
      }
    }
    // A symbol the program does not have (a number another program wrote):
    // the default symbol stands in, so the waypoint is seen without its label.
    if (!simbolo_dibujado) simbolo_dibujado = Dibuja_Imagen(dc, p, Simbolo_Defecto());
  }
  if (!simbolo_dibujado) {
    if (etiqueta & kVerSimbolo) {
      const int h = 3 * f;
      const PointI horizontal[] = {{p.x - h, p.y}, {p.x + h + 1, p.y}};
      const PointI vertical[] = {{p.x, p.y - h}, {p.x, p.y + h + 1}};
      dc.DrawPolyline(horizontal, 2);
      dc.DrawPolyline(vertical, 2);
    } else {
      // With the symbol bit off there is nothing to keep clear of, so the label is centred on the
      // point whatever posicion_texto says.
      codigo = 5;
    }
  }
  // With both flags false no label is drawn at all, not even the altitude or the link.
  if (nombre_flag || comentario_flag) Dibuja_Etiqueta(dc, p, codigo, nombre_flag, comentario_flag);
  // Black rings at 10 and 14 alternate with white ones at 12 and 16, so the selection shows on
  // light and dark maps alike.
  if (marcas & 2) {  // selected
    dc.SetPen(TColorIG::Black, 1, kPenSolid);
    dc.Circle(p, 10 * f);
    dc.Circle(p, 14 * f);
    dc.SetPen(TColorIG::White, 1, kPenSolid);
    dc.Circle(p, 12 * f);
    dc.Circle(p, 16 * f);
  }
  if (rpx > 1 && Config().Draw_Circle && (etiqueta & kVerCirculo)) Dibuja_Radio(dc);
}

bool TBaliza::Carga_Simbolo() {
  if (imagen_simbolo_ != nullptr) return true;
  // simbolo_fallido stops a missing symbol from being searched for again at each redraw.
  if (simbolo_fallido || nombre_simbolo.IsEmpty()) return false;
  imagen_simbolo_ = Busca_Simbolo(nombre_simbolo.Text());
  if (imagen_simbolo_ == nullptr) {
    DString fichero;
    // The parent's name is the reference for finding a symbol beside the waypoint's file; without
    // a parent it is empty.
    const DString referencia = Padre() != nullptr ? Padre()->Nombre() : DString();
    if (Fichero_Simbolo(nombre_simbolo.Text(), fichero, referencia.Text(), OrigenSimbolo::kFicheroDatos))
      imagen_simbolo_ = Busca_o_Carga_Simbolo(fichero.Text());
  }
  if (imagen_simbolo_ == nullptr) simbolo_fallido = 1;
  return imagen_simbolo_ != nullptr;
}

DString TBaliza::Fichero_Simbolo_Baliza() const {
  DString fichero;
  const DString referencia = Padre() != nullptr ? Padre()->Nombre() : DString();
  // The result is ignored because fichero is wanted even when no such file exists.
  Fichero_Simbolo(nombre_simbolo.Text(), fichero, referencia.Text(), OrigenSimbolo::kFicheroDatos);
  return fichero;
}

TDibIGGirable* TBaliza::Icono_Garmin() const {
  // Looked up once per folder and number: a frame may draw thousands of
  // waypoints whose symbol has no file, and each look-up lists a folder.
  static std::mutex cerrojo;
  // Failures are stored too, as null, so an icon added to the folder later in the run is not
  // noticed. The map holds plain pointers and deletes none of them.
  static std::map<std::pair<std::string, int>, TDibIGGirable*> vistos;
  const DString carpeta = Config().IconsPlay.Get();
  // Held through the search and the load, so two threads can't look up the same key at once or
  // change the map together.
  std::lock_guard<std::mutex> hold(cerrojo);
  const auto clave = std::make_pair(std::string(carpeta.Text()), static_cast<int>(simbolo));
  const auto hallado = vistos.find(clave);
  if (hallado != vistos.end()) return hallado->second;
  char nombre_icono[32];
  // The longest int takes 11 characters: 10 + 11 + 4 and the final zero make 26, within the 32 of
  // the buffer.
  std::snprintf(nombre_icono, sizeof nombre_icono, "iconGarmin%d.ico", static_cast<int>(simbolo));
  DString fichero;
  if (carpeta.IsEmpty()) {
    if (!Fichero_Interno(nombre_icono, fichero)) fichero.Clear();
  } else {
    fichero = FindInFolderNoCase(carpeta.Text(), nombre_icono);
  }
  TDibIGGirable* icono = fichero.IsEmpty() ? nullptr : Busca_o_Carga_Simbolo(fichero.Text());
  vistos[clave] = icono;
  return icono;
}

TDibIGGirable* TBaliza::Simbolo_Defecto() {
  // Looked up once per folder and name, as the Garmin icons are.
  static std::mutex cerrojo;
  static std::map<std::pair<std::string, std::string>, TDibIGGirable*> vistos;
  const DString carpeta = Config().IconosBalizas_Combo_2.Get();
  const DString nombre = Config().Simbolo.Get();
  std::lock_guard<std::mutex> hold(cerrojo);
  // Both settings are in the key, so changing either leads to a new look-up instead of the old
  // image.
  const auto clave = std::make_pair(std::string(carpeta.Text()), std::string(nombre.Text()));
  const auto hallado = vistos.find(clave);
  if (hallado != vistos.end()) return hallado->second;
  // The symbol cache is asked first and the name is resolved only if that fails. An empty setting
  // gives null without any search.
  TDibIGGirable* imagen = nombre.IsEmpty() ? nullptr : Busca_Simbolo(nombre.Text());
  if (imagen == nullptr && !nombre.IsEmpty()) imagen = Simbolo_Por_Nombre(nombre.Text(), OrigenSimbolo::kUsuario);
  vistos[clave] = imagen;
  return imagen;
}

bool TBaliza::Dibuja_Simbolo(IDCcoord& dc, PointI p) {
  if (nombre_simbolo.IsEmpty() || !Carga_Simbolo()) return false;
  return Dibuja_Imagen(dc, p, imagen_simbolo_);
}

bool TBaliza::Dibuja_Imagen(IDCcoord& dc, PointI p, TDibIGGirable* imagen) {
  if (imagen == nullptr) return false;
  // The cache's images are shared with elements that turn them; a waypoint's
  // symbol stands upright.
  imagen->Rotate(0.0);
  const int ancho = imagen->GetWidth(), alto = imagen->GetHeight();
  int w = ancho, h = alto;
  // Large images are brought to 16 x 16 unless the symbol number is 0, which keeps their own size.
  // A 32 x 32 image with number 18 becomes 16 x 16, then 32 x 32 again at size factor 2.
  if ((w > 16 || h > 16) && simbolo != 0) w = h = 16;
  const int f = std::max(1, dc.SizeFactor());
  w *= f;
  h *= f;
  // The right edge is counted from the left one, so an odd size isn't cut by the halving: 15
  // pixels run from p.x - 7 to p.x + 8.
  const RectI destino(p.x - w / 2, p.y - h / 2, p.x - w / 2 + w, p.y - h / 2 + h);
  return dc.DrawImage(destino, RectI(0, 0, ancho, alto), imagen);
}

void TBaliza::Dibuja_Etiqueta(IDCcoord& dc, PointI p, int codigo, bool nombre_flag, bool comentario_flag) {
  const int f = std::max(1, dc.SizeFactor());
  const TLogFont lf = fuente_ != nullptr ? *fuente_ : Config().Balizas_Fuente.Font();
  FontRequest request;
  request.face = lf.Face().Text();
  request.height = lf.height * f;
  request.weight = lf.weight;
  request.italic = lf.italic != 0;
  // The underline marks a waypoint that has a link, even when the link's own line is not shown.
  request.underline = !enlace.IsEmpty();
  std::vector<DString> lines;
  DString first;
  // The name needs both its label bit and the caller's flag; the altitude, which shares the line,
  // needs its bit and a known value.
  if ((etiqueta & kVerNombre) && nombre_flag) first = nombre;
  if ((etiqueta & kVerAltitud) && Tiene_Altitud()) first += "  " + Texto_Altitud();
  if (!first.IsEmpty()) lines.push_back(first);
  if (!comentario.IsEmpty() && comentario_flag && (etiqueta & kVerComentario)) lines.push_back(comentario);
  if (!enlace.IsEmpty() && (etiqueta & kVerEnlace)) lines.push_back(enlace);
  // Must come before SelectFont, which RestoreFont at the end undoes.
  if (lines.empty()) return;
  dc.SelectFont(request);
  int width = 0;
  int line_height = 0;
  for (const DString& l : lines) {
    const PointI e = dc.GetTextExtent(l.Text(), l.Length());
    width = std::max(width, e.x);
    // The tallest line sets the step for all of them, so the box height is the step times the
    // number of lines.
    line_height = std::max(line_height, e.y);
  }
  // Lines of 40 x 12 and 30 x 12 make a 40 x 24 box; placed to the right of (100, 100) at size
  // factor 1 it starts at (109, 88).
  const PointI at = Posicion_Etiqueta(codigo, width, line_height * static_cast<int>(lines.size()), p, 9 * f);
  const TColorIG texto = Color(color_texto);
  dc.SetTextColor(texto);
  if (texto_transparente) {
    // No box: a halo of the contrasting shade keeps the text readable over a
    // track or a map of its own colour.
    dc.SetBkMode(kBkHalo);
    dc.SetBkColor(texto.GreyLevel() < 128 ? TColorIG::White : TColorIG::Black);
  } else {
    dc.SetBkMode(kBkOpaque);
    dc.SetBkColor(Color(color_fondo));
  }
  for (size_t i = 0; i < lines.size(); ++i) dc.TextOut(at.x, at.y + static_cast<int>(i) * line_height, lines[i].Text());
  dc.RestoreFont();
}

// The proximity circle, built in the UTM zone of the waypoint so that it is a
// circle on the ground whatever the map's projection.
void TBaliza::Dibuja_Radio(IDCcoord& vista) {
  double r = radio;
  // A radius under one metre counts as not set when there are attachments, and the default radius
  // is used.
  if (r < 1.0 && adjuntos != nullptr) r = Config().Radio_Default_Balizas_Ruta.Value();
  const TPantalla pantalla(vista);
  const double r_px = r * pantalla.Pixeles_Por_Metro();
  if (r_px <= 4) return;
  TPuntoUTM centro;
  posicion.A_UTM(centro, -1);
  // About one segment for every two pixels of radius: 100 pixels give 50 segments. The lower limit
  // keeps small circles round; the upper one bounds the work when zoomed far in.
  const int n = std::clamp(static_cast<int>(r_px / 2), 8, 2500);
  std::vector<PointI> pts;
  pts.reserve(n + 1);
  for (int k = 0; k <= n; ++k) {
    const double a = 2.0 * M_PI * k / n;
    // Copying the centre carries its zone along, so the metres added to x and y are measured in
    // the same grid.
    TPuntoUTM q = centro;
    q.x += r * std::cos(a);
    q.y += r * std::sin(a);
    TPuntoCoord g;
    g.Desde_UTM(q);
    PointI s;
    // One point that can't be projected drops the whole circle, since joining the remaining ones
    // would draw a false chord.
    if (!pantalla.A_Pantalla(g, s)) return;
    pts.push_back(s);
  }
  // The last angle is a full turn, but rounding could put it a pixel away from the first point;
  // the copy closes the outline.
  pts.back() = pts.front();
  vista.SetPen(Color(static_cast<uint32_t>(Config().Circle_Color.Value())),
            std::max(1, static_cast<int>(Config().Circle_Thinkness)), kPenSolid);
  vista.DrawPolyline(pts.data(), static_cast<int>(pts.size()));
}

void TBaliza::Dibuja(IDCcoord* vista, int flags) {
  if (vista != nullptr) Dibuja_Punto(*vista, true, true, flags, true);
}

void TBaliza::Dibuja_Seleccion(IDCcoord* vista, const PointI& punto, int) {
  PointI p;
  if (vista == nullptr || !vista->WorldToScreen(posicion, p)) return;
  vista->SetPen(TColorIG::Black, 1, kPenSolid);
  vista->Line(p, punto);
}

// ---- A whole set ----

void TBalizas::Dibuja(IDCcoord* vista, int flags) {
  if (vista != nullptr && flags == 4) Dibuja_Balizas(*vista, false, false);
}

// Works in two passes because the detail depends on the total: the first projects and counts the
// waypoints in view, the second draws them once it is known whether labels and full marks are
// affordable. Returns the count of the first pass.
int TBalizas::Dibuja_Balizas(IDCcoord& dc, bool vista_pequenya, bool solo_con_nombre) {
  if (!Es_Visible()) return 0;
  const TPantalla vista(dc);
  const int n = balizas_.Count();
  const bool moving = vista.En_Movimiento();
  // While the map moves, sets over 500 are skipped entirely and those over 100 lose their labels.
  if (moving && n > 500) return 0;
  if (vista_pequenya && n > 20) return 0;
  bool etiquetas = !vista_pequenya && !(moving && n > 100);
  const TCajaGrados caja = vista.Caja_Visible();
  int width = 0, height = 0;
  dc.GetSize(width, height);
  const RectI rect(0, 0, width, height);
  std::vector<PointI> pts(n);
  int mostradas = 0;
  for (int i = 0; i < n; ++i) {
    TBaliza& w = *balizas_.At(i);
    // Marked as not drawn before any test, so every continue below leaves the entry in that state
    // for the second pass.
    pts[i].y = TPantalla::kNoPoint;
    PointI p;
    // The box test in degrees comes first and spares the projection for waypoints outside the
    // view.
    if (!w.Es_Visible() || !caja.Contiene(vector2D(w.posicion.lon, w.posicion.lat), 0) ||
        !vista.A_Pantalla(w.posicion, p))
      continue;
    // The scale is taken at the waypoint's own screen row, as it may differ between rows.
    const double s = vista.Pixeles_Por_Metro(p.y);
    if (w.Fuera_De_Escala(s)) continue;
    const int r = static_cast<int>(w.Radio_Proximidad() * s);
    // Below 3 pixels the point itself must be on the screen; from there on it is enough that the
    // circle's square touches it: x = -5 with r = 8 is kept.
    const bool inside = r < 3 ? (p.x >= 0 && p.y >= 0 && p.x < rect.right && p.y < rect.bottom)
                              : (p.x + r >= 0 && p.y + r >= 0 && p.x - r < rect.right && p.y - r < rect.bottom);
    if (!inside) continue;
    pts[i] = p;
    ++mostradas;
  }
  // Labels go when more than 10 waypoints are in view; above 5000 each mark shrinks to a single
  // pixel.
  if (mostradas > 10) etiquetas = false;
  const bool completo = mostradas <= 5000;
  for (int i = 0; i < n; ++i) {
    if (pts[i].y == TPantalla::kNoPoint) continue;
    TBaliza& w = *balizas_.At(i);
    // Applied after counting, so waypoints skipped here still count towards those limits and in
    // the result.
    if (solo_con_nombre && w.nombre_simbolo.IsEmpty() && w.nombre.IsEmpty()) continue;
    // The first pass kept just the points, so the radius is worked out again from the scale at the
    // stored row.
    const int rpx = static_cast<int>(w.Radio_Proximidad() * vista.Pixeles_Por_Metro(pts[i].y));
    w.Dibuja_Marca(dc, pts[i], rpx, etiquetas, etiquetas, 0, completo);
  }
  return mostradas;
}
