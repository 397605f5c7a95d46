// Waypoint files: the program's own text format (WPT, MRK, MMK), OziExplorer
// waypoint files, GPX, KML and KMZ.
#include <climits>
#include <cstdio>

#include "core/containers.h"
#include "core/dstring_parse.h"
#include "core/filenames.h"
#include "core/temps.h"
#include "elements/balizas.h"
#include "elements/fichero_comun.h"
#include "elements/gpx_conservado.h"
#include "elements/gpx_kml.h"
#include "elements/item_xml.h"
#include "elements/kmz.h"
#include "elements/lineas_propias.h"
#include "elements/lector_xml.h"
#include "elements/salida_gpx.h"
#include "geodesy/datum.h"
#include "services/config_vars.h"
#include "services/fichero.h"
#include "services/formatos_fichero.h"
#include "services/idioma.h"
#include "services/monitor.h"

namespace {

// Passed to Cambia_Datum as the file's side of a conversion, with -1 for the datum the positions
// are held in: (kWGS84, -1) when reading, (-1, kWGS84) when writing.
constexpr int kWGS84 = 0;

}  // namespace

// ---- Dispatch by extension ----

bool TBalizas::Lee(const char* fichero, DString& error, TMonitorProc* monitor) {
  // Passing false for solo_cabecera makes the WPT reader ignore the stored extent and go through
  // every waypoint, so the extent is computed from the list afterwards.
  if (!Lee_Fichero(fichero, error, monitor, false)) return false;
  // The GPX and KML readers have just computed it.
  if (!extension_.valida) Recalcula_Extension();
  return true;
}

// Chooses the reader by the format of the file name. The OziExplorer mark is cleared first because
// Lee_GPX never touches it: left over from an earlier file, it would make Guarda_Como refuse a WPT
// save of waypoints read from GPX.
bool TBalizas::Lee_Fichero(const char* fichero, DString& error, TMonitorProc* monitor, bool solo_cabecera) {
  origen_ozi_ = 0;
  if (Es_Formato(fichero, TFormato::kBalizasWPT)) return Abre_WPT(fichero, error, monitor, solo_cabecera);
  // These three share one reader, which takes neither the monitor nor solo_cabecera, so a
  // header-only request still reads all the waypoints.
  if (Es_Formato(fichero, TFormato::kGPX) || Es_Formato(fichero, TFormato::kKML) || Es_Formato(fichero, TFormato::kKMZ))
    return Lee_GPX(fichero, error);
  error = Formato_Desconocido(fichero);
  return false;
}

// Saves by extension, GPX or WPT; any other gives an error and writes nothing.
bool TBalizas::Guarda_Como(const char* fichero, DString& error, TMonitorProc* monitor) {
  if (HasExtension(fichero, "gpx")) {
    const DString old = nombre_;
    // Guarda_GPX takes its target path from nombre_, so the new name is set before writing and the
    // old one is put back when the save fails.
    Pon_Nombre(fichero);
    // When the file is shared with other elements, a failed save goes straight to restoring the
    // name. It does not fall back to Guarda_GPX, which would write a document made from this set
    // alone.
    if (const TFicheroComun* comun = Comun_En(*this, fichero)) {
      if (Guarda_GPX_Comun(*comun, *this, error, monitor)) {
        Desmarca_Modificado();
        return true;
      }
    } else if (Guarda_GPX(error, monitor)) {
      return true;
    }
    nombre_ = old;
    return false;
  }
  if (!HasExtension(fichero, "wpt")) {
    error = Formato_Desconocido(fichero);
    return false;
  }
  // Only a WPT save is refused for a set read from an OziExplorer file; the GPX branch has already
  // returned by here.
  if (origen_ozi_) {
    error = kErrorOzi;
    return false;
  }
  return Guarda_Fichero_WPT(fichero, error, monitor);
}

