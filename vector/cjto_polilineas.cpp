// The polyline set of a vector map: drawing, searches, layer binding, the
// track-to-polyline conversion and the editing operations.
#include "vector/cjto_polilineas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/filenames.h"
#include "elements/fitxcont.h"
#include "geodesy/caja_grados.h"
#include "geodesy/distancias.h"
#include "graphics/canvas.h"
#include "graphics/idc.h"
#include "graphics/idc_coord.h"
#include "services/monitor.h"
#include "tracks/vol_gps.h"
#include "vector/datos_shape.h"
#include "vector/etiquetas_colocadas.h"

namespace {

// Turns a tolerance in metres into degrees, for the box search and for projections whose units are
// not metres: 100 m gives about 0.00088 degrees.
constexpr double kGradosPorMetro = 8.814735309704973e-06;

// The longitudes a set of polylines covers, the shorter way round: false when
// its widest stretch of longitudes without a place holds the 180 degree
// meridian (the plain box holds), else the west edge and the east edge, the
// east one past 180. Found on one-degree sectors: an area covers its box, as
// its rings lie on the plane of longitudes and latitudes (a world map's shapes
// are cut at 180 degrees, a band round the world spans it); a line covers each
// of its segments, one over more than 180 degrees of longitude crossing the
// 180 degree meridian (a track across the Pacific). The edges are the places'
// own longitudes.
bool Arco_Longitudes(const VectorP<TPolilineaVectorial>& polilineas, double& oeste, double& este) {
  constexpr int kSectores = 360;
  std::vector<char> ocupado(kSectores, 0);
  // Sector 0 starts at -180, so 10.5 degrees falls in sector 190. The clamp keeps a longitude of
  // exactly 180, which would give 360, in the last sector, and keeps values out of range inside
  // the array.
  auto sector = [](double lon) { return std::clamp(static_cast<int>(std::floor(lon + 180.0)), 0, kSectores - 1); };
  auto ocupa = [&](double desde, double hasta) {
    for (int k = sector(desde); k <= sector(hasta); ++k) ocupado[static_cast<size_t>(k)] = 1;
  };
  // Every longitude the set reaches at an edge.
  std::vector<double> bordes;
  for (int i = 0; i < polilineas.Count(); ++i) {
    const TPolilineaVectorial& p = *polilineas.At(i);
    const TCajaGrados& c = p.Caja();
    if (!c.Valida()) continue;
    // An area, or a line no wider than 180 degrees, is taken by its box alone. Only a wider line
    // is walked point by point, as its box cannot tell a long line from one that jumps across the
    // meridian.
    const bool area = p.tipo == kPolArea || p.tipo == kPolMalla || p.tipo == kPolLineaCerrada;
    if (area || c.lon_max - c.lon_min <= 180.0f) {
      ocupa(c.lon_min, c.lon_max);
      bordes.push_back(c.lon_min);
      bordes.push_back(c.lon_max);
      continue;
    }
    // Segment by segment, none joining two parts.
    const std::vector<int>& partes = p.Partes();
    size_t parte = 0;
    int inicio_parte = 0;
    for (int j = 0; j < p.Num_Puntos(); ++j) {
      // The parts hold point counts, not positions, so the start of the current part advances by
      // the count of the part just finished: with parts of 3 and 2 points, j = 3 moves the start
      // to 3. With no parts the whole polyline is one run.
      if (parte < partes.size() && j == inicio_parte + partes[parte]) inicio_parte += partes[parte++];
      const double lon = p.Punto(j).lon;
      bordes.push_back(lon);
      // The first point of a part has no segment behind it and marks just its own sector; joining
      // it to the point before would fill the gap between two parts.
      if (j == inicio_parte) {
        ocupa(lon, lon);
        continue;
      }
      const double antes = p.Punto(j - 1).lon;
      const double a = std::min(antes, lon), b = std::max(antes, lon);
      if (b - a <= 180.0) {
        ocupa(a, b);
      } else {
        // From 170 to -170 the difference is 340, so the segment fills 170 to 180 and -180 to -170
        // rather than the 340 degrees between them.
        ocupa(b, 180.0);
        ocupa(-180.0, a);
      }
    }
  }
  // The longest run of empty sectors that holds or touches the 180 degree
  // meridian, and the longest elsewhere: only a longer one elsewhere moves the
  // cut (a tie keeps the plain box, whose lines do not go round).
  int vuelta = 0, mejor = 0, inicio_mejor = 0;
  // Only an empty sector whose left neighbour is occupied, or sector 0, starts a run, so each run
  // is measured from its beginning. The count wraps past the last sector, which lets a run
  // reaching the end join the empty sectors at the start. With no sector occupied, sector 0 yields
  // a run of 360 and the function answers false.
  for (int k = 0; k < kSectores; ++k) {
    if (ocupado[static_cast<size_t>(k)] || (k > 0 && !ocupado[static_cast<size_t>(k - 1)])) continue;
    int n = 0;
    while (n < kSectores && !ocupado[static_cast<size_t>((k + n) % kSectores)]) ++n;
    if (k == 0 || k + n >= kSectores) vuelta = std::max(vuelta, n);
    else if (n > mejor) mejor = n, inicio_mejor = k;
  }
  if (mejor <= vuelta) return false;
  // Cut in the middle of that run: what lies west of the cut goes past 180.
  const double corte = -180.0 + inicio_mejor + mejor / 2.0;
  oeste = 1e9;
  este = -1e9;
  // With places at 170 and -170 the empty run is sectors 11 to 349 and the cut falls at 0.5: -170
  // becomes 190, 170 stays, and the edges are 170 and 190.
  for (double lon : bordes) {
    const double l = lon < corte ? lon + 360.0 : lon;
    oeste = std::min(oeste, l);
    este = std::max(este, l);
  }
  // Edges that do not pass 180 need no second box. The two outputs have been written by now even
  // when the answer is false, so a caller may use them only on true.
  return este > 180.0;
}

}  // namespace

