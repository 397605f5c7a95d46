#pragma once
// How menus, toolbars and dialog texts look. The window system lays them out and handles
// their input; a painter draws them. The default draws frames, fills, marks
// and images but no text; the graphics layer installs a painter with text.
#include <string>
#include <vector>

#include "platform/surface.h"
#include "platform/window_system.h"

namespace platform {

struct MenuItemLook {
  Rect rect;  // window coordinates
  std::string text;    // as drawn: no accelerator marks
  int underline = -1;  // byte index in `text` of the character drawn underlined, -1 none
  bool grayed = false;
  bool checked = false;
  bool separator = false;
  bool submenu = false;
  bool highlighted = false;
};

struct ToolbarItemLook {
  Rect rect;        // window coordinates
  int image = -1;   // index in the image strip, -1 none
  std::string text; // caption of a drop-down button, the selection of the combo
  bool enabled = true;
  bool checked = false;
  bool pressed = false;
  bool separator = false;
  bool dropDown = false;
  bool combo = false;
};

// Colours of the plain look (RGB565).
constexpr uint16_t kLookFace = MakeRgb565(212, 208, 200);
constexpr uint16_t kLookShadow = MakeRgb565(128, 128, 128);
constexpr uint16_t kLookLight = 0xFFFF;
constexpr uint16_t kLookText = 0x0000;
constexpr uint16_t kLookGrayText = MakeRgb565(128, 128, 128);
constexpr uint16_t kLookHighlight = MakeRgb565(0, 0, 128);
constexpr uint16_t kLookChecked = MakeRgb565(236, 233, 216);
constexpr uint16_t kLookTooltip = MakeRgb565(255, 255, 225);

// Text formats of GuiPainter::DrawText (combine one horizontal alignment with
// the other bits).
constexpr unsigned kTextLeft = 0x0;
constexpr unsigned kTextCenter = 0x1;
constexpr unsigned kTextRight = 0x2;
constexpr unsigned kTextVCenter = 0x4;
constexpr unsigned kTextWordBreak = 0x10;
constexpr unsigned kTextSingleLine = 0x20;
// With kTextWordBreak: a word wider than the box is broken where the line is full.
constexpr unsigned kTextBreakWords = 0x2000;
// How a dialog's wrapped text is laid out: at blanks, and a word wider than
// its box (a long file name) broken so that all of it shows.
constexpr unsigned kTextWrap = kTextWordBreak | kTextBreakWords;

class GuiPainter {
 public:
  virtual ~GuiPainter() = default;
  // Width in pixels of a text line (UTF-8) of the given pixel height: the sum of
  // its characters' widths, so the width up to a caret at byte offset i is
  // TextWidth(text.substr(0, i), height) for i on a character boundary.
  virtual int TextWidth(const std::string& text, int height) = 0;
  // Hit-testing: the byte offset of the character boundary of `text` nearest to
  // x pixels right of where the text starts (0 left of it, text.size() past its
  // end); a click between two halves of a character goes to the nearer side.
  size_t CaretAt(const std::string& text, int height, int x);
  // The text with every path (a word holding '/') wider than `width` cut from
  // its front to fit, the cut shown as an ellipsis ("\xE2\x80\xA6/maps/D.gpx"):
  // in a box, the file name is what matters. A name too wide alone keeps its
  // end. Words are what lies between blanks and line breaks.
  std::string FitPaths(const std::string& text, int height, int width);
  // Draws text into `r` (window coordinates) inside the paint clip, in the
  // shell font of that pixel height (bold when asked); kTextWordBreak breaks
  // it into lines at blanks to fit the width.
  virtual void DrawText(const PaintContext& pc, const Rect& r, const std::string& text, uint16_t ink, int height,
                        unsigned format, bool bold = false) = 0;
  // The height the text takes when drawn in a box `width` wide with that format.
  virtual int TextHeight(const std::string& text, int height, int width, unsigned format) = 0;
  // A popup menu: its frame and items (`scale`: the screen's shell scale).
  virtual void PaintMenu(const PaintContext& pc, const Rect& frame, const std::vector<MenuItemLook>& items,
                         int scale) = 0;
  // A toolbar: its face and items; `images` holds the 16x16 button images
  // side by side, `key` is their transparent colour.
  virtual void PaintToolbar(const PaintContext& pc, const Rect& bar, const std::vector<ToolbarItemLook>& items,
                            const Pixels565& images, uint16_t key, int scale) = 0;
  // A tooltip: its frame and one line of text.
  virtual void PaintTooltip(const PaintContext& pc, const Rect& frame, const std::string& text, int scale) = 0;
};

// The plain look without text (a character is taken as half the height wide).
class PlainGuiPainter : public GuiPainter {
 public:
  int TextWidth(const std::string& text, int height) override;
  void PaintMenu(const PaintContext& pc, const Rect& frame, const std::vector<MenuItemLook>& items,
                 int scale) override;
  void PaintToolbar(const PaintContext& pc, const Rect& bar, const std::vector<ToolbarItemLook>& items,
                    const Pixels565& images, uint16_t key, int scale) override;
  void PaintTooltip(const PaintContext& pc, const Rect& frame, const std::string& text, int scale) override;
  // Draws no text; a wrapped text takes as many lines as its width needs.
  void DrawText(const PaintContext& pc, const Rect& r, const std::string& text, uint16_t ink, int height,
                unsigned format, bool bold = false) override;
  int TextHeight(const std::string& text, int height, int width, unsigned format) override;

  // Pieces a painter with text, and the dialog controls, reuse.
  static void Frame(const PaintContext& pc, const Rect& r, uint16_t topLeft, uint16_t bottomRight);
  static void CheckMark(const PaintContext& pc, const Rect& box, uint16_t colour, int scale);
  static void Arrow(const PaintContext& pc, Point tip, bool down, uint16_t colour, int scale);
  static void Image(const PaintContext& pc, const Rect& cell, const Pixels565& images, int index, uint16_t key,
                    bool enabled, int scale);
};

GuiPainter& CurrentGuiPainter();
// Installs a painter (null restores the plain one); gives the previous one.
// The painter must outlive its installation.
GuiPainter* InstallGuiPainter(GuiPainter* painter);

}  // namespace platform
