#pragma once
// The program's language loaded for one test. Other dialog tests of this program
// read the built-in button captions of a language that was never loaded, so
// those captions are put back afterwards (a button's built-in text is its key).
#include <gtest/gtest.h>

#include "services/idioma.h"

namespace uitest {

class IdiomaCargado {
 public:
  IdiomaCargado() {
    DString error;
    EXPECT_TRUE(Idioma().Configure(0, error)) << error.Text();
  }
  ~IdiomaCargado() {
    TIdiomaWindows& botones = Idioma().Windows();
    for (int i = 0; i < TIdiomaWindows::kButtons; ++i) SetText("Windows", i, DString(botones.Button(i).key).Text());
  }
  IdiomaCargado(const IdiomaCargado&) = delete;
  IdiomaCargado& operator=(const IdiomaCargado&) = delete;
};

}  // namespace uitest
