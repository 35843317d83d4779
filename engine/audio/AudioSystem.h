// The process-wide audio service behind AudioSource: it owns the installed
// back end, hands out mixer channels and keeps the play log that scenario
// dumps read ("sounds played since the last dump", "music playing").
//
// Channels 0 and 1 are the two named players the game's audio manager uses:
// kMusicPlayer (looping music) and kSoundPlayer (one sound at a time, a new
// one cuts the last off). A source binds to one with AudioSource::SetPlayer;
// every other source gets a channel of its own from 2 up on its first play.
// Sources sharing a player take turns: only the source that last played on
// it may stop it, change its volume or see it playing, so a duplicate that
// dies at once does not silence the first.
//
// Install() replaces the back end (the app after opening the device, test
// fixtures after Runtime::Reset()); sources that outlive it pick up a fresh
// channel on their next call. Until something is installed a NullAudioBackend
// is used, so audio calls are always safe.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/audio/AudioBackend.h"

namespace yishou {

struct AudioPlay {
  std::string clip;  // clip name
  int player;        // channel it played on (0 music, 1 sound, 2+ other sources)
  double time;       // Time::time when it started
  bool loop;
};

class AudioSystem {
 public:
  static constexpr int kMusicPlayer = 0;
  static constexpr int kSoundPlayer = 1;
  static constexpr int kFirstFreeChannel = 2;

  static void Install(std::unique_ptr<AudioBackend> backend);
  static AudioBackend& backend();
  // Bumped by every Install; a channel taken under an older epoch is void.
  static uint64_t epoch();

  // A channel for one source's sole use, or -1 (logged once) when none is left.
  static int AcquireChannel();
  static void ReleaseChannel(int channel);

  // Channel operations on behalf of `user` (a source's instance id).
  static void Play(int channel, uint64_t user, const AudioClipPtr& clip, float volume, bool loop);
  static void Stop(int channel, uint64_t user);
  static void Pause(int channel, uint64_t user);
  static void Resume(int channel, uint64_t user);
  static void SetVolume(int channel, uint64_t user, float volume);
  static bool IsPlaying(int channel, uint64_t user);
  // A spare channel for a fire-and-forget clip (PlayOneShot); logged as
  // `player` (or the spare channel when `player` is -1).
  static void PlayOneShot(int player, const AudioClipPtr& clip, float volume);

  // Sounds of things in the world (a bite, a step, a creature's call) on spare
  // channels, so several at once mix: full within kNear metres of the
  // listener (the beast the camera follows), fading to nothing at kFar.
  static constexpr float kNear = 6, kFar = 45;
  static inline glm::vec3 listener{0};
  static float DistanceGain(glm::vec3 where);
  static void PlayAt(const AudioClipPtr& clip, glm::vec3 where, float volume);

  // Name of the clip sounding on `channel`, or "" when it is silent.
  static std::string NowPlaying(int channel);
  // Every play since the last call, oldest first (and forgets them).
  static std::vector<AudioPlay> TakePlays();
  static const std::vector<AudioPlay>& plays();
};

}  // namespace yishou
