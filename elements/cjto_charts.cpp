/*
 * Keeps the open maps in two lists: mapas_ owns them, while orden_ borrows them in stacking order,
 * top first, along with the relief layers that belong to the maps. Anyade_Mapa makes room, opens
 * the map and files it in both lists. Closing takes a map out of orden_ before destroying it, and
 * Actualiza_Relieves then rebuilds the relief entries. Drawing walks orden_ backwards, position
 * searches walk it forwards. Adding, closing, reordering and emptying hold the recursive cerrojo_,
 * so these methods can call one another.
 */
#include "elements/cjto_charts.h"

#include <cmath>

#include "core/memory_limits.h"
#include "elements/campos.h"
#include "elements/pregunta_guardar.h"
#include "elements/valcampo.h"
#include "elements/vector_comandas.h"
#include "geodesy/proyeccion.h"
#include "graphics/map_view.h"
#include "graphics/raster_reader.h"
#include "services/config.h"
#include "services/idioma.h"

namespace {

// Built on first use, so the counters can be installed at any moment of start-up.
TMemoriaCaches& Caches() {
  static TMemoriaCaches caches;
  return caches;
}

// A counter that was not installed counts as 0 bytes; calling an empty std::function would throw.
int64_t Bytes(const std::function<int64_t()>& contador) { return contador ? contador() : 0; }

// Field ids of the set.
enum : int {
  kNumMapas = 2101,
  kProyeccion = 812,
  kMemoriaMapas = 807,
  kCacheTeselas = 823,
  kCacheGeneral = 824,
  kCeldasVectoriales = 838,
  kCacheMaxima = 832,
  kCampoModelo = 831,
};

// Decimal megabytes: 25,500,000 bytes give a valor of 25.5. The number stays in valor for callers
// that want it without the text.
void Texto_MB(TValCampo& v, int64_t bytes) {
  v.valor = static_cast<double>(bytes) * 1e-6;
  v.texto.Clear();
  v.texto.AppendDouble(v.valor);
  v.texto.Append(" MB");
}

}  // namespace

void Instala_Memoria_Caches(TMemoriaCaches caches) { Caches() = std::move(caches); }

TChartBase::TChartBase(TElementoGPS* padre, uint8_t tipo) : TElementoGPS(tipo, padre) {
  puntos.Insert(new TPuntoUnion());
  puntos.Insert(new TPuntoUnion());
  borde.tipo = 6;  // a closed line
}

TChartBase::~TChartBase() = default;

// Made on first request, so a map that never needs the lists carries only a null pointer.
ListaMapasElementos& TChartBase::Listas() {
  if (!listas) listas = std::make_unique<ListaMapasElementos>();
  return *listas;
}

TCjtoCharts::TCjtoCharts(TElementoGPS* padre) : TElementoGPS(kTipoCjtoCharts, padre) {
  // Clears bits 1 to 5 of the flags before setting the visible one; the other bits keep what the
  // base class gave them.
  flags_ = (flags_ & ~0x3Eu) | kFlagVisible;
  // The default test adds the request to what the open maps already hold: 300 MB open and 50 MB
  // asked means testing 350 MB. It captures this, so it is valid only while this set lives at the
  // same address.
  cabe_memoria = [this](int64_t bytes) { return FitsMemoryLimit(Memoria_Mapas() + bytes); };
}

TCjtoCharts::~TCjtoCharts() {
  std::lock_guard<std::recursive_mutex> cerrojo(cerrojo_);
  // orden_ only borrows its entries, so it is emptied while the maps still exist.
  orden_.RemoveAll();
}

// ---- Queries ----

bool TCjtoCharts::Solo_Mapa_Vacio() { return !Hay_Mapas() || (mapas_.Count() == 1 && mapas_.At(0)->Es_Vacio()); }

double TCjtoCharts::Escala_Ultimo_Mapa() { return Hay_Mapas() ? Ultimo_Mapa()->Escala_Metros_Pixel() : 1.0; }

DString TCjtoCharts::Nombre_Ultimo_Mapa() {
  DString nombre;
  if (Hay_Mapas()) Ultimo_Mapa()->Retorna_Nombre(nombre);
  return nombre;
}

// The comparison ignores case and the first match in mapas_ wins; null when no map has the name.
TChartBase* TCjtoCharts::Busca_Mapa(const char* fichero) const {
  const DString buscado(fichero);
  for (int i = 0; i < mapas_.Count(); ++i)
    if (mapas_.At(i)->Nombre().EqualsNoCase(buscado)) return mapas_.At(i);
  return nullptr;
}

