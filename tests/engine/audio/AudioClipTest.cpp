// Clip recipes: every content recipe builds, synthesis is deterministic, and
// bad recipes give a message naming file, entry and field plus a silent clip.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/audio/AudioClip.h"

namespace yishou {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Checks the path from JSON recipes to 16-bit samples, on the real content folder and on small
// recipes written for one rule each. AudioClips loads a folder or file and collects problems as
// strings, while SynthesizeClip renders a single recipe directly. The content folder comes from
// YISHOU_CONTENT when that is set, otherwise from the source tree. The last test switches the
// static synthesis mode that all AudioClips share, and must put it back.
fs::path ContentAudio() {
  const char* c = std::getenv("YISHOU_CONTENT");
  return fs::path(c ? c : YISHOU_SOURCE_DIR "/content") / "audio";
}

// Root mean square as a fraction of full scale: a clip holding a steady 16384 gives 0.5. An empty
// clip counts as 0, which avoids dividing by zero.
double Rms(const AudioClip& c) {
  double sum = 0;
  for (int16_t s : c.samples) sum += double(s) * s;
  return c.samples.empty() ? 0 : std::sqrt(sum / double(c.samples.size())) / 32768.0;
}

// A folder that lives as long as the object, so it is removed even when an ASSERT leaves the test
// early. The process id separates parallel runs, which matters because an unseeded rand() repeats
// its sequence in each process; the random part separates folders within one run.
struct TempDir {
  fs::path path = fs::temp_directory_path() / ("yishou-audio-" + std::to_string(::getpid()) + "-" +
                                               std::to_string(std::rand()));
  TempDir() { fs::create_directories(path); }
  ~TempDir() { fs::remove_all(path); }
  void Write(const std::string& name, const std::string& text) const { std::ofstream(path / name) << text; }
};

TEST(AudioContent, EveryRecipeBuildsANonSilentClipOfItsLength) {
  const AudioClips clips = AudioClips::Load(ContentAudio());
  // The streamed front() is evaluated only when the expectation fails, which is when the list has
  // an entry to show.
  EXPECT_TRUE(clips.errors().empty()) << clips.errors().front();

  // The slots the game plays: music 0-5 on player 0, and the sound slots.
  for (int slot = 0; slot <= 5; ++slot) EXPECT_TRUE(clips.Has("music_" + std::to_string(slot))) << slot;
  // Slots 5, 8, 10 and 21 are not in the list, so content may lack them without failing here.
  for (int slot : {0, 1, 2, 3, 4, 6, 7, 9, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 22, 23, 24, 25, 26, 27, 28, 29})
    EXPECT_TRUE(clips.Has("sound_" + std::to_string(slot))) << slot;

  // Counts the entries over all files, to compare with the number of clips at the end: a dropped
  // entry would leave the two unequal.
  size_t walked = 0;
  for (const auto& entry : fs::directory_iterator(ContentAudio())) {
    const json doc = json::parse(std::ifstream(entry.path()));
    for (auto it = doc["clips"].begin(); it != doc["clips"].end(); ++it, ++walked) {
      SCOPED_TRACE(it.key());
      AudioClipPtr clip = clips.Get(it.key());
      ASSERT_TRUE(clip);
      const float length = it.value()["length"].get<float>();
      // The frame count is rounded to the nearest whole frame, not cut off, and the same float
      // arithmetic is used here so that the two agree exactly.
      EXPECT_EQ(clip->frames(), size_t(std::lround(length * float(clip->sampleRate))));
      EXPECT_GT(Rms(*clip), 0.01);
      // rfind with position 0 can match only at the start, so this is a starts-with test. Music
      // clips alone have a length range to keep, 8 to 20 seconds.
      if (it.key().rfind("music_", 0) == 0) {
        EXPECT_GE(clip->length(), 8.f);
        EXPECT_LE(clip->length(), 20.f);
      }
    }
  }
  EXPECT_EQ(walked, clips.size());
}

TEST(AudioContent, SynthesisIsDeterministic) {
  const AudioClips a = AudioClips::Load(ContentAudio());
  const AudioClips b = AudioClips::Load(ContentAudio());
  ASSERT_EQ(a.size(), b.size());
  for (const auto& [name, clip] : a.all()) {
    EXPECT_EQ(clip->samples, b.Get(name)->samples) << name;
    EXPECT_NE(clip->serial, b.Get(name)->serial);  // distinct clips for the back end caches
  }
  // Noise is seeded per clip name, so two entries of the same recipe differ.
  const json noise = json::parse(R"({"length":0.1,"layers":[{"type":"noise"}]})");
  EXPECT_EQ(SynthesizeClip(noise, "x", "f", nullptr).samples, SynthesizeClip(noise, "x", "f", nullptr).samples);
  EXPECT_NE(SynthesizeClip(noise, "x", "f", nullptr).samples, SynthesizeClip(noise, "y", "f", nullptr).samples);
}

TEST(AudioRecipe, FormatAndLayersShapeTheSamples) {
  std::vector<std::string> errors;
  // Half a second at 44100 Hz is 22050 frames, and two channels make that 44100 samples.
  const AudioClip stereo = SynthesizeClip(json::parse(R"({"length":0.5,"sampleRate":44100,"channels":2,
      "layers":[{"type":"tone","wave":"sine","freq":440,"pan":-1}]})"), "s", "f", &errors);
  ASSERT_TRUE(errors.empty());
  EXPECT_EQ(stereo.frames(), 22050u);
  EXPECT_EQ(stereo.samples.size(), 44100u);
  int16_t right = 0;
  // Samples are interleaved with the left channel first, so the odd indexes are the right one. The
  // template argument is spelled out because std::abs returns int and std::max needs both
  // arguments to have one type.
  for (size_t i = 1; i < stereo.samples.size(); i += 2) right = std::max<int16_t>(right, std::abs(stereo.samples[i]));
  EXPECT_LT(right, 5);  // hard left pan

  // A layer that starts late leaves silence before it; loud layers are pulled under full scale.
  const AudioClip late = SynthesizeClip(json::parse(R"({"length":1,"layers":[
      {"type":"tone","wave":"square","freq":200,"start":0.5,"gain":3},
      {"type":"tone","wave":"square","freq":200,"start":0.5,"gain":3}]})"), "l", "f", &errors);
  ASSERT_TRUE(errors.empty());
  // 11025 samples are the half second before the layers start, at 22050 samples per second.
  for (size_t i = 0; i < 11025; ++i) ASSERT_EQ(late.samples[i], 0) << i;
  int peak = 0;
  // Widened to int before abs, so that a sample of -32768 counts as 32768 and fails the upper
  // bound instead of wrapping. The lower bound makes sure that limiting the two loud layers does
  // not leave them quiet.
  for (int16_t s : late.samples) peak = std::max(peak, std::abs(int(s)));
  EXPECT_GT(peak, 30000);
  EXPECT_LE(peak, 32767);

