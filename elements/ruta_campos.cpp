// The route's data fields, the fields of each of its waypoints, the fields the
// user can edit, and the flat point index over the waypoints and the vertices of
// their leg polylines, with the distances along the route that graphs use.
//
// The flat index: waypoint i contributes 1 + n points, itself (sub-point 0) and
// the n vertices of its leg polyline (sub-point k is vertex k - 1).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <vector>

#include "core/filenames.h"
#include "core/units.h"
#include "elements/campos.h"
#include "elements/fichero_comun.h"
#include "elements/ruta.h"
#include "elements/valcampo.h"
#include "geodesy/distancias.h"

namespace {

enum CampoRuta {
  kAltitud = 6,
  kAltitudMaxima = 119,
  kAltitudMinima = 121,
  kDesnivelExtremos = 122,
  kDesnivelTotal = 123,
  kAscensoAcumulado = 124,
  kFichero = 1201,
  kLongitud = 1202,
  kArea = 1203,
  kColor = 1204,
  kAncho = 1205,
  kAnchoMetros = 1206,
  kFAI = 1207,
  kDistanciaFAI = 1208,
  kLongitudTramo = 1301,
  kDistanciaInicio = 1302,
  kRumboTramo = 1303,
  kNumero = 1304,
  kNombre = 1305,
  kPlaneo = 1307,
  kNumeroBalizas = 1803,
};

constexpr const char* kTextosFAI[2] = {"No FAI route", "FAI Triangle"};

int Tamanyo_Grupo(const TBaliza& b) {
  const TPolilineaCoords* p = b.Polilinea_Tramo();
  return 1 + (p != nullptr ? p->Num_Puntos() : 0);
}

}  // namespace

// ---- Data fields ----

bool TRuta::Retorna_Val_Campo_Global(int campo, TValCampo& v, bool bruto, bool con_unidad) {
  try {
    v.texto.Clear();
    v.valor = 0;
    const int n = Num_Balizas();
    // Only waypoints with an altitude count; a statistic with none to count
    // has no value (an empty text), never the marker of a missing altitude.
    std::vector<double> alturas;
    for (int i = 0; i < n; ++i)
      if (Retorna_Baliza(i)->Tiene_Altitud()) alturas.push_back(Retorna_Baliza(i)->posicion.altitud);
    double minima = 0.0, maxima = 0.0;
    if (!alturas.empty()) {
      const auto [baja, alta] = std::ranges::minmax_element(alturas);
      minima = *baja;
      maxima = *alta;
    }
    switch (campo) {
      case kAltitudMaxima:
      case kAltitudMinima:
      case kDesnivelTotal: {
        const double x = campo == kAltitudMaxima ? maxima : campo == kAltitudMinima ? minima : maxima - minima;
        if (!AltitudeStatisticValue(!alturas.empty(), x, v)) return true;
        break;
      }
      case kDesnivelExtremos: {
        const bool extremos = n > 0 && Retorna_Baliza(0)->Tiene_Altitud() && Retorna_Baliza(n - 1)->Tiene_Altitud();
        const double x = extremos ? Retorna_Baliza(n - 1)->posicion.altitud - Retorna_Baliza(0)->posicion.altitud : 0.0;
        if (!AltitudeStatisticValue(extremos, x, v)) return true;
        break;
      }
      case kAscensoAcumulado: {
        // Between the waypoints that have an altitude, in order.
        double subida = 0.0;
        for (size_t i = 1; i < alturas.size(); ++i) subida += std::max(0.0, alturas[i] - alturas[i - 1]);
        if (!AltitudeStatisticValue(!alturas.empty(), subida, v)) return true;
        break;
      }
      case kFichero: {
        // A route of a file of several kinds is named inside it: its file is
        // the shared one's; a route never saved has none.
        const TFicheroComun* comun = Comun_Propio();
        const DString fichero = comun ? comun->Fichero() : Tiene_Flag(kFlagSinFichero) ? DString() : nombre_;
        v.texto = FileNameOf(fichero.Text());
        break;
      }
      case kLongitud: v.valor = Distancia(0, n - 1); break;
      case kArea: v.valor = std::fabs(Area()); break;
      case kColor: v.valor = static_cast<double>(Color()); break;
      case kAncho: v.valor = ancho_linea; break;
      case kAnchoMetros:
        if (!GroundWidthValue(ancho_metros, v)) return true;
        break;
      case kFAI:
        v.valor = fai;
        if (fai == 0 || fai == 1) {
          v.texto = kTextosFAI[fai];
          return true;
        }
        break;
      case kDistanciaFAI: v.valor = Distancia_FAI(); break;
      case kNumeroBalizas: v.valor = n; break;
      default: v.texto = "Internal Error"; return false;
    }
    FormatFieldValue(campo, v, bruto, con_unidad);
    return true;
  } catch (const std::exception&) {
    v.texto = "Undef. error in TRuta::Retorna_Val_Campo_Global";
    return false;
  }
}

