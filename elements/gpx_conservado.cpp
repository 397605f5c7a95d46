#include "elements/gpx_conservado.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

#include "core/temps.h"
#include "elements/elemento_gps.h"
#include "elements/gpx_kml.h"
#include "elements/iconos_garmin.h"

namespace {

using THijos = std::vector<std::unique_ptr<TItemXML>>;

bool Es(const DString& nombre, const char* texto) { return std::strcmp(nombre.Text(), texto) == 0; }

bool Es_Uno_De(const DString& nombre, std::initializer_list<const char*> nombres) {
  for (const char* n : nombres)
    if (Es(nombre, n)) return true;
  return false;
}

// The child elements of each kind in the order GPX 1.1 gives them.
std::span<const char* const> Orden(TTipoGPX tipo) {
  static constexpr const char* kPunto[] = {"ele",  "time", "magvar", "geoidheight", "name",          "cmt",
                                           "desc", "src",  "link",   "sym",         "type",          "fix",
                                           "sat",  "hdop", "vdop",   "pdop",        "ageofdgpsdata", "dgpsid",
                                           "extensions"};
  static constexpr const char* kDocumento[] = {"metadata", "wpt", "rte", "trk", "extensions"};
  static constexpr const char* kDocumento10[] = {"name", "desc",     "author", "email", "url", "urlname",
                                                 "time", "keywords", "bounds", "wpt",   "rte", "trk"};
  static constexpr const char* kMetadata[] = {"name", "desc",     "author", "copyright", "link",
                                              "time", "keywords", "bounds", "extensions"};
  static constexpr const char* kEnlace[] = {"text", "type"};
  static constexpr const char* kRuta[] = {"name", "cmt", "desc", "src", "link", "number", "type", "extensions", "rtept"};
  static constexpr const char* kTrack[] = {"name", "cmt",  "desc",       "src",   "link",
                                           "number", "type", "extensions", "trkseg"};
  static constexpr const char* kSegmento[] = {"trkpt", "extensions"};
  switch (tipo) {
    case TTipoGPX::kDocumento: return kDocumento;
    case TTipoGPX::kDocumento10: return kDocumento10;
    case TTipoGPX::kMetadata: return kMetadata;
    case TTipoGPX::kPunto:
    case TTipoGPX::kPuntoTrack: return kPunto;
    case TTipoGPX::kEnlace: return kEnlace;
    case TTipoGPX::kRuta: return kRuta;
    case TTipoGPX::kTrack: return kTrack;
    case TTipoGPX::kSegmento: return kSegmento;
  }
  return {};
}

// Whether the `vez`-th child of that name is one the program models (writes
// from its own values) for this kind.
bool Modelado(TTipoGPX tipo, const DString& n, int vez, bool cambiado) {
  switch (tipo) {
    case TTipoGPX::kDocumento:
      // An unchanged file's header and metadata stay entirely as read.
      return Es_Uno_De(n, {"wpt", "rte", "trk"}) ||
             (cambiado && Es_Uno_De(n, {"version", "creator", "xmlns", "xmlns:xsi", "xsi:schemaLocation", "metadata"}));
    case TTipoGPX::kDocumento10:
      return Es_Uno_De(n, {"wpt", "rte", "trk"}) ||
             (cambiado && Es_Uno_De(n, {"version", "creator", "xmlns", "xmlns:xsi", "xsi:schemaLocation", "time", "bounds"}));
    case TTipoGPX::kMetadata: return cambiado && Es_Uno_De(n, {"time", "bounds"});
    case TTipoGPX::kPunto:
      return Es_Uno_De(n, {"lat", "lon", "ele", "time", "name", "cmt", "desc", "sym"}) || (Es(n, "link") && vez == 0);
    case TTipoGPX::kPuntoTrack: return Es_Uno_De(n, {"lat", "lon", "ele", "time"});
    case TTipoGPX::kEnlace: return Es_Uno_De(n, {"href", "text"});
    case TTipoGPX::kRuta: return Es_Uno_De(n, {"name", "rtept"});
    case TTipoGPX::kTrack: return Es_Uno_De(n, {"name", "desc", "trkseg"});
    case TTipoGPX::kSegmento: return Es(n, "trkpt");
  }
  return false;
}

// The kind a modelled child with children of its own is merged as, if any.
bool Tipo_Hijo(TTipoGPX tipo, const DString& n, TTipoGPX& hijo) {
  if (tipo == TTipoGPX::kDocumento && Es(n, "metadata")) hijo = TTipoGPX::kMetadata;
  else if (Es(n, "link") && tipo != TTipoGPX::kEnlace) hijo = TTipoGPX::kEnlace;
  else if (Es(n, "trkseg") && tipo == TTipoGPX::kTrack) hijo = TTipoGPX::kSegmento;
  else return false;
  return true;
}

// A number that fills the text (blanks around it allowed).
bool Numero(const DString& texto, double& v) {
  const char* s = texto.Text();
  char* fin = nullptr;
  v = std::strtod(s, &fin);
  if (fin == s || !std::isfinite(v)) return false;
  while (*fin == ' ') ++fin;
  return *fin == '\0';
}

int Decimales(const DString& texto) {
  const char* punto = std::strchr(texto.Text(), '.');
  if (punto == nullptr) return 0;
  int d = 0;
  while (punto[1 + d] >= '0' && punto[1 + d] <= '9') ++d;
  return d;
}

// Whether the text read and the text written give the program the same value,
// so the text read may stay. A written number stands for every value that
// prints as it; an altitude passed through a float, for that float's too.
bool Mismo_Valor(TTipoGPX tipo, const TItemXML& leido, const TItemXML& escrito, bool cabecera_leida) {
  if ((tipo == TTipoGPX::kDocumento || tipo == TTipoGPX::kDocumento10) && leido.Es_Atributo()) return cabecera_leida;
  if (leido.texto == escrito.texto) return true;
  const DString& n = escrito.nombre;
  if (Es(n, "time")) {
    TTemps a, b;
    return Lee_Hora_GPX(leido.texto, a) && Lee_Hora_GPX(escrito.texto, b) && a == b;
  }
  if (Es(n, "sym")) return Nombre_Icono_Por_Nombre_GPX(leido.texto.Text()) == Nombre_Icono_Por_Nombre_GPX(escrito.texto.Text());
  double a, b;
  if (!Numero(leido.texto, a) || !Numero(escrito.texto, b)) return false;
  double margen = 0.5 * std::pow(10.0, -Decimales(escrito.texto)) * (1 + 1e-9);
  if (Es(n, "ele")) margen += std::fabs(a) * 1.2e-7;
  return std::fabs(a - b) <= margen;
}

// A child's place in the schema: attributes first, a child the schema does not
// name right after the one before it.
int Rango(TTipoGPX tipo, const TItemXML& hijo, int anterior) {
  if (hijo.Es_Atributo()) return -1;
  int i = 0;
  for (const char* n : Orden(tipo)) {
    if (Es(hijo.nombre, n)) return i;
    ++i;
  }
  return anterior;
}

int Vez(const std::vector<const TItemXML*>& vistos, const DString& nombre) {
  int vez = 0;
  for (const TItemXML* v : vistos)
    if (v->nombre == nombre) ++vez;
  return vez;
}

}  // namespace

