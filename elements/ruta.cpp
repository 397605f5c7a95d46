// The route: construction, distances, the FAI triangle, the area, the legs kept
// in step with every change of the waypoint order, the modified mark, the
// description and the context menu.
#include "elements/ruta.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include "core/filenames.h"
#include "core/units.h"
#include "elements/campos.h"
#include "elements/vector_comandas.h"
#include "geodesy/distancias.h"
#include "geodesy/rect_proy.h"
#include "services/config.h"
#include "services/config_vars.h"
#include "services/idioma.h"

TRuta::TRuta(TElementoGPS* padre) : TBalizas(padre, 2, kTipoRuta) {
  Pon_Flag(kFlagSinFichero);
  Pon_Color(static_cast<uint32_t>(static_cast<int>(Config().Colores_Rutas)));
}

TRuta::~TRuta() = default;

// ---- Distances ----

double TRuta::Longitud_Tramo(int i) const {
  // Waypoint i must have a successor; nothing is checked here. A failed (negative) distance counts
  // as 0, and a polyline shorter than the straight line is ignored: for 1000 m straight, a road of
  // 1200 m gives 1200 and one of 900 m gives 1000.
  const TBaliza* a = Retorna_Baliza(i);
  double recta = ::Distancia(a->posicion, Retorna_Baliza(i + 1)->posicion, 1);
  if (recta < 0) recta = 0;
  const TPolilineaCoords* p = a->Polilinea_Tramo();
  return p != nullptr && p->Longitud() > recta ? p->Longitud() : recta;
}

// ---- Fixed distances ----

struct TRuta::TSumasTramos {
  uint64_t cambios;                // the route's change count they were made at
  // One entry per waypoint: legs of 100 and 250 m give 0, 100, 350.
  std::vector<double> acumuladas;  // from the first waypoint to each
};

namespace {

// The route whose fixed distances this thread reads, and their sums.
thread_local const TRuta* ruta_fija = nullptr;
// Points into the sums held by the innermost living TDistanciasFijas of this thread; it owns
// nothing.
thread_local const std::vector<double>* sumas_fijas = nullptr;

}  // namespace

// Remembers the pair set before it, so these objects can be nested, also for different routes;
// only the innermost one's route reads from sums.
TRuta::TDistanciasFijas::TDistanciasFijas(const TRuta& ruta)
    : ruta_anterior_(ruta_fija), sumas_anteriores_(sumas_fijas) {
  const int n = ruta.Num_Balizas();
  // Read before the legs: a change made while they are summed moves it on
  // again, so those sums are never taken for the newer state.
  const uint64_t cambios = ruta.Cambios();
  std::shared_ptr<const TSumasTramos> sumas;
  {
    // The lock covers only the copy of the pointer. Two threads may therefore both make the sums;
    // each uses its own complete set and the last one stored is kept.
    std::lock_guard<std::mutex> l(ruta.cerrojo_sumas_);
    sumas = ruta.sumas_;
  }
  if (!sumas || sumas->cambios != cambios || static_cast<int>(sumas->acumuladas.size()) != n) {
    auto nuevas = std::make_shared<TSumasTramos>();
    nuevas->cambios = cambios;
    nuevas->acumuladas.resize(static_cast<size_t>(n));
    double suma = 0.0;
    for (int i = 0; i < n; ++i) {
      nuevas->acumuladas[static_cast<size_t>(i)] = suma;
      // The last waypoint has no leg after it, and Longitud_Tramo would reach past the end.
      if (i + 1 < n) suma += ruta.Longitud_Tramo(i);
    }
    sumas = nuevas;
    std::lock_guard<std::mutex> l(ruta.cerrojo_sumas_);
    ruta.sumas_ = sumas;
  }
  // This shared reference keeps the vector alive behind the raw thread pointer when another thread
  // replaces the route's sums.
  sumas_ = sumas;
  ruta_fija = &ruta;
  sumas_fijas = &sumas->acumuladas;
}

// Puts back the outer pair, which is right only when the objects end in reverse order of their
// making, on the thread that made them.
TRuta::TDistanciasFijas::~TDistanciasFijas() {
  ruta_fija = ruta_anterior_;
  sumas_fijas = static_cast<const std::vector<double>*>(sumas_anteriores_);
}