bool TRuta::Retorna_Val_Campo_Baliza(int a, int campo, TValCampo& v, bool bruto, bool con_unidad) {
  try {
    v.texto.Clear();
    v.valor = 0;
    if (a < 0 || a >= Num_Balizas()) return false;
    TBaliza* b = Retorna_Baliza(a);
    switch (campo) {
      case kAltitud:
        if (!b->Tiene_Altitud()) return true;  // no value: an empty text
        v.valor = b->posicion.altitud;
        break;
      case kLongitudTramo:
        if (a == 0) return false;
        v.valor = Distancia(a - 1, a);
        break;
      case kDistanciaInicio: v.valor = Distancia(0, a); break;
      case kRumboTramo:
        if (a == 0) return false;
        v.valor = Rumbo(Retorna_Baliza(a - 1)->posicion, b->posicion);
        break;
      case kNumero: {
        // The number is filled but the answer is false, as the lists expect.
        v.valor = a + 1;
        char texto[16];
        std::snprintf(texto, sizeof texto, "%d", a + 1);
        v.texto = texto;
        return false;
      }
      case kNombre: v.texto = b->nombre; break;
      case kPlaneo:
        // Without both altitudes there is no glide, as on the level.
        if (a > 0 && b->Tiene_Altitud() && Retorna_Baliza(a - 1)->Tiene_Altitud()) {
          const double dz = std::trunc(b->posicion.altitud) - std::trunc(Retorna_Baliza(a - 1)->posicion.altitud);
          v.valor = std::fabs(dz) <= 1.0 ? 0.0 : Distancia(a - 1, a) / dz;
        }
        break;
      default:
        v.texto = "Internal Error";
        return b->Retorna_Val_Campo_Global(campo, v, bruto, con_unidad);
    }
    FormatFieldValue(campo, v, bruto, con_unidad);
    return true;
  } catch (const std::exception&) {
    v.texto = "Undef. error in TRuta::Retorna_Val_Campo_Baliza";
    return false;
  }
}

void TRuta::Retorna_Lista_Campos(TListaCampos& lista) {
  for (int id : {kFichero, kLongitud, kNumeroBalizas, kArea, kColor, kAncho, kAnchoMetros, kAltitudMaxima,
                 kAltitudMinima, kDesnivelExtremos, kDesnivelTotal, kAscensoAcumulado, kFAI})
    Anyade_Campo(lista, id);
  if (fai != 0) Anyade_Campo(lista, kDistanciaFAI);
}

bool TRuta::Retorna_Opciones_Campo(int campo, VectorP<TValCampo>& opciones) {
  if (campo != kFAI) return false;
  for (int i = 0; i < 2; ++i) opciones.Insert(new TValCampo(i, kTextosFAI[i]));
  return true;
}

void TRuta::Asigna_Val_Campo_Texto(int campo, const char* texto, double numero) {
  switch (campo) {
    case kColor: Pon_Color(static_cast<uint32_t>(DString(texto).ToDouble())); break;
    case kAncho: ancho_linea = static_cast<int>(numero); break;
    case kAnchoMetros: ancho_metros = static_cast<float>(numero); break;
    case kFAI: Pon_FAI(static_cast<int>(numero)); break;
    default: return;
  }
  Estilo_A_Tramos();
  Marca_Modificado();
}

