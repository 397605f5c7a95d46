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
#include "graphics/idc_coord.h"
#include "graphics/symbol_cache.h"
#include "services/config.h"
#include "services/config_vars.h"
#include "tracks/cache_dibujo_track.h"
#include "tracks/recorte_track.h"
#include "tracks/vol_gps.h"

namespace {

constexpr double kVarioRampa = 5.0;   // m/s at both ends of the point-mark ramp
constexpr int kAdjuntoSimbolo = 3;

// Whether a box in the current datum overlaps the view's geographic box.
bool Caja_Visible(const TRectProy& r, const TCajaGrados& vista) {
  if (!r.valida || !vista.Valida()) return true;
  TLimitesGrados g;
  r.Limites(g);
  return !(g.este < vista.lon_min || g.oeste > vista.lon_max || g.norte < vista.lat_min || g.sur > vista.lat_max);
}

// The view's plane-to-screen transform (a flat view's is affine, a tilted
// view's projective).
TTransformaPlano Transforma_Vista(const IDCcoord& vista) {
  TTransformaPlano t;
  t.proyectiva = vista.IsPerspective();
  const TMatriz3& m = vista.Forward();
  for (int i = 0; i < (t.proyectiva ? 3 : 2); ++i)
    for (int j = 0; j < 3; ++j) t.m[i][j] = m.m[i][j];
  return t;
}

// A run of a tilted view: its points above the horizon are moved onto the
// horizon row along their legs, and the line is as wide as `metros` on the
// ground at each row, never below `minimo` pixels.
void Dibuja_Tirada_Inclinada(IDCcoord& v, const PointI* run, int n, double metros, int minimo) {
  PointI* puntos = v.PointBuffer(n);
  std::uint8_t* visibles = v.FlagBuffer(n);
  if (puntos == nullptr || visibles == nullptr) return;
  const int horizonte = v.HorizonRow();
  for (int k = 0; k < n; ++k) {
    puntos[k] = run[k];
    visibles[k] = run[k].y >= horizonte ? 1 : 0;
  }
  v.ClipPointsToRow(n, horizonte, false);
  v.PolylineWorldWidth(puntos, n, metros, minimo);
}

// The track's line width in metres; a live track without one takes the setting's.
double Ancho_Metros(const TVolGPS& t) {
  return t.en_vivo && t.ancho_metros < 0 ? static_cast<double>(Config().Espesor_m_Track_MovingMap) : t.ancho_metros;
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
  return Config().Animacion_Retardada.Value().value;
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
  // The visible bit shares its word with the modified bit an append sets.
  TThreadBlockElem cerrojo(this, false);
  if (!cerrojo || !Es_Visible() || puntos.Count() == 0) return;
  int ancho_px = ancho + std::max(ancho_extra, 0);
  const double ancho_m = Ancho_Metros(*this);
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
  }
  IDC& dc = vista.Contexto();
  const int f = std::max(1, dc.SizeFactor());
  const double en_px = vista.Pixeles_Por_Metro() * ancho_m / f;
  if (en_px > ancho_px && en_px > 2.0) ancho_px = static_cast<int>(en_px);
  TCacheDibujoTrack& cache = Cache_Dibujo();
  if (!Caja_Visible(extension, vista.Caja_Visible())) {
    cache.Olvida_Pantalla(&vista.Vista());
    return;
  }
  // Once a frame the view's projection itself is compared with the cache's.
  if (!cache.Prepara(puntos, vista.Vista().GetProyeccion())) return;
  for (int i = 0; i >= 0;) i = Dibuja_Tramo(i, i, ancho_px, vista, primero, ultimo, color, guarda);
}

