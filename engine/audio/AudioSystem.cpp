// Channel bookkeeping and the play log over the installed back end.
#include "engine/audio/AudioSystem.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace yishou {
namespace {

// The log is read by dumps; a run that never dumps must not grow it without
// bound (a turning skill list plays a sound per card per frame).
constexpr size_t kMaxPlays = 4096;

struct Channel {
  bool owned = false;  // taken by a source with AcquireChannel
  uint64_t user = 0;   // who last played here (0 = a one-shot or nobody)
  std::string clip;
};

struct State {
  std::unique_ptr<AudioBackend> backend;
  std::vector<Channel> channels;
  uint64_t epoch = 1;
  std::vector<AudioPlay> plays;
  bool warnedFull = false;
};

State& S() {
  static State s;
  if (!s.backend) {
    s.backend = std::make_unique<NullAudioBackend>();
    s.channels.assign(size_t(s.backend->channelCount()), {});
  }
  return s;
}

Channel* At(int channel) {
  State& s = S();
  return channel >= 0 && size_t(channel) < s.channels.size() ? &s.channels[size_t(channel)] : nullptr;
}

void Record(const AudioClipPtr& clip, int player, bool loop) {
  State& s = S();
  if (s.plays.size() >= kMaxPlays) s.plays.erase(s.plays.begin(), s.plays.begin() + kMaxPlays / 2);
  s.plays.push_back({clip->name, player, Time::time, loop});
}

}  // namespace

void AudioSystem::Install(std::unique_ptr<AudioBackend> backend) {
  State& s = S();
  s.backend.reset();  // close the old device before a new one opens
  s.backend = backend ? std::move(backend) : std::make_unique<NullAudioBackend>();
  s.channels.assign(size_t(s.backend->channelCount()), {});
  s.plays.clear();
  s.warnedFull = false;
  ++s.epoch;
}

AudioBackend& AudioSystem::backend() { return *S().backend; }
uint64_t AudioSystem::epoch() { return S().epoch; }

int AudioSystem::AcquireChannel() {
  State& s = S();
  for (size_t i = kFirstFreeChannel; i < s.channels.size(); ++i) {
    if (s.channels[i].owned) continue;
    s.backend->Stop(int(i));  // it may still carry a one-shot
    s.channels[i] = Channel{true, 0, {}};
    return int(i);
  }
  if (!s.warnedFull) {
    Log::Warn("audio: all {} channels are taken; further sources stay silent", s.channels.size());
    s.warnedFull = true;
  }
  return -1;
}

void AudioSystem::ReleaseChannel(int channel) {
  if (channel < kFirstFreeChannel) return;  // the named players are never handed out
  if (Channel* c = At(channel)) {
    S().backend->Stop(channel);
    *c = Channel{};
  }
}

void AudioSystem::Play(int channel, uint64_t user, const AudioClipPtr& clip, float volume, bool loop) {
  Channel* c = At(channel);
  if (!c || !clip) return;
  c->user = user;
  c->clip = clip->name;
  S().backend->Play(channel, clip, volume, loop);
  Record(clip, channel, loop);
}

void AudioSystem::Stop(int channel, uint64_t user) {
  if (Channel* c = At(channel); c && c->user == user) S().backend->Stop(channel);
}
void AudioSystem::Pause(int channel, uint64_t user) {
  if (Channel* c = At(channel); c && c->user == user) S().backend->Pause(channel);
}
void AudioSystem::Resume(int channel, uint64_t user) {
  if (Channel* c = At(channel); c && c->user == user) S().backend->Resume(channel);
}
void AudioSystem::SetVolume(int channel, uint64_t user, float volume) {
  if (Channel* c = At(channel); c && c->user == user) S().backend->SetVolume(channel, volume);
}
bool AudioSystem::IsPlaying(int channel, uint64_t user) {
  Channel* c = At(channel);
  return c && c->user == user && S().backend->IsPlaying(channel);
}

float AudioSystem::DistanceGain(glm::vec3 where) {
  const float d = glm::distance(where, listener);
  if (d <= kNear) return 1;
  const float k = std::clamp((kFar - d) / (kFar - kNear), 0.f, 1.f);
  return k * k;  // a quick fade past the fight, silence at the edge of the view
}

void AudioSystem::PlayAt(const AudioClipPtr& clip, glm::vec3 where, float volume) {
  const float v = volume * DistanceGain(where);
  if (v > 0.01f) PlayOneShot(-1, clip, v);
}

void AudioSystem::PlayOneShot(int player, const AudioClipPtr& clip, float volume) {
  if (!clip) return;
  State& s = S();
  for (size_t i = kFirstFreeChannel; i < s.channels.size(); ++i) {
    Channel& c = s.channels[i];
    if (c.owned || s.backend->IsPlaying(int(i))) continue;
    c.user = 0;
    c.clip = clip->name;
    s.backend->Play(int(i), clip, volume, false);
    Record(clip, player >= 0 ? player : int(i), false);
    return;
  }
  Log::Debug("audio: no spare channel for one-shot '{}'", clip->name);
}

std::string AudioSystem::NowPlaying(int channel) {
  Channel* c = At(channel);
  return c && S().backend->IsPlaying(channel) ? c->clip : std::string();
}

std::vector<AudioPlay> AudioSystem::TakePlays() {
  std::vector<AudioPlay> out;
  out.swap(S().plays);
  return out;
}

const std::vector<AudioPlay>& AudioSystem::plays() { return S().plays; }

}  // namespace yishou
