// samplemapgen: makes the sample map the program opens on a first run, a
// shaded relief drawn by the program's own relief code from an SRTM tile
// (3 arc-seconds, 1201 x 1201 big-endian 16-bit samples, rows north to south),
// with the program's own map file calibrating it.
//
//   samplemapgen <tile.hgt> <out folder> <name>
//
// A square of kLado x kLado samples kPaso metres apart in the UTM zone of the
// tile (rows north to south, centred on kCentroLon, kCentroLat: the coast and the
// hills east of it) is interpolated from the tile and written as a BIL grid
// with its text header and projection; the elevation model reads it and builds
// its hypsometric picture, which is saved as <name>.png beside <name>.imp. In
// the zone's own metres the picture is true to shape, as a plain
// latitude/longitude grid at this latitude is not. The settings that shape the
// picture are set here, so every run gives the same picture; run it with
// TARVOLIN_CONFIG_DIR and TARVOLIN_HOME pointing at empty folders
// (tools/make_sample_map.sh does).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "geodesy/datum.h"
#include "geodesy/lista_proyecciones.h"
#include "geodesy/proyeccion.h"
#include "graphics/color_variable.h"
#include "graphics/dib_format.h"
#include "graphics/png_codec.h"
#include "raster/dem.h"
#include "raster/mapa.h"
#include "services/config.h"
#include "services/idioma.h"

namespace {

constexpr int kMuestras = 1201;  // samples per side of a 3-arc-second tile
constexpr int kLado = 720;
constexpr double kPaso = 50.0;  // metres between samples of the grid written
constexpr double kCentroLon = 11.68, kCentroLat = 57.70;
constexpr int16_t kSinDato = -32768;

bool Falla(const std::string& texto) {
  std::cerr << "samplemapgen: " << texto << "\n";
  return false;
}

// The tile's name gives its south-west corner ("N57E011"); its first sample
// lies one degree north of it.
bool Esquina(const std::string& nombre, int& lat, int& lon) {
  if (nombre.size() < 7) return false;
  const int signo_lat = nombre[0] == 'N' ? 1 : nombre[0] == 'S' ? -1 : 0;
  const int signo_lon = nombre[3] == 'E' ? 1 : nombre[3] == 'W' ? -1 : 0;
  if (signo_lat == 0 || signo_lon == 0) return false;
  lat = signo_lat * std::stoi(nombre.substr(1, 2));
  lon = signo_lon * std::stoi(nombre.substr(4, 3));
  return true;
}

// The tile's big-endian samples, with bilinear heights between them.
class TTesela {
 public:
  bool Lee(const std::string& hgt) {
    std::ifstream f(hgt, std::ios::binary);
    std::vector<unsigned char> bytes(static_cast<size_t>(kMuestras) * kMuestras * 2);
    if (!f.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) return false;
    muestras_.resize(bytes.size() / 2);
    for (size_t i = 0; i < muestras_.size(); ++i)
      muestras_[i] = static_cast<int16_t>(static_cast<uint16_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]));
    return true;
  }
  // The height at a fractional column and row; no data when a neighbour has none
  // or the point is off the tile.
  int16_t Altura(double columna, double fila) const {
    if (!(columna >= 0 && fila >= 0 && columna <= kMuestras - 1 && fila <= kMuestras - 1)) return kSinDato;
    const int c = std::min(static_cast<int>(columna), kMuestras - 2), f = std::min(static_cast<int>(fila), kMuestras - 2);
    const double dc = columna - c, df = fila - f;
    const int16_t a = En(c, f), b = En(c + 1, f), d = En(c, f + 1), e = En(c + 1, f + 1);
    if (a == kSinDato || b == kSinDato || d == kSinDato || e == kSinDato) return kSinDato;
    const double h = (a * (1 - dc) + b * dc) * (1 - df) + (d * (1 - dc) + e * dc) * df;
    return static_cast<int16_t>(std::lround(h));
  }

 private:
  int16_t En(int c, int f) const { return muestras_[static_cast<size_t>(f) * kMuestras + c]; }
  std::vector<int16_t> muestras_;
};

