// The file browser's image strip, as a picture.
#include <gtest/gtest.h>

#include "graphics/dib.h"
#include "graphics/screen_snapshot.h"
#include "tests/common/golden.h"
#include "ui/file_icons.h"

namespace {

TEST(FileImages, GoldenStripOfEightPictures) {
  const platform::OwnedPixels565& strip = FileBrowserImages();
  // The pictures are square and lie side by side in a single row, so a change to their count or
  // size also changes the golden picture's dimensions.
  EXPECT_EQ(strip.Width(), kFileImageCount * kFileImageSize);
  EXPECT_EQ(strip.Height(), kFileImageSize);
  TDibIG picture;
  ASSERT_TRUE(ScreenToBitmap(strip.View(), picture));
  EXPECT_TRUE(golden::MatchesGolden(picture, "ui/file_images"));
}

}  // namespace