TChartBase* TCjtoCharts::Busca_Mapa_Delegado() {
  for (int i = 0; i < mapas_.Count(); ++i) {
    TChartBase* m = mapas_.At(i);
    if (m->Tiene_Objeto() && m->fichero_imagen.IsEmpty() && !m->Nombre().IsEmpty() && m->Objeto_Sustituye_Mapa())
      return m;
  }
  return nullptr;
}

// The first pass takes only visible maps whose state says contenido, the second any visible map,
// so the former win even when they lie lower in the stack. A map that acepta refused in the first
// pass is offered to it again in the second.
TChartBase* TCjtoCharts::Busca_Mapa_En(const TPuntoCoord& posicion, int modo,
                                       const std::function<bool(TChartBase&)>& acepta) {
  for (int pasada = 0; pasada < 2; ++pasada)
    for (int i = 0; i < orden_.Count(); ++i) {
      TChartBase* m = orden_.At(i);
      if (!m->Es_Visible() || (pasada == 0 && !m->Estado().contenido)) continue;
      if (m->Contiene_Punto(posicion, modo) && (!acepta || acepta(*m))) return m;
    }
  return nullptr;
}

bool TCjtoCharts::Geocodifica_En(const TPuntoCoord& posicion, TDireccion& direccion, const TVistaLugar& vista,
                                 int modo, bool esperar) {
  // Without esperar the call gives up at once when another thread holds the lock, so false can
  // mean "busy" as well as "no map answers".
  std::unique_lock<std::recursive_mutex> cerrojo(cerrojo_, std::defer_lock);
  if (esperar) cerrojo.lock();
  else if (!cerrojo.try_lock()) return false;
  // A picture under a map that names places (a shapefile over a raster) has
  // nothing to say: the first map under the position that answers does.
  return Busca_Mapa_En(posicion, modo, [&](TChartBase& m) { return m.Geocodifica(posicion, direccion, vista); }) !=
         nullptr;
}

// The topmost vector map with an object at the point wins. Object 0 is a valid answer; on -1 the
// caller's *mapa is left untouched.
int TCjtoCharts::Busca_Objeto_Vectorial(IDCcoord* vista, const PointI& punto, TChartBase** mapa) {
  for (int i = 0; i < orden_.Count(); ++i) {
    TChartBase* m = orden_.At(i);
    if (!m->Tiene_Mapa_Vectorial()) continue;
    const int objeto = m->Busca_Objeto(vista, punto);
    if (objeto >= 0) {
      if (mapa != nullptr) *mapa = m;
      return objeto;
    }
  }
  return -1;
}

bool TCjtoCharts::Consulta_Mapas(IDCcoord* vista, const PointI& punto, int modo, DString& texto, void* datos) {
  for (int i = 0; i < orden_.Count(); ++i)
    if (orden_.At(i)->Tiene_Objeto() && orden_.At(i)->Consulta(vista, punto, modo, texto, datos)) return true;
  return false;
}

// Sums over mapas_, not orden_, so the relief layers are not added as entries of their own.
int64_t TCjtoCharts::Memoria_Mapas() {
  int64_t total = 0;
  for (int i = 0; i < mapas_.Count(); ++i) total += mapas_.At(i)->Memoria_Ocupada();
  return total;
}

int TCjtoCharts::Num_Mapas_Vectoriales() {
  int n = 0;
  for (int i = 0; i < mapas_.Count(); ++i) n += mapas_.At(i)->Tiene_Mapa_Vectorial() ? 1 : 0;
  return n;
}

bool TCjtoCharts::Hay_Visor() {
  for (int i = 0; i < orden_.Count(); ++i)
    if (orden_.At(i)->Tiene_Visor()) return true;
  return false;
}

bool TCjtoCharts::Ninguno_Marcado() {
  for (int i = 0; i < mapas_.Count(); ++i)
    if (mapas_.At(i)->Marcado()) return false;
  return true;
}

void TCjtoCharts::Quita_Transparencias() {
  for (int i = 0; i < orden_.Count(); ++i) orden_.At(i)->translucido = false;
}

// Only ever switches translucency off: the given map keeps the state it had, and a null argument
// clears it on all entries.
void TCjtoCharts::Transparencia_Solo(const TChartBase* mapa) {
  for (int i = 0; i < orden_.Count(); ++i)
    if (orden_.At(i) != mapa) orden_.At(i)->translucido = false;
}

