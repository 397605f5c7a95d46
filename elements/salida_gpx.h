#pragma once
// TSalidaGPX: a GPX document written as it is made, so that a file of a
// million track points is never held as a tree nor as text. The document is a
// small tree (the header, the metadata, what the file held that the program
// does not model) in which an empty element stands for each waypoint set,
// route and track, and inside a track for the points of each segment; its
// writer builds the nodes it stands for one at a time when the document
// reaches it. The text is that of TLectorXML::Escribe_Documento for the whole
// tree.
//
// Without a file the same walk writes nothing and gathers the bounds of the
// points it meets: a document's metadata holds them before its first point.
//
// A monitor, when given, follows the points and its Cancel stops the walk.
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/dstring.h"
#include "geodesy/rect_proy.h"

class TElementoGPS;
class TFicheroQJX;
class TItemXML;
class TMonitorProc;

class TSalidaGPX {
 public:
  // Writes, at `profundidad`, what an empty element stands for; false when
  // the walk must stop (TSalidaGPX::Nodo's answer).
  using Escritor = std::function<bool(TSalidaGPX& salida, int profundidad)>;

  // `fichero` null: nothing is written, the bounds are gathered.
  TSalidaGPX(TFicheroQJX* fichero, TMonitorProc* monitor);

  // `nodo`, an empty element of a tree this walk writes, stands for what
  // `escribe` writes in its place.
  void Difiere(const TItemXML* nodo, Escritor escribe);
  // A node and its subtree at `profundidad`, each element registered by
  // Difiere written by its writer. False when a write failed, the monitor was
  // cancelled or memory ran out.
  bool Nodo(const TItemXML& nodo, int profundidad);
  // The XML declaration, the comments before the document element and the
  // document element; then the text left is written out.
  bool Documento(const TItemXML& raiz);

  // The box of the points met; false when none was.
  bool Limites(TLimitesGrados& box) const;
  bool Cancelado() const { return cancelado_; }
  // The points met so far (waypoints, route and track points).
  int64_t Puntos() const { return puntos_; }
  // Where the monitor's position starts (a second walk of the same document
  // goes on from the first).
  void Pon_Base_Progreso(int64_t base) { base_ = base; }

 private:
  bool Punto(const TItemXML& nodo);
  bool Vacia_Texto();

  TFicheroQJX* fichero_;
  TMonitorProc* monitor_;
  std::string texto_;
  std::unordered_map<const TItemXML*, Escritor> diferidos_;
  TLimitesGrados limites_;
  bool hay_limites_ = false;
  bool cancelado_ = false;
  int64_t puntos_ = 0;
  int64_t base_ = 0;
};

// Writes `fichero` as a GPX document of `elementos` in that order, each as
// TElementoGPS::Anyade_A_GPX puts it, with the program's header and metadata
// (the time `ahora`; the bounds `limites`, or when null those of every point
// written) merged with what the file `guardado` was read from held around its
// elements (elements/gpx_conservado.h; `cambiado`: whether any element
// changed since). Through a temporary file that replaces the file only when
// all of it was written: a cancel (the monitor's, which follows the points),
// a failed write or a lack of memory leave the file as it was and no
// temporary. False with the reason in `error`.
bool Guarda_Documento_GPX(const DString& fichero, const std::vector<const TElementoGPS*>& elementos,
                          const TElementoGPS& guardado, bool cambiado, const TLimitesGrados* limites,
                          TMonitorProc* monitor, DString& error);
