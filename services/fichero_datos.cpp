/*
 * Keeps a file's content in one block of memory, read and written through a single position.
 * NextChar opens a window (rcur_, rend_) over the remaining bytes; while it is open rcur_ marks
 * the true position and pos_ lags behind, so methods that work from pos_ call SyncPos first.
 * Writes go through ActuLenMax, which may replace the block, so pointers into it may not outlive a
 * write.
 */
#include "services/fichero_datos.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/dstring.h"
#include "core/fatal.h"
#include "services/legacy_text.h"

TFicheroQJXdatos::TFicheroQJXdatos(int flags, int growStep) : grow_step_(growStep < 0 ? 0 : growStep) {
  flags_ = flags;
  in_memory_ = true;
  data_ = static_cast<char*>(std::malloc(1000));
  if (!data_) RaiseFatalError("Error in TFicheroQJXdatos::ActuLenMax tr=1");
  capacity_ = 1000;
  owns_ = true;
}

TFicheroQJXdatos::TFicheroQJXdatos(int flags, const void* data, int64_t size)
    : size_(size < 0 ? 0 : size), data_(static_cast<char*>(const_cast<void*>(data))) {
  flags_ = flags;
  in_memory_ = true;
  if (flags & kLegacyText) DecodeLegacy();
}

void TFicheroQJXdatos::DecodeLegacy() {
  std::string text;
  switch (DecodeLegacyText(std::string_view(data_, static_cast<size_t>(size_)), text)) {
    case LegacyDecoding::kUtf8:
      return;
    case LegacyDecoding::kUnknownCodePage:
      SetError(UnknownCodePageError().Text());
      size_ = 0;
      return;
    case LegacyDecoding::kDecoded:
      break;
  }
  char* copy = static_cast<char*>(std::malloc(text.size()));
  if (!copy) RaiseFatalError("Error in TFicheroQJXdatos: no memory for the decoded text");
  std::memcpy(copy, text.data(), text.size());
  Attach(copy, static_cast<int64_t>(text.size()), true);
}

TFicheroQJXdatos::~TFicheroQJXdatos() {
  rcur_ = rend_ = nullptr;
  if (owns_) std::free(data_);
}

void TFicheroQJXdatos::SyncPos() {
  if (rcur_ == nullptr) return;
  // NextChar at pos_ 4 returns data_[4] and sets rcur_ to data_ + 5; pos_ stays 4 until this line
  // makes it 5.
  pos_ = rcur_ - data_;
  rcur_ = rend_ = nullptr;
}

int TFicheroQJXdatos::NextChar() {
  SyncPos();
  if (pos_ < size_) {
    const int c = static_cast<unsigned char>(data_[pos_]);
    rcur_ = data_ + pos_ + 1;
    rend_ = data_ + size_;
    return c;
  }
  // Steps past the end once, so repeated reads there stay at size_ + 1, which Eof tests for.
  if (pos_ == size_) pos_ = size_ + 1;
  return -1;
}

bool TFicheroQJXdatos::SetPos(int64_t pos) {
  SyncPos();
  if (pos < 0 || pos > size_) return false;
  pos_ = pos;
  return true;
}

int64_t TFicheroQJXdatos::Tell() { return rcur_ ? rcur_ - data_ : pos_; }

bool TFicheroQJXdatos::WriteBlock(const void* data, int64_t n, TMonitorProc*, int) {
  if (n < 0) return false;
  SyncPos();
  if (n == 0) return true;
  if (observer_) observer_(observer_context_, data, n);
  // A read at the end leaves pos_ at size_ + 1; without this the write would leave a stray byte in
  // between.
  if (pos_ > size_) pos_ = size_;
  ActuLenMax(pos_ + n);
  std::memcpy(data_ + pos_, data, static_cast<size_t>(n));
  pos_ += n;
  if (pos_ > size_) size_ = pos_;
  return true;
}

bool TFicheroQJXdatos::ReadBlock(void* data, int64_t n, TMonitorProc*, int) {
  if (n < 0) return false;
  SyncPos();
  // Subtracting avoids an overflow of pos_ + n. A read that does not fit copies nothing and keeps
  // the position: at 8 of 10 bytes, n = 3 is refused.
  if (pos_ > size_ || n > size_ - pos_) return false;
  if (n > 0) std::memcpy(data, data_ + pos_, static_cast<size_t>(n));
  pos_ += n;
  return true;
}

char* TFicheroQJXdatos::DetachBuffer(int64_t& size) {
  SyncPos();
  char* out = data_;
  size = size_;
  data_ = nullptr;
  owns_ = false;
  capacity_ = size_ = pos_ = 0;
  return out;
}

void TFicheroQJXdatos::ActuLenMax(int64_t n) {
  if (capacity_ >= n) return;
  if (!owns_) RaiseFatalError("Error in TFicheroQJXdatos::ActuLenMax: the memory is not its own");
  SyncPos();
  // Rounding down to a multiple of 4 takes off at most 3, less than the 1000 added: n = 1001 with
  // grow_step_ 0 gives 2001, then 2000.
  const int64_t wanted = (n + grow_step_ + 1000) & ~static_cast<int64_t>(3);
  char* grown = static_cast<char*>(std::malloc(static_cast<size_t>(wanted)));
  if (!grown) {
    DString msg("Error in TFicheroQJXdatos::ActuLenMax tr=1 siz= ");
    msg.AppendInt(static_cast<long long>(wanted));
    msg.Append(" nuevo= 0 tamany= ");
    msg.AppendInt(static_cast<long long>(size_));
    RaiseFatalError(msg);
  }
  if (size_ > 0) std::memcpy(grown, data_, static_cast<size_t>(size_));
  std::free(data_);
  data_ = grown;
  capacity_ = wanted;
}

void TFicheroQJXdatos::Attach(char* data, int64_t size, bool owns) {
  rcur_ = rend_ = nullptr;
  if (owns_) std::free(data_);
  data_ = data;
  size_ = size < 0 ? 0 : size;
  owns_ = owns;
  // Makes the next non-empty write ask for a new block: owned content is copied into it, borrowed
  // content ends in the fatal error.
  capacity_ = 0;
  pos_ = 0;
}

const char* TFicheroQJXdatos::PositionPtr() {
  SyncPos();
  return data_ ? data_ + (pos_ > size_ ? size_ : pos_) : nullptr;
}