TCjtoPolilineasCoords::TCjtoPolilineasCoords(TElementoGPS* padre)
    : TElementoGPS(kTipoCjtoPolilineas, padre),
      polilineas_(1000, 1000, true),
      capas_(padre, false),
      niveles_(padre, true) {
  Pon_Flag(kFlagVisible);
  proyeccion_.Crea_Por_Tipo(0);
}

TCjtoPolilineasCoords::~TCjtoPolilineasCoords() = default;

// Takes ownership of the table. From then on Anyade_Polilinea appends a row for each polyline it
// adds; those already in the set get none here.
void TCjtoPolilineasCoords::Pon_Tabla(std::unique_ptr<TTablaAtributos> tabla) { tabla_ = std::move(tabla); }

int TCjtoPolilineasCoords::Anyade_Polilinea(TPolilineaVectorial* p) {
  p->Pon_Padre(this);
  const int i = polilineas_.Insert(p);
  Cambia_Lista();
  if (tabla_) {
    // A row that cannot be appended leaves the polyline without record.
    p->Pon_Datos_DBF(tabla_->Anyade_Fila());
  }
  return i;
}

// The layer is given by number only: the pointer to it is bound later, by capa_id, in
// Enlaza_Capas.
int TCjtoPolilineasCoords::Anyade_Punto(const TPuntoCoord& posicion, const char* nombre, int codigo) {
  auto* p = new TPolilineaVectorial(this);
  p->tipo = kPolPunto;
  p->Pon_Nombre(nombre);
  p->capa_id = codigo;
  p->Inserta_Punto(posicion);
  p->Calcula_Caja();
  p->Pon_Padre(this);
  Cambia_Lista();
  return polilineas_.Insert(p);
}

