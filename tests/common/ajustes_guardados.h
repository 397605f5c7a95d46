#pragma once
// Every setting's value, put back when this goes: a test whose dialogs or
// commands store settings (the default projection an OK writes, say) leaves
// none of them to the tests run after it in the same program.
#include <utility>
#include <vector>

#include "core/dstring.h"
#include "services/config.h"

namespace testenv {

class AjustesGuardados {
 public:
  AjustesGuardados() {
    for (const TConfiguracion::Declared& d : Config().Variables()) {
      DString texto;
      d.variable->GetAsText(texto);
      valores_.emplace_back(d.variable, texto);
    }
  }
  ~AjustesGuardados() {
    for (auto& [variable, texto] : valores_) variable->SetFromText(texto.Text());
  }
  AjustesGuardados(const AjustesGuardados&) = delete;
  AjustesGuardados& operator=(const AjustesGuardados&) = delete;

 private:
  std::vector<std::pair<TvarConfig*, DString>> valores_;
};

}  // namespace testenv
