// Reading and checking a terrain recipe, then generating its height fields
// and obstacles. Every check throws a RecipeFault that names the entry and the
// field; Terrain::FromJson turns it into a TerrainError, so a bad recipe is a
// message and never a crash.
//
// Recipe (keys beginning with "_" are comments and ignored):
//   size [w, l] or w, origin [x, z] (default: centred), cellSize, baseHeight,
//   waterLevel, seed, groundColor, shoreColor,
//   layers  [{kind:"noise", amplitude, wavelength, octaves}
//          | {kind:"hill", center, radius, height, sharp?, jag?}      sharp 0 a rounded hill .. 1 a mesa with cliffs
//          | {kind:"ridge", from, to, width, height, sharp?, jag?}   the same profile along a line
//          | {kind:"dunes", amplitude, wavelength, wind?}            crests across the wind (degrees, 0 = +x),
//                                                                     a long windward slope and a short lee
//          | {kind:"crater", center, radius, height, crater, depth}] a cone with a bowl in its top
//   coasts  [{side:"south"|"north"|"east"|"west", width, depth} | {center, radius, width, depth}]
//           ground within `width` of the side (or beyond the radius) sinks to waterLevel - depth;
//           a negative depth raises a rim instead (the walls round an arena)
//   areas   [{name, center, radius | size:[w,l], height?, blend?, color?, tilt?:[x,z], layers?}]
//           tilt leans the flattened ground (metres of rise per metre east and north); the area's
//           layers add relief of its own, faded out with the flattening, positioned from its centre
//   scatter [{kind, count, radius:[lo,hi], height:[lo,hi], minSpacing?, areaMargin?,
//             avoidWater?, maxSlope?, seed?, exclude?:[{center, radius}]}]
//   obstacles [{kind, position:[x,z], radius, height}]
//   arenas  [{name, center, ...the same field keys, positions relative to center}]  (top level only)
#include <algorithm>
#include <cmath>
#include <fstream>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <stdexcept>

#include "engine/assets/JsonLimits.h"
#include "engine/terrain/Terrain.h"

namespace yishou {
namespace {

constexpr uint64_t kGeneratorVersion = 2;  // bump when generation changes what a recipe yields
constexpr float kMaxSize = 4000;
constexpr float kMaxAbsHeight = 1000;
constexpr int kMaxSamplesPerSide = 4097;
constexpr int kMaxObstacles = 20000;

// what() carries only the problem text; entry and field travel beside it, so that Build can copy
// the three into separate members of TerrainError.
struct RecipeFault : std::runtime_error {
  RecipeFault(std::string e, std::string f, std::string p)
      : std::runtime_error(p), entry(std::move(e)), field(std::move(f)) {}
  std::string entry, field;
};

using json = nlohmann::json;

// Typed access to one entry of the recipe, with the entry's name in every fault.
class Entry {
 public:
  // Only a reference to the JSON is kept, so the document must outlive the Entry. The object check
  // comes first because every accessor looks up keys by name.
  Entry(const json& j, std::string name) : j_(j), name_(std::move(name)) {
    if (!j_.is_object()) throw RecipeFault(name_, "", "must be a JSON object");
  }
  const std::string& name() const { return name_; }
  bool Has(const char* f) const { return j_.contains(f); }
  const json& Raw(const char* f) const { return j_.at(f); }

