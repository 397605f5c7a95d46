#pragma once
// The reader of GPX and KML files that hold several elements at once: the
// waypoint set, the routes and the tracks of a GPX file in their order, and the
// Document and Folder structure of a KML (or KMZ) file as tracks and waypoint
// sets. It lives with the tracks since it makes all three kinds of element.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/containers.h"
#include "core/dstring.h"
#include "elements/elemento_gps.h"
#include "elements/item_xml.h"
#include "geodesy/puntos.h"
#include "services/gzip.h"

class TMonitorProc;
class TBaliza;
class TVolGPS;

// Appends the elements found (the caller owns them; on a failure those already
// appended stay in the list for the caller to discard). A KML document gives,
// per folder (the document element, a Document, a Folder or any other element
// holding Placemarks), its placemarks' tracks, then its waypoint set when it
// holds any (named after the Folder, or for the document element and a Document
// after the folder around it, the file at the top), then each sub-folder the
// same way.
bool Lee_GPX_KML(const char* fichero, TListaElementos& lista, DString& error, TMonitorProc* monitor);
// What reading one document may still do: hear the monitor's cancel (null:
// none) and build elements of at most `restante` bytes, so that what a document
// builds is bounded as its text is. A read that stops on either says which.
struct TLimiteKML {
  // The bytes of elements one document may build: as many as its text may hold.
  static constexpr int64_t kMaximo = kMaximoInflado;
  TMonitorProc* monitor = nullptr;
  int64_t restante = kMaximo;
  bool cancelado = false;
  bool agotado = false;
  // Counts one item built of `bytes`; false (and the reason set) once the
  // budget is spent or a cancel is heard.
  bool Gasta(int64_t bytes);

 private:
  int items_ = 0;
};

// A Placemark: a track (its LineStrings) or else a waypoint per Point, or nothing.
// The geometries a MultiGeometry holds count as if they stood alone, each
// LineString a segment of the track (a two-part line is one track of two).
// False with nothing built when the limit stops it.
bool Lee_Placemark_KML(const TItemXML& placemark, std::vector<std::unique_ptr<TBaliza>>& balizas,
                       std::unique_ptr<TVolGPS>& track, DString& error, TLimiteKML& limite);
// "lon,lat[,alt] lon,lat[,alt] ..." appended to `puntos` (x longitude, y latitude,
// z altitude, NaN when missing: no altitude); each point is counted in the limit
// as the track point it becomes.
bool Lee_Coordenadas_KML(const char* texto, std::vector<vector3D>& puntos, DString& error, TLimiteKML& limite);