bool TCjtoPolilineasCoords::Borra_Polilinea(int i) {
  if (i < 0 || i >= polilineas_.Count()) return false;
  // The parent is asked first because it may have to delete the polyline itself. If it accepts,
  // the pointer must not be followed afterwards.
  TPolilineaVectorial* p = polilineas_.At(i);
  // A map that takes the deletion itself removes and deletes the polyline.
  const bool padre = Padre() != nullptr && Padre()->Borra_Elemento(p, 0);
  Cambia_Lista();
  if (!padre) {
    // The position is checked again because the call to the parent, even when declined, ran
    // between reading the pointer and removing it.
    if (polilineas_.At(i) == p) polilineas_.RemoveAt(i);
  }
  if (polilinea_sel >= polilineas_.Count()) polilinea_sel = vertice_sel = -1;
  if (!padre) Marca_Modificado();
  return true;
}

int TCjtoPolilineasCoords::Indice_Polilinea(const TPolilineaVectorial* p) const { return polilineas_.IndexOf(p); }

int TCjtoPolilineasCoords::Indice_Serie(uint64_t serie) const {
  for (int i = 0; i < polilineas_.Count(); ++i)
    if (polilineas_.At(i)->Serie() == serie) return i;
  return -1;
}

// Fills exactly ten entries, so the caller's array must hold ten. Callers test that a polyline's
// level is below 10 before indexing; higher levels are not filtered by this table.
void TCjtoPolilineasCoords::Niveles_Visibles(double m, bool visibles[10]) const {
  for (int id = 0; id < 10; ++id) visibles[id] = niveles_.Capa_Visible(m, id);
}

void TCjtoPolilineasCoords::Dibuja_Polilineas(IDCcoord& vista) {
  if (!vista.IsBoxVisible(caja_)) return;
  double s = vista.GetScale();
  // Layers and levels are tested against the inverse of the view's scale, so a scale of 4 gives
  // 0.25. The polylines' own limit is tested against metres per pixel instead.
  if (s > 0) s = 1.0 / s;
  const double m = vista.MetresPerPixel();
  TCajaGrados visible;
  vista.GetVisibleBox(visible);
  bool niveles[10];
  Niveles_Visibles(s, niveles);
  TEstiloPolilinea estilo;
  const TCapaPolilineas* actual = nullptr;
  bool capa_visible = true;
  int pendiente = -1;  // the first polyline of a double-line layer awaiting its inner pass
  // Of the names that would overlap, the first drawn stays.
  TEtiquetasColocadas etiquetas(vista.GetRect());
  const int n = polilineas_.Count();
  // The loop runs one step past the end so that a double-line layer closing the list still gets
  // its inner pass. With polylines 0 and 1 in such a layer and 2 in another, the order is 0, 1 as
  // casing, 0, 1 as inner lines, then 2. The passes work on consecutive polylines of one layer: a
  // layer split into separate runs is drawn run by run.
  for (int i = 0; i <= n; ++i) {
    if (i == n) {
      if (pendiente < 0) break;
      // The list ended in a double-line layer: its inner pass follows.
      i = pendiente;
      pendiente = -1;
      estilo.estilo_linea = kStyleInnerOnly;
    }
    TPolilineaVectorial* p = polilineas_.At(i);
    if (p->capa != actual) {
      // The current layer is left unchanged on the jump back, so the inner pass does not enter
      // this block again until the run ends. By then nothing is pending and the next layer is
      // taken up.
      if (dos_pasadas && pendiente >= 0) {
        // Back to the pending layer's first polyline for the inner lines.
        i = pendiente;
        pendiente = -1;
        estilo.estilo_linea = kStyleInnerOnly;
        p = polilineas_.At(i);
      } else {
        capa_visible = p->capa == nullptr || p->capa->Visible_A_Escala(s);
        actual = p->capa;
        if (actual != nullptr) estilo = actual->estilo;
        if (dos_pasadas && estilo.estilo_linea == 6) {
          // The casing pass: a plain line as wide as the double one.
          estilo.estilo_linea = kPenSolid;
          pendiente = i;
        }
      }
    }
    if (!capa_visible) continue;
    if (p->nivel < 10 && !niveles[p->nivel]) continue;
    // The box test comes before the projection so that points are projected only for polylines
    // that can be seen. One that fails to project is skipped.
    if (!p->Caja_Dibujo().Solapa(visible)) continue;
    if (!p->Calcula_Proyectados(vista.GetProyeccion())) continue;
    const TEstiloPolilinea* propio = p->Estilo();
    // A limit of zero or less means none; a limit of 50 hides the polyline at 60 metres per pixel.
    if (propio != nullptr && propio->limite_visibilidad > 0 && m > propio->limite_visibilidad) continue;
    p->Dibuja(vista, TPolilineaVectorial::kModoNormal, &estilo, false, &etiquetas);
  }
}

