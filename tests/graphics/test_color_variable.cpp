// Colour ramps: the built-in ramps and their worked values, the placing of
// relative steps, integer and real blends, and ramp files written here byte by
// byte from the file's table (not by the ramp's own writer).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/filenames.h"
#include "graphics/color_variable.h"
#include "tests/common/test_env.h"

namespace {

std::vector<double> Valores(TColorVariableParams& r) {
  std::vector<double> v;
  for (const TColorDeg& p : r.Pasos()) v.push_back(p.Valor());
  return v;
}

std::vector<uint32_t> Colores(TColorVariableParams& r) {
  std::vector<uint32_t> v;
  for (const TColorDeg& p : r.Pasos()) v.push_back(p.color.Value());
  return v;
}

// Little-endian bytes of the ramp file.
struct Bytes {
  std::string b;
  Bytes& I32(int32_t v) { return Raw(&v, 4); }
  Bytes& U32(uint32_t v) { return Raw(&v, 4); }
  Bytes& D(double v) { return Raw(&v, 8); }
  Bytes& U8(uint8_t v) { return Raw(&v, 1); }
  Bytes& Raw(const void* p, size_t n) {
    uint8_t tmp[8];
    std::memcpy(tmp, p, n);
    for (size_t k = 0; k < n; ++k) b.push_back(static_cast<char>(tmp[k]));  // the machine is little-endian
    return *this;
  }
  std::string Write(const std::string& name) const {
    const std::string path = testenv::ScratchDir() + name;
    std::ofstream(path, std::ios::binary) << b;
    return path;
  }
};

TEST(ColourRamp, HypsometricRampAndItsWorkedValue) {
  TColorVariableParams r;
  r.Rampa_Hipsometrica();
  r.Pon_Rango(0, 4000);
  EXPECT_EQ(Valores(r), (std::vector<double>{-10000, -5000, -10, 1, 1.001, 1000, 2000, 3000, 4000}));
  // 500 m: t = trunc(499 / 998.999 x 256) = 127 between green and yellow.
  EXPECT_EQ(r.Color_Valor(500).Value(), TColorIG(126, 254, 0).Value());
  EXPECT_EQ(r.Color_Valor_Entero(500).Value(), TColorIG(126, 254, 0).Value());
  const struct {
    double v;
    TColorIG c;
  } casos[] = {
      {-20000, TColorIG(0, 0, 0)},      // below the ramp: the first colour
      {-7500, TColorIG(0, 0, 59)},      // half-way from black to dark blue: (128 x 119) / 256
      {1, TColorIG(0, 0, 255)},         // at an inner step: the blend starts from it
      {1.0005, TColorIG(0, 127, 127)},  // half-way from blue at 1 to green at 1.001
      {2500, TColorIG(191, 159, 127)},  // brown to white, t = 128
      {4000, TColorIG(0, 255, 255)},    // at the last step: its colour
      {9000, TColorIG(0, 255, 255)},
  };
  for (const auto& c : casos) EXPECT_EQ(r.Color_Valor(c.v).Value(), c.c.Value()) << c.v;
  for (int v : {-7500, 2500, 4000, 9000, -20000})
    EXPECT_EQ(r.Color_Valor_Entero(v).Value(), r.Color_Valor(v).Value()) << v;
  // The integer blend truncates the step values: 1.001 counts as 1, so 1 starts
  // the green-to-yellow blend.
  EXPECT_EQ(r.Color_Valor_Entero(1).Value(), TColorIG(0, 255, 0).Value());
}

TEST(ColourRamp, RelativeStepsArePlacedOverTheRange) {
  TColorVariableParams r;  // Rampa_Inicial
  r.Pon_Rango(50, 0);
  EXPECT_EQ(Valores(r), (std::vector<double>{0, 10, 20, 30, 40, 50}));
  EXPECT_EQ(r.Minimo(), 0);
  EXPECT_EQ(r.Maximo(), 50);

  // An absolute step in the middle is the anchor of the steps before it.
  r.Vacia_Pasos();
  const double iniciales[5] = {0, 1, 100, 300, 400};
  for (int k = 0; k < 5; ++k) r.Inserta_Paso({TColorIG(k, 0, 0), iniciales[k], iniciales[k], k == 2});
  r.Pon_Rango(0, 200);
  EXPECT_EQ(Valores(r), (std::vector<double>{0, 50, 100, 150, 200}));

  // The default ramp: blue and red placed at the ends, cyan before yellow at 0.
  r.Rampa_Por_Defecto();
  r.Pon_Rango(-5, 5);
  EXPECT_EQ(Valores(r), (std::vector<double>{-5, 0, 0, 5}));
  EXPECT_EQ(Colores(r), (std::vector<uint32_t>{TColorIG(0, 0, 255).Value(), TColorIG(0, 255, 255).Value(),
                                               TColorIG(255, 255, 0).Value(), TColorIG(255, 0, 0).Value()}));
  EXPECT_EQ(r.Color_Valor(-2.5).Value(), TColorIG(0, 127, 254).Value());
  EXPECT_EQ(r.Color_Valor(0).Value(), TColorIG(255, 255, 0).Value());
  EXPECT_EQ(r.Color_Valor(2.5).Value(), TColorIG(254, 127, 0).Value());

  // One step: black everywhere, and the range changes nothing else.
  r.Vacia_Pasos();
  r.Inserta_Paso({TColorIG(9, 9, 9), 3, 7, false});
  r.Pon_Rango(-1, 1);
  EXPECT_EQ(Valores(r), (std::vector<double>{7}));
  EXPECT_EQ(r.Color_Valor(7).Value(), 0u);
  EXPECT_EQ(r.Color_Valor_Entero(7).Value(), 0u);
}

TEST(ColourRamp, RampFiles) {
  // Version 1: range, then steps as stored (placed values kept, no placing).
  const std::string v1 = Bytes()
                             .I32(1).D(-3).D(3).I32(3)
                             .U32(0x0000FF).U8(0).D(0).D(-3)
                             .U32(0x00FF00).U8(1).D(0).D(0)
                             .U32(0xFF0000).U8(0).D(0).D(3)
                             .Write("v1.dat");
  TColorVariableParams r;
  DString error;
  ASSERT_TRUE(r.Lee_Rampa(v1.c_str(), error)) << error.Text();
  EXPECT_EQ(Valores(r), (std::vector<double>{-3, 0, 3}));
  EXPECT_EQ(r.Minimo(), -3);
  EXPECT_EQ(r.Maximo(), 3);
  EXPECT_EQ(r.Color_Valor(1.5).Value(), TColorIG(0, 127, 127).Value());  // green to blue

  // Written back, the file reads the same (the writer keeps the layout).
  const std::string copia = testenv::ScratchDir() + "copy.dat";
  ASSERT_TRUE(r.Escribe_Rampa(copia.c_str(), error)) << error.Text();
  std::ifstream a(v1, std::ios::binary), b(copia, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(a), {}), std::string(std::istreambuf_iterator<char>(b), {}));

