#include "tracks/lector_gpx_kml.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/filenames.h"
#include "elements/baliza.h"
#include "elements/balizas.h"
#include "elements/gpx_kml.h"
#include "elements/kmz.h"
#include "elements/ruta.h"
#include "geodesy/datum.h"
#include "tracks/vol_gps.h"

namespace {

bool A_Datum_Actual(double lon, double lat, TPuntoCoord& out) {
  TPuntoGrados g(lon, lat);
  DString error;
  if (Datum_Actual_Indice() != 0 && !Transforma_Grados_Datum(g, 0, -1, error)) return false;
  out.lon = g.x;
  out.lat = g.y;
  return true;
}

// The first child that is an element (attributes are children of the node too).
const TItemXML* Primer_Elemento(const TItemXML& nodo) {
  for (int i = 0; i < nodo.Num_Hijos(); ++i)
    if (!nodo.Hijo(i).Es_Atributo()) return &nodo.Hijo(i);
  return nullptr;
}

void Anyade_Set(std::unique_ptr<TBalizas>& set, TListaElementos& lista) {
  if (set->Num_Balizas() == 0) return;
  set->Recalcula_Extension();
  set->Desmarca_Modificado();
  set->Pon_Flag(kFlagSinFichero);
  lista.Insert(set.release());
}

}  // namespace

bool Lee_Coordenadas_KML(const char* texto, Vector<vector3D>& puntos, DString& error) {
  const char* p = texto;
  while (*p) {
    while (*p && std::strchr(" \t\r\n", *p)) ++p;
    if (!*p) break;
    const char* fin = p;
    while (*fin && !std::strchr(" \t\r\n", *fin)) ++fin;
    double v[3] = {0, 0, 0};
    int n = 0;
    for (const char* q = p; q < fin;) {
      const char* c = q;
      while (c < fin && *c != ',') ++c;
      if (c > q && n < 3) v[n++] = std::strtod(std::string(q, c).c_str(), nullptr);
      q = c < fin ? c + 1 : c;
    }
    if (n < 2) {
      error = "Error in <coordinates> tag";
      return false;
    }
    puntos.Add(vector3D{v[0], v[1], v[2]});
    p = fin;
  }
  return true;
}

bool Lee_Placemark_KML(const TItemXML& placemark, TBaliza*& baliza, TVolGPS*& track, DString& error) {
  baliza = nullptr;
  track = nullptr;
  DString nombre;
  bool hay_punto = false, hay_color = false;
  double punto[3] = {0, 0, 0};
  uint32_t color = 0;
  std::unique_ptr<TVolGPS> t;
  for (int i = 0; i < placemark.Num_Hijos(); ++i) {
    const TItemXML& h = placemark.Hijo(i);
    if (h.nombre == "name") {
      nombre = h.texto;
    } else if (h.nombre == "Point") {
      const TItemXML* c = Primer_Elemento(h);
      if (c == nullptr || c->nombre != "coordinates") continue;
      Vector<vector3D> v;
      DString e;
      // A Point reads its one tuple like a line would; fewer than two numbers: no point.
      if (Lee_Coordenadas_KML(c->texto.Text(), v, e) && v.Count() > 0) {
        punto[0] = v[0].x;
        punto[1] = v[0].y;
        punto[2] = v[0].z;
        hay_punto = true;
      }
    } else if (h.nombre == "LineString") {
      for (int k = 0; k < h.Num_Hijos(); ++k) {
        if (h.Hijo(k).nombre != "coordinates") continue;
        Vector<vector3D> v;
        if (!Lee_Coordenadas_KML(h.Hijo(k).texto.Text(), v, error)) return false;
        if (!t) t = std::make_unique<TVolGPS>(nullptr);
        for (int j = 0; j < v.Count(); ++j) {
          auto p = std::make_unique<TPuntVol>();
          if (!A_Datum_Actual(v[j].x, v[j].y, p->posicion)) continue;
          p->Pon_Altura(static_cast<float>(v[j].z));
          t->Inserta_Punto(p.release(), -1, false);
        }
      }
    } else if (h.nombre == "Style") {
      for (int k = 0; k < h.Num_Hijos(); ++k) {
        if (h.Hijo(k).nombre != "LineStyle") continue;
        const TItemXML* c = h.Hijo(k).Busca_Hijo("color");
        if (c == nullptr) continue;
        color = static_cast<uint32_t>(std::strtoul(c->texto.Text(), nullptr, 16));
        hay_color = true;
      }
    }
  }
  if (t) {
    t->Pon_Nombre(nombre.Text());
    // KML's aabbggrr already holds the colour as 0x00BBGGRR below its alpha byte.
    if (hay_color) t->Pon_Color(color & 0x00FFFFFFu);
    t->Recalculate();
    track = t.release();
  } else if (hay_punto) {
    auto b = std::make_unique<TBaliza>(nullptr);
    if (!A_Datum_Actual(punto[0], punto[1], b->posicion)) return true;
    b->posicion.altitud = static_cast<float>(punto[2]);
    b->nombre = nombre;
    baliza = b.release();
  }
  return true;
}