  // Catches misspelt optional fields, which would otherwise silently take their defaults. A key
  // with a leading underscore is skipped.
  void OnlyKeys(std::initializer_list<const char*> known) const {
    for (auto it = j_.begin(); it != j_.end(); ++it) {
      const std::string& k = it.key();
      if (!k.empty() && k[0] == '_') continue;
      bool ok = std::any_of(known.begin(), known.end(), [&](const char* n) { return k == n; });
      if (!ok) {
        std::string list;
        for (const char* n : known) list += std::string(list.empty() ? "" : ", ") + n;
        throw RecipeFault(name_, k, "unknown field (known: " + list + "); fix its spelling or prefix it with _ as a comment");
      }
    }
  }
  float Num(const char* f, float lo, float hi) const {
    if (!Has(f)) Fail(f, "is missing");
    return Check(f, j_.at(f), lo, hi);
  }
  // The default is returned as it is, without a range check; only a value present in the recipe is
  // tested against lo and hi.
  float Num(const char* f, float lo, float hi, float def) const { return Has(f) ? Num(f, lo, hi) : def; }
  int Int(const char* f, int lo, int hi, int def) const {
    if (!Has(f)) return def;
    const json& v = j_.at(f);
    if (!v.is_number_integer() && !v.is_number_unsigned()) Fail(f, "must be a whole number");
    long long x = v.get<long long>();
    if (x < lo || x > hi) Fail(f, "is " + std::to_string(x) + ", must be in [" + std::to_string(lo) + ", " + std::to_string(hi) + "]");
    return int(x);
  }
  bool Bool(const char* f, bool def) const {
    if (!Has(f)) return def;
    if (!j_.at(f).is_boolean()) Fail(f, "must be true or false");
    return j_.at(f).get<bool>();
  }
  std::string Text(const char* f) const {
    if (!Has(f) || !j_.at(f).is_string() || j_.at(f).get<std::string>().empty()) Fail(f, "must be a non-empty text");
    return j_.at(f).get<std::string>();
  }
  // [a, b] with each in [lo, hi]; a bare number n means [n, n] when allowed.
  glm::vec2 Pair(const char* f, float lo, float hi, bool allowScalar = false) const {
    if (!Has(f)) Fail(f, "is missing");
    const json& v = j_.at(f);
    if (allowScalar && v.is_number()) { float x = Check(f, v, lo, hi); return {x, x}; }
    if (!v.is_array() || v.size() != 2) Fail(f, allowScalar ? "must be a number or [a, b]" : "must be an array [a, b] of two numbers");
    return {Check(f, v[0], lo, hi), Check(f, v[1], lo, hi)};
  }
  glm::vec3 Color(const char* f, glm::vec3 def) const {
    if (!Has(f)) return def;
    const json& v = j_.at(f);
    if (!v.is_array() || v.size() != 3) Fail(f, "must be [r, g, b] with each in 0..1");
    return {Check(f, v[0], 0, 1), Check(f, v[1], 0, 1), Check(f, v[2], 0, 1)};
  }
  const json& Array(const char* f) const {
    // Callers get a reference, so an absent array needs an object that outlives the call. The
    // shared empty one makes their loops run zero times.
    static const json empty = json::array();
    if (!Has(f)) return empty;
    if (!j_.at(f).is_array()) Fail(f, "must be an array");
    return j_.at(f);
  }
  // Being noreturn, it lets the accessors go straight on to use the value after a failed test,
  // with no dummy return.
  [[noreturn]] void Fail(const char* f, const std::string& problem) const { throw RecipeFault(name_, f, problem); }

