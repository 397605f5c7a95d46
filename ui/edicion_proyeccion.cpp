#include "ui/edicion_proyeccion.h"

#include <climits>
#include <cmath>

#include "geodesy/datum.h"
#include "geodesy/lista_proyecciones.h"
#include "geodesy/proyeccion_virtual.h"
#include "geodesy/zona_utm.h"
#include "services/config.h"
#include "services/idioma.h"

namespace {

// A row's text as the integer the dialog stores: the number truncated toward
// zero; text that is no number reads as 0 and a huge one stops at the int range
// (where every limit refuses it).
int Entero_De_Texto(const DString& texto) {
  const double v = texto.ToDouble();
  if (!std::isfinite(v)) return 0;
  if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(v);
}

}  // namespace

void TEdicionProyeccion::Abre(const TProyeccion& holder, int datum, const TPuntoCoord* lugar) {
  parametros_.RemoveAll();
  de_fila_.clear();
  con_lugar_ = lugar != nullptr && std::isfinite(lugar->lon) && std::isfinite(lugar->lat);
  if (con_lugar_) lugar_ = *lugar;
  copia_ = holder;
  if (copia_.Vacia()) {
    DString error;
    if (!copia_.Lee_Texto(DString(Config().Default_Projection.Get()), error) ||
        !copia_.Seleccionable_Para_Mapa(1) || copia_.Vacia())
      copia_.Crea_Por_Tipo(kProyUTM);
  }
  datum_ = datum < 0 ? Config().Datum.Value() : datum;
  Propone_Zona();
  Construye_Filas();
}

void TEdicionProyeccion::Propone_Zona() {
  char zl[2];
  copia_.Zona_Letra(zl);
  if (copia_.Vacia() || !copia_.Proyeccion()->Zona_UTM() || zl[0] != 0) return;
  if (con_lugar_) {
    Letra_Banda_Latitud(zl, lugar_.lat);
    copia_.Pon_Zona_Letra(static_cast<char>(Zona_De_Longitud(lugar_.lon)), zl[1]);
    return;
  }
  // No place known: the zone the user gave last time, kept with the default
  // projection (the automatic one has none).
  TProyeccion defecto;
  DString error;
  if (!defecto.Lee_Texto(DString(Config().Default_Projection.Get()), error) || defecto.Vacia() ||
      !defecto.Proyeccion()->Zona_UTM())
    return;
  defecto.Zona_Letra(zl);
  if (zl[0] != 0) copia_.Pon_Zona_Letra(zl[0], zl[1]);
}

std::vector<TEdicionProyeccion::Opcion> TEdicionProyeccion::Opciones() {
  std::vector<Opcion> out;
  const TListaProyecciones& lista = ListaProyecciones();
  for (int i = 0; i < lista.Count(); ++i)
    if (lista.Seleccionable_Para_Mapa(i, 1)) out.push_back({lista.Nombre(i), lista.Tipo_En(i)});
  return out;
}

int TEdicionProyeccion::Opcion_Actual() const {
  const std::vector<Opcion> opciones = Opciones();
  for (size_t i = 0; i < opciones.size(); ++i)
    if (opciones[i].tipo == copia_.Tipo()) return static_cast<int>(i);
  return -1;
}

int TEdicionProyeccion::Elige_Tipo(int tipo) {
  // The records point into the projection being replaced.
  parametros_.RemoveAll();
  de_fila_.clear();
  copia_.Crea_Por_Tipo(tipo);
  Propone_Zona();
  Construye_Filas();
  const int preferido = copia_.Datum();
  return ListaDatums().Indice_Valido(preferido) ? preferido : -1;
}

void TEdicionProyeccion::Construye_Filas() {
  parametros_.RemoveAll();
  filas_.clear();
  de_fila_.clear();
  copia_.Lista_Parametros(parametros_);
  for (int i = 0; i < parametros_.Count(); ++i) {
    TParamProy& p = *parametros_.At(i);
    Fila fila;
    fila.tipo = p.tipo;
    fila.etiqueta = p.nombre;
    // A number its own limits refuse (a zone still 0) is unset: its edit is
    // left for the user to fill, as OK asks.
    if (p.tipo == TParamProy::kEntero && p.entero != nullptr) {
      if (p.Admite(*p.entero)) fila.texto.AppendInt(*p.entero);
    } else if (p.tipo == TParamProy::kByte && p.byte != nullptr) {
      if (p.Admite(*p.byte)) fila.texto.AppendInt(static_cast<int>(*p.byte));
    } else if (p.tipo == TParamProy::kHemisferio && p.bandera != nullptr) {
      fila.norte = *p.bandera != 0;
    } else {
      continue;  // kinds the dialog does not edit get no row
    }
    filas_.push_back(fila);
    de_fila_.push_back(&p);
  }
}

bool TEdicionProyeccion::Acepta(const std::vector<DString>& valores, int datum, DString& error) {
  for (size_t fila = 0; fila < de_fila_.size(); ++fila) {
    TParamProy& p = *de_fila_[fila];
    const DString texto = fila < valores.size() ? valores[fila] : DString();
    if (p.tipo == TParamProy::kHemisferio) {
      *p.bandera = texto == "N" ? 1 : 0;
      continue;
    }
    const int v = Entero_De_Texto(texto);
    if (!p.Admite(v)) {
      DString nombre = p.nombre;
      nombre.RemoveAmpersand();
      error = LanguageText("ZarerADE", 328) + " " + nombre;
      return false;
    }
    if (p.tipo == TParamProy::kEntero) *p.entero = v;
    if (p.tipo == TParamProy::kByte) *p.byte = static_cast<signed char>(v);
  }
  if (!copia_.Recalcula()) {
    error = LanguageText("ZarerADE", 329);
    return false;
  }
  datum_ = datum;
  DString texto;
  copia_.Escribe_Texto(texto);
  Config().Default_Projection.Set(texto.Text());
  Construye_Filas();
  return true;
}

void TEdicionProyeccion::Confirma(TProyeccion& holder, int& datum) const {
  holder = copia_;
  datum = datum_;
}
