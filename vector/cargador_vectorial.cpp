/*
 * Reads vector maps through plug-ins into a polyline set and writes them back. Abre opens the
 * file, lends the plug-in a record of callbacks and closes the map again unless it stays open for
 * editing. The callbacks pass through Recibe to the Lee_ methods, which check what arrives and
 * build layers, polylines and points. A polyline must arrive before its points, and its points
 * before its part sizes, as these name it by index. Writing goes through Envia, into the open map
 * or, for a full save, into a new one. Both directions share the handle, projection and datum.
 */
#include "vector/cargador_vectorial.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/filenames.h"
#include "graphics/symbol_cache.h"
#include "platform/files.h"
#include "services/monitor.h"
#include "services/registra.h"
#include "vector/cjto_polilineas.h"
#include "vector/lista_plugins.h"
#include "vector/texto_plugin.h"

using plugin_abi::TElementoVectorPlugIn;
using plugin_abi::TLectorVectorPlugIn;
using plugin_abi::TPuntoPlugIn;

TVectorMapLoader::~TVectorMapLoader() = default;

// The base refuses; a loader that can write overrides it, as the plug-in loader below does.
bool TVectorMapLoader::Guarda_Completo(const char*, DString& error, TMonitorProc*, TCjtoPolilineasCoords&) {
  error = "This map cannot be saved";
  return false;
}

namespace {

constexpr uint32_t kNegro = 0x000000;
constexpr uint32_t kBlanco = 0xFFFFFF;

// A number from a plug-in as an integer within [minimo, maximo] (NaN: 0).
int32_t Acotado(double v, int32_t minimo, int32_t maximo) {
  // NaN fails both comparisons below, and converting it to an integer is undefined, so it is dealt
  // with first. Values inside the limits are cut towards zero: with limits -1 and 1000000, 2.7
  // gives 2 and -5 gives -1.
  if (std::isnan(v)) return 0;
  if (v <= minimo) return minimo;
  if (v >= maximo) return maximo;
  return static_cast<int32_t>(v);
}

// A record as far as its stated size reaches; the fields beyond keep their
// defaults. Answers whether the record reaches its last field.
template <typename R>
bool Copia_Acotada(const R* origen, R& destino) {
  // Both records begin with their size. If 60 bytes are stated for a record of 100, bytes 4 to 59
  // are copied and the last 40 keep their defaults. A size of 4 or less copies nothing, and one
  // beyond R is cut to R. The size field of destino is left alone.
  int32_t size = 0;
  std::memcpy(&size, origen, sizeof size);
  const size_t n = std::min<size_t>(size > 0 ? static_cast<size_t>(size) : 0, sizeof(R));
  if (n > sizeof size) std::memcpy(reinterpret_cast<char*>(&destino) + sizeof size,
                                   reinterpret_cast<const char*>(origen) + sizeof size, n - sizeof size);
  return n == sizeof(R);
}

// A polyline's kind from the shape code's low 7 bits.
int8_t Tipo_De_Forma(int32_t forma) {
  // Higher bits are masked off, so 0x81 reads as 1, an area. Codes not listed become lines.
  switch (forma & 0x7F) {
    case 1: return kPolArea;
    case 2: return kPolMalla;
    case 7: return 7;
    case 3: return kPolPunto;
    default: return kPolLinea;
  }
}

// The shape code of a polyline's kind.
int32_t Forma_De_Tipo(int tipo) {
  // Not an exact inverse of Tipo_De_Forma: kind 7 goes out as an area, and kPolMalla as 0, which
  // reads back as a line.
  if (tipo == kPolArea || tipo == 7) return 1;
  if (tipo == kPolPunto) return 3;
  return 0;
}

int32_t Color_PlugIn(uint32_t color) { return static_cast<int32_t>(color); }

}  // namespace

// The reader record lent to the plug-in: the interface first (its context
// points back here), then what the callbacks work on.
struct TPlugInVectorMapLoader::TLector {
  // Abre keeps this record on its stack, so a plug-in may use it only until Lee_Vectores returns.
  // The set pointer may be null; the Lee_ methods then drop what they get.
  TLectorVectorPlugIn record;
  TPlugInVectorMapLoader* cargador;
  TCjtoPolilineasCoords* cjto;
};

