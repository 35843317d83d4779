// What AudioSystem drives: numbered mixer channels that play one clip each.
// Two implementations: the SDL2_mixer device (OpenAudioDevice) and the
// silent NullAudioBackend used by tests, --headless, and as the last resort
// when no device opens.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace yishou {

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual std::string name() const = 0;
  virtual int channelCount() const = 0;
  // Starts `clip` on `channel`, replacing whatever the channel played.
  virtual void Play(int channel, const AudioClipPtr& clip, float volume, bool loop) = 0;
  virtual void Stop(int channel) = 0;
  virtual void Pause(int channel) = 0;
  virtual void Resume(int channel) = 0;
  virtual void SetVolume(int channel, float volume) = 0;  // 0..1
  // True while a clip sounds on the channel: false once a one-shot clip has
  // ended, after Stop, and while paused.
  virtual bool IsPlaying(int channel) const = 0;
};

// Silent back end. Playback is timed on Time::unscaledTime (audio runs in
// real time, and headless runs step that clock by a fixed frame), so
// IsPlaying turns false once a clip's length has passed, exactly as a device
// would but deterministically.
class NullAudioBackend : public AudioBackend {
 public:
  static constexpr int kChannels = 32;
  std::string name() const override { return "null"; }
  int channelCount() const override { return kChannels; }
  void Play(int channel, const AudioClipPtr& clip, float volume, bool loop) override;
  void Stop(int channel) override;
  void Pause(int channel) override;
  void Resume(int channel) override;
  void SetVolume(int channel, float volume) override;
  bool IsPlaying(int channel) const override;
  float volume(int channel) const;  // for tests: the channel's current volume

 private:
  struct Voice {
    AudioClipPtr clip;
    double startedAt = 0;  // unscaled time the clip (re)started, shifted by pauses
    double pausedAt = -1;  // >= 0 while paused
    float volume = 1;
    bool loop = false;
  };
  const Voice* At(int channel) const;
  Voice voices_[kChannels];
};

struct AudioDeviceOptions {
  int frequency = 44100;
  int chunkSize = 1024;
  // Driver tried when the default one cannot open (no sound card, headless).
  std::string fallbackDriver = "dummy";
};

// Opens the sound device through SDL2_mixer. If that fails, retries with the
// fallback driver (silent, but real mixing and timing); if that fails too,
// returns a NullAudioBackend. Either fallback logs exactly one warning.
std::unique_ptr<AudioBackend> OpenAudioDevice(const AudioDeviceOptions& options = {});

}  // namespace yishou
