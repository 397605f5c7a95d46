/*
 * Keeps an ordered list of waypoints together with two things derived from it: a bounding extent
 * and a nearest-waypoint index. Both remember the value of the change counter they were made for,
 * so Anota_Cambio makes them stale and a comparison with Cambios() tells whether they still hold.
 * Bulk operations add waypoints unmarked and call Marca_Modificado once at the end, which gives an
 * unnamed set its default name and brings the extent up to date. The index is rebuilt only when a
 * search finds it stale.
 */
#include "elements/balizas.h"

#include <atomic>
#include <cstdio>

#include "core/filenames.h"
#include "core/report.h"
#include "core/temps.h"
#include "elements/campos.h"
#include "elements/fitxcont.h"
#include "elements/indice_balizas.h"
#include "elements/valcampo.h"
#include "elements/vector_comandas.h"
#include "geodesy/distancias.h"
#include "services/config.h"
#include "services/config_vars.h"
#include "services/idioma.h"
#include "services/registra.h"

namespace {

// Program-wide counters: of unique names, and of slow proximity searches.
std::atomic<int> g_contador_nombres{0};
std::atomic<int> g_busquedas_lentas{0};

// Retorna_Lista_Campos, Retorna_Val_Campo_Global and Asigna_Val_Campo_Texto share these ids, so a
// new field needs an entry in the first two, and in the third if it can be edited.
enum CampoBalizas { kFichero = 1802, kNumero = 1803, kVisible = 1804, kBaseDatos = 1805 };

}  // namespace

TBalizas::TBalizas(TElementoGPS* padre, int modo) : TBalizas(padre, modo, kTipoBalizas) {}

TBalizas::TBalizas(TElementoGPS* padre, int modo, uint8_t tipo) : TTrackRutaBase(tipo, padre), modo_(modo) {
  Pon_Flag(kFlagVisible);
  if (Config().Simple_File_Mode) Pon_Flag(kFlagGuardarSinPreguntar);
  Vacia();
}

TBalizas::~TBalizas() { Vacia(); }

// Returns the index the waypoint got; an indice of -1 appends. With marcar false the extent is
// left stale, so the caller has to finish with Marca_Modificado. Building 100 waypoints with
// marked appends visits 100 boxes, where a recompute at each step would visit 1 + 2 + ... + 100 =
// 5050.
int TBalizas::Anyade_Baliza(TBaliza* baliza, int indice, bool marcar) {
  // A marked append onto an extent that still covers exactly the list only
  // widens it (in the order a recompute takes), so building a set waypoint by
  // waypoint stays linear. Anything else since the extent was made (an
  // unmarked waypoint, whose position a reader may set afterwards, a removal,
  // a header's extent) leaves the full recompute to the mark.
  const bool exacta = extension_cambios_ == Cambios();
  baliza->Pon_Padre(this);
  const int i = balizas_.InsertAt(baliza, indice);
  Anota_Cambio();
  if (!marcar) return i;
  // exacta was taken before Anota_Cambio moved the counter; tested here it would be false. The
  // flag makes Recalcula_Extension, reached through Marca_Modificado, keep the widened extent
  // instead of starting again.
  if (exacta && i == balizas_.Count() - 1) {
    baliza->Anyade_Limites(extension_, 0);
    extension_ensanchada_ = true;
  }
  Marca_Modificado();
  extension_ensanchada_ = false;
  return i;
}

int TBalizas::Busca_Baliza(const char* nombre) const {
  for (int i = 0; i < balizas_.Count(); ++i)
    if (balizas_.At(i)->nombre.EqualsNoCase(nombre)) return i;
  return -1;
}

bool TBalizas::Contiene_Baliza(const TBaliza& baliza) const {
  for (int i = 0; i < balizas_.Count(); ++i)
    if (balizas_.At(i)->Mismo_Nombre(baliza)) return true;
  return false;
}

