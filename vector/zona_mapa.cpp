// The zone map element: its data, the element and vector-map operations, the
// label scale, identification and kilometre points. The file format is in
// zona_fichero.cpp.
#include "vector/zona_mapa.h"

#include <cmath>

#include "core/filenames.h"
#include "core/units.h"
#include "elements/direccion.h"
#include "elements/valcampo.h"
#include "graphics/idc_coord.h"

TZonaMapa::TZonaMapa(TElementoGPS* padre, uint8_t tipo)
    : TMapaVectorialBase(tipo, padre), cjto_(this), borde_(this) {
  // Called from the constructor, this runs the class's own Vacia even for a derived object. It
  // gives a new map the same name and flags as an emptied one.
  Vacia();
}

TZonaMapa::~TZonaMapa() = default;

// ---- Element operations ----

void TZonaMapa::Dibuja(IDCcoord* vista, int flags) {
  TMapaVectorialBase::Dibuja(vista, flags);
  // Drawn after the base class has drawn the map, so the highlight lies on top. With nothing
  // selected, the index fails the range test in Dibuja_Polilinea and nothing is added.
  Dibuja_Polilinea(vista, flags, cjto_.polilinea_sel);
}

void TZonaMapa::Dibuja_Polilinea(IDCcoord* vista, int flags, int indice) {
  if (vista == nullptr || (flags & 1) == 0 || indice < 0 || indice >= cjto_.Num_Polilineas()) return;
  TPolilineaVectorial* p = cjto_.Polilinea(indice);
  TEstiloPolilinea estilo;
  // A polyline without a layer is drawn with the default style.
  if (p->capa != nullptr) p->capa->Estilo_Visible(0.0, estilo);
  p->Dibuja(*vista, TPolilineaVectorial::kModoResaltado, &estilo, true);
}

DString& TZonaMapa::Retorna_Descripcion(DString& out) { return Descripcion_Polilinea(out, cjto_.polilinea_sel); }

// Appends to `out` without clearing it, and an index out of range adds nothing. A nameless
// polyline is described by the altitude of its first vertex, provided it lies strictly between 1
// and 20000; the converted value is cut to a whole number, so 350.9 is shown as 350.
DString& TZonaMapa::Descripcion_Polilinea(DString& out, int indice) {
  if (indice < 0 || indice >= cjto_.Num_Polilineas()) return out;
  TPolilineaVectorial* p = cjto_.Polilinea(indice);
  out += p->Nombre();
  if (p->Nombre().IsEmpty() && p->Num_Puntos() > 0) {
    const double altitud = p->Punto(0).altitud;
    if (altitud > 1 && altitud < 20000) {
      if (!out.IsEmpty()) out += " ";
      out.AppendInt(static_cast<int>(ToDisplayUnits(altitud, 2)));
      out += " ";
      out += CurrentUnitName(2);
    }
  }
  return out;
}

void TZonaMapa::Vacia() {
  TMapaVectorialBase::Vacia();
  cjto_.Vacia();
  borde_.Vacia();
  Pon_Nombre("Zona Nueva");
  Pon_Flag(kFlagSinFichero);
  marca_cabecera = false;
  texto_propietario.Clear();
  extension_.Invalida();
  // The automatic label scale was worked out from the polylines just removed; dropping it makes
  // Escala_Etiquetas compute it again.
  inversa_escala_auto_.reset();
}

bool TZonaMapa::Guarda_Como(const char* fichero, DString& error, TMonitorProc* monitor) {
  return Escribe_ZNA(fichero, error, monitor);
}

bool TZonaMapa::Lee(const char* fichero, DString& error, TMonitorProc* monitor) {
  if (HasExtension(fichero, "ZNA")) {
    if (Lee_ZNA(fichero, error, monitor)) return true;
    // A failed read can leave some of the polylines in the set; emptying keeps a partial map from
    // being shown or saved.
    Vacia();
    return false;
  }
  if (HasExtension(fichero, "PLT") || HasExtension(fichero, "DBX") || HasExtension(fichero, "TXT")) return false;
  error = "Unknown file format: ";
  error += fichero;
  return false;
}

DString& TZonaMapa::Retorna_Fichero_Guardar(DString& out) {
  out = Nombre();
  // Only the proposed name changes, "ruta.PLT" giving "ruta.ZNA"; the map keeps its own name until
  // it is saved.
  if (HasExtension(out.Text(), "PLT")) ChangeExtension(out, "ZNA");
  return out;
}

// Converts the polyline set and not the extent, so Lee_ZNA calls Calcula_Rects after it.
void TZonaMapa::Cambia_Datum(int datum_de, int datum_a) { cjto_.Cambia_Datum(datum_de, datum_a); }

