#include "tracks/campo_punt_vol.h"

#include <cmath>
#include <cstring>

#include "core/dstring_parse.h"
#include "core/units.h"
#include "elements/campos.h"

namespace {

// The field id of the distance channel (DST), kept in metres in B records.
constexpr int kIdDistancia = 14;



bool Dos_Digitos(const char* s, int& out) {
  if (s[0] < '0' || s[0] > '9' || s[1] < '0' || s[1] > '9') return false;
  out = (s[0] - '0') * 10 + (s[1] - '0');
  return true;
}

// Cut toward zero, past the error of a value held in binary: 2.3 m/s is held as
// 2.2999999, and its 23 tenths must not be written 22.
long long Trunca(double v) { return static_cast<long long>(v + (v >= 0 ? 1e-6 : -1e-6)); }

// The unit a value of kind `tipo` takes in a B record; distances and angles stay in
// the units the program keeps them in.
int Unidad_IGC(int campo, int tipo) {
  if (campo == kIdDistancia || tipo == kMagAngle) return DefaultUnit(tipo);
  return TrackColumnUnit(tipo);
}

// A speed wider than three characters carries the digits past the third as
// decimals (hundredths in five); three characters are whole km/h.
int Decimales_IGC(int tipo, int ancho) { return tipo == kMagSpeed && ancho > 3 ? ancho - 3 : 0; }

}  // namespace

bool TCampoPuntVol::Lee_Columnas_I(const char* entrada) {
  if (entrada == nullptr || std::strlen(entrada) < 4) return false;
  int a, b;
  if (!Dos_Digitos(entrada, a) || !Dos_Digitos(entrada + 2, b)) return false;
  if (a < kPrimeraColumna || b < a) return false;
  col_inicio = a;
  col_fin = b;
  return true;
}

bool TCampoPuntVol::Lee_Entrada_I(const char* entrada) {
  if (entrada == nullptr || std::strlen(entrada) < 7) return false;
  if (!Lee_Columnas_I(entrada)) return false;
  char codigo[4] = {entrada[4], entrada[5], entrada[6], '\0'};
  campo = Tipo_Sensor_Por_Codigo(codigo);
  return true;
}

void TCampoPuntVol::Texto_Entrada_I(DString& out, const char* otro_codigo) const {
  DString codigo;
  Codigo_Sensor(campo, codigo);
  if (codigo.Compare("XXX") == 0 && otro_codigo != nullptr && *otro_codigo) codigo = otro_codigo;
  out.Format("%02d%02d%s", col_inicio, col_fin, codigo.Text());
}

double TCampoPuntVol::Lee_Valor_B(const DString& linea) const {
  if (campo < 0) return 0.0;
  return Lee_Valor_B(linea, Tipo_Valor_Campo(campo));
}

void TCampoPuntVol::Escribe_Valor_B(double valor, DString& linea) const {
  Escribe_Valor_B(valor, campo < 0 ? 0 : Tipo_Valor_Campo(campo), linea);
}

double TCampoPuntVol::Lee_Valor_B(const DString& linea, int tipo) const {
  return Lee_Valor_B(linea.Text(), linea.Length(), 1, tipo);
}

double TCampoPuntVol::Lee_Valor_B(const char* texto, int n, int columna) const {
  if (campo < 0) return 0.0;
  return Lee_Valor_B(texto, n, columna, Tipo_Valor_Campo(campo));
}

double TCampoPuntVol::Lee_Valor_B(const char* texto, int n, int columna, int tipo) const {
  const int ultima = columna + n - 1;  // the last column the text reaches
  if (col_inicio < columna || col_fin < col_inicio || ultima < col_inicio) return 0.0;
  const int fin = col_fin < ultima ? col_fin : ultima;
  double v = StringToDouble(texto + (col_inicio - columna), texto + (fin - columna + 1));
  if (tipo > 0) v = ConvertUnits(v, tipo, Unidad_IGC(campo, tipo), DefaultUnit(tipo));
  if (tipo == kMagVario) v *= 0.1;
  // Of a line cut inside the entry, the digits there are the leading ones.
  v /= std::pow(10.0, Decimales_IGC(tipo, fin - col_inicio + 1));
  // A damaged record ("9E999" in the columns) must not give the point an infinite value.
  return std::isfinite(v) ? v : 0.0;
}

void TCampoPuntVol::Texto_Valor_B(double valor, char* buf) const {
  Texto_Valor_B(valor, campo < 0 ? 0 : Tipo_Valor_Campo(campo), buf);
}

void TCampoPuntVol::Texto_Valor_B(double valor, int tipo, char* buf) const {
  const int ancho = Ancho();
  buf[0] = '\0';
  if (col_inicio < 1 || ancho < 1) return;
  if (tipo > 0) valor = ConvertUnits(valor, tipo, DefaultUnit(tipo), Unidad_IGC(campo, tipo));
  if (!std::isfinite(valor)) valor = 0.0;
  // The largest magnitude n digits hold (beyond 18 digits, what a 64-bit count holds).
  const auto tope = [](int n) { return n >= 18 ? 9.0e17 : std::pow(10.0, n) - 1.0; };
  if (tipo == kMagVario) {
    valor *= 10.0;
    const long long m = Trunca(std::fmin(std::fabs(valor), tope(ancho - 1)));
    std::snprintf(buf, kTextoValorB, "%c%0*lld", valor >= 0 ? '+' : '-', ancho - 1, m);
    if (ancho == 1) buf[1] = '\0';
  } else {
    const int decimales = Decimales_IGC(tipo, ancho);
    valor *= std::pow(10.0, decimales);
    // Negative values keep their sign inside the width.
    const double v = std::fmax(-tope(ancho - 1), std::fmin(valor, tope(ancho)));
    // Decimals are rounded: a speed held in m/s is a hair off its hundredths, and
    // cutting it would lose the last digit read.
    const long long m = decimales > 0 ? std::llround(v) : Trunca(v);
    std::snprintf(buf, kTextoValorB, "%0*lld", ancho, m);
  }
}

void TCampoPuntVol::Escribe_Valor_B(double valor, int tipo, DString& linea) const {
  if (col_inicio < 1 || Ancho() < 1) return;
  char buf[kTextoValorB];
  Texto_Valor_B(valor, tipo, buf);
  DString nueva;
  nueva.Assign(linea.Text(), linea.Length() < col_inicio - 1 ? linea.Length() : col_inicio - 1);
  while (nueva.Length() < col_inicio - 1) nueva.AppendChar(' ');
  nueva.Append(buf);
  linea = nueva;
}

int Busca_Campo_Punto(const Vector<TCampoPuntVol>& lista, int campo) {
  for (int i = 0; i < lista.Count(); ++i)
    if (lista[i].campo == campo) return i;
  return -1;
}

int Busca_o_Anyade_Campo(Vector<TCampoPuntVol>& lista, int campo, int ancho) {
  const int i = Busca_Campo_Punto(lista, campo);
  if (i >= 0) return i;
  if (ancho < 0) {
    if (campo != kIdDistancia) return -1;
    ancho = 8;
  }
  TCampoPuntVol e;
  e.campo = campo;
  e.col_inicio = lista.Count() > 0 ? lista[lista.Count() - 1].col_fin + 1 : TCampoPuntVol::kPrimeraColumna;
  e.col_fin = e.col_inicio + ancho - 1;
  lista.Add(e);
  return lista.Count() - 1;
}
