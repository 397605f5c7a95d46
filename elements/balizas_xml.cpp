// Waypoints as children of an XML tree: GPX "wpt" and "rtept" elements and KML
// placemarks read, GPX elements written.
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/containers.h"
#include "core/dstring_parse.h"
#include "elements/balizas.h"
#include "elements/gpx_conservado.h"
#include "elements/gpx_kml.h"
#include "elements/iconos_garmin.h"
#include "elements/item_xml.h"
#include "services/config.h"
#include "services/config_vars.h"

namespace {

constexpr int kWGS84 = 0;

void Texto_Numero(DString& out, const char* format, double v) {
  char text[64];
  std::snprintf(text, sizeof text, format, v);
  out = text;
}

// The node kept for a GPX waypoint that holds nothing more than the program
// writes but has no symbol: shared by all of them.
std::shared_ptr<const TItemXML> Punto_Sin_Simbolo() {
  static const std::shared_ptr<const TItemXML> vacio = std::make_shared<const TItemXML>("wpt");
  return vacio;
}

// Whether the symbol read is written back with the same name.
bool Simbolo_Vuelve(const TBaliza& b, const DString* leido) {
  return leido != nullptr && Nombre_GPX_Icono(b.nombre_simbolo.Text()) == *leido;
}

}  // namespace

bool TBalizas::Lee_Balizas_XML(const TItemXML& nodo, const char* tag) {
  Empieza_Lectura_XML();
  const bool kml = DString(tag).EqualsNoCase("Placemark");
  for (int i = 0; i < nodo.Num_Hijos(); ++i) {
    const TItemXML& child = nodo.Hijo(i);
    if (kml && child.nombre == "name") Pon_Nombre(child.texto.Text());
    else if (child.nombre == tag) Lee_Baliza_XML(child);
  }
  Termina_Lectura_XML();
  return true;
}

void TBalizas::Termina_Lectura_XML() {
  simbolos_gpx_.clear();
  Recalcula_Extension();
}

bool TBalizas::Lee_Baliza_XML(const TItemXML& child) {
  auto b = std::make_unique<TBaliza>(this);
  TPuntoCoord p;
  p.altitud = TBaliza::kSinAltitud;  // no "ele": no altitude, not 0 m
  bool has_lat = false, has_lon = false, con_enlace = false, con_simbolo = false;
  const DString* simbolo_leido = nullptr;
  for (int k = 0; k < child.Num_Hijos(); ++k) {
    const TItemXML& e = child.Hijo(k);
    const DString& name = e.nombre;
    // By the first letter first: this runs for every element of a long file.
    switch (name.CharAt(0)) {
      case 'n':
        if (name == "name") b->nombre = e.texto;
        break;
      case 'c':
        if (name == "cmt") b->comentario = e.texto;
        break;
      case 'd':
        if (name == "desc") b->descripcion = e.texto;
        break;
      case 't':
        if (name == "time") Lee_Hora_GPX(e.texto, b->tiempo);
        break;
      case 'l':
        if (name == "lat") {
          p.lat = e.texto.ToDouble();
          has_lat = true;
        } else if (name == "lon") {
          p.lon = e.texto.ToDouble();
          has_lon = true;
        } else if (name == "link" && !con_enlace) {
          // The first link is the waypoint's; the others are kept as read,
          // each text with its own address.
          con_enlace = true;
          for (int h = 0; h < e.Num_Hijos(); ++h) {
            if (e.Hijo(h).nombre == "href") b->enlace = e.Hijo(h).texto;
            else if (e.Hijo(h).nombre == "text") b->texto_enlace = e.Hijo(h).texto;
          }
          origen_simple_ = 0;
        }
        break;
      case 'e':
        if (name == "ele") p.altitud = static_cast<float>(e.texto.ToDouble());
        break;
      case 's':
        if (name == "sym") {
          con_simbolo = true;
          simbolo_leido = &e.texto;
          // Files use a handful of symbols: each GPX name is looked up in the table once.
          auto found = simbolos_gpx_.find(e.texto.Text());
          if (found == simbolos_gpx_.end())
            found = simbolos_gpx_.emplace(e.texto.Text(), Nombre_Icono_Por_Nombre_GPX(e.texto.Text())).first;
          b->Pon_Simbolo(found->second.Text());
          origen_simple_ = 0;
        }
        break;
      case 'P':
        if (name == "Point") {
          bool con_altitud = false;
          if (Lee_Punto_KML(e, p, con_altitud)) has_lat = has_lon = true;
        }
        break;
      default: break;
    }
  }
  if (!has_lat || !has_lon) return false;
  p.Cambia_Datum(kWGS84, -1);
  b->posicion = p;
  // What a GPX waypoint holds beyond what the program writes of it is kept;
  // one without a symbol keeps that, to be written back without one.
  if (child.nombre != "Placemark") {
    if (Punto_Con_Extras(child) || (con_simbolo && !Simbolo_Vuelve(*b, simbolo_leido)))
      b->Pon_Leido_GPX(Copia_XML(child));
    else if (!con_simbolo)
      b->Pon_Leido_GPX(Punto_Sin_Simbolo());
  }
  Anyade_Baliza(b.release(), -1, false);
  return true;
}