// Returns -1 when no waypoint qualifies. Short lists are scanned directly; from kMinimoArbol
// waypoints on, the cached index answers.
int TBalizas::Baliza_Mas_Cercana(const TPuntoCoord& posicion) const {
  const int n = balizas_.Count();
  if (n >= TIndiceBalizas::kMinimoArbol) {
    // Read before the tree is made: a change while it is made moves it on
    // again, so that tree is never taken for the newer state.
    const uint64_t cambios = Cambios();
    std::shared_ptr<const TIndiceCercania> indice;
    {
      // The lock covers only the copy of the pointer. The copy keeps this index alive for the
      // search even if another thread replaces indice_ meanwhile.
      std::lock_guard<std::mutex> l(cerrojo_indice_);
      indice = indice_;
    }
    if (!indice || indice->cambios != cambios) {
      // Built outside the lock so that other searches need not wait. Two threads may both build
      // one; the later store wins and each searches its own.
      indice = std::make_shared<const TIndiceCercania>(
          TIndiceCercania{cambios, std::make_shared<const TIndiceBalizas>(*this)});
      std::lock_guard<std::mutex> l(cerrojo_indice_);
      indice_ = indice;
    }
    return indice->indice->Mas_Cercana(*this, posicion);
  }
  int best = -1;
  double best_d = 0;
  if (!posicion.Definida()) return -1;
  for (int i = 0; i < n; ++i) {
    const TPuntoCoord& p = balizas_.At(i)->posicion;
    // A waypoint without a defined position gets -1 and is passed over below. The strict
    // comparison keeps the lower index when two are equally near.
    const double d = p.Definida() ? Distancia(p, posicion, 1) : -1.0;
    if (d >= 0 && (best < 0 || d < best_d)) {
      best = i;
      best_d = d;
    }
  }
  return best;
}

// The counter is shared by all sets and never goes back, so numbers taken elsewhere leave gaps
// here. Three digits are a minimum: 7 gives "007" and 1000 gives "1000". A number whose name is
// already in this list, ignoring case, is skipped.
void TBalizas::Nombre_Unico(TBaliza& baliza, const char* prefijo) const {
  const DString prefix = prefijo != nullptr ? DString(prefijo) : Config().Default_Wpt_Name.Get();
  DString name;
  do {
    const int n = ++g_contador_nombres;
    char number[16];
    std::snprintf(number, sizeof number, "%03d", n);
    name = prefix + number;
  } while (Busca_Baliza(name.Text()) >= 0);
  baliza.nombre = name;
}

TBaliza* TBalizas::Crea_Baliza(IDCcoord* vista, const TPuntoCoord& posicion, const char* simbolo) {
  TBaliza* b = new TBaliza(this);
  b->posicion = posicion;
  Nombre_Unico(*b);
  if (simbolo != nullptr && simbolo[0] != '\0') b->Pon_Simbolo(simbolo);
  Anyade_Baliza(b, -1, true);
  if (vista != nullptr) b->Dibuja_Punto(*vista, true, true, 0, true);
  return b;
}

void TBalizas::Copia_Balizas(const TBalizas& otro) {
  for (int i = 0; i < otro.Num_Balizas(); ++i) {
    TBaliza* b = new TBaliza(this);
    b->Copia(*otro.Retorna_Baliza(i));
    Anyade_Baliza(b, -1, false);
  }
  Marca_Modificado();
}

// Taking index 0 each time keeps the order, and the waypoints themselves change parent without
// being copied. The attachments move only if this set has none; otherwise they stay with otro.
void TBalizas::Mueve_Balizas(TBalizas& otro) {
  while (otro.balizas_.Count() > 0) Anyade_Baliza(otro.balizas_.Extract(0), -1, false);
  otro.Anota_Cambio();
  if (adjuntos_ == nullptr && otro.adjuntos_ != nullptr) {
    adjuntos_ = otro.adjuntos_;
    otro.adjuntos_ = nullptr;
  }
  Marca_Modificado();
}

// Finds the nearest waypoint that has attachments and whose own radius reaches the position.
// Returns null for none, and also for lists longer than kMaxProximidad, which are not searched.
TBaliza* TBalizas::Calcula_Proximidades(const TPuntoCoord& posicion) {
  const int n = balizas_.Count();
  if (n == 0 || n > kMaxProximidad) return nullptr;
  Stopwatch reloj;
  reloj.Start();
  TBaliza* best = nullptr;
  double best_d = 0;
  const double defecto = Config().Radio_Default_Balizas_Ruta.Value();
  for (int i = 0; i < n; ++i) {
    TBaliza* w = balizas_.At(i);
    if (w->Retorna_FitxCont(-1) == nullptr) continue;
    const double r = w->radio < 1.0f ? defecto : w->radio;
    // The mode 5 distance only rules out, with a margin of twice the radius; the mode 1 distance
    // decides. With r = 50, a mode 5 result of 100 or more drops the waypoint, and the mode 1
    // result must then be below 50.
    if (Distancia(w->posicion, posicion, 5) >= 2 * r) continue;
    const double d = Distancia(w->posicion, posicion, 1);
    if (d < r && (best == nullptr || d < best_d)) {
      best = w;
      best_d = d;
    }
  }
  const double elapsed = reloj.Elapsed().value;
  // Only slow searches raise the counter, because the time is tested first; one in twenty of them
  // is logged.
  if (elapsed > 0.01 && ++g_busquedas_lentas % 20 == 0) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f", elapsed);
    LogGlobal((DString("Tiempo calculando proximidades: ") + seconds).Text());
  }
  return best;
}