void TCjtoPolilineasCoords::Dibuja_Polilinea_Sel(IDCcoord& vista, int modo) {
  vista.CreateFont("Arial", 9, 400);
  vista.SetTextColor(TColorIG::Black);
  vista.SetBkColor(TColorIG::White);
  vista.SetPen(TColorIG::Black, 1, kPenSolid);
  // The selection is an index into the list, -1 for none, and is checked against the current count
  // before use.
  if (polilinea_sel < 0 || polilinea_sel >= polilineas_.Count()) return;
  TPolilineaVectorial* p = polilineas_.At(polilinea_sel);
  TEstiloPolilinea estilo;
  // The style is looked up by layer number, so it does not depend on the layer pointer, which is
  // null until Enlaza_Capas binds it.
  capas_.Estilo_Capa(0.0, p->capa_id, estilo);
  p->Dibuja(vista, modo, &estilo, true);
}

// Answers the first polyline within tolerance, not the nearest of all. When the position cannot be
// projected, the index is -1 and the other outputs are left as they came.
void TCjtoPolilineasCoords::Busca_Polilinea_Cercana(const TPuntoCoord& posicion, int64_t& indice, int& insercion,
                                                    int& vertice, int& segmento, const TProyeccion* p,
                                                    double tolerancia, double mpp, bool areas, TUsoPlano uso) {
  indice = -1;
  vector2D q;
  if (p == nullptr || !p->Proyecta(posicion, q, -1)) return;
  double t = tolerancia;
  // A negative tolerance means ten pixels, and if that is still not positive, 100 metres: at 2.5
  // metres per pixel it gives 25 m, a margin of about 0.00022 degrees.
  if (t < 0) t = 10.0 * mpp;
  if (t <= 0) t = 100.0;
  const double margen = t * kGradosPorMetro;
  // The distance is compared in the units of the projected plane, while the box search below works
  // in degrees and takes the margin whatever the projection.
  const double busca = p->Unidades_Metros() ? t : margen;
  const double busca2 = busca * busca;
  const int flags = TPolilineaCoords::kBuscaVertices | TPolilineaVectorial::kSegmentosSiNoVertice;
  // In the view the selected polyline is tried before the others and wins where several overlap.
  // It skips the layer and level tests that the rest must pass.
  if (uso == TUsoPlano::kVista && polilinea_sel >= 0 && polilinea_sel < polilineas_.Count() &&
      polilineas_.At(polilinea_sel)->Busca_Cercano_Plano(q, busca2, insercion, vertice, segmento, nullptr, nullptr,
                                                         p, flags)) {
    indice = polilinea_sel;
    return;
  }
  bool niveles[10];
  Niveles_Visibles(mpp, niveles);
  std::vector<int> cerca;
  Cajas_Con(vector2D(posicion.lon, posicion.lat), margen, cerca);
  for (int i : cerca) {
    TPolilineaVectorial* pol = polilineas_.At(i);
    if (pol->capa != nullptr && !pol->capa->Visible_A_Escala(mpp)) continue;
    if (pol->nivel < 10 && !niveles[pol->nivel]) continue;
    if (pol->Busca_Cercano_Plano(q, busca2, insercion, vertice, segmento, nullptr, nullptr, p, flags, uso)) {
      indice = i;
      return;
    }
  }
  // Reached only when no line was close enough. The failed tries may have left values in the
  // vertex and insertion outputs, so they are reset: an area hit has neither.
  if (areas) {
    vertice = insercion = -1;
    Poligono_En(posicion, indice, p, uso);
  }
}

