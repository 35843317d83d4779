// A component that plays clips: clip, volume, loop, mute, Play/Stop/Pause,
// isPlaying and PlayOneShot. A thin front over AudioSystem: it takes a mixer
// channel on its first play (or uses the named player it is bound to) and
// gives it back when destroyed. Disabling the source stops it.
#pragma once
#include "engine/audio/AudioSystem.h"
#include "engine/core/Component.h"

namespace yishou {

class AudioSource : public Component {
 public:
  const AudioClipPtr& clip() const { return clip_; }
  void SetClip(AudioClipPtr clip) { clip_ = std::move(clip); }
  float volume() const { return volume_; }
  void SetVolume(float volume);  // clamped to 0..1; applies to the clip playing now
  bool loop() const { return loop_; }
  void SetLoop(bool loop) { loop_ = loop; }  // read by the next Play
  bool mute() const { return mute_; }
  void SetMute(bool mute);
  // Bind to AudioSystem::kMusicPlayer or kSoundPlayer; -1 = a channel of its own.
  void SetPlayer(int player);
  int player() const { return player_; }

  void Play();   // (re)starts the clip from the beginning; nothing without a clip
  void Stop();
  void Pause();
  void UnPause();
  bool isPlaying() const;
  bool isPaused() const { return paused_; }  // paused while playing, until UnPause, Play or Stop
  // Plays `clip` once on a spare channel without touching this source's clip.
  void PlayOneShot(const AudioClipPtr& clip, float volumeScale = 1.f);

  void OnDisable() override;
  void OnDestroy() override;

 private:
  int CurrentChannel() const;  // -1 when it holds none
  int AcquiredChannel();
  void ReleaseOwnChannel();
  float Effective() const { return mute_ ? 0.f : volume_; }
  AudioClipPtr clip_;
  float volume_ = 1;
  bool loop_ = false;
  bool mute_ = false;
  bool paused_ = false;
  int player_ = -1;
  int channel_ = -1;        // owned channel (when not bound to a player)
  uint64_t channelEpoch_ = 0;
};

}  // namespace yishou