double TRuta::Distancia(int de, int a) const {
  if (a >= Num_Balizas()) a = Num_Balizas() - 1;
  if (de < 0) de = 0;
  // Only the number of waypoints is compared here, so the route must not change while the sums are
  // fixed. With sums 0, 100, 350, the distance from 1 to 2 is 350 - 100 = 250; when `de` is not
  // before `a` it is 0, as in the loop below.
  if (ruta_fija == this && sumas_fijas != nullptr && static_cast<int>(sumas_fijas->size()) == Num_Balizas())
    return de < a ? (*sumas_fijas)[static_cast<size_t>(a)] - (*sumas_fijas)[static_cast<size_t>(de)] : 0.0;
  double suma = 0.0;
  for (int i = de; i < a; ++i) suma += Longitud_Tramo(i);
  return suma;
}

double TRuta::Distancia_FAI() const {
  const int n = Num_Balizas();
  float radios = 0.0f;
  // With the radii of Pon_FAI, four waypoints take off 2500 + 800 + 800 + 2500 = 6600 m. The
  // result is not held at zero, so large cylinders on a short route make it negative.
  for (int i = 0; i < n; ++i) radios += Retorna_Baliza(i)->radio * (i == 0 || i == n - 1 ? 1.0f : 2.0f);
  return Distancia(0, n - 1) - radios;
}

// Adds the signed trapezoid under each side, taking the sides as straight whatever polylines the
// legs carry. The clockwise square (0,0), (0,10), (10,10), (10,0) adds 0 + 0 + 100 + 0 before the
// scale correction. A waypoint that cannot be carried into the plane makes the whole area 0.
double TRuta::Area() const {
  const int n = Num_Balizas();
  if (n < 3) return 0.0;
  // Every waypoint in the plane of the first one's zone.
  std::vector<vector2D> xy(n);
  for (int i = 1; i < n; ++i)
    if (!Vector_UTM_Entre(Retorna_Baliza(0)->posicion, Retorna_Baliza(i)->posicion, xy[i])) return 0.0;
  double suma = 0.0;
  for (int i = 0; i < n; ++i) {
    const vector2D& p = xy[i];
    // The first waypoint is paired with the last, which closes the polygon.
    const vector2D& q = xy[i == 0 ? n - 1 : i - 1];
    suma += (p.x - q.x) * (q.y + p.y) * 0.5;
  }
  // Grid areas are the true ones times the square of the zone's scale factor
  // on the central meridian (0.9996), which is taken out.
  return suma / 0.99920016;
}

// ---- Legs in step ----

TBaliza* TRuta::Anyade_Baliza_En(const TPuntoCoord& posicion, const char* nombre) {
  TBaliza* b = new TBaliza(this);
  b->posicion = posicion;
  b->nombre = nombre;
  Anyade_Baliza(b, -1, true);
  return b;
}

// The style is copied, not shared: after a change of the route's colour or widths the legs keep
// the old look until Estilo_A_Tramos runs.
void TRuta::Estilo_A_Tramo(TPolilineaCoords& p) const {
  TEstiloPolilinea* e = p.Retorna_Atributos();
  e->ancho_minimo = ancho_linea;
  e->ancho_metros = ancho_metros;
  e->color = Color();
}

void TRuta::Estilo_A_Tramos() {
  for (int i = 0; i < Num_Balizas(); ++i)
    if (TPolilineaCoords* p = Retorna_Baliza(i)->Polilinea_Tramo()) Estilo_A_Tramo(*p);
}

void TRuta::Asigna_Polilinea_Tramo(TPolilineaCoords* p, int i) {
  TBaliza* b = Retorna_Baliza(i);
  b->Pon_Polilinea_Tramo(p);
  if (p != nullptr) {
    p->Pon_Padre(this);
    // A polyline that starts more than 1 m away gets the waypoint as its first vertex, so that the
    // leg begins there. This comes before the box and the length are worked out, since both depend
    // on it. The far end is not joined to the next waypoint.
    if (p->Num_Puntos() > 1 && ::Distancia(p->Punto(0), b->posicion, 1) > 1.0) p->Inserta_Punto(b->posicion, 0);
    p->Calcula_Caja();
    p->tipo = TPolilineaCoords::kTipoLinea;
    Estilo_A_Tramo(*p);
    p->Calcula_Longitud();
  }
  // Needed for a null p too: going back to a straight leg also changes the distances, and kept
  // sums must not outlive it.
  Anota_Cambio();
}