// Appends to lista, top first. A map with sub-maps is replaced by them, and only the parent's
// visibility is tested. The pointers stay owned by the maps.
void TCjtoCharts::Mapas_Visibles(VectorI<TChartBase>& lista) {
  for (int i = 0; i < orden_.Count(); ++i) {
    TChartBase* m = orden_.At(i);
    if (!m->Es_Visible()) continue;
    if (m->Num_Submapas() > 0) {
      for (int j = 0; j < m->Num_Submapas(); ++j) lista.Insert(m->Submapa(j));
    } else {
      lista.Insert(m);
    }
  }
}

int TCjtoCharts::Num_Mapas_Visibles() {
  // Counts what would be drawn, not open maps: a plain map and one with four sub-maps give 5.
  VectorI<TChartBase> lista(20, 20, false);
  Mapas_Visibles(lista);
  return lista.Count();
}

// ---- Moving ----

void TCjtoCharts::Pasa_Encima(TChartBase* mapa) {
  std::lock_guard<std::recursive_mutex> cerrojo(cerrojo_);
  const int i = orden_.IndexOf(mapa);
  // Index 0 is the top of the stack. An entry not found (-1) and one already on top (0) both leave
  // the order as it is.
  if (i > 0) orden_.Move(i, 0);
}

void TCjtoCharts::Pasa_Al_Fondo(TChartBase* mapa) {
  std::lock_guard<std::recursive_mutex> cerrojo(cerrojo_);
  const int i = orden_.IndexOf(mapa);
  if (i >= 0 && i < orden_.Count() - 1) orden_.Move(i, orden_.Count() - 1);
}

void TCjtoCharts::Rota_Mapas() {
  std::lock_guard<std::recursive_mutex> cerrojo(cerrojo_);
  // Sends the top entry to the bottom: A, B, C becomes B, C, A. Relief layers take part in the
  // turn like maps.
  if (orden_.Count() >= 2) orden_.Move(0, orden_.Count() - 1);
}

// Works on mapas_, so the stacking order does not change. Libera_Memoria frees memory from index
// 0, so a map at the end is the last to go there.
void TCjtoCharts::Pasa_Al_Frente(TChartBase* mapa) {
  std::lock_guard<std::recursive_mutex> cerrojo(cerrojo_);
  const int i = mapas_.IndexOf(mapa);
  if (i >= 0 && i < mapas_.Count() - 1) mapas_.Move(i, mapas_.Count() - 1);
}

bool TCjtoCharts::Mueve_Hijo(TElementoGPS* hijo, int desplazamiento) {
  std::lock_guard<std::recursive_mutex> cerrojo(cerrojo_);
  // A shift of 0 moves nothing and only asks whether there is anything to reorder. Otherwise the
  // target must exist: with three entries, index 1 can move by 1 but not by 2.
  if (desplazamiento == 0) return orden_.Count() > 1;
  const int i = orden_.IndexOf(dynamic_cast<TChartBase*>(hijo));
  if (i < 0 || i + desplazamiento < 0 || i + desplazamiento >= orden_.Count()) return false;
  orden_.Move(i, i + desplazamiento);
  return true;
}

// ---- Opening and closing ----

void TCjtoCharts::Inserta_Por_Escala(TChartBase* mapa) {
  const double escala = mapa->Escala_Metros_Pixel();
  for (int i = 0; i < orden_.Count(); ++i)
    if (orden_.At(i)->Escala_Metros_Pixel() < escala) {
      orden_.Insert(mapa, i);
      return;
    }
  orden_.Insert(mapa);
}

bool TCjtoCharts::Anyade_Mapa(TChartBase* mapa, int modo, void* argumentos, bool& marca) {
  std::lock_guard<std::recursive_mutex> cerrojo(cerrojo_);
  // Room is made only for a map not yet in the set; one already there can come back just to be
  // opened. On false a new map has entered neither list, though other maps may already have been
  // closed for it.
  const bool nuevo = mapas_.IndexOf(mapa) < 0;
  if (nuevo && !Libera_Memoria(mapa->Memoria_Estimada(), mapa->Tipo_Mapa())) return false;
  // Modes other than 1 and 2 file the map without opening it, and a map that already has its
  // viewer is not opened twice.
  if (!mapa->Tiene_Visor() && (modo == 1 || modo == 2)) {
    mapa->pendiente_abrir = modo == 2;
    if (!mapa->Abre(modo, argumentos, marca)) return false;
  }
  if (nuevo) {
    TChartBase* actual = Ultimo_Mapa();
    // Removes the empty placeholder that Cierra_Todos leaves. Vacia drops the whole set, so it has
    // to run before the new map is inserted.
    if (actual != nullptr && actual->Es_Vacio()) Vacia();
    mapas_.Insert(mapa);
    Inserta_Por_Escala(mapa);
  }
  Actualiza_Relieves();
  return true;
}