TPlugInVectorMapLoader::TPlugInVectorMapLoader()
    : handle_(std::make_unique<plugin_abi::TMapaVectorPlugIn>(Nuevo_Mapa_Vectorial_PlugIn(false))) {
  handle_->lectura = 0;
}

TPlugInVectorMapLoader::~TPlugInVectorMapLoader() {
  // A destructor cannot report a failure, so the text is dropped.
  DString error;
  Cierra(error);
}

bool TPlugInVectorMapLoader::Abre(const char* fichero, const TProyeccion& proyeccion, int datum, DString& error,
                                  TMonitorProc* monitor, TCjtoPolilineasCoords* cjto, const char* filtro) {
  if (abierto_ != 0) {
    error = "PlugInVectors: Already oppened!";
    return false;
  }
  proyeccion_ = proyeccion;
  datum_ = datum;
  *handle_ = Nuevo_Mapa_Vectorial_PlugIn(false);
  // Uses the marker path that Pon_En_Su_Sitio gives to ReplaceFileSet, so that a replacement cut
  // short is dealt with before the plug-in opens the files.
  platform::CompleteFileSet(Marcador_Guardado(fichero));
  if (monitor != nullptr) monitor->SetText("Oppening File..");
  if (!ListaPlugIns().Abre_Mapa_Vectorial(fichero, *handle_, error)) return false;
  abierto_ = 1;
  fichero_ = fichero;
  edicion_ = handle_->sigue_abierto != 0 ? 1 : 0;

  if (monitor != nullptr) monitor->SetText("Reading vectors..");
  TTextoHost texto;
  TLector lector{};
  lector.record.size = sizeof lector.record;
  lector.record.texto = texto.Record();
  lector.record.contexto = &lector;
  lector.record.Capa = &TPlugInVectorMapLoader::Capa;
  lector.record.Polilinea = &TPlugInVectorMapLoader::Polilinea;
  lector.record.Punto = &TPlugInVectorMapLoader::Punto;
  lector.record.filtro = filtro;
  lector.record.Partes = &TPlugInVectorMapLoader::Partes;
  lector.cargador = this;
  lector.cjto = cjto;
  // The callbacks run inside Lee_Vectores and add to these two, so both are reset just before it.
  rechazados_ = 0;
  en_fichero_.clear();
  const bool leido = ListaPlugIns().Lee_Vectores(*handle_, lector.record, error, monitor);
  incompleto_ = handle_->incompleto != 0;
  // Refused values do not make the reading fail; they are counted and reported as one log line.
  if (rechazados_ > 0) {
    if (TRegistraGPS* log = GlobalLog()) {
      DString linea = "Vector plug-in: ";
      linea.AppendInt(rechazados_);
      linea += " values refused reading ";
      linea += fichero;
      log->Write(linea, true);
    }
  }
  if (!leido) return false;

  if (cjto != nullptr) {
    TCapasPolilineas& capas = cjto->Capas();
    // With -1 the id becomes Num_Capas() + 1, here 1, while the name is "0". The limit 0.0 means
    // that no scale hides it.
    if (capas.Num_Capas() == 0) capas.Busca_o_Crea_Capa("0", true, 0.0, &kNegro, &kBlanco, 1.0f, -1);
    // With a single layer, including one just created, the polylines are bound to it whatever
    // layer number they came with, and capa_id is rewritten to agree. With more layers they keep
    // their numbers.
    if (capas.Num_Capas() == 1) {
      TCapaPolilineas* unica = capas.Capa(0);
      for (int i = 0; i < cjto->Num_Polilineas(); ++i) {
        cjto->Polilinea(i)->capa_id = unica->id;
        cjto->Polilinea(i)->capa = unica;
      }
    }
  }
  // An editable map keeps its handle open for Envia and Borra_Polilinea. Otherwise the result of
  // the close is the result of Abre, so false can come after the data were read.
  if (edicion_ != 0) return true;
  return Cierra(error);
}

