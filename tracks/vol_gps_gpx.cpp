// Tracks as GPX 1.1: one "trk" written, a "trkseg" for each unbroken run of
// points; the first "trk" of a file read, each further "trkseg" starting a new
// segment. What the file held that the program does not model (the track's
// number, type, links and extensions, a point's extensions, name, fix...) is
// kept and written back in place (elements/gpx_conservado.h).
#include <cstring>
#include <vector>
#include <algorithm>
#include <memory>

#include "core/filenames.h"
#include "core/temps.h"
#include "elements/gpx_conservado.h"
#include "elements/gpx_kml.h"
#include "elements/item_xml.h"
#include "elements/kmz.h"
#include "elements/lector_xml.h"
#include "elements/salida_gpx.h"
#include "tracks/vol_gps.h"

namespace {

constexpr int kWGS84 = 0;

// Whether a "trkseg" holds more than points (its extensions).
bool Con_Extras_Tramo(const TItemXML& trkseg) {
  for (int i = 0; i < trkseg.Num_Hijos(); ++i)
    if (trkseg.Hijo(i).nombre != "trkpt") return true;
  return false;
}

}  // namespace

bool TVolGPS::Guarda_GPX(DString& error, TMonitorProc* monitor) {
  if (!Guarda_Documento_GPX(Nombre(), {this}, *this, Esta_Modificado(), nullptr, monitor, error)) return false;
  Desmarca_Modificado();
  return true;
}

bool TVolGPS::Anyade_A_GPX(TItemXML& gpx, TSalidaGPX& salida) const {
  salida.Difiere(gpx.Anyade_Elemento("trk"), [this](TSalidaGPX& s, int profundidad) { return Escribe_GPX(s, profundidad); });
  return true;
}

bool TVolGPS::Escribe_GPX(TSalidaGPX& salida, int profundidad) const {
  TItemXML trk("trk");
  trk.atributo = 0;
  // A track with a file of its own is named by the file's title; one read
  // from a file of several elements goes by its own name, written as it is
  // (none when it had none).
  const DString& nombre = Nombre();
  if (!nombre.IsEmpty())
    trk.Anyade_Valor("name", IsAbsolutePath(nombre.Text()) ? FileTitleOf(nombre.Text()) : nombre, false);
  if (!descripcion.IsEmpty()) trk.Anyade_Valor("desc", descripcion, false);
  // An empty "trkpt" stands for the points of each segment, written one at a
  // time when the document reaches it.
  const auto segmento = [&](int desde, int hasta) {
    TItemXML* seg = trk.Anyade_Elemento("trkseg");
    if (hasta == desde) return;
    salida.Difiere(seg->Anyade_Elemento("trkpt"), [this, desde, hasta](TSalidaGPX& s, int p) {
      for (int k = desde; k < hasta; ++k) {
        TItemXML pt("trkpt");
        pt.atributo = 0;
        Escribe_Punto_GPX(puntos[k], pt);
        if (!s.Nodo(pt, p)) return false;
      }
      return true;
    });
  };
  int inicio = 0;
  for (int k = 1; k < puntos.Count(); ++k) {
    if (puntos[k].conectado != 0) continue;
    segmento(inicio, k);
    inicio = k;
  }
  segmento(inicio, puntos.Count());
  if (const TItemXML* leido = Leido_GPX().get()) Funde_Leido_GPX(trk, *leido, TTipoGPX::kTrack);
  return salida.Nodo(trk, profundidad);
}

void TVolGPS::Escribe_Punto_GPX(const TPuntVol& p, TItemXML& pt) {
  TPuntoCoord c = p.posicion;
  c.Cambia_Datum(-1, kWGS84);
  // Up to 9 decimals (under a millimetre), so that a point read from a
  // file of finer positions is written back as it was read.
  pt.Anyade_Valor("lat", Numero_Decimales_GPX(c.lat, 6, 9), true);
  pt.Anyade_Valor("lon", Numero_Decimales_GPX(c.lon, 6, 9), true);
  // A point without an altitude or a time has no such element (an "ele" of
  // -9999 or a time of year 0 would be read as real values).
  const std::optional<float> alt = p.Altitud();
  if (alt && *alt > kAltitudNinguna) pt.Anyade_Valor("ele", Numero_Decimales_GPX(*alt, 1, 3), false);
  if (p.Tiene_Tiempo()) pt.Anyade_Valor("time", Texto_Hora_GPX(p.Tiempo()), false);
  if (const TItemXML* leido = p.Leido_GPX()) Funde_Leido_GPX(pt, *leido, TTipoGPX::kPuntoTrack);
}

