// The silent back end: keeps each channel's clip, volume and timing.
#include "engine/audio/AudioBackend.h"
#include "engine/core/Time.h"

namespace yishou {

const NullAudioBackend::Voice* NullAudioBackend::At(int channel) const {
  return channel >= 0 && channel < kChannels ? &voices_[channel] : nullptr;
}

void NullAudioBackend::Play(int channel, const AudioClipPtr& clip, float volume, bool loop) {
  if (!At(channel)) return;
  // Overwriting the whole voice also clears an earlier pause.
  voices_[channel] = Voice{clip, Time::unscaledTime, -1, volume, loop};
}

void NullAudioBackend::Stop(int channel) {
  if (At(channel)) voices_[channel].clip.reset();
}

void NullAudioBackend::Pause(int channel) {
  // A second Pause changes nothing, since a paused voice is not playing, so the first pause time
  // is kept.
  if (At(channel) && IsPlaying(channel)) voices_[channel].pausedAt = Time::unscaledTime;
}

void NullAudioBackend::Resume(int channel) {
  if (!At(channel) || voices_[channel].pausedAt < 0) return;
  Voice& v = voices_[channel];
  // Started at 10, paused at 12 and resumed at 15, startedAt becomes 13, so 2 seconds count as
  // played.
  v.startedAt += Time::unscaledTime - v.pausedAt;  // the paused span does not count
  v.pausedAt = -1;
}

void NullAudioBackend::SetVolume(int channel, float volume) {
  if (At(channel)) voices_[channel].volume = volume;
}

float NullAudioBackend::volume(int channel) const {
  const Voice* v = At(channel);
  return v ? v->volume : 0.f;
}

bool NullAudioBackend::IsPlaying(int channel) const {
  const Voice* v = At(channel);
  if (!v || !v->clip || v->pausedAt >= 0) return false;
  // A loop never times out. Otherwise the clip's length decides, which comes from its frame count
  // and so does not render a deferred clip.
  return v->loop || Time::unscaledTime - v->startedAt < double(v->clip->length());
}

}  // namespace yishou
