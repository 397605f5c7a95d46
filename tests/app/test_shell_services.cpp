// The handheld shell's services and their stand-ins.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "app/shell_services.h"
#include "platform/clock.h"
#include "platform/dialog.h"
#include "platform/display_headless.h"
#include "platform/window_system.h"
#include "tests/common/test_env.h"

namespace {

// A dialog without controls whose procedure handles nothing.
platform::WinHandle PlainDialog(platform::WindowSystem& windows, int id) {
  const platform::DialogTemplate t{id, "Shell", {0, 0, 120, 80}, 0, {}};
  return platform::CreateDialog(windows, t, 0, [](platform::Dialog&, platform::Message&) -> intptr_t { return 0; });
}

TEST(ShellServices, DoneButtonIsTheCaptionOkBit) {
  platform::ManualClock clock;
  platform::ScopedClock install(clock);
  platform::HeadlessDisplay display;
  platform::WindowSystem windows({240, 320, 96}, display);
  windows.RegisterClass({"plain", platform::WindowSystem::DefaultProc});
  const platform::WinHandle w = windows.CreateWindow("plain", "", platform::kStyleVisible, {0, 0, 100, 100});
  windows.SetExStyle(w, 0x10);
  EXPECT_EQ(ShellDoneButton(windows, w, 1), 1);
  EXPECT_EQ(windows.ExStyle(w), 0x10 | kExStyleCaptionOk);
  EXPECT_EQ(ShellDoneButton(windows, w, 1), 1);
  EXPECT_EQ(windows.ExStyle(w), 0x10 | kExStyleCaptionOk);
  EXPECT_EQ(ShellDoneButton(windows, w, 2), 1);
  EXPECT_EQ(windows.ExStyle(w), 0x10u);
  // On a dialog the caption bar's button comes and goes.
  const platform::WinHandle dlg = PlainDialog(windows, 9001);
  ASSERT_NE(dlg, 0u);
  platform::Dialog* d = platform::DialogOf(windows, dlg);
  ASSERT_NE(d, nullptr);
  EXPECT_FALSE(d->HasDoneButton());
  ShellDoneButton(windows, dlg, 1);
  EXPECT_TRUE(d->HasDoneButton());
  ShellDoneButton(windows, dlg, 0);
  EXPECT_FALSE(d->HasDoneButton());
  d->End(platform::kIdCancel);
}

TEST(ShellServices, InputPanelIsRememberedOnly) {
  EXPECT_EQ(ShellSipPreference(0, 0), 1);
  EXPECT_TRUE(InputPanelRaised());
  EXPECT_EQ(ShellSipPreference(0, 2), 0);  // unknown states change nothing
  EXPECT_TRUE(InputPanelRaised());
  EXPECT_EQ(ShellSipPreference(0, 1), 1);
  EXPECT_FALSE(InputPanelRaised());
}

// Every call the handheld made into a shell library, a storage-card library, the
// display driver or the desktop relay has no counterpart here: each answers as
// that call did when missing, and the window, the input panel and a read-only
// file are as they were.
TEST(ShellServices, CallsWithoutACounterpartAnswerAsMissingAndChangeNothing) {
  platform::ManualClock clock;
  platform::ScopedClock install(clock);
  platform::HeadlessDisplay display;
  platform::WindowSystem windows({240, 320, 96}, display);
  const platform::WinHandle w = PlainDialog(windows, 9002);
  ASSERT_NE(w, 0u);
  platform::Dialog* d = platform::DialogOf(windows, w);
  ASSERT_NE(d, nullptr);
  ShellSipPreference(w, 0);
  const std::string path = testenv::ScratchDir() + "readonly.txt";
  std::ofstream(path) << "x";
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  // What a call could change, as one text.
  const auto state = [&] {
    const platform::Rect r = windows.WindowRect(w);
    struct stat st {};
    stat(path.c_str(), &st);
    std::ostringstream s;
    s << r.left << "," << r.top << "," << r.right << "," << r.bottom << std::hex << " style " << windows.Style(w)
      << " ex " << windows.ExStyle(w) << " visible " << windows.IsVisible(w) << " done " << d->HasDoneButton()
      << " panel " << InputPanelRaised() << std::oct << " mode " << (st.st_mode & 0777);
    return s.str();
  };
  TDisplayPower power;
  DString answer, error;
  TInputPanelInfo info;
  const struct {
    const char* call;
    std::function<int()> run;
    int answer;
  } cases[] = {
      {"init dialog", [&] { return ShellInitDialog(w); }, 0},
      // 42: hide the task bar, the input-panel button and the start icon.
      {"full screen", [&] { return ShellFullScreen(w, 42); }, 0},
      {"setting change", [&] { return ShellSettingChange(w, 0x00E1, 0); }, 0},
      {"menu bar", [&] { return ShellCreateMenuBar(w); }, 0},
      {"app key", [&] { return ShellAppKey(193, w); }, 0},
      {"input panel info", [&] { return int{InfoPanelEntrada(info)}; }, 0},
      // 0x80: normal, which would clear the read-only bit.
      {"file attributes", [&] { return SetFileAttributesStub(path.c_str(), 0x80); }, 0},
      // Storage cards are looked for among the mounted volumes.
      {"storage cards", [&] { return int{HayTarjetasFlash()}; }, 1},
      // The display is left to the desktop: unsupported, once asked.
      {"display off",
       [&] {
         ApagaPantalla(power);
         return int{power.queried && power.unsupported};
       },
       1},
      {"desktop relay",
       [&] {
         answer = "old";
         return int{PeticionEscritorio("GET http://x/", answer, error)};
       },
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    const std::string before = state();
    EXPECT_EQ(c.run(), c.answer);
    EXPECT_EQ(state(), before);
  }
  // The relay's answer is not left holding what it held; the reason is said.
  EXPECT_TRUE(answer.IsEmpty());
  EXPECT_FALSE(error.IsEmpty());
  d->End(platform::kIdCancel);
}

}  // namespace
