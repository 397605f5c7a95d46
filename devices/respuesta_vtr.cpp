#include "devices/respuesta_vtr.h"

#include <cstring>
#include <memory>

#include "devices/datos_gps_actual.h"
#include "geodesy/datum.h"
#include "geodesy/puntos.h"
#include "services/idioma.h"

namespace {

std::string Recorta(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && s[a] == ' ') ++a;
  while (b > a && s[b - 1] == ' ') --b;
  return s.substr(a, b - a);
}

// The digits s[from, from + n) as a number; false when one is not a digit.
bool Digitos(const std::string& s, size_t from, size_t n, int64_t& v) {
  if (from + n > s.size() || n == 0) return false;
  v = 0;
  for (size_t i = from; i < from + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  return true;
}

// A decimal of at most 10 digits (a server time or an interval); false else.
bool Numero(const std::string& s, uint32_t& v) {
  const std::string t = Recorta(s);
  int64_t n;
  if (t.size() > 10 || !Digitos(t, 0, t.size(), n) || n > 0xFFFFFFFFLL) return false;
  v = static_cast<uint32_t>(n);
  return true;
}

std::unique_ptr<TDatosGPSActual> Registro(const char* codigo, const DString& nombre) {
  auto r = std::make_unique<TDatosGPSActual>();
  r->protocol_code = codigo;
  r->mobile_name = nombre;
  r->fix_valid = 1;
  r->status = kEstadoRecibiendo;
  return r;
}

}  // namespace

std::vector<std::string> Divide_Items(const std::string& texto, bool lineas) {
  std::vector<std::string> items;
  size_t inicio = 0;
  for (size_t i = 0; i <= texto.size(); ++i) {
    const bool fin = i == texto.size() || texto[i] == '&' || (lineas && (texto[i] == '\r' || texto[i] == '\n'));
    if (!fin) continue;
    if (i > inicio) items.push_back(texto.substr(inicio, i - inicio));
    inicio = i + 1;
  }
  return items;
}

bool Clave_Valor(const std::string& item, std::string& clave, std::string& valor) {
  const size_t igual = item.find('=');
  if (igual == std::string::npos) return false;
  clave = Recorta(item.substr(0, igual));
  valor = Recorta(item.substr(igual + 1));
  return true;
}

DString Texto_Error_VTR(const std::string& codigo) {
  // The server's codes and their language entries (Comunicaciones).
  static const struct {
    const char* codigo;
    int entrada;
  } kErrores[] = {
      {"404", 112}, {"405", 113}, {"406", 114}, {"407", 115},
      {"408", 116}, {"409", 117}, {"411", 118}, {"420", 119},
  };
  const std::string c = Recorta(codigo);
  if (c == "500") return DString("500 Internal server error");
  for (const auto& e : kErrores)
    if (c == e.codigo) return LanguageText("Comunicaciones", e.entrada);
  return DString(("Unknown error: " + c).c_str());
}

bool Lee_Informe_B(const std::string& item, TInformeB& informe) {
  if (item.size() < 41 || item[0] != 'B') return false;
  const std::string b = item.substr(0, 44);
  int64_t id, t, lat, lon;
  if (!Digitos(b, 1, 10, id) || !Digitos(b, 11, 10, t) || !Digitos(b, 22, 7, lat) || !Digitos(b, 30, 8, lon))
    return false;
  if ((b[21] != 'N' && b[21] != 'S') || (b[29] != 'E' && b[29] != 'W')) return false;
  // The altitude: a sign and up to four digits, as many as the item holds.
  size_t p = 38;
  int signo = 1;
  if (b[p] == '+' || b[p] == '-') {
    signo = b[p] == '-' ? -1 : 1;
    ++p;
  }
  int64_t alt = 0;
  if (p < b.size() && !Digitos(b, p, std::min<size_t>(b.size(), 43) - p, alt)) return false;
  if (lat > 9000000 || lon > 18000000) return false;
  informe.lat = (b[21] == 'S' ? -1.0 : 1.0) * static_cast<double>(lat) * 0.00001;
  informe.lon = (b[29] == 'W' ? -1.0 : 1.0) * static_cast<double>(lon) * 0.00001;
  informe.altitud = signo * static_cast<int>(alt);
  informe.segundos = t + kEpocaVTR;
  return true;
}

