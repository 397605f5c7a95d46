#pragma once
// The one whole-line reader of the device dialogues. A line often reaches the port
// in several reads (a slow line, a busy host, a long flight download): the reading
// goes on until its end arrives, so a line is never handed back in halves, however
// the port's timing cuts it.
#include <atomic>
#include <string>

class TPuertoCom;

// How a protocol's line reads went: `reads` counts the reads that had to wait for
// the port (and did not fail), `lines` those of them that brought a line end.
struct TCuentaLecturas {
  std::atomic<int> reads{0};
  std::atomic<int> lines{0};
};

// Bytes per read unless the caller says otherwise.
constexpr int kTrozoLinea = 1024;

// The next line of the link's pending input (its LF cut off, a CR before it kept),
// reading the port in reads of up to `trozo` bytes, `espera_ms` each, while no line
// end is pending. The wait also ends after `vacias` reads in a row that bring
// nothing (the device stopped within the line) or once a line's worth of bytes came
// without an end (no dialogue line is that long): what is pending is then taken as
// the line. When nothing at all is pending, with `lanza` the TErrorPr code 1
// (the "Comunicaciones" entries 1 and 125), else -1 and an empty
// line. The line's length otherwise. A port error throws the port's error.
// `cuenta`, when given, counts the read.
int Lee_Linea_Completa(TPuertoCom& puerto, std::string& linea, bool lanza, int vacias, int espera_ms,
                       int trozo = kTrozoLinea, TCuentaLecturas* cuenta = nullptr);
