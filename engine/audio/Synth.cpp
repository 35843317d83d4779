// Recipe validation and synthesis (see AudioClip.h for the recipe format).
// Parsing first builds a plain description and collects every problem; only
// a recipe without problems is rendered, into float buffers that are summed,
// scaled by the clip volume, pulled back under full scale if they clip, and
// stored as 16-bit samples.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/audio/AudioClip.h"

namespace yishou {
namespace {

using nlohmann::json;
constexpr float kPi = 3.14159265358979f;
constexpr float kMaxLength = 30.f;  // seconds; longer is surely a typo and costs start-up time

// Starts at 1 so that a built clip never shares the default serial 0. It is atomic because clips
// may be built on several threads at once.
std::atomic<uint64_t> nextSerial{1};

enum class Wave { Sine, Square, Saw, Triangle, Noise };
enum class Kind { Tone, Noise, Melody };

struct Envelope { float attack = 0.005f, decay = 0, sustain = 1, release = 0.01f; };
struct Note { std::vector<float> freqs; float beats = 1; };  // no freqs = rest

// Some defaults are markers: length -1 means up to the clip's end, and a lowpass or highpass of 0
// switches that filter off.
struct Layer {
  Kind kind = Kind::Tone;
  Wave wave = Wave::Sine;
  float freq = 440, freqEnd = 0, duty = 0.5f;
  bool pink = false;
  float lowpass = 0, highpass = 0;
  float start = 0, length = -1, gain = 1, pan = 0;
  Envelope env;
  float tempo = 120, bend = 0;
  int transpose = 0;
  bool repeat = false;
  std::vector<Note> notes;
  uint32_t seed = 0;
};

struct Recipe {
  float length = 0, volume = 1;
  int sampleRate = 22050, channels = 1;
  std::vector<Layer> layers;
};

// Collects problems in the "<file>: <entry>: <field>: <what>" wording.
struct Checker {
  // The names are held by reference, so both strings must outlive the checker.
  const std::string& file;
  const std::string& entry;
  std::vector<std::string>* errors;
  bool ok = true;

