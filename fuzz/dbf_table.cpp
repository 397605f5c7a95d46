// Attribute tables and their layer property files on any bytes: the first two
// bytes give the length of the property text that follows them (little-endian),
// the rest is the table. Every record's values and relations are read, then
// the table is edited, extended and written out without its first record.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "elements/campos.h"
#include "elements/valcampo.h"
#include "fuzz/fuzz_util.h"
#include "vector/shapes_dbf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::LoadEnvironment();
  if (size < 2) return 0;
  const size_t prt = std::min<size_t>(data[0] | (data[1] << 8), size - 2);
  const std::string prt_path = fuzz::WriteInput("input.prt", data + 2, prt);
  if (prt == 0) std::remove(prt_path.c_str());
  const std::string path = fuzz::WriteInput("input.dbf", data + 2 + prt, size - 2 - prt);
  TShapesDBFParser b;
  DString error;
  if (!b.Lee(path.c_str(), error)) return 0;
  const int n = std::min(b.Num_Registros(), 64);
  for (int r = 0; r < n; ++r) {
    TDatosShapeDBF d;
    b.Asigna_Registro(r, d);
    uint32_t color = 0;
    int entero = 0;
    DString texto;
    d.Color_DBF(0, color);
    d.Color_DBF(1, color);
    d.Icono_DBF(texto);
    d.Nombre_DBF(texto);
    d.Capa_DBF(entero);
    d.Sentido_DBF(entero);
    TListaCampos lista;
    d.Anyade_Campos(lista);
    for (int campo : b.Campos()) {
      TValCampo v;
      d.Retorna_Val_Campo(campo, v);
      VectorP<TValCampo> opciones(10, 10, true);
      d.Retorna_Opciones_Campo(campo, opciones);
      d.Es_Campo_Editable(campo);
    }
  }
  TDatosShapeDBF nueva;
  if (b.Asigna_o_Anyade_Registro(nueva, b.Num_Registros()) >= 0) {
    for (int campo : b.Campos()) nueva.Asigna_Val_Campo_Texto(campo, "fuzz value", 1);
    nueva.Pon_Area(12345.0);
    TDatosShapeDBF primera;
    if (b.Asigna_Registro(0, primera)) primera.Copia_Valores(nueva);
    std::vector<int> orden;
    for (int r = 1; r < b.Num_Registros(); ++r) orden.push_back(r);
    orden.push_back(-1);
    if (b.Prepara_Guardado(path.c_str(), orden, error)) b.Pon_En_Su_Sitio(error);
  }
  return 0;
}
