#pragma once
// Reading the members of a zip archive (the KMZ container) with zlib: the
// central directory is read at the open, and one member at a time is read
// stored or inflated as the caller pulls, its size and CRC-32 checked when it
// ends. Zip64 sizes and offsets are understood. Encrypted members, methods
// other than stored and deflated, and archives split over several disks are
// refused. Error texts are those the zip library gave before ("CRC error",
// "Zlib error: data error", "No password provided"...).
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/dstring.h"
#include "services/fichero.h"

class ZipArchive {
 public:
  struct Member {
    std::string name;
    uint16_t flags = 0;
    uint16_t method = 0;
    uint32_t crc = 0;
    uint64_t packed = 0;  // bytes in the archive
    uint64_t size = 0;    // bytes once read
    uint64_t local_header = 0;
  };
  enum class Apertura { kOk, kUnreadable, kNotZip };

  ZipArchive() = default;
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  // kUnreadable when the file cannot be opened or read, kNotZip when it holds no
  // consistent central directory.
  Apertura Open(const DString& path);
  const std::vector<Member>& Members() const { return members_; }

  // Starts reading member `index`; false with ErrorText.
  bool OpenMember(size_t index);
  // Up to n bytes of the open member: 0 once it ended whole, -1 on an error
  // (ErrorText), including a size or CRC-32 that differs from the directory's.
  long long Read(char* buf, size_t n);
  const DString& ErrorText() const { return error_; }

 private:
  bool ReadDirectory(uint64_t offset, uint64_t length, uint64_t count);
  bool LocateDirectory(uint64_t& offset, uint64_t& length, uint64_t& count);
  long long Fail(const char* text);
  bool Refuse(const char* text);
  long long Inflate(char* buf, size_t n);
  long long Ends();
  void CloseStream();

  TFicheroQJX file_;
  int64_t file_size_ = 0;
  uint64_t directory_start_ = 0;  // members lie before it
  std::vector<Member> members_;
  DString error_;

  // The member being read.
  const Member* current_ = nullptr;
  uint64_t packed_left_ = 0;
  uint64_t produced_ = 0;
  uint32_t crc_ = 0;
  bool failed_ = false;
  bool stream_open_ = false;
  z_stream stream_{};
  std::vector<unsigned char> input_;
};
