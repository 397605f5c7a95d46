#pragma once
// TIconIG: the program's icon holder, a handle and two pairs of images (colour
// image and its mask); and the reader of icon files that fills it.
//
// An icon file (.ico) holds a directory of images, each a headerless BMP whose
// height counts the colour rows and the rows of the 1-bit mask after them, or a
// PNG. The first image goes into the first pair; its mask is a 1-bit bitmap in
// which 1 marks a transparent pixel (a PNG's mask comes from its alpha).
#include <memory>

#include "core/dstring.h"

class TDibIG;

class TIconIG {
 public:
  TIconIG();
  virtual ~TIconIG();
  TIconIG(const TIconIG&) = delete;
  TIconIG& operator=(const TIconIG&) = delete;

  virtual int GetHandle() const { return handle_; }

  // Deletes the four images; the handle stays.
  void Free();
  // Free, then whether the file exists (a folder does not count); an existing
  // icon file is read into the first pair, which stays empty when the file
  // holds no image that can be read.
  bool SetFile(const char* path);

  // The pairs: first = 0 or 1; null when empty.
  TDibIG* Colour(int pair) const { return pairs_[pair & 1].colour.get(); }
  TDibIG* Mask(int pair) const { return pairs_[pair & 1].mask.get(); }

 private:
  struct Pair {
    std::unique_ptr<TDibIG> colour;
    std::unique_ptr<TDibIG> mask;
  };
  bool ReadIconFile(const char* path);

  int reserved_ = 0;
  int handle_ = 0;
  int reserved_words_[2] = {0, 0};
  Pair pairs_[2];
};
