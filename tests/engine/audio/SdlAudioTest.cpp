// The SDL2_mixer back end on SDL's dummy driver (real mixing, no sound), and
// the fallbacks when the device will not open: each logs exactly one line
// and leaves audio calls working.
#include <gtest/gtest.h>

#include <SDL.h>
#include <spdlog/sinks/ringbuffer_sink.h>

#include <cstdlib>
#include <optional>

#include <nlohmann/json.hpp>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

namespace yishou {
namespace {

// Plays synthesized clips through the audio system on SDL drivers picked by the SDL_AUDIODRIVER
// environment variable, and checks the installed back end's name, the log lines and the play
// state. Each test sets the variable before it calls OpenAudioDevice, whose outcome depends on it,
// and passes the result to AudioSystem::Install. The environment, the default logger's sinks and
// the installed back end are shared by the whole process, so the fixture undoes its changes to
// them after each test.
AudioClipPtr Tone(const std::string& name, float seconds) {
  const auto recipe = nlohmann::json{{"length", seconds}, {"sampleRate", 22050},
                                     {"layers", {{{"type", "tone"}, {"wave", "saw"}, {"freq", 220}}}}};
  return std::make_shared<const AudioClip>(SynthesizeClip(recipe, name, "test", nullptr));
}

class SdlAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Copied into a string because a later setenv may invalidate the pointer from getenv. An empty
    // optional means the variable was not set, and TearDown then unsets it instead of leaving an
    // empty value.
    if (const char* d = std::getenv("SDL_AUDIODRIVER")) savedDriver = d;
    Runtime::Reset();
    sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(64);
    // Attached after the reset, so the exact line counts in the tests leave out anything the reset
    // logs.
    spdlog::default_logger()->sinks().push_back(sink);
  }
  void TearDown() override {
    auto& sinks = spdlog::default_logger()->sinks();
    // The default logger outlives the fixture; without this, every test would leave one more sink
    // on it.
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
    Runtime::Reset();
    AudioSystem::Install(nullptr);  // closes the device
    if (savedDriver) setenv("SDL_AUDIODRIVER", savedDriver->c_str(), 1);
    else unsetenv("SDL_AUDIODRIVER");
  }
  std::vector<std::string> LogLines() const { return sink->last_formatted(); }

  // Plays a short clip and waits (real time) for the device to finish it.
  static bool PlaysAndFinishes() {
    auto* s = GameObject::Create("Audio")->AddComponent<AudioSource>();
    s->SetPlayer(AudioSystem::kSoundPlayer);
    s->SetClip(Tone("blip", 0.15f));
    s->Play();
    // Tells a clip that never started from one that has finished, since isPlaying() is false for
    // both.
    if (!s->isPlaying()) return false;
    // Polls every 10 ms for at most 3000 ms, twenty times the clip's 0.15 s. A clip still playing
    // after that makes the result false.
    for (int waited = 0; waited < 3000 && s->isPlaying(); waited += 10) SDL_Delay(10);
    return !s->isPlaying();
  }

  std::optional<std::string> savedDriver;
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink;
};

TEST_F(SdlAudioTest, TheDummyDriverMixesAndTimesClipsLikeADevice) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  // The counter may already be above zero from earlier tests, so the check compares against this
  // starting value.
  const int warnings = Log::warnings;
  AudioSystem::Install(OpenAudioDevice());
  EXPECT_EQ(AudioSystem::backend().name(), "sdl2_mixer:dummy");
  EXPECT_EQ(Log::warnings, warnings);
  EXPECT_TRUE(PlaysAndFinishes());

  auto* loop = GameObject::Create("Music")->AddComponent<AudioSource>();
  loop->SetPlayer(AudioSystem::kMusicPlayer);
  loop->SetClip(Tone("loop", 0.1f));
  loop->SetLoop(true);
  loop->Play();
  // Four lengths of the 0.1 s clip: without looping it would have ended long before the check.
  SDL_Delay(400);
  EXPECT_TRUE(loop->isPlaying());
  EXPECT_EQ(AudioSystem::NowPlaying(AudioSystem::kMusicPlayer), "loop");
  loop->Pause();
  EXPECT_FALSE(loop->isPlaying());
  loop->UnPause();
  EXPECT_TRUE(loop->isPlaying());
  loop->Stop();
  EXPECT_FALSE(loop->isPlaying());
}

TEST_F(SdlAudioTest, NoDeviceFallsBackToTheDummyDriverWithOneLogLine) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  AudioSystem::Install(OpenAudioDevice());
  const std::vector<std::string> lines = LogLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("no sound device"), std::string::npos) << lines[0];
  EXPECT_EQ(AudioSystem::backend().name(), "sdl2_mixer:dummy");
  EXPECT_TRUE(PlaysAndFinishes());

  // The override was for that attempt only: the environment rules again.
  AudioSystem::Install(nullptr);
  EXPECT_EQ(AudioSystem::backend().name(), "null");
  // With no hint set in code, SDL_GetHint falls back to the environment variable, so reading the
  // test's own value here shows that no override is left behind.
  EXPECT_EQ(SDL_GetHint(SDL_HINT_AUDIODRIVER), std::string("no-such-driver"));
}

TEST_F(SdlAudioTest, WhenTheFallbackFailsTooAudioIsSilentWithOneLogLine) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  AudioDeviceOptions options;
  // Neither name is an SDL driver, so the first attempt and the fallback both fail.
  options.fallbackDriver = "no-such-fallback";
  AudioSystem::Install(OpenAudioDevice(options));
  const std::vector<std::string> lines = LogLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("audio is off"), std::string::npos) << lines[0];
  EXPECT_EQ(AudioSystem::backend().name(), "null");
  Runtime::Tick(0.05);
  auto* s = GameObject::Create("Audio")->AddComponent<AudioSource>();
  s->SetClip(Tone("blip", 0.15f));
  s->Play();
  // Without a device the source still counts as playing right after Play, and the play is still
  // recorded for TakePlays.
  EXPECT_TRUE(s->isPlaying());
  EXPECT_EQ(AudioSystem::TakePlays().size(), 1u);
}

}  // namespace
}  // namespace yishou