// Puts a single "wpt" element in the tree as a placeholder and defers the real waypoints to the
// output, which gets them one node at a time instead of as a full tree. The deferred function
// holds this set by pointer, so the set must stay alive until the output has run it. An empty set
// adds no placeholder.
bool TBalizas::Anyade_A_GPX(TItemXML& gpx, TSalidaGPX& salida) const {
  if (balizas_.Count() == 0) return true;
  salida.Difiere(gpx.Anyade_Elemento("wpt"), [this](TSalidaGPX& s, int profundidad) {
    for (int i = 0; i < balizas_.Count(); ++i) {
      TItemXML w("wpt");
      w.atributo = 0;
      Escribe_Baliza_GPX_Leida(*balizas_.At(i), w);
      if (!s.Nodo(w, profundidad)) return false;
    }
    return true;
  });
  return true;
}

// ---- The program's own format and OziExplorer files ----

bool TBalizas::Abre_WPT(const char* fichero, DString& error, TMonitorProc* monitor, bool solo_cabecera) {
  Pon_Nombre(fichero);
  TFicheroQJX file;
  if (!Abre_Lectura(file, fichero, error)) return false;
  return Lee_WPT(file, error, monitor, solo_cabecera);
}

// Reads the program's format line by line, the first character telling the kind of line. Order
// matters: datum and coordinate system apply to the waypoint lines after them, and style and
// attachment lines belong to the last waypoint read.
bool TBalizas::Lee_WPT(TFicheroQJX& file, DString& error, TMonitorProc* monitor, bool solo_cabecera) {
  // The old box is dropped before reading, so it cannot pass for that of the new waypoints.
  Fija_Extension(TRectProy());
  DString line;
  file.ReadRawLine(line);
  // Only the first 11 characters, the length of "OziExplorer", are compared here; Lee_WPT_Ozi
  // checks the full line with its version.
  if (line.Compare("OziExplorer", 11) == 0) {
    const bool ok = Lee_WPT_Ozi(line, file, error);
    file.Close();
    Desmarca_Modificado();
    return ok;
  }
  // In the program's own format the first line is already content, so it has to be read again by
  // the loop.
  file.Seek(0);
  origen_ozi_ = 0;
  balizas_.RemoveAll();
  // Emptying the list directly does not move the change count, so it is moved here to make values
  // derived from the old waypoints stale.
  Anota_Cambio();
  TBaliza plantilla(nullptr);
  bool con_plantilla = false;
  if (monitor != nullptr) monitor->Start(static_cast<int>(file.Size()));
  int datum = -1;
  int sistema = 0;
  bool fallo = false;
  TBaliza* ultima = nullptr;
  for (;;) {
    file.ReadLine(line, INT_MAX);
    // A blank line inside the file does not end the reading, and a last line without a line break
    // is still handled; only an empty line at the end of the file stops the loop.
    if (line.IsEmpty() && file.Eof()) break;
    switch (line.CharAt(0)) {
      case 'G': datum = Datum_Linea(line); break;
      case 'U': sistema = Valor_Recortado(line).ToInt(); break;
      case 'z':
        // With solo_cabecera a readable extent line ends the reading at once, leaving the list
        // empty. If there is none, the loop goes on and reads the waypoints.
        if (solo_cabecera) {
          double z[4];
          if (Lee_Linea_Extension(line, z)) {
            TPuntoCoord a, b;
            a.lon = z[0];
            a.lat = z[1];
            b.lon = z[2];
            b.lat = z[3];
            a.Cambia_Datum(kWGS84, -1);
            b.Cambia_Datum(kWGS84, -1);
            TRectProy caja;
            caja.Desde_Coords(a, b);
            Fija_Extension(caja);
            file.Close();
            return true;
          }
        }
        break;
      case 'D': base_datos_ = Valor_Recortado(line); break;
      case 'W':
      case 'm': {
        TBaliza* b = new TBaliza(this);
        // The template goes in before the line is parsed, so that whatever the line sets is set
        // over it.
        if (con_plantilla) b->Copia_Estilo(plantilla);
        const bool ok = line.CharAt(0) == 'W' ? b->Lee_Linea_W(line, datum, error, sistema)
                                              : b->Lee_Linea_M(line, datum, error, sistema);
        if (ok) {
          Anyade_Baliza(b, -1, false);
          ultima = b;
        } else {
          delete b;
          // A bad waypoint line does not stop the reading: the remaining lines are still loaded
          // and the failure is returned at the end. A message the parser left in error is kept.
          fallo = true;
          if (error.IsEmpty()) error = "Error in WPT file";
        }
        break;
      }
      case 'w':
      case 't':
        if (ultima != nullptr) {
          ultima->Lee_Linea_Estilo(line);
        } else {
          plantilla.Lee_Linea_Estilo(line);
          // Style lines before the first waypoint fill the template, but only a 'w' line switches
          // it on; a 't' line alone is not copied to the waypoints.
          con_plantilla = con_plantilla || line.CharAt(0) == 'w';
        }
        break;
      case 'a':
        // An attachment line before the first waypoint belongs to the set itself.
        if (ultima != nullptr) ultima->Lee_Adjunto(line);
        else Lee_Adjunto(line);
        break;
      default: break;
    }
    if (monitor != nullptr) {
      // After a cancel the waypoints read so far stay in the list.
      if (monitor->IsCancelled()) return false;
      monitor->SetPosition(static_cast<int>(file.Tell()));
    }
  }
  file.Close();
  Desmarca_Modificado();
  if (!base_datos_.IsEmpty() && !Lee_Base_Datos(base_datos_.Text(), error)) return false;
  return !fallo;
}