void TVolGPS::Lee_Trk_GPX_Por_Puntos(TLectorXML& lector, Pide_Track pide, Fin_Track fin,
                                     TLectorXML::Consumidor otros) {
  struct Estado {
    TVolGPS* track = nullptr;  // the track the open "trk" fills
    bool pedido = false;       // asked already for the open "trk"
    bool en_tramo = false;     // a point of the open "trkseg" has been read
    bool nuevo_tramo = false;
    long long fin_primero = -1;  // where the track's first point ended in the file
  };
  auto e = std::make_shared<Estado>();
  lector.Pon_Consumidor_Interior([e, pide, &lector](const std::vector<TItemXML*>& ancestros, const TItemXML& hijo) {
    if (ancestros.size() < 2 || ancestros[1]->nombre != "trk") return false;
    if (ancestros.size() == 2) {
      // The segment stays in the track, without its points, for what else it
      // holds; one that held none is kept as it is (no run of points stands for it).
      if (hijo.nombre == "trkseg") {
        if (!e->en_tramo) const_cast<TItemXML&>(hijo).conservado = 1;
        e->en_tramo = false;
      }
      return false;
    }
    if (ancestros.size() != 3 || hijo.nombre != "trkpt" || ancestros.back()->nombre != "trkseg") return false;
    if (!e->pedido) {
      e->track = pide();
      e->pedido = true;
    }
    if (e->track == nullptr) return true;
    if (!e->en_tramo) {
      e->nuevo_tramo = e->track->puntos.Count() > 0;
      e->en_tramo = true;
    }
    e->track->Lee_Punto_GPX(hijo, e->nuevo_tramo);
    // The span of the second point tells how many the rest of the file holds:
    // one block for them all instead of an allocation per point.
    const int n = e->track->puntos.Count();
    if (n == 1 && e->fin_primero < 0) {
      e->fin_primero = lector.Posicion();
    } else if (n == 2 && e->fin_primero >= 0 && lector.Tamanyo() > 0) {
      const long long por_punto = std::max(1LL, lector.Posicion() - e->fin_primero);
      e->track->Reserva_Tras_Primeros((lector.Tamanyo() - lector.Posicion()) / por_punto * 11 / 10 + 16,
                                      lector.Tamanyo());
    }
    return true;
  });
  lector.Pon_Consumidor([e, fin, otros](const TItemXML& documento, const TItemXML& hijo) {
    if (hijo.nombre != "trk") return otros ? otros(documento, hijo) : true;
    TVolGPS* track = e->track;
    *e = Estado();
    fin(track, hijo);
    // A "trk" without points stays in the document element.
    return track != nullptr;
  });
}

bool TVolGPS::Lee_GPX_Fichero(const char* fichero, DString& error) {
  // The first "trk" that holds points is the track (an empty one before it is
  // passed over); without any, the first "trk" gives the name and description
  // of an empty track.
  recalcular_ = 1;
  bool leido = false;
  bool vacio = false;
  DString nombre_vacio, descripcion_vacia;
  TLectorXML lector;
  lector.Pon_Texto_Literal(Texto_Libre_GPX);
  Lee_Trk_GPX_Por_Puntos(
      lector, [&]() { return leido ? nullptr : this; },
      [&](TVolGPS* track, const TItemXML& trk) {
        if (track != nullptr && track->puntos.Count() > 0 && !leido) {
          Lee_GPX(trk);
          leido = true;
        } else if (!vacio && !leido) {
          vacio = true;
          if (const TItemXML* n = trk.Busca_Hijo("name")) nombre_vacio = n->texto;
          if (const TItemXML* d = trk.Busca_Hijo("desc")) descripcion_vacia = d->texto;
        }
      },
      // The metadata and extensions stay in the document element, which every
      // save into the file writes back; its waypoints and routes are not the track's.
      [](const TItemXML&, const TItemXML& hijo) { return hijo.nombre == "wpt" || hijo.nombre == "rte"; });
  TItemXML root("gpx");
  if (!lector.Lee_Fichero(fichero, root, error)) return false;
  Pon_Documento_GPX(Copia_XML(root, {"wpt", "rte", "trk"}));
  if (!leido && vacio) {
    if (Nombre().IsEmpty()) Pon_Nombre(nombre_vacio.Text());
    descripcion = descripcion_vacia;
    leido = true;
  }
  if (!leido) {
    error = "No trk sections in this GPS!";
    return false;
  }
  return true;
}

bool TVolGPS::Lee_GPX(const TItemXML& trk) {
  recalcular_ = 1;
  bool extras = false;
  for (int i = 0; i < trk.Num_Hijos(); ++i) {
    const TItemXML& hijo = trk.Hijo(i);
    if (hijo.nombre != "name" && hijo.nombre != "desc" &&
        (hijo.nombre != "trkseg" || hijo.conservado != 0 || Con_Extras_Tramo(hijo)))
      extras = true;
    if (hijo.nombre == "name") {
      if (Nombre().IsEmpty()) Pon_Nombre(hijo.texto.Text());
    } else if (hijo.nombre == "desc") {
      descripcion = hijo.texto;
    } else if (hijo.nombre == "trkseg") {
      bool nuevo_tramo = puntos.Count() > 0;
      for (int j = 0; j < hijo.Num_Hijos(); ++j)
        if (hijo.Hijo(j).nombre == "trkpt") Lee_Punto_GPX(hijo.Hijo(j), nuevo_tramo);
    }
  }
  if (extras) Pon_Leido_GPX(Copia_XML(trk, {"trkpt"}));
  Recalculate();
  return true;
}

void TVolGPS::Lee_Punto_GPX(const TItemXML& pt, bool& nuevo_tramo) {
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
  if (!hay_lat || !hay_lon) return;
  if (puntos.Count() >= puntos.Capacity()) puntos.ReserveBlock(std::max(1000, puntos.Count() / 2 * 3), false);
  TPuntVol* p = Nuevo_Punto();
  p->posicion.lon = lon;
  p->posicion.lat = lat;
  p->posicion.altitud = ele;
  p->posicion.Cambia_Datum(kWGS84, -1);
  if (ele > kAltitudNinguna) p->Pon_Altitud_GPS(ele);
  p->Pon_Tiempo(tiempo);
  if (Punto_Track_Con_Extras(pt)) p->Pon_Leido_GPX(Copia_XML(pt));
  if (nuevo_tramo) {
    nuevo_tramo = false;
    p->conectado = 0;
    p->Crea_Tramo();
    Pon_Color_Tramo_Nuevo(puntos.Count() - 1);
  }
}