void TRuta::Borra_Baliza(int i) {
  if (i < 0 || i >= Num_Balizas()) return;
  Elimina_Baliza(i);
  // The leg of the waypoint before led to the deleted one. Without it that waypoint is joined to
  // its new successor by a straight leg.
  if (i - 1 >= 0) Retorna_Baliza(i - 1)->Borra_Polilinea_Tramo();
  Marca_Modificado();
}

void TRuta::Mueve_Baliza(int a, int b) {
  const int n = Num_Balizas();
  if (a == b || a < 0 || b < 0 || a >= n || b >= n) return;
  // Only the legs touching the two waypoints are affected: exchanging 1 and 4 of six drops legs 0,
  // 1, 3 and 4 and keeps leg 2.
  const int m = std::min(a, b), M = std::max(a, b);
  if (m - 1 >= 0) Retorna_Baliza(m - 1)->Borra_Polilinea_Tramo();
  if (M + 1 < n) Retorna_Baliza(M)->Borra_Polilinea_Tramo();
  if (m + 1 == M) {
    // The leg between the two neighbours keeps its style and is turned round
    // with them; its road no longer fits, so it is emptied.
    TPolilineaCoords* p = Retorna_Baliza(m)->Quita_Polilinea_Tramo();
    // The polyline is handed to the later waypoint before the exchange, because that one then
    // stands first and starts the leg.
    if (p != nullptr) {
      p->Vacia_Puntos();
      Retorna_Baliza(M)->Pon_Polilinea_Tramo(p);
    }
  } else {
    Retorna_Baliza(m)->Borra_Polilinea_Tramo();
    Retorna_Baliza(M - 1)->Borra_Polilinea_Tramo();
  }
  Intercambia_Balizas(m, M);
  Marca_Modificado();
}

void TRuta::Invierte() {
  const int n = Num_Balizas();
  if (n == 0) return;
  Retorna_Baliza(n - 1)->Borra_Polilinea_Tramo();
  // Each leg passes to the waypoint at its other end, which starts it after the reversal. Going
  // from the end down, the receiver has already given its own leg away. With four waypoints, leg 0
  // goes to waypoint 1, which ends up at index 2.
  for (int i = n - 2; i >= 0; --i) {
    TPolilineaCoords* p = Retorna_Baliza(i)->Quita_Polilinea_Tramo();
    if (p != nullptr) p->Vacia_Puntos();
    Retorna_Baliza(i + 1)->Pon_Polilinea_Tramo(p);
  }
  // Half the count is enough, as each exchange places two waypoints; going on would undo the
  // reversal.
  for (int i = 0; i < n / 2; ++i) Intercambia_Balizas(i, n - 1 - i);
  Marca_Modificado();
}

void TRuta::Pon_FAI(int valor) {
  fai = valor;
  // Clearing the flag leaves the radii as they are; setting it overwrites every one.
  if (valor == 0) return;
  const int n = Num_Balizas();
  for (int i = 0; i < n; ++i) Retorna_Baliza(i)->radio = i == 0 || i == n - 1 ? 2500.0f : 400.0f;
}

TPolilineaCoords* TRuta::Retorna_Polilinea() {
  if (!perfil_) perfil_ = std::make_unique<TPolilineaCoords>(this);
  return perfil_.get();
}

void TRuta::Copia_Ruta(const TRuta& origen) {
  // Emptying comes first, so the source must be another route. Of the route's own record only the
  // tag is taken over here.
  Vacia();
  Pon_Nombre(origen.Nombre().Text());
  if (const_cast<TRuta&>(origen).Esta_Modificado()) Marca_Modificado();
  tag = origen.tag;
  for (int i = 0; i < origen.Num_Balizas(); ++i) {
    TBaliza* b = new TBaliza(this);
    b->Copia(*origen.Retorna_Baliza(i));
    Anyade_Baliza(b, -1, true);
  }
}