// Fields not handled here answer false with `valor` untouched. The number is set first because
// FormatFieldValue works on the `valor` that already holds it.
bool TZonaMapa::Retorna_Val_Campo_Global(int campo, TValCampo& valor, bool bruto, bool con_unidad) {
  switch (campo) {
    case kCampoPresentacion: valor.valor = presentacion_ ? 1 : 0; break;
    case 821: valor.valor = cjto_.Num_Polilineas(); break;
    case 822: {
      double total = 0;
      for (int i = 0; i < cjto_.Num_Polilineas(); ++i) total += cjto_.Polilinea(i)->Num_Puntos();
      valor.valor = total;
      break;
    }
    default: return false;
  }
  FormatFieldValue(campo, valor, bruto, con_unidad);
  return true;
}

// The first source that can answer wins: the border, then the extent, and the polylines' own box
// only while the extent is not valid.
bool TZonaMapa::Anyade_Limites(TRectProy& caja, int flag) {
  if (borde_.Anyade_Limites(caja, flag)) return true;
  if (extension_.valida == 0) return cjto_.Anyade_Limites(caja, flag);
  // Alone, the extent is the set's own (across 180 degrees, its east edge past 180).
  if (caja.valida == 0) {
    caja = extension_;
    return true;
  }
  return caja.Extiende_Rect(extension_);
}

void TZonaMapa::Anyade_Hijos(TListaElementos& lista, int) {
  lista.Insert(&cjto_.Capas());
  if (cjto_.Niveles().Num_Capas() > 0) lista.Insert(&cjto_.Niveles());
}

namespace {

bool De_Exportacion(const char* fichero) {
  for (const char* ext : {"DGN", "DXF", "DWG", "SHP"})
    if (HasExtension(fichero, ext)) return true;
  return false;
}

}  // namespace

// Decided by the extension of the map's current name: one named after a DGN, DXF, DWG or SHP file
// cannot be saved under that name.
bool TZonaMapa::Se_Puede_Guardar() { return !De_Exportacion(Nombre().Text()); }

bool TZonaMapa::Es_Formato_Exportacion(const char* fichero) { return De_Exportacion(fichero); }

bool TZonaMapa::Es_Campo_Editable(int campo) { return campo == 805 || campo == 812 || campo == kCampoPresentacion; }

bool TZonaMapa::Asigna_Val_Campo(int campo, const TValCampo& valor) {
  switch (campo) {
    case 805: {
      const double n = valor.texto.ToDouble();
      // The user types metres per pixel and the map stores the inverse: "2.5" is kept as 0.4, and
      // Escala_Etiquetas gives 2.5 back. Zero, a negative number or a text that is not a number
      // leaves the scale as it was.
      if (n > 1e-7) inversa_escala_ = 1.0 / n;
      Marca_Modificado();
      return true;
    }
    case 818: return true;
    case kCampoPresentacion:
      presentacion_ = valor.Valor_Entero() != 0;
      Marca_Modificado();
      return true;
    default: return false;
  }
}

bool TZonaMapa::Contiene(const TElementoGPS* elemento) {
  if (elemento == nullptr) return false;
  if (cjto_.Indice_Elemento(elemento) >= 0) return true;
  return cjto_.Capas().Contiene(elemento) || cjto_.Niveles().Contiene(elemento);
}

// The extent only grows here, so an edit that adds polylines is covered at once, while removing
// some does not shrink it; Calcula_Rects rebuilds it from nothing.
void TZonaMapa::Marca_Modificado() {
  TMapaVectorialBase::Marca_Modificado();
  extension_.Extiende_Rect(cjto_.Caja());
}

bool TZonaMapa::Esta_Modificado() { return cjto_.Esta_Modificado() || TMapaVectorialBase::Esta_Modificado(); }

bool TZonaMapa::Anyade_Soltado(TElementoGPS* item) {
  if (item == nullptr || (item->Tipo() != kTipoPolilinea && item->Tipo() != kTipoCjtoPolilineas)) return false;
  return cjto_.Anyade_Soltado(item);
}

// ---- Vector-map operations ----

bool TZonaMapa::Lee_Borde(const char* fichero, DString& error, TMonitorProc*, TPolilineaCoords* borde, bool) {
  // The header is read into this object, so its name, datum and extent become those of `fichero`;
  // a version 1 file also replaces the polylines.
  if (!Lee_Solo_Cabecera_ZNA(fichero, error)) return false;
  if (borde != nullptr) {
    borde->Vacia_Puntos();
    for (int i = 0; i < borde_.Num_Puntos(); ++i) borde->Inserta_Punto(borde_.Punto(i));
    if (borde_.Num_Puntos() > 0) borde->Calcula_Caja();
  }
  return true;
}

bool TZonaMapa::Dibuja_Polilineas(IDCcoord& vista, int) {
  cjto_.Dibuja_Polilineas(vista);
  return cjto_.Num_Polilineas() > 0;
}

TCapasPolilineas* TZonaMapa::Retorna_Niveles() {
  return cjto_.Niveles().Num_Capas() > 0 ? &cjto_.Niveles() : nullptr;
}