// Closes the first open map sharing a kind bit with `tipo`, or the first map.
bool TCjtoCharts::Cierra_Primero(uint32_t tipo) {
  // Needs at least one open map, which the count test in Libera_Memoria ensures.
  TChartBase* cerrar = mapas_.At(0);
  for (int i = 0; i < mapas_.Count(); ++i)
    if ((mapas_.At(i)->Tipo_Mapa() & tipo) != 0) {
      cerrar = mapas_.At(i);
      break;
    }
  return Cierra_Mapa(cerrar);
}

// Applies the count limit first, then the memory limit. With a maximum of 3 and 3 maps open, one
// is closed so that the newcomer fits; a maximum of 0 or less means no count limit. The result is
// false only when a close is refused. Once no map is left it is true, even if the request still
// does not fit.
bool TCjtoCharts::Libera_Memoria(int64_t memoria, uint32_t tipo) {
  const int maximo = Config().Num_Max_Mapas.Value();
  while (maximo > 0 && mapas_.Count() >= maximo)
    if (!Cierra_Primero(tipo)) return false;
  while (mapas_.Count() > 0 && !cabe_memoria(memoria))
    if (!Cierra_Mapa(mapas_.At(0))) return false;
  return true;
}

bool TCjtoCharts::Cierra_Mapa(TChartBase* mapa) {
  std::lock_guard<std::recursive_mutex> cerrojo(cerrojo_);
  const int i = mapas_.IndexOf(mapa);
  if (i < 0) return false;
  // The question comes first, so a refusal leaves the map open and both lists unchanged.
  if (!Pregunta_Guardar_Elemento(mapa, true)) return false;
  Avisa_Quitar(mapa);
  const int j = orden_.IndexOf(mapa);
  if (j >= 0) orden_.Extract(j);
  mapas_.Delete(i);
  // Has to follow the deletion: orden_ may still hold relief layers of the destroyed map, and they
  // are removed by comparing addresses only.
  Actualiza_Relieves();
  return true;
}

bool TCjtoCharts::Cierra_Todos() {
  // All maps are asked about before any is touched, so one refusal keeps the whole set open.
  std::lock_guard<std::recursive_mutex> cerrojo(cerrojo_);
  for (int i = 0; i < mapas_.Count(); ++i)
    if (!Pregunta_Guardar_Elemento(mapas_.At(i), true)) return false;
  if (!Hay_Mapas()) return true;
  for (int i = 0; i < mapas_.Count(); ++i) Avisa_Quitar(mapas_.At(i));
  orden_.RemoveAll();
  while (mapas_.Count() > 1) mapas_.Delete(0);
  // The last map is not destroyed but emptied, renamed and put back in orden_, so a set that had
  // maps still has one.
  TChartBase* placeholder = mapas_.At(0);
  orden_.Insert(placeholder);
  placeholder->Vacia();
  placeholder->Pon_Nombre(LanguageText("Mapas", 143).Text());
  Actualiza_Relieves();
  return true;
}

void TCjtoCharts::Actualiza_Relieves() {
  std::lock_guard<std::recursive_mutex> cerrojo(cerrojo_);
  // Entries that are not open maps are relief layers, owned by their maps: they
  // go first, so that none is left behind when a map is closed.
  for (int i = orden_.Count() - 1; i >= 0; --i)
    if (mapas_.IndexOf(orden_.At(i)) < 0) orden_.Extract(i);
  // The old layers are already out at this point, so with the setting off the call still clears
  // them from the stack.
  if (relieves_ == nullptr || !Config().Dems_as_Maps.Value()) return;
  relieves_->ofrecidas.RemoveAll();
  for (int i = 0; i < orden_.Count(); ++i) {
    TChartBase* m = orden_.At(i);
    const int n = m->Num_Submapas();
    // A map without sub-maps goes round once and offers its own relief; one with three goes round
    // three times and offers theirs.
    for (int j = 0; j < (n > 0 ? n : 1); ++j) {
      TChartBase* relieve = (n > 0 ? m->Submapa(j) : m)->Relieve();
      if (relieve != nullptr) relieves_->ofrecidas.Insert(relieve);
    }
  }
  relieves_->Actualiza_Lista();
  // Appended at the end, the layers are drawn before the maps of their kind and so lie beneath
  // them.
  for (int i = 0; i < relieves_->capas.Count(); ++i) orden_.Insert(relieves_->capas.At(i));
}

