#pragma once
// TColorIG, the colour value of the whole program (0x00BBGGRR: red in the low
// byte), the user palette from which new tracks and mobiles take their colours,
// and the few window-system calls colour code makes, through a replaceable hook.
#include <cstdint>

class TColorIG {
 public:
  static const TColorIG Black, White, Grey, LightGrey, Red, Green, Blue, DarkRed, DarkGreen,
      DarkBlue, Cyan, DarkCyan, Yellow, Olive, Magenta, Brown;

  // System colour indexes of the window system that the program's controls use.
  static constexpr int kMenuText = 7, kHighlight = 13, kHighlightText = 14, kButtonFace = 15;

  constexpr TColorIG() = default;
  // Each channel is taken modulo 256.
  constexpr TColorIG(int red, int green, int blue)
      : value_(static_cast<uint32_t>(red & 0xFF) | static_cast<uint32_t>(green & 0xFF) << 8 |
               static_cast<uint32_t>(blue & 0xFF) << 16) {}
  constexpr explicit TColorIG(uint32_t raw) : value_(raw) {}

  constexpr uint32_t Value() const { return value_; }
  // The channels (the named colours above have the capitalised names).
  constexpr uint8_t red() const { return static_cast<uint8_t>(value_); }
  constexpr uint8_t green() const { return static_cast<uint8_t>(value_ >> 8); }
  constexpr uint8_t blue() const { return static_cast<uint8_t>(value_ >> 16); }

  // Every channel times `factor`, truncated, limited to 0..255; the top byte is kept.
  TColorIG ScaleBrightness(double factor) const;
  // (red + green + blue) / 3 in integers.
  int GreyLevel() const { return (red() + green() + blue()) / 3; }
  // The low 24 bits inverted.
  TColorIG Inverse() const { return TColorIG(value_ ^ 0xFFFFFFu); }
  // A colour that stands out on this one: grey on black and on white, else the inverse.
  TColorIG Contrast() const;
  // The window system's colour of one of the indexes above.
  static TColorIG SystemColour(int index);

  friend constexpr bool operator==(TColorIG a, TColorIG b) { return a.value_ == b.value_; }

 private:
  uint32_t value_ = 0;
};

inline constexpr TColorIG TColorIG::Black{0x000000u};
inline constexpr TColorIG TColorIG::White{0xFFFFFFu};
inline constexpr TColorIG TColorIG::Grey{0x777777u};
inline constexpr TColorIG TColorIG::LightGrey{0x999999u};
inline constexpr TColorIG TColorIG::Red{0x0000FFu};
inline constexpr TColorIG TColorIG::Green{0x00FF00u};
inline constexpr TColorIG TColorIG::Blue{0xFF0000u};
inline constexpr TColorIG TColorIG::DarkRed{0x000077u};
inline constexpr TColorIG TColorIG::DarkGreen{0x007700u};
inline constexpr TColorIG TColorIG::DarkBlue{0x770000u};
inline constexpr TColorIG TColorIG::Cyan{0xFFFF00u};
inline constexpr TColorIG TColorIG::DarkCyan{0x777700u};
inline constexpr TColorIG TColorIG::Yellow{0x00FFFFu};
inline constexpr TColorIG TColorIG::Olive{0x007777u};
inline constexpr TColorIG TColorIG::Magenta{0xFF00FFu};
inline constexpr TColorIG TColorIG::Brown{0x004080u};

// ---- The user palette (process-wide, up to 16 colours) ----

// Reads the palette from hexadecimal 0xBBGGRR values separated by "," (empty fields
// skipped, at most 16 kept, so "FF0000" is blue). The hand-out position is kept.
void SetPalette(const char* text);
int PaletteCount();
// Colour i of the palette (0 <= i < PaletteCount()), else black.
TColorIG PaletteColour(int i);
// Starts handing out colours from the first again.
void RestartPalette();
// The colour at the hand-out position, which then advances and wraps at the count;
// a random colour when the palette is empty.
TColorIG NextPaletteColour();
// As NextPaletteColour, but a white colour is passed over once: new tracks and
// mobiles get their colours this way.
TColorIG NextPaletteColourNotWhite();
// Each channel rand() % 255 (0..254).
TColorIG RandomColour();

// ---- Window-system calls of colour and dialog code ----

// The window system installs its implementation at start-up; until then (and in
// tests) a headless one answers: the classic system colours, no windows.
class TColourUi {
 public:
  virtual ~TColourUi() = default;
  virtual TColorIG SystemColour(int index) const;
  // Shows or hides control `control` of dialog `dialog`.
  virtual void ShowDlgItem(intptr_t dialog, int control, bool show);
  // Sends a message to a window and gives its answer.
  virtual intptr_t SendMessageTo(intptr_t window, unsigned message, uintptr_t wparam, intptr_t lparam);
};
// Installs `ui` (not owned); null restores the headless one.
void InstallColourUi(TColourUi* ui);

void ShowDlgItem(intptr_t dialog, int control, bool show);
intptr_t SendMessageTo(intptr_t window, unsigned message, uintptr_t wparam, intptr_t lparam);