 private:
  float Check(const char* f, const json& v, float lo, float hi) const {
    if (!v.is_number()) Fail(f, "must be a number, not " + std::string(v.type_name()));
    double x = v.get<double>();
    // This test has to precede the range test: NaN compares false with both limits and would slip
    // through it. The comparison is made in double, before narrowing, so 1000.00001 is refused
    // where the limit is 1000.
    if (!std::isfinite(x)) Fail(f, "must be a finite number");
    if (x < lo || x > hi) {
      char buf[160];
      std::snprintf(buf, sizeof buf, "is %g, must be in [%g, %g]", x, double(lo), double(hi));
      Fail(f, buf);
    }
    return float(x);
  }
  const json& j_;
  std::string name_;
};

// Gives names such as "areas[2] (harbour)". It runs before the entry has been checked, so it
// accepts JSON that is no object, and it tests contains first because operator[] on a const object
// needs an existing key.
std::string Label(const std::string& base, size_t i, const json& e) {
  std::string s = base + "[" + std::to_string(i) + "]";
  if (e.is_object() && e.contains("name") && e["name"].is_string()) s += " (" + e["name"].get<std::string>() + ")";
  return s;
}

// --- noise: integer-hash value noise, identical on every platform ---
uint32_t Hash(int x, int z, uint32_t seed) {
  // Unsigned arithmetic wraps by definition, so negative coordinates and overflowing products give
  // the same bits everywhere. Changing a constant reshapes all noise terrain and calls for a new
  // kGeneratorVersion.
  uint32_t h = seed * 0x9E3779B1u ^ uint32_t(x) * 0x85EBCA77u ^ uint32_t(z) * 0xC2B2AE3Du;
  h ^= h >> 15; h *= 0x2C1B3C6Du; h ^= h >> 12; h *= 0x297A2D39u; h ^= h >> 15;
  return h;
}
// The low 24 bits fit a float exactly; they are scaled to 0..1 and then to -1..1.
float Lattice(int x, int z, uint32_t seed) { return float(Hash(x, z, seed) & 0xFFFFFF) / float(0xFFFFFF) * 2.f - 1.f; }
// Eases 0..1 with zero slope at both ends, so noise cells, coasts and area borders join without a
// crease. The argument must already lie in 0..1: 0.75 gives 0.84375.
float Smooth(float t) { return t * t * (3 - 2 * t); }
float ValueNoise(float x, float z, uint32_t seed) {
  // floor, unlike a plain cast, rounds towards minus infinity: -0.5 falls in cell -1 with fraction
  // 0.5, so the noise runs on unbroken across zero.
  int x0 = int(std::floor(x)), z0 = int(std::floor(z));
  float fx = Smooth(x - float(x0)), fz = Smooth(z - float(z0));
  float a = Lattice(x0, z0, seed), b = Lattice(x0 + 1, z0, seed);
  float c = Lattice(x0, z0 + 1, seed), d = Lattice(x0 + 1, z0 + 1, seed);
  return glm::mix(glm::mix(a, b, fx), glm::mix(c, d, fx), fz);
}
// Each octave halves the amplitude and doubles the frequency. Dividing by the summed amplitudes,
// 1.75 for three octaves, keeps the result in -1..1 whatever the count, so a layer's amplitude is
// a true bound. octaves must be at least 1, or norm is zero.
float Fbm(float x, float z, int octaves, uint32_t seed) {
  float sum = 0, amp = 1, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += amp * ValueNoise(x, z, seed + uint32_t(o) * 101u);
    norm += amp;
    amp *= 0.5f; x *= 2; z *= 2;
  }
  return sum / norm;
}

enum class LayerKind { Noise, Hill, Ridge, Dunes, Crater };
struct Layer {
  LayerKind kind = LayerKind::Noise;
  float amplitude = 0, wavelength = 1;  // noise, dunes
  int octaves = 1;
  glm::vec2 center{0}, to{0};           // hill and crater centre; a ridge runs from center to `to`
  float radius = 1, height = 0;         // a ridge's radius is its half width
  float sharp = 0, jag = 0;             // hill, ridge
  float crater = 0, depth = 0;          // crater
  glm::vec2 wind{1, 0};                 // dunes
  uint32_t seed = 0;
};
// An area's own shape on top of its flattening.
struct AreaShape { glm::vec2 tilt{0}; std::vector<Layer> layers; };
struct Coast { int side = -1; glm::vec2 center{0}; float radius = 0, width = 1, depth = 1; };  // side: 0 S, 1 N, 2 W, 3 E
struct Scatter {
  std::string kind; int count; glm::vec2 radius, height; float minSpacing, areaMargin, maxSlope;
  bool avoidWater; uint32_t seed; std::vector<std::pair<glm::vec2, float>> exclude;
};
struct FieldRecipe {
  std::string name, entry;
  glm::vec2 origin, size; float cell, base, water; uint32_t seed;
  glm::vec3 ground, shore;
  std::vector<Layer> layers; std::vector<Coast> coasts; std::vector<TerrainArea> areas; std::vector<AreaShape> shapes;
  std::vector<Scatter> scatter; std::vector<TerrainObstacle> listed;
};

// A bump's rise at t (0 on its crest, 1 at its foot). Without sharpness the
// rounded cosine of a hill; sharper, a flat top whose flank narrows to a
// cliff (at 1, a tenth of the width).
float Profile(float t, float sharp) {
  if (t >= 1) return 0;
  if (sharp <= 0) return 0.5f * (1 + std::cos(t * 3.14159265f));
  const float flank = 1 - 0.9f * sharp;
  return Smooth(glm::clamp((1 - t) / flank, 0.f, 1.f));
}

float SegmentDistance(glm::vec2 p, glm::vec2 a, glm::vec2 b) {
  const glm::vec2 ab = b - a;
  const float len2 = glm::dot(ab, ab);
  const float k = len2 > 0 ? glm::clamp(glm::dot(p - a, ab) / len2, 0.f, 1.f) : 0.f;
  return glm::length(p - (a + k * ab));
}

float LayerHeight(const Layer& L, glm::vec2 p) {
  switch (L.kind) {
    case LayerKind::Noise:
      return L.amplitude * Fbm(p.x / L.wavelength, p.y / L.wavelength, L.octaves, L.seed);
    case LayerKind::Hill:
    case LayerKind::Ridge: {
      const float d = L.kind == LayerKind::Hill ? glm::length(p - L.center) : SegmentDistance(p, L.center, L.to);
      // A jagged rim: the foot wanders in and out along the bump.
      const float wobble = L.jag > 0 ? 1 + L.jag * ValueNoise(p.x / 9.f, p.y / 9.f, L.seed) : 1.f;
      return L.height * Profile(d / (L.radius * wobble), L.sharp);
    }
    case LayerKind::Dunes: {
      // Crests run across the wind, bent by a slow noise; each rises over
      // most of its period and falls over the rest, as sand slips on the lee.
      const glm::vec2 across{-L.wind.y, L.wind.x};
      const float phase = glm::dot(p, L.wind) / L.wavelength + 0.6f * Fbm(p.x / (3 * L.wavelength), p.y / (3 * L.wavelength), 2, L.seed);
      const float f = phase - std::floor(phase);
      const float rise = f < 0.72f ? Smooth(f / 0.72f) : 1 - Smooth((f - 0.72f) / 0.28f);
      const float crest = 0.7f + 0.3f * ValueNoise(glm::dot(p, across) / (1.7f * L.wavelength), phase * 0.5f, L.seed + 3);
      return L.amplitude * crest * (rise - 0.5f);
    }
    case LayerKind::Crater: {
      const float d = glm::length(p - L.center);
      if (d >= L.radius) return 0;
      // Concave flanks, steepest at the rim, then the bowl sunk into the top.
      const float t = std::max(d, L.crater) / L.radius;
      float h = L.height * std::pow(1 - t, 1.5f);
      if (d < L.crater) h -= L.depth * Smooth(1 - d / L.crater);
      return h;
    }
  }
  return 0;
}

}  // namespace