void TBalizas::Recalcula_Extension() {
  if (!extension_ensanchada_) {
    extension_.Invalida();
    for (int i = 0; i < balizas_.Count(); ++i) balizas_.At(i)->Anyade_Limites(extension_, 0);
  }
  extension_ensanchada_ = false;
  // Every edit and every load ends here (through the modified mark or directly).
  Anota_Cambio();
  // Must follow Anota_Cambio, or the extent would look stale at once and every marked append would
  // recompute it.
  extension_cambios_ = Cambios();
}

void TBalizas::Lee_Adjunto(const DString& linea) { Lee_Adjunto_En(adjuntos_, this, linea); }

// ---- Element operations ----

void TBalizas::Vacia() {
  balizas_.RemoveAll();
  Anota_Cambio();
  delete adjuntos_;
  adjuntos_ = nullptr;
  nombre_.Clear();
  TTrackRutaBase::Vacia();
  origen_ozi_ = 0;
  tenia_balizas_ = false;
  base_datos_.Clear();
  extension_.Invalida();
  // An invalid extent is exact for an empty list, so the first marked append can already widen it.
  extension_cambios_ = Cambios();
}

void TBalizas::Cambia_Datum(int datum_de, int datum_a) {
  for (int i = 0; i < balizas_.Count(); ++i) balizas_.At(i)->Cambia_Datum(datum_de, datum_a);
  // The extent is not redone here; the moved counter makes the next marked append recompute it in
  // full.
  Anota_Cambio();
}

bool TBalizas::Retorna_Val_Campo_Global(int campo, TValCampo& v, bool bruto, bool con_unidad) {
  v.valor = 0;
  v.texto.Clear();
  switch (campo) {
    case kFichero: v.texto = FileNameOf(nombre_.Text()); break;
    case kNumero: v.valor = balizas_.Count(); break;
    case kVisible: v.valor = Es_Visible() ? 1 : 0; break;
    case kBaseDatos: v.texto = base_datos_.IsEmpty() ? DString() : FileNameOf(base_datos_.Text()); break;
    default: return false;
  }
  if (campo == kNumero || campo == kVisible) v.texto.AppendInt(static_cast<int>(v.valor));
  FormatFieldValue(campo, v, bruto, con_unidad);
  return true;
}

bool TBalizas::Anyade_Limites(TRectProy& caja, int flag) {
  // Without waypoints, an extent set by other means, such as a file header, still counts. False
  // means there is nothing to add.
  if (balizas_.Count() == 0) {
    if (!extension_.valida) return false;
    caja.Extiende_Rect(extension_);
    return true;
  }
  for (int i = 0; i < balizas_.Count(); ++i) balizas_.At(i)->Anyade_Limites(caja, flag);
  return true;
}

bool TBalizas::Copia_En(int tipo_destino, TElementoGPS* destino) {
  if (tipo_destino != kTipoBalizas || destino == nullptr) return false;
  TBalizas* target = static_cast<TBalizas*>(destino);
  for (int i = 0; i < balizas_.Count(); ++i) {
    TBaliza* b = new TBaliza(target);
    b->Copia(*balizas_.At(i));
    target->Anyade_Baliza(b, -1, false);
  }
  DString folder, name;
  SplitPath(nombre_.Text(), folder, name);
  DString copy = folder.IsEmpty() ? DString() : folder + "/";
  copy.Append("Copy of ");
  copy.Append(name);
  // Named before the mark, since Marca_Modificado would give an unnamed set the default name.
  // Folder "maps" and name "a.wpt" give "maps/Copy of a.wpt".
  target->Pon_Nombre(copy.Text());
  target->Marca_Modificado();
  return true;
}

void TBalizas::Anyade_Hijos(TListaElementos& lista, int) {
  for (int i = 0; i < balizas_.Count(); ++i) lista.Insert(balizas_.At(i));
}

void TBalizas::Retorna_Icono(int& icono, DString& fichero_simbolo) {
  icono = 4;
  fichero_simbolo.Clear();
}

