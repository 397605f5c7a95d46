// The fast vector map: its file header, levels and level choice, the shared
// cell cache, drawing cell by cell, identification and descriptions.
#include "vector/mapa_vectorial_fast.h"

#include <algorithm>
#include <cmath>

#include "core/filenames.h"
#include "elements/direccion.h"
#include "elements/valcampo.h"
#include "geodesy/ajuste.h"
#include "geodesy/datum.h"
#include "graphics/idc_coord.h"
#include "services/idioma.h"
#include "services/monitor.h"

namespace {

// A cached tile and its key: level, column and row. The level pointer is compared as an address
// and never followed, so entries must go when their level does.
struct TElemCeldaCache_MPVF {
  std::unique_ptr<TDibVect> tile;
  const TCapaVectorialFast* nivel = nullptr;
  int columna = 0, fila = 0;
  // Stamp of the last use; the entry with the smallest one is the first to be evicted.
  uint32_t uso = 0;
};

struct TCacheCeldas {
  std::vector<TElemCeldaCache_MPVF> celdas;
  uint32_t siguiente = 0;
};

// Built on the first call, so no use can come before its construction.
TCacheCeldas& Cache() {
  static TCacheCeldas cache;
  return cache;
}

// Bytes from the read position to the end of the file, the bound for counts and lengths read from
// the file.
int64_t Restantes(TFicheroQJX& f) { return f.Size() - f.Tell(); }

// The box around the world points under the rectangle's four corners.
BoxD Caja_Mundo(const IDCcoord& vista, const RectI& r) {
  // The four corners are needed because a turned or tilted view does not keep left, right, top and
  // bottom in order. The first corner seeds the box, so its initial values never enter the minimum
  // and maximum.
  BoxD caja;
  bool primero = true;
  for (const PointI& p : {PointI(r.left, r.top), PointI(r.right, r.top), PointI(r.right, r.bottom),
                          PointI(r.left, r.bottom)}) {
    vector2D w;
    vista.DeviceToWorld(vector2D(p.x, p.y), w);
    if (primero) caja = BoxD(w.x, w.x, w.y, w.y);
    caja.xmin = std::min(caja.xmin, w.x);
    caja.xmax = std::max(caja.xmax, w.x);
    caja.ymin = std::min(caja.ymin, w.y);
    caja.ymax = std::max(caja.ymax, w.y);
    primero = false;
  }
  return caja;
}

}  // namespace

namespace CeldasMPVF {

int64_t Total() {
  int64_t total = 0;
  for (const TElemCeldaCache_MPVF& e : Cache().celdas) total += e.tile->Memoria();
  return total;
}

int Numero() { return static_cast<int>(Cache().celdas.size()); }

// A hit gets a fresh stamp, so looking a cell up counts as using it. The cache keeps ownership:
// the pointer holds until Anyade evicts the cell or Borra_Nivel removes its level.
TDibVect* Busca(const TCapaVectorialFast* nivel, int fila, int columna) {
  TCacheCeldas& c = Cache();
  for (TElemCeldaCache_MPVF& e : c.celdas)
    if (e.nivel == nivel && e.fila == fila && e.columna == columna) {
      e.uso = c.siguiente++;
      return e.tile.get();
    }
  return nullptr;
}

// Takes ownership of the tile, whose column and row must already be set, as they form the key.
// Duplicates are not checked: Celda calls it only after Busca has missed.
void Anyade(const TCapaVectorialFast* nivel, TDibVect* tile) {
  TCacheCeldas& c = Cache();
  if (static_cast<int>(c.celdas.size()) >= kMaximo) {
    // Evicting before inserting keeps the size at 9 and means that the new tile cannot be the one
    // to go. The evicted tile is destroyed, and pointers to it with it.
    auto viejo = std::min_element(c.celdas.begin(), c.celdas.end(),
                                  [](const auto& a, const auto& b) { return a.uso < b.uso; });
    c.celdas.erase(viejo);
  }
  TElemCeldaCache_MPVF e;
  e.tile.reset(tile);
  e.nivel = nivel;
  e.columna = tile->columna;
  e.fila = tile->fila;
  e.uso = c.siguiente++;
  c.celdas.push_back(std::move(e));
}

void Borra_Nivel(const TCapaVectorialFast* nivel) {
  auto& v = Cache().celdas;
  v.erase(std::remove_if(v.begin(), v.end(), [nivel](const auto& e) { return e.nivel == nivel; }), v.end());
}

}  // namespace CeldasMPVF

