// Colours and the user palette.
#include "core/color.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks colour arithmetic, the palette that hands out colours in turn, and window-system calls
// that go through a replaceable interface. Colours are 32-bit values with red in the lowest byte,
// then green, then blue. The palette with its position, and the installed interface, are state
// shared by the whole process, so each palette test first sets its own palette and the last test
// uninstalls its interface.
TEST(Color, ChannelsAndOperations) {
  EXPECT_EQ(TColorIG(255, 128, 0).Value(), 0x0080FFu);
  EXPECT_EQ(TColorIG(256 + 1, -1, 512).Value(), 0x00FF01u);  // channels modulo 256
  EXPECT_EQ(TColorIG(0x112233u).red(), 0x33);
  EXPECT_EQ(TColorIG(0x112233u).blue(), 0x11);
  const struct {
    uint32_t colour;
    double factor;
    uint32_t scaled;
  } scales[] = {
      {0x102030, 2.0, 0x204060},   {0x80C0FF, 2.0, 0xFFFFFF},   {0x7F7F7F, 2.0, 0xFEFEFE},
      {0xAB102030, 0.5, 0xAB081018}, {0x102030, -1.0, 0x000000}, {0x0A0A0A, 1.55, 0x0F0F0F},
  };
  // Each channel is scaled by itself, clamped to 0..255 and truncated: 0xC0 * 2 = 384 gives 0xFF,
  // and 10 * 1.55 = 15.5 gives 0x0F. The top byte passes through unscaled, as 0xAB shows.
  for (const auto& s : scales)
    EXPECT_EQ(TColorIG(s.colour).ScaleBrightness(s.factor).Value(), s.scaled) << std::hex << s.colour;
  EXPECT_EQ(TColorIG(0x030201u).GreyLevel(), 2);
  EXPECT_EQ(TColorIG(0xFF0000FFu).Inverse().Value(), 0xFFFFFF00u);
  EXPECT_EQ(TColorIG::White.Contrast(), TColorIG::Grey);
  EXPECT_EQ(TColorIG::Black.Contrast(), TColorIG::Grey);
  EXPECT_EQ(TColorIG::Red.Contrast().Value(), 0xFFFF00u);
  EXPECT_EQ(TColorIG().Value(), 0u);
  EXPECT_EQ(TColorIG::Brown.Value(), 0x004080u);
}

TEST(Color, PaletteHandsOutColoursInTurn) {
  SetPalette("000000,FFFFFF,FF0000");
  RestartPalette();
  const uint32_t plain[] = {0x000000, 0xFFFFFF, 0xFF0000, 0x000000, 0xFFFFFF};
  for (uint32_t expected : plain) EXPECT_EQ(NextPaletteColour().Value(), expected);
  RestartPalette();
  const uint32_t no_white[] = {0x000000, 0xFF0000, 0x000000, 0xFF0000};
  for (uint32_t expected : no_white) EXPECT_EQ(NextPaletteColourNotWhite().Value(), expected);

  // A new palette keeps the position; a shorter one starts again from its first colour.
  std::string twenty;
  // The decimal digits are read back as hex, so entry 15, "100015", becomes 0x100015. Entries past
  // the sixteenth are dropped.
  for (int i = 0; i < 20; ++i) twenty += (i ? "," : "") + std::to_string(100000 + i);
  SetPalette(twenty.c_str());
  EXPECT_EQ(PaletteCount(), 16);
  EXPECT_EQ(PaletteColour(15).Value(), 0x100015u);
  // Ten takes leave the position beyond the two colours set next, which forces the restart.
  for (int i = 0; i < 10; ++i) NextPaletteColour();
  SetPalette("00FF00,,0000FF,");
  EXPECT_EQ(PaletteCount(), 2);
  EXPECT_EQ(NextPaletteColour().Value(), 0x00FF00u);
  EXPECT_EQ(NextPaletteColour().Value(), 0x0000FFu);
}

TEST(Color, EmptyPaletteGivesRandomColoursBelow255) {
  SetPalette("");
  EXPECT_EQ(PaletteCount(), 0);
  for (int i = 0; i < 200; ++i) {
    const TColorIG c = NextPaletteColour();
    ASSERT_LT(c.red(), 255);
    ASSERT_LT(c.green(), 255);
    ASSERT_LT(c.blue(), 255);
    ASSERT_EQ(c.Value() >> 24, 0u);
  }
}

class RecordingUi : public TColourUi {
 public:
  // Returning the index as the colour shows which index was passed on.
  TColorIG SystemColour(int index) const override { return TColorIG(static_cast<uint32_t>(index)); }
  void ShowDlgItem(intptr_t dialog, int control, bool show) override { last = dialog + control + (show ? 1000 : 0); }
  intptr_t last = 0;
};

TEST(Color, WindowSystemCallsGoThroughTheInstalledUi) {
  EXPECT_EQ(TColorIG::SystemColour(TColorIG::kButtonFace).Value(), 0xC0C0C0u);
  EXPECT_EQ(TColorIG::SystemColour(TColorIG::kHighlightText), TColorIG::White);
  EXPECT_EQ(SendMessageTo(1, 2, 3, 4), 0);
  RecordingUi ui;
  InstallColourUi(&ui);
  EXPECT_EQ(TColorIG::SystemColour(TColorIG::kMenuText).Value(), 7u);
  ShowDlgItem(100, 5, true);
  EXPECT_EQ(ui.last, 1105);
  // The interface is held by pointer and ui is a local, so it must be uninstalled before the test
  // returns.
  InstallColourUi(nullptr);
  EXPECT_EQ(TColorIG::SystemColour(TColorIG::kMenuText), TColorIG::Black);
}

}  // namespace