// ---- The reader's callbacks: no exception goes back into the plug-in ----

// A record the reader of this loader hands over: a missing one, or one whose
// reading throws, is counted as refused.
template <class T, class F>
int32_t TPlugInVectorMapLoader::Recibe(TLectorVectorPlugIn* lector, const T* registro, F lee) {
  // Without a context there is no loader to count the refusal in, so the call is just turned away.
  if (lector == nullptr || lector->contexto == nullptr) return -1;
  TLector& l = *static_cast<TLector*>(lector->contexto);
  try {
    // Returns directly, so a refusal that the Lee_ method has counted is not counted twice. A null
    // record or a caught exception falls through to the count below.
    if (registro != nullptr) return lee(*l.cargador, l.cjto);
  } catch (...) {
  }
  ++l.cargador->rechazados_;
  return -1;
}

int32_t TPlugInVectorMapLoader::Capa(TLectorVectorPlugIn* lector, const TElementoVectorPlugIn* capa) {
  return Recibe(lector, capa, [capa](TPlugInVectorMapLoader& cargador, TCjtoPolilineasCoords* cjto) {
    // Starting from the default record gives defined values to the fields that a shorter record
    // lacks.
    TElementoVectorPlugIn r = Nuevo_Elemento_Vector_PlugIn();
    Copia_Acotada(capa, r);
    return cargador.Lee_Capa(cjto, r);
  });
}

int32_t TPlugInVectorMapLoader::Polilinea(TLectorVectorPlugIn* lector, const TElementoVectorPlugIn* polilinea) {
  return Recibe(lector, polilinea, [polilinea](TPlugInVectorMapLoader& cargador, TCjtoPolilineasCoords* cjto) {
    TElementoVectorPlugIn r = Nuevo_Elemento_Vector_PlugIn();
    // Tells Lee_Polilinea whether the record reached its last field; the elevations are used only
    // then.
    const bool completo = Copia_Acotada(polilinea, r);
    return cargador.Lee_Polilinea(cjto, r, completo);
  });
}

int32_t TPlugInVectorMapLoader::Punto(TLectorVectorPlugIn* lector, int32_t indice, const TPuntoPlugIn* punto,
                                      int32_t ultimo) {
  return Recibe(lector, punto, [=](TPlugInVectorMapLoader& cargador, TCjtoPolilineasCoords* cjto) {
    TPuntoPlugIn p{};
    // A point record too short to hold this field must read as -1, not as the 0 of the
    // initialiser.
    p.valor = -1.0;
    Copia_Acotada(punto, p);
    return cargador.Lee_Punto(cjto, indice, p, ultimo != 0);
  });
}

int32_t TPlugInVectorMapLoader::Partes(TLectorVectorPlugIn* lector, int32_t indice, int32_t num_partes,
                                       const int32_t* tamanyos) {
  // The length of the array cannot be checked here: the plug-in must supply num_partes values.
  return Recibe(lector, tamanyos, [=](TPlugInVectorMapLoader& cargador, TCjtoPolilineasCoords* cjto) {
    return cargador.Lee_Partes(cjto, indice, num_partes, tamanyos);
  });
}

