// The waypoint requests and commands other programs send to the current
// waypoint file. Fields are split at every "," and kept by position, empty ones
// too, so an empty comment does not shift the fields after it; numbers must be
// whole numbers of the C locale and positions within range, else the request
// is refused and nothing changes.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/datos_tarvolin.h"

namespace {

std::vector<DString> Campos(const DString& texto) {
  std::vector<DString> campos;
  const std::string s(texto.Text());
  size_t inicio = 0;
  for (;;) {
    const size_t coma = s.find(',', inicio);
    campos.emplace_back(s.substr(inicio, coma == std::string::npos ? std::string::npos : coma - inicio).c_str());
    if (coma == std::string::npos) return campos;
    inicio = coma + 1;
  }
}

// The whole field as a finite number; false for anything else.
bool Numero(const DString& campo, double& out) {
  const char* t = campo.Text();
  if (*t == '\0') return false;
  char* fin = nullptr;
  errno = 0;
  out = std::strtod(t, &fin);
  return *fin == '\0' && errno == 0 && std::isfinite(out);
}

// Longitude, latitude and altitude in WGS 84, converted to the current datum;
// false when a field is not a number or the position is out of range.
bool Posicion(const DString& lon, const DString& lat, const DString& alt, TPuntoCoord& out) {
  double x = 0, y = 0, z = 0;
  if (!Numero(lon, x) || !Numero(lat, y) || !Numero(alt, z)) return false;
  if (x < -180.0 || x > 180.0 || y < -90.0 || y > 90.0 || z < -20000.0 || z > 100000.0) return false;
  out.lon = x;
  out.lat = y;
  out.altitud = static_cast<float>(z);
  out.Cambia_Datum(0, -1);
  return true;
}

TBaliza* Nueva_Baliza(TBalizas& set, const TPuntoCoord& p, const DString& nombre, const DString& comentario,
                      const DString* simbolo) {
  auto* b = new TBaliza(&set);
  b->posicion = p;
  b->nombre = nombre;
  b->comentario = comentario;
  if (simbolo != nullptr && !simbolo->IsEmpty()) b->Pon_Simbolo(simbolo->Text());
  set.Anyade_Baliza(b, -1, true);
  return b;
}

}  // namespace

bool TDatos_Tarvolin::Comando_Balizas_Externo(int tipo, const DString& texto) {
  TBalizas& set = *Retorna_Balizas_Actual();
  switch (tipo) {
    case 12: {  // name, comment, lon, lat, alt[, symbol]
      const auto c = Campos(texto);
      TPuntoCoord p;
      if ((c.size() != 5 && c.size() != 6) || c[0].IsEmpty() || !Posicion(c[2], c[3], c[4], p)) return false;
      Nueva_Baliza(set, p, c[0], c[1], c.size() == 6 ? &c[5] : nullptr);
      break;
    }
    case 13: {
      const int i = set.Busca_Baliza(texto.Text());
      if (i < 0) return false;
      Borra_Baliza(set.Retorna_Baliza(i));
      break;
    }
    case 16: {  // name, lon, lat, alt
      const auto c = Campos(texto);
      TPuntoCoord p;
      if (c.size() != 4 || !Posicion(c[1], c[2], c[3], p)) return false;
      const int i = set.Busca_Baliza(c[0].Text());
      if (i < 0) return false;
      set.Retorna_Baliza(i)->posicion = p;
      set.Retorna_Baliza(i)->Marca_Modificado();
      break;
    }
    default:
      return false;
  }
  Actualiza(0, nullptr);
  return true;
}

void TDatos_Tarvolin::Peticion_Balizas_Externa(const DString& texto, DString& respuesta) {
  TBalizas& set = *Retorna_Balizas_Actual();
  const auto c = Campos(texto);
  const DString& orden = c[0];
  if (orden == "4" && c.size() == 1) {
    respuesta.Format("%d", set.Num_Balizas());
  } else if (orden == "5" && c.size() == 2) {
    double indice = -1;
    if (!Numero(c[1], indice) || indice != std::floor(indice) || indice < 0 || indice >= set.Num_Balizas()) {
      respuesta = "Error:Out of Range";
      return;
    }
    const TBaliza& b = *set.Retorna_Baliza(static_cast<int>(indice));
    // A waypoint without an altitude answers an empty field, not a number. The
    // texts are appended, never formatted: a formatted text is cut at its buffer's size.
    respuesta.Format("%.8f,%.8f,", b.posicion.lon, b.posicion.lat);
    if (b.Tiene_Altitud()) {
      DString altitud;
      altitud.Format("%.1f", static_cast<double>(b.posicion.altitud));
      respuesta += altitud;
    }
    respuesta += ",";
    respuesta += b.nombre;
    respuesta += ",";
    respuesta += b.comentario;
    respuesta += ",";
    respuesta += b.nombre_simbolo;
  } else if (orden == "6") {  // lon, lat, alt, name[, comment[, symbol]]
    TPuntoCoord p;
    if (c.size() < 5 || c.size() > 7 || c[4].IsEmpty() || !Posicion(c[1], c[2], c[3], p)) {
      respuesta = "Error:Wrong Parameters";
      return;
    }
    const DString comentario = c.size() > 5 ? c[5] : DString();
    Nueva_Baliza(set, p, c[4], comentario, c.size() > 6 ? &c[6] : nullptr);
    respuesta = "ok";
  } else if (orden == "7" && c.size() >= 2) {
    // The name is everything after the first comma, commas included.
    const DString nombre(texto.Text() + 2);
    const int i = set.Busca_Baliza(nombre.Text());
    if (i < 0) {
      respuesta = "Error:Not found";
      return;
    }
    Borra_Baliza(set.Retorna_Baliza(i));
    respuesta = "ok";
  } else if (orden == "4" || orden == "5" || orden == "7") {
    respuesta = "Error:Wrong Parameters";
  } else {
    respuesta = "Error:Wrong command";
  }
}
