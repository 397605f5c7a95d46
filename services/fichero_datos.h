#pragma once
// TFicheroQJXdatos: the whole TFicheroQJX interface over a block of memory, so
// that every reader can parse a buffer (a decompressed block, a member taken
// out of a container) and every writer can build a file's bytes in memory.
// Reading at the end moves the position one past the size, so Eof, as with a
// stream, turns true only after a read hit the end.
#include <cstdint>

#include "services/fichero.h"

class TFicheroQJXdatos : public TFicheroQJX {
 public:
  // For writing: an owned buffer of 1,000 bytes that grows as needed; each
  // growth adds growStep bytes beyond what is needed (plus 1,000).
  TFicheroQJXdatos(int flags, int growStep);
  // For reading the caller's bytes, neither copied nor owned; they must
  // outlive the object. With kLegacyText, bytes that are not UTF-8 are decoded
  // into a buffer of the object's own (an unknown code page leaves no content
  // and an error).
  TFicheroQJXdatos(int flags, const void* data, int64_t size);
  ~TFicheroQJXdatos() override;

  int NextChar() override;
  bool SetPos(int64_t pos) override;
  int64_t Tell() override;
  int64_t Size() override { return size_; }
  bool Eof() override { return Tell() > size_; }
  bool WriteBlock(const void* data, int64_t n, TMonitorProc* monitor = nullptr,
                  int chunk = 0) override;
  bool ReadBlock(void* data, int64_t n, TMonitorProc* monitor = nullptr, int chunk = 0) override;

  // Hands the buffer to the caller (who frees it with std::free) and its
  // content size; the object forgets it.
  char* DetachBuffer(int64_t& size);
  // Makes room for n bytes; a buffer the object does not own cannot grow (fatal
  // error).
  void ActuLenMax(int64_t n);
  // Uses data as the content (owned: freed with std::free); capacity and
  // position 0.
  void Attach(char* data, int64_t size, bool owns);

  const char* PositionPtr();
  int64_t Remaining() { return size_ - Tell(); }
  int64_t Capacity() const { return capacity_; }

 private:
  void DecodeLegacy();
  // Takes the read window's progress back into the position.
  void SyncPos();

  int64_t capacity_ = 0;
  int64_t size_ = 0;
  int64_t pos_ = 0;
  char* data_ = nullptr;
  bool owns_ = false;
  int64_t grow_step_ = 0;
};
