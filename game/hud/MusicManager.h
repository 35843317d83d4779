// The one audio manager of the process: a music player (0, looping) and a
// sound player (1, one sound at a time), clips chosen by slot number from
// two lists, and the two mute keys of the settings. Survives scene loads; a
// second manager (the start-up scene built again) removes itself at once.
#pragma once
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/core/Component.h"

namespace yishou {

class MusicManager : public Component {
 public:
  static MusicManager* Instance() { return instance_.Get(); }

  std::vector<AudioClipPtr> bgMusics;  // music by slot (null where a slot has no clip)
  // A slot's strains ("music_1", "music_1.b", ...): a slot with several plays
  // them one after another in a shuffled order, so a long stay never hears
  // one short loop; a slot with one loops it.
  std::vector<std::vector<AudioClipPtr>> musicStrains;
  std::vector<AudioClipPtr> sounds;    // sounds by slot
  std::vector<Handle<AudioSource>> audioSource;  // 0: music, 1: sounds

  // Fills the two lists from the clips "music_<slot>" and "sound_<slot>".
  void BindClips(const AudioClips& clips, int musicSlots = 6, int soundSlots = 30);

  // `_vol` is accepted and not used: the volume always comes from the tuning values.
  static void PlayMusic(int _Ac, int _As = 0, float _vol = 1, bool IsLoop = true);
  static void PlaySound(int _Ac, int _As = 1, float _vol = 1, bool IsLoop = false);
  // Channel volumes: the tuning values times the player's volume settings.
  static float MusicVolume();
  static float SoundVolume();

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void Play(const std::vector<AudioClipPtr>& list, int slot, int player, bool loop, bool muted, float volume);
  void PlayStrain();
  static inline Handle<MusicManager> instance_;
  int strainSlot_ = -1;   // the slot whose strains are playing, or -1
  size_t lastStrain_ = 0;
  uint32_t strainDraw_ = 1;  // its own draw: music never moves the game's random numbers
};

}  // namespace yishou
