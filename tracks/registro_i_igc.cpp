#include "tracks/registro_i_igc.h"

#include <cstdio>
#include <cstring>

#include "elements/campos.h"

void Lee_Registro_I_IGC(Vector<TCampoPuntVol>& lista, const char* linea, const Vector<int>* nombrados) {
  lista.RemoveAll();
  const int largo = static_cast<int>(std::strlen(linea));
  if (largo < 3 || linea[1] < '0' || linea[1] > '9' || linea[2] < '0' || linea[2] > '9') return;
  const int n = (linea[1] - '0') * 10 + linea[2] - '0';
  for (int k = 0; k < n && 3 + 7 * k + 7 <= largo; ++k) {
    char entrada[8];
    std::memcpy(entrada, linea + 3 + 7 * k, 7);
    entrada[7] = 0;
    TCampoPuntVol c;
    if (!c.Lee_Entrada_I(entrada)) continue;
    if (entrada[4] == '>') {
      c.campo = -1;
      const int m = (entrada[5] - '0') * 10 + entrada[6] - '0';
      if (nombrados != nullptr && entrada[5] >= '0' && entrada[5] <= '9' && entrada[6] >= '0' && entrada[6] <= '9' &&
          m < nombrados->Count())
        c.campo = (*nombrados)[m];
    }
    lista.Add(c);
  }
}

void Escribe_Registro_I_IGC(const Vector<TCampoPuntVol>& lista, DString& out) {
  for (int k = 0; k < lista.Count(); ++k) {
    const char* nombre = Nombre_Campo_Registrado(lista[k].campo);
    if (nombre == nullptr || !*nombre) continue;
    DString l;
    Linea_IGC_Campo(lista[k].campo, l);
    out += l;
    out += "\r\n";
  }
  char b[8];
  std::snprintf(b, sizeof b, "I%02d", lista.Count() % 100);
  out += b;
  int nombrado = 0;
  for (int k = 0; k < lista.Count(); ++k) {
    const char* nombre = Nombre_Campo_Registrado(lista[k].campo);
    DString e;
    if (nombre != nullptr && *nombre) {
      std::snprintf(b, sizeof b, ">%02d", nombrado++ % 100);
      lista[k].Texto_Entrada_I(e, b);
    } else {
      lista[k].Texto_Entrada_I(e, "");
    }
    out += e;
  }
}

void Anyade_Campo_IGC(Vector<int>& nombrados, const char* linea) {
  const int id = Registra_Campo_Texto(linea);
  if (id >= 0) nombrados.Add(id);
}