bool TCjtoPolilineasCoords::Poligono_En(const TPuntoCoord& posicion, int64_t& indice, const TProyeccion* p,
                                        TUsoPlano uso) {
  indice = -1;
  if (p == nullptr) return false;
  const vector2D geo(posicion.lon, posicion.lat);
  // Walks backwards because drawing follows the list: of several areas over the point, the one
  // latest in the list is answered. The box test spares most areas the costlier point-in-polygon
  // test.
  for (int i = polilineas_.Count() - 1; i >= 0; --i) {
    TPolilineaVectorial* pol = polilineas_.At(i);
    if (pol->tipo == kPolArea && pol->Caja().Contiene(geo, 0.0) && pol->Contiene_Punto(posicion, p, uso)) {
      indice = i;
      return true;
    }
  }
  return false;
}

// Prepares the projected points in advance. Polylines that fail to project do not change the
// answer, which is false only for a null projection.
bool TCjtoPolilineasCoords::Proyecta_Todas(const TProyeccion* p) {
  if (p == nullptr) return false;
  for (int i = 0; i < polilineas_.Count(); ++i) polilineas_.At(i)->Calcula_Proyectados(p);
  return true;
}

void TCjtoPolilineasCoords::Enlaza_Capas(TMonitorProc* monitor) {
  caja_.Invalida();
  struct Cuenta {
    static void Pon_Cero(TCapasPolilineas& c) {
      for (int i = 0; i < c.Num_Capas(); ++i) {
        c.Capa(i)->num_polilineas = 0;
        if (c.Capa(i)->Subcapas() != nullptr) Pon_Cero(*c.Capa(i)->Subcapas());
      }
    }
  };
  // The counts are raised by one per polyline below, so without this reset, sublayers included, a
  // second call would count everything twice.
  Cuenta::Pon_Cero(capas_);
  for (int i = 0; i < polilineas_.Count(); ++i) {
    TPolilineaVectorial* p = polilineas_.At(i);
    TCapaPolilineas* c = capas_.Busca_Capa(p->capa_id);
    if (c == nullptr) {
      // A number without a layer gets one named after it, such as Layer-7, so that each polyline
      // processed ends with a layer. Carrying the same id, it can be found for later polylines of
      // that number.
      c = new TCapaPolilineas(&capas_);
      c->id = p->capa_id;
      DString nombre("Layer-");
      nombre.AppendInt(p->capa_id);
      c->Pon_Nombre(nombre.Text());
      capas_.Anyade(c);
    }
    p->capa = c;
    ++c->num_polilineas;
    p->Calcula_Caja();
    caja_.Extiende_Caja(p->Caja());
    // A cancel leaves the remaining polylines with the layer pointers they had, and the set's box
    // and the counts covering only those done.
    if (monitor != nullptr && monitor->IsCancelled()) break;
  }
}