  const struct {
    std::string path;
    std::string error;
  } malos[] = {
      {Bytes().I32(2).D(0).D(1).I32(0).Write("v2.dat"), "Version error in "},
      {Bytes().I32(1).D(0).D(1).I32(1000000).Write("count.dat"), "Error reading "},
      {Bytes().I32(1).D(0).D(1).I32(-1).Write("negative.dat"), "Error reading "},
      {Bytes().I32(1).D(0).D(1).I32(2).U32(0).U8(1).D(0).D(0).U32(0).Write("cut.dat"), "Error reading "},
  };
  for (const auto& m : malos) {
    TColorVariableParams x;
    error.Clear();
    EXPECT_FALSE(x.Lee_Rampa(m.path.c_str(), error)) << m.path;
    EXPECT_EQ(std::string(error.Text()), m.error + m.path);
    EXPECT_EQ(x.Pasos().size(), 0u) << "a failed read leaves the ramp empty";
  }
  TColorVariableParams x;
  EXPECT_FALSE(x.Lee_Rampa((testenv::ScratchDir() + "sub/none.dat").c_str(), error));
  EXPECT_STREQ(error.Text(), "Error opening none.dat");
}

// The hypsometric ramp saves into the user's program folder and a new one reads
// it from there; without the file it is the built-in ramp over 0 to 4000 m.
TEST(ColourRamp, HypsometricRampFile) {
  DString ruta = TColorVariableHipsometrico::kFichero;
  PathInProgramDir(ruta, true);
  std::remove(ruta.Text());
  {
    TColorVariableHipsometrico h;
    EXPECT_EQ(Valores(h).size(), 9u);
    EXPECT_EQ(h.Minimo(), 0);
    EXPECT_EQ(h.Maximo(), 4000);
    h.Rampa_Inicial();
    h.Pon_Rango(0, 50);
    DString error;
    ASSERT_TRUE(h.Guarda(error)) << error.Text();
  }
  TColorVariableHipsometrico leida;
  EXPECT_EQ(Valores(leida), (std::vector<double>{0, 10, 20, 30, 40, 50}));
  std::remove(ruta.Text());
}

}  // namespace
