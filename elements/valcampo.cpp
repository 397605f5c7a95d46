#include "elements/valcampo.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "core/units.h"
#include "elements/campos.h"
#include "services/idioma.h"

namespace {

constexpr int kUnidadMetro = 10;
constexpr int kUnidadKm = 11;
constexpr int kUnidadGrado = 40;
constexpr int kUnidadRazon = 81;  // map scale as "1:n"

// Distance to the next waypoint and along the route: shown coarser.
bool Es_Distancia_Navegacion(int campo) {
  return campo == id_campo::kDistanciaSiguiente || campo == id_campo::kDistanciaFinal;
}

// A number too large for an integer (or not a number) is taken as 0 where an
// integer is needed.
long long Entero(double valor) {
  return (std::isfinite(valor) && std::fabs(valor) < 9.0e18) ? static_cast<long long>(valor) : 0;
}

void Formatea_Color(TValCampo& v) {
  const unsigned n = static_cast<unsigned>(Entero(v.valor));
  char buf[48];
  std::snprintf(buf, sizeof buf, "rgb=%u,%u,%u", n & 255u, (n >> 8) & 255u, (n >> 16) & 255u);
  v.texto.Assign(buf);
}

void Formatea_Si_No(TValCampo& v) {
  // The common-button captions; their menu accelerator mark is dropped.
  v.texto = LanguageText("Windows", v.valor > 0.5 ? 7 : 8);
  v.texto.RemoveAmpersand();
}

// Decimals for a distance above 1: four significant digits, 0 to 3 decimals.
int Decimales_Distancia(double valor) {
  if (!(valor < 1e15)) return 0;
  const int digitos = 1 + static_cast<int>(std::floor(std::log10(std::trunc(valor))));
  const int d = 4 - digitos;
  return d < 0 ? 0 : (d > 3 ? 3 : d);
}

}  // namespace

void FormatFieldValue(int campo, TValCampo& v, bool bruto, bool con_unidad) {
  const int tipo = Tipo_Valor_Campo(campo);
  switch (tipo) {
    case kCampoTexto: case kCampoHora: case kCampoFechaHora: return;
    case kCampoColor: Formatea_Color(v); return;
    case kCampoSiNo: Formatea_Si_No(v); return;
    default: break;
  }
  const int unidad_actual = Codigo_Unidad_Campo(campo);
  int unidad_nombre = unidad_actual;
  if (!bruto) {
    int unidad = unidad_actual;
    if (unidad == kUnidadMetro && Es_Distancia_Navegacion(campo) && v.valor > 1000.0) unidad = kUnidadKm;
    v.valor = ConvertUnits(v.valor, tipo, DefaultUnit(tipo), unidad);
    v.unidad = unidad;
    unidad_nombre = unidad;
  }

  v.texto.Clear();
  const bool escala = tipo == kCampoEscala;
  if (escala && unidad_actual == kUnidadRazon) v.texto.Assign("1:");

  int decimales = UnitDecimals(unidad_actual);
  const int ceros = unidad_actual == kUnidadGrado ? 3 : 0;
  if ((tipo == kCampoDistancia || tipo == kCampoDistanciaCorta) && v.valor > 1.0)
    decimales = Decimales_Distancia(v.valor);
  if (Es_Distancia_Navegacion(campo)) {
    decimales = v.valor < 2.0 ? 1 : 0;
    if (unidad_nombre == kUnidadMetro && v.valor > 99.0) v.valor = std::trunc(v.valor / 100.0) * 100.0;
  }
  if (campo == id_campo::kHdop) decimales = 0;

  char buf[400];
  if (ceros > 0) {
    std::snprintf(buf, sizeof buf, "%0*lld", ceros, Entero(v.valor));
    v.texto.Append(buf);
  } else {
    if (escala) {
      if (v.valor < 1.0) decimales = 2;
      else if (v.valor < 10.0) decimales = 1;
    }
    // Fixed notation, '.' whatever the user's locale (the text of "%.<d>f").
    const auto fin = std::to_chars(buf, buf + sizeof buf - 1, v.valor, std::chars_format::fixed, decimales).ptr;
    const long n = fin - buf;
    *fin = '\0';
    // A single decimal that is zero is not shown ("3.0" reads "3").
    if (decimales == 1 && n >= 3 && buf[n - 2] == '.' && buf[n - 1] == '0') buf[n - 2] = '\0';
    v.texto.Append(buf);
  }
  if (con_unidad) {
    const DString nombre = UnitName(unidad_nombre);
    if (!nombre.IsEmpty()) {
      v.texto.AppendChar(' ');
      v.texto.Append(nombre);
    }
  }
}

bool GroundWidthValue(double metres, TValCampo& v) {
  if (metres < 0.0) return false;
  v.valor = metres;
  return true;
}

bool AltitudeStatisticValue(bool counted, double metres, TValCampo& v) {
  if (!counted) return false;
  v.valor = metres;
  return true;
}
