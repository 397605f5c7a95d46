#pragma once
// Text scramblers chosen by a method name. They hide a text field of some map
// files from casual reading; they are a file-format detail, not protection,
// and must never be used to keep secrets.
#include "core/dstring.h"

class TCryptBase {
 public:
  virtual ~TCryptBase() = default;
  virtual TCryptBase* Self() { return this; }
  // Encodes `in` (zero-terminated; null is empty) into `out`. The base leaves `out` as it was.
  virtual void Codifica(const char* in, DString& out);
  // Decodes `in` into `out`; the base answers false.
  virtual bool Decode(const char* in, DString& out);
  // A digest text of `in`; the base leaves `out` as it was.
  virtual void Digest(const char* in, DString& out);
};

// Any unknown method name: does nothing.
class TCryptNulo : public TCryptBase {};

// "MD5": the digest is the MD5 of the text as 32 upper-case hexadecimal digits.
class TCryptMD5 : public TCryptBase {
 public:
  void Digest(const char* in, DString& out) override;
};

// "crypt23": byte i moves by the bias minus i.
class TCrypt23 : public TCryptBase {
 public:
  void Codifica(const char* in, DString& out) override;
  bool Decode(const char* in, DString& out) override;
};

// "NSM": byte i moves by (i mod period) - centre.
class TCryptNSM : public TCryptBase {
 public:
  void Codifica(const char* in, DString& out) override;
  bool Decode(const char* in, DString& out) override;
};

// "QJX7": groups of four reversed, masked by position, written as hexadecimal
// and followed by the MD5 text of the original, which decoding checks.
class TCryptQJX7 : public TCryptBase {
 public:
  void Codifica(const char* in, DString& out) override;
  bool Decode(const char* in, DString& out) override;
};

// Holds the scrambler chosen by the exact (case-sensitive) method name.
class TCryptQJX : public TCryptBase {
 public:
  explicit TCryptQJX(const char* method);
  ~TCryptQJX() override;
  TCryptQJX(const TCryptQJX&) = delete;
  TCryptQJX& operator=(const TCryptQJX&) = delete;

  TCryptBase* Self() override { return impl_->Self(); }
  void Codifica(const char* in, DString& out) override { impl_->Codifica(in, out); }
  bool Decode(const char* in, DString& out) override { return impl_->Decode(in, out); }
  void Digest(const char* in, DString& out) override { impl_->Digest(in, out); }

 private:
  TCryptBase* impl_;
};
