#pragma once
// The colour chooser (dialog 152): one row per colour of the user palette,
// headed by a "transparent" row when the caller has a transparency flag.
#include <cstdint>
#include <vector>

class TFilasColor {
 public:
  static constexpr int kTransparente = -1;  // the value of the transparent row

  // The rows for a colour (0x00BBGGRR) and an optional transparency flag: the
  // transparent row selected when the flag is set, else the first row of the
  // colour (none when the palette lacks it).
  TFilasColor(int color, const uint8_t* transparente);

  const std::vector<int>& Valores() const { return valores_; }
  int Seleccion() const { return seleccion_; }
  // OK on row `fila`: the transparent row sets the flag, a colour row sets the
  // colour and clears the flag. False, nothing changed, when no row is chosen.
  bool Aplica(int fila, int& color, uint8_t* transparente) const;

 private:
  std::vector<int> valores_;
  int seleccion_ = -1;
};

// Runs the chooser; true on OK with the colour (and flag) written back.
bool Dialogo_Color(int& color, uint8_t* transparente);