// Chooses the scale from how dense the set is. With segments, the average one spans three units:
// an average of 60 gives 0.05. Only a set without segments is judged by its points.
double TCjtoPolilineasCoords::Escala_Etiquetas_Auto() const {
  const int metodo = proyeccion_.Tipo() == 0 ? 0 : 1;
  double longitud = 0;
  long long segmentos = 0, puntos = 0;
  for (int i = 0; i < polilineas_.Count(); ++i) {
    const TPolilineaVectorial* p = polilineas_.At(i);
    for (int k = 1; k < p->Num_Puntos(); ++k) longitud += Distancia(p->Punto(k - 1), p->Punto(k), metodo);
    if (p->Num_Puntos() > 1) segmentos += p->Num_Puntos() - 1;
    if (p->Num_Puntos() == 1) ++puntos;
  }
  if (segmentos > 0) {
    const double media = longitud / static_cast<double>(segmentos);
    return media >= 1e-6 ? 3.0 / media : 1.0;
  }
  // Points alone: some 30 pixels apart on average (the box's diagonal over the
  // square root of their count); a lone point, a metre a pixel.
  const TRectProy caja = Caja_Lugares();
  const double ancho = caja.Ancho(), alto = caja.Alto();
  // Written as a negated test so that a box whose sides are not numbers is refused as well as an
  // inverted one.
  if (puntos == 0 || !(ancho >= 0 && alto >= 0)) return 1.0;
  const double separacion = std::hypot(ancho, alto) / std::sqrt(static_cast<double>(puntos));
  // 100 points in a box with a diagonal of 3000 lie 300 apart, which gives 0.1. Closer than one
  // unit, or a single point with no extent, the scale stays 1.
  return separacion >= 1.0 ? 30.0 / separacion : 1.0;
}

int TCjtoPolilineasCoords::Memoria() const {
  long long suma = 0;
  for (int i = 0; i < polilineas_.Count(); ++i) suma += polilineas_.At(i)->Memoria();
  // Summed in 64 bits and capped, since a large set could overflow the int returned.
  return suma > INT32_MAX ? INT32_MAX : static_cast<int>(suma);
}

void TCjtoPolilineasCoords::Borra_Capa(TCapaPolilineas* capa, bool borra_polilineas) {
  if (capa == nullptr) return;
  // Copied now because the layer is gone by the time its polylines are looked for.
  const int id = capa->id;
  const bool de_niveles = capa->de_niveles;
  // No polyline keeps pointing at the layer that goes.
  for (int i = 0; i < polilineas_.Count(); ++i)
    if (polilineas_.At(i)->capa == capa) polilineas_.At(i)->capa = nullptr;
  (de_niveles ? niveles_ : capas_).Borra_Capa(capa);
  // Polylines that are kept also keep their layer number, so for an ordinary layer the next
  // Enlaza_Capas creates a layer of that number again.
  if (!borra_polilineas) return;
  // Backwards, so that a removal does not shift polylines still to be checked.
  for (int i = polilineas_.Count() - 1; i >= 0; --i) {
    const TPolilineaVectorial* p = polilineas_.At(i);
    if ((de_niveles ? p->nivel : p->capa_id) == id) polilineas_.RemoveAt(i);
  }
  Cambia_Lista();
  polilinea_sel = vertice_sel = -1;
  Marca_Modificado();
}

void TCjtoPolilineasCoords::Mueve_Vertice_Sel(const std::vector<TPuntoTrazo>& trazo, IDCcoord& vista,
                                              const vector2D& suelta, int operacion) {
  if (polilinea_sel < 0 || polilinea_sel >= polilineas_.Count()) return;
  polilineas_.At(polilinea_sel)->Edita_Con_Trazo(trazo, vista, vertice_sel, suelta, operacion);
}

