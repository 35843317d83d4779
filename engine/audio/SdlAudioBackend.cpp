// The SDL2_mixer back end and the device opening with its fallbacks.
// Clips go to the mixer as in-memory WAV files (Mix_LoadWAV_RW), so SDL
// converts our 22.05/44.1 kHz mono or stereo clips to whatever format the
// device opened with; Mix_QuickLoad_RAW would need them in that format
// already. Chunks are kept until the device closes: freeing one while a
// channel may still be mixing it is unsafe, and the clip set is fixed.
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "engine/audio/AudioBackend.h"
#include "engine/core/Log.h"

namespace yishou {
namespace {

constexpr int kChannels = 32;

void Put16(std::vector<uint8_t>& b, uint32_t v) { b.push_back(uint8_t(v)); b.push_back(uint8_t(v >> 8)); }
void Put32(std::vector<uint8_t>& b, uint32_t v) { Put16(b, v & 0xffff); Put16(b, v >> 16); }
void PutTag(std::vector<uint8_t>& b, const char* t) { b.insert(b.end(), t, t + 4); }

std::vector<uint8_t> WavBytes(const AudioClip& clip) {
  const std::vector<int16_t>& pcm = clip.Pcm();
  const uint32_t data = uint32_t(pcm.size() * 2);
  std::vector<uint8_t> b;
  b.reserve(44 + data);
  PutTag(b, "RIFF"); Put32(b, 36 + data); PutTag(b, "WAVE");
  PutTag(b, "fmt "); Put32(b, 16); Put16(b, 1); Put16(b, uint32_t(clip.channels));
  Put32(b, uint32_t(clip.sampleRate)); Put32(b, uint32_t(clip.sampleRate * clip.channels * 2));
  Put16(b, uint32_t(clip.channels * 2)); Put16(b, 16);
  PutTag(b, "data"); Put32(b, data);
  for (int16_t s : pcm) Put16(b, uint16_t(s));
  return b;
}

class SdlAudioBackend : public AudioBackend {
 public:
  explicit SdlAudioBackend(std::string driver) : driver_(std::move(driver)) {}
  ~SdlAudioBackend() override {
    Mix_HaltChannel(-1);
    for (auto& [serial, chunk] : chunks_) Mix_FreeChunk(chunk);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  std::string name() const override { return "sdl2_mixer:" + driver_; }
  int channelCount() const override { return kChannels; }

  void Play(int channel, const AudioClipPtr& clip, float volume, bool loop) override {
    if (!Valid(channel) || !clip) return;
    Mix_Chunk* chunk = ChunkFor(*clip);
    if (!chunk) return;
    Mix_Volume(channel, Level(volume));
    if (Mix_PlayChannel(channel, chunk, loop ? -1 : 0) < 0)
      Log::Warn("audio: cannot play '{}' on channel {}: {}", clip->name, channel, Mix_GetError());
  }
  void Stop(int channel) override { if (Valid(channel)) Mix_HaltChannel(channel); }
  void Pause(int channel) override { if (Valid(channel)) Mix_Pause(channel); }
  void Resume(int channel) override { if (Valid(channel)) Mix_Resume(channel); }
  void SetVolume(int channel, float volume) override { if (Valid(channel)) Mix_Volume(channel, Level(volume)); }
  bool IsPlaying(int channel) const override {
    return Valid(channel) && Mix_Playing(channel) != 0 && Mix_Paused(channel) == 0;
  }

 private:
  static bool Valid(int channel) { return channel >= 0 && channel < kChannels; }
  static int Level(float v) { return int(std::lround(std::clamp(v, 0.f, 1.f) * MIX_MAX_VOLUME)); }

  Mix_Chunk* ChunkFor(const AudioClip& clip) {
    auto it = chunks_.find(clip.serial);
    if (it != chunks_.end()) return it->second;
    const std::vector<uint8_t> wav = WavBytes(clip);
    Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(wav.data(), int(wav.size())), 1);
    if (!chunk) Log::Warn("audio: clip '{}' rejected by the mixer: {}", clip.name, Mix_GetError());
    chunks_[clip.serial] = chunk;  // a failure is remembered too, so it is logged once
    return chunk;
  }

  std::string driver_;
  std::unordered_map<uint64_t, Mix_Chunk*> chunks_;
};

// Empty on success; the reason otherwise (with SDL left as it was).
std::string TryOpen(const AudioDeviceOptions& o) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return SDL_GetError();
  if (Mix_OpenAudio(o.frequency, MIX_DEFAULT_FORMAT, 2, o.chunkSize) != 0) {
    std::string why = Mix_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return why;
  }
  Mix_AllocateChannels(kChannels);
  return {};
}

std::string CurrentDriver() {
  const char* d = SDL_GetCurrentAudioDriver();
  return d ? d : "?";
}

}  // namespace

std::unique_ptr<AudioBackend> OpenAudioDevice(const AudioDeviceOptions& options) {
  const std::string why = TryOpen(options);
  if (why.empty()) {
    Log::Info("audio: SDL2_mixer on the '{}' driver", CurrentDriver());
    return std::make_unique<SdlAudioBackend>(CurrentDriver());
  }
  // The environment's SDL_AUDIODRIVER outranks an ordinary hint, so override
  // it for this one attempt and put it back afterwards.
  SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, options.fallbackDriver.c_str(), SDL_HINT_OVERRIDE);
  const std::string why2 = TryOpen(options);
  SDL_ResetHint(SDL_HINT_AUDIODRIVER);
  if (why2.empty()) {
    Log::Warn("audio: no sound device ({}); playing silently on SDL's '{}' driver", why, CurrentDriver());
    return std::make_unique<SdlAudioBackend>(CurrentDriver());
  }
  Log::Warn("audio: no sound device ({}) and the '{}' driver failed too ({}); audio is off", why,
            options.fallbackDriver, why2);
  return std::make_unique<NullAudioBackend>();
}

}  // namespace yishou