// ---- Drawing ----

TColorIG TCjtoCharts::Color_Fondo() {
  const TConfig& cfg = Config();
  return cfg.Vision_Nocturna.Value() ? TColorIG::Black : TColorIG(static_cast<uint32_t>(cfg.Color_Fondo_Mapa.Value()));
}

void TCjtoCharts::Dibuja_Mapas(IDCcoord* vista, bool borrar, int argumento, bool paso, bool un_hilo,
                               TParamsLeeRaster* peticion) {
  TConfig& cfg = Config();
  const TColorIG fondo = Color_Fondo();
  if (!Hay_Mapas()) {
    if (borrar) vista->Clear(fondo);
    return;
  }
  VectorI<TChartBase> visibles(20, 20, false);
  Mapas_Visibles(visibles);
  int con_objeto = 0;
  for (int i = 0; i < visibles.Count(); ++i) con_objeto += visibles.At(i)->Tiene_Objeto() ? 1 : 0;
  // The mixing mode is 2 only when visible maps with and without an object are combined: 1 of 3
  // gives 2, while 0 of 3 or 3 of 3 gives 0.
  vista->map_mix_mode = con_objeto > 0 && con_objeto < visibles.Count() ? 2 : 0;
  if (borrar && cfg.Pintar_en_BitmapBase.Value()) vista->Clear(fondo);

  DString texto;
  // Non-vector maps are painted first, bottom to top, and vector maps in a second round. A vector
  // map therefore covers the rasters even when it stands below them in orden_.
  for (int i = visibles.Count() - 1; i >= 0; --i) {
    TChartBase* m = visibles.At(i);
    if (m->Tiene_Mapa_Vectorial()) continue;
    TParamsLeeRaster propia;
    TParamsLeeRaster& p = peticion != nullptr ? *peticion : propia;
    if (un_hilo) p.multithread = false;
    // The colour lives for this call only: the caller's request gets its own back.
    const TColorIG* color_antes = p.map_colour;
    TColorIG color;
    // A single visible map gets no colour of its own in the request; the colour is set only when
    // several are drawn together.
    if (visibles.Count() > 1) {
      color = TColorIG(static_cast<uint32_t>(TChartBase::Color_Definido(m->color) ? m->color : kColorMapaDefecto));
      p.map_colour = &color;
    }
    m->Dibuja(vista, texto, argumento, paso, &p);
    p.map_colour = color_antes;
  }
  for (int i = visibles.Count() - 1; i >= 0; --i) {
    TChartBase* m = visibles.At(i);
    if (m->Tiene_Mapa_Vectorial()) m->Dibuja(vista, texto, argumento, paso, nullptr);
  }
}

bool TCjtoCharts::Rota_Vista(double angulo, double& rotacion, double& valor, IDC_Tarvolin& vista) {
  // Nothing to do when the view already has the rotation this call would report: for an angulo of
  // 30, a view at -30. Then valor is -1 and rotacion is not written.
  if (std::fabs(vista.rotation + angulo) <= 0.001) {
    valor = -1.0;
    return false;
  }
  const double antes = vista.rotation;
  // The view is turned only while each map works out its image angle, then put back. The transform
  // must be updated after both changes, since setting rotation is separate from recomputing it.
  vista.rotation = angulo;
  vista.UpdateTransform();
  for (int i = 0; i < mapas_.Count(); ++i) mapas_.At(i)->angulo_imagen = mapas_.At(i)->Angulo_Imagen(&vista);
  vista.rotation = antes;
  vista.UpdateTransform();
  rotacion = -angulo;
  return true;
}

// ---- Element operations ----

