/*
 * Checks music and sound playback against a backend that makes no noise but records volumes and
 * plays. The fixture installs a fresh backend and preference store, and Make fills a manager with
 * named clips, so a test can tell from a clip's name what is sounding and which manager supplied
 * it. The static play calls go through the one live manager, which reads the mute preferences at
 * each call. Player 0 carries the music and player 1 all sounds.
 */
#include <gtest/gtest.h>

#include "engine/assets/Content.h"
#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/prefs/Prefs.h"
#include "game/data/OtherSetting.h"
#include "game/data/PrefKeys.h"
#include "game/hud/MusicManager.h"

using namespace yishou;

namespace {
AudioClipPtr Clip(const std::string& name) {
  auto c = std::make_shared<AudioClip>(SilentClip(name));
  c->samples.assign(22050 * 10, 0);  // 10 s, long enough to be still sounding
  return c;
}

class MusicManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Runtime::Reset();
    AudioSystem::Install(std::make_unique<NullAudioBackend>());
    PlayerPrefs::Install(std::make_unique<MemoryPrefsStore>());
    // The audio system owns the backend; this pointer only borrows it to read the volumes and is
    // renewed for each test.
    backend = dynamic_cast<NullAudioBackend*>(&AudioSystem::backend());
  }
  void TearDown() override { Runtime::Reset(); }

  MusicManager* Make(const std::string& prefix = "") {
    auto* m = GameObject::Create("MusicManager")->AddComponent<MusicManager>();
    // The clips are added before the first tick, so the manager already has them when it starts.
    // The prefix gives a second manager clips that can be told apart.
    for (int i = 0; i < 6; ++i) m->bgMusics.push_back(Clip(prefix + "music_" + std::to_string(i)));
    for (int i = 0; i < 30; ++i) m->sounds.push_back(Clip(prefix + "sound_" + std::to_string(i)));
    return m;
  }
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
  MusicManager::PlayMusic(1, 0, 1, true);
  // The arguments used here are clip slot, player, a third value and looping. Both sounds go to
  // player 1, where the later call replaces the earlier one.
  MusicManager::PlaySound(3, 1, 1, false);
  MusicManager::PlaySound(6, 1, 1, false);  // same frame: cuts the first off
  Runtime::Tick(0.02);
  EXPECT_EQ(AudioSystem::NowPlaying(AudioSystem::kMusicPlayer), "music_1");
  EXPECT_EQ(AudioSystem::NowPlaying(AudioSystem::kSoundPlayer), "sound_6");
  EXPECT_FLOAT_EQ(backend->volume(0), OtherSetting::Instance().BgmVolume);
  EXPECT_FLOAT_EQ(backend->volume(1), OtherSetting::Instance().SoundVolume);
  auto plays = AudioSystem::plays();
  ASSERT_FALSE(plays.empty());
  EXPECT_TRUE(plays.front().loop);
}

TEST_F(MusicManagerTest, MuteRefusesLaterCallsAndLetsThePlayingClipRun) {
  Make();
  Runtime::Tick(0.02);
  MusicManager::PlayMusic(1);
  // Muting is only a stored flag: it stops new plays from starting but leaves the running clip
  // alone, so music_1 goes on. After unmuting, the refused call is not made up for and has to be
  // repeated.
  Write(keys::MusicMute, 1);
  Write(keys::SoundMute, 1);
  MusicManager::PlayMusic(3);  // entering a realm while muted keeps the world music
  MusicManager::PlaySound(12);
  Runtime::Tick(0.02);
  EXPECT_EQ(AudioSystem::NowPlaying(AudioSystem::kMusicPlayer), "music_1");
  EXPECT_EQ(AudioSystem::NowPlaying(AudioSystem::kSoundPlayer), "");
  Write(keys::MusicMute, 0);
  MusicManager::PlayMusic(3);
  EXPECT_EQ(AudioSystem::NowPlaying(AudioSystem::kMusicPlayer), "music_3");
}