// Builds height fields from checked recipes; friend of Terrain and HeightField.
class TerrainBuilder {
 public:
  static FieldRecipe ParseField(const json& j, const std::string& entryName, bool isArena);
  static Layer ParseLayer(const json& j, const std::string& entryName, glm::vec2 offset, uint32_t seed);
  static std::shared_ptr<HeightField> Generate(const FieldRecipe& r);
  static void ScatterObstacles(const FieldRecipe& r, const HeightField& f, std::vector<TerrainObstacle>& out);
  static TerrainLoadResult Build(const json& recipe, const std::string& file);
};

Layer TerrainBuilder::ParseLayer(const json& j, const std::string& entryName, glm::vec2 offset, uint32_t seed) {
  const float big = kMaxSize * 2;
  Entry l(j, entryName);
  std::string kind = l.Text("kind");
  Layer L;
  L.seed = seed;
  if (kind == "noise") {
    l.OnlyKeys({"kind", "amplitude", "wavelength", "octaves"});
    L.kind = LayerKind::Noise;
    L.amplitude = l.Num("amplitude", 0, kMaxAbsHeight);
    L.wavelength = l.Num("wavelength", 1, big);
    L.octaves = l.Int("octaves", 1, 8, 3);
  } else if (kind == "hill" || kind == "ridge") {
    L.kind = kind == "hill" ? LayerKind::Hill : LayerKind::Ridge;
    if (L.kind == LayerKind::Hill) {
      l.OnlyKeys({"kind", "center", "radius", "height", "sharp", "jag"});
      L.center = l.Pair("center", -big, big) + offset;
      L.radius = l.Num("radius", 0.1f, big);
    } else {
      l.OnlyKeys({"kind", "from", "to", "width", "height", "sharp", "jag"});
      L.center = l.Pair("from", -big, big) + offset;
      L.to = l.Pair("to", -big, big) + offset;
      L.radius = l.Num("width", 0.1f, big);
    }
    L.height = l.Num("height", -kMaxAbsHeight, kMaxAbsHeight);
    L.sharp = l.Num("sharp", 0, 1, 0);
    L.jag = l.Num("jag", 0, 0.5f, 0);
  } else if (kind == "dunes") {
    l.OnlyKeys({"kind", "amplitude", "wavelength", "wind"});
    L.kind = LayerKind::Dunes;
    L.amplitude = l.Num("amplitude", 0, 100);
    L.wavelength = l.Num("wavelength", 2, big);
    const float wind = glm::radians(l.Num("wind", -360, 360, 0));
    L.wind = {std::cos(wind), std::sin(wind)};
  } else if (kind == "crater") {
    l.OnlyKeys({"kind", "center", "radius", "height", "crater", "depth"});
    L.kind = LayerKind::Crater;
    L.center = l.Pair("center", -big, big) + offset;
    L.radius = l.Num("radius", 0.1f, big);
    L.height = l.Num("height", 0, kMaxAbsHeight);
    L.crater = l.Num("crater", 0, big);
    if (L.crater >= L.radius) l.Fail("crater", "must be smaller than the radius");
    L.depth = l.Num("depth", 0, kMaxAbsHeight);
  } else {
    l.Fail("kind", "is \"" + kind + "\", must be \"noise\", \"hill\", \"ridge\", \"dunes\" or \"crater\"");
  }
  return L;
}