int32_t TPlugInVectorMapLoader::Lee_Capa(TCjtoPolilineasCoords* cjto, const TElementoVectorPlugIn& r) {
  if (cjto == nullptr) return -1;
  // Values below 1 mean the main layers. From 1 on the layer goes to the levels with an id one
  // lower, so 3 gives level 2.
  const bool principal = r.conjunto_capas < 1;
  TCapasPolilineas& conjunto = principal ? cjto->Capas() : cjto->Niveles();
  // A layer number met before in the main set keeps its first layer.
  if (principal && conjunto.Busca_Capa(r.capa) != nullptr) return -1;
  DString nombre;
  if (r.nombre != nullptr) nombre = TextoDePlugIn(r.nombre);
  // A nameless layer 12 becomes "Layer12"; a level takes the number from r.capa as well, not from
  // its id.
  if (nombre.IsEmpty()) {
    nombre = "Layer";
    nombre.AppendInt(r.capa);
  }
  auto* c = new TCapaPolilineas(&conjunto);
  c->estilo.color = static_cast<uint32_t>(r.color);
  c->estilo.color_2 = static_cast<uint32_t>(r.color2);
  c->id = principal ? r.capa : r.conjunto_capas - 1;
  c->estilo.ancho_minimo = Acotado(r.ancho_pixels, -1, 1000000);
  // The record's ancho_linea carries the fill opacity; Envia and Escribe_Registros send it the
  // same way.
  c->estilo.opacidad_relleno = r.ancho_linea;
  c->Pon_Nombre(nombre.Text());
  c->mpp_maximo = r.escala_max;
  c->mpp_minimo = r.escala_min;
  if (r.simbolo != nullptr) {
    c->fichero_simbolo = TextoDePlugIn(r.simbolo);
    c->Carga_Simbolo(nullptr);
  }
  c->estilo.estilo_linea = static_cast<int16_t>(r.estilo_pluma);
  c->estilo.estilo_relleno = static_cast<int8_t>(r.estilo_relleno);
  c->estilo.ancho_metros = r.ancho_metros;
  // The lowest bit alone is the shown switch, so a value of 2 gives a hidden layer.
  c->Pon_Mostrada((r.visible_escala & 1) != 0);
  conjunto.Anyade(c);
  return -1;
}

int32_t TPlugInVectorMapLoader::Lee_Polilinea(TCjtoPolilineasCoords* cjto, const TElementoVectorPlugIn& r,
                                              bool completo) {
  if (cjto == nullptr) return -1;
  // Held by a unique_ptr so that an exception further down frees it; release hands it to the set
  // at the end.
  auto p = std::make_unique<TPolilineaVectorial>(cjto);
  p->tipo = Tipo_De_Forma(r.forma);
  p->nivel = 255;
  // Keeps the low 24 bits: 0x01000005 gives layer 5.
  p->capa_id = r.capa & 0xFFFFFF;
  // One value above -9998 is enough to count as an elevation; -9999 in both means none.
  const bool elevaciones = completo && (r.elevacion > -9998.0f || r.ultimo_valor > -9998.0f);
  // Attributes are filled in only when some field departs from its "not given" value. Colours, pen
  // and fill of -1 with a width of 1 pixel, for example, do not ask for any, and the polyline is
  // left without a style from this step.
  if (r.color != -1 || r.color2 != -1 || r.ancho_pixels > 1.0f || r.ancho_metros > 0.001f || r.estilo_relleno != -1 ||
      r.estilo_pluma != -1 || r.ancho_linea > -0.001f || elevaciones) {
    TEstiloPolilinea* e = p->Retorna_Atributos();
    e->color = static_cast<uint32_t>(r.color);
    e->color_2 = static_cast<uint32_t>(r.color2);
    e->ancho_minimo = Acotado(r.ancho_pixels, -1, 1000000);
    e->ancho_metros = r.ancho_metros;
    e->estilo_relleno = static_cast<int8_t>(r.estilo_relleno);
    e->estilo_linea = static_cast<int16_t>(r.estilo_pluma);
    e->opacidad_relleno = r.ancho_linea;
    if (completo) {
      e->elevacion = r.elevacion;
      e->elevacion_extra = r.ultimo_valor;
    }
  }
  p->numero = r.id;
  en_fichero_.insert(r.id);
  p->Pon_Tipo_Dato_Aux(static_cast<uint8_t>(r.tipo_auxiliar));
  p->sentido_unico = r.sentido_unico != 0;
  if (r.simbolo != nullptr) {
    DString ruta;
    TEstiloPolilinea* e = p->Retorna_Atributos();
    // The map's path goes along in the search, so fichero_ must be set before the reading starts,
    // as Abre does.
    if (Fichero_Simbolo(TextoDePlugIn(r.simbolo).Text(), ruta, fichero_.Text()))
      e->simbolo = Busca_o_Carga_Simbolo(ruta.Text());
  }
  if (r.nombre != nullptr) p->Pon_Nombre(TextoDePlugIn(r.nombre).Text());
  if (r.fuente != nullptr) {
    plugin_abi::TFuentePlugIn f{};
    std::memcpy(&f, r.fuente, sizeof f);
    TEtiquetaPolilinea* etiqueta = p->Crea_Etiqueta();
    etiqueta->fuente = "Arial";
    // Clamped before the cast, as a height of 40000 does not fit 16 bits; it becomes 32767.
    etiqueta->tamanyo = static_cast<int16_t>(Acotado(f.alto, INT16_MIN, INT16_MAX));
    etiqueta->tamanyo_2 = static_cast<int16_t>(Acotado(f.alto_2, INT16_MIN, INT16_MAX));
    etiqueta->estilo = static_cast<uint8_t>(f.estilo);
  }
  // The answer goes back to the plug-in, which names the polyline by its index in later Punto and
  // Partes calls.
  return cjto->Anyade_Polilinea(p.release());
}