// The new waypoint goes after index n, and n then moves on to it: with five waypoints, n = 2
// inserts at 3 and returns 3. The result does not tell success, as the waypoint is added in every
// case; the first one of a route, for instance, gives false.
bool TRuta::Inserta_Baliza(const TPuntoCoord& posicion, int64_t& n, TElementoGPS* origen, DString& error) {
  error.Clear();
  const int antes = Num_Balizas();
  TBaliza* b = new TBaliza(this);
  // When a waypoint is copied, `posicion` is not used; if the copy fails, the new waypoint is set
  // up from it below.
  if (origen != nullptr && origen->Tipo() == kTipoBaliza && origen->Copia_En(kTipoBaliza, b)) {
    if (b->nombre.IsEmpty()) Nombre_Unico(*b, "r");
  } else {
    b->posicion = posicion;
    Nombre_Unico(*b, "r");
    const DString simbolo = Config().Simbolo_WP_Ruta.Get();
    if (!simbolo.IsEmpty()) b->Pon_Simbolo(simbolo.Text());
  }
  const int64_t llamada = n;
  // In an empty route any index the caller brings is replaced, so that the first waypoint gets
  // index 0.
  if (antes == 0) n = -1;
  // An index beyond the end appends (the list would otherwise get a hole).
  Anyade_Baliza(b, n + 1 > antes ? -1 : static_cast<int>(n + 1), true);
  ++n;
  return n > 0 && llamada != antes;
}

bool TRuta::Inserta_Punto(const TPuntoCoord& posicion, std::optional<float> altitud, int& indice, int&,
                          TElementoGPS* insertar, DString& error, TProyeccion*) {
  int64_t n = indice;
  TPuntoCoord p = posicion;
  // A missing altitude replaces whatever altitude the position carried.
  p.altitud = altitud.value_or(TBaliza::kSinAltitud);
  const bool r = Inserta_Baliza(p, n, insertar, error);
  indice = static_cast<int>(n);
  return r;
}

// ---- The modified mark ----

void TRuta::Ata_Cierre_FAI() {
  // The remembered start tells which end was moved, so the first change can only record it.
  if (!inicio_recordado_.Definida()) {
    if (Num_Balizas() > 0) inicio_recordado_ = Retorna_Baliza(0)->posicion;
    return;
  }
  if (fai == 1 && Num_Balizas() == 4) {
    TBaliza* b0 = Retorna_Baliza(0);
    TBaliza* b3 = Retorna_Baliza(3);
    if (::Distancia(b0->posicion, b3->posicion, 1) <= 0.1) return;
    const double d0 = ::Distancia(b0->posicion, inicio_recordado_, 1);
    const double d3 = ::Distancia(b3->posicion, inicio_recordado_, 1);
    // The end nearer to the remembered start is the one that stayed. If the finish was dragged 500
    // m away, d0 is 0 and d3 is 500, so the start follows the finish.
    if (d0 < d3) b0->posicion = b3->posicion;
    else b3->posicion = b0->posicion;
    Extension_Cambiada();
  }
  if (Num_Balizas() > 0) inicio_recordado_ = Retorna_Baliza(0)->posicion;
}

void TRuta::Marca_Modificado() {
  TTrackRutaBase::Marca_Modificado();
  // A route without a name gets a file name from the pattern at its first change.
  if (nombre_.IsEmpty()) {
    DString patron = Config().Directorios_Rutas.Get();
    if (patron.IsEmpty()) patron = ".";
    patron.Append("/");
    patron.Append(LanguageText("Rutas", kTextoNombreRuta));
    patron.Append("%d.rte");
    Nombre_Fichero_Libre(patron.Text());
  }
  // Closing the triangle can move an end waypoint, so the extent is worked out after it.
  Ata_Cierre_FAI();
  Recalcula_Extension();
}

bool TRuta::Esta_Modificado() {
  if (Tiene_Flag(kFlagModificado)) return true;
  for (int i = 0; i < Num_Balizas(); ++i)
    if (Retorna_Baliza(i)->Esta_Modificado()) return true;
  return false;
}

// ---- Element operations ----

void TRuta::Vacia() {
  TBalizas::Vacia();
  TElementoGPS::Vacia();
}

bool TRuta::Anyade_Limites(TRectProy& caja, int flag) {
  const bool r = TBalizas::Anyade_Limites(caja, flag);
  // A road can swing outside the box of the waypoints, so its polyline is added too; the result
  // speaks for the waypoints alone.
  for (int i = 0; i < Num_Balizas(); ++i)
    if (TPolilineaCoords* p = Retorna_Baliza(i)->Polilinea_Tramo()) p->Anyade_Limites(caja, flag);
  return r;
}