  // A repeating melody fills its layer; a non-repeating one stops after its notes.
  const AudioClip once = SynthesizeClip(json::parse(R"({"length":2,"layers":[
      {"type":"melody","wave":"triangle","tempo":120,"notes":["A4:1"]}]})"), "m", "f", &errors);
  ASSERT_TRUE(errors.empty());
  // At tempo 120 a beat lasts 0.5 s, so the single one-beat note ends after 11025 samples; the 10
  // extra leave room for rounding at its edge.
  EXPECT_TRUE(std::all_of(once.samples.begin() + 11025 + 10, once.samples.end(), [](int16_t s) { return s == 0; }));
  const AudioClip looped = SynthesizeClip(json::parse(R"({"length":2,"layers":[
      {"type":"melody","wave":"triangle","tempo":120,"repeat":true,"notes":["A4:1"]}]})"), "m", "f", &errors);
  // The last 5000 of 44100 samples lie within the fourth playing of the half-second note, so sound
  // there means the melody was repeated up to the end.
  EXPECT_FALSE(std::all_of(looped.samples.end() - 5000, looped.samples.end(), [](int16_t s) { return s == 0; }));
}

TEST(AudioRecipe, BadRecipesNameFileEntryAndFieldAndGiveASilentClip) {
  struct Case { const char* entry; const char* recipe; const char* field; };
  // Each recipe breaks one rule, and the last column is the path the message must give. Indexes
  // count from zero: in badNote the first note is valid and the second is not, so the path ends in
  // notes[1]. An unknown key such as freqEnt is an error too, and a recipe that is no object has
  // no field to name, hence "(recipe)".
  const Case cases[] = {
      {"negative", R"({"length":-1,"layers":[{"type":"tone","wave":"sine","freq":440}]})", "length"},
      {"noLength", R"({"layers":[{"type":"tone","wave":"sine","freq":440}]})", "length"},
      {"badWave", R"({"length":1,"layers":[{"type":"tone","wave":"sinus","freq":440}]})", "layers[0].wave"},
      {"noNotes", R"({"length":1,"layers":[{"type":"melody","wave":"sine"}]})", "layers[0].notes"},
      {"badNote", R"({"length":1,"layers":[{"type":"melody","wave":"sine","notes":["C4:1","H9:1"]}]})",
       "layers[0].notes[1]"},
      {"badBeats", R"({"length":1,"layers":[{"type":"melody","wave":"sine","notes":["C4:-2"]}]})",
       "layers[0].notes[0]"},
      {"typo", R"({"length":1,"layers":[{"type":"tone","wave":"sine","freq":440,"freqEnt":880}]})",
       "layers[0].freqEnt"},
      {"badType", R"({"length":1,"layers":[{"type":"chord"}]})", "layers[0].type"},
      {"noLayers", R"({"length":1})", "layers"},
      {"badEnvelope", R"({"length":1,"layers":[{"type":"noise","envelope":{"sustain":2}}]})",
       "layers[0].envelope.sustain"},
      {"badRate", R"({"length":1,"sampleRate":8000,"layers":[{"type":"noise"}]})", "sampleRate"},
      {"notAnObject", R"(12)", "(recipe)"},
  };
  TempDir dir;
  json doc;
  // All cases share one file with a good recipe, which shows that a bad entry does not stop its
  // neighbours from loading.
  for (const Case& c : cases) doc["clips"][c.entry] = json::parse(c.recipe);
  doc["clips"]["good"] = json::parse(R"({"length":0.2,"layers":[{"type":"tone","wave":"saw","freq":220}]})");
  dir.Write("bad.json", doc.dump());
  dir.Write("broken.json", "{ \"clips\": { ");  // not JSON at all

  const AudioClips clips = AudioClips::Load(dir.path);
  const std::string file = (dir.path / "bad.json").string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    const std::string prefix = file + ": " + c.entry + ": " + c.field + ": ";
    EXPECT_TRUE(std::any_of(clips.errors().begin(), clips.errors().end(),
                            [&](const std::string& e) { return e.rfind(prefix, 0) == 0; }))
        << "no message starting with " << prefix;
    AudioClipPtr clip = clips.Get(c.entry);
    ASSERT_TRUE(clip);
    EXPECT_TRUE(clip->IsSilent());
    // A failed recipe still yields a clip with frames, at most 0.2 s long even where the recipe
    // asked for a full second, so callers get something playable instead of null.
    EXPECT_GT(clip->frames(), 0u);
    EXPECT_LE(clip->length(), 0.2f);
  }
  ASSERT_TRUE(clips.Get("good"));
  EXPECT_FALSE(clips.Get("good")->IsSilent());
  EXPECT_TRUE(std::any_of(clips.errors().begin(), clips.errors().end(), [&](const std::string& e) {
    return e.rfind((dir.path / "broken.json").string() + ": not valid JSON", 0) == 0;
  }));
  // Failed entries count as clips, plus one for the good recipe; the file that is not JSON adds
  // none.
  EXPECT_EQ(clips.size(), std::size(cases) + 1);

  // A missing folder is one error, not a crash.
  EXPECT_EQ(AudioClips::Load(dir.path / "absent").errors().size(), 1u);
}

