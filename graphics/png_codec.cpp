#include "graphics/png_codec.h"

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "graphics/dib.h"
#include "platform/files.h"
#include "services/fichero.h"

namespace {

// Pixels a decoded picture may hold (128 MB at 32 bits): a small file can declare
// far more than it would be sane to allocate before a row is read.
constexpr std::uint64_t kMaxPngPixels = std::uint64_t(1) << 25;

struct WriteSink {
  std::vector<std::uint8_t>* out;
};

void WriteBytes(png_structp png, png_bytep data, png_size_t n) {
  auto* sink = static_cast<WriteSink*>(png_get_io_ptr(png));
  sink->out->insert(sink->out->end(), data, data + n);
}

void FlushNothing(png_structp) {}

struct ReadSource {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t pos;
};

void ReadBytes(png_structp png, png_bytep data, png_size_t n) {
  auto* src = static_cast<ReadSource*>(png_get_io_ptr(png));
  if (n > src->size - src->pos) png_error(png, "truncated PNG data");
  std::memcpy(data, src->data + src->pos, n);
  src->pos += n;
}

// libpng reports errors by longjmp; nothing with a destructor lives in these frames.
bool WriteRows(png_structp png, png_infop info, int width, int height, png_bytep* rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Each row against the one above only: a reader undoes that in a fraction of
  // the time the adaptive choice's Paeth rows take (most of the decode of the
  // shipped map at every start), and the maps and pictures written here come
  // out about as small with the strongest compression.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  png_set_compression_level(png, 9);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, info);
  return true;
}

bool ReadHeader(png_structp png, png_infop info, png_uint_32* width, png_uint_32* height, bool* alpha) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_bgr(png);
  const int type = png_get_color_type(png, info);
  *alpha = (type & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  *width = png_get_image_width(png, info);
  *height = png_get_image_height(png, info);
  return true;
}

bool ReadRows(png_structp png, png_infop info, png_bytep* rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  png_read_end(png, info);
  return true;
}

void ErrorToText(png_structp png, png_const_charp message) {
  auto* text = static_cast<std::string*>(png_get_error_ptr(png));
  if (text) *text = message ? message : "PNG error";
  png_longjmp(png, 1);
}

void IgnoreWarning(png_structp, png_const_charp) {}

}  // namespace

bool EncodePng(const TDibIG& bitmap, std::vector<std::uint8_t>& out, DString& error) {
  out.clear();
  if (bitmap.IsEmpty()) {
    error = "PNG: empty bitmap";
    return false;
  }
  const int width = bitmap.GetWidth(), height = std::abs(bitmap.GetHeight());
  std::vector<std::uint8_t> pixels(std::size_t(width) * height * 3);
  std::vector<png_bytep> rows(height);
  for (int y = 0; y < height; ++y) {
    const int memory_row = bitmap.IsTopDown() ? y : height - 1 - y;
    std::uint8_t* p = &pixels[std::size_t(y) * width * 3];
    rows[y] = p;
    for (int x = 0; x < width; ++x, p += 3) {
      const TColorIG c = bitmap.GetPixel(x, memory_row);
      p[0] = c.red();
      p[1] = c.green();
      p[2] = c.blue();
    }
  }
  std::string message;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &message, ErrorToText, IgnoreWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  WriteSink sink{&out};
  bool ok = png && info;
  if (ok) {
    png_set_write_fn(png, &sink, WriteBytes, FlushNothing);
    ok = WriteRows(png, info, width, height, rows.data());
  }
  png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
  if (!ok) error = ("PNG: " + (message.empty() ? std::string("out of memory") : message)).c_str();
  return ok;
}

bool DecodePng(const std::uint8_t* data, std::size_t size, TDibIG& out, DString& error) {
  out.Free();
  if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0) {
    error = "PNG: not a PNG file";
    return false;
  }
  std::string message;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &message, ErrorToText, IgnoreWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  ReadSource source{data, size, 0};
  png_uint_32 width = 0, height = 0;
  bool alpha = false;
  bool ok = png && info;
  if (ok) {
    png_set_read_fn(png, &source, ReadBytes);
    ok = ReadHeader(png, info, &width, &height, &alpha);
  }
  if (ok && (width == 0 || height == 0 || width > TDibIG::kMaxSide || height > TDibIG::kMaxSide ||
             std::uint64_t(width) * height > kMaxPngPixels)) {
    message = "image too large";
    ok = false;
  }
  if (ok && !out.Create(static_cast<int>(width), -static_cast<int>(height), alpha ? 32 : 24)) {
    message = "out of memory";
    ok = false;
  }
  if (ok) {
    if (png_get_rowbytes(png, info) > std::size_t(out.GetRowBytes())) {
      message = "unexpected row size";
      ok = false;
    }
  }
  if (ok) {
    std::vector<png_bytep> rows(height);
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = out.GetBits() + std::size_t(out.GetRowBytes()) * y;
    ok = ReadRows(png, info, rows.data());
  }
  png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr, nullptr);
  if (!ok) {
    out.Free();
    error = ("PNG: " + (message.empty() ? std::string("out of memory") : message)).c_str();
  }
  return ok;
}

bool SavePng(const char* path, const TDibIG& bitmap, DString& error) {
  std::vector<std::uint8_t> bytes;
  if (!EncodePng(bitmap, bytes, error)) return false;
  // Written beside the target and renamed over it, so no reader sees half a file.
  const std::string temp = std::string(path) + ".$$$";
  platform::File file;
  bool ok = file.Open(temp.c_str(), platform::File::kWrite, platform::File::kCreateAlways) &&
            file.Write(bytes.data(), bytes.size()) && file.Sync();
  const int err = file.Error();
  ok = file.Close() && ok;
  if (ok) ok = platform::ReplaceFileNarrow(temp.c_str(), path);
  if (!ok) {
    platform::DeleteFileNarrow(temp.c_str());
    error = ("PNG: cannot write " + std::string(path) + (err ? ": " + platform::ErrorText(err) : "")).c_str();
  }
  return ok;
}

bool LoadPng(const char* path, TDibIG& out, DString& error) {
  TFicheroQJX file;
  std::string bytes;
  if (!file.Abre(path, TFicheroQJX::kRead | TFicheroQJX::kBinary) || !file.ReadAll(bytes)) {
    error = file.ErrorText().IsEmpty() ? DString("PNG: cannot read the file") : file.ErrorText();
    return false;
  }
  return DecodePng(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), out, error);
}
