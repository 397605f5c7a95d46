// Tracks as GPX 1.1: one "trk" with one "trkseg" written; the first "trk" of a
// file read, each further "trkseg" starting a new segment.
#include <cstdio>
#include <cstring>

#include "core/filenames.h"
#include "core/temps.h"
#include "elements/gpx_kml.h"
#include "elements/item_xml.h"
#include "elements/lector_xml.h"
#include "geodesy/rect_proy.h"
#include "tracks/vol_gps.h"

namespace {

constexpr int kWGS84 = 0;

void Texto_Numero(DString& out, const char* formato, double v) {
  char text[48];
  std::snprintf(text, sizeof text, formato, v);
  out.Assign(text);
}

}  // namespace

bool TVolGPS::Guarda_GPX(DString& error) {
  TItemXML root("gpx");
  TTempsUTC ahora;
  ahora.SetNow();
  TRectProy caja;
  TLimitesGrados g;
  const bool con_caja = Anyade_Limites_Puntos(caja, 0, -1) && caja.valida && caja.Limites_WGS84(g);
  Escribe_Metadata_GPX(root, ahora, con_caja ? &g : nullptr);
  Escribe_GPX(*root.Anyade_Elemento("trk"));
  TLectorXML escritor;
  if (!escritor.Guarda_Fichero(Nombre(), root, error)) return false;
  Desmarca_Modificado();
  return true;
}

void TVolGPS::Escribe_GPX(TItemXML& trk) const {
  trk.Anyade_Valor("name", FileTitleOf(Nombre().Text()), false);
  if (!descripcion.IsEmpty()) trk.Anyade_Valor("desc", descripcion, false);
  TItemXML* seg = trk.Anyade_Elemento("trkseg");
  DString texto;
  for (int k = 0; k < puntos.Count(); ++k) {
    const TPuntVol& p = puntos[k];
    TItemXML* pt = seg->Anyade_Elemento("trkpt");
    TPuntoCoord c = p.posicion;
    c.Cambia_Datum(-1, kWGS84);
    Texto_Numero(texto, "%.6f", c.lat);
    pt->Anyade_Valor("lat", texto, true);
    Texto_Numero(texto, "%.6f", c.lon);
    pt->Anyade_Valor("lon", texto, true);
    // A point without an altitude or a time has no such element (an "ele" of
    // -9999 or a time of year 0 would be read as real values).
    const float alt = p.Altura();
    if (alt > kAltitudNinguna) {
      Texto_Numero(texto, "%.1f", alt);
      pt->Anyade_Valor("ele", texto, false);
    }
    if (!p.tiempo.IsUnset()) pt->Anyade_Valor("time", Texto_Hora_GPX(p.tiempo), false);
  }
}

bool TVolGPS::Lee_GPX_Fichero(const char* fichero, DString& error) {
  // Each child of the document is taken as soon as it has been read, so a file of
  // many tracks never stands whole in memory; the first "trk" with children is read.
  bool leido = false;
  TLectorXML lector;
  lector.Pon_Consumidor([&](const TItemXML&, const TItemXML& hijo) {
    if (!leido && hijo.nombre == "trk" && hijo.Num_Hijos() > 0) {
      Lee_GPX(hijo);
      leido = true;
    }
    return true;
  });
  TItemXML root("gpx");
  if (!lector.Lee_Fichero(fichero, root, error)) return false;
  if (!leido) {
    error = "No trk sections in this GPS!";
    return false;
  }
  return true;
}

bool TVolGPS::Lee_GPX(const TItemXML& trk) {
  recalcular_ = 1;
  for (int i = 0; i < trk.Num_Hijos(); ++i) {
    const TItemXML& hijo = trk.Hijo(i);
    if (hijo.nombre == "name") {
      if (Nombre().IsEmpty()) Pon_Nombre(hijo.texto.Text());
    } else if (hijo.nombre == "desc") {
      descripcion = hijo.texto;
    } else if (hijo.nombre == "trkseg") {
      bool nuevo_tramo = puntos.Count() > 0;
      for (int j = 0; j < hijo.Num_Hijos(); ++j) {
        const TItemXML& pt = hijo.Hijo(j);
        if (pt.nombre != "trkpt") continue;
        bool hay_lat = false, hay_lon = false;
        double lat = 0, lon = 0;
        // No "ele": no altitude (0 m would be a real altitude).
        float ele = kAltitudSinDato;
        TTemps tiempo;
        for (int k = 0; k < pt.Num_Hijos(); ++k) {
          const TItemXML& v = pt.Hijo(k);
          const char* n = v.nombre.Text();
          if (std::strcmp(n, "lat") == 0) {
            lat = v.texto.ToDouble();
            hay_lat = true;
          } else if (std::strcmp(n, "lon") == 0) {
            lon = v.texto.ToDouble();
            hay_lon = true;
          } else if (std::strcmp(n, "ele") == 0) {
            ele = static_cast<float>(v.texto.ToDouble());
          } else if (std::strcmp(n, "time") == 0) {
            Lee_Hora_GPX(v.texto, tiempo);
          }
        }
        if (!hay_lat || !hay_lon) continue;
        TPuntVol* p = Nuevo_Punto();
        p->posicion.lon = lon;
        p->posicion.lat = lat;
        p->posicion.altitud = ele;
        p->posicion.Cambia_Datum(kWGS84, -1);
        if (ele > kAltitudNinguna) p->altitud_gps = ele;
        p->tiempo = tiempo;
        if (nuevo_tramo) {
          nuevo_tramo = false;
          p->conectado = 0;
          p->tramo = new TDatosTramoTrack;
          Pon_Color_Tramo_Nuevo(puntos.Count() - 1);
        }
      }
    }
  }
  Recalculate();
  return true;
}