bool Lee_Respuesta(const std::vector<std::string>& items, LoteDatosGPSActual& lote, const char* codigo,
                   bool registros_nombre, TLecturaVTR& lectura, DString& error) {
  DString nombre;
  bool vaciado = false;
  auto anyade = [&](std::unique_ptr<TDatosGPSActual> r) {
    if (!vaciado && lote.Count() == 1) lote.Vacia();
    vaciado = true;
    lote.Anyade(r.release());
    ++lectura.registros;
  };
  for (size_t i = 1; i < items.size(); ++i) {
    const std::string& it = items[i];
    const std::string resto = it.substr(1);
    switch (it[0]) {
      case 'A':
        nombre = resto.c_str();
        if (registros_nombre && !nombre.IsEmpty()) {
          auto r = Registro(codigo, nombre);
          r->status = kEstadoSinDatos;
          anyade(std::move(r));
        }
        break;
      case 'B': {
        TInformeB b;
        if (!Lee_Informe_B(it, b)) break;
        TPuntoGrados p(b.lon, b.lat);
        DString e;
        if (!Transforma_Grados_Datum(p, 0, Datum_Actual_Indice(), e)) break;
        auto r = Registro(codigo, nombre);
        r->position.lon = p.x;
        r->position.lat = p.y;
        r->altitude = static_cast<float>(b.altitud);
        r->time.FromSeconds(static_cast<double>(b.segundos));
        if (!r->time.IsValid()) break;
        anyade(std::move(r));
        break;
      }
      case 'C': {
        auto r = Registro(codigo, nombre);
        r->field_text = ("PRMLP:X907=" + resto).c_str();
        anyade(std::move(r));
        break;
      }
      case 'D': {
        if (it.size() <= 6 || lote.Count() == 0) break;
        const std::string hh = it.substr(1, 2);
        const char* evento = hh == "00" ? "MvnMapVTR::Panic" : hh == "01" ? "MvnMapVTR::Puerta" : nullptr;
        if (evento == nullptr) break;
        DString v(Recorta(it.substr(3)).c_str());
        DString texto(evento);
        texto += "=";
        texto.AppendInt(v.HexToInt());
        lote.Actual().spare_text_1 = texto;
        break;
      }
      case 'F':
        if (Numero(resto, lectura.hora_servidor)) lectura.hay_f = true;
        break;
      case 'G':
        if (Numero(resto, lectura.intervalo)) lectura.hay_g = true;
        break;
      case 'M': {
        auto r = Registro(codigo, nombre);
        r->status_text = resto.c_str();
        anyade(std::move(r));
        break;
      }
      case 'U':
        lectura.usuario = DString(resto.c_str()).ToInt();
        lectura.hay_u = true;
        break;
      case 'X':
      case 'Y': {
        auto r = Registro(codigo, nombre);
        r->field_text = ("PRMLP:" + it).c_str();
        anyade(std::move(r));
        break;
      }
      default:
        break;
    }
  }
  if (!lectura.hay_f) {
    error = LanguageText("Comunicaciones", 111);
    return false;
  }
  return true;
}

bool Lee_Valor_PRMLP(const char* texto, int& codigo, DString& valor) {
  if (texto == nullptr || std::strncmp(texto, "PRMLP:X", 7) != 0) return false;
  const char* p = texto + 7;
  const char* igual = std::strchr(p, '=');
  if (igual == nullptr || igual == p) return false;
  int64_t c = 0;
  for (const char* q = p; q < igual; ++q) {
    if (*q < '0' || *q > '9' || c > 100000000) return false;
    c = c * 10 + (*q - '0');
  }
  codigo = static_cast<int>(c);
  valor = igual + 1;
  return true;
}
