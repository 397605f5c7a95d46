#pragma once
// A map larger than 4096 pixels a side, which the program shows through the
// tile cache: the sample relief enlarged by ImageMagick to `lado` x `lado`
// pixels, its colours kept off white (white on the screen is then paper the
// map did not cover), written as a JPEG with an OziExplorer calibration over
// 10-11 E, 47-48 N (WGS 84, latitude/longitude) into `carpeta`.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "ui/pasos_ventana.h"

namespace uitest {

// The path of the calibration file, empty when ImageMagick's convert failed.
inline std::string Escribe_Mapa_Grande(const std::string& carpeta, int lado) {
  std::filesystem::create_directories(carpeta);
  const std::string muestra = std::filesystem::path(Mapa_Ejemplo()).replace_extension(".png").string();
  const std::string l = std::to_string(lado);
  if (std::system(("convert '" + muestra + "' -scale " + l + "x" + l + "! +level 8%,88% -quality 85 '" + carpeta +
                   "grande.jpg'")
                      .c_str()) != 0)
    return "";
  std::ofstream f(carpeta + "grande.map", std::ios::binary | std::ios::trunc);
  f << "OziExplorer Map Data File Version 2.2\r\ngrande\r\ngrande.jpg\r\n1 ,Map Code,\r\n"
       "WGS 84,WGS 84,   0.0000,   0.0000,WGS 84\r\nReserved 1\r\nReserved 2\r\nMagnetic Variation,,,E\r\n"
       "Map Projection,Latitude/Longitude,PolyCal,No,AutoCalOnly,No,BSBUseWPX,No\r\n";
  const int esquinas[4][4] = {{0, 0, 48, 10}, {lado, 0, 48, 11}, {lado, lado, 47, 11}, {0, lado, 47, 10}};
  for (int i = 0; i < 4; ++i) {
    char t[160];
    std::snprintf(t, sizeof t, "Point%02d,xy,%6d,%6d,in, deg,%4d, 0.000000,N,%4d, 0.000000,E, grid,   ,,,N\r\n",
                  i + 1, esquinas[i][0], esquinas[i][1], esquinas[i][2], esquinas[i][3]);
    f << t;
  }
  f << "Projection Setup,,,,,,,,,,\r\nMap Feature = MF ; Map Comment = MC     These follow if they exist\r\n"
       "IWH,Map Image Width/Height,"
    << lado << "," << lado << "\r\n";
  return f ? carpeta + "grande.map" : "";
}

}  // namespace uitest
