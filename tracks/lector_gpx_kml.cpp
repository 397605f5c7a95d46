#include "tracks/lector_gpx_kml.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "core/filenames.h"
#include "elements/baliza.h"
#include "elements/balizas.h"
#include "elements/gpx_conservado.h"
#include "elements/gpx_kml.h"
#include "elements/kmz.h"
#include "elements/ruta.h"
#include "geodesy/datum.h"
#include "services/idioma.h"
#include "services/monitor.h"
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

void Anyade_Set(std::unique_ptr<TBalizas>& set, TListaElementos& lista) {
  if (set->Num_Balizas() == 0) return;
  set->Recalcula_Extension();
  set->Desmarca_Modificado();
  set->Pon_Flag(kFlagSinFichero);
  lista.Insert(set.release());
}

}  // namespace

bool TLimiteKML::Gasta(int64_t bytes) {
  if (cancelado || agotado) return false;
  if (Cancelado_En(monitor, ++items_)) cancelado = true;
  else if ((restante -= bytes) < 0) agotado = true;
  return !cancelado && !agotado;
}

namespace {

// What a track point and a waypoint read from a document take once built (a
// point with its coordinates, which are kept until the track is made).
constexpr int64_t kBytesPunto = sizeof(TPuntVol) + sizeof(vector3D);
constexpr int64_t kBytesBaliza = sizeof(TBaliza);

// The number that starts at q and ends before fin (the text is not cut
// there); copied on the stack, as millions of them may come in one line.
double Numero(const char* q, const char* fin) {
  char copia[64];
  const size_t n = static_cast<size_t>(fin - q);
  if (n >= sizeof copia) return std::strtod(std::string(q, fin).c_str(), nullptr);
  std::memcpy(copia, q, n);
  copia[n] = '\0';
  return std::strtod(copia, nullptr);
}

}  // namespace

bool Lee_Coordenadas_KML(const char* texto, std::vector<vector3D>& puntos, DString& error, TLimiteKML& limite) {
  const char* p = texto;
  while (*p) {
    while (*p && std::strchr(" \t\r\n", *p)) ++p;
    if (!*p) break;
    const char* fin = p;
    while (*fin && !std::strchr(" \t\r\n", *fin)) ++fin;
    // No third number: no altitude (NaN), never 0 m.
    double v[3] = {0, 0, std::numeric_limits<double>::quiet_NaN()};
    int n = 0;
    for (const char* q = p; q < fin;) {
      const char* c = q;
      while (c < fin && *c != ',') ++c;
      if (c > q && n < 3) v[n++] = Numero(q, c);
      q = c < fin ? c + 1 : c;
    }
    if (n < 2) {
      error = "Error in <coordinates> tag";
      return false;
    }
    if (!limite.Gasta(kBytesPunto)) return false;
    puntos.push_back(vector3D{v[0], v[1], v[2]});
    p = fin;
  }
  return true;
}

