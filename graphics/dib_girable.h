#pragma once
// TDibIGGirable: a symbol or vehicle image drawn turned to a heading. It holds
// the image as loaded (top-down, bound to the kit), the colour key taken from
// the image itself, and one turned copy for the current angle, rebuilt only when
// the angle moves by 0.02 radian or more.
//
// BMP (and MBM) files take their key from the bottom-right pixel. Icon files
// (.ico) keep their mask as the second image, and their transparent pixels are
// painted with the key magenta, so that both kinds draw with a colour key.
#include <memory>

#include "core/color.h"
#include "core/dstring.h"
#include "graphics/dib.h"

class TDibIGGirable {
 public:
  TDibIGGirable();
  ~TDibIGGirable();
  TDibIGGirable(const TDibIGGirable&) = delete;
  TDibIGGirable& operator=(const TDibIGGirable&) = delete;

  // By extension: "bmp" and "MBM" through the BMP reader (its text in `error`
  // on failure), "ico" through the icon reader; any other gives false and loads
  // nothing.
  bool Load(const char* path, DString& error);
  // Turns the image to `angle` radians (clockwise on the screen). Within 0.02
  // of the current angle nothing changes; near 0 the image itself is used.
  // False when the turned copy could not be made: the image is then drawn
  // unturned.
  bool Rotate(double angle);
  // The bitmap to draw: the turned copy's, else the image.
  TDibIG* GetDib();
  int GetWidth() const;
  int GetSignedHeight() const;
  int GetHeight() const;
  // Drops the turned copy and empties both images.
  void Free();

  double Angle() const { return angle_; }
  TColorIG Key() const { return key_; }
  const DString& FileName() const { return file_name_; }
  bool HasRotatedCopy() const { return rotated_ != nullptr; }
  // The mask of an icon (1 = transparent); empty for other images.
  const TDibIG& Mask() const { return image2_; }

  // The key of icon images.
  static constexpr TColorIG kIconKey = TColorIG(255, 0, 255);

 private:
  bool LoadIcon(const char* path);
  const TDibIG& InUse() const { return rotated_ ? rotated_->image_ : image_; }

  double angle_ = 0;
  TColorIG key_;
  DString file_name_;
  TDibIG image_;
  TDibIG image2_;
  std::unique_ptr<TDibIGGirable> rotated_;
};