// ---- Levels ----

TCapaVectorialFast::TCapaVectorialFast(TMapaVectorialFast* m, int64_t c, int i) : mapa(m), cabecera(c), indice(i) {}

// The cache knows levels by address: a tile left behind could be found by a later level allocated
// at the same place.
TCapaVectorialFast::~TCapaVectorialFast() { CeldasMPVF::Borra_Nivel(this); }

// The header is two 32-bit counts and a double, followed at once by the table of cell offsets. The
// level is marked as loaded only at the end, so a failed read leaves it unloaded.
bool TCapaVectorialFast::Carga_Cabecera(DString& error) {
  if (cargada) return true;
  TFicheroThreaded& f = mapa->Fichero();
  // The read position belongs to the file that the map's levels share, so the seek and the reads
  // after it must happen under one lock.
  ScopedLock bloqueo(&f.Seccion());
  caja = mapa->Caja();
  int32_t c = 0, r = 0;
  double l = 0;
  // An error left by an earlier read of the shared file would otherwise make this one fail.
  f.ClearError();
  f.Seek(cabecera);
  f.ReadInt32(c).ReadInt32(r).ReadDouble(l);
  // Each cell needs 8 bytes of table: 100 columns by 50 rows need 40000 bytes after the header.
  // The product is taken in 64 bits, and the bytes left are divided by 8 rather than the product
  // multiplied, so neither side overflows.
  if (f.HasError() || c <= 0 || r <= 0 || static_cast<int64_t>(c) * r > Restantes(f) / 8) {
    error = f.HasError() ? f.ErrorText() : DString("Damaged fast vector map: a level's cell table");
    return false;
  }
  columnas = c;
  filas = r;
  limite = l;
  tabla = f.Tell();
  cargada = true;
  return true;
}

// Scales the point linearly to the grid: with 10 columns over x from 0 to 1000, x = 250 gives 2.5,
// column 2. The far edge, x = 1000, gives 10 and is outside. The negated test also rejects NaN.
bool TCapaVectorialFast::Celda_De(const vector2D& q, int& fila, int& columna) const {
  if (!cargada || caja.xmax <= caja.xmin || caja.ymax <= caja.ymin) return false;
  const double c = (q.x - caja.xmin) * columnas / (caja.xmax - caja.xmin);
  const double r = (q.y - caja.ymin) * filas / (caja.ymax - caja.ymin);
  if (!(c >= 0 && c < columnas && r >= 0 && r < filas)) return false;
  columna = static_cast<int>(c);
  fila = static_cast<int>(r);
  return true;
}

TDibVect* TCapaVectorialFast::Celda(int fila, int columna) {
  if (TDibVect* t = CeldasMPVF::Busca(this, fila, columna)) return t;
  DString error;
  // The header comes first because the row and column counts are 0 until it is loaded.
  // Carga_Cabecera takes and releases the file lock itself, before it is taken here.
  if (!Carga_Cabecera(error) || fila < 0 || fila >= filas || columna < 0 || columna >= columnas) return nullptr;
  TFicheroThreaded& f = mapa->Fichero();
  ScopedLock bloqueo(&f.Seccion());
  auto tile = std::make_unique<TDibVect>();
  tile->nivel = indice;
  tile->columna = columna;
  tile->fila = fila;
  int64_t offset = 0;
  f.ClearError();
  // The table runs row by row: in a grid of 10 columns, row 2, column 3 is entry 23, at 184 bytes
  // from the table's start.
  f.Seek(tabla + 8 * (static_cast<int64_t>(columna) + static_cast<int64_t>(fila) * columnas));
  f.ReadInt64(offset);
  if (f.HasError() || offset <= 0 || offset >= f.Size() || !f.Seek(offset)) return nullptr;
  bool ok = false;
  // An exception while unpacking becomes a missing cell; the unique_ptr frees the half-read tile.
  // Failures are not cached, so the next request reads again.
  try {
    ok = tile->Lee_Empaquetado(f, mapa->Modo_Teselas(), &mapa->Capas(), mapa->Version_Tesela(), error);
  } catch (...) {
    ok = false;
  }
  if (!ok || f.HasError()) return nullptr;
  TDibVect* t = tile.release();
  CeldasMPVF::Anyade(this, t);
  return t;
}

