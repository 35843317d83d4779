/*
 * Plays music and sounds through the static MusicManager calls and reads back what reached the
 * audio system, with no device and no stored preferences. The fixture gives each test a reset
 * runtime, a null audio backend and an in-memory preference store. A test then builds a manager
 * with clips named after their slots, ticks the runtime once so the manager can start, makes its
 * calls and compares clip names, volumes or logged plays. Mute flags pass through the preference
 * store, so when they are written relative to a tick or a play call is part of what is tested.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/assets/Content.h"
#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/prefs/Prefs.h"
#include "game/data/OtherSetting.h"
#include "game/data/PrefKeys.h"
#include "game/services/MusicManager.h"

using namespace yishou;

namespace {
AudioClipPtr Clip(const std::string& name) {
  auto c = std::make_shared<AudioClip>(SilentClip(name));
  // The strain test counts on this length: its expected number of starts comes from dividing the
  // ticked time by 10 s.
  c->samples.assign(22050 * 10, 0);  // 10 s, long enough to be still sounding
  return c;
}

class MusicManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // MissingManagerPlayerOrClipDoesNothing makes its first call before creating a manager, so
    // none may be left over from an earlier test.
    Runtime::Reset();
    AudioSystem::Install(std::make_unique<NullAudioBackend>());
    PlayerPrefs::Install(std::make_unique<MemoryPrefsStore>());
    // Borrowed pointer: the audio system owns the backend, so this has to be fetched again after
    // another Install.
    backend = dynamic_cast<NullAudioBackend*>(&AudioSystem::backend());
  }
  void TearDown() override { Runtime::Reset(); }

  // The slot number in each clip name lets a test tell from NowPlaying which slot was used; the
  // prefix tells two managers' clips apart.
  MusicManager* Make(const std::string& prefix = "") {
    auto* m = GameObject::Create("MusicManager")->AddComponent<MusicManager>();
    for (int i = 0; i < 6; ++i) m->bgMusics.push_back(Clip(prefix + "music_" + std::to_string(i)));
    for (int i = 0; i < 30; ++i) m->sounds.push_back(Clip(prefix + "sound_" + std::to_string(i)));
    return m;
  }
  // Taking the plays empties the log, so music starts are dropped here as well and a second call
  // reports only newer sounds.
  static std::vector<std::string> SoundPlays() {
    std::vector<std::string> out;
    for (auto& p : AudioSystem::TakePlays())
      if (p.player == AudioSystem::kSoundPlayer) out.push_back(p.clip);
    return out;
  }
  NullAudioBackend* backend = nullptr;
};
}  // namespace

TEST_F(MusicManagerTest, MusicLoopsOnPlayerZeroAndSoundsShareOneChannel) {
  Make();
  Runtime::Tick(0.02);
  MusicManager::PlayMusic(Music::WorldTheme);
  MusicManager::PlaySound(Sound::LevelUpArpeggio);
  MusicManager::PlaySound(Sound::ExperienceBlip);  // same frame: cuts the first off
  Runtime::Tick(0.02);
  EXPECT_EQ(AudioSystem::NowPlaying(AudioSystem::kMusicPlayer), "music_1");
  EXPECT_EQ(AudioSystem::NowPlaying(AudioSystem::kSoundPlayer), "sound_6");
  EXPECT_FLOAT_EQ(backend->volume(0), OtherSetting::Instance().BgmVolume);
  EXPECT_FLOAT_EQ(backend->volume(1), OtherSetting::Instance().SoundVolume);
  // The log is in order of starting, so its front is the music, requested before both sounds.
  auto plays = AudioSystem::plays();
  ASSERT_FALSE(plays.empty());
  EXPECT_TRUE(plays.front().loop);
}

TEST_F(MusicManagerTest, MuteRefusesLaterCallsAndLetsThePlayingClipRun) {
  Make();
  Runtime::Tick(0.02);
  MusicManager::PlayMusic(Music::WorldTheme);
  // Written after the world theme has started: the flag is checked when a play is requested and
  // does not stop a clip already sounding.
  Write(keys::MusicMute, 1);
  Write(keys::SoundMute, 1);
  MusicManager::PlayMusic(Music::BossRealmTheme);  // entering a realm while muted keeps the world music
  MusicManager::PlaySound(Sound::ButtonClick);
  Runtime::Tick(0.02);
  EXPECT_EQ(AudioSystem::NowPlaying(AudioSystem::kMusicPlayer), "music_1");
  EXPECT_EQ(AudioSystem::NowPlaying(AudioSystem::kSoundPlayer), "");
  Write(keys::MusicMute, 0);
  MusicManager::PlayMusic(Music::BossRealmTheme);
  EXPECT_EQ(AudioSystem::NowPlaying(AudioSystem::kMusicPlayer), "music_3");
}

TEST_F(MusicManagerTest, MutedAtStartSilencesThePlayersUntilThenextPlay) {
  // Set before the manager exists, so its start already finds the music muted; the sound player
  // keeps its own volume.
  Write(keys::MusicMute, 1);
  Make();
  Runtime::Tick(0.02);
  EXPECT_FLOAT_EQ(MusicManager::Instance()->audioSource[0]->volume(), 0);
  EXPECT_FLOAT_EQ(MusicManager::Instance()->audioSource[1]->volume(), OtherSetting::Instance().SoundVolume);
  Write(keys::MusicMute, 0);  // unmuting alone does not bring the volume back
  EXPECT_FLOAT_EQ(MusicManager::Instance()->audioSource[0]->volume(), 0);
  MusicManager::PlayMusic(Music::MenuTheme);
  EXPECT_FLOAT_EQ(MusicManager::Instance()->audioSource[0]->volume(), OtherSetting::Instance().BgmVolume);
}

TEST_F(MusicManagerTest, SecondManagerRemovesItselfAndTheFirstKeepsPlaying) {
  MusicManager* first = Make();
  Runtime::Tick(0.02);
  MusicManager::PlayMusic(Music::MenuTheme);
  MusicManager* second = Make("other_");
  // The handle turns false once the object is destroyed, whereas the raw pointer must not be used
  // after the next tick.
  Handle<GameObject> secondObject = second->gameObject();
  EXPECT_EQ(MusicManager::Instance(), first);
  Runtime::Tick(0.02);
  EXPECT_FALSE(secondObject);
  EXPECT_EQ(MusicManager::Instance(), first);
  // A name without "other_" shows that the clip came from the first manager's list.
  EXPECT_EQ(AudioSystem::NowPlaying(AudioSystem::kMusicPlayer), "music_0");
  MusicManager::PlaySound(Sound::EatChomp);
  EXPECT_EQ(AudioSystem::NowPlaying(AudioSystem::kSoundPlayer), "sound_4");
}

TEST_F(MusicManagerTest, MissingManagerPlayerOrClipDoesNothing) {
  MusicManager::PlayMusic(Music::MenuTheme);  // no manager yet
  MusicManager* m = Make();
  m->sounds[5] = nullptr;  // an unused slot
  Runtime::Tick(0.02);
  MusicManager::PlaySound(Sound(5));
  // Make fills slots 0 to 29, so 99 and -1 fall outside the list on either side, while slot 5 is
  // inside it but null.
  MusicManager::PlaySound(Sound(99));
  MusicManager::PlaySound(Sound(-1));
  MusicManager::PlayMusic(Music::MenuTheme, 7);
  EXPECT_TRUE(SoundPlays().empty());
  EXPECT_EQ(AudioSystem::NowPlaying(AudioSystem::kMusicPlayer), "");
}

TEST_F(MusicManagerTest, SurvivesSceneLoadsAndBindsTheContentClips) {
  AudioClips clips;
  clips.LoadFile(Content::Dir() / "audio" / "music.json");
  clips.LoadFile(Content::Dir() / "audio" / "sounds.json");
  auto* m = GameObject::Create("MusicManager")->AddComponent<MusicManager>();
  m->BindClips(clips);
  EXPECT_EQ(m->gameObject()->scene(), -1);
  ASSERT_EQ(m->bgMusics.size(), 6u);
  for (Music slot : kMusicSlots) EXPECT_TRUE(m->bgMusics[size_t(slot)]) << int(slot);
  // Every named sound has its clip; the slots no name holds have none, so no
  // clip is made that nothing plays.
  for (size_t slot = 0; slot < m->sounds.size(); ++slot) {
    // Compared both ways: a named slot without a clip fails, and so does a clip in a slot no name
    // holds.
    const bool named = std::find(std::begin(kSoundSlots), std::end(kSoundSlots), Sound(slot)) != std::end(kSoundSlots);
    EXPECT_EQ(bool(m->sounds[slot]), named) << "sound_" << slot;
  }
}

TEST_F(MusicManagerTest, ASlotWithStrainsPlaysThemInAShuffledTurnNeverOneTwiceInARow) {
  MusicManager* m = Make();
  // One list per music slot; those left empty fall back to looping their single clip, which the
  // end of this test checks with slot 3.
  m->musicStrains.assign(6, {});
  m->musicStrains[1] = {m->bgMusics[1], Clip("music_1.b"), Clip("music_1.c"), Clip("music_1.d")};
  Runtime::Tick(0.02);
  MusicManager::PlayMusic(Music::WorldTheme);
  std::vector<std::string> heard;  // every start on the music player, in order
  for (int f = 0; f < 4000; ++f) {  // 400 s of 10 s strains
    Runtime::Tick(0.1);
    ASSERT_FALSE(AudioSystem::NowPlaying(AudioSystem::kMusicPlayer).empty()) << "silence between strains at " << f;
    // Emptied every frame so that each start is counted once; the first pass also picks up the
    // start made by PlayMusic above.
    for (const AudioPlay& p : AudioSystem::TakePlays())
      if (p.player == AudioSystem::kMusicPlayer) heard.push_back(p.clip);
  }
  // 400 s of 10 s strains is about 40 starts; 35 leaves room for changes that land a frame late.
  // An even share would be 10 for each of the four strains, so at least 5 is a loose bound.
  ASSERT_GE(heard.size(), 35u);
  EXPECT_EQ(heard.front(), "music_1") << "the slot's own strain opens";
  for (size_t i = 1; i < heard.size(); ++i) EXPECT_NE(heard[i], heard[i - 1]) << "the same strain twice in a row at " << i;
  for (const char* s : {"music_1", "music_1.b", "music_1.c", "music_1.d"})
    EXPECT_GE(std::count(heard.begin(), heard.end(), s), 5) << s;
  // Paused (the menu's pause), the strain waits instead of moving on.
  const std::string held = AudioSystem::NowPlaying(AudioSystem::kMusicPlayer);
  m->audioSource[0]->Pause();
  // 60 ticks of 0.4 s make 24 s, more than two strains long, so a pause mistaken for the end of a
  // clip would show up as a different name.
  for (int f = 0; f < 60; ++f) Runtime::Tick(0.4);
  m->audioSource[0]->UnPause();
  Runtime::Tick(0.02);
  EXPECT_EQ(AudioSystem::NowPlaying(AudioSystem::kMusicPlayer), held);
  // Another slot without strains loops its one clip.
  MusicManager::PlayMusic(Music::BossRealmTheme);
  for (int f = 0; f < 60; ++f) Runtime::Tick(0.4);
  EXPECT_EQ(AudioSystem::NowPlaying(AudioSystem::kMusicPlayer), "music_3");
}

TEST_F(MusicManagerTest, TheWorldThemeHasStrainsForMinutesOfPlay) {
  AudioClips clips;
  clips.LoadFile(Content::Dir() / "audio" / "music.json");
  auto* m = GameObject::Create("MusicManager")->AddComponent<MusicManager>();
  m->BindClips(clips);
  ASSERT_EQ(m->musicStrains.size(), 6u);
  // Compares pointers, so the opening strain has to be the very clip object in the slot, not just
  // one of the same name.
  EXPECT_EQ(m->musicStrains[1].front(), m->bgMusics[1]);
  EXPECT_GE(m->musicStrains[1].size(), 6u) << "a minute of world music before any strain must come back";
}