TEST_F(MusicManagerTest, MutedAtStartSilencesThePlayersUntilThenextPlay) {
  Write(keys::MusicMute, 1);
  Make();
  Runtime::Tick(0.02);
  // A mute found at startup sets only the music player's volume to zero; the sound player has its
  // own flag.
  EXPECT_FLOAT_EQ(MusicManager::Instance()->audioSource[0]->volume(), 0);
  EXPECT_FLOAT_EQ(MusicManager::Instance()->audioSource[1]->volume(), OtherSetting::Instance().SoundVolume);
  Write(keys::MusicMute, 0);  // unmuting alone does not bring the volume back
  EXPECT_FLOAT_EQ(MusicManager::Instance()->audioSource[0]->volume(), 0);
  // The volume is set again as part of playing, so the next accepted call is what makes the player
  // audible.
  MusicManager::PlayMusic(0);
  EXPECT_FLOAT_EQ(MusicManager::Instance()->audioSource[0]->volume(), OtherSetting::Instance().BgmVolume);
}

TEST_F(MusicManagerTest, SecondManagerRemovesItselfAndTheFirstKeepsPlaying) {
  MusicManager* first = Make();
  Runtime::Tick(0.02);
  MusicManager::PlayMusic(0);
  MusicManager* second = Make("other_");
  Handle<GameObject> secondObject = second->gameObject();
  // The first manager stays in charge even before the second is gone, so calls made in that same
  // frame still reach it.
  EXPECT_EQ(MusicManager::Instance(), first);
  Runtime::Tick(0.02);
  EXPECT_FALSE(secondObject);
  EXPECT_EQ(MusicManager::Instance(), first);
  EXPECT_EQ(AudioSystem::NowPlaying(AudioSystem::kMusicPlayer), "music_0");
  // Had the second manager taken over, the name would be other_sound_4.
  MusicManager::PlaySound(4);
  EXPECT_EQ(AudioSystem::NowPlaying(AudioSystem::kSoundPlayer), "sound_4");
}

TEST_F(MusicManagerTest, MissingManagerPlayerOrClipDoesNothing) {
  MusicManager::PlayMusic(0);  // no manager yet
  MusicManager* m = Make();
  m->sounds[5] = nullptr;  // an unused slot
  Runtime::Tick(0.02);
  MusicManager::PlaySound(5);
  // With 30 sounds, 99 lies past the end and -1 before the start; the last call names a player
  // that does not exist. Each must be ignored without touching what is playing.
  MusicManager::PlaySound(99);
  MusicManager::PlaySound(-1);
  MusicManager::PlayMusic(0, 7);
  EXPECT_TRUE(SoundPlays().empty());
  EXPECT_EQ(AudioSystem::NowPlaying(AudioSystem::kMusicPlayer), "");
}

TEST_F(MusicManagerTest, SurvivesSceneLoadsAndBindsTheContentClips) {
  AudioClips clips;
  clips.LoadFile(Content::Dir() / "audio" / "music.json");
  clips.LoadFile(Content::Dir() / "audio" / "sounds.json");
  auto* m = GameObject::Create("MusicManager")->AddComponent<MusicManager>();
  m->BindClips(clips);
  // Scene -1 means the object belongs to no loaded scene, so loading another one does not destroy
  // it. It holds as soon as the component is added, before any tick.
  EXPECT_EQ(m->gameObject()->scene(), -1);
  ASSERT_EQ(m->bgMusics.size(), 6u);
  for (int slot : {0, 1, 2, 3, 4, 5}) EXPECT_TRUE(m->bgMusics[slot]) << slot;
  for (int slot = 0; slot < 30; ++slot) {
    // These four slots may stay empty, so they are not checked; the other 26 must each have found
    // a clip in the content files.
    bool unused = slot == 5 || slot == 8 || slot == 10 || slot == 21;
    if (!unused) {
      EXPECT_TRUE(m->sounds[slot]) << slot;
    }
  }
}
