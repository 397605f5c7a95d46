// Property sheets: the tab row, page changes with their notices, and the
// sheet's own OK and Cancel.
#include "platform/property_sheet.h"

#include <algorithm>

#include "platform/dialog_controls.h"
#include "platform/shown_texts.h"

namespace platform {

namespace {

// One sheet's state, held as the dialog's user data and read back through StateOf. `pages` and
// `windows` run in parallel and keep their length while the sheet runs; `current` is -1 until the
// first Show.
struct SheetState {
  std::vector<PropertyPage> pages;
  std::vector<WinHandle> windows;  // made pages, 0 until shown
  int current = -1;
  int firstTab = 0;  // the first tab shown when they do not all fit
};

SheetState* StateOf(const Dialog& sheet) { return sheet.UserData<SheetState>(); }

int TabHeight(const Dialog& sheet) { return 24 * sheet.Scale(); }

// The client area above the tab row: 240 by 294 at scale 1 leaves 240 by 270.
Rect PageRect(const Dialog& sheet) {
  const Rect c = sheet.ClientRect();
  return {0, 0, c.Width(), c.Height() - TabHeight(sheet)};
}

std::string TabText(const PropertyPage& p) { return WithoutAccelerator(p.title.empty() ? p.page.caption : p.title); }

// The tabs' rectangles in the sheet's client area, from `firstTab` on (those
// past TabsRight are out of sight).
std::vector<Rect> Tabs(const Dialog& sheet, const SheetState& st) {
  const int s = sheet.Scale();
  const Rect c = sheet.ClientRect();
  const int height = dialog_detail::FontHeight(sheet.Windows());
  // Entries before firstTab keep their default, so an index means the same page here and in
  // st.pages.
  std::vector<Rect> out(st.pages.size());
  int x = 0;
  for (size_t i = static_cast<size_t>(st.firstTab); i < st.pages.size(); ++i) {
    const int w = CurrentGuiPainter().TextWidth(TabText(st.pages[i]), height) + 12 * s;
    out[i] = {x, c.bottom - TabHeight(sheet), x + w, c.bottom};
    x += w;
  }
  return out;
}

// Whether all the tabs together are wider than the sheet: then two arrows at
// the row's right end scroll them, left and right.
bool Overflows(const Dialog& sheet, const SheetState& st) {
  // Measured on a copy scrolled to the start; otherwise scrolling right would shorten the row, and
  // the arrows could vanish with tabs still hidden on the left.
  SheetState all = st;
  all.firstTab = 0;
  const std::vector<Rect> tabs = Tabs(sheet, all);
  return !tabs.empty() && tabs.back().right > sheet.ClientRect().Width();
}

// Where the tabs end: the sheet's width, less the arrows when they show.
int TabsRight(const Dialog& sheet, const SheetState& st) {
  // Each arrow is as wide as the row is high: at scale 1 a 240 wide sheet keeps 192 for tabs, with
  // the arrows at 192 and 216.
  return sheet.ClientRect().Width() - (Overflows(sheet, st) ? 2 * TabHeight(sheet) : 0);
}

// The arrow scrolling the tabs left (`right` false) or right.
Rect ArrowRect(const Dialog& sheet, bool right) {
  const Rect c = sheet.ClientRect();
  const int h = TabHeight(sheet);
  const int x = c.right - (right ? h : 2 * h);
  return {x, c.bottom - h, x + h, c.bottom};
}

// Scrolls the tab row one tab; true when it moved.
bool ScrollTabs(Dialog& sheet, SheetState& st, bool right) {
  const int old = st.firstTab;
  if (!right && st.firstTab > 0) --st.firstTab;
  // Right only while the last tab is not whole in sight.
  if (right && Tabs(sheet, st).back().right > TabsRight(sheet, st)) ++st.firstTab;
  return st.firstTab != old;
}

intptr_t NotifyPage(WindowSystem& windows, const Dialog& sheet, WinHandle page, int code) {
  // The header is on the stack, which is enough because Send returns the page's answer; a posted
  // message would outlive it.
  NotifyHeader n{sheet.Handle(), 0, code};
  return windows.Send(page, kMsgNotify, 0, reinterpret_cast<intptr_t>(&n));
}

// Changes the page in an order that matters: the old page may refuse before anything has changed,
// and `current` is set before kPageSetActive, so a page asking SheetCurrentPage there gets its own
// index. Choosing the current page again sends no notice.
bool Show(Dialog& sheet, int index) {
  SheetState& st = *StateOf(sheet);
  WindowSystem& windows = sheet.Windows();
  if (index < 0 || index >= static_cast<int>(st.pages.size())) return false;
  if (index == st.current) return true;
  if (st.current >= 0) {
    const WinHandle old = st.windows[static_cast<size_t>(st.current)];
    if (NotifyPage(windows, sheet, old, kPageKillActive) != 0) return false;
    windows.ShowWindow(old, false);
  }
  // A reference, so that a newly made window is stored in the state and the next visit reuses it.
  WinHandle& page = st.windows[static_cast<size_t>(index)];
  if (page == 0) {
    const PropertyPage& p = st.pages[static_cast<size_t>(index)];
    page = dialog_detail::MakePage(windows, sheet, p.page, p.proc, p.param, PageRect(sheet));
  }
  st.current = index;
  // The tab row scrolls so that the current tab shows.
  const int width = TabsRight(sheet, st);
  // With 100 wide tabs and 192 to show them, going from firstTab 0 to index 3 puts that tab's
  // right edge at 400, 300, 200 and then 100, so firstTab ends at 3. The loop stops at `index`
  // even when that tab alone is too wide.
  if (index < st.firstTab) st.firstTab = index;
  while (st.firstTab < index && Tabs(sheet, st)[static_cast<size_t>(index)].right > width) ++st.firstTab;
  windows.Invalidate(sheet.Handle());
  if (page == 0) return true;
  windows.ShowWindow(page, true);
  NotifyPage(windows, sheet, page, kPageSetActive);
  // The page's procedure has run by now and may have closed the window, so both are checked before
  // the focus moves.
  if (Dialog* d = DialogOf(windows, page); d != nullptr && windows.IsWindow(page)) {
    dialog_detail::FocusWindow(windows, page);
    d->MoveFocus(false);
  }
  return true;
}

void PaintTabs(Dialog& sheet, const SheetState& st) {
  WindowSystem& windows = sheet.Windows();
  const PaintContext pc = windows.BeginPaint(sheet.Handle());
  const int s = sheet.Scale();
  const Rect c = sheet.ClientRect();
  const Rect strip{0, c.bottom - TabHeight(sheet), c.right, c.bottom};
  pc.Fill(strip, kLookFace);
  pc.Fill({strip.left, strip.top, strip.right, strip.top + s}, kLookText);
  const std::vector<Rect> tabs = Tabs(sheet, st);
  const int height = dialog_detail::FontHeight(windows);
  const int right = TabsRight(sheet, st);
  // Cuts off a tab that runs under the arrows; the extra `s` at the top leaves room for the
  // current tab's raised frame.
  const PaintContext row = dialog_detail::ClippedTo(pc, {strip.left, strip.top - s, right, strip.bottom});
  for (size_t i = static_cast<size_t>(st.firstTab); i < tabs.size() && tabs[i].left < right; ++i) {
    Rect r = tabs[i];
    const bool current = static_cast<int>(i) == st.current;
    if (current) row.Fill({r.left, r.top, r.right, r.bottom - 2 * s}, kLookLight);
    PlainGuiPainter::Frame(row, {r.left, r.top - (current ? s : 0), r.right, r.bottom - 2 * s}, kLookText, kLookText);
    // Covers the strip's top line within the current tab, so that tab and page look joined.
    if (current) row.Fill({r.left + s, r.top, r.right - s, r.top + s}, kLookLight);
    NoteShownText(ShownText::kTab, TabText(st.pages[i]));
    CurrentGuiPainter().DrawText(row, r, TabText(st.pages[i]), kLookText, height,
                                 kTextCenter | kTextVCenter | kTextSingleLine);
  }
  if (!Overflows(sheet, st)) return;
  for (bool toRight : {false, true}) {
    const Rect a = ArrowRect(sheet, toRight);
    // The same conditions as in ScrollTabs, so a grey arrow is one that would not move the row.
    const bool can = toRight ? tabs.back().right > right : st.firstTab > 0;
    PlainGuiPainter::Frame(pc, {a.left, a.top + s, a.right, a.bottom - s}, kLookText, kLookText);
    // A small triangle pointing its way, grey when there is nothing that way.
    const int cx = (a.left + a.right) / 2, cy = (a.top + a.bottom) / 2;
    // Columns one pixel wide, shrinking towards the tip: at scale 1 they are 8, 6, 4 and 2 high.
    for (int k = 0; k < 4 * s; ++k) {
      const int x = toRight ? cx - 2 * s + k : cx + 2 * s - k;
      pc.Fill({x, cy - (4 * s - k), x + 1, cy + (4 * s - k)}, can ? kLookText : kLookGrayText);
    }
  }
}

intptr_t SheetProc(Dialog& sheet, Message& m, int startPage) {
  SheetState& st = *StateOf(sheet);
  switch (m.code) {
    case kMsgInitDialog:
      // An index out of range goes to the nearest page: of three pages, 9 opens the last and -1
      // the first.
      Show(sheet, std::clamp(startPage, 0, static_cast<int>(st.pages.size()) - 1));
      return 1;
    case kMsgPaint:
      PaintTabs(sheet, st);
      return 1;
    case kMsgButtonDown:
    case kMsgButtonDoubleClick: {  // quick taps on an arrow each count
      const Point p = UnpackPoint(m.lparam);
      if (Overflows(sheet, st)) {
        for (bool toRight : {false, true})
          if (ArrowRect(sheet, toRight).Contains(p)) {
            if (ScrollTabs(sheet, st, toRight)) sheet.Windows().Invalidate(sheet.Handle());
            return 1;
          }
      }
      const std::vector<Rect> tabs = Tabs(sheet, st);
      const int right = TabsRight(sheet, st);
      // The rectangles are not cut at the arrows, hence the test against `right`.
      for (size_t i = static_cast<size_t>(st.firstTab); i < tabs.size(); ++i)
        if (tabs[i].Contains(p) && p.x < right) {
          Show(sheet, static_cast<int>(i));
          break;
        }
      return 1;
    }
    case kMsgCommand:
      if (CommandId(m) == kIdOk) {
        // The page being left checks and stores its fields first.
        if (st.current >= 0 &&
            NotifyPage(sheet.Windows(), sheet, st.windows[static_cast<size_t>(st.current)], kPageKillActive) != 0)
          return 1;
        sheet.End(kIdOk);
        return 1;
      }
      // Cancel sends no kPageKillActive, so the current page is not asked to check or store its
      // edits.
      if (CommandId(m) == kIdCancel) {
        sheet.End(kIdCancel);
        return 1;
      }
      return 0;
    default:
      return 0;
  }
}

}  // namespace

int PropertySheet(WindowSystem& windows, WinHandle owner, const std::string& caption, std::vector<PropertyPage> pages,
                  int startPage, int sheetId) {
  // The code above needs a page: the clamp of startPage and tabs.back() have no valid result for
  // an empty list.
  if (pages.empty()) return -1;
  auto state = std::make_shared<SheetState>();
  state->windows.assign(pages.size(), 0);
  state->pages = std::move(pages);
  const DialogTemplate t{sheetId, caption, {0, 0, 240, 294}, kDialogDoneButton | kDialogFullScreen, {}};
  return DialogBox(windows, t, owner, [state, startPage](Dialog& sheet, Message& m) -> intptr_t {
    // Attached before SheetProc runs, since its first step reads the state through StateOf.
    if (m.code == kMsgInitDialog) sheet.SetUserData(state);
    return SheetProc(sheet, m, startPage);
  });
}

int PropertySheet(WindowSystem& windows, WinHandle owner, const std::string& caption,
                  const std::vector<int>& templateIds, const std::vector<DialogProc>& procs,
                  const std::vector<intptr_t>& params, int startPage, int sheetId) {
  std::vector<PropertyPage> pages;
  for (size_t i = 0; i < templateIds.size(); ++i) {
    PropertyPage p;
    if (!FindDialogTemplate(templateIds[i], p.page)) return -1;
    // Lists shorter than templateIds leave the page's default proc and a param of 0; extra entries
    // are ignored. An unknown id has already ended the call before a window is made.
    if (i < procs.size()) p.proc = procs[i];
    if (i < params.size()) p.param = params[i];
    pages.push_back(std::move(p));
  }
  return PropertySheet(windows, owner, caption, std::move(pages), startPage, sheetId);
}

int SheetPageCount(const Dialog& sheet) {
  const SheetState* st = StateOf(sheet);
  return st != nullptr ? static_cast<int>(st->pages.size()) : 0;
}

int SheetCurrentPage(const Dialog& sheet) {
  const SheetState* st = StateOf(sheet);
  return st != nullptr ? st->current : -1;
}

// The check comes first because Show uses the state without testing it.
bool SheetSelectPage(Dialog& sheet, int index) { return StateOf(sheet) != nullptr && Show(sheet, index); }

Dialog* SheetPage(const Dialog& sheet, int index) {
  const SheetState* st = StateOf(sheet);
  if (st == nullptr || index < 0 || index >= static_cast<int>(st->windows.size())) return nullptr;
  const WinHandle h = st->windows[static_cast<size_t>(index)];
  return h != 0 ? sheet.Windows().Object<Dialog>(h) : nullptr;
}

}  // namespace platform
