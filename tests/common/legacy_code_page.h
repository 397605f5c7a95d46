#pragma once
// Sets the code page of older text files for one scope of a test, then puts the
// setting back.
#include "core/dstring.h"
#include "services/config.h"

namespace testenv {

class LegacyCodePageFor {
 public:
  explicit LegacyCodePageFor(const char* page) : before_(Config().Legacy_Code_Page.Get()) {
    Config().Legacy_Code_Page.Set(page);
  }
  ~LegacyCodePageFor() { Config().Legacy_Code_Page.Set(before_); }
  LegacyCodePageFor(const LegacyCodePageFor&) = delete;
  LegacyCodePageFor& operator=(const LegacyCodePageFor&) = delete;

 private:
  DString before_;
};

}  // namespace testenv
