// The settings store: any file loads, and what it holds survives a save and a
// load unchanged.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_util.h"
#include "platform/settings_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::WriteInput("settings.txt", data, size);
  platform::SettingsStore store(path);
  const std::string value(reinterpret_cast<const char*>(data), size < 32 ? size : 32);
  if (!store.Write("Fuzz", "value", value)) return 0;
  platform::SettingsStore again(path);
  std::string back;
  if (!again.Read("Fuzz", "value", back) || back != value) std::abort();
  return 0;
}
