/*
 * Keeps one audio manager alive and starts clips on its two audio sources. Awake claims the shared
 * instance and creates the sources, Start gives them their first volume, and BindClips loads the
 * lists that slots index. PlayMusic and PlaySound read the mute key and volume afresh on a call
 * and pass them to Play, which does the checks. Without an instance both return silently.
 */
#include "game/hud/MusicManager.h"

#include <algorithm>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/data/OtherSetting.h"
#include "game/data/PrefKeys.h"

namespace yishou {

// The tuning volume times the player's own volume setting (0..1).
float MusicManager::MusicVolume() {
  // A stored 1.5 counts as 1, so the player's setting can lower the tuning volume but not push it
  // higher.
  return OtherSetting::Instance().BgmVolume * std::clamp(Read(keys::MusicVolume), 0.f, 1.f);
}
float MusicManager::SoundVolume() {
  return OtherSetting::Instance().SoundVolume * std::clamp(Read(keys::SoundVolume), 0.f, 1.f);
}

void MusicManager::Awake() {
  if (instance_) {
    Destroy(gameObject());
    // Leaving here means a duplicate has no audio sources, which is why Start compares itself with
    // the instance before it indexes audioSource.
    return;
  }
  instance_ = this;
  DontDestroyOnLoad(transform().root()->gameObject());
  // The two players live on the manager's own object.
  for (int player : {AudioSystem::kMusicPlayer, AudioSystem::kSoundPlayer}) {
    auto* source = gameObject()->AddComponent<AudioSource>();
    source->SetPlayer(player);
    // The loop order fixes the indices: the music source lands at 0 and the sound source at 1, as
    // Start expects.
    audioSource.emplace_back(source);
  }
}

void MusicManager::Start() {
  if (instance_.Get() != this) return;
  if (auto* music = audioSource[0].Get()) music->SetVolume(Read(keys::MusicMute) == 0 ? MusicVolume() : 0.f);
  if (auto* sound = audioSource[1].Get()) sound->SetVolume(Read(keys::SoundMute) == 0 ? SoundVolume() : 0.f);
}

void MusicManager::OnDestroy() {
  // A duplicate being destroyed must not clear the handle to the manager that stays.
  if (instance_.Get() == this) instance_ = nullptr;
}

void MusicManager::BindClips(const AudioClips& clips, int musicSlots, int soundSlots) {
  bgMusics.clear();
  sounds.clear();
  // An entry is pushed even when there is no clip, so the list index stays equal to the slot
  // number.
  for (int i = 0; i < musicSlots; ++i) bgMusics.push_back(clips.Get("music_" + std::to_string(i)));
  for (int i = 0; i < soundSlots; ++i) sounds.push_back(clips.Get("sound_" + std::to_string(i)));
}

void MusicManager::PlayMusic(int _Ac, int _As, float, bool IsLoop) {
  MusicManager* m = Instance();
  if (!m) return;
  m->Play(m->bgMusics, _Ac, _As, IsLoop, Read(keys::MusicMute) == 1, MusicVolume());
}

void MusicManager::PlaySound(int _Ac, int _As, float, bool IsLoop) {
  MusicManager* m = Instance();
  if (!m) return;
  m->Play(m->sounds, _Ac, _As, IsLoop, Read(keys::SoundMute) == 1, SoundVolume());
}

void MusicManager::Play(const std::vector<AudioClipPtr>& list, int slot, int player, bool loop, bool muted,
                        float volume) {
  AudioSource* source = player >= 0 && player < int(audioSource.size()) ? audioSource[player].Get() : nullptr;
  // Negative slots, slots past the end and empty entries all end as null and share the warning
  // below.
  const AudioClipPtr* clip = slot >= 0 && slot < int(list.size()) && list[slot] ? &list[slot] : nullptr;
  if (!source || !clip) {
    Log::Warn("MusicManager: no player {} or no clip in slot {}", player, slot);
    return;
  }
  // Muting only refuses later calls; whatever plays now keeps playing.
  if (muted) return;
  source->SetClip(*clip);
  source->SetLoop(loop);
  source->SetVolume(volume);
  source->Play();
}

}  // namespace yishou
