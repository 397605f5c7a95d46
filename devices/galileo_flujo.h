#pragma once
// The text of a flight as a flight instrument sends it: the chunks read from the
// line joined, without the XON (0x11) and XOFF (0x13) bytes the instrument slips in
// to pace the link. Neither is ever part of IGC text, so every one goes, wherever
// it falls.
#include <cstddef>
#include <string>

#include "core/dstring.h"

class TVolGPS;

class TFiltroFlujo {
 public:
  void Anyade(const char* datos, size_t n);
  const std::string& Texto() const { return texto_; }

 private:
  std::string texto_;
};

// Reads a flight's text into `leido`: false with `error` filled when no flight came
// (4 characters or fewer), the IGC reader refuses it, or its fix records are not all
// of one length (a byte was lost on the line). A cancelled download (`parcial`)
// keeps only its whole lines.
bool Lee_Vuelo_Instrumento(std::string texto, bool parcial, TVolGPS& leido, DString& error);
