#pragma once
// Helpers of the vector-map tests: the independent fixture writer, bytes in
// and out of memory files, and the geometry reference (shapely).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "geodesy/puntos.h"
#include "services/fichero_datos.h"
#include "tests/common/test_env.h"

namespace vectest {

inline std::string Scratch(const std::string& name) { return testenv::ScratchDir() + name; }

inline constexpr double kGrado = 111194.92664455873;  // metres per degree of the distance sphere

// The position of plane point (x, y) metres from 1.5 E 42.5 N, roughly.
inline TPuntoCoord PosPlana(double x, double y) {
  TPuntoCoord p;
  p.lon = 1.5 + x / (kGrado * std::cos(42.5 * M_PI / 180));
  p.lat = 42.5 + y / kGrado;
  return p;
}

// The position of a point of UTM zone 31 (north).
inline TPuntoCoord Utm31(double e, double n) {
  TPuntoUTM u;
  u.x = e;
  u.y = n;
  u.zona = 31;
  u.letra = 'T';
  TPuntoCoord c;
  c.Desde_UTM(u);
  return c;
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Debian's Python: the fixture writer needs nothing else, and shapely comes
// as a Debian package for it.
inline const char* kPython = "/usr/bin/python3";

// The bytes tests/data/vector/vector_fixtures.py writes for the arguments.
inline std::string Fixture(const std::string& args) {
  const std::string out = Scratch("fixture.bin");
  std::remove(out.c_str());
  const std::string cmd = std::string(kPython) + " '" + testenv::FixtureDir() + "vector/vector_fixtures.py' " + args + " '" + out + "'";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  return ReadBytes(out);
}

// A memory file reading the bytes (which must outlive it).
inline std::unique_ptr<TFicheroQJXdatos> Lector(const std::string& bytes, int version = 0) {
  auto f = std::make_unique<TFicheroQJXdatos>(TFicheroQJX::kRead | TFicheroQJX::kBinary, bytes.data(),
                                              static_cast<int64_t>(bytes.size()));
  f->SetLeadingValue(version);
  return f;
}

// A memory file to write into, holding the version.
inline std::unique_ptr<TFicheroQJXdatos> Escritor(int version = 0) {
  auto f = std::make_unique<TFicheroQJXdatos>(TFicheroQJX::kWrite | TFicheroQJX::kBinary, 1000);
  f->SetLeadingValue(version);
  return f;
}

// The bytes written to a memory file.
inline std::string Contenido(TFicheroQJXdatos& f) {
  int64_t n = 0;
  char* data = f.DetachBuffer(n);
  std::string out(data != nullptr ? data : "", static_cast<size_t>(n));
  std::free(data);
  return out;
}

inline const char* kPythonShapely = kPython;

// Runs tests/data/vector/shapely_ref.py on the input file; its output file.
// Fails (under CI=true) or skips when shapely is missing.
inline bool Shapely(const std::string& entrada, const std::string& salida) {
  const std::string check = std::string(kPythonShapely) + " -c 'import shapely' 2>/dev/null";
  if (std::system(check.c_str()) != 0) {
    if (testenv::UnderCi()) ADD_FAILURE() << "python3-shapely is missing";
    return false;
  }
  const std::string cmd = std::string(kPythonShapely) + " '" + testenv::FixtureDir() + "vector/shapely_ref.py' '" +
                          entrada + "' '" + salida + "'";
  return std::system(cmd.c_str()) == 0;
}

}  // namespace vectest