FieldRecipe TerrainBuilder::ParseField(const json& j, const std::string& entryName, bool isArena) {
  Entry e(j, entryName);
  if (isArena)
    e.OnlyKeys({"name", "center", "size", "cellSize", "baseHeight", "waterLevel", "seed", "groundColor", "shoreColor",
                "layers", "coasts", "areas", "scatter", "obstacles"});
  else
    e.OnlyKeys({"size", "origin", "cellSize", "baseHeight", "waterLevel", "seed", "groundColor", "shoreColor",
                "layers", "coasts", "areas", "scatter", "obstacles", "arenas"});
  FieldRecipe r;
  r.entry = entryName;
  r.name = isArena ? e.Text("name") : "main";
  r.size = e.Pair("size", 1, kMaxSize, true);
  // Positions inside an arena are relative to its centre; the main world's are world positions.
  glm::vec2 offset{0};
  if (isArena) {
    glm::vec2 c = e.Pair("center", -100000, 100000);
    r.origin = c - r.size * 0.5f;
    offset = c;
  } else {
    r.origin = e.Has("origin") ? e.Pair("origin", -100000, 100000) : -r.size * 0.5f;
  }
  r.cell = e.Num("cellSize", 0.25f, 50, 2);
  for (float s : {r.size.x, r.size.y})
    if (s / r.cell + 1 > kMaxSamplesPerSide)
      e.Fail("cellSize", "gives more than " + std::to_string(kMaxSamplesPerSide) + " samples per side; use a larger cell");
  r.base = e.Num("baseHeight", -kMaxAbsHeight, kMaxAbsHeight, 0);
  r.water = e.Num("waterLevel", -kMaxAbsHeight, kMaxAbsHeight, 0);
  r.seed = uint32_t(e.Int("seed", 0, 1 << 30, 1));
  r.ground = e.Color("groundColor", {0.35f, 0.55f, 0.25f});
  r.shore = e.Color("shoreColor", {0.76f, 0.70f, 0.50f});
  const glm::vec2 lo = r.origin, hi = r.origin + r.size;
  auto inside = [&](glm::vec2 p) { return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y; };
  const float big = kMaxSize * 2;

  const json& layers = e.Array("layers");
  for (size_t i = 0; i < layers.size(); ++i)
    r.layers.push_back(ParseLayer(layers[i], entryName + ".layers[" + std::to_string(i) + "]", offset, r.seed + uint32_t(i) * 7919u));

  const json& coasts = e.Array("coasts");
  for (size_t i = 0; i < coasts.size(); ++i) {
    Entry c(coasts[i], entryName + ".coasts[" + std::to_string(i) + "]");
    c.OnlyKeys({"side", "center", "radius", "width", "depth"});
    Coast C;
    if (c.Has("side")) {
      static const char* sides[] = {"south", "north", "west", "east"};
      std::string s = c.Text("side");
      for (int k = 0; k < 4; ++k) if (s == sides[k]) C.side = k;
      if (C.side < 0) c.Fail("side", "is \"" + s + "\", must be south, north, west or east");
    } else if (c.Has("center")) {
      C.center = c.Pair("center", -big, big) + offset;
      C.radius = c.Num("radius", 0, big);
    } else {
      c.Fail("side", "is missing: give a side, or a center and radius for a round coast");
    }
    C.width = c.Num("width", 0.5f, big);
    C.depth = c.Num("depth", -kMaxAbsHeight, kMaxAbsHeight);  // below 0: a rising rim (arena walls)
    r.coasts.push_back(C);
  }

  const json& areas = e.Array("areas");
  std::set<std::string> names;
  for (size_t i = 0; i < areas.size(); ++i) {
    Entry a(areas[i], entryName + "." + Label("areas", i, areas[i]));
    a.OnlyKeys({"name", "center", "radius", "size", "height", "blend", "color", "tilt", "layers"});
    TerrainArea A;
    A.name = a.Text("name");
    if (!names.insert(A.name).second) a.Fail("name", "\"" + A.name + "\" is used twice in this field");
    A.center = a.Pair("center", -big, big) + offset;
    if (!inside(A.center)) a.Fail("center", "lies outside the field " + r.name);
    if (a.Has("radius") == a.Has("size")) a.Fail("radius", "give either a radius (circle) or a size [w, l] (rectangle)");
    if (a.Has("radius")) {
      A.radius = a.Num("radius", 0.1f, big);
    } else {
      A.circle = false;
      A.halfSize = a.Pair("size", 0.1f, big) * 0.5f;
      A.radius = glm::length(A.halfSize);
    }
    if (a.Has("height")) A.height = a.Num("height", -kMaxAbsHeight, kMaxAbsHeight);
    A.blend = a.Num("blend", 0, big, 10);
    if (a.Has("color")) A.color = a.Color("color", {});
    AreaShape shape;
    // Steeper than about 30 degrees the flattened ground would be no ground to fight on.
    if (a.Has("tilt")) shape.tilt = a.Pair("tilt", -0.6f, 0.6f);
    const json& own = a.Array("layers");
    for (size_t k = 0; k < own.size(); ++k)
      shape.layers.push_back(ParseLayer(own[k], a.name() + ".layers[" + std::to_string(k) + "]", A.center,
                                        r.seed + uint32_t(i) * 613u + uint32_t(k) * 7919u + 5u));
    r.areas.push_back(A);
    r.shapes.push_back(std::move(shape));
  }

  const json& scatter = e.Array("scatter");
  for (size_t i = 0; i < scatter.size(); ++i) {
    Entry s(scatter[i], entryName + ".scatter[" + std::to_string(i) + "]");
    s.OnlyKeys({"kind", "count", "radius", "height", "minSpacing", "areaMargin", "avoidWater", "maxSlope", "seed", "exclude"});
    Scatter S;
    S.kind = s.Text("kind");
    S.count = s.Int("count", 0, kMaxObstacles, 0);
    S.radius = s.Pair("radius", 0.05f, 100, true);
    S.height = s.Pair("height", 0.05f, 500, true);
    if (S.radius.x > S.radius.y) s.Fail("radius", "range [lo, hi] has lo above hi");
    if (S.height.x > S.height.y) s.Fail("height", "range [lo, hi] has lo above hi");
    S.minSpacing = s.Num("minSpacing", 0, 1000, 1);
    S.areaMargin = s.Num("areaMargin", 0, 1000, 4);
    S.avoidWater = s.Bool("avoidWater", true);
    S.maxSlope = s.Num("maxSlope", 0, 90, 35);
    S.seed = uint32_t(s.Int("seed", 0, 1 << 30, int(r.seed + i * 31 + 17)));
    const json& ex = s.Array("exclude");
    for (size_t k = 0; k < ex.size(); ++k) {
      Entry x(ex[k], s.name() + ".exclude[" + std::to_string(k) + "]");
      x.OnlyKeys({"center", "radius"});
      S.exclude.push_back({x.Pair("center", -big, big) + offset, x.Num("radius", 0, big)});
    }
    r.scatter.push_back(S);
  }

  const json& listed = e.Array("obstacles");
  for (size_t i = 0; i < listed.size(); ++i) {
    Entry o(listed[i], entryName + ".obstacles[" + std::to_string(i) + "]");
    o.OnlyKeys({"kind", "position", "radius", "height"});
    TerrainObstacle O;
    O.kind = o.Text("kind");
    glm::vec2 p = o.Pair("position", -big, big) + offset;
    if (!inside(p)) o.Fail("position", "lies outside the field " + r.name);
    O.position = {p.x, 0, p.y};
    O.radius = o.Num("radius", 0.05f, 100);
    O.height = o.Num("height", 0.05f, 500);
    O.field = r.name;
    r.listed.push_back(O);
  }
  return r;
}

