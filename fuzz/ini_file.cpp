// INI files: any text loads; its values read back; an edit keeps the index whole.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_util.h"
#include "services/ini.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::WriteInput("input.ini", data, size);
  TSymbianIniManager ini;
  ini.Load(path.c_str());
  std::string value;
  for (int s = 0; s < ini.SectionCount(); ++s) {
    for (int l = 0; l < ini.KeyLineCount(s); ++l)
      if (ini.KeyLineOffset(s, l) >= static_cast<int>(ini.Text().size())) std::abort();
    ini.FindKey(s, "key", value);
  }
  // An edit with the input's first bytes as the value: refused, or read back.
  const std::string edit(reinterpret_cast<const char*>(data), size < 16 ? size : 16);
  if (edit.find('\0') == std::string::npos && ini.SetValue("Fuzz", "key", edit.c_str())) {
    if (!ini.GetValue(value, "Fuzz", "key") || value != edit) std::abort();
  }
  return 0;
}