// The grid in the zone of the window's centre as a big-endian BIL grid with
// its header and projection header.
bool Escribe_Rejilla(const std::string& hgt, const std::string& base) {
  TTesela tesela;
  if (!tesela.Lee(hgt)) return Falla(hgt + ": not a 1201 x 1201 tile");
  int lat = 0, lon = 0;
  if (!Esquina(std::filesystem::path(hgt).filename().string(), lat, lon)) return Falla(hgt + ": not a tile name");
  const int zona = static_cast<int>(std::floor((kCentroLon + 180.0) / 6.0)) + 1;
  TProyeccion utm;
  DString error;
  if (!utm.Lee_Texto(DString("0,UTM,") + DString(std::to_string(zona).c_str()) + ",N,", error))
    return Falla(error.Text());
  TPuntoCoord centro;
  centro.lat = kCentroLat;
  centro.lon = kCentroLon;
  vector2D c;
  if (!utm.Proyecta(centro, c, -1)) return Falla("the centre does not project");
  // Whole kilometres, so that the grid's figures read plainly.
  const double x0 = std::round((c.x - kLado / 2 * kPaso) / 1000.0) * 1000.0;
  const double y0 = std::round((c.y + kLado / 2 * kPaso) / 1000.0) * 1000.0;
  std::vector<unsigned char> fila_bil(kLado * 2);
  std::ofstream bil(base + ".bil", std::ios::binary);
  for (int j = 0; j < kLado; ++j) {
    for (int i = 0; i < kLado; ++i) {
      TPuntoCoord p;
      int16_t h = kSinDato;
      if (utm.Desproyecta(vector2D(x0 + i * kPaso, y0 - j * kPaso), p, -1))
        h = tesela.Altura((p.lon - lon) * (kMuestras - 1), (lat + 1 - p.lat) * (kMuestras - 1));
      if (h == kSinDato) return Falla("the grid runs off the tile");
      fila_bil[2 * i] = static_cast<unsigned char>(static_cast<uint16_t>(h) >> 8);
      fila_bil[2 * i + 1] = static_cast<unsigned char>(h & 0xff);
    }
    bil.write(reinterpret_cast<const char*>(fila_bil.data()), static_cast<std::streamsize>(fila_bil.size()));
  }
  std::ofstream hdr(base + ".hdr");
  hdr.precision(12);
  hdr << "BYTEORDER M\nLAYOUT BIL\nNROWS " << kLado << "\nNCOLS " << kLado << "\nNBANDS 1\nNBITS 16\n"
      << "ULXMAP " << x0 << "\nULYMAP " << y0 << "\nXDIM " << kPaso << "\nYDIM " << kPaso << "\nNODATA " << kSinDato
      << "\n";
  std::ofstream(base + ".prj") << "Projection UTM\nZone " << zona << "\nDatum WGS 84\nUnits METERS\n";
  return bil.good() && hdr.good();
}

bool Genera(const std::string& hgt, const std::string& carpeta, const std::string& nombre) {
  DString error;
  if (!Idioma().Configure(0, error) || !ListaDatums().Lee_Datums(error)) return Falla(error.Text());
  ListaProyecciones().Lee_Proyecciones_TM_Usuario();
  TConfig& config = Config();
  config.Datum.Set(0);
  config.Salto_Color_Todo_DEM.Set(0);
  config.Pintar_Curvas_Nivel_DEM.Set(false);
  config.Sombreado_Todo_DEM.Set(true);
  config.DEM_Max_Size_Filtering.Set(3000000);
  // The colours spread over the heights of this low coast: the program's
  // own ramp climbs to 4000 m and would leave all of it one green.
  TColorVariableHipsometrico& rampa = ColorHipsometrico();
  rampa.Vacia_Pasos();
  const struct {
    double metros;
    int r, g, b;
  } pasos[] = {{-10000, 40, 80, 160}, {1, 110, 160, 215},  {1.001, 70, 150, 70},  {40, 150, 190, 90},
               {90, 225, 205, 120},   {140, 180, 130, 80}, {180, 245, 245, 245}};
  for (const auto& p : pasos) {
    TColorDeg paso;
    paso.color = TColorIG(p.r, p.g, p.b);
    paso.valor_absoluto = paso.valor_situado = p.metros;
    paso.absoluto = true;
    rampa.Inserta_Paso(paso);
  }

  const std::string trabajo = std::filesystem::temp_directory_path() / ("samplemapgen-" + nombre);
  std::filesystem::create_directories(trabajo);
  const std::string rejilla = trabajo + "/" + nombre;
  if (!Escribe_Rejilla(hgt, rejilla)) return false;
  Tdem dem(nullptr, nullptr);
  if (!dem.Lee((rejilla + ".hdr").c_str(), error, nullptr)) return Falla(error.Text());
  TMapa* mapa = dem.Mapa();
  if (mapa == nullptr || !mapa->visor) return Falla("the relief drew no picture");
  // Absolute, so that the map file names its picture by the file name alone.
  const std::string destino = std::filesystem::absolute(carpeta).string();
  const std::string png = destino + "/" + nombre + ".png";
  if (!SavePng(png.c_str(), *mapa->visor, error)) return Falla(error.Text());
  mapa->fichero_imagen = png.c_str();
  if (!mapa->Guarda_IMP((destino + "/" + nombre + ".imp").c_str(), error)) return Falla(error.Text());
  std::filesystem::remove_all(trabajo);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: samplemapgen <tile.hgt> <out folder> <name>\n";
    return 2;
  }
  return Genera(argv[1], argv[2], argv[3]) ? 0 : 1;
}