void TCjtoCharts::Vacia() {
  std::lock_guard<std::recursive_mutex> cerrojo(cerrojo_);
  // Notices go out while the maps still exist. Unlike Cierra_Todos, this asks nothing about saving
  // and leaves no placeholder.
  for (int i = 0; i < mapas_.Count(); ++i) Avisa_Quitar(mapas_.At(i));
  orden_.RemoveAll();
  mapas_.RemoveAll();
  Actualiza_Relieves();
}

void TCjtoCharts::Cambia_Datum(int datum_de, int datum_a) {
  std::lock_guard<std::recursive_mutex> cerrojo(cerrojo_);
  for (int i = 0; i < mapas_.Count(); ++i) mapas_.At(i)->Cambia_Datum(datum_de, datum_a);
}

bool TCjtoCharts::Anyade_Limites(TRectProy& caja, int flag) {
  bool alguno = false;
  // The call stands left of the ||, so every map extends the box; the other way round, the first
  // success would skip the rest.
  for (int i = 0; i < mapas_.Count(); ++i) alguno = mapas_.At(i)->Anyade_Limites(caja, flag) || alguno;
  return alguno;
}

void TCjtoCharts::Anyade_Hijos(TListaElementos& lista, int) {
  // Goes through orden_, so the children come top first and include the relief layers.
  for (int i = 0; i < orden_.Count(); ++i) lista.Insert(orden_.At(i));
}

bool TCjtoCharts::Contiene(const TElementoGPS* elemento) {
  for (int i = 0; i < mapas_.Count(); ++i)
    if (mapas_.At(i) == elemento || mapas_.At(i)->Contiene(elemento)) return true;
  return false;
}

void TCjtoCharts::Retorna_Icono(int& icono, DString& fichero_simbolo) {
  icono = 2;
  fichero_simbolo.Clear();
}

// Field 829 (a memory cap of plug-in rasters) is editable but not listed until
// the raster layer gives it a value.
void TCjtoCharts::Retorna_Lista_Campos(TListaCampos& lista) {
  // The memory of the maps (807) and the tile cache (823) are answered below but not offered in
  // this list.
  for (int id : {kNumMapas, kProyeccion, kCampoModelo, kCacheGeneral, kCeldasVectoriales, kCacheMaxima})
    Anyade_Campo(lista, id);
}

bool TCjtoCharts::Retorna_Val_Campo_Global(int campo, TValCampo& v, bool bruto, bool con_unidad) {
  v.valor = 0;
  v.texto.Clear();
  switch (campo) {
    case kNumMapas:
      v.valor = mapas_.Count();
      FormatFieldValue(campo, v, bruto, con_unidad);
      return true;
    case kProyeccion: {
      // Still returns true with an empty text when there is no map or no projection: the field is
      // known, it just has no value.
      TProyeccion proyeccion;
      if (Hay_Mapas() && Ultimo_Mapa()->Retorna_Proyeccion(proyeccion)) proyeccion.Descripcion(v.texto);
      return true;
    }
    case kMemoriaMapas: Texto_MB(v, Memoria_Mapas()); return true;
    case kCacheGeneral: Texto_MB(v, Bytes(Caches().general)); return true;
    case kCacheTeselas: Texto_MB(v, Bytes(Caches().teselas)); return true;
    case kCeldasVectoriales: Texto_MB(v, Bytes(Caches().celdas_vectoriales)); return true;
    case kCacheMaxima:
      // The setting is already in megabytes, so it does not go through Texto_MB, which expects
      // bytes.
      v.valor = Config().Maximum_MegaRAM_Cache_Maps_v25.Value();
      v.texto.AppendInt(static_cast<int>(v.valor));
      v.texto.Append(" MB");
      return true;
    case kCampoModelo:
      // Answered by the parent element; without a parent the field counts as unknown.
      return Padre() != nullptr && Padre()->Retorna_Val_Campo_Global(campo, v, bruto, con_unidad);
    default: return false;
  }
}

void TCjtoCharts::Asigna_Val_Campo_Texto(int campo, const char*, double numero) {
  // Of the fields here only the cache cap can be changed. It is taken from numero, not from the
  // text, and loses its fraction: 256.9 becomes 256.
  if (campo == kCacheMaxima) Config().Maximum_MegaRAM_Cache_Maps_v25.Set(static_cast<int>(numero));
}

bool TCjtoCharts::Construye_Menu(TVectorComandas& lista, int) {
  for (int id : {151, 301, 302, 305, 303, 338}) lista.Anyade_Comando(id, false, "");
  return true;
}