int32_t TPlugInVectorMapLoader::Lee_Punto(TCjtoPolilineasCoords* cjto, int32_t indice, const TPuntoPlugIn& p,
                                          bool ultimo) {
  if (cjto == nullptr) return -1;
  if (indice < 0 || indice >= cjto->Num_Polilineas()) {
    ++rechazados_;
    return -1;
  }
  TPolilineaVectorial* polilinea = cjto->Polilinea(indice);
  TPuntoCoord posicion;
  if (polilinea->Tipo_Dato_Aux() != 0) posicion.Pon_Valor_Extra(polilinea->Tipo_Dato_Aux(), p.valor);
  const vector3D v(p.x, p.y, p.z);
  if (proyeccion_.Vacia()) {
    // A file without projection holds degrees.
    posicion.lon = v.x;
    posicion.lat = v.y;
    posicion.altitud = static_cast<float>(v.z);
  } else if (!proyeccion_.Desproyecta(v, posicion, datum_)) {
    ++rechazados_;
    return -1;
  }
  // Tested after both branches, since a file of degrees can hold NaN or infinity as well as a
  // failed projection.
  if (!std::isfinite(posicion.lon) || !std::isfinite(posicion.lat)) {
    ++rechazados_;
    return -1;
  }
  // Points are kept in datum -1; Envia makes the opposite change when it writes.
  posicion.Cambia_Datum(datum_, -1);
  // The count before the insertion is the new point's index, which is the answer.
  const int antes = polilinea->Num_Puntos();
  polilinea->Inserta_Punto(posicion);
  // The box and the parts depend on the whole run of points, so they are worked out once, at the
  // last one.
  if (ultimo) {
    polilinea->Calcula_Caja();
    polilinea->Detecta_Partes();
  }
  return antes;
}

// The parts must cover the polyline's points exactly, each with a point at
// least; otherwise the polyline keeps the parts its points show.
int32_t TPlugInVectorMapLoader::Lee_Partes(TCjtoPolilineasCoords* cjto, int32_t indice, int32_t num_partes,
                                           const int32_t* tamanyos) {
  if (cjto == nullptr) return -1;
  // These bounds come before the array is read: with at least one point in each part, there cannot
  // be more parts than points.
  if (indice < 0 || indice >= cjto->Num_Polilineas() || num_partes < 1 ||
      num_partes > cjto->Polilinea(indice)->Num_Puntos()) {
    ++rechazados_;
    return -1;
  }
  TPolilineaVectorial* polilinea = cjto->Polilinea(indice);
  std::vector<int> partes(tamanyos, tamanyos + num_partes);
  long long suma = 0;
  // A size below 1 counts as more than all the points, so the sum cannot match. With 10 points, 4
  // and 6 pass; 4, 0 and 6 add 4 + 11 + 6 = 21 and are refused. The sum is a long long so that
  // large sizes do not overflow it.
  for (int t : partes) suma += t < 1 ? polilinea->Num_Puntos() + 1 : t;
  if (suma != polilinea->Num_Puntos()) {
    ++rechazados_;
    return -1;
  }
  // Replaces the parts that Detecta_Partes found at the last point, so the sizes have to arrive
  // after that point to take effect.
  polilinea->Pon_Partes(std::move(partes));
  return num_partes;
}