// ---- The map ----

TMapaVectorialFast::TMapaVectorialFast(TElementoGPS* padre)
    : TMapaVectorialBase(kTipoMapaVectorial, padre), capas_(this, false) {}

TMapaVectorialFast::~TMapaVectorialFast() {
  // Levels go first, taking their tiles out of the shared cache while the layers that the tiles'
  // polylines point to still exist.
  niveles_.clear();
  fichero_.Close();
}

bool TMapaVectorialFast::Lee_Borde(const char* fichero, DString& error, TMonitorProc* monitor, TPolilineaCoords*,
                                   bool solo_cabecera) {
  niveles_.clear();
  fichero_.Close();
  Pon_Nombre(fichero);
  TFicheroThreaded& f = fichero_;
  if (!f.Abre(fichero, TFicheroQJX::kRead | TFicheroQJX::kBinary | TFicheroQJX::kLeadingInt) || f.HasError()) {
    error = FormatLanguageText(LanguageText("ZarerADE", 50).Text(), fichero);
    return false;
  }
  const int v = f.LeadingValue();
  if (v < kVersionMinima) {
    error = "Old version mpvf file";
    return false;
  }
  if (v > kVersionMaxima) {
    error = LanguageText("ZarerADE", 49);
    error += " (";
    error.AppendInt(v);
    error += ",";
    error.AppendInt(kVersionMaxima);
    error += ")";
    return false;
  }
  version_ = v;
  // The file's own error takes precedence over the given text. Calls with an empty text are made
  // only after HasError, so that text is never shown.
  auto fallo = [&](const char* texto) {
    error = f.HasError() ? f.ErrorText() : DString(texto);
    return false;
  };
  DString texto;
  f.ReadString(texto);
  if (f.HasError()) return fallo("");
  datum = FindDatumByName(texto);
  if (datum < 0) {
    error = LanguageText("ZarerADE", 56);
    error += texto;
    return false;
  }
  TPuntoGrados so, ne;
  if (!so.Lee(f) || !ne.Lee(f)) return fallo("Damaged fast vector map header");
  TPuntoCoord a, b;
  a.Desde_Grados(so);
  b.Desde_Grados(ne);
  // Index -1 stands for the current datum: the corners pass from the file's datum to it, and the
  // extension is kept in it.
  a.Cambia_Datum(datum, -1);
  b.Cambia_Datum(datum, -1);
  extension_.Desde_Coords(a, b);
  f.ReadString(texto);
  if (f.HasError()) return fallo("");
  if (!proyeccion_.Lee_Texto(texto, error)) return false;
  f.ReadDouble(caja_.xmin).ReadDouble(caja_.ymin).ReadDouble(caja_.xmax).ReadDouble(caja_.ymax);
  if (v > 10) f.ReadDouble(escala_etiquetas_);
  valor_cabecera = 1;
  if (v >= 14) f.ReadInt32(valor_cabecera);
  if (f.HasError()) return fallo("");
  // Header-only opening ends before layers and levels: Num_Niveles stays 0, and drawing and
  // queries find nothing.
  if (solo_cabecera) return true;
  // A block that the reader skips: a flag, then its length counting the length field.
  auto salta = [&](int bytes_longitud) {
    char hay = 0;
    f.ReadChar(hay);
    if (f.HasError() || hay == 0) return !f.HasError();
    int64_t n = 0;
    if (bytes_longitud == 8) {
      f.ReadInt64(n);
    } else {
      int32_t m = 0;
      f.ReadInt32(m);
      n = m;
    }
    // The length includes its own field: 108 with an 8-byte field leaves 100 bytes to skip. A
    // length below the field's size would move the position backwards.
    if (f.HasError() || n < bytes_longitud || n - bytes_longitud > Restantes(f)) return false;
    return f.Skip(n - bytes_longitud);
  };
  if (v > 5) {
    if (monitor != nullptr) monitor->SetText("Reading layers...");
    capas_.Pon_Nombre(fichero);
    DString simbolos = JoinPath(ProgramDir().Text(), "symbols");
    simbolos = JoinPath(simbolos.Text(), "teleatlas");
    if (!capas_.Lee_Binario(f, error, simbolos.Text())) return false;
    if (!salta(8)) return fallo("Damaged fast vector map header: a block longer than the file");
  }
  if (v > 6) f.ReadInt32(modo_teselas_);
  if (v > 8) {
    // Both values are read only to move past them to the next field.
    int32_t valor = 0;
    f.ReadInt32(valor).ReadString(texto);
  }
  if (v > 9 && !salta(4)) return fallo("Damaged fast vector map header: a block longer than the file");
  if (v > 14) {
    int32_t mes = 0, dia = 0, anyo = 0;
    f.ReadInt32(mes).ReadInt32(dia).ReadInt32(anyo).ReadDouble(real_cabecera).ReadString(texto_cabecera);
    fecha.day = dia;
    fecha.month = mes;
    fecha.year = anyo;
  }
  if (monitor != nullptr) monitor->SetText("Reading Levels...");
  int32_t n = 0;
  f.ReadInt32(n);
  if (f.HasError()) return fallo("");
  if (n < 0 || n > kMaxNiveles) return false;
  for (int i = 0; i < n; ++i) {
    int64_t offset = 0;
    f.ReadInt64(offset);
    if (f.HasError()) return fallo("");
    // An empty slot makes no level, but the others keep their slot number: offsets 0, 500, 900
    // give two levels with indices 1 and 2 at positions 0 and 1. Position and index are therefore
    // not interchangeable.
    if (offset > 0) niveles_.push_back(std::make_unique<TCapaVectorialFast>(this, offset, i));
  }
  // Runs after the whole offset list is read, because loading a header moves the file position.
  // One damaged level rejects the map.
  for (auto& nivel : niveles_)
    if (!nivel->Carga_Cabecera(error)) {
      niveles_.clear();
      return false;
    }
  return true;
}