// Lee_WPT has already read the signature line and hands it over as primera. The datum name
// follows, then two skipped header lines, then one waypoint per line. Unlike the program's own
// format, the first bad waypoint line ends the reading.
bool TBalizas::Lee_WPT_Ozi(const DString& primera, TFicheroQJX& file, DString& error) {
  origen_ozi_ = 1;
  DString first = primera;
  first.TrimLineBreaks();
  first.TrimBlanks();
  if (first != "OziExplorer Waypoint File Version 1.1" && first != "OziExplorer Waypoint File Version 1.0") {
    error = "Unknown OziExplorer waypoint format";
    return false;
  }
  DString line;
  file.ReadRawLine(line);
  line.TrimBlanks();
  const int datum = ListaDatums().Busca_Nombre(line);
  if (datum < 0) {
    error = LanguageText("ZarerADE", 56) + line;
    return false;
  }
  file.ReadRawLine(line);
  file.ReadRawLine(line);
  while (!file.Eof()) {
    file.ReadRawLine(line);
    line.TrimLineBreaks();
    if (line.IsEmpty()) continue;
    TBaliza* b = new TBaliza(this);
    if (!b->Lee_Linea_Ozi(line, datum, error)) {
      delete b;
      return false;
    }
    Anyade_Baliza(b, -1, false);
  }
  return true;
}

bool TBalizas::Guarda_Fichero_WPT(const char* fichero, DString& error, TMonitorProc* monitor) {
  TFicheroQJX file;
  if (!file.Abre(fichero, TFicheroQJX::kWrite | TFicheroQJX::kText | TFicheroQJX::kSafeSave | TFicheroQJX::kLegacyText)) {
    error = Texto_Error_Fichero(51, fichero);
    return false;
  }
  const bool written = Guarda_WPT(file, monitor);
  // The save must be abandoned before Close, which would otherwise put the incomplete file in the
  // place of the old one.
  if (!written) file.AbandonSave();
  const bool closed = file.Close();
  // The result of Close counts too, since the old file is only replaced at that point. The name
  // and the modified mark change only after both steps worked.
  if (!written || !closed) {
    error = Texto_Error_Fichero(51, fichero);
    if (file.HasError()) error += ": " + file.ErrorText();
    return false;
  }
  Pon_Nombre(fichero);
  Desmarca_Modificado();
  return true;
}

