// The vector map's polyline: attributes, parts, copies, the attribute row and
// the element operations.
#include "vector/polilinea.h"

#include <atomic>
#include <cmath>

#include "core/filenames.h"
#include "core/units.h"
#include "elements/baliza.h"
#include "elements/balizas.h"
#include "services/config.h"
#include "graphics/symbol_cache.h"
#include "vector/capa_polilineas.h"
#include "vector/datos_shape.h"

namespace {

// The count starts at 1, and the atomic step gives distinct numbers even to polylines built at
// once on several threads.
uint64_t Nueva_Serie() {
  static std::atomic<uint64_t> siguiente{1};
  return siguiente.fetch_add(1);
}

}  // namespace

TPolilineaVectorial::TPolilineaVectorial(TElementoGPS* padre) : TPolilineaCoords(padre), serie_(Nueva_Serie()) {
  tipo = 0;
  // Visible, and the other flag bits clear.
  flags_ = kFlagVisible;
}

// Defined here, where TDatosShapeDBF is complete: unique_ptr needs the full type to delete the
// row, and the header only declares it.
TPolilineaVectorial::~TPolilineaVectorial() = default;

// Each plane keeps its projection but loses its failure mark, so the new points get a fresh
// attempt. lugar_ is null until a place lookup has made it.
void TPolilineaVectorial::Puntos_Cambiados() {
  vista_.Olvida();
  if (lugar_) lugar_->Olvida();
}

// A lone size means one part, which is held as an empty list. The sum is not compared with the
// point count here; Detecta_Partes does that.
void TPolilineaVectorial::Pon_Partes(std::vector<int> tamanyos) {
  partes_ = std::move(tamanyos);
  if (partes_.size() < 2) partes_.clear();
}

// Walks the points with s at the start of the current part and closes it where a point repeats
// that start exactly. Nine points with point 3 equal to point 0 give {4, 5}. The binary record
// stores no sizes, so Lee_Binario relies on this to recover them.
void TPolilineaVectorial::Detecta_Partes() {
  const int n = Num_Puntos();
  std::vector<int> tamanyos;
  int s = 0;
  for (int i = 1; i < n; ++i) {
    if (i <= s) continue;
    const TPuntoCoord& a = Punto(i);
    const TPuntoCoord& b = Punto(s);
    // A part needs at least four points, closing copy included. The last point never closes one
    // here; it falls into the remainder.
    if (a.lon == b.lon && a.lat == b.lat && i != n - 1 && i - s + 1 > 3) {
      tamanyos.push_back(i - s + 1);
      s = i + 1;
    }
  }
  // After a single closed part, one or two leftover points do not make a second. After two or
  // more, any remainder is added so that the sizes still sum to n.
  if (!tamanyos.empty() && (n - s > 2 || tamanyos.size() >= 2)) tamanyos.push_back(n - s);
  if (tamanyos.size() >= 2) {
    partes_ = std::move(tamanyos);
    return;
  }
  // A part list that no longer covers the points would lead drawing and
  // editing past them: it goes.
  long long suma = 0;
  for (int t : partes_) suma += t;
  if (suma != n) partes_.clear();
}

// For sizes {4, 5} the limits are 0, 3, 4 and 8.
bool TPolilineaVectorial::Es_Limite_Parte(int v) const {
  if (partes_.empty()) return false;
  if (v == 0) return true;
  int inicio = 0;
  for (int t : partes_) {
    if (v == inicio || v == inicio + t - 1) return true;
    inicio += t;
  }
  return false;
}

// fin runs through the last index of each part: 3, then 8 for sizes {4, 5}. Vertex 5 passes 3 and
// stops at 8 with false.
bool TPolilineaVectorial::Es_Fin_Parte(int v) const {
  int fin = -1;
  for (int t : partes_) {
    fin += t;
    if (v == fin) return true;
    if (v < fin) return false;
  }
  return false;
}

// The polyline keeps ownership, and a later Lee_Binario may destroy the label, so the pointer
// should not be held.
TEtiquetaPolilinea* TPolilineaVectorial::Crea_Etiqueta() {
  if (!etiqueta_) etiqueta_ = std::make_unique<TEtiquetaPolilinea>();
  return etiqueta_.get();
}

// Destroys the previous row, ending pointers got from Datos_DBF. The new values reach the polyline
// only through Aplica_Atributos_DBF.
void TPolilineaVectorial::Pon_Datos_DBF(std::unique_ptr<TDatosShapeDBF> datos) { datos_ = std::move(datos); }

void TPolilineaVectorial::Pon_Tipo_Dato_Aux(uint8_t t) {
  if (t == 2 && tipo_aux_ != 2) {
    VectorQ<TPuntoCoord>& p = Puntos_Editables();
    for (int i = 0; i < p.Count(); ++i) p.At(i)->valor_extra = -1.0f;
  }
  tipo_aux_ = t;
}

double TPolilineaVectorial::Elevacion() const {
  if ((tipo == kPolNivel || tipo == kPolArea) && Num_Puntos() > 0) return Punto(0).altitud;
  return Estilo() != nullptr ? Estilo()->elevacion : 0.0;
}

