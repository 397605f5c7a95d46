#pragma once
// The fixed field ids' tables (internal to the field registry).
#include <cstdint>

inline constexpr int kUltimoCampoFijo = 2801;
inline constexpr int kAnchoCampoDefecto = 50;

struct NombreCampoFijo {
  int id;
  const char* seccion;  // language section
  int entrada;
};

// The name entry of a fixed id; null when the tables name none.
const NombreCampoFijo* Nombre_Campo_Fijo(int id);
// Value kind of a fixed id (0 when none is listed or the id is not fixed).
int Tipo_Campo_Fijo(int id);
// Column width (50 when none is listed).
int Ancho_Campo_Fijo(int id);
