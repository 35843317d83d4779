// The one audio manager of the process: a music player (0, looping) and a
// sound player (1, one sound at a time), clips chosen by a named slot from
// two lists, and the two mute keys of the settings. Survives scene loads; a
// second manager (the start-up scene built again) removes itself at once.
#pragma once
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/core/Component.h"

namespace yishou {

// Music slots: slot n plays the clip "music_<n>" of content/audio/music.json.
enum class Music : int {
  MenuTheme = 0,       // the main menu has loaded
  WorldTheme = 1,      // the world has loaded, the dragon has left, back from a realm
  VictoryFanfare = 2,  // the last boss is eaten
  BossRealmTheme = 3,  // 3 s into a boss realm
  DragonAttack = 4,    // the dragon attack begins
  HatchingMusic = 5,   // egg hatching on the menu
};

// Sound slots: slot n plays "sound_<n>" of content/audio/sounds.json; 5, 8,
// 10 and 21 have no clip.
enum class Sound : int {
  StartChime = 0,        // the menu's start button; the menu after a reincarnation
  ReviveGlissando = 1,   // restart after death, a successful revive
  DeathGrowl = 2,        // the player dies
  LevelUpArpeggio = 3,   // a level-up is applied
  EatChomp = 4,          // the eat button
  ExperienceBlip = 6,    // experience gained
  GrowthWhoosh = 7,      // growth starts
  ChordBloom = 9,        // growth completes; an egg hatches on the menu
  EnterWorldGong = 11,   // the menu's enter-world button
  ButtonClick = 12,      // an ordinary button
  PrizeFanfare = 13,     // the lucky wheel's prize panel opens
  StepTick = 14,         // a step of the wheel's highlight; an egg choice on the menu
  PortalSweep = 15,      // a portal is touched
  ConfirmTwoTone = 16,   // a confirmation, a panel closed, a teleport arrival
  PaperSwish = 17,       // the boss list's detail card opens
  SkyRumble = 18,        // the sky darkens or brightens
  HeavyThud = 19,        // a claw or an egg lands, a claw hits the beast
  AlarmBeep = 20,        // each blink of the dragon or egg warning
  OminousBrass = 22,     // the boss pop-up opens
  BossRoar = 23,         // the boss pop-up's enter button
  ReviveSparkle = 24,    // the revive completes
  TeleportDive = 25,     // the teleport effect starts
  CardTick = 26,         // the skill list's cards pass the front while it turns
  SkillChosen = 27,      // a skill is chosen
  CardChosen = 28,       // a prop card or a beast is chosen
  PanelWhoosh = 29,      // the skill list, the prop cards or the beast selection opens
};

// Every named slot, for the checks that each has its clip.
inline constexpr Music kMusicSlots[] = {Music::MenuTheme,      Music::WorldTheme,   Music::VictoryFanfare,
                                        Music::BossRealmTheme, Music::DragonAttack, Music::HatchingMusic};
inline constexpr Sound kSoundSlots[] = {
    Sound::StartChime,   Sound::ReviveGlissando, Sound::DeathGrowl,     Sound::LevelUpArpeggio, Sound::EatChomp,
    Sound::ExperienceBlip, Sound::GrowthWhoosh,  Sound::ChordBloom,     Sound::EnterWorldGong,  Sound::ButtonClick,
    Sound::PrizeFanfare, Sound::StepTick,        Sound::PortalSweep,    Sound::ConfirmTwoTone,  Sound::PaperSwish,
    Sound::SkyRumble,    Sound::HeavyThud,       Sound::AlarmBeep,      Sound::OminousBrass,    Sound::BossRoar,
    Sound::ReviveSparkle, Sound::TeleportDive,   Sound::CardTick,       Sound::SkillChosen,     Sound::CardChosen,
    Sound::PanelWhoosh};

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
  static void PlayMusic(Music _Ac, int _As = 0, float _vol = 1, bool IsLoop = true);
  static void PlaySound(Sound _Ac, int _As = 1, float _vol = 1, bool IsLoop = false);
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