namespace {

// Nesting of MultiGeometry elements read; deeper ones are passed over.
constexpr int kMaxMultiGeometria = 8;

// What a Placemark's geometries give: the lines, one part each, and the points.
struct TGeometrias {
  std::vector<std::vector<vector3D>> lineas;
  std::vector<TPuntoCoord> puntos;
};

// The LineStrings and Points among the children of `padre`; those inside a
// MultiGeometry are read as they are read standing alone.
bool Reune_Geometrias(const TItemXML& padre, TGeometrias& g, DString& error, TLimiteKML& limite, int nivel) {
  for (int i = 0; i < padre.Num_Hijos(); ++i) {
    const TItemXML& h = padre.Hijo(i);
    if (h.nombre == "Point") {
      TPuntoCoord c;
      c.altitud = TBaliza::kSinAltitud;
      bool con_altitud = false;
      if (!Lee_Punto_KML(h, c, con_altitud)) continue;
      if (!limite.Gasta(kBytesBaliza)) return false;
      g.puntos.push_back(c);
    } else if (h.nombre == "LineString") {
      std::vector<vector3D> v;
      bool con_coordenadas = false;
      for (int k = 0; k < h.Num_Hijos(); ++k) {
        if (h.Hijo(k).nombre != "coordinates") continue;
        if (!Lee_Coordenadas_KML(h.Hijo(k).texto.Text(), v, error, limite)) return false;
        con_coordenadas = true;
      }
      if (con_coordenadas) g.lineas.push_back(std::move(v));
    } else if (h.nombre == "MultiGeometry" && nivel < kMaxMultiGeometria) {
      if (!Reune_Geometrias(h, g, error, limite, nivel + 1)) return false;
    }
  }
  return true;
}

// The track of the lines: each line a segment of its own; null when a cancel
// stops it.
std::unique_ptr<TVolGPS> Track_De_Lineas(const std::vector<std::vector<vector3D>>& lineas, TMonitorProc* monitor) {
  auto t = std::make_unique<TVolGPS>(nullptr);
  for (const std::vector<vector3D>& v : lineas) {
    bool primero = true;
    for (size_t j = 0; j < v.size(); ++j) {
      if (Cancelado_En(monitor, static_cast<int>(j))) return nullptr;
      auto p = std::make_unique<TPuntVol>();
      if (!A_Datum_Actual(v[j].x, v[j].y, p->posicion)) continue;
      p->Pon_Altura(std::isnan(v[j].z) ? kAltitudSinDato : static_cast<float>(v[j].z));
      if (primero && t->puntos.Count() > 0) {
        p->conectado = 0;
        p->Crea_Tramo();
      }
      primero = false;
      t->Inserta_Punto(p.release(), -1, false);
    }
  }
  return t;
}

}  // namespace

