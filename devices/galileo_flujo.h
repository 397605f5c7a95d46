#pragma once
// The text of a flight as a flight instrument sends it: the chunks read from the
// line joined, without the XON (0x11) and XOFF (0x13) bytes the instrument slips in
// to pace the link. Neither is ever part of IGC text, so every one goes, wherever
// it falls.
#include <cstddef>
#include <string>

class TFiltroFlujo {
 public:
  void Anyade(const char* datos, size_t n);
  const std::string& Texto() const { return texto_; }

 private:
  std::string texto_;
};
