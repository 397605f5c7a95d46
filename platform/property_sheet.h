#pragma once
// Property sheets: a modal dialog with a row of tabs along its bottom, each
// tab a page made from its own dialog template and procedure; tabs wider than
// the sheet together scroll with two arrows at the row's right end. Pages are made
// when first shown. A page being left gets kPageKillActive (a non-zero answer
// keeps it: its fields are not valid), a page being shown kPageSetActive;
// both as kMsgNotify with a NotifyHeader whose `from` is the sheet. The sheet
// has no OK or Apply button: pages store their changes at once (edits when
// they are left); the done button and Enter close it with OK after the
// current page's kPageKillActive, Escape closes it with Cancel.
#include <string>
#include <vector>

#include "platform/dialog.h"

namespace platform {

constexpr int kPageSetActive = -200;
constexpr int kPageKillActive = -201;
// The dialog id a sheet has unless its caller gives one (scripts see it).
constexpr int kPropertySheetId = -2;

struct PropertyPage {
  DialogTemplate page;  // its id is the page's template id
  DialogProc proc;
  std::string title;    // the tab's text; empty: the template's caption
  intptr_t param = 0;   // the page's kMsgInitDialog lparam
};

// Runs the sheet modally (owner 0: the current owner window) starting on
// `startPage`; the answer: OK (1) or Cancel (2).
int PropertySheet(WindowSystem& windows, WinHandle owner, const std::string& caption,
                  std::vector<PropertyPage> pages, int startPage = 0, int sheetId = kPropertySheetId);
// As above with the pages' templates looked up by id (unknown ids: -1).
int PropertySheet(WindowSystem& windows, WinHandle owner, const std::string& caption,
                  const std::vector<int>& templateIds, const std::vector<DialogProc>& procs,
                  const std::vector<intptr_t>& params, int startPage = 0, int sheetId = kPropertySheetId);

// For scripts and procedures, given the sheet (the dialog the driver gets):
int SheetPageCount(const Dialog& sheet);
int SheetCurrentPage(const Dialog& sheet);
// Shows page `index` as a tap on its tab does; false when the current page
// refused to be left or the index is unknown.
bool SheetSelectPage(Dialog& sheet, int index);
// A page's dialog, null until the page was first shown.
Dialog* SheetPage(const Dialog& sheet, int index);

}  // namespace platform
