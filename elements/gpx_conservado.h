#pragma once
// What a GPX file holds that the program does not model (metadata, extensions,
// links beyond the first, fix quality, DOPs, types, numbers...), kept as read so
// that a save writes it back where it stood.
//
// A reader keeps an element's node as read (TElementoGPS::Leido_GPX, a track
// point's own); a writer makes the node of what the program models and then
// merges the kept node into it: every child the program does not model goes
// back in its place, a modelled child whose value did not change keeps its text
// as read (so "36.403" stays "36.403", not "36.40300000"), a changed one takes
// the written text, and a modelled child the file did not have goes where the
// GPX 1.1 schema orders it. A file opened and saved without an edit so reads
// back equal; one edited keeps every field the edit did not touch.
#include <initializer_list>
#include <memory>

#include "elements/item_xml.h"

class TElementoGPS;

// The kinds of GPX element whose children a save merges.
enum class TTipoGPX {
  kDocumento,   // "gpx": a 1.1 file's attributes kept as read, its waypoints, routes and tracks written
  kDocumento10, // "gpx" of a GPX 1.0 file, which stays 1.0: its header holds its time and bounds
  kMetadata,    // kept as read; its time and bounds written when the file's content changed
  kPunto,       // "wpt", "rtept": position, ele, time, name, cmt, desc, the first link, sym
  kPuntoTrack,  // "trkpt": position, ele, time
  kEnlace,      // "link": href and text
  kRuta,        // "rte": name and its points
  kTrack,       // "trk": name, desc and its segments
  kSegmento,    // "trkseg": its points
};

// A deep copy of a node and its subtree, elements named in `sin` left out
// wherever they stand (a track without its points keeps its segments).
std::unique_ptr<TItemXML> Copia_XML(const TItemXML& nodo, std::initializer_list<const char*> sin = {});

// Merges into `escrito` (the node a writer made) what `leido` (the same
// element as read) holds; `cambiado` tells whether the file's content changed
// since it was read (only the document and its metadata depend on it). A
// document read as GPX 1.0 is written as 1.0: the written tree (1.1's form) is
// turned into 1.0's first (Pasa_A_GPX_10).
void Funde_Leido_GPX(TItemXML& escrito, const TItemXML& leido, TTipoGPX tipo, bool cambiado = true);

// Turns a "gpx" tree the program wrote in GPX 1.1's form into 1.0's: the 1.0
// namespace and version, the metadata's time and bounds as children of "gpx"
// (1.0 has no metadata), each first "link" of a waypoint, route or route point
// as "url" and "urlname" in place of those it held.
void Pasa_A_GPX_10(TItemXML& gpx);

// Whether a waypoint as read holds what the program's own writing of it would
// not give back: a child it does not read, a further link or a link's type, a
// position with more than 8 decimals or an altitude with more than 3. Made for
// every waypoint, so by names and lengths only; a reader keeps the node then.
bool Punto_Con_Extras(const TItemXML& wpt);

// Whether a track point as read holds a child the program does not read (all
// but the position, "ele" and "time"): a cheap test made for every point.
bool Punto_Track_Con_Extras(const TItemXML& trkpt);

// The document element of the file `elemento` was read from, less its
// waypoints, routes and tracks, merged into the root of a GPX about to be
// written (nothing when the element was not read from a GPX).
void Funde_Documento_GPX(TItemXML& gpx, const TElementoGPS& elemento, bool cambiado);