bool Lee_Placemark_KML(const TItemXML& placemark, std::vector<std::unique_ptr<TBaliza>>& balizas,
                       std::unique_ptr<TVolGPS>& track, DString& error, TLimiteKML& limite) {
  balizas.clear();
  track.reset();
  DString nombre;
  bool hay_color = false;
  uint32_t color = 0;
  TGeometrias g;
  if (!Reune_Geometrias(placemark, g, error, limite, 0)) return false;
  for (int i = 0; i < placemark.Num_Hijos(); ++i) {
    const TItemXML& h = placemark.Hijo(i);
    if (h.nombre == "name") {
      nombre = h.texto;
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
  if (!g.lineas.empty()) {
    track = Track_De_Lineas(g.lineas, limite.monitor);
    if (track == nullptr || !track->Recalculate(limite.monitor)) {
      track.reset();
      limite.cancelado = true;
      return false;
    }
    track->Pon_Nombre(nombre.Text());
    // KML's aabbggrr already holds the colour as 0x00BBGGRR below its alpha byte.
    if (hay_color) track->Pon_Color(color & 0x00FFFFFFu);
    return true;
  }
  for (const TPuntoCoord& punto : g.puntos) {
    auto b = std::make_unique<TBaliza>(nullptr);
    if (!A_Datum_Actual(punto.lon, punto.lat, b->posicion)) continue;
    b->posicion.altitud = punto.altitud;
    b->nombre = nombre;
    balizas.push_back(std::move(b));
  }
  return true;
}

namespace {

// A GPX document read as the XML reader meets its parts: waypoints into one
// set, the points of each track straight into it, each route when it ends; so
// a long file never stands whole as a tree. The set comes first in the list,
// then the tracks and routes in their order.
bool Lee_GPX_Elementos(const char* fichero, TListaElementos& lista, DString& error, TMonitorProc* monitor) {
  auto set = std::make_unique<TBalizas>(nullptr);
  set->Pon_Nombre(fichero);
  set->Empieza_Lectura_XML();
  std::vector<std::unique_ptr<TElementoGPS>> leidos;
  std::unique_ptr<TVolGPS> track;
  bool fallo = false;
  TLectorXML lector(monitor);
  TVolGPS::Lee_Trk_GPX_Por_Puntos(
      lector,
      [&]() {
        track = std::make_unique<TVolGPS>(nullptr);
        return track.get();
      },
      [&](TVolGPS* t, const TItemXML& trk) {
        // A track without points is passed over, like an empty "trk".
        if (t == nullptr || t->puntos.Count() == 0) {
          track.reset();
          return;
        }
        t->Lee_GPX(trk);
        t->Pon_Flag(kFlagSinFichero);
        leidos.push_back(std::move(track));
      },
      [&](const TItemXML&, const TItemXML& hijo) {
        if (hijo.nombre == "wpt") {
          set->Lee_Baliza_XML(hijo);
        } else if (hijo.nombre == "rte" && hijo.Num_Hijos() > 0 && !fallo) {
          auto r = std::make_unique<TRuta>(nullptr);
          if (r->Lee_Tramo_GPX(hijo)) leidos.push_back(std::move(r));
          else fallo = true;
        }
        // The rest (metadata, extensions) stays in the document element.
        return hijo.nombre == "wpt" || hijo.nombre == "rte";
      });
  TItemXML raiz("gpx");
  if (!Lee_Con_Lector_GPX_KML(DString(fichero), lector, raiz, error)) return false;
  if (fallo) {
    error = DString("Error reading a route of ") + fichero;
    return false;
  }
  set->Termina_Lectura_XML();
  // The document element less what was read into elements: its attributes,
  // metadata and extensions, for every save into the file to write back; a
  // "trk" left there held no points (a receiver's empty log) and goes back as it is.
  for (int i = 0; i < raiz.Num_Hijos(); ++i)
    if (raiz.Hijo(i).nombre == "trk") raiz.Hijo(i).conservado = 1;
  const std::shared_ptr<const TItemXML> documento = Copia_XML(raiz);
  set->Pon_Documento_GPX(documento);
  for (auto& e : leidos) e->Pon_Documento_GPX(documento);
  Anyade_Set(set, lista);
  for (auto& e : leidos) lista.Insert(e.release());
  return true;
}

// A KML document read as the XML reader closes its elements: each Placemark
// becomes its element as soon as it ends and every folder is dropped when it
// ends, so a long file never stands whole as a tree. The elements come out in
// this order: per folder (Document, Folder or any other element) its tracks, its waypoint set, then
// what its sub-folders gave, in their order.
class TLectorKML {
 public:
  explicit TLectorKML(const char* fichero) : fichero_(fichero) {}

  bool Lee(TMonitorProc* monitor, TListaElementos& lista, DString& error) {
    limite_.monitor = monitor;
    TLectorXML lector(monitor);
    lector_ = &lector;
    lector.Pon_Consumidor([this](const TItemXML& documento, const TItemXML& hijo) {
      const std::vector<TItemXML*> ancestros = {const_cast<TItemXML*>(&documento)};
      return Cierra(ancestros, hijo);
    });
    lector.Pon_Consumidor_Interior(
        [this](const std::vector<TItemXML*>& ancestros, const TItemXML& hijo) { return Cierra(ancestros, hijo); });
    TItemXML raiz;
    const bool leido = Lee_Con_Lector_GPX_KML(fichero_, lector, raiz, error);
    // The document element is the outermost folder, its set named after the file.
    std::vector<TSalida> salidas = Termina_Nivel(0, false, fichero_);
    lector_ = nullptr;
    if (!leido || fallo_) {
      if (limite_.cancelado) {
        error = LanguageText("ZarerADE", 81);
      } else if (limite_.agotado) {
        error = fichero_ + ": its elements would take more than ";
        error.AppendInt(static_cast<int>(TLimiteKML::kMaximo >> 20));
        error += " MB of memory; it is not read";
      } else if (fallo_) {
        error = error_;
      }
      return false;
    }
    for (TSalida& s : salidas) {
      if (s.track) {
        lista.Insert(s.track.release());
        continue;
      }
      auto set = std::make_unique<TBalizas>(nullptr);
      set->Pon_Nombre(s.nombre.Text());
      for (auto& b : s.balizas) set->Anyade_Baliza(b.release());
      Anyade_Set(set, lista);
    }
    return true;
  }

 private:
  // A finished track, or the waypoints of a folder's set with its name (or,
  // for a Document, the name of the folder around it, not known yet).
  struct TSalida {
    std::unique_ptr<TVolGPS> track;
    std::vector<std::unique_ptr<TBaliza>> balizas;
    bool hereda = false;
    DString nombre;
  };
  // What an open folder gathered: its placemarks' tracks and waypoints, and what
  // its closed sub-folders gave.
  struct TNivel {
    std::vector<std::unique_ptr<TVolGPS>> tracks;
    std::vector<std::unique_ptr<TBaliza>> balizas;
    std::vector<TSalida> hijos;
  };

  TNivel& Nivel(size_t n) {
    if (niveles_.size() <= n) niveles_.resize(n + 1);
    return niveles_[n];
  }

  std::vector<TSalida> Termina_Nivel(size_t n, bool hereda, const DString& nombre) {
    TNivel nivel = std::move(Nivel(n));
    niveles_[n] = TNivel();
    std::vector<TSalida> salidas;
    for (auto& t : nivel.tracks) {
      TSalida s;
      s.track = std::move(t);
      salidas.push_back(std::move(s));
    }
    if (!nivel.balizas.empty()) {
      TSalida s;
      s.balizas = std::move(nivel.balizas);
      s.hereda = true;
      salidas.push_back(std::move(s));
    }
    for (TSalida& h : nivel.hijos) salidas.push_back(std::move(h));
    // A Document's set, and those of Documents inside it, take the name of the
    // folder around it; any other folder names them.
    if (!hereda) {
      for (TSalida& s : salidas)
        if (s.hereda) {
          s.nombre = nombre;
          s.hereda = false;
        }
    }
    return salidas;
  }

  // An element has been read whole below the folder ancestros.back().
  bool Cierra(const std::vector<TItemXML*>& ancestros, const TItemXML& hijo) {
    // Inside a Placemark everything stays for the Placemark's reading.
    for (const TItemXML* a : ancestros)
      if (a->nombre == "Placemark") return false;
    const size_t n = ancestros.size();
    if (hijo.nombre == "Placemark") {
      std::vector<std::unique_ptr<TBaliza>> b;
      std::unique_ptr<TVolGPS> t;
      if (!Lee_Placemark_KML(hijo, b, t, error_, limite_)) {
        // The document is refused: nothing more is read, and what it built
        // goes with the reader at once, before the refusal is shown.
        fallo_ = true;
        niveles_.clear();
        lector_->Detiene();
        return true;
      }
      for (auto& baliza : b) Nivel(n - 1).balizas.push_back(std::move(baliza));
      if (t) {
        t->Pon_Flag(kFlagSinFichero);
        Nivel(n - 1).tracks.push_back(std::move(t));
      }
      return true;
    }
    // A folder's name is the last "name" among its children: kept until it ends.
    if (hijo.nombre == "name" && hijo.Num_Hijos() == 0) return false;
    DString nombre;
    for (int k = 0; k < hijo.Num_Hijos(); ++k)
      if (hijo.Hijo(k).nombre == "name") nombre = hijo.Hijo(k).texto;
    std::vector<TSalida> salidas = Termina_Nivel(n, hijo.nombre == "Document", nombre);
    for (TSalida& s : salidas) Nivel(n - 1).hijos.push_back(std::move(s));
    return true;
  }

  DString fichero_;
  TLimiteKML limite_;
  std::vector<TNivel> niveles_;
  TLectorXML* lector_ = nullptr;  // the read under way
  bool fallo_ = false;
  DString error_;
};

}  // namespace

bool Lee_GPX_KML(const char* fichero, TListaElementos& lista, DString& error, TMonitorProc* monitor) {
  const bool kml = HasExtension(fichero, "kml") || HasExtension(fichero, "kmz");
  // A file larger than memory is refused with a text, never the end of the program.
  try {
    if (kml) {
      TLectorKML lector(fichero);
      if (!lector.Lee(monitor, lista, error)) return false;
    } else if (!Lee_GPX_Elementos(fichero, lista, error, monitor)) {
      return false;
    }
  } catch (const std::bad_alloc&) {
    error = DString("Not enough memory to read ") + fichero;
    return false;
  }
  if (lista.Count() == 0) {
    error = DString("Tarvolin could not read any useful data from ") + fichero;
    return false;
  }
  return true;
}
