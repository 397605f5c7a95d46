// The relief set of the data model.
#include "elements/campos.h"
#include "elements/mapa.h"
#include "elements/valcampo.h"
#include "elements/vector_comandas.h"
#include "services/config.h"

namespace {

// The number of own reliefs.
constexpr int kCampoNumRelieves = 2001;

}  // namespace

TRelieves::TRelieves(TElementoGPS* padre) : TElementoGPS(kTipoRelieves, padre) { nombre_ = "Relleus"; }

TRelieves::~TRelieves() {
  capas.RemoveAll();
  ofrecidas.RemoveAll();
  propios.RemoveAll();
}

// Rebuilds capas from scratch with the own reliefs first, so an index into propios names the same
// relief in capas. With 2 own and 3 offered reliefs, the offered ones take indices 2 to 4. Every
// change to propios has to be followed by this call.
void TRelieves::Actualiza_Lista() {
  capas.RemoveAll();
  for (int i = 0; i < propios.Count(); ++i) capas.Insert(propios.At(i));
  for (int i = 0; i < ofrecidas.Count(); ++i) capas.Insert(ofrecidas.At(i));
}

// The setting is read at each call, so an index holds only while it stands: with 2 own and 3
// offered reliefs, index 4 exists only when reliefs also serve as maps.
VectorI<TChartBase>& TRelieves::Activa() { return Config().Dems_as_Maps.Value() ? capas : propios; }

int TRelieves::Num_Relieves() { return Activa().Count(); }

bool TRelieves::Existe_Relieve(int i) { return i >= 0 && i < Activa().Count() && Activa().Get(i) != nullptr; }

TChartBase* TRelieves::Relieve(int i) { return Activa().At(i); }

// The index is only the place before sorting, and one out of range appends. capas is rebuilt last
// because it repeats the sorted order of propios.
bool TRelieves::Anyade_Relieve(TChartBase* relieve, int indice) {
  if (relieve == nullptr) return false;
  if (indice < 0 || indice > propios.Count()) indice = propios.Count();
  propios.Insert(relieve, indice);
  Ordena_Propios();
  Actualiza_Lista();
  return true;
}

// Selection sort, so that reliefs of equal pixel size keep their order.
void TRelieves::Ordena_Propios() {
  // Puts the smallest pixel size first: sizes 30, 5, 90 become 5, 30, 90. Busca_Relieve_Punto
  // takes the first relief that answers, so the finest own relief wins.
  const int n = propios.Count();
  for (int i = 0; i + 1 < n; ++i) {
    int menor = i;
    for (int j = i + 1; j < n; ++j)
      if (propios.At(j)->Tamanyo_Pixel_Relieve() < propios.At(menor)->Tamanyo_Pixel_Relieve()) menor = j;
    if (menor != i) propios.Swap(i, menor);
  }
}

void TRelieves::Borra_Relieve(int i) {
  // The index counts in propios whatever list is active, so an offered relief cannot be deleted
  // here.
  if (i < 0 || i >= propios.Count()) return;
  propios.Delete(i);
  Actualiza_Lista();
}

TChartBase* TRelieves::Busca_Relieve_Fichero(const char* nombre) {
  VectorI<TChartBase>& l = Activa();
  for (int i = 0; i < l.Count(); ++i)
    if (l.At(i)->Nombre().Compare(nombre) == 0) return l.At(i);
  return nullptr;
}

int TRelieves::Busca_Relieve_Punto(const TPuntoCoord& posicion, bool ocultos) {
  VectorI<TChartBase>& l = Activa();
  // With one relief a no-data sample still counts: it answers everywhere.
  const bool sin_datos = l.Count() > 1;
  for (int i = 0; i < l.Count(); ++i) {
    TChartBase* r = l.At(i);
    if (!ocultos && !r->Es_Visible()) continue;
    if (r->Tiene_Datos_Punto(posicion, false, sin_datos) || r->Tiene_Datos_Punto(posicion, true, sin_datos)) return i;
  }
  return -1;
}

// A single relief is asked directly, without the search. Among several, the first with data at the
// point answers, hidden ones included.
double TRelieves::Altura_Punto(const TPuntoCoord& posicion, double defecto) {
  VectorI<TChartBase>& l = Activa();
  if (l.Count() == 0) return defecto;
  if (l.Count() == 1) return l.At(0)->Altura_Punto(posicion, defecto);
  const int i = Busca_Relieve_Punto(posicion, true);
  return i < 0 ? defecto : l.At(i)->Altura_Punto(posicion, defecto);
}

void TRelieves::Calcula_Perfil(const TPuntoCoord& a, const TPuntoCoord& b, std::vector<TPuntoCoord>& puntos,
                               double paso_minimo, bool ajusta) {
  // Only the first relief is used, even where the line leaves it; without reliefs puntos stays as
  // it was.
  if (Hay_Relieves()) Relieve(0)->Calcula_Perfil(a, b, puntos, paso_minimo, ajusta);
}

void TRelieves::Aplica_Relieve(TPolilineaCoords& polilinea) {
  if (Hay_Relieves()) Relieve(0)->Aplica_Alturas(polilinea);
}

void TRelieves::Vacia() {
  propios.Clear(true);
  // Without the rebuild capas would still list the reliefs just taken out; the offered ones stay
  // in it.
  Actualiza_Lista();
}

void TRelieves::Cambia_Datum(int datum_de, int datum_a) {
  for (int i = 0; i < propios.Count(); ++i) propios.At(i)->Cambia_Datum(datum_de, datum_a);
}

bool TRelieves::Retorna_Val_Campo_Global(int campo, TValCampo& v, bool bruto, bool con_unidad) {
  if (campo != kCampoNumRelieves) return false;
  v.texto.Clear();
  // Counts own reliefs only, so it can be less than Num_Relieves, which follows the active list.
  v.valor = propios.Count();
  FormatFieldValue(campo, v, bruto, con_unidad);
  return true;
}

bool TRelieves::Anyade_Limites(TRectProy& caja, int flag) {
  VectorI<TChartBase>& l = Activa();
  for (int i = 0; i < l.Count(); ++i) l.At(i)->Anyade_Limites(caja, flag);
  return true;
}

void TRelieves::Anyade_Hijos(TListaElementos& lista, int) {
  for (int i = 0; i < propios.Count(); ++i) lista.Insert(propios.At(i));
}

void TRelieves::Retorna_Icono(int& icono, DString& fichero_simbolo) {
  icono = 1;
  fichero_simbolo.Clear();
}

void TRelieves::Retorna_Lista_Campos(TListaCampos& lista) { Anyade_Campo(lista, kCampoNumRelieves); }

bool TRelieves::Construye_Menu(TVectorComandas& lista, int) {
  for (int id : {601, 602, 605, 151}) lista.Anyade_Comando(id, false, "");
  return true;
}
