// samplemapgen: makes the sample map the program opens on a first run, a
// shaded relief drawn by the program's own relief code from an SRTM tile
// (3 arc-seconds, 1201 x 1201 big-endian 16-bit samples, rows north to south),
// with the program's own map file calibrating it.
//
//   samplemapgen <tile.hgt> <out folder> <name>
//
// A window of kLado x kLado samples is cut from the tile (columns from
// kColumna, rows from kFila: the coast and the hills east of it) and written as
// a BIL grid with its text header; the elevation model reads it and builds its
// hypsometric picture, which is saved as <name>.png beside <name>.imp. The
// settings that shape the picture are set here, so every run gives the same
// picture; run it with TARVOLIN_CONFIG_DIR and TARVOLIN_HOME pointing at empty
// folders (tools/make_sample_map.sh does).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "geodesy/datum.h"
#include "geodesy/lista_proyecciones.h"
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
constexpr int kColumna = kMuestras - kLado;  // the eastern, northern part
constexpr int kFila = 0;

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

// The window as a big-endian BIL grid with its header and projection header.
bool Escribe_Rejilla(const std::string& hgt, const std::string& base) {
  std::ifstream f(hgt, std::ios::binary);
  std::vector<char> muestras(static_cast<size_t>(kMuestras) * kMuestras * 2);
  if (!f.read(muestras.data(), static_cast<std::streamsize>(muestras.size()))) return Falla(hgt + ": not a 1201 x 1201 tile");
  int lat = 0, lon = 0;
  if (!Esquina(std::filesystem::path(hgt).filename().string(), lat, lon)) return Falla(hgt + ": not a tile name");
  std::ofstream bil(base + ".bil", std::ios::binary);
  for (int j = kFila; j < kFila + kLado; ++j) {
    bil.write(&muestras[(static_cast<size_t>(j) * kMuestras + kColumna) * 2], kLado * 2);
  }
  const double paso = 1.0 / (kMuestras - 1);
  std::ofstream hdr(base + ".hdr");
  hdr.precision(12);
  hdr << "BYTEORDER M\nLAYOUT BIL\nNROWS " << kLado << "\nNCOLS " << kLado << "\nNBANDS 1\nNBITS 16\n"
      << "ULXMAP " << lon + kColumna * paso << "\nULYMAP " << lat + 1 - kFila * paso << "\nXDIM " << paso
      << "\nYDIM " << paso << "\nNODATA -32768\n";
  std::ofstream(base + ".prj") << "Projection Lat/Long\nDatum WGS 84\n";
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
