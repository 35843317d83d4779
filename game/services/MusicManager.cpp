/*
 * Plays music and sounds through two audio sources that Awake adds to the manager's own object,
 * choosing clips from slot tables that BindClips fills. PlayMusic and PlaySound are static: they
 * look up the instance, do nothing without one, and pass the request to Play. A looping music slot
 * with several strains is not looped by its source; Update waits for each strain to end and
 * PlayStrain starts another. Awake must run before Start, which indexes the two sources.
 */
#include "game/services/MusicManager.h"

#include <algorithm>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/data/OtherSetting.h"
#include "game/data/PrefKeys.h"

namespace yishou {

// The tuning volume times the player's own volume setting (0..1).
float MusicManager::MusicVolume() {
  return OtherSetting::Instance().BgmVolume * std::clamp(Read(keys::MusicVolume), 0.f, 1.f);
}
float MusicManager::SoundVolume() {
  return OtherSetting::Instance().SoundVolume * std::clamp(Read(keys::SoundVolume), 0.f, 1.f);
}

void MusicManager::Awake() {
  // A duplicate returns before it adds sources, so its audioSource list stays empty.
  if (instance_) {
    Destroy(gameObject());
    return;
  }
  instance_ = this;
  DontDestroyOnLoad(transform().root()->gameObject());
  // The two players live on the manager's own object.
  for (int player : {AudioSystem::kMusicPlayer, AudioSystem::kSoundPlayer}) {
    auto* source = gameObject()->AddComponent<AudioSource>();
    source->SetPlayer(player);
    audioSource.emplace_back(source);
  }
}

void MusicManager::Start() {
  // Destroy may not take effect before Start runs, and a duplicate has no sources to index below.
  if (instance_.Get() != this) return;
  if (auto* music = audioSource[0].Get()) music->SetVolume(Read(keys::MusicMute) == 0 ? MusicVolume() : 0.f);
  if (auto* sound = audioSource[1].Get()) sound->SetVolume(Read(keys::SoundMute) == 0 ? SoundVolume() : 0.f);
}

void MusicManager::OnDestroy() {
  if (instance_.Get() == this) instance_ = nullptr;
}

void MusicManager::BindClips(const AudioClips& clips, int musicSlots, int soundSlots) {
  bgMusics.clear();
  sounds.clear();
  musicStrains.assign(size_t(musicSlots), {});
  for (int i = 0; i < musicSlots; ++i) {
    const std::string name = "music_" + std::to_string(i);
    bgMusics.push_back(clips.Get(name));
    if (bgMusics.back()) musicStrains[size_t(i)].push_back(bgMusics.back());
    // The dot matters: slot 1 takes "music_1.b" but not "music_10.b", which a bare "music_1"
    // prefix would also match.
    for (const auto& [n, clip] : clips.all())
      if (n.rfind(name + ".", 0) == 0) musicStrains[size_t(i)].push_back(clip);
  }
  for (int i = 0; i < soundSlots; ++i) sounds.push_back(clips.Get("sound_" + std::to_string(i)));
}

void MusicManager::PlayMusic(Music music, int _As, float, bool IsLoop) {
  const int _Ac = int(music);
  MusicManager* m = Instance();
  if (!m) return;
  if (Read(keys::MusicMute) == 1) return;  // muting refuses later calls; what plays keeps playing
  // Cleared first, so that a one-shot or single-strain request stops Update from starting strains
  // of the previous slot over it.
  m->strainSlot_ = -1;
  if (IsLoop && _As == AudioSystem::kMusicPlayer && _Ac >= 0 && size_t(_Ac) < m->musicStrains.size() &&
      m->musicStrains[size_t(_Ac)].size() > 1) {
    m->strainSlot_ = _Ac;
    m->lastStrain_ = 0;
    m->Play(m->bgMusics, _Ac, _As, false, false, MusicVolume());  // the first strain opens
    return;
  }
  m->Play(m->bgMusics, _Ac, _As, IsLoop, false, MusicVolume());
}

void MusicManager::Update() {
  // While muted, the current strain runs out and no other starts; strainSlot_ is kept, so unmuting
  // picks the sequence up again.
  if (strainSlot_ < 0 || Read(keys::MusicMute) == 1) return;
  AudioSource* music = audioSource.empty() ? nullptr : audioSource[0].Get();
  if (music && !music->isPlaying() && !music->isPaused()) PlayStrain();
}

// The next strain: any but the one just heard.
void MusicManager::PlayStrain() {
  const auto& strains = musicStrains[size_t(strainSlot_)];
  strainDraw_ = strainDraw_ * 1664525u + 1013904223u;
  // Draws from one value fewer than there are strains, then steps over the last one heard. With
  // three strains and strain 0 just played, the starting state 1 becomes 1015568748, shifted to
  // 3967065, which modulo 2 is 1 and is raised to strain 2. PlayMusic selects only slots with more
  // than one strain, so the divisor is not zero.
  size_t next = (strainDraw_ >> 8) % (strains.size() - 1);
  if (next >= lastStrain_) ++next;
  lastStrain_ = next;
  AudioSource* music = audioSource[0].Get();
  music->SetClip(strains[next]);
  music->SetLoop(false);
  music->SetVolume(MusicVolume());
  music->Play();
}

void MusicManager::PlaySound(Sound sound, int _As, float, bool IsLoop) {
  MusicManager* m = Instance();
  if (!m) return;
  // The mute flag goes into Play instead of returning here, so a slot without a clip is still
  // logged while sounds are muted.
  m->Play(m->sounds, int(sound), _As, IsLoop, Read(keys::SoundMute) == 1, SoundVolume());
}

void MusicManager::Play(const std::vector<AudioClipPtr>& list, int slot, int player, bool loop, bool muted,
                        float volume) {
  AudioSource* source = player >= 0 && player < int(audioSource.size()) ? audioSource[player].Get() : nullptr;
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