// Deferred clips: length and problems known at load, the samples the same
// as built at load, whether the first player or the worker renders them.
TEST(AudioDeferred, DeferredClipsMatchClipsBuiltAtLoad) {
  TempDir dir;
  dir.Write("a.json", R"({"clips": {
    "tone": {"length": 0.4, "layers": [{"type": "tone", "wave": "saw", "freq": 330}]},
    "hiss": {"length": 0.3, "channels": 2, "layers": [{"type": "noise", "pan": 0.5}]},
    "bad": {"length": -1, "layers": []}}})");
  // The mode is static and would leak into later tests. A destructor resets it because ASSERT_TRUE
  // below returns from the test at once.
  struct Restore { ~Restore() { AudioClips::synthesis = ClipSynthesis::AtLoad; } } restore;
  // The reference set is loaded before the loop changes the mode.
  AudioClips eager;
  eager.LoadFile(dir.path / "a.json");
  // Nothing waits for the worker in Background mode, so Pcm() has to return the complete samples
  // whether or not the worker has reached the clip.
  for (ClipSynthesis mode : {ClipSynthesis::OnFirstUse, ClipSynthesis::Background}) {
    AudioClips::synthesis = mode;
    AudioClips lazy;
    lazy.LoadFile(dir.path / "a.json");
    EXPECT_EQ(lazy.errors(), eager.errors());
    for (const char* name : {"tone", "hiss", "bad"}) {
      AudioClipPtr a = eager.Get(name), b = lazy.Get(name);
      ASSERT_TRUE(a && b) << name;
      // Frames and length are compared before Pcm() is called, since they must be right without
      // the samples having been asked for.
      EXPECT_EQ(b->frames(), a->frames()) << name;
      EXPECT_FLOAT_EQ(b->length(), a->length()) << name;
      EXPECT_EQ(b->Pcm(), a->samples) << name;
    }
    EXPECT_TRUE(lazy.Get("bad")->IsSilent());
  }
}

}  // namespace
}  // namespace yishou
