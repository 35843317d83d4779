// Audio sources over the null back end: the play log, loop and stop, the two
// named players, volume and mute, pause, own channels, and surviving a
// back-end replacement.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"

namespace yishou {
namespace {

// Drives AudioSource components through AudioSystem onto a back end that needs no sound device.
// Time moves only when a test ticks the Runtime, in steps of 0.05 s, so the end of a clip can be
// placed between two checks. Sources on player 0 or 1 share that player's channel, where a new
// clip replaces the last one, while sources with player -1 get channels of their own. Results are
// read from the source, from AudioSystem's play log and NowPlaying, and from the back end itself.
AudioClipPtr Tone(const std::string& name, float seconds) {
  const auto recipe = nlohmann::json{{"length", seconds},
                                     {"layers", {{{"type", "tone"}, {"wave", "sine"}, {"freq", 440}}}}};
  return std::make_shared<const AudioClip>(SynthesizeClip(recipe, name, "test", nullptr));
}

class AudioSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Runtime::Reset();
    // The raw pointer is taken before the move, because AudioSystem owns the back end afterwards.
    // It is good only until the next Install, so the replacement test must not use it.
    auto b = std::make_unique<NullAudioBackend>();
    backend = b.get();
    AudioSystem::Install(std::move(b));
  }
  void TearDown() override { Runtime::Reset(); }

  AudioSource* Source(int player = -1, AudioClipPtr clip = nullptr, bool loop = false) {
    auto* s = GameObject::Create("Audio")->AddComponent<AudioSource>();
    s->SetPlayer(player);
    s->SetClip(std::move(clip));
    s->SetLoop(loop);
    return s;
  }
  static void Advance(double seconds) {
    // Rounded because the division can land just under a whole number: 0.3 / 0.05 may give
    // 5.999..., which a plain cast would turn into 5 ticks instead of 6.
    for (int i = 0; i < int(std::lround(seconds / 0.05)); ++i) Runtime::Tick(0.05);
  }

  NullAudioBackend* backend = nullptr;
  // The names are what the play log and NowPlaying report. Half a second is ten ticks, and the
  // music lasts twenty.
  AudioClipPtr music = Tone("music_1", 1.0f), a = Tone("sound_3", 0.5f), b = Tone("sound_12", 0.5f);
};

TEST_F(AudioSourceTest, PlaysAreLoggedWithClipPlayerAndTimeUntilTaken) {
  AudioSource* m = Source(AudioSystem::kMusicPlayer, music, true);
  AudioSource* s = Source(AudioSystem::kSoundPlayer, a);
  m->Play();
  Advance(0.3);
  s->Play();
  const std::vector<AudioPlay> plays = AudioSystem::TakePlays();
  ASSERT_EQ(plays.size(), 2u);
  EXPECT_EQ(plays[0].clip, "music_1");
  EXPECT_EQ(plays[0].player, 0);
  EXPECT_TRUE(plays[0].loop);
  EXPECT_DOUBLE_EQ(plays[0].time, 0.0);
  EXPECT_EQ(plays[1].clip, "sound_3");
  EXPECT_EQ(plays[1].player, 1);
  // Six steps of 0.05 need not add up to exactly 0.3, hence the tolerance.
  EXPECT_NEAR(plays[1].time, 0.3, 1e-6);
  // TakePlays empties the log, but what is playing goes on, as the NowPlaying checks show.
  EXPECT_TRUE(AudioSystem::TakePlays().empty());
  EXPECT_EQ(AudioSystem::NowPlaying(AudioSystem::kMusicPlayer), "music_1");
  EXPECT_EQ(AudioSystem::NowPlaying(AudioSystem::kSoundPlayer), "sound_3");

  // No clip, or a disabled source: nothing plays and nothing is logged.
  Source(AudioSystem::kSoundPlayer)->Play();
  s->SetEnabled(false);
  s->Play();
  EXPECT_TRUE(AudioSystem::TakePlays().empty());
}

TEST_F(AudioSourceTest, OneShotClipsEndAfterTheirLengthLoopsKeepGoingStopEndsBoth) {
  AudioSource* m = Source(AudioSystem::kMusicPlayer, music, true);
  AudioSource* s = Source(AudioSystem::kSoundPlayer, a);
  m->Play();
  s->Play();
  // Nine ticks reach 0.45 s, just short of the 0.5 s clip; the two after that pass its end.
  Advance(0.45);
  EXPECT_TRUE(s->isPlaying());
  Advance(0.1);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(AudioSystem::NowPlaying(AudioSystem::kSoundPlayer), "");
  // Five times the length of the music, so only looping can keep it going.
  Advance(5);
  EXPECT_TRUE(m->isPlaying());
  s->Play();  // a finished source plays again from the start
  EXPECT_TRUE(s->isPlaying());
  m->Stop();
  s->Stop();
  EXPECT_FALSE(m->isPlaying());
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(AudioSystem::NowPlaying(AudioSystem::kMusicPlayer), "");
}

TEST_F(AudioSourceTest, ANewSoundOnThePlayerCutsTheLastOneOff) {
  AudioSource* first = Source(AudioSystem::kSoundPlayer, a);
  AudioSource* second = Source(AudioSystem::kSoundPlayer, b);
  first->Play();
  second->Play();  // same frame: only the second is heard
  EXPECT_EQ(AudioSystem::NowPlaying(AudioSystem::kSoundPlayer), "sound_12");
  EXPECT_FALSE(first->isPlaying());
  EXPECT_TRUE(second->isPlaying());
  first->Stop();  // not its clip any more: no effect
  EXPECT_TRUE(second->isPlaying());
  // A play that was cut off in the same frame stays in the log, so both are counted.
  EXPECT_EQ(AudioSystem::TakePlays().size(), 2u);
}