void Escribe_Baliza_GPX(const TBaliza& b, TItemXML& w, bool simbolo_defecto) {
  TPuntoCoord p = b.posicion;
  p.Cambia_Datum(-1, kWGS84);
  DString number;
  Texto_Numero(number, "%.8f", p.lat);
  w.Anyade_Valor("lat", number, true);
  Texto_Numero(number, "%.8f", p.lon);
  w.Anyade_Valor("lon", number, true);
  if (b.Tiene_Altitud()) {
    Texto_Numero(number, "%.3f", b.posicion.altitud);
    w.Anyade_Valor("ele", number, false);
  }
  // In the order GPX 1.1 gives the children of a waypoint.
  if (!b.tiempo.IsUnset()) w.Anyade_Valor("time", Texto_Hora_GPX(b.tiempo), false);
  if (!b.nombre.IsEmpty()) w.Anyade_Valor("name", b.nombre, false);
  if (!b.comentario.IsEmpty()) w.Anyade_Valor("cmt", b.comentario, false);
  if (!b.descripcion.IsEmpty()) w.Anyade_Valor("desc", b.descripcion, false);
  if (!b.enlace.IsEmpty()) {
    TItemXML* link = w.Anyade_Elemento("link");
    link->Anyade_Valor("href", b.enlace, true);
    if (!b.texto_enlace.IsEmpty()) link->Anyade_Valor("text", b.texto_enlace, false);
  }
  const bool defecto = !simbolo_defecto && b.nombre_simbolo == Config().Simbolo.Get();
  if (!b.nombre_simbolo.IsEmpty() && !defecto) w.Anyade_Valor("sym", Nombre_GPX_Icono(b.nombre_simbolo.Text()), false);
}

void Escribe_Baliza_GPX_Leida(const TBaliza& b, TItemXML& w) {
  const TItemXML* leido = b.Leido_GPX().get();
  // A waypoint the file gave no symbol shows the default one, and is written
  // back without one unless it was given another.
  Escribe_Baliza_GPX(b, w, leido == nullptr || leido->Busca_Hijo("sym") != nullptr);
  if (leido != nullptr) Funde_Leido_GPX(w, *leido, TTipoGPX::kPunto);
}

bool TBalizas::Escribe_Balizas_XML(TItemXML& nodo, const char* tag, DString&) const {
  for (int i = 0; i < balizas_.Count(); ++i) Escribe_Baliza_GPX_Leida(*balizas_.At(i), *nodo.Anyade_Elemento(tag));
  return true;
}

void TBalizas::Lee_Carpeta_KML(const TItemXML& carpeta) {
  // Placemarks are read wherever they stand: in the document element itself,
  // a Document, a Folder or any other element holding them.
  for (int i = 0; i < carpeta.Num_Hijos(); ++i) {
    const TItemXML& hijo = carpeta.Hijo(i);
    if (hijo.nombre == "Placemark") Lee_Baliza_XML(hijo);
    else if (hijo.Num_Hijos() > 0) Lee_Carpeta_KML(hijo);
  }
}