std::unique_ptr<TItemXML> Copia_XML(const TItemXML& nodo, std::initializer_list<const char*> sin) {
  auto copia = std::make_unique<TItemXML>(nodo.nombre.Text());
  copia->texto = nodo.texto;
  copia->atributo = nodo.atributo;
  copia->declaracion = nodo.declaracion;
  copia->comentario = nodo.comentario;
  copia->conservado = nodo.conservado;
  for (int i = 0; i < nodo.Num_Hijos(); ++i) {
    const TItemXML& h = nodo.Hijo(i);
    if (!Es_Uno_De(h.nombre, sin)) copia->Anyade_Hijo(Copia_XML(h, sin).release());
  }
  return copia;
}

void Funde_Leido_GPX(TItemXML& escrito, const TItemXML& leido, TTipoGPX tipo, bool cambiado) {
  // A GPX 1.1 or 1.0 file keeps its version and its header (creator, schema
  // locations) as read; one of another version is written as 1.1, with the
  // program's header.
  const TItemXML* version = tipo == TTipoGPX::kDocumento ? leido.Busca_Hijo("version") : nullptr;
  const bool cabecera_leida = version != nullptr && (version->texto == "1.1" || version->texto == "1.0");
  if (version != nullptr && version->texto == "1.0") {
    Pasa_A_GPX_10(escrito);
    tipo = TTipoGPX::kDocumento10;
  }
  THijos nuevos = escrito.Suelta_Hijos();
  std::vector<bool> usado(nuevos.size(), false);
  // Each written child's name and kind, and its turn among those of its name
  // (the children themselves move out as they are placed).
  std::vector<std::pair<DString, bool>> claves;
  std::vector<int> veces;
  for (size_t i = 0; i < nuevos.size(); ++i) {
    int vez = 0;
    for (size_t j = 0; j < i; ++j) vez += claves[j].first == nuevos[i]->nombre ? 1 : 0;
    claves.emplace_back(nuevos[i]->nombre, nuevos[i]->Es_Atributo());
    veces.push_back(vez);
  }
  // The written child standing for the `vez`-th of that name (an attribute:
  // -1), if not placed yet.
  auto Escrito = [&](const DString& nombre, int vez) -> int {
    for (size_t i = 0; i < nuevos.size(); ++i) {
      if (claves[i].first != nombre || claves[i].second != (vez < 0)) continue;
      if (vez < 0 || veces[i] == vez) return usado[i] ? -1 : static_cast<int>(i);
    }
    return -1;
  };
  THijos salida;
  std::vector<int> rangos;
  std::vector<const TItemXML*> vistos;
  for (int i = 0; i < leido.Num_Hijos(); ++i) {
    const TItemXML& h = leido.Hijo(i);
    const int vez = Vez(vistos, h.nombre);
    if (h.conservado == 0) vistos.push_back(&h);
    std::unique_ptr<TItemXML> sale;
    if (h.conservado != 0 || !Modelado(tipo, h.nombre, vez, cambiado)) {
      sale = Copia_XML(h);
    } else {
      const int k = Escrito(h.nombre, h.Es_Atributo() ? -1 : vez);
      if (k < 0) continue;  // the program no longer has it: it goes
      usado[static_cast<size_t>(k)] = true;
      sale = std::move(nuevos[static_cast<size_t>(k)]);
      TTipoGPX sub;
      if (sale->Num_Hijos() > 0 || h.Num_Hijos() > 0) {
        if (Tipo_Hijo(tipo, h.nombre, sub)) Funde_Leido_GPX(*sale, h, sub, cambiado);
      } else if (Mismo_Valor(tipo, h, *sale, cabecera_leida)) {
        sale->texto = h.texto;
      }
    }
    rangos.push_back(Rango(tipo, *sale, rangos.empty() ? -1 : rangos.back()));
    salida.push_back(std::move(sale));
  }
  // What the file did not have goes where the schema puts it; but a file
  // without metadata keeps none: nobody asked for one.
  for (size_t i = 0; i < nuevos.size(); ++i) {
    if (usado[i] || !Modelado(tipo, claves[i].first, veces[i], cambiado)) continue;
    if (tipo == TTipoGPX::kDocumento && Es(claves[i].first, "metadata")) continue;
    const int r = Rango(tipo, *nuevos[i], -1);
    size_t pos = salida.size();
    while (pos > 0 && rangos[pos - 1] > r) --pos;
    rangos.insert(rangos.begin() + static_cast<long>(pos), r);
    salida.insert(salida.begin() + static_cast<long>(pos), std::move(nuevos[i]));
  }
  for (auto& h : salida) escrito.Anyade_Hijo(h.release());
}