  void Fail(const std::string& field, const std::string& what) {
    // The flag is set even when errors is null, so a bad recipe is rejected whether or not the
    // caller wants the messages.
    ok = false;
    if (errors) errors->push_back(file + ": " + entry + ": " + field + ": " + what);
  }
  void OnlyKeys(const json& obj, const std::string& where, std::initializer_list<const char*> keys) {
    for (auto it = obj.begin(); it != obj.end(); ++it) {
      bool known = false;
      for (const char* k : keys) known = known || it.key() == k;
      if (!known) Fail(where + it.key(), "unknown field");
    }
  }
  // A number in [lo, hi]; `def` when absent (nullopt def = required).
  float Number(const json& obj, const std::string& where, const char* key, std::optional<float> def,
               float lo, float hi) {
    const std::string field = where + key;
    auto it = obj.find(key);
    if (it == obj.end()) {
      if (!def) Fail(field, "missing");
      return def.value_or(lo);
    }
    if (!it->is_number()) { Fail(field, "must be a number"); return def.value_or(lo); }
    const float v = it->get<float>();
    if (!std::isfinite(v) || v < lo || v > hi) {
      Fail(field, (v < lo && lo == 0 ? std::string("must not be negative") : "out of range") + " (got " +
                      it->dump() + ", allowed " + Trim(lo) + ".." + Trim(hi) + ")");
      return def.value_or(lo);
    }
    return v;
  }
  static std::string Trim(float v) {
    std::string s = std::to_string(v);
    // Turns "0.500000" into "0.5" and "20.000000" into "20". Stopping at the point matters: the
    // zeros before it belong to the number, and 20 must not become 2.
    while (s.find('.') != std::string::npos && (s.back() == '0' || s.back() == '.')) {
      const bool dot = s.back() == '.';
      s.pop_back();
      if (dot) break;
    }
    return s;
  }
};

uint32_t Hash(const std::string& s, uint32_t salt) {
  uint32_t h = 2166136261u ^ salt;
  for (unsigned char c : s) { h ^= c; h *= 16777619u; }
  // Zero is replaced because the result seeds Rng, whose shifts and XORs would turn a zero state
  // into zero forever.
  return h ? h : 1;
}

// "C4", "F#3", "Bb5" -> Hz; nullopt when malformed.
std::optional<float> NoteFrequency(const std::string& n, int transpose) {
  // Semitones above C, indexed from the letter A. Octaves change at C, which is why A and B hold
  // the highest values.
  static const int base[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  if (n.size() < 2 || n[0] < 'A' || n[0] > 'G') return std::nullopt;
  int semitone = base[n[0] - 'A'];
  size_t i = 1;
  if (n[i] == '#') { ++semitone; ++i; } else if (n[i] == 'b') { --semitone; ++i; }
  // Exactly one octave digit, 0 to 8, must remain after the optional accidental; "C", "C#" and
  // "C44" are all refused here or above.
  if (i >= n.size() || i + 1 < n.size() || n[i] < '0' || n[i] > '8') return std::nullopt;
  // A4 gives 12 * 5 + 9 = 69, which is 440 Hz, and C4 gives 60, about 261.6 Hz. A flat may cross
  // the octave: Cb4 gives 59, the same as B3.
  const int midi = 12 * (n[i] - '0' + 1) + semitone + transpose;
  return 440.f * std::pow(2.f, float(midi - 69) / 12.f);
}

std::optional<Wave> ParseWave(const std::string& s, bool allowNoise) {
  if (s == "sine") return Wave::Sine;
  if (s == "square") return Wave::Square;
  if (s == "saw") return Wave::Saw;
  if (s == "triangle") return Wave::Triangle;
  if (allowNoise && s == "noise") return Wave::Noise;
  return std::nullopt;
}

Envelope ParseEnvelope(Checker& c, const json& obj, const std::string& where, Envelope def) {
  auto it = obj.find("envelope");
  if (it == obj.end()) return def;
  const std::string w = where + "envelope.";
  if (!it->is_object()) { c.Fail(where + "envelope", "must be an object"); return def; }
  c.OnlyKeys(*it, w, {"attack", "decay", "sustain", "release"});
  // Fields left out of a given envelope fall back one by one to def, the defaults for this kind of
  // layer, not to those of the Envelope struct.
  Envelope e;
  e.attack = c.Number(*it, w, "attack", def.attack, 0, kMaxLength);
  e.decay = c.Number(*it, w, "decay", def.decay, 0, kMaxLength);
  e.sustain = c.Number(*it, w, "sustain", def.sustain, 0, 1);
  e.release = c.Number(*it, w, "release", def.release, 0, kMaxLength);
  return e;
}

void ParseNotes(Checker& c, const json& obj, const std::string& where, Layer& l) {
  auto it = obj.find("notes");
  if (it == obj.end()) { c.Fail(where + "notes", "missing (a melody needs a list of notes)"); return; }
  if (!it->is_array() || it->empty()) { c.Fail(where + "notes", "must be a non-empty list such as [\"C4:1\", \"-:0.5\"]"); return; }
  for (size_t i = 0; i < it->size(); ++i) {
    const std::string field = where + "notes[" + std::to_string(i) + "]";
    const json& n = (*it)[i];
    if (!n.is_string()) { c.Fail(field, "must be text such as \"C4:1\""); continue; }
    const std::string s = n.get<std::string>();
    const size_t colon = s.find(':');
    Note note;
    // Without a colon substr takes the whole text, so "C4" is a note of one beat.
    std::string pitch = s.substr(0, colon);
    if (colon != std::string::npos) {
      const std::string beats = s.substr(colon + 1);
      char* end = nullptr;
      const float b = std::strtof(beats.c_str(), &end);
      // The end check refuses trailing text such as "1x", which strtof alone would read as 1.
      // Lengths must be positive because the melody loop moves forward by them.
      if (beats.empty() || *end != '\0' || !std::isfinite(b) || b <= 0 || b > 64) {
        c.Fail(field, "bad length '" + beats + "' (beats, greater than 0)");
        continue;
      }
      note.beats = b;
    }
    // A rest keeps an empty freqs list but is still stored, so its beats delay the notes after it.
    if (pitch != "-") {
      size_t from = 0;
      while (true) {
        const size_t plus = pitch.find('+', from);
        const std::string one = pitch.substr(from, plus == std::string::npos ? std::string::npos : plus - from);
        auto f = NoteFrequency(one, l.transpose);
        // This leaves the chord loop only. The incomplete note is still appended below, which does
        // no harm because the failure rejects the whole recipe.
        if (!f) { c.Fail(field, "unknown note '" + one + "' (write C4, F#3, Bb5 or - for a rest)"); break; }
        note.freqs.push_back(*f);
        if (plus == std::string::npos) break;
        from = plus + 1;
      }
    }
    l.notes.push_back(std::move(note));
  }
}

Layer ParseLayer(Checker& c, const json& obj, size_t index, const std::string& entry) {
  const std::string where = "layers[" + std::to_string(index) + "].";
  Layer l;
  // Salting with the index gives two otherwise equal noise layers different samples. Renaming a
  // clip or reordering its layers changes the noise unless a seed is given.
  l.seed = Hash(entry, uint32_t(index) * 2654435761u);
  if (!obj.is_object()) { c.Fail("layers[" + std::to_string(index) + "]", "must be an object"); return l; }
  const auto type = obj.find("type");
  const std::string t = type != obj.end() && type->is_string() ? type->get<std::string>() : "";
  if (t == "tone") l.kind = Kind::Tone;
  else if (t == "noise") l.kind = Kind::Noise;
  else if (t == "melody") l.kind = Kind::Melody;
  else {
    c.Fail(where + "type", type == obj.end() ? "missing (tone, noise or melody)"
                                             : "unknown type " + type->dump() + " (tone, noise or melody)");
    // Without a known type there is no list of allowed fields, so checking the rest would only
    // pile up misleading messages.
    return l;
  }
  switch (l.kind) {
    case Kind::Tone:
      c.OnlyKeys(obj, where, {"type", "wave", "freq", "freqEnd", "duty", "start", "length", "gain", "pan",
                              "lowpass", "highpass", "envelope"});
      break;
    case Kind::Noise:
      c.OnlyKeys(obj, where, {"type", "color", "seed", "start", "length", "gain", "pan", "lowpass", "highpass",
                              "envelope"});
      break;
    case Kind::Melody:
      c.OnlyKeys(obj, where, {"type", "wave", "tempo", "notes", "repeat", "bend", "transpose", "duty", "seed",
                              "start", "length", "gain", "pan", "lowpass", "highpass", "envelope"});
      break;
  }
  l.start = c.Number(obj, where, "start", 0.f, 0, kMaxLength);
  l.length = c.Number(obj, where, "length", -1.f, -1, kMaxLength);
  // The range above has to admit the -1 marker, so a length that was really written is checked
  // again here.
  if (obj.contains("length") && l.length <= 0) c.Fail(where + "length", "must be greater than 0");
  l.gain = c.Number(obj, where, "gain", 1.f, 0, 4);
  l.pan = c.Number(obj, where, "pan", 0.f, -1, 1);
  l.lowpass = c.Number(obj, where, "lowpass", 0.f, 0, 20000);
  l.highpass = c.Number(obj, where, "highpass", 0.f, 0, 20000);
  // Staying clear of 0 and 1 keeps both levels in a square wave; at either end it would become a
  // constant.
  l.duty = c.Number(obj, where, "duty", 0.5f, 0.01f, 0.99f);
  // Setting the lowest bit keeps the seed away from zero, where Rng would stick. As a result,
  // seeds 4 and 5 give the same noise.
  if (obj.contains("seed")) l.seed = uint32_t(c.Number(obj, where, "seed", 1.f, 0, 4294967040.f)) | 1u;

  if (l.kind != Kind::Noise) {
    auto w = obj.find("wave");
    if (w == obj.end()) c.Fail(where + "wave", "missing (sine, square, saw or triangle)");
    else if (auto parsed = w->is_string() ? ParseWave(w->get<std::string>(), l.kind == Kind::Melody) : std::nullopt)
      l.wave = *parsed;
    else
      c.Fail(where + "wave", "unknown wave " + w->dump() + " (sine, square, saw, triangle" +
                                 (l.kind == Kind::Melody ? ", noise)" : ")"));
  }
  if (l.kind == Kind::Tone) {
    l.freq = c.Number(obj, where, "freq", std::nullopt, 1, 20000);
    // freqEnd defaults to the frequency just read, so a tone without it does not glide.
    l.freqEnd = c.Number(obj, where, "freqEnd", l.freq, 1, 20000);
    l.env = ParseEnvelope(c, obj, where, {});
  } else if (l.kind == Kind::Noise) {
    auto col = obj.find("color");
    if (col != obj.end()) {
      if (*col == "pink") l.pink = true;
      else if (*col != "white") c.Fail(where + "color", "unknown colour " + col->dump() + " (white or pink)");
    }
    l.env = ParseEnvelope(c, obj, where, {});
  } else {
    l.tempo = c.Number(obj, where, "tempo", 120.f, 10, 600);
    l.bend = c.Number(obj, where, "bend", 0.f, -48, 48);
    l.transpose = int(c.Number(obj, where, "transpose", 0.f, -48, 48));
    auto r = obj.find("repeat");
    if (r != obj.end()) {
      if (r->is_boolean()) l.repeat = r->get<bool>();
      else c.Fail(where + "repeat", "must be true or false");
    }
    l.env = ParseEnvelope(c, obj, where, {0.005f, 0.08f, 0.6f, 0.05f});
    // Must follow the reading of transpose, since ParseNotes converts names to Hz with l.transpose
    // at once.
    ParseNotes(c, obj, where, l);
  }
  return l;
}

std::optional<Recipe> ParseRecipe(Checker& c, const json& j) {
  if (!j.is_object()) { c.Fail("(recipe)", "must be an object"); return std::nullopt; }
  c.OnlyKeys(j, "", {"about", "length", "volume", "sampleRate", "channels", "layers"});
  Recipe r;
  auto len = j.find("length");
  // A zero or negative length gets its own wording; a missing one, or one that is not a number, is
  // left to Number.
  if (len != j.end() && len->is_number() && len->get<float>() <= 0)
    c.Fail("length", "must be greater than 0 (got " + len->dump() + ")");
  else
    r.length = c.Number(j, "", "length", std::nullopt, 0.001f, kMaxLength);
  r.volume = c.Number(j, "", "volume", 1.f, 0, 1);
  // The range is wider than the two legal rates so that a value such as 32000 gets the clearer
  // message below.
  r.sampleRate = int(c.Number(j, "", "sampleRate", 22050.f, 0, 48000));
  if (r.sampleRate != 22050 && r.sampleRate != 44100) c.Fail("sampleRate", "must be 22050 or 44100");
  r.channels = int(c.Number(j, "", "channels", 1.f, 1, 2));
  if (j.contains("channels") && (r.channels != 1 && r.channels != 2)) c.Fail("channels", "must be 1 or 2");
  auto layers = j.find("layers");
  if (layers == j.end() || !layers->is_array() || layers->empty()) {
    c.Fail("layers", layers == j.end() ? "missing" : "must be a non-empty list");
    return std::nullopt;
  }
  for (size_t i = 0; i < layers->size(); ++i) r.layers.push_back(ParseLayer(c, (*layers)[i], i, c.entry));
  // Tested after all layers are parsed, so a mistake in the first does not hide those in later
  // ones.
  if (!c.ok) return std::nullopt;
  return r;
}

// --- rendering ---

struct Rng {
  uint32_t s;
  float Next() {  // xorshift32 -> [-1, 1)
    s ^= s << 13; s ^= s >> 17; s ^= s << 5;
    // The top 24 bits fit a float exactly. The largest, 16777215, gives just under 1, so 1 itself
    // is not reached.
    return float(s >> 8) * (2.f / 16777216.f) - 1.f;
  }
};

// Phase is the position within one cycle, from 0 up to 1. Noise ignores it and draws a new value
// per sample, so the pitch of a noise melody has no effect on its sound.
float Osc(Wave w, float phase, float duty, Rng& rng) {
  switch (w) {
    case Wave::Sine: return std::sin(2 * kPi * phase);
    case Wave::Square: return phase < duty ? 1.f : -1.f;
    case Wave::Saw: return 2 * phase - 1;
    case Wave::Triangle: return phase < 0.5f ? 4 * phase - 1 : 3 - 4 * phase;
    case Wave::Noise: return rng.Next();
  }
  return 0;
}

float EnvelopeAt(const Envelope& e, float t, float dur) {
  float v;
  // An attack or decay of 0 makes its test fail, which also avoids the division by zero.
  if (t < e.attack) v = t / e.attack;
  else if (t < e.attack + e.decay) v = 1 - (1 - e.sustain) * (t - e.attack) / e.decay;
  else v = e.sustain;
  const float left = dur - t;
  // Release is counted back from the end and multiplies whatever level applies, so a note too
  // short for its attack still fades out. With the melody defaults and a 0.5 s note, 0.025 s
  // before the end gives 0.6 * 0.5 = 0.3.
  if (e.release > 0 && left < e.release) v *= std::max(0.f, left / e.release);
  return v;
}

// One voice: a wave of frequency f0 gliding (exponentially) to f1 over `frames`.
void RenderVoice(std::vector<float>& out, size_t from, size_t frames, int rate, Wave w, float f0, float f1,
                 float duty, const Envelope& env, float gain, Rng& rng) {
  const float dur = float(frames) / float(rate);
  const float ratio = f1 / f0;
  float phase = 0;
  for (size_t i = 0; i < frames && from + i < out.size(); ++i) {
    const float t = float(i) / float(rate);
    // Equal times give equal musical intervals: gliding from 440 to 880 Hz, the midpoint is about
    // 622 Hz, not 660.
    const float f = ratio == 1.f ? f0 : f0 * std::pow(ratio, t / dur);
    out[from + i] += gain * EnvelopeAt(env, t, dur) * Osc(w, phase, duty, rng);
    // Adding up phase keeps the wave continuous while f changes; computing it as f * t would
    // distort the glide.
    phase += f / float(rate);
    // floor removes any number of whole cycles, as high transposed notes can advance by more than
    // one per sample.
    phase -= std::floor(phase);
  }
}

void RenderLayer(const Layer& l, std::vector<float>& buf, int rate) {
  const size_t from = size_t(std::lround(l.start * float(rate)));
  if (from >= buf.size()) return;
  const size_t avail = buf.size() - from;
  // A layer running past the clip's end is cut there. Its envelope is measured over the shortened
  // span, so the release still finishes inside the clip.
  const size_t frames = l.length > 0 ? std::min(avail, size_t(std::lround(l.length * float(rate)))) : avail;
  Rng rng{l.seed};
  // The layer is built in its own buffer so that its filters do not touch layers already mixed
  // into buf.
  std::vector<float> tmp(frames, 0.f);
  if (l.kind == Kind::Tone) {
    RenderVoice(tmp, 0, frames, rate, l.wave, l.freq, l.freqEnd, l.duty, l.env, 1.f, rng);
  } else if (l.kind == Kind::Noise) {
    const float dur = float(frames) / float(rate);
    float b0 = 0, b1 = 0, b2 = 0;  // Paul Kellet's economy pink filter
    for (size_t i = 0; i < frames; ++i) {
      float x = rng.Next();
      if (l.pink) {
        b0 = 0.99765f * b0 + x * 0.0990460f;
        b1 = 0.96300f * b1 + x * 0.2965164f;
        b2 = 0.57000f * b2 + x * 1.0526913f;
        x = (b0 + b1 + b2 + x * 0.1848f) * 0.25f;
      }
      tmp[i] = x * EnvelopeAt(l.env, float(i) / float(rate), dur);
    }
  } else {
    const float beat = 60.f / l.tempo;
    double t = 0;
    size_t n = 0;
    while (true) {
      const Note& note = l.notes[n];
      // Both ends are rounded from the running time, so one note ends on the sample where the next
      // starts and rounding errors do not add up. At tempo 120 and 22050 Hz, a one-beat first note
      // covers samples 0 to 11024.
      const size_t a = size_t(std::lround(t * rate));
      if (a >= frames) break;
      t += note.beats * beat;
      const size_t b = std::min(frames, size_t(std::lround(t * rate)));
      if (!note.freqs.empty()) {
        // Chord notes are scaled by the square root of their number, about 0.71 each for two, so
        // chords do not grow much louder than single notes.
        const float g = 1.f / std::sqrt(float(note.freqs.size()));
        for (float f : note.freqs)
          RenderVoice(tmp, a, b - a, rate, l.wave, f, f * std::pow(2.f, l.bend / 12.f), l.duty, l.env, g, rng);
      }
      if (++n == l.notes.size()) {
        if (!l.repeat) break;
        n = 0;
      }
    }
  }
  // One-pole filters: cheap, and enough to soften noise and square edges.
  if (l.lowpass > 0) {
    // The share of the gap to the input that y closes per sample: a 1000 Hz cutoff at 22050 Hz
    // gives about 0.25. Lower cutoffs give smaller steps and a duller sound.
    const float a = 1 - std::exp(-2 * kPi * l.lowpass / float(rate));
    float y = 0;
    for (float& x : tmp) { y += a * (x - y); x = y; }
  }
  if (l.highpass > 0) {
    const float a = 1 - std::exp(-2 * kPi * l.highpass / float(rate));
    float y = 0;
    // Here y follows the slow part of the signal, and subtracting it leaves the fast part. It runs
    // on the low-passed result, so using both filters keeps a band.
    for (float& x : tmp) { y += a * (x - y); x -= y; }
  }
  for (size_t i = 0; i < frames; ++i) buf[from + i] += l.gain * tmp[i];
}

}  // namespace

// Held through a shared pointer, so copies of a clip share one rendering.
struct DeferredPcm {
  json recipe;
  std::string file;
  size_t frames = 0;
  std::once_flag once;
  std::vector<int16_t> pcm;
};

const std::vector<int16_t>& AudioClip::Pcm() const {
  if (!deferred) return samples;
  DeferredPcm& d = *deferred;
  // Errors go to nullptr because DeferClip has already reported them. Only the samples are taken;
  // the clip keeps its own serial, so back-end caches keyed on it stay valid. The same name must
  // be passed, as it seeds the noise.
  std::call_once(d.once, [&] { d.pcm = SynthesizeClip(d.recipe, name, d.file, nullptr).samples; });
  return d.pcm;
}

size_t AudioClip::frames() const {
  if (channels <= 0) return 0;
  // The stored count answers without rendering, so asking for a length stays cheap.
  return deferred ? deferred->frames : samples.size() / size_t(channels);
}

bool AudioClip::IsSilent() const {
  // On a deferred clip this triggers the full rendering.
  const std::vector<int16_t>& pcm = Pcm();
  return std::all_of(pcm.begin(), pcm.end(), [](int16_t s) { return s == 0; });
}

AudioClip DeferClip(const json& recipe, const std::string& name, const std::string& file,
                    std::vector<std::string>* errors) {
  Checker c{file, name, errors};
  const std::optional<Recipe> r = ParseRecipe(c, recipe);
  if (!r) return SilentClip(name);
  AudioClip clip;
  clip.name = name;
  clip.sampleRate = r->sampleRate;
  clip.channels = r->channels;
  clip.serial = nextSerial++;
  clip.deferred = std::make_shared<DeferredPcm>();
  // The JSON is kept rather than the parsed recipe, so the first Pcm() parses it again.
  clip.deferred->recipe = recipe;
  clip.deferred->file = file;
  // Must stay the same formula as in SynthesizeClip, or frames() and length() would disagree with
  // the samples rendered later.
  clip.deferred->frames = size_t(std::lround(r->length * float(r->sampleRate)));
  return clip;
}

AudioClip SilentClip(const std::string& name) {
  AudioClip c;
  c.name = name;
  // 22050 / 10 gives 2205 zero samples.
  c.samples.assign(size_t(c.sampleRate / 10), 0);
  c.serial = nextSerial++;
  return c;
}

AudioClip SynthesizeClip(const json& recipe, const std::string& name, const std::string& file,
                         std::vector<std::string>* errors) {
  Checker c{file, name, errors};
  const std::optional<Recipe> r = ParseRecipe(c, recipe);
  if (!r) return SilentClip(name);

  const size_t frames = size_t(std::lround(r->length * float(r->sampleRate)));
  // Layers are mixed per side so that pan works; mono clips use only `left`.
  std::vector<float> left(frames, 0.f), right;
  if (r->channels == 2) right.assign(frames, 0.f);
  std::vector<float> layer;
  for (const Layer& l : r->layers) {
    if (r->channels == 1) { RenderLayer(l, left, r->sampleRate); continue; }
    // Cleared for each layer because RenderLayer adds to its buffer; otherwise earlier layers
    // would be mixed in again.
    layer.assign(frames, 0.f);
    RenderLayer(l, layer, r->sampleRate);
    // Pan -1 gives 1 and 0, the centre about 0.71 on both sides, and 0.5 gives 0.5 and about 0.87;
    // the squares always sum to 1.
    const float gl = std::sqrt(0.5f * (1 - l.pan)), gr = std::sqrt(0.5f * (1 + l.pan));  // equal power
    for (size_t i = 0; i < frames; ++i) { left[i] += gl * layer[i]; right[i] += gr * layer[i]; }
  }
  float peak = 0;
  for (float v : left) peak = std::max(peak, std::abs(v));
  for (float v : right) peak = std::max(peak, std::abs(v));
  // Only reduces, never boosts. A peak of 2.5 at volume 0.8 would reach 2, so scale becomes 0.4
  // and the peak lands on 1. Both sides share one peak, which preserves the stereo balance.
  const float scale = r->volume * (peak * r->volume > 1.f ? 1.f / (peak * r->volume) : 1.f);

  AudioClip clip;
  clip.name = name;
  clip.sampleRate = r->sampleRate;
  clip.channels = r->channels;
  clip.samples.resize(frames * size_t(r->channels));
  // The clamp catches rounding just past full scale, which could otherwise overflow 16 bits.
  // Results run from -32767 to 32767.
  auto toPcm = [&](float v) { return int16_t(std::lrint(std::clamp(v * scale, -1.f, 1.f) * 32767.f)); };
  for (size_t i = 0; i < frames; ++i) {
    if (r->channels == 1) clip.samples[i] = toPcm(left[i]);
    else { clip.samples[2 * i] = toPcm(left[i]); clip.samples[2 * i + 1] = toPcm(right[i]); }
  }
  clip.serial = nextSerial++;
  return clip;
}

}  // namespace yishou
