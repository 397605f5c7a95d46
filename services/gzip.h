#pragma once
// gzip streams (RFC 1952; concatenated members too) read as they are pulled:
// the packed IGC flight logs and a KMZ whose document was packed once more.
// zlib inflates them, a block at a time, so a packed file is never held whole.
// A file packed more than once (a .gz of a .gz) is unpacked layer by layer.
//
// Every inflation has a bound, a guard against decompression bombs: a reader
// that must refuse a bomb quickly measures the text first (Mide, which keeps
// nothing and stops at the bound) and reads it only then.
//
// Threads: one object belongs to one thread at a time.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/dstring.h"

// Bytes pulled from a source: up to n bytes into buf; 0 at its end, < 0 when
// it failed (the source knows why).
using TOrigenBytes = std::function<long long(char* buf, size_t n)>;

// Largest text any compressed file may inflate to: a KML document in a KMZ
// file. A reader whose files are far smaller gives a lower bound of its own.
constexpr int64_t kMaximoInflado = int64_t{512} << 20;
// gzip layers one inside another that are unpacked; more are refused.
constexpr int kMaximoCapasGzip = 4;

// Whether the first bytes open a gzip stream (its two magic bytes).
bool Es_Gzip(const char* bytes, size_t n);

// The bytes of a source unpacked: as they stand when they are no gzip stream,
// else inflated as they are pulled, layer after layer while what comes out of
// one opens another gzip stream.
class TDesempaquetado {
 public:
  // `maximo`: the most bytes any layer may give; `nombre`: the file, for the
  // error texts.
  TDesempaquetado(TOrigenBytes origen, int64_t maximo, const DString& nombre);
  ~TDesempaquetado();
  TDesempaquetado(const TDesempaquetado&) = delete;
  TDesempaquetado& operator=(const TDesempaquetado&) = delete;

  // Whether the source is packed (looks at its first bytes, which Lee still
  // gives); false too when it failed at once (Fallido).
  bool Empaquetado();
  // Up to n unpacked bytes; 0 at the end, -1 when refused. Refusals name the
  // file: damaged or truncated data, more than kMaximoCapasGzip layers, more
  // than `maximo` bytes. A failing source also answers -1, with no text here.
  long long Lee(char* buf, size_t n);
  // Reads to the end keeping nothing: the length of the unpacked text, -1
  // when refused (as Lee).
  long long Mide();
  bool Fallido() const { return fallido_; }
  // Why it was refused; empty when the source failed.
  const DString& Error() const { return error_; }

 private:
  class TCapa;
  bool Prepara();
  long long Falla(const DString& motivo);
  long long Fallo_Capa();

  TOrigenBytes origen_;
  int64_t maximo_;
  DString nombre_;
  std::vector<std::unique_ptr<TCapa>> capas_;  // the outermost first
  std::string cabeza_;  // bytes looked at and not yet given
  bool preparado_ = false;
  bool fallido_ = false;
  DString error_;
};

// Inflates a gzip stream held in memory (packed once or more) into `out`. The
// stream is inflated once to measure it, keeping nothing and refused as soon
// as it passes `maximo` bytes; only then into a text of its exact size, so
// memory never passes the bound. False with an error text naming the file
// `nombre` for damaged data or output beyond `maximo`.
bool InflateGzip(const void* src, int64_t length, int64_t maximo, const char* nombre, std::string& out,
                 DString& error);