namespace {

// The first "link" of a waypoint, route or route point as 1.0's "url" and
// "urlname", which take the place of those the point held; the route's points too.
void Enlace_A_GPX_10(TItemXML& nodo) {
  const TItemXML* link = nodo.Busca_Hijo("link");
  THijos hijos = nodo.Suelta_Hijos();
  for (auto& h : hijos) {
    if (link != nullptr && (Es(h->nombre, "url") || Es(h->nombre, "urlname"))) continue;
    if (Es(h->nombre, "rtept")) Enlace_A_GPX_10(*h);
    if (!Es(h->nombre, "link")) {
      nodo.Anyade_Hijo(h.release());
      continue;
    }
    if (h.get() != link) continue;
    if (const TItemXML* href = h->Busca_Hijo("href")) nodo.Anyade_Valor("url", href->texto, false);
    if (const TItemXML* texto = h->Busca_Hijo("text")) nodo.Anyade_Valor("urlname", texto->texto, false);
  }
}

}  // namespace

void Pasa_A_GPX_10(TItemXML& gpx) {
  constexpr const char* kEspacio10 = "http://www.topografix.com/GPX/1/0";
  THijos hijos = gpx.Suelta_Hijos();
  for (auto& h : hijos) {
    if (Es(h->nombre, "xmlns")) h->texto = kEspacio10;
    else if (Es(h->nombre, "version")) h->texto = "1.0";
    else if (Es(h->nombre, "xsi:schemaLocation")) h->texto = DString(kEspacio10) + " " + kEspacio10 + "/gpx.xsd";
    if (Es(h->nombre, "metadata") && !h->Es_Atributo()) {
      for (auto& m : h->Suelta_Hijos())
        if (Es_Uno_De(m->nombre, {"time", "bounds"})) gpx.Anyade_Hijo(m.release());
      continue;
    }
    if (Es_Uno_De(h->nombre, {"wpt", "rte"})) Enlace_A_GPX_10(*h);
    gpx.Anyade_Hijo(h.release());
  }
}