// The comparison is strict and the first match wins, so file order matters. With limits 5, 20 and
// 0, a view at 3 takes level 0, at 5 level 1, and at 50 level 2, which has no limit.
int TMapaVectorialFast::Nivel_Para(double mpp) const {
  for (int i = 0; i < Num_Niveles(); ++i) {
    const double l = niveles_[static_cast<size_t>(i)]->limite;
    if (l < 0.00001 || l > mpp) return i;
  }
  return Num_Niveles() - 1;
}

// Applies the test of Nivel_Para, but goes on to the next suitable level when Dibuja_Nivel refuses
// one, for instance for covering too many cells.
bool TMapaVectorialFast::Dibuja_Polilineas(IDCcoord& vista, int) {
  double v = vista.GetScale();
  if (v > 0) v = 1.0 / v;
  DString error;
  for (int i = 0; i < Num_Niveles(); ++i) {
    TCapaVectorialFast& nivel = *niveles_[static_cast<size_t>(i)];
    if (!nivel.Carga_Cabecera(error)) continue;
    if (!(nivel.limite < 0.00001 || nivel.limite > v || i == Num_Niveles() - 1)) continue;
    if (Dibuja_Nivel(vista, nivel)) return true;
  }
  return false;
}

bool TMapaVectorialFast::A_Mapa(const TPuntoCoord& posicion, vector2D& q) const {
  // Works on a copy because the datum change alters the point in place.
  TPuntoCoord p = posicion;
  p.Cambia_Datum(-1, datum);
  return proyeccion_.Proyecta(p, q, datum);
}