int TVolGPS::Dibuja_Tramo(int inicio, int primero, int ancho_px, TPantalla& vista, int limite_primero,
                          int limite_ultimo, const uint32_t* color, bool guarda) {
  const int n = puntos.Count();
  if (n == 0 || inicio > n - 1 || primero > n - 1) return -1;
  IDCcoord& v = vista.Vista();
  TCacheDibujoTrack& cache = Cache_Dibujo();
  if (!cache.Preparada(v.GetProyeccion(), n) && !cache.Prepara(puntos, v.GetProyeccion())) return -1;
  const int fin = std::min(cache.Fin_Tramo(inicio), n - 1);
  const int siguiente = fin < n - 1 ? fin + 1 : -1;
  // A comment holder on the first point is no segment record: no style of its own.
  const TDatosTramoTrack* r = puntos[inicio].Empieza_Tramo() ? puntos[inicio].Tramo() : nullptr;
  if (r != nullptr && r->extension != nullptr && !Caja_Visible(*r->extension, vista.Caja_Visible())) {
    ++cuentas_dibujo.tramos_omitidos;
    return siguiente;
  }
  IDC& dc = vista.Contexto();
  const int f = std::max(1, dc.SizeFactor());
  uint32_t c = color != nullptr ? *color : Color();
  int estilo_pen = 0;
  double metros = Ancho_Metros(*this);
  if (r != nullptr) {
    if (r->ancho_metros > 0) metros = r->ancho_metros;
    if (r->color != 0 && r->color != -1) c = static_cast<uint32_t>(r->color);
    if (r->ancho > 0) ancho_px = r->ancho;
    const double en_px = vista.Pixeles_Por_Metro() * r->ancho_metros / f;
    if (r->ancho_metros > 0 && en_px >= ancho_px) ancho_px = static_cast<int>(en_px);
    if (r->estilo >= 0) estilo_pen = r->estilo;
  }
  const TColorIG color_pen(c & 0xFFFFFFu);
  dc.SetPen(color_pen, ancho_px * f, estilo_pen);
  const int modo_marcas = Config().Modo_Pintar_Puntos_Track;
  const bool marcas = modo_marcas > 0 && vista.Pixeles_Por_Metro() * estadisticas.espaciado_medio > 7.0;
  // The live tail and the delayed animation limit the points drawn.
  int a = primero, b = fin;
  if (limite_primero > a) a = limite_primero;
  if (limite_ultimo >= 0 && limite_ultimo < b) b = limite_ultimo;
  if (a > b) return siguiente;

  TEntradaRecorte e;
  e.plano = cache.Plano();
  e.transforma = Transforma_Vista(v);
  dc.GetSize(e.ancho, e.alto);
  e.num_puntos = n;
  if (guarda) cache.Guarda_Pantalla(&v, e.transforma);
  // Zoomed out, the points of a coarser level stand in for the rest; the exact
  // ends of the stretch are drawn from the points themselves.
  TTrozoRecorte trozos[3];
  int num_trozos = 0;
  // A tilted view is thinned for its nearest row, where the scale is largest.
  const double escala = e.transforma.proyectiva ? v.GetScaleAtRow(e.alto) : e.transforma.Escala();
  // A zoom step's first picture draws from the level a view four times
  // smaller would (a quarter of the points); a full draw follows it.
  const bool boceto = vista.Boceto();
  const TCacheDibujoTrack::TNivel* nivel = cache.Nivel(puntos, boceto ? escala / 4 : escala);
  if (boceto && nivel != nullptr && nivel->numero > cache.Numero_Nivel(escala)) vista.Marca_Boceto();
  if (nivel == nullptr) {
    trozos[num_trozos++] = {nullptr, a, b - a + 1, cache.Cajas(), a};
  } else {
    const std::vector<int32_t>& l = nivel->indices;
    const int j0 = static_cast<int>(std::lower_bound(l.begin(), l.end(), a) - l.begin());
    const int j1 = static_cast<int>(std::upper_bound(l.begin(), l.end(), b) - l.begin());
    if (j0 >= j1 || l[j0] != a) trozos[num_trozos++] = {nullptr, a, 1, nullptr, 0};
    if (j0 < j1) trozos[num_trozos++] = {l.data() + j0, 0, j1 - j0, nivel->cajas.data(), j0};
    if (j0 >= j1 || l[j1 - 1] != b) trozos[num_trozos++] = {nullptr, b, a < b ? 1 : 0, nullptr, 0};
    cuentas_dibujo.nivel = nivel->numero;
  }
  e.trozos = trozos;
  e.num_trozos = num_trozos;
  TSalidaRecorte& s = cache.salida;
  Recorta_Track(e, s);
  cuentas_dibujo.transformados += s.transformados;
  cuentas_dibujo.omitidos += s.omitidos;
  cuentas_dibujo.bloques_omitidos += s.bloques_omitidos;

  int adj_primero = -1, adj_ultimo = -1;
  for (const TTiradaTrack& t : s.tiradas) {
    const PointI* run = s.vertices.data() + t.inicio;
    const int32_t* idx = s.indices.data() + t.inicio;
    if (t.cuenta >= 2) {
      if (e.transforma.proyectiva)
        Dibuja_Tirada_Inclinada(v, run, t.cuenta, metros, ancho_px * f);
      else
        dc.StyledPolyline(run, t.cuenta, nullptr, ancho_px * f);
      cuentas_dibujo.vertices += t.cuenta;
      ++cuentas_dibujo.polilineas;
    }
    if (marcas) {
      Dibuja_Marcas(dc, run, idx, t.cuenta, modo_marcas);
      // The squares leave their own pen: the line goes on in the segment's.
      dc.SetPen(color_pen, ancho_px * f, estilo_pen);
    }
    for (int k = 0; k < t.cuenta; ++k)
      if (puntos[idx[k]].Adjuntos() != nullptr) {
        if (adj_primero < 0 || idx[k] < adj_primero) adj_primero = idx[k];
        adj_ultimo = std::max(adj_ultimo, idx[k]);
      }
  }
  if (adj_primero >= 0) Dibuja_Adjuntos(vista, adj_primero, adj_ultimo);
  return siguiente;
}

bool TVolGPS::Punto_En_Pantalla(const TPantalla& vista, int i, PointI& p) const {
  p = {TPantalla::kNoPoint, TPantalla::kNoPoint};
  return Dibujo_En_Paso() && dibujo_->Pantalla(&vista.Vista(), i, p);
}

void TVolGPS::Dibuja_Marcas(IDC& dc, const PointI* run, const int32_t* idx, int n, int modo) {
  colores_dibujo_.resize(static_cast<size_t>(n));
  mascara_dibujo_.resize(static_cast<size_t>(n));
  TColorVariableParams& rampa = Rampa_Vario();
  std::lock_guard<std::recursive_mutex> bloqueo(rampa.Bloqueo());
  for (int k = 0; k < n; ++k) {
    const double v = Vario_Punto(idx[k]);
    colores_dibujo_[k] = rampa.Color_Valor(v).Value();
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
  // The points with attachments, from the drawing's list when it is in step.
  std::vector<int32_t> todos;
  const std::vector<int32_t>* lista = Dibujo_En_Paso() ? &dibujo_->Con_Adjuntos() : nullptr;
  if (lista == nullptr) {
    for (int k = std::max(primero, 0); k <= ultimo; ++k)
      if (puntos[k].Adjuntos() != nullptr) todos.push_back(k);
    lista = &todos;
  }
  const auto desde = std::lower_bound(lista->begin(), lista->end(), primero);
  const auto hasta = std::upper_bound(lista->begin(), lista->end(), ultimo);
  for (auto it = desde; it != hasta; ++it) {
    const int k = *it;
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
