// Audio clips and the recipes they are synthesised from.
//
// Every sound of the game is built at start-up from JSON recipes in
// content/audio/*.json (no sound files ship). A file holds
//   { "clips": { "<clip name>": <recipe>, ... } }
// and a recipe is
//   { "about": "what it is", "length": seconds, "volume": 0..1,
//     "sampleRate": 22050|44100, "channels": 1|2, "layers": [layer, ...] }
// Layers are summed; each has "start", "length" (default: to the clip's
// end), "gain", "pan" (-1..1), "lowpass"/"highpass" (Hz, one-pole) and an
// "envelope" {attack, decay, sustain (level), release}:
//   {"type":"tone",  "wave":"sine|square|saw|triangle", "freq":Hz, "freqEnd":Hz, "duty":0..1}
//   {"type":"noise", "color":"white|pink", "seed":n}
//   {"type":"melody","wave":"sine|square|saw|triangle|noise", "tempo":bpm,
//    "notes":["C4:1", "E4+G4:0.5", "-:1"], "repeat":bool, "bend":semitones,
//    "transpose":semitones}      (note name or chord ':' beats; '-' is a rest;
//                                  the envelope applies to every note)
// Synthesis is deterministic: noise is seeded from the clip name and layer
// index unless "seed" is given, so the same recipe gives the same samples.
//
// Bad content never crashes: each problem is logged as
// "<file>: <entry>: <field>: <what is wrong>" and the entry becomes a short
// silent clip of the same name, so callers still find it.
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace yishou {

struct DeferredPcm;  // a checked recipe waiting to be rendered (Synth.cpp)

struct AudioClip {
  std::string name;
  int sampleRate = 22050;         // 22050 or 44100
  int channels = 1;               // 1 mono, 2 stereo (interleaved)
  std::vector<int16_t> samples;   // frames() * channels values; empty while deferred (read Pcm())
  uint64_t serial = 0;            // unique per built clip; back ends key their caches on it
  std::shared_ptr<DeferredPcm> deferred;  // set when synthesis waits for the first Pcm()

  // The samples, rendered now if the clip was deferred (thread-safe: a
  // second caller waits for the first).
  const std::vector<int16_t>& Pcm() const;
  size_t frames() const;
  float length() const { return sampleRate > 0 ? float(frames()) / float(sampleRate) : 0.f; }
  bool IsSilent() const;
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

// Builds one clip from a recipe. Problems are appended to `errors` (each
// naming `file`, `name` and the field) and give the silent fallback clip.
AudioClip SynthesizeClip(const nlohmann::json& recipe, const std::string& name,
                         const std::string& file, std::vector<std::string>* errors);
// The same checks now (problems give the silent clip at once), the samples
// on the first Pcm().
AudioClip DeferClip(const nlohmann::json& recipe, const std::string& name, const std::string& file,
                    std::vector<std::string>* errors);

// The silent stand-in for a clip whose recipe is bad (0.1 s, mono, 22.05 kHz).
AudioClip SilentClip(const std::string& name);

// When the samples of loaded clips are made. Synthesis is most of a cold
// start's work, and a null back end never reads a sample.
enum class ClipSynthesis {
  AtLoad,      // in LoadFile (tests that read `samples`)
  OnFirstUse,  // in the first Pcm() (a headless game: never)
  Background,  // on a worker thread, started by LoadFile; Pcm() waits for its clip only
};

class AudioClips {
 public:
  static inline ClipSynthesis synthesis = ClipSynthesis::AtLoad;

  // Builds every clip of every *.json in `dir` (files in name order). A file
  // that does not parse is logged and skipped; a duplicate name keeps the first.
  static AudioClips Load(const std::filesystem::path& dir);
  // One file's clips, added to this set.
  void LoadFile(const std::filesystem::path& file);

  AudioClipPtr Get(const std::string& name) const;  // null when unknown
  bool Has(const std::string& name) const { return clips_.count(name) != 0; }
  const std::map<std::string, AudioClipPtr>& all() const { return clips_; }
  size_t size() const { return clips_.size(); }
  // Every problem found while loading, in the logged wording.
  const std::vector<std::string>& errors() const { return errors_; }

 private:
  std::map<std::string, AudioClipPtr> clips_;
  std::vector<std::string> errors_;
};

}  // namespace yishou