// Copies points a to b of the track, both included, into a polyline. A track of fewer than two
// points leaves it untouched. Points the polyline already holds are not cleared here.
void TCjtoPolilineasCoords::Crea_de_Track(TVolGPS& track, TPolilineaVectorial& p, int a, int b) {
  const int n = track.puntos.Count();
  if (n < 2) return;
  p.capa_id = 0;
  // A negative or too large end means the last point, and a negative start the first: -1 and -1 on
  // a track of 50 points take 0 to 49. A start past the end copies no points, hence the check
  // before the start point is read.
  if (b < 0 || b >= n) b = n - 1;
  if (a < 0) a = 0;
  TEstiloPolilinea& e = *p.Retorna_Atributos();
  p.tipo = kPolLinea;
  e.color = track.Color();
  e.ancho_minimo = track.ancho;
  e.ancho_metros = static_cast<float>(track.ancho_metros);
  p.Pon_Nombre(FileTitleOf(track.Nombre().Text()).Text());
  if (a < n) {
    // The section data on the starting point overrides the track's own values, field by field; a
    // negative number or an empty name leaves the track's value.
    if (const TDatosTramoTrack* t = track.puntos.At(a)->Tramo()) {
      if (t->color >= 0) e.color = static_cast<uint32_t>(t->color);
      if (t->ancho >= 0) e.ancho_minimo = t->ancho;
      if (t->ancho_metros >= 0) e.ancho_metros = t->ancho_metros;
      if (!t->nombre.IsEmpty()) p.Pon_Nombre(t->nombre.Text());
    }
  }
  if (track.tipo_track == 10 || track.tipo_track == 20) {
    p.tipo = kPolArea;
    e.estilo_relleno = static_cast<int8_t>(track.estilo_relleno);
    e.color_2 = static_cast<uint32_t>(track.color_relleno);
  }
  bool con_pk = false;
  for (int i = a; i <= b; ++i) {
    const TPuntVol& t = *track.puntos.At(i);
    TPuntoCoord pos = t.posicion;
    double pk = -1.0;
    if (t.Adjuntos() != nullptr) {
      const DString texto = t.Adjuntos()->Descripcion();
      // The value is read from an attached text such as "PK 12.5". The first one found switches
      // the polyline to carrying the extra value, before that point is inserted.
      if (std::strncmp(texto.Text(), "PK ", 3) == 0) {
        pk = std::strtod(texto.Text() + 3, nullptr);
        if (!con_pk) p.Pon_Tipo_Dato_Aux(2);
        con_pk = true;
      }
    }
    // Points ahead of the first PK keep the extra value they came with; later points without one
    // get -1. Texts of none, "PK 3" and none give unchanged, 3 and -1.
    if (con_pk) pos.valor_extra = static_cast<float>(pk);
    p.Inserta_Punto(pos);
  }
  p.Calcula_Caja();
}

// A shapefile holds shapes of one type, so in a map named .shp the first polyline decides which
// kind is accepted. An empty set, or a map of another format, accepts any.
bool TCjtoPolilineasCoords::Es_Shape(int tipo) const {
  const TElementoGPS* mapa = Padre();
  if (mapa == nullptr || !HasExtension(mapa->Nombre().Text(), "shp")) return true;
  return polilineas_.Count() == 0 || polilineas_.At(0)->tipo == tipo;
}

bool TCjtoPolilineasCoords::Retorna_Opciones_Campo(int campo, VectorP<TValCampo>& opciones) {
  if (campo == 2313) return capas_.Retorna_Opciones_Campo(campo, opciones);
  if (campo == 2404) return niveles_.Retorna_Opciones_Campo(campo, opciones);
  return false;
}

// The polylines go before the layers they point at. The levels are kept.
void TCjtoPolilineasCoords::Vacia() {
  Vacia_Polilineas();
  capas_.Vacia();
}

void TCjtoPolilineasCoords::Vacia_Polilineas() {
  polilineas_.RemoveAll();
  Cambia_Lista();
  polilinea_sel = vertice_sel = -1;
  caja_.Invalida();
}

void TCjtoPolilineasCoords::Cambia_Datum(int datum_de, int datum_a) {
  caja_.Invalida();
  // Each polyline is converted before its box is added, so the set's box is rebuilt in the new
  // datum.
  for (int i = 0; i < polilineas_.Count(); ++i) {
    polilineas_.At(i)->Cambia_Datum(datum_de, datum_a);
    caja_.Extiende_Caja(polilineas_.At(i)->Caja());
  }
}