bool TMapaVectorialFast::Celdas_Vista(IDCcoord& vista, TCapaVectorialFast& nivel, int& c0, int& c1, int& f0,
                                      int& f1) {
  RectI r = vista.GetRect();
  // Rows above the horizon are cut off, since they do not meet the ground.
  if (vista.IsPerspective()) r.top = std::max(r.top, vista.HorizonRow());
  BoxD caja = Caja_Mundo(vista, r);
  const TProyeccion* pv = vista.GetProyeccion();
  if (pv == nullptr) return false;
  if (!pv->Igual(proyeccion_) || datum != Datum_Actual_Indice()) {
    // The corners through positions in the current datum into the map's projection and datum.
    TPuntoCoord so, ne;
    vector2D a, b;
    if (!pv->Desproyecta(vector2D(caja.xmin, caja.ymin), so, -1) ||
        !pv->Desproyecta(vector2D(caja.xmax, caja.ymax), ne, -1) || !A_Mapa(so, a) || !A_Mapa(ne, b))
      return false;
    // Minimum and maximum are taken again because the change of projection may swap the corners'
    // order.
    caja = BoxD(std::min(a.x, b.x), std::max(a.x, b.x), std::max(a.y, b.y), std::min(a.y, b.y));
  }
  const BoxD& n = nivel.caja;
  if (n.xmax <= n.xmin || n.ymax <= n.ymin) return false;
  // Box edges become fractional cell indices. With 10 columns over 0 to 1000, a view from 250 to
  // 620 gives 2.5 and 6.2, columns 2 to 6; one from 1200 to 1500 gives 12 and, once limited, 9,
  // which is empty.
  double x0 = (caja.xmin - n.xmin) * nivel.columnas / (n.xmax - n.xmin);
  double x1 = (caja.xmax - n.xmin) * nivel.columnas / (n.xmax - n.xmin);
  double y0 = (caja.ymin - n.ymin) * nivel.filas / (n.ymax - n.ymin);
  double y1 = (caja.ymax - n.ymin) * nivel.filas / (n.ymax - n.ymin);
  x0 = std::max(x0, 0.0);
  y0 = std::max(y0, 0.0);
  x1 = std::min(x1, nivel.columnas - 1.0);
  y1 = std::min(y1, nivel.filas - 1.0);
  // A view beyond the grid leaves a last index below the first: no cell.
  auto entero = [](double x) { return std::isnan(x) ? -1 : static_cast<int>(std::clamp(x, -1e9, 1e9)); };
  c0 = entero(x0);
  c1 = entero(x1);
  f0 = entero(y0);
  f1 = entero(y1);
  // An empty range on either axis empties both, as 0 to -1, so the caller counts 0 cells and its
  // loops do not run. This is still a success.
  if (c1 < c0 || f1 < f0) c1 = f1 = -1, c0 = f0 = 0;
  return true;
}

bool TMapaVectorialFast::Dibuja_Nivel(IDCcoord& vista, TCapaVectorialFast& nivel) {
  int c0 = 0, c1 = -1, f0 = 0, f1 = -1;
  if (!Celdas_Vista(vista, nivel, c0, c1, f0, f1)) return false;
  // Three columns by two rows make 6 cells, over the limit of 4, and the caller tries another
  // level. The limit is below the cache's 9, so the cells of one view do not evict each other
  // between passes.
  if (static_cast<int64_t>(c1 - c0 + 1) * (f1 - f0 + 1) > kMaxCeldasVista) return false;
  const int pasadas = vista.drawing_mode == 1 ? 1 : 2;
  bool dibujada = false;
  // The pass is the outer loop, so the second pass of a cell is drawn over the first pass of its
  // neighbours too.
  for (int pasada = 0; pasada < pasadas; ++pasada)
    for (int f = f0; f <= f1; ++f)
      for (int c = c0; c <= c1; ++c) {
        // Quick repaint takes cached tiles only and never reads the file.
        TDibVect* celda = vista.quick_repaint != 0 ? CeldasMPVF::Busca(&nivel, f, c) : nivel.Celda(f, c);
        if (celda == nullptr) continue;
        Dibuja_Celda(vista, *celda, pasada);
        dibujada = true;
      }
  // A full repaint succeeds even with no readable cell, which ends the search for a level. A quick
  // one with nothing cached fails, so that another level's cached cells can serve.
  return vista.quick_repaint == 0 || dibujada;
}

