// The text files of a BIL grid: the header, the world file and the offsets.
#include <cmath>
#include <cstdlib>
#include <limits>

#include "core/dstring_parse.h"
#include "raster/dem.h"
#include "services/fichero.h"

namespace {

// A number of the header truncated to an integer, held inside the int range
// (a damaged file may name any number).
int64_t Entero(const DString& texto, int64_t limite) {
  const double v = StringToDouble(texto.Text());
  if (!std::isfinite(v)) return 0;
  return static_cast<int64_t>(std::fmax(-double(limite), std::fmin(double(limite), v)));
}

constexpr int64_t kLimiteInt = std::numeric_limits<int>::max();

// Splits a line at its first blank or tab into a key and a value, both trimmed.
bool Parte(const DString& linea, DString& clave, DString& valor) {
  const int corte = linea.FindAnyOf(" \t");
  if (corte <= 0) return false;
  clave = linea.Substring(0, corte);
  valor = linea.Substring(corte + 1, linea.Length());
  valor.TrimBlanks();
  return !valor.IsEmpty() && valor.FindAnyOf(" \t") < 0;
}

}  // namespace

bool Lee_Texto_HDR(TFicheroQJX& f, TCabeceraDEM& c, DString& error) {
  bool primera = true;
  for (;;) {
    DString linea;
    f.ReadLine(linea);
    if (linea.IsEmpty()) {
      if (f.Eof() || f.HasError()) return true;
      continue;
    }
    if (primera && linea.Compare("ENVI") == 0) {
      error = "Tarvolin cannot read ENVI dem files";
      return false;
    }
    primera = false;
    DString clave, valor;
    if (!Parte(linea, clave, valor)) {
      error = "Error 1 in DEM HDR";
      return false;
    }
    clave.ToUpper();
    if (clave == "BYTEORDER") {
      if (valor == "I") {
        c.little_endian = true;
      } else if (valor == "M") {
        c.little_endian = false;
      } else {
        error = "Error in BYTEORDER DEM HDR";
        return false;
      }
    } else if (clave == "NROWS") {
      c.filas = Entero(valor, kLimiteInt);
    } else if (clave == "NCOLS") {
      c.columnas = Entero(valor, kLimiteInt);
    } else if (clave == "NBANDS") {
      c.bandas = static_cast<int>(Entero(valor, kLimiteInt));
    } else if (clave == "NBITS") {
      c.bytes_muestra = static_cast<int>(Entero(valor, kLimiteInt) / 8);
    } else if (clave == "ULXMAP") {
      c.ulx = StringToDouble(valor.Text());
    } else if (clave == "ULYMAP") {
      c.uly = StringToDouble(valor.Text());
    } else if (clave == "XDIM") {
      c.xdim = StringToDouble(valor.Text());
    } else if (clave == "YDIM") {
      c.ydim = StringToDouble(valor.Text());
    } else if (clave == "NODATA") {
      c.sin_dato = static_cast<int>(Entero(valor, kLimiteInt));
    }
  }
}

bool Lee_Mundo_BLW(TFicheroQJX& f, TCabeceraDEM& c) {
  double v[6];
  for (double& x : v) {
    DString linea;
    f.ReadLine(linea);
    linea.TrimBlanks();
    if (linea.IsEmpty()) return false;
    x = StringToDouble(linea.Text());
    if (!std::isfinite(x)) return false;
  }
  c.xdim = v[0];
  c.ydim = -v[3];
  c.ulx = v[4];
  c.uly = v[5];
  return true;
}

void Lee_Offsets_EXT(TFicheroQJX& f, int& columna, int& fila) {
  for (;;) {
    DString linea;
    f.ReadLine(linea);
    if (linea.IsEmpty()) {
      if (f.Eof() || f.HasError()) return;
      continue;
    }
    const int igual = linea.FindChar('=');
    if (igual <= 0) continue;
    DString clave = linea.Substring(0, igual);
    DString valor = linea.Substring(igual + 1, linea.Length());
    clave.TrimBlanks();
    valor.TrimBlanks();
    // Offsets beyond any grid's size mean nothing; they are held there.
    const int n = static_cast<int>(Entero(valor, kMaxLadoDEM));
    if (clave == "offset_grid_x") columna = n;
    else if (clave == "offset_grid_y") fila = n;
  }
}
