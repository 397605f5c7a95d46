#include "graphics/dib_girable.h"

#include <cmath>
#include <cstdlib>

#include "core/filenames.h"
#include "graphics/icon_ig.h"

namespace {

constexpr double kAngleStep = 0.02;  // radians: about 1.15 degrees

}  // namespace

TDibIGGirable::TDibIGGirable() = default;

TDibIGGirable::~TDibIGGirable() { Free(); }

void TDibIGGirable::Free() {
  rotated_.reset();
  image_.Free();
  image2_.Free();
}

bool TDibIGGirable::Load(const char* path, DString& error) {
  file_name_ = path ? path : "";
  if (HasExtension(file_name_.Text(), "ico")) return LoadIcon(file_name_.Text());
  if (!HasExtension(file_name_.Text(), "bmp") && !HasExtension(file_name_.Text(), "mbm")) return false;
  Free();
  angle_ = 0;
  if (!image_.LoadFile(file_name_.Text(), error)) return false;
  image_.SetTopDown(false);
  key_ = image_.GetPixel(image_.GetWidth() - 1, std::abs(image_.GetHeight()) - 1);
  image_.GetGapiSurface(&key_);
  return true;
}

bool TDibIGGirable::LoadIcon(const char* path) {
  Free();
  angle_ = 0;
  TIconIG icon;
  if (!icon.SetFile(path)) return false;
  const int pair = icon.Colour(1) ? 1 : 0;
  if (!icon.Colour(pair) || !image_.CopyFrom(*icon.Colour(pair)) || !image2_.CopyFrom(*icon.Mask(pair))) {
    Free();
    return false;
  }
  // Transparent pixels take the key, so the icon draws like the BMP symbols.
  key_ = kIconKey;
  // 24 bits: the kit then binds 16 (a 32-bit image would become an alpha surface).
  image_.ConvertDepth(24);
  const int rows = std::abs(image_.GetHeight());
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < image_.GetWidth(); ++x)
      if (image2_.GetPixelValue(x, y)) image_.SetPixel(x, y, key_);
  image_.SetTopDown(false);
  image2_.SetTopDown(false);
  image_.GetGapiSurface(&key_);
  return true;
}

bool TDibIGGirable::Rotate(double angle) {
  if (std::fabs(angle - angle_) < kAngleStep) return true;
  rotated_.reset();
  angle_ = angle;
  if (std::fabs(angle) < kAngleStep) return true;
  auto copy = std::make_unique<TDibIGGirable>();
  if (!copy->image_.RotateFrom(image_, angle, key_, true, TColorIG())) return false;
  copy->key_ = key_;
  copy->angle_ = angle;
  rotated_ = std::move(copy);
  return true;
}

TDibIG* TDibIGGirable::GetDib() { return rotated_ ? &rotated_->image_ : &image_; }

int TDibIGGirable::GetWidth() const { return InUse().GetWidth(); }

int TDibIGGirable::GetSignedHeight() const { return InUse().GetHeight(); }

int TDibIGGirable::GetHeight() const { return std::abs(InUse().GetHeight()); }