// Instead of projecting each point, a matrix fitted to the cell's box takes map coordinates to the
// view's. The returns all come before the matrix is pushed, which keeps push and pop paired.
void TMapaVectorialFast::Dibuja_Celda(IDCcoord& vista, TDibVect& celda, int pasada) {
  if (celda.Num_Puntos() == 0) return;
  const TProyeccion* pv = vista.GetProyeccion();
  const int actual = Datum_Actual_Indice();
  const bool transforma = pv == nullptr || !pv->Igual(proyeccion_) || datum != actual;
  if (transforma) {
    if (pv == nullptr) return;
    if (celda.proyeccion_ajuste != pv || celda.datum_ajuste != actual) {
      // Cleared before fitting, so that a failed fit is not taken for a valid one at the next
      // drawing. A good fit is reused until the view's projection or the current datum changes.
      celda.proyeccion_ajuste = nullptr;
      if (!Ajusta_Transformacion_Proy(celda.Caja(), proyeccion_, datum, *pv, actual, celda.ajuste)) return;
      celda.proyeccion_ajuste = pv;
      celda.datum_ajuste = actual;
    }
    vista.MultiplyMatrix(celda.ajuste, false);
  }
  const BoxD& b = celda.Caja();
  // The scale is taken at the mean row of the corners that can be placed on the device: rows 100,
  // 100, 300 and 300 give 200. With none, row 0 is used.
  int suma = 0, aceptadas = 0;
  for (const vector2D& w : {vector2D(b.xmin, b.ymin), vector2D(b.xmax, b.ymin), vector2D(b.xmax, b.ymax),
                            vector2D(b.xmin, b.ymax)}) {
    vector2D d;
    if (!vista.WorldToDeviceFront(w, d)) continue;
    suma += TruncToInt(d.y);
    ++aceptadas;
  }
  const double s = vista.GetScaleAtRow(aceptadas > 0 ? suma / aceptadas : 0);
  if (s >= 0.0000001) {
    // The view box in map coordinates (the cell's transform is in the view's).
    const RectI r = vista.GetRect();
    celda.Dibuja(vista, r, Caja_Mundo(vista, r), pasada, vista.drawing_mode, 1.0 / s);
  }
  if (transforma) vista.PopMatrix();
}

// ---- Identification ----

int64_t TMapaVectorialFast::Identificacion(int nivel, int columna, int fila, int polilinea) {
  // Level 2, column 3, row 5, polyline 70000 (0x11170) give first word 0x01000302 and second word
  // 0x11700005. Each part is masked to its width, so larger values lose their high bits.
  const uint32_t p = static_cast<uint32_t>(polilinea) & 0xFFFFFF;
  const uint32_t w1 = (static_cast<uint32_t>(nivel) & 0xFF) | (static_cast<uint32_t>(columna) & 0xFFFF) << 8 |
                      (p >> 16) << 24;
  const uint32_t w2 = (static_cast<uint32_t>(fila) & 0xFFFF) | (p & 0xFFFF) << 16;
  return static_cast<int64_t>(static_cast<uint64_t>(w2) << 32 | w1);
}

void TMapaVectorialFast::Desempaqueta(int64_t id, int& nivel, int& columna, int& fila, int& polilinea) {
  const uint32_t w1 = static_cast<uint32_t>(static_cast<uint64_t>(id));
  const uint32_t w2 = static_cast<uint32_t>(static_cast<uint64_t>(id) >> 32);
  // The signed casts bring -1 back as -1, so an identification of -1 yields -1 in each part and
  // matches no level. Columns and rows come back unchanged up to 32767.
  nivel = static_cast<int8_t>(w1 & 0xFF);
  columna = static_cast<int16_t>((w1 >> 8) & 0xFFFF);
  fila = static_cast<int16_t>(w2 & 0xFFFF);
  const uint32_t p = (w1 >> 24) << 16 | w2 >> 16;
  // Bit 23 is the sign of the 24-bit index: 0xFFFFFF becomes -1.
  polilinea = (p & 0x800000) != 0 ? static_cast<int>(p) - 0x1000000 : static_cast<int>(p);
}