std::shared_ptr<HeightField> TerrainBuilder::Generate(const FieldRecipe& r) {
  auto f = std::make_shared<HeightField>();
  f->name_ = r.name;
  f->origin_ = r.origin;
  f->size_ = r.size;
  f->cell_ = r.cell;
  f->nx_ = int(std::ceil(r.size.x / r.cell - 1e-4f)) + 1;
  f->nz_ = int(std::ceil(r.size.y / r.cell - 1e-4f)) + 1;
  // The grid covers the size exactly: the last sample sits on the far edge.
  f->size_ = glm::vec2(float(f->nx_ - 1), float(f->nz_ - 1)) * r.cell;
  f->waterLevel_ = r.water;
  f->areas_ = r.areas;
  f->ground_ = r.ground;
  f->shore_ = r.shore;
  f->h_.resize(size_t(f->nx_) * size_t(f->nz_));
  const glm::vec2 lo = f->origin_, hi = f->origin_ + f->size_;
  for (int j = 0; j < f->nz_; ++j) {
    for (int i = 0; i < f->nx_; ++i) {
      const glm::vec2 p = lo + glm::vec2(float(i), float(j)) * r.cell;
      float h = r.base;
      for (const Layer& L : r.layers) h += LayerHeight(L, p);
      for (const Coast& C : r.coasts) {
        float t;  // 0 on land, 1 at open sea
        switch (C.side) {
          case 0: t = 1 - (p.y - lo.y) / C.width; break;
          case 1: t = 1 - (hi.y - p.y) / C.width; break;
          case 2: t = 1 - (p.x - lo.x) / C.width; break;
          case 3: t = 1 - (hi.x - p.x) / C.width; break;
          default: t = (glm::length(p - C.center) - C.radius) / C.width; break;
        }
        h = glm::mix(h, r.water - C.depth, Smooth(glm::clamp(t, 0.f, 1.f)));
      }
      for (size_t a = 0; a < r.areas.size(); ++a) {
        const TerrainArea& A = r.areas[a];
        const AreaShape& S = r.shapes[a];
        if (!A.height && S.layers.empty()) continue;
        float d = A.DistanceOutside(p);
        float w = d <= 0 ? 1.f : (A.blend > 0 ? 1 - Smooth(glm::clamp(d / A.blend, 0.f, 1.f)) : 0.f);
        if (w <= 0) continue;
        if (A.height) h = glm::mix(h, *A.height + glm::dot(S.tilt, p - A.center), w);
        for (const Layer& L : S.layers) h += w * LayerHeight(L, p);
      }
      f->h_[size_t(j) * f->nx_ + i] = h;
    }
  }
  auto [mn, mx] = std::minmax_element(f->h_.begin(), f->h_.end());
  f->minH_ = *mn;
  f->maxH_ = *mx;
  return f;
}

