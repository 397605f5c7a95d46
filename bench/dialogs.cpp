// The dialog engine in the headless display, text drawn with FreeType:
// opening and painting a dialog whose list view holds 1,000 rows of three
// columns, and scrolling a list view of 100,000 rows against one of 1,000 (a
// scroll repaints only the rows that show, so the two should cost the same;
// the ratio printed is the 1,000-row frame time over the 100,000-row one).
#include <benchmark/benchmark.h>

#include <string>

#include "bench/ratio_report.h"
#include "graphics/gui_look.h"
#include "platform/dialog.h"
#include "platform/display_headless.h"
#include "platform/list_view.h"
#include "platform/window_system.h"

namespace {

using namespace platform;

const DialogTemplate kList{
    156, "Files", {0, 0, 240, 294}, kDialogFullScreen | kDialogDoneButton,
    {{ControlKind::kStatic, 1157, {4, 4, 236, 22}, "Folder: /media/card/tracks"},
     {ControlKind::kListView, 1045, {4, 26, 236, 250}, "", kListFullRowSelect},
     {ControlKind::kButton, kIdOk, {20, 260, 110, 284}, "OK"},
     {ControlKind::kButton, kIdCancel, {130, 260, 220, 284}, "Cancel"}}};

ListView& Fill(WindowSystem& windows, WinHandle dialog, int rows) {
  ListView& list = *DialogOf(windows, dialog)->Control<ListView>(1045);
  list.InsertColumn(0, "Name", 120);
  list.InsertColumn(1, "Size", 50, kTextRight);
  list.InsertColumn(2, "Date", 70);
  for (int i = 0; i < rows; ++i) {
    const int row = list.InsertItem(i, "flight_" + std::to_string(i) + ".igc", i % 3, i);
    list.SetItemText(row, 1, std::to_string(i * 37 % 9000) + " KB");
    list.SetItemText(row, 2, "2026-12-" + std::to_string(10 + i % 20));
  }
  return list;
}

void BM_OpenDialogWith1000Rows(benchmark::State& state) {
  InstallGuiLook();
  HeadlessDisplay display;
  WindowSystem windows({240, 320, 96}, display);
  for (auto _ : state) {
    const WinHandle dialog = CreateDialog(windows, kList, 0, nullptr);
    Fill(windows, dialog, 1000);
    windows.RunUntilIdle();  // every window painted and presented
    state.PauseTiming();
    windows.DestroyWindow(DialogOf(windows, dialog)->Frame());
    windows.RunUntilIdle();
    state.ResumeTiming();
  }
}

// One frame: the list scrolled by one row and repainted.
void BM_ScrollFrame(benchmark::State& state) {
  InstallGuiLook();
  HeadlessDisplay display;
  WindowSystem windows({240, 320, 96}, display);
  const int rows = static_cast<int>(state.range(0));
  const WinHandle dialog = CreateDialog(windows, kList, 0, nullptr);
  ListView& list = Fill(windows, dialog, rows);
  windows.RunUntilIdle();
  int top = rows / 2;
  for (auto _ : state) {
    list.SetTopRow(++top >= rows - 20 ? (top = 0) : top);
    windows.RunUntilIdle();
  }
}

BENCHMARK(BM_OpenDialogWith1000Rows)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScrollFrame)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(argc, argv, {{"BM_ScrollFrame/100000/real_time", "BM_ScrollFrame/1000/real_time"}});
}