void TBalizas::Retorna_Lista_Campos(TListaCampos& lista) {
  for (int id : {kFichero, kNumero, kVisible, kBaseDatos}) Anyade_Campo(lista, id);
}

void TBalizas::Asigna_Val_Campo_Texto(int campo, const char* texto, double numero) {
  if (campo == kVisible) {
    // Only the lowest bit counts: 3 shows the set, 2 hides it.
    Pon_Flag(kFlagVisible, (static_cast<int>(numero) & 1) != 0);
  } else if (campo == kBaseDatos) {
    DString error;
    if (!Lee_Base_Datos(texto, error)) ReportProgress(16001, error, kReportError);
  }
}

void TBalizas::Asigna_Nombre_Defecto() {
  // Sets of mode 2 stay unnamed, even though each mark asks again for a name.
  if (modo_ == 2) return;
  DString patron = Config().Directorios_Balizas.Get();
  if (patron.IsEmpty()) patron = ".";
  patron.Append("/");
  patron.Append(LanguageText("Balizas", 23));
  patron.Append("%d.wpt");
  Nombre_Fichero_Libre(patron.Text());
}

bool TBalizas::Contiene(const TElementoGPS* elemento) {
  if (elemento == this) return true;
  for (int i = 0; i < balizas_.Count(); ++i) {
    TBaliza* b = balizas_.At(i);
    if (b == elemento) return true;
    if (b->adjuntos != nullptr)
      for (int k = 0; k < b->adjuntos->Count(); ++k)
        if (b->adjuntos->At(k) == elemento) return true;
  }
  return false;
}

void TBalizas::Marca_Modificado() {
  TTrackRutaBase::Marca_Modificado();
  if (nombre_.IsEmpty()) Asigna_Nombre_Defecto();
  Recalcula_Extension();
}

// An empty set has nothing to save, unless it was emptied since it was read
// or saved with waypoints, or emptied from a file that still holds some: that
// file must be written too.
bool TBalizas::Esta_Modificado() {
  if (balizas_.Count() == 0)
    return Tiene_Flag(kFlagModificado) && (tenia_balizas_ || (!nombre_.IsEmpty() && FileExists(nombre_.Text())));
  // A waypoint edited on its own may carry the mark without the set having it, so the waypoints
  // are asked too.
  if (Tiene_Flag(kFlagModificado)) return true;
  for (int i = 0; i < balizas_.Count(); ++i)
    if (balizas_.At(i)->Esta_Modificado()) return true;
  return false;
}

void TBalizas::Desmarca_Modificado() {
  // Remembered for Esta_Modificado: a set saved with 3 waypoints and then emptied and marked still
  // counts as modified, even if its file is gone.
  tenia_balizas_ = balizas_.Count() > 0;
  for (int i = 0; i < balizas_.Count(); ++i) balizas_.At(i)->Desmarca_Modificado();
  TTrackRutaBase::Desmarca_Modificado();
}

bool TBalizas::Acepta_Elemento(TElementoGPS* item, bool soltar) {
  if (item == nullptr) return false;
  const int t = item->Tipo();
  if (t == kTipoBaliza || t == kTipoBalizas) return true;
  // Waypoints and waypoint sets are accepted in either case, these other types only when soltar is
  // set.
  return soltar && (t == kSoltadoFichero || t == kSoltadoPuntoTrack || t == 17);
}

bool TBalizas::Quita_Hijo(TElementoGPS* hijo) {
  const int i = balizas_.IndexOf(hijo);
  if (i < 0) return false;
  // Extract hands the waypoint out of the list without deleting it, as Mueve_Balizas also relies
  // on. The set is not marked modified here; that is left to the caller.
  balizas_.Extract(i);
  Anota_Cambio();
  return true;
}

bool TBalizas::Construye_Menu(TVectorComandas& lista, int) {
  for (int id : {151, 406, 407, 403, 404, 408, TComanda::kSeparador, 123, TComanda::kSeparador, 405,
                 TComanda::kSeparador})
    lista.Anyade_Comando(id, false, "");
  TVectorComandas* sub = new TVectorComandas();
  sub->Anyade_Comando(454, false, "");
  lista.Anyade_Submenu(LanguageText("ZarerADE", 96).Text(), sub);
  lista.Anyade_Comando(TComanda::kSeparador, false, "");
  TVectorComandas* sub2 = new TVectorComandas();
  sub2->Anyade_Comando(418, false, "");
  lista.Anyade_Submenu(LanguageText("Menu", 150).Text(), sub2);
  return true;
}