// Appends this field's obstacles to out, which may already hold those of earlier fields. f must
// have been generated from r, because heights, water and slopes are read from it.
void TerrainBuilder::ScatterObstacles(const FieldRecipe& r, const HeightField& f, std::vector<TerrainObstacle>& out) {
  // Listed obstacles are placed without the water, slope or spacing tests, and come first so that
  // scattered ones keep clear of them.
  for (TerrainObstacle o : r.listed) {
    o.position.y = f.HeightAt(o.position.x, o.position.z);
    out.push_back(o);
  }
  // Index of this field's first obstacle. The spacing test starts there, so it covers the listed
  // obstacles and earlier scatter entries but skips other fields.
  const size_t fieldStart = out.size() - r.listed.size();
  for (const Scatter& s : r.scatter) {
    std::mt19937 rng(s.seed);
    // The top 24 bits convert to float exactly, giving a fraction below 1. The standard fixes the
    // output of mt19937 but not that of its distributions, so this keeps placements the same
    // across standard libraries.
    auto uni = [&](float a, float b) { return a + (b - a) * float(rng() >> 8) / float(1 << 24); };
    // The y part of a unit normal is the cosine of the slope, so steeper ground has a smaller y: a
    // maxSlope of 35 degrees asks for at least about 0.82.
    const float cosMax = std::cos(glm::radians(s.maxSlope));
    int placed = 0;
    // The cap ends the search when the free ground runs out, so fewer than count may be placed: a
    // count of 10 gets at most 300 attempts.
    for (int attempt = 0; placed < s.count && attempt < s.count * 30; ++attempt) {
      // All four numbers are drawn before any test, so a rejected attempt uses up as many as an
      // accepted one. Adding or reordering draws moves every later obstacle of the entry.
      float radius = uni(s.radius.x, s.radius.y), height = uni(s.height.x, s.height.y);
      glm::vec2 p{uni(f.origin().x + radius, f.origin().x + f.size().x - radius),
                  uni(f.origin().y + radius, f.origin().y + f.size().y - radius)};
      bool ok = !(s.avoidWater && f.IsWater(p.x, p.y)) && f.NormalAt(p.x, p.y).y >= cosMax;
      for (const TerrainArea& a : f.areas()) ok = ok && a.DistanceOutside(p) > s.areaMargin + radius;
      for (auto& [c, rad] : s.exclude) ok = ok && glm::length(p - c) > rad + radius;
      for (size_t k = fieldStart; ok && k < out.size(); ++k) {
        glm::vec2 q{out[k].position.x, out[k].position.z};
        // Measured between rims, not centres: radii 1 and 2 with a spacing of 1 need centres more
        // than 4 m apart.
        ok = glm::length(p - q) > radius + out[k].radius + s.minSpacing;
      }
      if (!ok) continue;
      out.push_back({{p.x, f.HeightAt(p.x, p.y), p.y}, radius, height, s.kind, r.name});
      ++placed;
    }
  }
}