bool Lee_KML_Carpeta(const TItemXML& carpeta, TListaElementos& lista, const DString& nombre_set, DString& error) {
  auto set = std::make_unique<TBalizas>(nullptr);
  set->Pon_Nombre(nombre_set.Text());
  for (int i = 0; i < carpeta.Num_Hijos(); ++i) {
    if (carpeta.Hijo(i).nombre != "Placemark") continue;
    TBaliza* b;
    TVolGPS* t;
    if (!Lee_Placemark_KML(carpeta.Hijo(i), b, t, error)) return false;
    if (b != nullptr) set->Anyade_Baliza(b);
    if (t != nullptr) {
      t->Pon_Flag(kFlagSinFichero);
      lista.Insert(t);
    }
  }
  Anyade_Set(set, lista);
  for (int i = 0; i < carpeta.Num_Hijos(); ++i) {
    const TItemXML& f = carpeta.Hijo(i);
    if (f.nombre != "Folder") continue;
    DString nombre;
    for (int k = 0; k < f.Num_Hijos(); ++k)
      if (f.Hijo(k).nombre == "name") nombre = f.Hijo(k).texto;
    if (!Lee_KML_Carpeta(f, lista, nombre, error)) return false;
  }
  return true;
}

bool Lee_GPX_KML(const char* fichero, TListaElementos& lista, DString& error, TMonitorProc* monitor) {
  TItemXML raiz;
  if (!Lee_Arbol_GPX_KML(DString(fichero), raiz, error, monitor)) return false;
  const bool kml = HasExtension(fichero, "kml") || HasExtension(fichero, "kmz");
  if (kml) {
    const TItemXML* documento = raiz.Busca_Hijo("Document");
    if (documento != nullptr) return Lee_KML_Carpeta(*documento, lista, DString(fichero), error);
  } else {
    auto set = std::make_unique<TBalizas>(nullptr);
    set->Pon_Nombre(fichero);
    if (set->Lee_Balizas_XML(raiz, "wpt")) Anyade_Set(set, lista);
    for (int i = 0; i < raiz.Num_Hijos(); ++i) {
      const TItemXML& h = raiz.Hijo(i);
      if (h.Num_Hijos() == 0) continue;
      if (h.nombre == "trk") {
        auto t = std::make_unique<TVolGPS>(nullptr);
        if (!t->Lee_GPX(h)) {
          error = DString("Error reading a track of ") + fichero;
          return false;
        }
        t->Recalculate();
        t->Pon_Flag(kFlagSinFichero);
        lista.Insert(t.release());
      } else if (h.nombre == "rte") {
        auto r = std::make_unique<TRuta>(nullptr);
        if (!r->Lee_Tramo_GPX(h)) {
          error = DString("Error reading a route of ") + fichero;
          return false;
        }
        lista.Insert(r.release());
      }
    }
  }
  if (lista.Count() == 0) {
    error = DString("Tarvolin could not read any usefull data from ") + fichero;
    return false;
  }
  return true;
}