// Writes the datum, system and extent before the waypoints: the reader needs the first two to
// interpret the waypoint lines, and a header-only read can stop at the extent.
bool TBalizas::Guarda_WPT(TFicheroQJX& file, TMonitorProc* monitor) {
  file.SetSeparator('\0');
  TDatum::Escribe_Linea(file);
  const int sistema = Sistema_Escritura();
  DString head;
  Anyade_Linea_Sistema(head, sistema);
  TLimitesGrados box;
  if (Limites_WGS84(box)) {
    head.Append(Linea_Extension(box));
  }
  if (!base_datos_.IsEmpty()) head.Append("D  " + base_datos_ + "\r\n");
  file.WriteBlock(head.Text(), head.Length());
  if (monitor != nullptr) monitor->Start(balizas_.Count());
  // False only when the set was read from XML and none of its waypoints had a link or a symbol.
  const bool estilo = origen_simple_ == 0;
  for (int i = 0; i < balizas_.Count(); ++i) {
    if (!balizas_.At(i)->Escribe_WPT(file, sistema, -1, estilo)) return false;
    if (monitor != nullptr) {
      monitor->Advance(1);
      if (monitor->IsCancelled()) return false;
    }
  }
  file.WriteBlock("\r\n\r\n", 4);
  return !file.HasError();
}

// The first waypoint sets all four sides, so the caller need not initialise the box. With
// longitudes 2 and then -3, both sides start at 2 and the second waypoint moves only oeste to -3.
// Each position is converted in a copy, and an empty set leaves the box untouched.
bool TBalizas::Limites_WGS84(TLimitesGrados& box) const {
  if (balizas_.Count() == 0) return false;
  for (int i = 0; i < balizas_.Count(); ++i) {
    TPuntoCoord p = balizas_.At(i)->posicion;
    p.Cambia_Datum(-1, kWGS84);
    if (i == 0 || p.lon < box.oeste) box.oeste = p.lon;
    if (i == 0 || p.lon > box.este) box.este = p.lon;
    if (i == 0 || p.lat < box.sur) box.sur = p.lat;
    if (i == 0 || p.lat > box.norte) box.norte = p.lat;
  }
  return true;
}

// ---- GPX, KML and KMZ ----

bool TBalizas::Lee_GPX(const char* fichero, DString& error) {
  // The waypoints of a GPX file are taken as the reader meets them, so a long
  // file is never held whole as a tree; a KML file is read as a tree.
  const int before = balizas_.Count();
  origen_simple_ = 1;
  // Returning true tells the reader that the element has been dealt with, even when Lee_Baliza_XML
  // rejected it for lack of a position. KML elements are refused here and stay in the tree for
  // Lee_Carpeta_KML.
  auto waypoints = [this](const TItemXML& documento, const TItemXML& hijo) {
    if (documento.nombre == "kml" || hijo.nombre != "wpt") return false;
    Lee_Baliza_XML(hijo);
    return true;
  };
  TItemXML root("gpx");
  const bool read = Lee_Arbol_GPX_KML(fichero, root, error, nullptr, waypoints);
  simbolos_gpx_.clear();
  // A failed read takes back only what it appended: with 5 waypoints before and 3 read, indexes 7,
  // 6 and 5 are removed.
  if (!read) {
    while (balizas_.Count() > before) balizas_.RemoveAt(balizas_.Count() - 1);
    Anota_Cambio();
    return false;
  }
  if (root.nombre == "kml") {
    Lee_Carpeta_KML(root);
    simbolos_gpx_.clear();
  } else {
    Pon_Documento_GPX(Copia_XML(root, {"rte", "trk"}));
  }
  Recalcula_Extension();
  Pon_Nombre(fichero);
  Desmarca_Modificado();
  return true;
}

bool TBalizas::Guarda_GPX(DString& error, TMonitorProc* monitor) {
  // An empty set has no box, so a null pointer is passed on instead of unset limits.
  TLimitesGrados box;
  const bool con_limites = Limites_WGS84(box);
  if (!Guarda_Documento_GPX(nombre_, {this}, *this, Esta_Modificado(), con_limites ? &box : nullptr, monitor, error))
    return false;
  // The file now holds the set: nothing is left to save, whichever path saved it.
  Desmarca_Modificado();
  return true;
}

bool TBalizas::Lee_Base_Datos(const char* fichero, DString& error) {
  // The attribute tables come with the vector-map layer; until it is there the
  // file is remembered (and written back) but not read.
  base_datos_ = fichero;
  error = DString("Error oppening wpt database data ") + "no attribute table reader for " + fichero;
  return false;
}
