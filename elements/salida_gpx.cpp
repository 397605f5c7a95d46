/*
 * Turns a set of elements into one GPX document without holding all its text. Guarda_Documento_GPX
 * opens the file, has Arbol_Documento build a small tree with placeholders, and then walks it with
 * a TSalidaGPX, which hands each placeholder to its registered writer and lets finished text
 * collect in a buffer that is emptied into the file. When the bounds must be found first, the same
 * elements are walked once before by another TSalidaGPX without a file. Tree and walker must both
 * live until the walk ends.
 */
#include "elements/salida_gpx.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "core/temps.h"
#include "elements/elemento_gps.h"
#include "elements/gpx_conservado.h"
#include "elements/gpx_kml.h"
#include "elements/item_xml.h"
#include "elements/lector_xml.h"
#include "services/fichero.h"
#include "services/idioma.h"
#include "services/monitor.h"

namespace {

// The text is handed to the file in pieces of about this size.
constexpr size_t kPieza = 1 << 16;
// The monitor is told, and asked about Cancel, every so many points.
constexpr int64_t kPuntosAviso = 4096;

bool Es_Punto(const TItemXML& nodo) {
  return nodo.nombre == "wpt" || nodo.nombre == "rtept" || nodo.nombre == "trkpt";
}

// The elements whose points the bounds hold: those of the document element,
// a route, a track and a segment (not one kept inside extensions).
bool Contiene_Puntos(const TItemXML& nodo) {
  return nodo.nombre == "gpx" || nodo.nombre == "rte" || nodo.nombre == "trk" || nodo.nombre == "trkseg";
}

}  // namespace

TSalidaGPX::TSalidaGPX(TFicheroQJX* fichero, TMonitorProc* monitor) : fichero_(fichero), monitor_(monitor) {}

// The key is the node's address: a node moved or freed before the walk would no longer be found,
// and its copy would be written as the empty element it is. Registering a node again replaces its
// earlier writer.
void TSalidaGPX::Difiere(const TItemXML* nodo, Escritor escribe) { diferidos_[nodo] = std::move(escribe); }

bool TSalidaGPX::Nodo(const TItemXML& nodo, int profundidad) {
  if (const auto d = diferidos_.find(&nodo); d != diferidos_.end()) return d->second(*this, profundidad);
  if (Es_Punto(nodo) && !Punto(nodo)) return false;
  // Gathering bounds needs no text, so only elements that hold points are entered; metadata,
  // extensions and the children of a point are passed over.
  if (fichero_ == nullptr) {
    if (!Contiene_Puntos(nodo)) return true;
    for (int i = 0; i < nodo.Num_Hijos(); ++i)
      if (!Nodo(nodo.Hijo(i), profundidad + 1)) return false;
    return true;
  }
  if (Escribe_Inicio_XML(nodo, profundidad, texto_)) {
    for (int i = 0; i < nodo.Num_Hijos(); ++i) {
      const TItemXML& hijo = nodo.Hijo(i);
      if (!hijo.Es_Atributo() && hijo.comentario != 2 && !Nodo(hijo, profundidad + 1)) return false;
    }
    Escribe_Fin_XML(nodo, profundidad, texto_);
  }
  // Tested after each node, children included, so the buffer stays near one piece: 65535 bytes
  // wait, 65536 go to the file.
  return texto_.size() < kPieza || Vacia_Texto();
}

bool TSalidaGPX::Documento(const TItemXML& raiz) {
  Escribe_Declaracion_XML(raiz, texto_);
  if (!Nodo(raiz, 0) || (fichero_ != nullptr && !Vacia_Texto())) return false;
  // Punto reports only at multiples of 4096, so the last position is set here: with base 0, 10000
  // points are told at 4096, 8192 and then 10000.
  if (monitor_ != nullptr) monitor_->SetPosition(static_cast<int>(std::min<int64_t>(base_ + puntos_, INT_MAX)));
  return true;
}

bool TSalidaGPX::Limites(TLimitesGrados& box) const {
  if (hay_limites_) box = limites_;
  return hay_limites_;
}

bool TSalidaGPX::Punto(const TItemXML& nodo) {
  if (fichero_ == nullptr) Anyade_Limites_Punto(nodo, limites_, hay_limites_);
  if (++puntos_ % kPuntosAviso != 0 || monitor_ == nullptr) return true;
  monitor_->SetPosition(static_cast<int>(std::min<int64_t>(base_ + puntos_, INT_MAX)));
  cancelado_ = monitor_->IsCancelled();
  return !cancelado_;
}