bool Punto_Con_Extras(const TItemXML& wpt) {
  int enlaces = 0;
  for (int i = 0; i < wpt.Num_Hijos(); ++i) {
    const TItemXML& h = wpt.Hijo(i);
    if (!Modelado(TTipoGPX::kPunto, h.nombre, Es(h.nombre, "link") ? enlaces++ : 0, true)) return true;
    if (Es(h.nombre, "link")) {
      for (int k = 0; k < h.Num_Hijos(); ++k)
        if (!Modelado(TTipoGPX::kEnlace, h.Hijo(k).nombre, 0, true)) return true;
    } else if ((Es(h.nombre, "lat") || Es(h.nombre, "lon")) ? Decimales(h.texto) > 8
                                                              : Es(h.nombre, "ele") && Decimales(h.texto) > 3) {
      return true;
    }
  }
  return false;
}

bool Punto_Track_Con_Extras(const TItemXML& trkpt) {
  for (int i = 0; i < trkpt.Num_Hijos(); ++i)
    if (!Modelado(TTipoGPX::kPuntoTrack, trkpt.Hijo(i).nombre, 0, true)) return true;
  return false;
}

void Funde_Documento_GPX(TItemXML& gpx, const TElementoGPS& elemento, bool cambiado) {
  if (const TItemXML* documento = elemento.Documento_GPX().get()) Funde_Leido_GPX(gpx, *documento, TTipoGPX::kDocumento, cambiado);
}
