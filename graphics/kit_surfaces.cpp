#include "graphics/kit_surfaces.h"

#include "graphics/dib.h"

namespace {

// The description fields both surfaces share.
void Describe(KitSurfaceDesc& d, const TDibIG& bitmap, int bytes_per_pixel) {
  d.width = bitmap.GetWidth();
  d.height = bitmap.GetHeight() < 0 ? -bitmap.GetHeight() : bitmap.GetHeight();
  d.planes = 1;
  d.pitch = bitmap.GetRowBytes() / bytes_per_pixel;
  d.reserved0 = 0;
  d.byteSize = bitmap.GetImageBytes();
  d.one = 1;
  d.colourKey = 0;
  d.reserved1 = 0;
  d.pixels = const_cast<std::uint8_t*>(bitmap.GetBits());
}

}  // namespace

CGapiSurfaceQJX::~CGapiSurfaceQJX() { desc_ = KitSurfaceDesc(); }

int CGapiSurfaceQJX::Bind(const TDibIG& bitmap, int flags1, int flags2) {
  if (bitmap.GetBitsPerPixel() != 16 || !bitmap.RowsFit()) return 1;
  desc_.flags1 = flags1 == -1 ? 1u : static_cast<std::uint32_t>(flags1);
  desc_.flags2 = flags2 == -1 ? 258u : static_cast<std::uint32_t>(flags2);
  Describe(desc_, bitmap, 2);
  return 0;
}

CGapiSurfaceAQJX::~CGapiSurfaceAQJX() { desc_.pixels = nullptr; }

int CGapiSurfaceAQJX::Bind(const TDibIG& bitmap, int flags) {
  if (bitmap.GetBitsPerPixel() != 32 || !bitmap.RowsFit()) return 1;
  desc_.flags1 = flags == -1 ? 320u : static_cast<std::uint32_t>(flags);
  Describe(desc_, bitmap, 4);
  return 0;
}