// ---- Writing ----

bool TPlugInVectorMapLoader::Anyade_Polilinea(TPolilineaVectorial& polilinea, DString& error) {
  // Works on a copy of the number: the polyline and en_fichero_ change only once the plug-in has
  // taken the record.
  int32_t id = polilinea.numero;
  if (!Envia(&polilinea, id, error)) return false;
  polilinea.numero = id;
  en_fichero_.insert(id);
  return true;
}

// The id goes in as the number asked for and comes back as the one in the plug-in's record; on
// failure it is unchanged. The points are all converted before the plug-in is called, so one that
// cannot be projected leaves the file as it was.
bool TPlugInVectorMapLoader::Envia(const TPolilineaVectorial* p, int32_t& id, DString& error) {
  if (abierto_ == 0) {
    error = "PlugInVectors is not oppened!";
    return false;
  }
  TElementoVectorPlugIn r = Nuevo_Elemento_Vector_PlugIn();
  r.id = id;
  if (p == nullptr) {
    // A record without shape: no points.
    r.num_puntos = 0;
    if (!ListaPlugIns().Anyade_Polilinea(*handle_, r, 0, nullptr, error)) return false;
    id = r.id;
    return true;
  }
  const TPolilineaVectorial& polilinea = *p;
  if (const TEstiloPolilinea* e = polilinea.Estilo()) {
    r.color = Color_PlugIn(e->color);
    r.color2 = Color_PlugIn(e->color_2);
    r.ancho_pixels = static_cast<float>(e->ancho_minimo);
    r.ancho_metros = e->ancho_metros;
    r.estilo_relleno = e->estilo_relleno;
    r.estilo_pluma = e->estilo_linea;
    r.ancho_linea = e->opacidad_relleno;
  } else {
    // Lee_Polilinea takes -1 as not given, so these do not turn into a style when read back.
    r.color = -1;
    r.color2 = -1;
    r.ancho_pixels = -1.0f;
    r.ancho_metros = -1.0f;
  }
  r.forma = Forma_De_Tipo(polilinea.tipo);
  r.capa = polilinea.capa_id;
  // Kept in a local because r.nombre is a bare pointer that must stay valid until the plug-in
  // call; the same goes for tamanyos and puntos.
  const DString nombre = polilinea.Nombre();
  r.nombre = nombre.Text();
  r.tipo_auxiliar = polilinea.Tipo_Dato_Aux();
  r.sentido_unico = polilinea.sentido_unico ? 1 : 0;

  std::vector<TPuntoPlugIn> puntos(static_cast<size_t>(polilinea.Num_Puntos()));
  for (int i = 0; i < polilinea.Num_Puntos(); ++i) {
    TPuntoCoord q = polilinea.Punto(i);
    q.Cambia_Datum(-1, datum_);
    // Without a projection these degrees are what is written; otherwise Proyecta supplies the
    // coordinates.
    vector3D v(q.lon, q.lat, q.altitud);
    if (!proyeccion_.Vacia() && !proyeccion_.Proyecta(q, v, datum_)) {
      error = "A point of the polyline cannot be projected for the plug-in file";
      return false;
    }
    TPuntoPlugIn& p = puntos[static_cast<size_t>(i)];
    p.size = sizeof p;
    p.x = v.x;
    p.y = v.y;
    p.z = v.z;
    p.valor = q.Valor_Extra(polilinea.Tipo_Dato_Aux());
  }
  const std::vector<int>& partes = polilinea.Partes();
  std::vector<int32_t> tamanyos(partes.begin(), partes.end());
  r.num_puntos = polilinea.Num_Puntos();
  r.num_partes = static_cast<int32_t>(tamanyos.size());
  r.partes = tamanyos.empty() ? nullptr : tamanyos.data();
  if (!ListaPlugIns().Anyade_Polilinea(*handle_, r, polilinea.Num_Puntos(), puntos.data(), error)) return false;
  id = r.id;
  return true;
}