DString& TMapaVectorialFast::Descripcion(DString& out, int64_t identificacion) {
  out.Clear();
  int n = 0, c = 0, f = 0, p = 0;
  Desempaqueta(identificacion, n, c, f, p);
  TCapaVectorialFast* nivel = nullptr;
  for (auto& l : niveles_)
    if (l->indice == n) nivel = l.get();
  if (nivel == nullptr) return out;
  // Looks only in the cache: once the tile has been evicted, the description is empty.
  TDibVect* celda = CeldasMPVF::Busca(nivel, f, c);
  if (celda == nullptr || p < 0 || p >= celda->Num_Polilineas()) return out;
  if (const char* nombre = celda->Nombre(p)) out = nombre;
  if (TCapaPolilineas* capa = celda->Polilinea(p).capa) {
    if (!out.IsEmpty()) out += "\r\n";
    out += capa->Nombre();
  }
  return out;
}

void TMapaVectorialFast::Polilinea_Cercana(const TPuntoCoord& posicion, int64_t& identificacion, double& vertice,
                                           int& otro_1, int& otro_2, double escala) {
  // Outputs are set to "nothing found" first, so the early returns need no more work.
  identificacion = -1;
  vertice = -1.0;
  otro_1 = otro_2 = -1;
  vector2D q;
  if (escala <= 0 || Num_Niveles() == 0 || !A_Mapa(posicion, q)) return;
  const int i = Nivel_Para(1.0 / escala);
  TCapaVectorialFast& nivel = *niveles_[static_cast<size_t>(i)];
  int f = 0, c = 0;
  if (!nivel.Celda_De(q, f, c)) return;
  // Searches just the cell under the point, and only if it is cached; a nearer polyline in the
  // next cell is not seen.
  TDibVect* celda = CeldasMPVF::Busca(&nivel, f, c);
  if (celda == nullptr) return;
  int p = -1;
  celda->Polilinea_Cercana(q, p, vertice);
  if (p < 0) return;
  identificacion = Identificacion(nivel.indice, c, f, p);
}

bool TMapaVectorialFast::Identifica_Elemento(const TPuntoCoord& posicion, double, double, TDireccion& direccion,
                                             const TProyeccion*) {
  vector2D q;
  if (Num_Niveles() == 0 || !A_Mapa(posicion, q)) return false;
  // Uses the first level whatever the scale, and reads the cell from the file if needed, unlike
  // Polilinea_Cercana.
  TCapaVectorialFast& nivel = *niveles_[0];
  int f = 0, c = 0;
  if (!nivel.Celda_De(q, f, c)) return false;
  TDibVect* celda = nivel.Celda(f, c);
  if (celda == nullptr) return false;
  int p = -1;
  double vertice = -1.0;
  celda->Polilinea_Cercana(q, p, vertice);
  if (p < 0) return false;
  const TPolilineaFast& pol = celda->Polilinea(p);
  direccion.mapa = FileNameOf(Nombre().Text());
  const char* nombre = celda->Nombre(p);
  direccion.carretera = nombre != nullptr ? nombre : "...";
  direccion.clase_carretera = pol.atributo;
  // The class counts tens of km/h and the result is in m/s: class 9 gives 90 / 3.6 = 25. Class 0
  // leaves the field as it was.
  if (pol.Clase_Velocidad() != 0) direccion.velocidad_maxima = pol.Clase_Velocidad() * 10 / 3.6;
  return true;
}

// ---- Element operations ----

bool TMapaVectorialFast::Retorna_Val_Campo_Global(int campo, TValCampo& valor, bool bruto, bool con_unidad) {
  if (campo != 819 && campo != 821 && campo != 822) {
    valor.texto = "Internal Error";
    return false;
  }
  valor.valor = 0;
  FormatFieldValue(campo, valor, bruto, con_unidad);
  return true;
}

bool TMapaVectorialFast::Anyade_Limites(TRectProy& caja, int) { return caja.Extiende_Rect(extension_); }

void TMapaVectorialFast::Anyade_Hijos(TListaElementos& lista, int) { lista.Insert(&capas_); }