// Parses and checks every field before generating any, so a fault in the last arena costs no
// generation work. A fault leaves result.terrain null and fills in error.
TerrainLoadResult TerrainBuilder::Build(const json& recipe, const std::string& file) {
  TerrainLoadResult result;
  try {
    auto t = std::make_shared<Terrain>();
    std::vector<FieldRecipe> recipes{ParseField(recipe, "main", false)};
    const json& arenas = Entry(recipe, "main").Array("arenas");
    std::set<std::string> names{"main"};
    for (size_t i = 0; i < arenas.size(); ++i) {
      recipes.push_back(ParseField(arenas[i], Label("arenas", i, arenas[i]), true));
      // This reference holds only until the next push_back, which may move the vector's elements.
      const FieldRecipe& a = recipes.back();
      if (!names.insert(a.name).second) throw RecipeFault(a.entry, "name", "\"" + a.name + "\" names two fields");
      for (size_t k = 0; k + 1 < recipes.size(); ++k) {
        const FieldRecipe& b = recipes[k];
        // Two rectangles are apart if one begins at or past the other's end on either axis, so
        // fields may touch. Each new arena is tested against all fields before it, which covers
        // every pair.
        bool apart = a.origin.x >= b.origin.x + b.size.x || b.origin.x >= a.origin.x + a.size.x ||
                     a.origin.y >= b.origin.y + b.size.y || b.origin.y >= a.origin.y + a.size.y;
        if (!apart) throw RecipeFault(a.entry, "center", "overlaps the field " + b.name + "; move it apart");
      }
    }
    size_t total = 0;
    // Each side has passed its own limit, but many large arenas could still add up; together the
    // fields may hold no more samples than a single one of the largest allowed size.
    for (const FieldRecipe& r : recipes) total += size_t(r.size.x / r.cell + 1) * size_t(r.size.y / r.cell + 1);
    if (total > size_t(kMaxSamplesPerSide) * kMaxSamplesPerSide)
      throw RecipeFault("main", "cellSize", "the fields together need too many samples; use larger cells");
    for (const FieldRecipe& r : recipes) {
      auto f = Generate(r);
      // Needs the finished field for the ground heights. Main is first in recipes, so it becomes
      // fields_[0], which Terrain::main() relies on.
      ScatterObstacles(r, *f, t->obstacles_);
      t->fields_.push_back(std::move(f));
    }
    // FNV-1a over the canonical text (nlohmann keeps keys sorted) and the generator version.
    uint64_t h = 1469598103934665603ull;
    auto mix = [&](unsigned char c) { h = (h ^ c) * 1099511628211ull; };
    // The dump includes keys that begin with an underscore, so editing a comment in the recipe
    // changes the hash as well; whitespace and key order in the file do not.
    for (char c : recipe.dump()) mix(static_cast<unsigned char>(c));
    // The version is fed in byte by byte, lowest first, by shifting, so the result does not depend
    // on the machine's byte order.
    for (int k = 0; k < 8; ++k) mix(static_cast<unsigned char>(kGeneratorVersion >> (8 * k)));
    t->hash_ = h;
    result.terrain = std::move(t);
  } catch (const RecipeFault& f) {
    result.error = TerrainError{file, f.entry, f.field, f.what()};
  } catch (const std::exception& ex) {
    result.error = TerrainError{file, "", "", ex.what()};
  }
  return result;
}

TerrainLoadResult Terrain::FromJson(const json& recipe, const std::string& fileLabel) {
  return TerrainBuilder::Build(recipe, fileLabel);
}

TerrainLoadResult Terrain::Load(const std::filesystem::path& file) {
  const std::string label = file.string();
  std::string error;
  const json j = ParseJsonFile(file, &error);
  if (!error.empty()) return {nullptr, TerrainError{label, "", "", error}};
  return FromJson(j, label);
}

// Empty parts are left out together with their separator, so an unreadable file reads "file:
// problem".
std::string TerrainError::message() const {
  std::string s = file;
  if (!entry.empty()) s += ": " + entry;
  if (!field.empty()) s += ": " + field;
  return s + ": " + problem;
}

}  // namespace yishou