bool TPlugInVectorMapLoader::Cambia_Polilinea(TPolilineaVectorial& polilinea, DString& error) {
  // The new record goes in before the old one is removed, so a failed write leaves the old one in
  // the file and its number is put back. Number 12 is sent as -1, may return as 57, and then 12 is
  // deleted. If that deletion fails, the polyline keeps 57 and 12 stays in en_fichero_.
  const int antiguo = polilinea.numero;
  polilinea.numero = -1;
  if (!Anyade_Polilinea(polilinea, error)) {
    polilinea.numero = antiguo;
    return false;
  }
  if (!ListaPlugIns().Borra_Polilinea(*handle_, antiguo, error)) return false;
  en_fichero_.erase(antiguo);
  return true;
}

bool TPlugInVectorMapLoader::Borra_Polilinea(TPolilineaVectorial& polilinea, DString& error) {
  if (abierto_ == 0) {
    error = "PlugInVectors is not oppened!";
    return false;
  }
  if (!ListaPlugIns().Borra_Polilinea(*handle_, polilinea.numero, error)) return false;
  en_fichero_.erase(polilinea.numero);
  return true;
}

bool TPlugInVectorMapLoader::Cierra(DString& error) {
  if (abierto_ == 0) return true;
  // The map counts as closed even when the plug-in reports an error, so a second call does
  // nothing. The path is cleared only after the close, as Pon_En_Su_Sitio builds its marker from
  // it.
  const bool ok = ListaPlugIns().Cierra_Mapa_Vectorial(*handle_, error);
  abierto_ = 0;
  en_fichero_.clear();
  fichero_.Clear();
  return ok;
}

bool TPlugInVectorMapLoader::Guarda_Completo(const char* fichero, DString& error, TMonitorProc* monitor,
                                             TCjtoPolilineasCoords& cjto) {
  std::vector<TRegistroGuardado> registros;
  for (int i = 0; i < cjto.Num_Polilineas(); ++i) registros.push_back({cjto.Polilinea(i), cjto.Polilinea(i)->numero});
  return Guarda_Registros(fichero, error, monitor, cjto.Capas(), registros);
}

void TPlugInVectorMapLoader::Pon_Proyeccion(const TProyeccion& proyeccion, int datum) {
  // Applies to points read or sent from now on; records already in the file are not converted.
  proyeccion_ = proyeccion;
  datum_ = datum;
}

std::string TPlugInVectorMapLoader::Marcador_Guardado(const char* fichero) {
  const DString nombre = FileNameOf(fichero);
  // The marker lies beside the map: "/maps/roads.shp" gives "/maps/.~roads.shp.saving". The slash
  // is added only when the folder lacks one, and a bare file name stays relative.
  std::string marcador = DirectoryOf(fichero).Text();
  if (!marcador.empty() && marcador.back() != '/') marcador += '/';
  return marcador + ".~" + nombre.Text() + ".saving";
}

int32_t TPlugInVectorMapLoader::Pon_En_Su_Sitio(plugin_abi::TMapaVectorPlugIn* mapa, int32_t num,
                                                const char* const* temporales, const char* const* destinos,
                                                plugin_abi::TTextoPlugIn* error) {
  // The callback is static, so the loader comes from the pointer that Escribe_Registros left in
  // the handle.
  auto* yo = static_cast<TPlugInVectorMapLoader*>(mapa->programa);
  std::vector<platform::FileReplacement> conjunto;
  for (int32_t i = 0; i < num; ++i) conjunto.push_back({temporales[i], destinos[i]});
  // The companion files join the plug-in's own in one set, so that they are replaced together
  // under one marker.
  conjunto.insert(conjunto.end(), yo->acompanyantes_.begin(), yo->acompanyantes_.end());
  // Set before the replacement and kept even if it fails: from here on the temporaries belong to
  // ReplaceFileSet, and Guarda_Registros must not delete them.
  yo->entregados_ = true;
  std::string texto;
  if (platform::ReplaceFileSet(Marcador_Guardado(yo->fichero_.Text()), conjunto, texto)) return 1;
  if (error != nullptr && error->Pon != nullptr) error->Pon(error, texto.c_str());
  return 0;
}