bool TRuta::Rango_Valor(int cantidad, double& minimo, double& maximo, int flags, int primero, int ultimo) {
  if (cantidad != kAltitud) return false;
  // Over the flat points from `primero` to `ultimo` (-1: the ends), the legs'
  // vertices with their waypoints, as the profile draws them.
  bool hay = false;
  int indice = 0;
  for (int i = 0; i < Num_Balizas(); ++i) {
    const TBaliza& b = *Retorna_Baliza(i);
    const TPolilineaCoords* tramo = b.Polilinea_Tramo();
    const int g = Tamanyo_Grupo(b);
    for (int k = 0; k < g; ++k, ++indice) {
      if (indice < primero || (ultimo >= 0 && indice > ultimo)) continue;
      const double z = k == 0 ? b.posicion.altitud : tramo->Punto(k - 1).altitud;
      if (z <= -999.0) continue;
      minimo = hay ? std::min(minimo, z) : z;
      maximo = hay ? std::max(maximo, z) : z;
      hay = true;
    }
  }
  // In the unit the values are shown in, unless raw values are asked for.
  if (hay && flags == 0) {
    const int u = CurrentUnit(kMagAltitude);
    minimo = ConvertUnits(minimo, kMagAltitude, DefaultUnit(kMagAltitude), u);
    maximo = ConvertUnits(maximo, kMagAltitude, DefaultUnit(kMagAltitude), u);
  }
  return hay;
}

// ---- The flat point index ----

int TRuta::Num_Puntos() {
  int total = 0;
  for (int i = 0; i < Num_Balizas(); ++i) total += Tamanyo_Grupo(*Retorna_Baliza(i));
  return total;
}

bool TRuta::Descompone_Indice(int indice, int& baliza, int& sub_punto) {
  if (indice < 0) return false;
  for (int i = 0; i < Num_Balizas(); ++i) {
    const int g = Tamanyo_Grupo(*Retorna_Baliza(i));
    if (indice < g) {
      baliza = i;
      sub_punto = indice;
      return true;
    }
    indice -= g;
  }
  return false;
}

// A whole group adds its leg as the route distances count it, so the distance
// of every waypoint equals Distancia (0, i) and the index below is its exact
// inverse.
double TRuta::Distancia_Hasta(int punto) {
  int baliza = 0, sub = 0;
  if (punto <= 0 || !Descompone_Indice(punto, baliza, sub)) {
    if (punto <= 0) return 0.0;
    return Distancia(0, Num_Balizas() - 1);
  }
  return Distancia_Hasta_Sub(baliza, sub);
}

double TRuta::Distancia_Hasta_Sub(int baliza, int sub_punto) {
  double d = Distancia(0, baliza);
  if (baliza < 0 || baliza >= Num_Balizas()) return d;
  TPolilineaCoords* p = Retorna_Baliza(baliza)->Polilinea_Tramo();
  if (sub_punto > 0 && p != nullptr) d += p->Distancia_Vertice(sub_punto - 1);
  return d;
}

int TRuta::Indice_Punto_Distancia(double distancia) {
  if (distancia <= 0) return 0;
  const int n = Num_Balizas();
  int base = 0;
  double inicio = 0.0;
  for (int i = 0; i < n; ++i) {
    TBaliza* b = Retorna_Baliza(i);
    if (distancia <= inicio) return base;
    TPolilineaCoords* p = b->Polilinea_Tramo();
    if (p != nullptr && p->Num_Puntos() > 0) {
      // The first vertex at or beyond the distance (the vertices are in
      // order along the line), summed as Distancia_Hasta_Sub sums them.
      int lo = 0, hi = p->Num_Puntos();
      while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (inicio + p->Distancia_Vertice(mid) >= distancia) hi = mid;
        else lo = mid + 1;
      }
      if (lo < p->Num_Puntos()) return base + 1 + lo;
    }
    base += Tamanyo_Grupo(*b);
    if (i + 1 < n) inicio += Longitud_Tramo(i);
  }
  return base - 1;
}

const char* TRuta::Nombre_Punto(int numero, int) {
  if (numero < 0 || numero >= Num_Balizas()) return nullptr;
  return Retorna_Baliza(numero)->nombre.Text();
}

bool TRuta::Retorna_Val_Campo_Subpunto(int campo, int baliza, int sub_punto, TValCampo& valor, int flags) {
  if (baliza < 0 || baliza >= Num_Balizas()) return false;
  if (sub_punto == 0) return Retorna_Val_Campo_Baliza(baliza, campo, valor, (flags & 1) != 0, (flags & 2) != 0);
  TPolilineaCoords* p = Retorna_Baliza(baliza)->Polilinea_Tramo();
  if (campo != kAltitud || p == nullptr || sub_punto - 1 >= p->Num_Puntos()) return false;
  valor.texto.Clear();
  valor.valor = p->Punto(sub_punto - 1).altitud;
  FormatFieldValue(campo, valor, (flags & 1) != 0, (flags & 2) != 0);
  return true;
}
