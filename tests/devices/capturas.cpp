/*
 * Loads receiver captures and gpsd's expected reports for the device tests, and plays sentences
 * back through the program's own NMEA reader. Text files pass through Lineas; LeeChk groups the
 * resulting lines into sentences with their reports, parsed by LeeInforme, a minimal reader for
 * compact, flat JSON. Reproduce feeds sentences one at a time to a single TLectorNMEA, so a cycle
 * may span several of them, and reports progress through two callbacks.
 */
#include "tests/devices/capturas.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "devices/lector_nmea.h"
#include "services/config.h"
#include "tests/common/test_env.h"

namespace devtest {

std::string CarpetaGpsd() {
  const std::string t = testenv::SharedTestdata();
  return t.empty() ? t : t + "gpsd/";
}

// An absent test data folder gives an empty list, not an error.
std::vector<std::string> Capturas() {
  std::vector<std::string> out;
  const std::string dir = CarpetaGpsd();
  if (dir.empty()) return out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const std::string n = e.path().filename().string();
    if (n.size() > 4 && n.compare(n.size() - 4, 4, ".log") == 0) out.push_back(n);
  }
  // directory_iterator has no defined order; sorting makes runs repeatable.
  std::sort(out.begin(), out.end());
  return out;
}

bool EsBinaria(const std::string& captura) {
  return captura == "garmin18x-bin.log" || captura.rfind("bu303-", 0) == 0;
}

std::vector<std::string> Lineas(const std::string& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  std::vector<std::string> out;
  std::string l;
  while (std::getline(f, l)) {
    while (!l.empty() && (l.back() == '\r' || l.back() == '\n')) l.pop_back();
    // Blank lines are kept; only lines whose first character is '#' are dropped.
    if (!l.empty() && l[0] == '#') continue;
    out.push_back(l);
  }
  return out;
}

namespace {

// The end of the JSON value that starts at i (a string, a number, an array or object).
size_t FinValor(const std::string& s, size_t i) {
  if (s[i] == '"') return s.find('"', i + 1) + 1;
  if (s[i] == '[' || s[i] == '{') {
    int nivel = 0;
    for (size_t k = i; k < s.size(); ++k) {
      if (s[k] == '[' || s[k] == '{') ++nivel;
      // Both bracket kinds share one counter: in [{"a":1},{"b":2}] it runs 1, 2, 1, 2, 1, 0, and
      // the position after the last bracket is returned.
      if ((s[k] == ']' || s[k] == '}') && --nivel == 0) return k + 1;
    }
    return s.size();
  }
  size_t k = i;
  while (k < s.size() && s[k] != ',' && s[k] != '}') ++k;
  return k;
}

}  // namespace

Informe LeeInforme(const std::string& json) {
  Informe r;
  size_t i = json.find('{');
  if (i == std::string::npos) return r;
  ++i;
  while (i < json.size() && json[i] == '"') {
    const size_t fk = json.find('"', i + 1);
    const std::string clave = json.substr(i + 1, fk - i - 1);
    // Skips the key's closing quote and the colon, so the JSON must have no space between them and
    // the value.
    const size_t v = fk + 2;
    const size_t fin = FinValor(json, v);
    const std::string valor = json.substr(v, fin - v);
    if (valor[0] == '"') r.texto[clave] = valor.substr(1, valor.size() - 2);
    else if (valor[0] == '[') r.satelites = valor;
    else if (valor != "true" && valor != "false" && valor[0] != '{') r.num[clave] = std::atof(valor.c_str());
    else r.texto[clave] = valor;
    i = fin;
    if (i < json.size() && json[i] == ',') ++i;
  }
  r.clase = r.texto["class"];
  return r;
}

std::vector<Informe> LeeArray(const std::string& array) {
  std::vector<Informe> out;
  for (size_t i = array.find('{'); i != std::string::npos; i = array.find('{', i + 1)) {
    const size_t fin = FinValor(array, i);
    out.push_back(LeeInforme(array.substr(i, fin - i)));
    // Resumes after this object's closing brace, so objects nested inside it are not listed
    // separately.
    i = fin - 1;
  }
  return out;
}

std::vector<Paso> LeeChk(const std::string& ruta) {
  std::vector<Paso> pasos;
  for (const std::string& l : Lineas(ruta)) {
    if (l.rfind("{\"class\"", 0) == 0) {
      // Reports that come before the first sentence have no step to join and are dropped.
      if (!pasos.empty()) pasos.back().informes.push_back(LeeInforme(l));
    } else {
      pasos.push_back({l, {}});
    }
  }
  return pasos;
}

double SegundosIso(const std::string& iso) {
  int y, mo, d, h, mi;
  double s;
  // Seconds are read as a double and added at the end, which keeps the fraction: 02.500 adds 2.5.
  if (std::sscanf(iso.c_str(), "%d-%d-%dT%d:%d:%lfZ", &y, &mo, &d, &h, &mi, &s) != 6) return -1;
  TTemps t(y, mo, d, h, mi, 0);
  return t.ToSeconds() + s;
}

void Reproduce(const std::vector<std::string>& sentencias, const TConfigPuerto& config, TDatosGPSActual& fix,
               const std::function<void(size_t, const char*, bool)>& tras,
               const std::function<void(const TDatosGPSActual&, bool)>& entrega) {
  TLectorNMEA lector;
  const int limite = Config().Num_Mensajes_NMEA_Error.Value();
  for (size_t i = 0; i < sentencias.size(); ++i) {
    // Lineas removed the line ends, so each sentence gets its CR LF back before entering the
    // stream.
    const std::string linea = sentencias[i] + "\r\n";
    lector.Anyade(linea.data(), linea.size());
    bool completo = false, tomada = false;
    std::string tipo;
    const auto cada = [&](const std::string&, int) {
      tipo = lector.Tipo();
      tomada = true;
    };
    // One line can yield several results, so the reader is drained until it returns a negative
    // value; 1 marks a complete fix.
    for (int r; (r = lector.Siguiente(fix, config, limite, cada)) >= 0;)
      if (r == 1) {
        completo = true;
        if (entrega) entrega(fix, tomada);
      }
    if (tras) tras(i, tipo.c_str(), completo);
  }
  // The input's end completes its last cycle.
  if (lector.Cierra_Ciclo() && entrega) entrega(fix, true);
}

}  // namespace devtest
