#pragma once
// KMZ files: a zip archive whose KML document is "doc.kml" at the top, or else
// the first member whose name ends in ".kml". A document packed once more with
// gzip is unpacked as it is read (services/gzip.h).
#include "core/dstring.h"
#include "elements/lector_xml.h"

// Reads a GPX, KML or KMZ file (by its extension) into an XML tree, with the
// reader's consumer of document children when one is given. Errors of a KMZ,
// each naming the file: it cannot be read (language text 50 of ZarerADE), "Not
// a KMZ (zip) file: " + path, "No KML document in " + path (with the zip
// reader's text for a damaged member), a document too large, packed beyond its
// bound or damaged, or one the XML reader refuses, with its reason.
bool Lee_Arbol_GPX_KML(const DString& path, TItemXML& root, DString& error,
                       TMonitorProc* monitor = nullptr, TLectorXML::Consumidor consumidor = nullptr);
// The same through a reader the caller has set up (its consumers). Both keep
// the free texts of a GPX document as written (Texto_Libre_GPX).
bool Lee_Con_Lector_GPX_KML(const DString& path, TLectorXML& reader, TItemXML& root, DString& error);
// A GPX document's names, comments and descriptions, whose blanks are the
// user's: read as written, a save writes them back unchanged.
bool Texto_Libre_GPX(const TItemXML& documento, const TItemXML& elemento);
