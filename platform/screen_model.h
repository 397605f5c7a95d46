#pragma once
// The device screen the program runs on: its size in pixels and its
// resolution, with the scaling rules that follow from them.
namespace platform {

struct ScreenModel {
  int width = 240;
  int height = 320;
  int dpi = 96;  // pixels per inch, the same on both axes

  // The factor the shell's pixel sizes (bars, buttons, menus) are multiplied
  // by: dpi / 96 only above 150 DPI, else 1 (a 192-DPI screen gives 2).
  int ShellScale() const { return dpi > 150 ? dpi / 96 : 1; }
  // The drawing resolution factor of fonts and marks: dpi / 96.
  double ResolutionFactor() const { return dpi / 96.0; }

  // Stylus rules, in pixels of this screen: two taps make a double click when
  // they lie within DoubleClickDistance on each axis and DoubleClickMillis
  // apart; a hold is cancelled by a move beyond HoldDistance on either axis.
  int DoubleClickDistance() const { return 4 * ShellScale(); }
  int HoldDistance() const { return 3 * ShellScale(); }
  static constexpr unsigned kDoubleClickMillis = 500;
  static constexpr unsigned kHoldMillis = 500;
};

}  // namespace platform
