#pragma once
// The sound output: a device that plays 16-bit signed samples, interleaved by
// channel, in the byte order of the machine. A caller opens it for a format,
// writes samples as it decodes them and closes it; playback runs on the
// device's own thread, so a write never waits for the sound to be heard.
// One thread uses an output at a time.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

struct AudioFormat {
  int rate = 0;      // frames per second (8000 to 192000)
  int channels = 0;  // 1 or 2
};

class AudioOut {
 public:
  virtual ~AudioOut() = default;

  // Opens the output for the format, closing (and playing out) an open one
  // first. False with the reason when no device takes it; the output is then
  // closed.
  virtual bool Open(const AudioFormat& format, std::string& error) = 0;
  // Hands `frames` frames (frames x channels samples) to the device; the first
  // write starts playback. False when the output is not open or the device
  // refused them.
  virtual bool Write(const int16_t* samples, size_t frames) = 0;
  // Frames written and not yet taken by the device: what a writer waits on to
  // keep a bounded amount of sound ahead of playback.
  virtual size_t Pending() = 0;
  // Drops the frames not yet taken (a stop); what the device holds still plays.
  virtual void Discard() = 0;
  // Closes the output after the device has played what it took. Nothing when
  // it is not open.
  virtual void Close() = 0;
};

// The system's sound device through SDL's audio subsystem, which the output
// starts on its first Open and ends when destroyed. The environment chooses
// the driver as SDL reads it (SDL_AUDIODRIVER; "disk" writes the samples to
// the file named by SDL_DISKAUDIOFILE at the pace of playback, "dummy"
// discards them).
std::unique_ptr<AudioOut> MakeSdlAudioOut();

}  // namespace platform