TEST_F(AudioSourceTest, ADuplicateOnTheMusicPlayerDyingLeavesTheMusicPlaying) {
  AudioSource* m = Source(AudioSystem::kMusicPlayer, music, true);
  m->Play();
  AudioSource* dup = Source(AudioSystem::kMusicPlayer, music, true);
  dup->SetVolume(0);  // never played: must not touch the channel
  Destroy(dup->gameObject());
  Advance(0.1);
  EXPECT_TRUE(m->isPlaying());
  EXPECT_FLOAT_EQ(backend->volume(AudioSystem::kMusicPlayer), 1.f);
}

TEST_F(AudioSourceTest, VolumeMuteAndPauseApplyToTheClipPlaying) {
  AudioSource* s = Source(AudioSystem::kSoundPlayer, a);
  s->SetVolume(0.5f);
  s->Play();
  EXPECT_FLOAT_EQ(backend->volume(1), 0.5f);
  s->SetVolume(0.7f);
  EXPECT_FLOAT_EQ(backend->volume(1), 0.7f);
  s->SetMute(true);
  EXPECT_FLOAT_EQ(backend->volume(1), 0.f);
  EXPECT_TRUE(s->isPlaying());  // muted is still playing
  // Unmuting brings back 0.7, so muting must not overwrite the volume that was set.
  s->SetMute(false);
  EXPECT_FLOAT_EQ(backend->volume(1), 0.7f);
  // Volume is capped at 1.
  s->SetVolume(3.f);
  EXPECT_FLOAT_EQ(s->volume(), 1.f);

  // 0.2 s are used before the pause and 2 s pass during it. After UnPause, 0.25 s more makes 0.45
  // of the 0.5 s clip, and another 0.1 s takes it past the end.
  Advance(0.2);
  s->Pause();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(AudioSystem::NowPlaying(1), "");
  Advance(2);  // paused time does not use up the clip
  s->UnPause();
  EXPECT_TRUE(s->isPlaying());
  Advance(0.25);
  EXPECT_TRUE(s->isPlaying());
  Advance(0.1);
  EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioSourceTest, OtherSourcesGetChannelsOfTheirOwnAndGiveThemBack) {
  AudioSource* x = Source(-1, a, true);
  AudioSource* y = Source(-1, b, true);
  x->Play();
  y->Play();
  EXPECT_TRUE(x->isPlaying());
  EXPECT_TRUE(y->isPlaying());
  const std::vector<AudioPlay> plays = AudioSystem::TakePlays();
  ASSERT_EQ(plays.size(), 2u);
  EXPECT_GE(plays[0].player, AudioSystem::kFirstFreeChannel);
  EXPECT_NE(plays[0].player, plays[1].player);

  // A one-shot takes a spare channel and leaves the source's own clip alone.
  x->PlayOneShot(b, 0.5f);
  EXPECT_TRUE(x->isPlaying());
  // plays() looks at the log without emptying it. TakePlays above cleared the first two plays, so
  // only the one-shot is left.
  ASSERT_EQ(AudioSystem::plays().size(), 1u);
  EXPECT_EQ(AudioSystem::plays()[0].clip, "sound_12");
  // The one-shot is logged under the channel of the source that asked for it, although it sounds
  // on another.
  EXPECT_EQ(AudioSystem::plays()[0].player, plays[0].player);

  x->SetEnabled(false);  // disabling stops it
  EXPECT_FALSE(x->isPlaying());
  const int freed = plays[1].player;
  Destroy(y->gameObject());
  Advance(0.05);
  EXPECT_FALSE(backend->IsPlaying(freed));  // a destroyed source falls silent
  AudioSource* z = Source(-1, a);
  z->Play();
  // The one-shot is still in the log, so the new play is the last entry, not the first. The
  // channel is the one the destroyed source had, not that of x, which is silent but still alive.
  EXPECT_EQ(AudioSystem::TakePlays().back().player, freed);  // and its channel is reused
}

TEST_F(AudioSourceTest, SourcesSurviveABackEndReplacementAndReset) {
  AudioSource* own = Source(-1, a, true);
  AudioSource* m = Source(AudioSystem::kMusicPlayer, music, true);
  own->Play();
  m->Play();
  // Both sources were playing on the old back end, and the new one starts with nothing playing.
  AudioSystem::Install(std::make_unique<NullAudioBackend>());
  EXPECT_FALSE(own->isPlaying());
  EXPECT_FALSE(m->isPlaying());
  own->Stop();  // stale channel: harmless
  own->Play();
  m->Play();
  EXPECT_TRUE(own->isPlaying());
  EXPECT_TRUE(m->isPlaying());
  // Four plays were made in this test, but only the two since the replacement are in the log.
  EXPECT_EQ(AudioSystem::TakePlays().size(), 2u);

  // own and m are gone after this and must not be used again.
  Runtime::Reset();  // destroys the sources; the system keeps working
  // Installing null leaves a working null back end in place, so plays still succeed.
  AudioSystem::Install(nullptr);
  AudioSource* fresh = Source(AudioSystem::kSoundPlayer, b);
  fresh->Play();
  EXPECT_TRUE(fresh->isPlaying());
  EXPECT_EQ(AudioSystem::backend().name(), "null");
}

}  // namespace
}  // namespace yishou
