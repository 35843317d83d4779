// AudioSource: forwards to AudioSystem on the channel it holds.
#include "engine/audio/AudioSource.h"

#include <algorithm>

namespace yishou {

// A bound player takes precedence over an owned channel. channelEpoch_ starts at 0 and the
// system's epoch at 1, so a source that has never acquired a channel gets -1.
int AudioSource::CurrentChannel() const {
  if (player_ >= 0) return player_;
  return channelEpoch_ == AudioSystem::epoch() ? channel_ : -1;  // void once the back end was replaced
}

int AudioSource::AcquiredChannel() {
  if (CurrentChannel() < 0 && player_ < 0) {
    channel_ = AudioSystem::AcquireChannel();
    channelEpoch_ = AudioSystem::epoch();
  }
  return CurrentChannel();
}

void AudioSource::ReleaseOwnChannel() {
  // Going through CurrentChannel() skips a number from a replaced back end, which may now belong
  // to another source.
  if (player_ < 0 && CurrentChannel() >= 0) AudioSystem::ReleaseChannel(channel_);
  channel_ = -1;
}

void AudioSource::SetVolume(float volume) {
  volume_ = std::clamp(volume, 0.f, 1.f);
  AudioSystem::SetVolume(CurrentChannel(), instanceId(), Effective());
}

void AudioSource::SetMute(bool mute) {
  mute_ = mute;
  AudioSystem::SetVolume(CurrentChannel(), instanceId(), Effective());
}

void AudioSource::SetPlayer(int player) {
  if (player == player_) return;
  // Both calls must precede the change of player_, because the channel they act on is found
  // through it.
  Stop();
  ReleaseOwnChannel();
  player_ = player;
}

void AudioSource::Play() {
  if (!clip_ || !isActiveAndEnabled()) return;
  paused_ = false;
  AudioSystem::Play(AcquiredChannel(), instanceId(), clip_, Effective(), loop_);
}

void AudioSource::Stop() {
  paused_ = false;
  AudioSystem::Stop(CurrentChannel(), instanceId());
}
void AudioSource::Pause() {
  // Read before pausing, since a paused channel no longer counts as playing.
  paused_ = isPlaying();
  AudioSystem::Pause(CurrentChannel(), instanceId());
}
void AudioSource::UnPause() {
  paused_ = false;
  AudioSystem::Resume(CurrentChannel(), instanceId());
}

bool AudioSource::isPlaying() const {
  return AudioSystem::IsPlaying(CurrentChannel(), instanceId());
}

void AudioSource::PlayOneShot(const AudioClipPtr& clip, float volumeScale) {
  if (!clip || !isActiveAndEnabled()) return;
  // The source's channel only labels the play log here, so none is acquired. Unmuted, volume 0.5
  // with scale 0.5 plays at 0.25.
  AudioSystem::PlayOneShot(CurrentChannel(), clip, Effective() * std::clamp(volumeScale, 0.f, 1.f));
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() {
  Stop();
  ReleaseOwnChannel();
}

}  // namespace yishou
