#pragma once
// The look of the window system's menus, toolbars and dialogs with text: the plain look
// of the platform layer plus captions drawn by the canvas with the shell font
// (Liberation Sans standing in for Arial). Installed once at start-up.
#include "platform/gui_painter.h"

class TGuiLook : public platform::PlainGuiPainter {
 public:
  int TextWidth(const std::string& text, int height) override;
  void PaintMenu(const platform::PaintContext& pc, const platform::Rect& frame,
                 const std::vector<platform::MenuItemLook>& items, int scale) override;
  void PaintToolbar(const platform::PaintContext& pc, const platform::Rect& bar,
                    const std::vector<platform::ToolbarItemLook>& items, const platform::Pixels565& images,
                    uint16_t key, int scale) override;
  void PaintTooltip(const platform::PaintContext& pc, const platform::Rect& frame, const std::string& text,
                    int scale) override;
  void DrawText(const platform::PaintContext& pc, const platform::Rect& r, const std::string& text, uint16_t ink,
                int height, unsigned format, bool bold = false) override;
  int TextHeight(const std::string& text, int height, int width, unsigned format) override;
};

// Makes the window system draw menus and toolbars with text.
void InstallGuiLook();