// Any element may be asked about (what a tap found: a map, a track): only a
// waypoint can be one of the route's.
int TRuta::Indice_Hijo(const TElementoGPS* hijo) {
  // The type test has to come before the cast, which checks nothing itself.
  if (hijo == nullptr || hijo->Tipo() != kTipoBaliza) return -1;
  return Indice_Baliza(static_cast<const TBaliza*>(hijo));
}

bool TRuta::Copia_En(int tipo_destino, TElementoGPS* destino) {
  if (tipo_destino != kTipoRuta || destino == nullptr) return false;
  static_cast<TRuta*>(destino)->Copia_Ruta(*this);
  return true;
}

void TRuta::Retorna_Icono(int& icono, DString& fichero_simbolo) {
  icono = 5;
  fichero_simbolo.Clear();
}

bool TRuta::Acepta_Elemento(TElementoGPS* item, bool soltar) {
  if (item == nullptr) return false;
  if (item->Tipo() == kTipoBaliza) return true;
  // Another route is accepted only when it is dropped, a waypoint in either case.
  return item->Tipo() == kTipoRuta && soltar;
}

DString& TRuta::Retorna_Descripcion(DString& out, int64_t sub) {
  out = FileNameOf(nombre_.Text());
  if (sub >= 0 || sub == -30000) {
    double v = Distancia(0, Num_Balizas() - 1);
    int unidad = 0;
    DString texto;
    FormatDistance(v, unidad, texto, true, false, true);
    out.Append("  ");
    out.Append(texto);
    return out;
  }
  // Negative values choose a leg: -1 is the one from waypoint 0 to 1, -3 the one from 2 to 3.
  // Beyond the last leg only the name is returned.
  const int64_t i = -sub - 1;
  if (i >= 0 && i <= Num_Balizas() - 2) {
    out.Append("\r\n");
    Texto_Distancia_Rumbo(Retorna_Baliza(static_cast<int>(i))->posicion,
                          Retorna_Baliza(static_cast<int>(i) + 1)->posicion, out);
  }
  return out;
}

// Works from the two positions alone, so the distance is the straight one even where the leg
// follows a road.
void Texto_Distancia_Rumbo(const TPuntoCoord& a, const TPuntoCoord& b, DString& texto) {
  try {
    texto.Append(LanguageText("ZarerADE", 7));
    texto.Append("= ");
    double v = ::Distancia(a, b, 1);
    int unidad = 0;
    DString d;
    FormatDistance(v, unidad, d, true, false, true);
    texto.Append(d);
    texto.Append("\r\n");
    DString corto;
    Nombre_Corto_Campo(20, corto);
    texto.Append(corto);
    texto.Append("=");
    char numero[16];
    // The bearing is cut to whole units, not rounded, and padded to three digits: 7.9 becomes 007.
    std::snprintf(numero, sizeof numero, "%03d", static_cast<int>(ToDisplayUnits(Rumbo(a, b), kMagAngle)));
    texto.Append(numero);
    texto.Append(LanguageText("ZarerADE", 97));
  } catch (const std::exception&) {
    // The text stays as far as it got.
  }
}

// The entries depend on whether m is zero: 123 appears only when it is not, 850 and 856 only when
// it is.
bool TRuta::Construye_Menu(TVectorComandas& lista, int m) {
  const int sep = TComanda::kSeparador;
  lista.Anyade_Comando(851, m != 0, "");
  for (int id : {860, 866, 852, sep}) lista.Anyade_Comando(id, false, "");
  if (m != 0) lista.Anyade_Comando(123, false, "");
  lista.Anyade_Comando(sep, false, "");
  if (m == 0) lista.Anyade_Comando(850, true, "");
  lista.Anyade_Comando(871, false, "");
  lista.Anyade_Comando(sep, false, "");
  TVectorComandas* nav = new TVectorComandas();
  nav->Anyade_Comando(855, false, "");
  lista.Anyade_Submenu(LanguageText("ZarerADE", 96).Text(), nav);
  TVectorComandas* sub = new TVectorComandas();
  for (int id : {854, 861, 862, 870, 872}) sub->Anyade_Comando(id, false, "");
  if (m == 0) sub->Anyade_Comando(856, false, "");
  lista.Anyade_Submenu(LanguageText("Menu", 150).Text(), sub);
  lista.Anyade_Comando(sep, false, "");
  lista.Anyade_Comando(853, false, "");
  return true;
}
