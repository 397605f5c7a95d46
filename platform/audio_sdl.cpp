// The sound output over SDL's audio queue: the device's thread takes the
// written samples at the pace of playback and plays silence when none wait.
#include <SDL.h>

#include "platform/audio_out.h"

namespace platform {
namespace {

class SdlAudioOut : public AudioOut {
 public:
  SdlAudioOut() = default;
  SdlAudioOut(const SdlAudioOut&) = delete;
  SdlAudioOut& operator=(const SdlAudioOut&) = delete;

  ~SdlAudioOut() override {
    Close();
    if (!initialised_) return;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    // The last user also ends the library's helpers.
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
  }

  bool Open(const AudioFormat& format, std::string& error) override {
    Close();
    if (format.rate < 8000 || format.rate > 192000 || format.channels < 1 || format.channels > 2) {
      error = "The sound's format cannot be played: " + std::to_string(format.rate) + " Hz, " +
              std::to_string(format.channels) + " channels";
      return false;
    }
    if (!initialised_) {
      if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = std::string("No sound device: ") + SDL_GetError();
        return false;
      }
      initialised_ = true;
    }
    SDL_AudioSpec want{};
    want.freq = format.rate;
    want.format = AUDIO_S16SYS;
    want.channels = static_cast<Uint8>(format.channels);
    // About 20 ms a buffer: the delay from a write to the first sample heard.
    want.samples = format.rate >= 32000 ? 1024 : format.rate >= 16000 ? 512 : 256;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts for the hardware, so the samples written
    // are always in the format asked for.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
      error = std::string("The sound device cannot be opened: ") + SDL_GetError();
      return false;
    }
    frameBytes_ = static_cast<size_t>(format.channels) * 2;
    started_ = false;
    return true;
  }

  bool Write(const int16_t* samples, size_t frames) override {
    if (device_ == 0) return false;
    if (frames == 0) return true;
    if (SDL_QueueAudio(device_, samples, static_cast<Uint32>(frames * frameBytes_)) != 0) return false;
    if (!started_) SDL_PauseAudioDevice(device_, 0);
    started_ = true;
    return true;
  }

  size_t Pending() override { return device_ == 0 ? 0 : SDL_GetQueuedAudioSize(device_) / frameBytes_; }

  void Discard() override {
    if (device_ != 0) SDL_ClearQueuedAudio(device_);
  }

  void Close() override {
    if (device_ == 0) return;
    // Ends the device's thread after its last buffer was played.
    SDL_CloseAudioDevice(device_);
    device_ = 0;
  }

 private:
  SDL_AudioDeviceID device_ = 0;
  size_t frameBytes_ = 2;
  bool started_ = false;
  bool initialised_ = false;
};

}  // namespace

std::unique_ptr<AudioOut> MakeSdlAudioOut() { return std::make_unique<SdlAudioOut>(); }

}  // namespace platform
