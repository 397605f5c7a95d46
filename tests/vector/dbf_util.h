#pragma once
// Helpers of the attribute-table tests: a table writer made from the dBASE III
// layout alone (apart from the reader), and the outside readers' view of a
// table (shapelib's dbfdump, GDAL's ogrinfo).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/common/test_env.h"

namespace dbftest {

struct Columna {
  std::string nombre;  // up to 11 bytes, written as given
  char tipo;
  int longitud;
};

// A dBASE table: 32-byte header, one 32-byte descriptor per column, 0x0D,
// `relleno` bytes, the records (flag byte, then each value left-aligned and
// padded with spaces), 0x1A. A record's first string may start with '*' to
// flag it deleted. Names shorter than 11 bytes are padded with `pad_nombre`.
inline std::string Tabla(const std::vector<Columna>& columnas, const std::vector<std::vector<std::string>>& registros,
                         int relleno = 0, unsigned char version = 3, char pad_nombre = '\0') {
  int long_registro = 1;
  for (const Columna& c : columnas) long_registro += c.longitud;
  const int long_cabecera = 32 + 32 * static_cast<int>(columnas.size()) + 1 + relleno;
  std::string t(32, '\0');
  t[0] = static_cast<char>(version);
  t[1] = 124;
  t[2] = 5;
  t[3] = 17;
  const auto n = static_cast<unsigned>(registros.size());
  for (int i = 0; i < 4; ++i) t[4 + i] = static_cast<char>(n >> (8 * i));
  t[8] = static_cast<char>(long_cabecera & 0xFF);
  t[9] = static_cast<char>(long_cabecera >> 8);
  t[10] = static_cast<char>(long_registro & 0xFF);
  t[11] = static_cast<char>(long_registro >> 8);
  for (const Columna& c : columnas) {
    std::string d(32, '\0');
    for (size_t i = 0; i < 11; ++i) d[i] = i < c.nombre.size() ? c.nombre[i] : pad_nombre;
    d[11] = c.tipo;
    d[16] = static_cast<char>(c.longitud);
    t += d;
  }
  t += '\x0D';
  t += std::string(static_cast<size_t>(relleno), '\0');
  for (const auto& r : registros) {
    size_t primero = 0;
    std::string bytes = " ";
    if (!r.empty() && !r[0].empty() && r[0][0] == '*') {
      bytes = "*";
      primero = 1;
    }
    for (size_t c = 0; c < columnas.size(); ++c) {
      std::string v = c < r.size() ? r[c].substr(c == 0 ? primero : 0) : "";
      v.resize(static_cast<size_t>(columnas[c].longitud), ' ');
      bytes += v;
    }
    t += bytes;
  }
  t += '\x1A';
  return t;
}

inline void Escribe(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string Lee(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The output of a command.
inline std::string Salida(const std::string& comando) {
  std::string out;
  if (FILE* p = popen(comando.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

inline std::string Recorta(const std::string& s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// A table as `dbfdump -m -r` shows it: every value trimmed of spaces, the
// deleted flag of each record.
struct Volcado {
  std::vector<std::vector<std::string>> registros;
  std::vector<bool> borrados;
};

// The lines of a command's output.
inline std::vector<std::string> Lineas(const std::string& texto) {
  std::vector<std::string> lineas;
  size_t desde = 0;
  while (desde < texto.size()) {
    size_t fin = texto.find('\n', desde);
    if (fin == std::string::npos) fin = texto.size();
    lineas.push_back(texto.substr(desde, fin - desde));
    desde = fin + 1;
  }
  return lineas;
}

inline Volcado Dbfdump(const std::string& path) {
  Volcado v;
  for (const std::string& linea : Lineas(Salida("dbfdump -m -r '" + path + "'"))) {
    if (linea.rfind("Record: ", 0) == 0) {
      v.registros.emplace_back();
      v.borrados.push_back(false);
    } else if (linea == "(DELETED)" && !v.borrados.empty()) {
      v.borrados.back() = true;
    } else if (!v.registros.empty()) {
      const size_t dos_puntos = linea.find(": ");
      if (dos_puntos != std::string::npos) v.registros.back().push_back(Recorta(linea.substr(dos_puntos + 2)));
    }
  }
  return v;
}

// The text values of a table as `ogrinfo` shows them, record by record, in column
// order ("(null)" for an empty value reads as empty); `columnas` text columns.
inline std::vector<std::vector<std::string>> Ogrinfo(const std::string& path, int columnas) {
  std::vector<std::vector<std::string>> registros;
  for (const std::string& linea : Lineas(Salida("ogrinfo -ro -al -q '" + path + "'"))) {
    const size_t igual = linea.find(" (String) = ");
    if (igual == std::string::npos) continue;
    if (registros.empty() || static_cast<int>(registros.back().size()) == columnas) registros.emplace_back();
    const std::string v = linea.substr(igual + 12);
    registros.back().push_back(v == "(null)" ? "" : v);
  }
  return registros;
}

}  // namespace dbftest
