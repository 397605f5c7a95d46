#pragma once
// A settings object over private stores of a scratch folder, for the settings tests.
#include <filesystem>
#include <memory>
#include <string>

#include "platform/settings_store.h"
#include "services/config.h"
#include "tests/common/test_env.h"

namespace configtest {

// Private settings and credentials stores; Start() builds a settings object over
// them as a program start would (and makes it the process's one).
class Stores {
 public:
  explicit Stores(const std::string& name) {
    dir_ = testenv::ScratchDir() + "cfg-" + name + "/";
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    Reopen();
  }
  ~Stores() {
    if (config_) InstallConfig(previous_);
  }

  // The stores as the next start reads them from disk.
  void Reopen() {
    if (config_) InstallConfig(previous_);
    config_.reset();
    settings_ = std::make_unique<platform::SettingsStore>(dir_ + "settings.txt");
    secrets_ = std::make_unique<platform::SettingsStore>(dir_ + "credentials.txt");
  }
  // A new start: stores re-read, a new settings object built and installed.
  TConfig& Start() {
    Reopen();
    config_ = std::make_unique<TConfig>(settings_.get(), secrets_.get());
    previous_ = InstallConfig(config_.get());
    return *config_;
  }

  platform::SettingsStore& settings() { return *settings_; }
  platform::SettingsStore& secrets() { return *secrets_; }
  TConfig& config() { return *config_; }
  const std::string& dir() const { return dir_; }

  std::string Raw(const char* section, const char* key) {
    std::string v = "<absent>";
    settings_->Read(section, key, v);
    return v;
  }

 private:
  std::string dir_;
  std::unique_ptr<platform::SettingsStore> settings_, secrets_;
  std::unique_ptr<TConfig> config_;
  TConfig* previous_ = nullptr;
};

}  // namespace configtest