bool TPlugInVectorMapLoader::Guarda_Registros(const char* fichero, DString& error, TMonitorProc* monitor,
                                              TCapasPolilineas& capas, const std::vector<TRegistroGuardado>& registros,
                                              const std::vector<platform::FileReplacement>& acompanyantes) {
  acompanyantes_ = acompanyantes;
  entregados_ = false;
  const bool ok = Escribe_Registros(fichero, error, monitor, capas, registros);
  // A save that ended before Pon_En_Su_Sitio was called leaves the companions' temporaries behind,
  // so they are removed here.
  if (!entregados_)
    for (const platform::FileReplacement& f : acompanyantes_) platform::DeleteFileNarrow(f.temporary.c_str());
  acompanyantes_.clear();
  return ok;
}

bool TPlugInVectorMapLoader::Escribe_Registros(const char* fichero, DString& error, TMonitorProc* monitor,
                                               TCapasPolilineas& capas,
                                               const std::vector<TRegistroGuardado>& registros) {
  // The handle is overwritten next, so a map still open has to be closed first; a failed close
  // stops the save.
  if (!Cierra(error)) return false;
  *handle_ = Nuevo_Mapa_Vectorial_PlugIn(true);
  // Must follow the renewal of the handle, which would wipe both fields.
  handle_->Pon_En_Su_Sitio = &TPlugInVectorMapLoader::Pon_En_Su_Sitio;
  handle_->programa = this;
  if (monitor != nullptr) monitor->SetText("Creating File..");
  if (!ListaPlugIns().Abre_Mapa_Vectorial(fichero, *handle_, error)) return false;
  abierto_ = 1;
  fichero_ = fichero;

  // Only the main layers: the levels are the program's own.
  for (int i = 0; i < capas.Num_Capas(); ++i) {
    // The reverse of Lee_Capa. The loop goes through the set's own layers, so sub-layers are not
    // sent.
    const TCapaPolilineas& c = *capas.Capa(i);
    TElementoVectorPlugIn r = Nuevo_Elemento_Vector_PlugIn();
    r.color = Color_PlugIn(c.estilo.color);
    r.color2 = Color_PlugIn(c.estilo.color_2);
    r.capa = c.id;
    r.ancho_pixels = static_cast<float>(c.estilo.ancho_minimo);
    r.ancho_linea = c.estilo.opacidad_relleno;
    r.nombre = c.Nombre().Text();
    r.escala_min = static_cast<float>(c.mpp_minimo);
    r.escala_max = static_cast<float>(c.mpp_maximo);
    r.simbolo = c.fichero_simbolo.IsEmpty() ? nullptr : c.fichero_simbolo.Text();
    r.estilo_pluma = c.estilo.estilo_linea;
    r.estilo_relleno = c.estilo.estilo_relleno;
    r.ancho_metros = c.estilo.ancho_metros;
    r.visible_escala = c.Mostrada() ? 1 : 0;
    if (!ListaPlugIns().Anyade_Capa(*handle_, r, error)) return Abandona();
  }

  if (monitor != nullptr) monitor->Start(static_cast<int>(registros.size()));
  for (const TRegistroGuardado& r : registros) {
    // A copy, so a number assigned by the plug-in does not reach the polyline or the list. A
    // record with a null polyline is sent as one without points.
    int32_t id = r.id;
    if (!Envia(r.polilinea, id, error)) return Abandona();
    if (monitor == nullptr) continue;
    monitor->Advance(1);
    if (monitor->IsCancelled()) {
      error = "STOP";
      return Abandona();
    }
  }
  // The close can still fail, so its result is the result of the save.
  return Cierra(error);
}

// A write that failed half way is closed without replacing its target.
bool TPlugInVectorMapLoader::Abandona() {
  // The flag has to be set before the close, which is when the plug-in sees it. The caller's error
  // already holds the cause, so the text of the close is dropped. The answer is always false so
  // that callers can return it directly.
  handle_->abandonar = 1;
  DString ignorado;
  Cierra(ignorado);
  return false;
}
