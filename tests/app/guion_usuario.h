#pragma once
// The user of the data model's dialogs as a script: the answers to messages
// and text questions, in order; what was shown is kept. Files load as without
// dialogs.
#include <deque>
#include <string>
#include <vector>

#include "app/ficheros_modelo.h"
#include "core/dstring.h"

namespace apptest {

class GuionUsuario : public TFicherosSinDialogos {
 public:
  struct Visto {
    std::string texto;
    unsigned flags;
  };
  int Mensaje(const DString& texto, const DString&, unsigned flags) override {
    vistos.push_back({texto.Text(), flags});
    if (respuestas.empty()) return 1;
    const int r = respuestas.front();
    respuestas.pop_front();
    return r;
  }
  bool Pide_Texto(const DString&, const DString&, DString& texto) override {
    iniciales.push_back(texto.Text());
    if (textos.empty()) return false;
    const std::string t = textos.front();
    textos.pop_front();
    if (t == "<cancel>") return false;
    texto = t.c_str();
    return true;
  }
  std::deque<int> respuestas;
  std::deque<std::string> textos;
  std::vector<Visto> vistos;
  std::vector<std::string> iniciales;
};

}  // namespace apptest
