/*
 * Builds the browser's small pictures from drawings kept as text, so no image file has to be
 * loaded for them. The table stacks the pictures one under another, while the strip holds them
 * side by side; ImageStripFromArt does that rearranging pixel by pixel and asks Colour for the
 * RGB565 value of each character. FileBrowserImages runs this over the built-in table on its first
 * call and hands out the same strip from then on.
 */
#include "ui/file_icons.h"

namespace {

// Our own pictures, one character a pixel: '.' the key colour, k black,
// w white, e grey, y folder yellow, o its shade, r red, g green, b blue, n brown.
const char* const kArt[kFileImageCount * kFileImageSize] = {
    // folder
    "................",
    "................",
    ".kkkkkk.........",
    "kyyyyyyk........",
    "kyyyyyyykkkkkkk.",
    "kywwwwwwwwwwwwyk",
    "kyyyyyyyyyyyyyyk",
    "kyyyyyyyyyyyyyyk",
    "kyyyyyyyyyyyyyyk",
    "kyyyyyyyyyyyyyyk",
    "kyyyyyyyyyyyyyyk",
    "kyyyyyyyyyyyyyyk",
    "kooooooooooooook",
    "kkkkkkkkkkkkkkkk",
    "................",
    "................",
    // open
    "................",
    "................",
    ".kkkkkk.........",
    "kyyyyyyk........",
    "kyyyyyyykkkkkk..",
    "kyyyyyyyyyyyyyk.",
    "kyykkkkkkkkkkkkk",
    "kykyyyyyyyyyyyyk",
    "kykyyyyyyyyyyyk.",
    "kkyyyyyyyyyyyyk.",
    "kkyyyyyyyyyyyk..",
    "kyyyyyyyyyyyyk..",
    "koooooooooooook.",
    "kkkkkkkkkkkkkk..",
    "................",
    "................",
    // track
    "................",
    ".............kk.",
    "............krrk",
    "...........krrk.",
    "..........krrk..",
    "...kk....krrk...",
    "..krrk..krrk....",
    ".krrrrkkrrk.....",
    "krrkkrrrrk......",
    "krk..krrk.......",
    "krk...kk........",
    "krrk............",
    ".krrk...........",
    "..krrk..........",
    "...kk...........",
    "................",
    // map
    "................",
    "kkkkkkkkkkkkkkk.",
    "kgggggkeeeeekggk",
    "kggggbkeeebbkggk",
    "kgggbbkeebbeekgk",
    "kggbbgkebbeeekgk",
    "kgbbggkbbeeeekgk",
    "kbbgggkbeeeeekgk",
    "kbggggkeeeeeekgk",
    "kggggrkeeeeeekgk",
    "kgggrrkeeeeeekgk",
    "kggggrkeeeeeekgk",
    "kgggggkeeeeeekgk",
    "kkkkkkkkkkkkkkkk",
    "................",
    "................",
    // waypoints
    "................",
    "..kk............",
    "..kkrrrrrrr.....",
    "..kkrrrrrrrr....",
    "..kkrrrrrrrrr...",
    "..kkrrrrrrrr....",
    "..kkrrrrrrr.....",
    "..kk............",
    "..kk............",
    "..kk............",
    "..kk............",
    "..kk............",
    "..kk............",
    ".kkkk...........",
    "kkkkkk..........",
    "................",
    // route
    "................",
    ".kkk............",
    "kbbbk...........",
    "kbbbkk..........",
    ".kkk.kk.........",
    "......kk...kkk..",
    ".......kk.kbbbk.",
    "........kkkbbbk.",
    "...........kkk..",
    "..........kk....",
    ".........kk.....",
    "........kk......",
    "......kkk.......",
    ".....kbbbk......",
    ".....kbbbk......",
    "......kkk.......",
    // dem
    "................",
    "................",
    "................",
    ".......kk.......",
    "......kwwk......",
    ".....kwwwwk.....",
    "....kwwnnwwk....",
    "...knnnnnnnnk...",
    "...knnnnnnnnnk..",
    "..knnnnnnnnnnnk.",
    "..knnnggnnnnnnk.",
    ".knnggggggnnnnnk",
    ".kggggggggggggnk",
    "kggggggggggggggk",
    "kkkkkkkkkkkkkkkk",
    "................",
    // other
    "................",
    "..kkkkkkkkk.....",
    "..kwwwwwwwkk....",
    "..kwwwwwwwkwk...",
    "..kwwwwwwwkkkk..",
    "..kwwwwwwwwwwk..",
    "..kweeeeeewwwk..",
    "..kwwwwwwwwwwk..",
    "..kweeeeeeeewk..",
    "..kwwwwwwwwwwk..",
    "..kweeeeeeeewk..",
    "..kwwwwwwwwwwk..",
    "..kweeeeeewwwk..",
    "..kwwwwwwwwwwk..",
    "..kkkkkkkkkkkk..",
    "................",
};

// Letters are case-sensitive, and a new one needs a case here before a drawing can use it; until
// then its pixels come out in the key colour.
uint16_t Colour(char c) {
  switch (c) {
    case 'k': return platform::MakeRgb565(0, 0, 0);
    case 'w': return platform::MakeRgb565(255, 255, 255);
    case 'e': return platform::MakeRgb565(160, 160, 160);
    case 'y': return platform::MakeRgb565(248, 216, 96);
    case 'o': return platform::MakeRgb565(200, 152, 32);
    case 'r': return platform::MakeRgb565(216, 32, 32);
    case 'g': return platform::MakeRgb565(72, 168, 72);
    case 'b': return platform::MakeRgb565(48, 96, 224);
    case 'n': return platform::MakeRgb565(152, 104, 56);
    // Takes '.' and any character without a case of its own. No case above yields the key's 255,
    // 0, 255, so a drawn pixel is never mistaken for the surroundings.
    default: return kFileImagesKey;
  }
}

}  // namespace

// The table must hold count * 16 non-null rows, since neither their number nor their length is
// checked here. Eight pictures take 128 rows and give a strip 128 pixels wide and 16 high.
platform::OwnedPixels565 ImageStripFromArt(const char* const* art, int count) {
  platform::OwnedPixels565 strip(count * kFileImageSize, kFileImageSize, kFileImagesKey);
  const platform::Pixels565 view = strip.View();
  // Picture and y select the string, picture and x the column of the strip. For picture 4, y = 2,
  // x = 4 the character is art[66][4], an 'r' in the built-in table, and it lands in row 2 at
  // column 68.
  for (int image = 0; image < count; ++image)
    for (int y = 0; y < kFileImageSize; ++y)
      for (int x = 0; x < kFileImageSize; ++x)
        view.Row(y)[image * kFileImageSize + x] = Colour(art[image * kFileImageSize + y][x]);
  return strip;
}

// Callers share one strip that lives until the program exits, so they must not free it.
const platform::OwnedPixels565& FileBrowserImages() {
  // A local static is initialised when control first gets here, so the drawing work is done at
  // first use and not at program start.
  static const platform::OwnedPixels565 strip = ImageStripFromArt(kArt, kFileImageCount);
  return strip;
}
