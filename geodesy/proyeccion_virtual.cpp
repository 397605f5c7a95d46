/*
 * Supplies what a projection does when its class overrides nothing: no parameters, no zone, scale
 * factors of 1, no limits of use and no offer in the user interface. The two point conversions
 * rest on the pure virtual Grados_a_Proy and Proy_a_Grados, so a class that writes those two also
 * converts from and to tagged points.
 */
#include "geodesy/proyeccion_virtual.h"

#include "geodesy/puntos.h"
#include "geodesy/rect_proy.h"
#include "services/idioma.h"

void TProyeccionVirtual::Escribe_Parametros(DString&) const {}
bool TProyeccionVirtual::Lee_Parametros(const Vector<DString>&) { return true; }
bool TProyeccionVirtual::Lee_Parametros_Ext(const Vector<DString>&) { return true; }

void TProyeccionVirtual::Descripcion(DString& out) const {
  out = Nombre_Largo();
  out += Metros() ? " meters" : " degrees";
}

void TProyeccionVirtual::Lista_Parametros(VectorP<TParamProy>&, int) {}

bool TProyeccionVirtual::Coord_a_Proy(const TPuntoProy& in, vector3D& out, int datum) const {
  try {
    TPuntoGrados g;
    if (!in.A_Grados(g, datum)) return false;
    // Set before the call, so a projection that leaves z alone, as the polyconic does, still hands
    // the altitude on; one that writes z replaces it.
    out.z = in.altitud;
    return Grados_a_Proy(g, out, datum);
  } catch (...) {
    // A conversion reports failure by its answer; nothing thrown below escapes.
    return false;
  }
}

bool TProyeccionVirtual::Proy_a_Coord(const vector3D& in, TPuntoProy& out, int datum) const {
  TPuntoGrados g;
  // Seeded with z because some projections do not touch the altitude; the others overwrite it.
  g.altitud = in.z;
  if (!Proy_a_Grados(in, g, datum)) return false;
  out.Desde_Grados(g);
  return true;
}

bool TProyeccionVirtual::Recalcula() { return true; }
void TProyeccionVirtual::Pon_Zona_Letra(char, char) {}
void TProyeccionVirtual::Zona_Letra(char* zl) const { zl[0] = 0; }
void TProyeccionVirtual::Pon_Unidades_Metros(bool) {}
bool TProyeccionVirtual::Admite_Coordenadas() const { return false; }
bool TProyeccionVirtual::Seleccionable_Para_Mapa(int) const { return false; }

bool TProyeccionVirtual::Texto_Referencia_Rejilla(const vector3D& in, TPuntoProyZona& out) const {
  out.x = in.x;
  out.y = in.y;
  return true;
}

bool TProyeccionVirtual::Lee_Referencia_Rejilla(const TPuntoProyZona& in, vector3D& out) const {
  out.x = in.x;
  out.y = in.y;
  out.z = in.z;
  return true;
}

bool TProyeccionVirtual::Usa_Zona() const { return false; }
bool TProyeccionVirtual::Zona_UTM() const { return false; }

void TProyeccionVirtual::Factores_Escala_Punto(const TPuntoCoord&, double& fx, double& fy) const {
  fx = 1.0;
  fy = 1.0;
}

void TProyeccionVirtual::Limita_Caja(TRectProy& caja) const {
  double a, b;
  // a and b are read only after a true answer: the defaults below return false without writing
  // them.
  if (Longitudes_Uso(a, b)) caja.Limita_Longitud(a, b);
  if (Latitudes_Uso(a, b)) caja.Limita_Latitud(a, b);
}
bool TProyeccionVirtual::Longitudes_Uso(double&, double&) const { return false; }
bool TProyeccionVirtual::Latitudes_Uso(double&, double&) const { return false; }

DString Texto_Idioma(const char* seccion, int n) { return LanguageText(seccion, n); }