void TPolilineaVectorial::Copia_Rango(const TPolilineaVectorial& o, int primero, int ultimo) {
  // Copying onto itself would clear the source points before reading them.
  if (&o == this) return;
  const int n = o.Num_Puntos();
  if (primero < 0) primero = 0;
  // An empty source gives ultimo = -1, below primero, so the copy ends up without points.
  if (ultimo < 0 || ultimo >= n) ultimo = n - 1;
  VectorQ<TPuntoCoord>& p = Puntos_Editables();
  p.Clear();
  if (ultimo >= primero) {
    p.ReserveBlock(ultimo - primero + 1, true);
    for (int i = primero; i <= ultimo; ++i) *p.AppendNew() = o.Punto(i);
  }
  Cambio_Puntos();
  partes_ = o.partes_;
  tipo = o.tipo;
  if (o.Estilo() != nullptr) *Retorna_Atributos() = *o.Estilo();
  Caja_Editable() = o.Caja();
  Pon_Longitud(o.Longitud());
  capa_id = o.capa_id;
  capa = o.capa;
  nivel = o.nivel;
  sentido_unico = o.sentido_unico;
  Pon_Nombre(o.Nombre().Text());
  Pon_Flag(kFlagVisible, o.Es_Visible());
  if (datos_ && o.datos_) datos_->Copia_Valores(*o.datos_);
  // A range of a multi-part polyline keeps the part list only while it still
  // covers the points.
  if (!partes_.empty()) Detecta_Partes();
}

void TPolilineaVectorial::Aplica_Atributos_DBF() {
  if (!datos_) return;
  uint32_t relleno = 0, linea = 0;
  const bool hay_relleno = datos_->Color_DBF(0, relleno);
  const bool hay_linea = datos_->Color_DBF(1, linea);
  // The style is requested only once there is a value to store, so a row without colours leaves it
  // alone.
  if (hay_relleno) Retorna_Atributos()->color_2 = relleno;
  if (hay_linea) Retorna_Atributos()->color = linea;
  DString texto;
  if (datos_->Icono_DBF(texto) && !texto.IsEmpty()) {
    DString fichero;
    if (Fichero_Simbolo(texto.Text(), fichero)) Retorna_Atributos()->simbolo = Busca_o_Carga_Simbolo(fichero.Text());
  }
  texto.Clear();
  if (datos_->Nombre_DBF(texto) && !texto.IsEmpty()) Pon_Nombre(texto.Text());
  int valor = 0;
  // Only the id changes; the capa pointer is not resolved here.
  if (datos_->Capa_DBF(valor)) capa_id = valor;
  // Zero is two-way, positive one-way along the points, negative one-way against them. Each call
  // with a negative value reverses the points again.
  if (datos_->Sentido_DBF(valor)) {
    sentido_unico = valor != 0;
    // The travel direction always follows the point order.
    if (valor < 0) Invierte();
  }
}

void TPolilineaVectorial::Vacia() {
  Vacia_Puntos();
  // With no projection remembered, the next one given cannot match by address.
  vista_.proyeccion = nullptr;
}

void TPolilineaVectorial::Marca_Modificado() {
  vista_.puntos.clear();
  vista_.Olvida_Bandas();
  if (lugar_) lugar_->Olvida();
  Calcula_Caja();
  if (!partes_.empty()) Detecta_Partes();
  // The sign of Area depends on the winding, so the row gets the magnitude.
  if (datos_) datos_->Pon_Area(std::fabs(Area()));
  // The base class's marking runs only without a parent or when the parent returns false.
  if (Padre() != nullptr && Padre()->Anyade_Elemento(this, 0)) return;
  TPolilineaCoords::Marca_Modificado();
}

bool TPolilineaVectorial::Copia_En(int tipo_destino, TElementoGPS* destino) {
  if (tipo_destino != kTipoPolilinea || destino == nullptr) return false;
  // Only a vectorial destination can take parts, layer and row values; another polyline gets the
  // base class's copy.
  auto* v = dynamic_cast<TPolilineaVectorial*>(destino);
  if (v != nullptr) {
    v->Copia_Puntos(*this);
    return true;
  }
  return TPolilineaCoords::Copia_En(tipo_destino, destino);
}

DString& TPolilineaVectorial::Retorna_Nombre(DString& out) {
  out = Nombre();
  return out;
}

DString& TPolilineaVectorial::Retorna_Descripcion(DString& out) {
  out = Nombre();
  const double elevacion = Elevacion();
  if (elevacion > -0.5) {
    if (!out.IsEmpty()) out += "  ";
    // The cast drops decimals: 812.7 shows as 812, and -0.4 as 0.
    out.AppendInt(static_cast<int>(ToDisplayUnits(elevacion, 2)));
    out += " ";
    out += CurrentUnitName(2);
  }
  return out;
}

void TPolilineaVectorial::Guarda_Estilo_Defecto() {
  const TEstiloPolilinea* e = Estilo();
  if (e == nullptr) return;
  Config().Tipo_Relleno.Set(e->estilo_relleno);
  Config().Color_Extremo.Set(static_cast<int>(e->color));
  Config().Color_Relleno.Set(static_cast<int>(e->color_2));
}

void TPolilineaVectorial::Asigna_de_Balizas(const TBalizas& balizas) {
  Vacia_Puntos();
  for (int i = 0; i < balizas.Num_Balizas(); ++i) TPolilineaCoords::Inserta_Punto(balizas.Retorna_Baliza(i)->posicion);
}

void TPolilineaVectorial::Asigna_de_Puntos(const TPolilineaCoords& otra) {
  for (int i = 0; i < otra.Num_Puntos(); ++i) TPolilineaCoords::Inserta_Punto(otra.Punto(i));
  // Runs after the loop so that the box and length cover both the earlier points and the appended
  // ones.
  Calcula_Caja();
  Calcula_Longitud();
}

int TPolilineaVectorial::Memoria() const {
  // 100 points, all projected in vista_, give 132 + 2800 + 1200 = 4132. The label, the row and the
  // lookup's plane are not counted.
  return 132 + 28 * Num_Puntos() + 12 * static_cast<int>(vista_.puntos.size());
}