bool TSalidaGPX::Vacia_Texto() {
  const bool ok = fichero_->WriteBlock(texto_.data(), static_cast<int64_t>(texto_.size()));
  texto_.clear();
  return ok;
}

namespace {

// The points of the elements, for the monitor's total.
int64_t Puntos_Elementos(const std::vector<const TElementoGPS*>& elementos) {
  int64_t n = 0;
  for (const TElementoGPS* e : elementos) n += e->Puntos_GPX();
  return n;
}

// The document's tree: header, metadata, an element standing for each
// element written, and what the file held around them. With `limites` null
// and bounds due, a first walk gathers those of the points.
bool Arbol_Documento(TItemXML& raiz, const std::vector<const TElementoGPS*>& elementos, const TElementoGPS& guardado,
                     bool cambiado, const TLimitesGrados* limites, TSalidaGPX& salida, TMonitorProc* monitor,
                     DString& error) {
  TTempsUTC ahora;
  ahora.SetNow();
  const auto hijos = [&](TItemXML& gpx, TSalidaGPX& s) {
    for (const TElementoGPS* e : elementos) {
      if (!e->Anyade_A_GPX(gpx, s)) {
        error = DString("Not written: a GPX file cannot hold ") + e->Nombre();
        return false;
      }
    }
    return true;
  };
  // An unchanged file read keeps its own metadata: its bounds are not due.
  TLimitesGrados box;
  bool con_limites = limites != nullptr;
  if (con_limites) box = *limites;
  // Guarda_Documento_GPX repeats this test to size the monitor's total; the two must change
  // together.
  if (limites == nullptr && (cambiado || guardado.Documento_GPX() == nullptr)) {
    // The trial tree has its own walker, so its placeholders never mix with those of the tree to
    // be written.
    TItemXML previo("gpx");
    TSalidaGPX recuento(nullptr, monitor);
    if (!hijos(previo, recuento)) return false;
    if (!recuento.Nodo(previo, 0)) return false;
    con_limites = recuento.Limites(box);
    salida.Pon_Base_Progreso(recuento.Puntos());
  }
  Escribe_Metadata_GPX(raiz, ahora, con_limites ? &box : nullptr);
  if (!hijos(raiz, salida)) return false;
  Funde_Documento_GPX(raiz, guardado, cambiado);
  return true;
}

}  // namespace

bool Guarda_Documento_GPX(const DString& fichero, const std::vector<const TElementoGPS*>& elementos,
                          const TElementoGPS& guardado, bool cambiado, const TLimitesGrados* limites,
                          TMonitorProc* monitor, DString& error) {
  const int64_t puntos = Puntos_Elementos(elementos);
  const bool dos_pasadas = limites == nullptr && (cambiado || guardado.Documento_GPX() == nullptr);
  // Two walks count double: 5000 points give a total of 10000, and the second walk starts at 5000.
  if (monitor != nullptr) monitor->Start(static_cast<int>(std::min<int64_t>(puntos * (dos_pasadas ? 2 : 1), INT_MAX)));
  TFicheroQJX file;
  if (!file.Abre(fichero, TFicheroQJX::kWrite | TFicheroQJX::kBinary | TFicheroQJX::kSafeSave)) {
    error = Texto_Error_Fichero(51, fichero);
    return false;
  }
  TSalidaGPX salida(&file, monitor);
  bool escrito = false, sin_memoria = false;
  try {
    TItemXML raiz("gpx");
    escrito = Arbol_Documento(raiz, elementos, guardado, cambiado, limites, salida, monitor, error) &&
              salida.Documento(raiz);
  } catch (const std::bad_alloc&) {
    sin_memoria = true;
  }
  // Must come before Close, which would otherwise put the incomplete file in place of the old one.
  if (!escrito) file.AbandonSave();
  if (file.Close() && escrito) return true;
  // Cancel is tested first because a cancelled walk also ends as a plain false with no text in
  // error.
  if (monitor != nullptr && monitor->IsCancelled()) {
    error = LanguageText("ZarerADE", 81);
  } else if (sin_memoria) {
    error = Texto_Error_Fichero(51, fichero) + ": not enough memory";
  } else if (!error.IsEmpty() && !file.HasError()) {
    error += DString(" (") + fichero + ")";
  } else {
    error = Texto_Error_Fichero(51, fichero);
    if (file.HasError()) error += ": " + file.ErrorText();
  }
  return false;
}