// Returns a copy and leaves the stored box as it is. Only a latitude and longitude box wider than
// 180 degrees can gain from going round the other way, so the scan of all polylines is limited to
// that case.
TRectProy TCjtoPolilineasCoords::Caja_Lugares() const {
  double oeste = 0, este = 0;
  TRectProy caja = caja_;
  if (caja_.valida && caja_.p1.tipo == kProyLatLon && caja_.p2.tipo == kProyLatLon &&
      caja_.p2.p.x - caja_.p1.p.x > 180.0 && Arco_Longitudes(polilineas_, oeste, este)) {
    caja.p1.p.x = oeste;
    caja.p2.p.x = este;
  }
  return caja;
}

// The box past 180 is used only when this set is the first to give limits. Joined to limits
// already there, the plain box is used, in the usual range of longitudes.
bool TCjtoPolilineasCoords::Anyade_Limites(TRectProy& caja, int) {
  if (polilineas_.Count() == 0 && !caja_.valida) return false;
  // Alone, a set across the 180 degree meridian keeps its box past 180.
  if (!caja.valida) caja = Caja_Lugares();
  else caja.Extiende_Rect(caja_);
  return true;
}

void TCjtoPolilineasCoords::Anyade_Hijos(TListaElementos& lista, int) {
  for (int i = 0; i < polilineas_.Count(); ++i) lista.Insert(polilineas_.At(i));
}

// Rebuilding from nothing lets the box shrink after a deletion. It relies on each polyline's own
// box being up to date.
void TCjtoPolilineasCoords::Marca_Modificado() {
  caja_.Invalida();
  for (int i = 0; i < polilineas_.Count(); ++i) caja_.Extiende_Caja(polilineas_.At(i)->Caja());
  TElementoGPS::Marca_Modificado();
}

// On true the set has taken the item over, and a dropped set has been deleted, so the caller must
// not use it again. On false the item is untouched and stays with the caller.
bool TCjtoPolilineasCoords::Anyade_Soltado(TElementoGPS* item) {
  if (item == nullptr) return false;
  if (item->Tipo() == kTipoPolilinea) {
    auto* p = dynamic_cast<TPolilineaVectorial*>(item);
    if (p == nullptr) return false;
    p->Pon_Padre(this);
    // The old pointer belongs to the layers of wherever it came from. The layer number stays, and
    // Enlaza_Capas binds it to a layer of this set.
    p->capa = nullptr;
    polilineas_.Insert(p);
    Cambia_Lista();
    return true;
  }
  if (item->Tipo() == kTipoCjtoPolilineas) {
    auto* otro = dynamic_cast<TCjtoPolilineasCoords*>(item);
    // Dropping a set on itself is refused: the loop below would never empty it.
    if (otro == nullptr || otro == this) return false;
    while (otro->polilineas_.Count() > 0) {
      // Taken from the front, so the order is kept, and extracted rather than removed, so the
      // polylines outlive the set deleted below.
      TPolilineaVectorial* p = otro->polilineas_.Extract(0);
      p->Pon_Padre(this);
      p->capa = nullptr;
      polilineas_.Insert(p);
    }
    Cambia_Lista();
    delete otro;
    return true;
  }
  return false;
}

// Releases the polyline without deleting it, unlike Borra_Polilinea; whoever asked now answers for
// it.
bool TCjtoPolilineasCoords::Quita_Hijo(TElementoGPS* hijo) {
  const int i = polilineas_.IndexOf(hijo);
  if (i < 0) return false;
  polilineas_.Extract(i);
  Cambia_Lista();
  return true;
}

int TCjtoPolilineasCoords::Indice_Elemento(const TElementoGPS* polilinea) { return polilineas_.IndexOf(polilinea); }
