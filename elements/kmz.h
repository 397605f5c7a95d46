#pragma once
// KMZ files: a zip archive whose KML document is "doc.kml" at the top, or else
// the first member whose name ends in ".kml".
#include <string>

#include "core/dstring.h"
#include "elements/lector_xml.h"


// The KML document of the KMZ file. Texts: the file cannot be read (language
// text 50 of ZarerADE), "Not a KMZ (zip) file: " + path, "No KML document in "
// + path, or the zip library's own text for a damaged member.
bool Lee_KML_De_KMZ(const DString& path, std::string& kml, DString& error);

// Reads a GPX, KML or KMZ file (by its extension) into an XML tree, with the
// reader's consumer of document children when one is given.
bool Lee_Arbol_GPX_KML(const DString& path, TItemXML& root, DString& error,
                       TMonitorProc* monitor = nullptr, TLectorXML::Consumidor consumidor = nullptr);