// A stored scale takes precedence: an inverse of 0.05 gives 20 metres per pixel. Otherwise the
// automatic one is used, and 0.0 means there is none, which also avoids dividing by a value near
// zero.
double TZonaMapa::Escala_Etiquetas() {
  if (inversa_escala_ >= 1e-6) return 1.0 / inversa_escala_;
  // Worked out once, as the map opens: the place lookup asks from the
  // real-time threads, and a world map's small value would be redone each time.
  if (!inversa_escala_auto_) inversa_escala_auto_ = cjto_.Escala_Etiquetas_Auto();
  return *inversa_escala_auto_ < 1e-7 ? 0.0 : 1.0 / *inversa_escala_auto_;
}

int64_t TZonaMapa::Memoria_Estimada(bool recuenta) {
  // Zero stands for "not counted yet", so the set is measured on the first call even without a
  // recount.
  if (recuenta || memoria_ == 0) memoria_ = cjto_.Memoria();
  return memoria_;
}

void TZonaMapa::Pon_Escala_Etiquetas(double metros_pixel) {
  // Values under 1e-7 are ignored and keep the scale in force. The map is not marked as modified,
  // unlike when field 805 is assigned.
  if (metros_pixel >= 1e-7) inversa_escala_ = 1.0 / metros_pixel;
}

bool TZonaMapa::Identifica_Elemento(const TPuntoCoord& posicion, double tolerancia, double mpp,
                                    TDireccion& direccion, const TProyeccion* proyeccion) {
  int64_t indice = -1;
  int insercion = -1, vertice = -1, segmento = -1;
  // Asked from the real-time threads too, while the window draws this map.
  cjto_.Busca_Polilinea_Cercana(posicion, indice, insercion, vertice, segmento, proyeccion, tolerancia, mpp, false,
                                TUsoPlano::kLugar);
  const bool cercana = indice >= 0;
  // The polygon search runs only when no line is within reach, so a nearby line wins over the
  // polygon that surrounds the position.
  if (!cercana && !cjto_.Poligono_En(posicion, indice, proyeccion, TUsoPlano::kLugar)) {
    direccion.Vacia();
    return false;
  }
  TPolilineaVectorial* p = cjto_.Polilinea(static_cast<int>(indice));
  direccion.Vacia();
  p->Retorna_Nombre(direccion.carretera);
  direccion.mapa = FileNameOf(Nombre().Text());
  direccion.numero = p->numero;
  // The kilometre is looked up only for a nearby line, from the nearest vertex or, failing that,
  // the segment. A polygon hit carries just its name, map and number.
  if (cercana) {
    const int v = vertice >= 0 ? vertice : segmento;
    int km = -1;
    double metros = -1.0;
    if (v >= 0 && p->Kilometro_Vertice(v, km, metros)) {
      direccion.kilometro = km;
      direccion.distancia = metros;
    }
  }
  return true;
}

bool TZonaMapa::Busca_Punto_Kilometrico(const TDireccion& consulta, VectorP<TDireccion>& resultado) {
  // The tolerance lets kilometre 0 through while refusing negative values such as -1.
  if (consulta.carretera.IsEmpty() || consulta.kilometro <= -0.1) return false;
  for (int i = 0; i < cjto_.Num_Polilineas(); ++i) {
    TPolilineaVectorial* p = cjto_.Polilinea(i);
    TPuntoCoord posicion;
    // Several polylines can carry the same road name, so one that lacks this kilometre does not
    // end the search. The first that has it gives the single result added.
    if (p->Nombre().Compare(consulta.carretera) != 0 || !p->Punto_Kilometrico(consulta.kilometro, posicion)) continue;
    auto* d = new TDireccion();
    d->Copia(consulta);
    d->posicion = posicion;
    resultado.Insert(d);
    return true;
  }
  return false;
}

void TZonaMapa::Cambia_Proyeccion(const TProyeccion& proyeccion) {
  // The projection is copied first, and the polylines are then projected with the map's own copy,
  // not with the caller's object.
  cjto_.Proyeccion() = proyeccion;
  Calcula_Rects();
  cjto_.Proyecta_Todas(&cjto_.Proyeccion());
}

void TZonaMapa::Polilinea_Cercana(const TPuntoCoord& posicion, int64_t& identificacion, double& vertice, int& otro_1,
                                  int& otro_2, double escala) {
  int v = -1;
  otro_1 = otro_2 = -1;
  // `escala` is the inverse of metres per pixel: 0.5 gives 2.0. Zero or a negative value is passed
  // on as 0.0.
  const double mpp = escala > 0 ? 1.0 / escala : 0.0;
  cjto_.Busca_Polilinea_Cercana(posicion, identificacion, otro_1, v, otro_2, &cjto_.Proyeccion(), -1.0, mpp, true);
  vertice = v;
}

void TZonaMapa::Calcula_Rects() {
  // The polylines' box is taken first; if the border has points, the extent is invalidated again
  // so that the border's box replaces it instead of being joined to it.
  cjto_.Enlaza_Capas(nullptr);
  extension_.Invalida();
  cjto_.Anyade_Limites(extension_, 0);
  if (borde_.Num_Puntos() > 0) {
    borde_.Calcula_Caja();
    extension_.Invalida();
    borde_.Anyade_Limites(extension_, 0);
  }
}
