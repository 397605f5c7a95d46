// The handheld shell's services and their stand-ins.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>

#include "app/shell_services.h"
#include "platform/clock.h"
#include "platform/dialog.h"
#include "platform/display_headless.h"
#include "platform/window_system.h"
#include "tests/common/test_env.h"

namespace {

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
  platform::DialogTemplate t{9001, "Done", {0, 0, 100, 60}, 0, {}};
  const platform::WinHandle dlg =
      platform::CreateDialog(windows, t, 0, [](platform::Dialog&, platform::Message&) -> intptr_t { return 0; });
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
  TInputPanelInfo info;
  EXPECT_FALSE(InfoPanelEntrada(info));
}

TEST(ShellServices, MissingShellCallsAnswerNotDone) {
  EXPECT_EQ(ShellInitDialog(1), 0);
  EXPECT_EQ(ShellFullScreen(1, 42), 0);
  EXPECT_EQ(ShellSettingChange(1, 0, 0), 0);
  EXPECT_EQ(ShellCreateMenuBar(1), 0);
  EXPECT_EQ(ShellAppKey(193, 1), 0);
  EXPECT_TRUE(HayTarjetasFlash());
  TDisplayPower power;
  ApagaPantalla(power);
  EXPECT_TRUE(power.queried);
  EXPECT_TRUE(power.unsupported);
  DString answer("old"), error;
  EXPECT_FALSE(PeticionEscritorio("GET http://x/", answer, error));
  EXPECT_TRUE(answer.IsEmpty());
  EXPECT_FALSE(error.IsEmpty());
}

TEST(ShellServices, SetFileAttributesChangesNothing) {
  const std::string path = testenv::ScratchDir() + "readonly.txt";
  std::ofstream(path) << "x";
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  EXPECT_EQ(SetFileAttributesStub(path.c_str(), 0x80), 0);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0444u);
}

}  // namespace
