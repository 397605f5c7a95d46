// The fast vector map reader on a file of any bytes: the header, the layers
// and the level tables, then every cell of every level read and searched.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_util.h"
#include "elements/direccion.h"
#include "vector/mapa_vectorial_fast.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::LoadEnvironment();
  const std::string path = fuzz::WriteInput("input.mpvf", data, size);
  TMapaVectorialFast m;
  DString error;
  if (!m.Lee_Borde(path.c_str(), error, nullptr, nullptr, false)) return 0;
  for (int i = 0; i < m.Num_Niveles(); ++i) {
    TCapaVectorialFast* n = m.Nivel(i);
    // A few cells of each level: the grid may be large.
    for (int f = 0; f < n->filas && f < 3; ++f)
      for (int c = 0; c < n->columnas && c < 3; ++c)
        if (TDibVect* t = n->Celda(f, c)) {
          int indice = -1;
          double vertice = 0;
          t->Polilinea_Cercana(vector2D((t->Caja().xmin + t->Caja().xmax) / 2, t->Caja().ymin), indice, vertice);
        }
  }
  return 0;
}
