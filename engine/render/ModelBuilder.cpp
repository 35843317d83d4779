// Recipe parsing (with file-and-field errors) and the body-plan geometry of
// the procedural models.
#include "engine/assets/JsonLimits.h"
#include "engine/render/ModelBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtx/quaternion.hpp>

#include "engine/assets/Content.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/ImplicitMesh.h"
#include "engine/render/Renderer.h"

namespace yishou {

using json = nlohmann::json;
using glm::mat4;
using glm::vec3;
using glm::vec4;

// ---------------------------------------------------------------------------
// [SECTION] Parsing
// ---------------------------------------------------------------------------

namespace {

// Reads optional fields out of one JSON object into a recipe. A missing key leaves `out` as it
// was, so the recipe's default stands; a bad value does the same but also adds an error, which
// lets one pass report several mistakes. The error list is borrowed and must outlive the reader.
struct Reader {
  std::string_view source;
  std::vector<std::string>& errors;

  void Fail(const std::string& path, const std::string& what) {
    errors.push_back(std::string(source) + ": field '" + path + "': " + what);
  }
  // Null means the key is absent. The pointer looks into `obj`, so it holds only while that JSON
  // value lives and is not changed.
  const json* Find(const json& obj, const char* key) {
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
  }
  void Num(const json& obj, const char* key, const std::string& path, float& out, float lo, float hi) {
    const json* v = Find(obj, key);
    if (!v) return;
    // The finite-number test stands first because get<double> throws on a value such as text; the
    // || stops before reaching it. Both ends of the range are accepted.
    if (!JsonFiniteFloat(*v) || v->get<double>() < lo || v->get<double>() > hi) {
      Fail(path, "expected a number from " + Fmt(lo) + " to " + Fmt(hi) + ", got " + v->dump());
      return;
    }
    out = v->get<float>();
  }
  void Int(const json& obj, const char* key, const std::string& path, int& out, std::initializer_list<int> allowed) {
    const json* v = Find(obj, key);
    if (!v) return;
    // A value written 4.0 is a float to the JSON library and is refused here, even where 4 is
    // allowed.
    if (v->is_number_integer() && std::find(allowed.begin(), allowed.end(), v->get<int>()) != allowed.end()) {
      out = v->get<int>();
      return;
    }
    std::string list;
    for (int a : allowed) list += (list.empty() ? "" : ", ") + std::to_string(a);
    Fail(path, "expected one of " + list + ", got " + v->dump());
  }
  void Bool(const json& obj, const char* key, const std::string& path, bool& out) {
    const json* v = Find(obj, key);
    if (!v) return;
    if (!v->is_boolean()) { Fail(path, "expected true or false, got " + v->dump()); return; }
    out = v->get<bool>();
  }
  void Text(const json& obj, const char* key, const std::string& path, std::string& out,
            std::initializer_list<const char*> allowed = {}) {
    const json* v = Find(obj, key);
    if (!v) return;
    if (!v->is_string()) { Fail(path, "expected text, got " + v->dump()); return; }
    std::string s = v->get<std::string>();
    // An empty `allowed` list accepts any text, which is how the free-form name is read.
    if (allowed.size() && std::none_of(allowed.begin(), allowed.end(), [&](const char* a) { return s == a; })) {
      std::string list;
      for (const char* a : allowed) list += (list.empty() ? "\"" : ", \"") + std::string(a) + "\"";
      Fail(path, "expected one of " + list + ", got " + v->dump());
      return;
    }
    out = s;
  }
  // Takes "#rrggbb", "#rrggbbaa", or an array of three or four numbers from 0 to 1. Without an
  // alpha the colour is opaque. Whatever fits none of these falls through to the one error at the
  // end.
  void Color(const json& obj, const char* key, const std::string& path, vec4& out) {
    const json* v = Find(obj, key);
    if (!v) return;
    if (v->is_string()) {
      std::string s = v->get<std::string>();
      // Every digit is checked up front because strtoul stops quietly at the first character it
      // can't read. The cast to unsigned char is needed since isxdigit is undefined for negative
      // values.
      bool hex = (s.size() == 7 || s.size() == 9) && s[0] == '#' &&
                 std::all_of(s.begin() + 1, s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
      if (hex) {
        unsigned long n = std::strtoul(s.c_str() + 1, nullptr, 16);
        // Six digits are shifted up and given alpha ff so both lengths unpack alike: "#ff8000"
        // becomes 0xff8000ff, which gives (1, 0.502, 0, 1).
        if (s.size() == 7) n = (n << 8) | 0xff;
        out = vec4((n >> 24) & 0xff, (n >> 16) & 0xff, (n >> 8) & 0xff, n & 0xff) / 255.0f;
        return;
      }
    } else if (v->is_array() && (v->size() == 3 || v->size() == 4) &&
               std::all_of(v->begin(), v->end(), [](const json& c) { return c.is_number() && c.get<double>() >= 0 && c.get<double>() <= 1; })) {
      out = vec4((*v)[0].get<float>(), (*v)[1].get<float>(), (*v)[2].get<float>(), v->size() == 4 ? (*v)[3].get<float>() : 1.f);
      return;
    }
    Fail(path, "expected a colour \"#rrggbb\" or [r, g, b] in 0..1, got " + v->dump());
  }
  // Null covers both an absent object and one of the wrong type, so the caller simply skips its
  // fields. The key doubles as the error path, which suits top-level objects.
  const json* Object(const json& obj, const char* key) {
    const json* v = Find(obj, key);
    if (v && !v->is_object()) { Fail(key, "expected an object, got " + v->dump()); return nullptr; }
    return v;
  }
  // %g keeps limits short in messages: 50 prints as "50" and 0.05 as "0.05", where std::to_string
  // would add trailing zeros.
  static std::string Fmt(float f) {
    char b[32];
    std::snprintf(b, sizeof b, "%g", f);
    return b;
  }
};

// Indexed by the value of BodyPlan, so the order here must match the enum. A new plan also needs
// its name in Parse's allowed list and message, a higher loop limit there, and a case in
// Planner::Build.
const char* kPlanNames[] = {"quadruped", "biped", "bird", "serpent", "insect", "fish", "blob"};

}  // namespace

const char* ModelBuilder::PlanName(BodyPlan p) { return kPlanNames[int(p)]; }

// Goes through the whole recipe even after an error, collecting messages in `out.errors`; a field
// that failed keeps its default. Only a top level that isn't an object ends the parse early.
RecipeLoad ModelBuilder::Parse(const json& j, std::string_view source) {
  RecipeLoad out;
  ModelRecipe& r = out.recipe;
  Reader rd{source, out.errors};
  if (!j.is_object()) {
    rd.Fail("(top)", "expected a JSON object");
    return out;
  }
  rd.Text(j, "name", "name", r.name);
  if (!j.contains("plan")) rd.Fail("plan", "missing (one of quadruped, biped, bird, serpent, insect, fish, blob)");
  std::string plan;
  rd.Text(j, "plan", "plan", plan, {"quadruped", "biped", "bird", "serpent", "insect", "fish", "blob"});
  // A missing or refused plan leaves the text empty, which matches no name, so the recipe keeps
  // its default plan beside the error.
  for (int i = 0; i < 7; ++i)
    if (plan == kPlanNames[i]) r.plan = BodyPlan(i);
  const float kMax = 50;
  if (const json* b = rd.Object(j, "body")) {
    rd.Num(*b, "length", "body.length", r.bodyLength, 0.05f, kMax);
    rd.Num(*b, "height", "body.height", r.bodyHeight, 0.05f, kMax);
    rd.Num(*b, "width", "body.width", r.bodyWidth, 0.05f, kMax);
  }
  if (const json* h = rd.Object(j, "head")) {
    rd.Num(*h, "size", "head.size", r.headSize, 0.02f, kMax);
    rd.Num(*h, "neck", "head.neck", r.neck, 0, kMax);
    rd.Num(*h, "snout", "head.snout", r.snout, 0, kMax);
  }
  if (const json* l = rd.Object(j, "legs")) {
    // An absent count leaves the recipe's own value; the plans read a negative one as "use this
    // plan's usual number", while an explicit 0 means no legs.
    rd.Int(*l, "count", "legs.count", r.legCount, {0, 2, 4, 6});
    rd.Num(*l, "length", "legs.length", r.legLength, 0, kMax);
    rd.Num(*l, "thickness", "legs.thickness", r.legThickness, 0.005f, kMax);
  }
  if (const json* l = rd.Object(j, "legs")) rd.Bool(*l, "hooves", "legs.hooves", r.hooves);
  if (const json* t = rd.Object(j, "tail")) {
    rd.Num(*t, "length", "tail.length", r.tailLength, 0, kMax);
    rd.Text(*t, "tip", "tail.tip", r.tailTip, {"none", "tuft", "spike", "fin"});
  }
  if (const json* e = rd.Object(j, "ears")) {
    rd.Num(*e, "size", "ears.size", r.earSize, 0, kMax);
    rd.Text(*e, "shape", "ears.shape", r.earShape, {"pointed", "round", "long"});
  }
  if (const json* m = rd.Object(j, "mane")) rd.Num(*m, "size", "mane.size", r.maneSize, 0, kMax);
  if (const json* sp = rd.Object(j, "spikes")) {
    rd.Int(*sp, "count", "spikes.count", r.spikeCount, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    rd.Num(*sp, "size", "spikes.size", r.spikeSize, 0, kMax);
  }
  if (const json* e = rd.Object(j, "eyes")) rd.Num(*e, "size", "eyes.size", r.eyeSize, 0, kMax);
  // The lower limit must stay above zero, because NewPart divides the cube size by this value.
  rd.Num(j, "detail", "detail", r.detail, 0.5f, 3);
  if (const json* w = rd.Object(j, "wings")) rd.Num(*w, "span", "wings.span", r.wingSpan, 0, kMax);
  if (const json* h = rd.Object(j, "horns")) {
    rd.Int(*h, "count", "horns.count", r.hornCount, {0, 1, 2, 3, 4});
    rd.Num(*h, "length", "horns.length", r.hornLength, 0, kMax);
  }
  rd.Num(j, "pincers", "pincers", r.pincers, 0, kMax);
  rd.Bool(j, "shell", "shell", r.shell);
  rd.Text(j, "pattern", "pattern", r.pattern, {"none", "stripes", "spots", "scales", "belly"});
  if (const json* c = rd.Object(j, "colors")) {
    rd.Color(*c, "primary", "colors.primary", r.primary);
    rd.Color(*c, "secondary", "colors.secondary", r.secondary);
    rd.Color(*c, "accent", "colors.accent", r.accent);
  }
  rd.Num(j, "scale", "scale", r.scale, 0.01f, 100);
  return out;
}

// Reads and parses one recipe file. If the file can't be read as JSON, the result carries that
// single error and an untouched recipe.
RecipeLoad ModelBuilder::LoadFile(const std::string& path) {
  RecipeLoad out;
  std::string error;
  json j = ParseJsonFile(path, &error);
  if (!error.empty()) {
    out.errors.push_back(path + ": " + error);
    return out;
  }
  out = Parse(j, path);
  // A recipe without a name takes its file's: "models/wolf.json" becomes "wolf".
  if (!j.contains("name")) out.recipe.name = std::filesystem::path(path).stem().string();
  return out;
}

std::string ModelBuilder::ModelsDir() {
  return (Content::Dir() / "models").string();
}

std::vector<std::string> ModelBuilder::RecipeFiles() {
  std::vector<std::string> out;
  // With an error code, opening a missing directory gives an empty range instead of throwing, so
  // the list is just empty.
  std::error_code ec;
  for (auto& e : std::filesystem::directory_iterator(ModelsDir(), ec))
    if (e.path().extension() == ".json") out.push_back(e.path().string());
  // Directory order is unspecified; sorting makes the list the same on each run and machine.
  std::sort(out.begin(), out.end());
  return out;
}

// ---------------------------------------------------------------------------
// [SECTION] Geometry helpers
// ---------------------------------------------------------------------------

namespace {

// Used together as T(p) * S(s): the scale acts first, about the shape's own origin, and the move
// second, so the offset itself is not scaled.
mat4 T(vec3 p) { return glm::translate(mat4(1), p); }
mat4 S(vec3 s) { return glm::scale(mat4(1), s); }

// What a soft primitive is made of, for the skin's colouring.
enum Role { kSkin = 0, kBelly, kAccent, kDark };

// Maps a grid cube to a repeatable number from 0 to 1. No random state is involved, so a pattern
// comes out the same each time a mesh is built. The 24 bits kept fit a float exactly.
float Hash3(glm::ivec3 c) {
  uint32_t h = uint32_t(c.x) * 73856093u ^ uint32_t(c.y) * 19349663u ^ uint32_t(c.z) * 83492791u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return float(h & 0xffffff) / float(0xffffff);
}

// Distance to the nearest of one jittered point per cube of `size`: spots.
float Cells(vec3 p, float size) {
  // From here on lengths are in cubes, not metres, and so is the result. Skin's limits are
  // therefore fractions of `size`: 0.28 with a size of 0.16 is about 0.045 m.
  const vec3 q = p / size;
  // Floor, not a plain cast, because a cast rounds toward zero: -0.3 belongs to cube -1, and a
  // cast would merge the cubes on both sides of the origin.
  const glm::ivec3 c = glm::ivec3(glm::floor(q));
  // Any start above the greatest possible distance will do. The point in the cube holding q is at
  // most 0.9 away on each axis, or about 1.56.
  float best = 9;
  for (int dz = -1; dz <= 1; ++dz)
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const glm::ivec3 k = c + glm::ivec3(dx, dy, dz);
        // The jitter keeps each point between 0.1 and 0.9 of its own cube. A point two cubes off
        // is then at least 1.1 away, beyond the limits Skin tests, so looking at the 27 nearest
        // cubes is enough. Shifting the cube by 17 and 31 gives y and z numbers of their own.
        const vec3 at = vec3(k) + vec3(Hash3(k), Hash3(k + 17), Hash3(k + 31)) * 0.8f + 0.1f;
        best = std::min(best, glm::length(q - at));
      }
  return best;
}

// One joint of the model with the geometry that hangs on it. Shapes in `soft` and vertices in
// `extra` are relative to the pivot, so the part can turn about its joint. Shapes melt together
// only within one part, since each part gets a separate mesh.
struct Part {
  std::string name, parent;  // parent "" = the model root
  vec3 pivot{0};             // local position in the parent part
  vec3 origin{0};            // the joint in model space (patterns run across parts)
  SoftBody soft;             // the organic skin
  Mesh extra;                // hard pieces: eyes, wings, feathers
  float cell = 0.05f;        // surface-net cube of the near mesh

  void Blob(vec3 c, vec3 radii, vec4 color, int role = kSkin) { soft.shapes.push_back(SoftShape::Ellipsoid(c, radii, color, role)); }
  void Limb(vec3 a, vec3 b, float r0, float r1, vec4 color, int role = kSkin) {
    soft.shapes.push_back(SoftShape::Capsule(a, b, r0, r1, color, role));
  }
  // A limb through several points, radii tapering from r0 to r1.
  void Chain(const std::vector<vec3>& path, float r0, float r1, vec4 color, int role = kSkin) {
    // Written as i + 1 < size so that an empty path or a single point adds nothing, and the
    // division by size - 1 below never meets zero.
    for (size_t i = 0; i + 1 < path.size(); ++i) {
      // The taper goes by point number, not by length along the path. Four points from 0.4 to 0.1
      // give 0.4-0.3, 0.3-0.2 and 0.2-0.1; neighbouring capsules share the radius where they meet,
      // so there is no step.
      const float a = float(i) / float(path.size() - 1), b = float(i + 1) / float(path.size() - 1);
      Limb(path[i], path[i + 1], glm::mix(r0, r1, a), glm::mix(r0, r1, b), color, role);
    }
  }
  // Copies the primitive into `extra`, so one shared ball or cylinder can be used many times.
  // Primitives are built white, and the tint gives them their colour.
  void Hard(const MeshPtr& prim, const mat4& m, vec4 color) { extra.Append(*prim, m, color); }
};

// A thin sheet seen from both sides: a fan from `root` over the outline,
// coloured from `inner` at the root to `outer` at the rim.
void Sheet(Mesh& into, vec3 root, const std::vector<vec3>& outline, vec4 inner, vec4 outer) {
  // A fan needs two rim points for its first triangle.
  if (outline.size() < 2) return;
  // The sheet is added twice with separate vertices, because the two faces need opposite normals
  // and a vertex holds just one.
  for (int side = 0; side < 2; ++side) {
    const uint32_t base = uint32_t(into.positions.size());
    vec3 n = glm::cross(outline.front() - root, outline.back() - root);
    // If the first and last rim points lie in line with the root, the cross product vanishes and
    // up is used instead. Wings take this path: their outline starts at (0, 0, 0.35 chord) and
    // ends at (0, 0, -0.3 chord).
    n = glm::length(n) > 1e-9f ? glm::normalize(n) : vec3(0, 1, 0);
    if (side) n = -n;
    into.positions.push_back(root);
    into.normals.push_back(n);
    into.colors.push_back(inner);
    into.uvs.push_back({0, 0});
    for (size_t i = 0; i < outline.size(); ++i) {
      into.positions.push_back(outline[i]);
      into.normals.push_back(n);
      into.colors.push_back(outer);
      into.uvs.push_back({1, 0});
    }
    for (uint32_t i = 1; i < uint32_t(outline.size()); ++i) {
      // The root sits at `base` and the rim at base + 1 onward, so n rim points give n - 1
      // triangles on each side.
      uint32_t a = base, b = base + i, c = base + i + 1;
      // Wound so that (b - a) x (c - a) points along this side's normal.
      if (glm::dot(glm::cross(into.positions[b] - into.positions[a], into.positions[c] - into.positions[a]), n) < 0) std::swap(b, c);
      into.indices.insert(into.indices.end(), {a, b, c});
    }
  }
}

const vec4 kEyeWhite{0.96f, 0.94f, 0.88f, 1};
const vec4 kPupilColor{0.05f, 0.04f, 0.04f, 1};
const vec4 kNose{0.12f, 0.09f, 0.08f, 1};

// Turns a recipe into a list of parts. One plan method lays out the body and calls the shared
// pieces, which add parts or shapes; MeshOf then makes each part solid. Lengths are recipe metres
// before `scale`, which goes on the finished object. The recipe is borrowed and must outlive the
// planner.
struct Planner {
  const ModelRecipe& r;
  std::vector<Part> parts;
  // Initialised from `r`, so it has to be declared after it.
  float s = r.headSize;  // head size, the unit of faces

  // Adds a part and returns a reference into `parts`, which dies if the vector ever reallocates;
  // Build reserves room for that reason. The parent must already be in the list, or its origin is
  // left out of the sum.
  Part& NewPart(const std::string& name, const std::string& parent, vec3 pivot, float cell) {
    // Pivots add up to the joint's place in model space. With the body's pivot at y = 1.2 and the
    // head's at 0.2 above it, the head's origin is at y = 1.4.
    vec3 origin = pivot;
    for (const Part& p : parts)
      if (p.name == parent) origin += p.origin;
    // Higher detail means smaller cubes: 0.05 at detail 2 becomes 0.025.
    cell /= r.detail;
    parts.push_back({name, parent, pivot, origin, {}, {}, cell});
    // The melting distance follows the near cube size, so joins stay a couple of cubes wide and
    // the grid can show them; a cube of 0.025 gives 0.055. Finer detail therefore also tightens
    // the joins. The far mesh uses the same distance.
    parts.back().soft.blend = cell * 2.2f;
    return parts.back();
  }

  // The skin: belly lighter than the back, then the recipe's pattern.
  vec4 Skin(vec3 local, const Part& part, vec3 n, vec4 base, int role) const {
    // Belly, accent and dark shapes keep their own colour; pattern and shading apply to plain skin
    // alone.
    if (role != kSkin) return base;
    // Back to model space, so stripes and spots run on from one part to the next instead of
    // starting afresh at each joint.
    const vec3 p = local + part.origin;
    vec4 c = base;
    // The edges run from high to low, so the mix grows as the surface turns down: a normal with y
    // = -0.3 is halfway and takes 0.425 of the secondary colour. The "belly" pattern is this step
    // alone, having no branch below.
    if (r.pattern != "none") c = glm::mix(c, r.secondary, 0.85f * glm::smoothstep(0.05f, -0.65f, n.y));
    c = glm::mix(c, c * 0.82f, glm::smoothstep(0.35f, 1.0f, n.y));  // a darker back
    // Fades stripes and spots out toward the underside, from full at a level normal to nothing at
    // y = -0.35, so they don't cover the pale belly.
    const float side = glm::smoothstep(-0.35f, 0.0f, n.y);
    if (r.pattern == "stripes") {
      // Bands repeat about every 0.6 m along the body (2 pi / 10.5). The inner sine shifts them
      // with height and width, so they waver rather than ring the body evenly.
      const float band = std::sin(p.z * 10.5f + 1.8f * std::sin(p.y * 5 + p.x * 3));
      c = glm::mix(c, r.accent, side * glm::smoothstep(0.45f, 0.7f, band));
    } else if (r.pattern == "spots") {
      const float d = Cells(p, 0.16f);
      // The distance is small near a cell's point, hence the inversion: full accent within 0.28 of
      // a cube, none beyond 0.36.
      c = glm::mix(c, r.accent, side * (1 - glm::smoothstep(0.28f, 0.36f, d)));
    } else if (r.pattern == "scales") {
      const float d = Cells(p, 0.07f);
      // Darkest at the cell's point and back to full colour half a cube away, which reads as small
      // plates. Unlike the other two patterns it also covers the underside.
      c = glm::mix(c * 0.78f, c, glm::smoothstep(0.25f, 0.5f, d));
    }
    return c;
  }

  // -------------------------------------------------------------------------
  // Pieces shared by the plans

  // Skull around `c` (relative to the joint): muzzle or beak, nose, ears,
  // horns, eyes looking forward.
  void Face(Part& h, vec3 c, bool beak) {
    h.Blob(c, {s * 0.42f, s * 0.4f, s * 0.46f}, r.primary);
    h.Blob(c + vec3(0, -s * 0.14f, s * 0.1f), {s * 0.36f, s * 0.26f, s * 0.38f}, r.primary);
    if (r.snout > 0) {
      // The muzzle starts inside the skull so the two melt together, and the snout length is added
      // beyond it; a longer snout moves the tip and not the root.
      const vec3 a = c + vec3(0, -s * 0.08f, s * 0.26f), tip = c + vec3(0, -s * 0.13f, s * 0.3f + r.snout * 0.85f);
      if (beak) {
        h.Limb(a, tip + vec3(0, -s * 0.06f, 0), s * 0.2f, s * 0.02f, r.accent, kAccent);
      } else {
        h.Limb(a, tip, s * 0.28f, s * 0.22f, r.secondary, kBelly);
        h.Blob(tip + vec3(0, s * 0.07f, s * 0.12f), {s * 0.11f, s * 0.08f, s * 0.07f}, kNose, kDark);
      }
    }
    Ears(h, c);
    Horns(h, c);
    Eyes(h, c + vec3(0, s * 0.1f, 0), s * 0.4f);
  }

  // Eyes on a face of half-width `w` around `c`, looking forward and a little out.
  void Eyes(Part& h, vec3 c, float w, float size = 0) {
    // The plan's own size wins, then the recipe's, then a share of the head, so eyes are present
    // even when the recipe says 0.
    const float e = size > 0 ? size : r.eyeSize > 0 ? r.eyeSize : s * 0.11f;
    // Radius 1, so the scale given below is the eye's radius in metres. Built once and shared by
    // all models.
    static const MeshPtr ball = Meshes::Sphere(1, 8, 5);
    for (float side : {-1.f, 1.f}) {
      const vec3 dir = glm::normalize(vec3(side * 0.62f, 0.12f, 0.78f));
      const vec3 at = c + vec3(side * w * 0.62f, 0, w * 0.78f) + dir * e * 0.1f;
      h.Hard(ball, T(at) * S(vec3(e)), kEyeWhite);
      // The pupil's centre is 0.55 of the eye's radius out and its own radius 0.62, so it reaches
      // 1.17 and stands clear of the white, whose surface is at 1. The glint below pokes out of
      // the pupil in the same way.
      h.Hard(ball, T(at + dir * e * 0.55f) * S(vec3(e * 0.62f)), kPupilColor);
      h.Hard(ball, T(at + dir * e * 1.05f + vec3(side * -0.2f, 0.35f, 0) * e) * S(vec3(e * 0.16f)), vec4(1));
    }
  }

  void Ears(Part& h, vec3 c) {
    const float e = r.earSize;
    if (e <= 0) return;
    for (float side : {-1.f, 1.f}) {
      const vec3 base = c + vec3(side * s * 0.26f, s * 0.3f, -s * 0.08f);
      if (r.earShape == "round") {
        h.Blob(base + vec3(side * e * 0.2f, e * 0.35f, 0), {e * 0.45f, e * 0.45f, e * 0.16f}, r.primary);
      } else if (r.earShape == "long") {
        h.Limb(base, base + vec3(side * e * 0.9f, -e * 0.15f, -e * 0.35f), e * 0.22f, e * 0.12f, r.primary);
      } else {
        // Any shape other than "round" or "long" ends here, so pointed is the default. These ears
        // rise by their full size, whereas long ones go out sideways and droop a little.
        h.Limb(base, base + vec3(side * e * 0.3f, e, -e * 0.25f), e * 0.3f, e * 0.03f, r.primary);
      }
    }
  }

  // Horns rise from the brow and sweep back, tapering to a point.
  void Horns(Part& h, vec3 c) {
    const int n = r.hornCount;
    if (n <= 0 || r.hornLength <= 0) return;
    for (int i = 0; i < n; ++i) {
      // A single horn sits in the middle and avoids dividing by zero; two stand at -1 and 1, three
      // at -1, 0 and 1.
      const float t = n == 1 ? 0.f : float(i) / float(n - 1) * 2 - 1;  // -1 .. 1 across the head
      const vec3 base = c + vec3(t * s * 0.3f, s * 0.32f, s * 0.08f);
      const float L = r.hornLength;
      // The outward lean is multiplied by t, so outer horns spread while a middle one stays in the
      // head's plane.
      const vec3 mid = base + vec3(t * L * 0.3f, L * 0.55f, -L * 0.15f);
      const vec3 tip = mid + vec3(t * L * 0.15f, L * 0.35f, -L * 0.4f);
      h.Chain({base, mid, tip}, s * 0.07f + L * 0.04f, s * 0.012f, r.accent, kAccent);
    }
  }

  // A leg from its joint to the ground: thigh, shin, a paw or hoof.
  void Leg(const std::string& name, vec3 pivot, float length, float thick, bool front) {
    // Cubes must be finer than the limb's radius or the grid would miss it, so they follow the
    // thickness. The 0.012 floor, taken before detail is applied, keeps very thin legs from
    // needing huge grids.
    Part& l = NewPart(name, "Body", pivot, std::max(thick * 0.7f, 0.012f));
    // Front knees bend forward and hind ones back, since the model faces +Z.
    const vec3 knee{0, -length * 0.48f, front ? thick * 0.25f : -thick * 0.45f};
    const vec3 ankle{0, -length + thick * 0.55f, front ? 0 : thick * 0.2f};
    l.Limb({0, thick * 0.4f, 0}, knee, thick * 1.4f, thick * 0.9f, r.primary);
    l.Limb(knee, ankle, thick * 0.9f, thick * 0.7f, r.primary);
    // The foot is placed from `length` below the joint, so whoever calls Leg must put the joint
    // exactly that far above the ground.
    l.Blob({0, -length + thick * 0.42f, thick * 0.4f}, {thick * 0.95f, thick * 0.5f, thick * 1.3f},
           r.hooves ? kNose : r.secondary, r.hooves ? kDark : kBelly);
  }

  // An insect's leg: up to a knee, then down and out to a fine foot.
  void JointedLeg(const std::string& name, vec3 pivot, float side, float drop) {
    // `drop` is the height of the joint above the ground, where the foot ends. Knee and foot shift
    // in z with the joint's own z, so front legs reach forward, hind legs reach back and middle
    // ones go straight out.
    const float len = r.legLength, th = r.legThickness;
    Part& l = NewPart(name, "Body", pivot, std::max(th * 0.8f, 0.012f));
    const vec3 knee{side * len * 0.5f, len * 0.28f, pivot.z * 0.15f};
    const vec3 foot{side * len * 0.9f, -drop, pivot.z * 0.35f};
    l.Limb({0, 0, 0}, knee, th * 1.1f, th * 0.8f, r.primary);
    l.Limb(knee, foot, th * 0.8f, th * 0.35f, r.secondary, kBelly);
  }

  // A tail through the given bend (points relative to the joint), with its tip.
  void Tail(vec3 pivot, const std::vector<vec3>& path, float r0, float r1) {
    // Two points are the least that give the tip a direction. The last two must also differ, or
    // normalising their difference below yields NaN; the paths in use scale with the tail length,
    // which is above zero here.
    if (r.tailLength <= 0 || path.size() < 2) return;
    Part& t = NewPart("Tail", "Body", pivot, std::max(std::min(r0, 0.3f) * 0.6f, 0.02f));
    t.Chain(path, r0, r1, r.primary);
    const vec3 end = path.back(), dir = glm::normalize(path.back() - path[path.size() - 2]);
    if (r.tailTip == "tuft") {
      t.Blob(end + dir * r1 * 1.5f, vec3(r1 * 2.6f, r1 * 2.6f, r1 * 3.6f), r.accent, kAccent);
    } else if (r.tailTip == "spike") {
      // The spike is at least 0.12 of the tail's length, so a long thin tail still gets one that
      // shows.
      t.Limb(end, end + dir * std::max(r1 * 5, r.tailLength * 0.12f), r1 * 1.8f, r1 * 0.15f, r.accent, kAccent);
    } else if (r.tailTip == "fin") {
      t.Blob(end + dir * r0 * 0.6f, {r0 * 0.25f, r0 * 1.6f, r0 * 1.3f}, r.accent, kAccent);
    }
  }

  // Membrane wings (or fins) from the shoulders: a scalloped trailing edge and
  // a bone along the front.
  void Wings(vec3 pivot, float span, float chord, bool feathered) {
    if (span <= 0) return;
    for (float side : {-1.f, 1.f}) {
      // The pivot is given for the +x side and mirrored for the other. The cube size has no effect
      // on a wing with no soft shapes; its mesh is made of hard pieces.
      Part& w = NewPart(side < 0 ? "WingL" : "WingR", "Body", {side * pivot.x, pivot.y, pivot.z}, 0.05f);
      // `span` measures both wings tip to tip, so each takes half.
      const float h = span * 0.5f;
      std::vector<vec3> outline;
      // The outline goes round in order: front of the root, along the leading edge to the tip,
      // then back along the trailing edge. Sheet joins neighbouring points, so a point out of
      // order would fold the wing.
      outline.push_back({0, 0, chord * 0.35f});
      outline.push_back({side * h * 0.45f, h * 0.08f, chord * 0.42f});
      outline.push_back({side * h, h * 0.12f, chord * 0.1f});
      const int scallops = feathered ? 6 : 4;
      for (int i = 1; i <= scallops; ++i) {
        const float t = float(i) / float(scallops);
        const float x = glm::mix(h * 0.95f, h * 0.05f, t);
        const float back = chord * glm::mix(0.25f, 0.55f, std::sin(t * 3.1416f) * 0.7f + t * 0.3f);
        // On a membrane every odd point is pulled forward, which cuts the scallops; feathered
        // wings get a notch after each feather instead.
        const float dip = (i % 2) && !feathered ? chord * 0.12f : 0;
        outline.push_back({side * x, h * 0.1f * (1 - t), -back + dip});
        if (feathered && i < scallops) outline.push_back({side * (x - h * 0.08f), h * 0.1f * (1 - t), -back * 0.82f});
      }
      outline.push_back({0, 0, -chord * 0.3f});
      Sheet(w.extra, {0, 0, 0}, outline, r.secondary, r.accent);
      if (!feathered) {
        static const MeshPtr bone = Meshes::Cylinder(1, 0.3f, 1, 5);
        const vec3 a{0, 0, chord * 0.35f}, b{side * h, h * 0.12f, chord * 0.1f};
        const vec3 d = b - a;
        // The cylinder stands along +Y from 0 to 1, so it is turned from +Y to the leading edge.
        // glm::rotation expects unit vectors, hence the normalising.
        glm::quat q = glm::rotation(vec3(0, 1, 0), glm::normalize(d));
        // Read right to left: stretched to the edge's length, turned, then moved to the root, so
        // its thin end meets the wing tip.
        w.Hard(bone, T(a) * glm::mat4_cast(q) * S(vec3(chord * 0.05f, glm::length(d), chord * 0.05f)), r.primary);
      }
    }
  }

  // Spikes or a ridge along the back from z0 to z1 at height y(z).
  void BackSpikes(Part& b, float z0, float z1, const std::function<float(float)>& y) {
    const int n = r.spikeCount;
    for (int i = 0; i < n; ++i) {
      // Spikes sit in the middle of equal slots: four between 1 and -1 stand at 0.75, 0.25, -0.25
      // and -0.75. With no spikes the loop doesn't run and nothing is divided by n.
      const float z = glm::mix(z0, z1, (float(i) + 0.5f) / float(n));
      // Tallest mid-back: of five, the middle one has the full size and the end ones about 0.79 of
      // it.
      const float size = r.spikeSize * (0.7f + 0.3f * std::sin(3.1416f * (float(i) + 0.5f) / float(n)));
      // The root starts 0.3 of the size under the back, so the spike melts into the body rather
      // than resting on it.
      b.Limb({0, y(z) - size * 0.3f, z}, {0, y(z) + size, z - size * 0.35f}, size * 0.35f, size * 0.04f, r.accent, kAccent);
    }
  }

  // A mane: tufts round the neck where it leaves the body.
  void Mane(Part& b, vec3 at, vec3 toward) {
    if (r.maneSize <= 0) return;
    const float m = r.maneSize;
    // `at` and `toward` must differ, and not by a purely vertical step, or one of the normalised
    // vectors here becomes NaN. The plans that call this always step forward in z as well.
    const vec3 fwd = glm::normalize(toward - at);
    const vec3 right = glm::normalize(glm::cross(vec3(0, 1, 0), fwd)), up = glm::cross(fwd, right);
    for (int i = 0; i < 7; ++i) {
      // Angle 0 is straight up. Seven tufts cover about 109 degrees to each side, leaving the
      // throat open.
      const float a = -1.9f + 3.8f * float(i) / 6.f;  // over the top and down the sides
      const vec3 out = up * std::cos(a) + right * std::sin(a);
      // Odd tufts sit a little further forward, so the mane is not one flat ring.
      b.Blob(at + out * m * 0.55f + fwd * m * 0.1f * float(i % 2), {m * 0.5f, m * 0.5f, m * 0.6f}, r.accent, kAccent);
    }
  }

  // Pairs add up: 2 gives the hind legs, 4 adds the front and 6 the middle. Parts are named for
  // their place, so a two-legged body has LegBL and LegBR.
  void LegsFourOrSix(float y, float dz, float halfWidth, float length, int count) {
    if (count >= 2) {
      Leg("LegBL", {-halfWidth, y, -dz}, length, r.legThickness, false);
      Leg("LegBR", {halfWidth, y, -dz}, length, r.legThickness, false);
    }
    if (count >= 4) {
      Leg("LegFL", {-halfWidth, y, dz}, length, r.legThickness, true);
      Leg("LegFR", {halfWidth, y, dz}, length, r.legThickness, true);
    }
    if (count >= 6) {
      Leg("LegML", {-halfWidth, y, 0}, length, r.legThickness, true);
      Leg("LegMR", {halfWidth, y, 0}, length, r.legThickness, true);
    }
  }

  // About twenty cubes along the longest side, whatever the size: a 2 m body gets 0.1 m cubes at
  // detail 1.
  float BodyCell() const { return std::max({r.bodyLength, r.bodyHeight, r.bodyWidth}) / 20.f; }
  float HeadCell() const { return std::max(s / 8.5f, 0.012f); }

  // -------------------------------------------------------------------------
  // Body plans. The model root stands on the ground at y = 0, facing +Z.

  void Quadruped() {
    const float L = r.bodyLength, H = r.bodyHeight, W = r.bodyWidth, leg = r.legLength, th = r.legThickness;
    // The body's height cancels out against the legs': joints sit 0.25 H under this pivot, which
    // leaves them exactly one leg length above the ground. Change one of the two numbers and the
    // feet sink or float.
    Part& b = NewPart("Body", "", {0, leg + H * 0.25f, 0}, BodyCell());
    b.Blob({0, 0, 0}, {W * 0.44f, H * 0.42f, L * 0.4f}, r.primary);
    b.Blob({0, H * 0.05f, L * 0.2f}, {W * 0.5f, H * 0.5f, L * 0.27f}, r.primary);   // chest
    b.Blob({0, H * 0.02f, -L * 0.25f}, {W * 0.46f, H * 0.46f, L * 0.25f}, r.primary);  // haunch
    // Muscle over each leg joint. The legs are separate meshes and can't melt into the body, so
    // these lumps cover the place where they enter.
    for (float sx : {-1.f, 1.f})
      for (float sz : {-1.f, 1.f}) b.Blob({sx * W * 0.3f, -H * 0.15f, sz * L * 0.3f}, {th * 1.7f, H * 0.3f, th * 2.1f}, r.primary);
    if (r.shell) b.Blob({0, H * 0.2f, 0}, {W * 0.62f, H * 0.5f, L * 0.58f}, r.accent, kAccent);
    // The mane belongs to the body, so it stays put when the head turns.
    Mane(b, {0, H * 0.3f, L * 0.36f}, {0, H * 0.5f + r.neck, L * 0.45f + r.neck});
    // Follows the back as half an ellipse: 0.45 H in the middle and 0.27 H at z = -0.4 L. The max
    // keeps the square root from going negative beyond the ends.
    BackSpikes(b, L * 0.3f, -L * 0.4f, [&](float z) { return H * 0.45f * std::sqrt(std::max(0.f, 1 - z * z / (L * L * 0.25f))); });
    Part& h = NewPart("Head", "Body", {0, H * 0.25f, L * 0.42f}, HeadCell());
    const vec3 c{0, r.neck * 0.6f + s * 0.2f, r.neck + s * 0.4f};
    // The neck starts behind the joint, inside the body, so the gap between the two meshes stays
    // hidden.
    h.Limb({0, -s * 0.1f, -s * 0.2f}, c, s * 0.34f, s * 0.3f, r.primary);
    Face(h, c, false);
    // A negative count stands for this plan's usual four legs.
    LegsFourOrSix(-H * 0.25f, L * 0.32f, W * 0.32f, leg, r.legCount < 0 ? 4 : r.legCount);
    const float t = r.tailLength, tr = std::min(W, H) * 0.12f;
    Tail({0, H * 0.1f, -L * 0.46f}, {{0, 0, 0}, {0, t * 0.25f, -t * 0.45f}, {0, t * 0.3f, -t * 0.8f}, {0, t * 0.42f, -t}}, tr, tr * 0.45f);
    Wings({W * 0.38f, H * 0.3f, L * 0.1f}, r.wingSpan, L * 0.45f, false);
  }

  void Biped() {
    const float L = r.bodyLength, H = r.bodyHeight, W = r.bodyWidth, leg = r.legLength, th = r.legThickness;
    Part& b = NewPart("Body", "", {0, leg + H * 0.45f, 0}, BodyCell());
    b.Blob({0, H * 0.12f, 0}, {W * 0.5f, H * 0.38f, L * 0.45f}, r.primary);   // chest and shoulders
    b.Blob({0, -H * 0.2f, L * 0.04f}, {W * 0.4f, H * 0.3f, L * 0.42f}, r.primary);  // belly
    b.Blob({0, -H * 0.05f, L * 0.2f}, {W * 0.3f, H * 0.34f, L * 0.2f}, r.secondary, kBelly);
    for (float side : {-1.f, 1.f}) b.Blob({side * W * 0.46f, H * 0.3f, 0}, {th * 1.8f, th * 1.6f, th * 1.8f}, r.primary);
    Mane(b, {0, H * 0.42f, -L * 0.05f}, {0, H * 0.6f + r.neck, L * 0.1f});
    BackSpikes(b, L * 0.2f, -L * 0.3f, [&](float) { return H * 0.35f; });
    Part& h = NewPart("Head", "Body", {0, H * 0.45f, 0}, HeadCell());
    const vec3 c{0, r.neck + s * 0.42f, s * 0.1f};
    h.Limb({0, -s * 0.1f, 0}, c, s * 0.3f, s * 0.28f, r.primary);
    Face(h, c, false);
    // The pivot is 0.45 H above leg height and the joint 0.42 H below it, so 0.03 H is added to
    // the leg to bring the foot to the ground.
    Leg("LegBL", {-W * 0.22f, -H * 0.42f, 0}, leg + H * 0.03f, th, true);
    Leg("LegBR", {W * 0.22f, -H * 0.42f, 0}, leg + H * 0.03f, th, true);
    // Arms hang from the shoulders under the front-leg names.
    for (float side : {-1.f, 1.f}) {
      Part& a = NewPart(side < 0 ? "LegFL" : "LegFR", "Body", {side * W * 0.52f, H * 0.3f, 0}, std::max(th * 0.55f, 0.012f));
      const float len = leg * 1.1f;
      const vec3 elbow{side * th * 0.6f, -len * 0.5f, -th * 0.3f}, hand{side * th * 0.5f, -len, th};
      a.Limb({0, 0, 0}, elbow, th * 1.2f, th * 0.85f, r.primary);
      a.Limb(elbow, hand, th * 0.85f, th * 0.75f, r.primary);
      a.Blob(hand, vec3(th * 1.1f, th * 1.0f, th * 1.2f), r.secondary, kBelly);
    }
    const float t = r.tailLength;
    Tail({0, -H * 0.3f, -L * 0.45f}, {{0, 0, 0}, {0, -t * 0.2f, -t * 0.5f}, {0, t * 0.1f, -t}}, th * 0.6f, th * 0.3f);
    Wings({W * 0.35f, H * 0.3f, -L * 0.3f}, r.wingSpan, H * 0.5f, false);
  }

  void Bird() {
    const float L = r.bodyLength, H = r.bodyHeight, W = r.bodyWidth, leg = r.legLength, th = r.legThickness;
    Part& b = NewPart("Body", "", {0, leg + H * 0.35f, 0}, BodyCell());
    b.Blob({0, 0, 0}, {W * 0.46f, H * 0.46f, L * 0.42f}, r.primary);
    b.Blob({0, -H * 0.06f, L * 0.2f}, {W * 0.42f, H * 0.42f, L * 0.28f}, r.secondary, kBelly);  // breast
    b.Limb({0, H * 0.02f, -L * 0.2f}, {0, H * 0.1f, -L * 0.5f}, H * 0.3f, H * 0.08f, r.primary);  // rump to the tail
    Part& h = NewPart("Head", "Body", {0, H * 0.3f, L * 0.4f}, HeadCell());
    const vec3 c{0, r.neck + s * 0.3f, s * 0.3f};
    h.Limb({0, -s * 0.2f, -s * 0.1f}, c, s * 0.34f, s * 0.3f, r.primary);
    h.Blob(c, {s * 0.4f, s * 0.4f, s * 0.44f}, r.primary);
    if (r.snout > 0) {
      const vec3 a = c + vec3(0, -s * 0.06f, s * 0.3f);
      h.Limb(a, a + vec3(0, -s * 0.1f, r.snout), s * 0.17f, s * 0.02f, r.accent, kAccent);
    }
    Horns(h, c);  // a crest
    Eyes(h, c + vec3(0, s * 0.06f, -s * 0.05f), s * 0.4f);
    for (float side : {-1.f, 1.f}) {
      Part& l = NewPart(side < 0 ? "LegBL" : "LegBR", "Body", {side * W * 0.2f, -H * 0.35f, 0}, std::max(th * 0.4f, 0.01f));
      l.Limb({0, th, 0}, {0, -leg * 0.4f, -th * 0.3f}, th * 1.1f, th * 0.5f, r.primary);
      l.Limb({0, -leg * 0.4f, -th * 0.3f}, {0, -leg + th * 0.2f, 0}, th * 0.4f, th * 0.35f, r.accent, kAccent);
      for (float toe : {-0.5f, 0.f, 0.5f})
        l.Limb({0, -leg + th * 0.2f, 0}, {toe * th * 2, -leg + th * 0.15f, th * 2.4f}, th * 0.3f, th * 0.2f, r.accent, kAccent);
    }
    // A bird always has wings: without a span above zero it gets 1.6 body lengths.
    Wings({W * 0.42f, H * 0.15f, L * 0.05f}, r.wingSpan > 0 ? r.wingSpan : L * 1.6f, L * 0.55f, true);
    if (r.tailLength > 0) {
      Part& t = NewPart("Tail", "Body", {0, H * 0.05f, -L * 0.45f}, 0.05f);
      const float tl = r.tailLength, half = W * 0.5f + tl * 0.25f;
      std::vector<vec3> fan;
      // Seven feather tips with six points between them, thirteen in all. The middle feather has
      // the full length and the outer ones 0.85 of it; the points between stay at 0.85, which
      // makes the notches.
      for (int i = 0; i <= 6; ++i) {
        const float u = float(i) / 6.f * 2 - 1;
        fan.push_back({u * half, tl * 0.2f - std::abs(u) * tl * 0.1f, -tl * (1 - 0.15f * std::abs(u))});
        if (i < 6) fan.push_back({(u + 1.f / 6.f) * half * 0.9f, tl * 0.2f, -tl * 0.85f});
      }
      Sheet(t.extra, {0, 0, 0}, fan, r.secondary, r.accent);
    }
  }

  void Serpent() {
    const float L = r.bodyLength, H = r.bodyHeight, W = r.bodyWidth, leg = r.legLength;
    const int legs = r.legCount < 0 ? 0 : r.legCount;
    // Without legs the body lies on the ground, its centre half its height up; with legs it rides
    // at leg height plus the 0.3 H that the joints are set below.
    const float y = legs > 0 ? leg + H * 0.3f : H * 0.5f;
    Part& b = NewPart("Body", "", {0, y, 0}, BodyCell());
    const float rad = std::min(W, H) * 0.5f;
    b.Chain({{0, -H * 0.05f, -L * 0.48f}, {0, H * 0.05f, -L * 0.2f}, {0, 0, L * 0.1f}, {0, H * 0.12f, L * 0.45f}}, rad * 0.9f, rad * 0.95f, r.primary);
    b.Blob({0, -H * 0.12f, 0}, {W * 0.38f, H * 0.25f, L * 0.42f}, r.secondary, kBelly);
    Mane(b, {0, H * 0.25f, L * 0.42f}, {0, H * 0.45f + r.neck, L * 0.5f + r.neck});
    BackSpikes(b, L * 0.4f, -L * 0.45f, [&](float) { return rad * 0.85f; });
    Part& h = NewPart("Head", "Body", {0, H * 0.2f, L * 0.48f}, HeadCell());
    const vec3 c{0, r.neck * 0.5f + s * 0.1f, r.neck + s * 0.45f};
    h.Limb({0, -s * 0.1f, -s * 0.3f}, c, rad, s * 0.34f, r.primary);
    Face(h, c, false);
    LegsFourOrSix(-H * 0.3f, L * 0.3f, W * 0.4f, leg, legs);
    // The tail's joint is at height y, so going down by y reaches the ground, less 0.7 of the body
    // radius for its thickness. With H and W of 0.4 and no legs, y and the radius are both 0.2 and
    // the drop is 0.06. The sideways offsets in the path give it an S-bend.
    const float t = r.tailLength, dropTo = -y + rad * 0.7f;  // the tail rests on the ground
    Tail({0, 0, -L * 0.45f},
         {{0, 0, 0}, {t * 0.08f, dropTo * 0.5f, -t * 0.3f}, {-t * 0.08f, dropTo, -t * 0.62f}, {t * 0.05f, dropTo, -t}},
         rad * 0.85f, rad * 0.15f);
    Wings({W * 0.4f, H * 0.35f, L * 0.15f}, r.wingSpan, L * 0.5f, false);
  }

  void Insect() {
    const float L = r.bodyLength, H = r.bodyHeight, W = r.bodyWidth;
    // Lower than the legs are long, since they spread out to the sides with bent knees.
    const float y = r.legLength * 0.45f + H * 0.3f;
    Part& b = NewPart("Body", "", {0, y, 0}, BodyCell());
    b.Blob({0, 0, L * 0.2f}, {W * 0.4f, H * 0.42f, L * 0.26f}, r.primary);     // thorax
    b.Blob({0, H * 0.04f, -L * 0.16f}, {W * 0.5f, H * 0.48f, L * 0.34f}, r.primary);  // abdomen
    for (int i = 0; i < 3; ++i)  // the abdomen's rings
      b.Blob({0, -H * 0.1f, -L * (0.02f + 0.14f * float(i))}, {W * 0.46f, H * 0.36f, L * 0.05f}, r.secondary, kBelly);
    if (r.shell) b.Blob({0, H * 0.18f, -L * 0.05f}, {W * 0.56f, H * 0.4f, L * 0.46f}, r.accent, kAccent);
    BackSpikes(b, L * 0.35f, -L * 0.4f, [&](float) { return H * (r.shell ? 0.55f : 0.45f); });
    Part& h = NewPart("Head", "Body", {0, 0, L * 0.48f}, HeadCell());
    const vec3 c{0, 0, s * 0.42f};
    h.Blob(c, {s * 0.45f, s * 0.38f, s * 0.42f}, r.primary);
    Horns(h, c);
    Eyes(h, c + vec3(0, s * 0.1f, -s * 0.02f), s * 0.44f, s * 0.15f);
    if (r.pincers > 0)
      for (float side : {-1.f, 1.f}) {
        const vec3 base = c + vec3(side * s * 0.4f, -s * 0.15f, s * 0.25f);
        const vec3 elbow = base + vec3(side * r.pincers * 0.35f, 0, r.pincers * 0.55f);
        const vec3 tip = elbow + vec3(-side * r.pincers * 0.1f, 0, r.pincers * 0.45f);
        // An arm in the body's colour ending in a claw of two jaws.
        h.Chain({base, elbow, tip}, r.pincers * 0.1f, r.pincers * 0.08f, r.primary);
        h.Blob(tip + vec3(0, 0, r.pincers * 0.12f), {r.pincers * 0.22f, r.pincers * 0.15f, r.pincers * 0.26f}, r.primary);
        h.Limb(tip + vec3(side * r.pincers * 0.06f, 0, r.pincers * 0.2f), tip + vec3(-side * r.pincers * 0.06f, 0, r.pincers * 0.55f),
               r.pincers * 0.1f, r.pincers * 0.02f, r.accent, kAccent);
        h.Limb(tip + vec3(side * r.pincers * 0.14f, 0, r.pincers * 0.2f), tip + vec3(side * r.pincers * 0.12f, 0, r.pincers * 0.48f),
               r.pincers * 0.08f, r.pincers * 0.02f, r.accent, kAccent);
      }
    const int legs = r.legCount < 0 ? 6 : r.legCount;
    const char* names[3][2] = {{"LegFL", "LegFR"}, {"LegML", "LegMR"}, {"LegBL", "LegBR"}};
    const float zs[3] = {0.28f, 0, -0.28f};
    const int pairs = legs / 2;
    for (int p = 0; p < 3; ++p) {
      // Three pairs use all rows, two pairs leave out the middle one, and a single pair goes at
      // the back.
      if ((pairs == 2 && p == 1) || (pairs == 1 && p != 2) || pairs == 0) continue;
      for (int side = 0; side < 2; ++side) {
        const float sx = side == 0 ? -1.f : 1.f;
        // The drop equals the joint's height above the ground: for legs of 0.6 and H of 0.3, y is
        // 0.36 and the joint is at 0.33, so the foot lands at 0.
        JointedLeg(names[p][side], {sx * W * 0.4f, -H * 0.1f, zs[p] * L}, sx, y - H * 0.1f);
      }
    }
    // A scorpion's tail curls up over the back.
    const float t = r.tailLength, tr = std::min(W, H) * 0.18f;
    // The path climbs and then comes forward again, from -0.35 to -0.05 of its length, bringing
    // the tip in over the body.
    Tail({0, H * 0.1f, -L * 0.48f},
         {{0, 0, 0}, {0, t * 0.25f, -t * 0.35f}, {0, t * 0.7f, -t * 0.35f}, {0, t * 0.95f, -t * 0.05f}}, tr, tr * 0.6f);
    Wings({W * 0.3f, H * 0.4f, 0}, r.wingSpan, L * 0.6f, false);
  }

  void Fish() {
    const float L = r.bodyLength, H = r.bodyHeight, W = r.bodyWidth;
    Part& b = NewPart("Body", "", {0, H * 0.5f, 0}, BodyCell());
    b.Blob({0, 0, L * 0.05f}, {W * 0.5f, H * 0.5f, L * 0.42f}, r.primary);
    b.Limb({0, 0, -L * 0.1f}, {0, H * 0.05f, -L * 0.45f}, std::min(W, H) * 0.42f, std::min(W, H) * 0.16f, r.primary);
    b.Blob({0, -H * 0.2f, L * 0.08f}, {W * 0.42f, H * 0.3f, L * 0.36f}, r.secondary, kBelly);
    b.Blob({0, H * 0.42f, -L * 0.05f}, {W * 0.06f, H * 0.3f, L * 0.16f}, r.accent, kAccent);  // dorsal fin
    BackSpikes(b, L * 0.3f, -L * 0.42f, [&](float z) { return H * 0.46f * std::sqrt(std::max(0.f, 1 - z * z / (L * L * 0.2f))); });
    Part& h = NewPart("Head", "Body", {0, 0, L * 0.34f}, HeadCell());
    const vec3 c{0, 0, s * 0.3f};
    h.Blob(c, {s * 0.44f, s * 0.4f, s * 0.5f}, r.primary);
    h.Blob(c + vec3(0, -s * 0.18f, s * 0.1f), {s * 0.4f, s * 0.18f, s * 0.44f}, r.secondary, kBelly);
    Horns(h, c);
    Eyes(h, c + vec3(0, s * 0.02f, -s * 0.08f), s * 0.46f);
    const float t = r.tailLength, tr = std::min(W, H) * 0.16f;
    // The tail is built here and not through Tail(), because it ends in two flat flukes whatever
    // the recipe's tip says.
    if (t > 0) {
      Part& tail = NewPart("Tail", "Body", {0, 0, -L * 0.42f}, std::max(tr * 0.4f, 0.02f));
      tail.Limb({0, 0, 0}, {0, t * 0.08f, -t * 0.7f}, tr, tr * 0.45f, r.primary);
      for (float side : {-1.f, 1.f})  // flukes
        tail.Blob({side * W * 0.38f, t * 0.08f, -t * 0.85f}, {W * 0.45f, tr * 0.22f + 0.01f, t * 0.2f}, r.secondary, kBelly);
    }
    // Side fins appear even without a span. They use the wing names but are soft shapes, thin in
    // y, with 0.01 added so that small fins keep some thickness.
    const float fin = r.wingSpan > 0 ? r.wingSpan : W * 0.9f;
    for (float side : {-1.f, 1.f}) {
      Part& w = NewPart(side < 0 ? "WingL" : "WingR", "Body", {side * W * 0.42f, -H * 0.2f, L * 0.12f}, std::max(fin * 0.03f, 0.02f));
      w.Blob({side * fin * 0.25f, -fin * 0.05f, -L * 0.04f}, {fin * 0.28f, fin * 0.04f + 0.01f, L * 0.1f}, r.secondary, kBelly);
    }
  }

  // Uses the body's size, the head size, the colours and the horns; legs, tail, ears, wings and
  // spikes in the recipe change nothing here.
  void Blob() {
    const float L = r.bodyLength, H = r.bodyHeight, W = r.bodyWidth;
    Part& b = NewPart("Body", "", {0, H * 0.5f, 0}, BodyCell());
    b.Blob({0, H * 0.05f, 0}, {W * 0.5f, H * 0.46f, L * 0.5f}, r.primary);
    b.Blob({0, -H * 0.32f, 0}, {W * 0.56f, H * 0.18f, L * 0.56f}, r.secondary, kBelly);  // the spread foot
    b.Blob({0, H * 0.3f, -L * 0.05f}, {W * 0.2f, H * 0.2f, L * 0.2f}, r.accent, kAccent);  // a glossy crown
    // The "head" is the face on the front of the blob: big eyes, a mouth, any feelers.
    Part& h = NewPart("Head", "Body", {0, H * 0.12f, L * 0.42f}, HeadCell());
    h.Blob({0, -s * 0.45f, 0.02f}, {s * 0.22f, s * 0.06f, s * 0.06f}, kNose, kDark);
    Eyes(h, {0, 0, -s * 0.2f}, s * 0.5f, s * 0.22f);
    // The horns are anchored back and up from the face joint, so they rise from the top of the
    // body rather than from the brow.
    Horns(h, {0, H * 0.3f, -L * 0.2f});
  }

  void Build() {
    // The fullest plans make eleven: body, head, six legs, tail and two wings. A plan that could
    // pass sixteen needs a larger number here, or the references held while adding parts would
    // dangle.
    parts.reserve(16);  // parts are filled through references while others are added
    switch (r.plan) {
      case BodyPlan::Quadruped: Quadruped(); break;
      case BodyPlan::Biped: Biped(); break;
      case BodyPlan::Bird: Bird(); break;
      case BodyPlan::Serpent: Serpent(); break;
      case BodyPlan::Insect: Insect(); break;
      case BodyPlan::Fish: Fish(); break;
      case BodyPlan::Blob: Blob(); break;
    }
  }

  // The part's mesh at `coarse` times its near cube size: skin, then the hard pieces.
  MeshPtr MeshOf(const Part& p, float coarse) const {
    // The part is passed along because Skin needs its origin. The cap on cubes grows with detail,
    // 48 at 1 and 144 at 3, or finer cubes would be coarsened again.
    MeshPtr m = MeshSoftBody(p.soft, p.cell * coarse, [&](vec3 q, vec3 n, vec4 base, int role) { return Skin(q, p, n, base, role); },
                             int(48 * r.detail));
    // Added after the skin is coloured, so eyes and wings keep the colours they were given and
    // take no pattern.
    if (!p.extra.positions.empty()) m->Append(p.extra);
    m->Finish();
    return m;
  }
};

// Meshes by recipe (all fields), so identical beasts share buffers; the far
// mesh has cubes this many times larger.
constexpr float kFarCoarse = 2.4f;
constexpr float kFarFrom = 22;  // metres from the camera
// What Build needs to make one object, kept once the planner is gone.
struct CachedPart { std::string name, parent; vec3 pivot; MeshPtr mesh, far; };
// A static inside the function is created on first use, so it does not depend on the order in
// which other files' statics are set up.
std::map<std::string, std::vector<CachedPart>>& Cache() {
  static std::map<std::string, std::vector<CachedPart>> c;
  return c;
}

// The text that decides whether two recipes share meshes. A new field that alters shape or colour
// must be added here, or beasts that differ in it would get the same mesh. `scale` is left out on
// purpose: it goes on the root object, so large and small copies share.
std::string Key(const ModelRecipe& r) {
  char b[768];
  auto c = [](vec4 v) { return int(v.r * 255) << 24 | int(v.g * 255) << 16 | int(v.b * 255) << 8 | int(v.a * 255); };
  std::snprintf(b, sizeof b, "%d|%g %g %g|%g %g %g|%d %g %g|%g %s|%g|%d %g|%g|%d|%s|%x %x %x|%g %s|%g|%d %g|%g|%d|%g", int(r.plan),
                r.bodyLength, r.bodyHeight, r.bodyWidth, r.headSize, r.neck, r.snout, r.legCount, r.legLength, r.legThickness,
                r.tailLength, r.tailTip.c_str(), r.wingSpan, r.hornCount, r.hornLength, r.pincers, int(r.shell),
                r.pattern.c_str(), c(r.primary), c(r.secondary), c(r.accent), r.earSize, r.earShape.c_str(), r.maneSize,
                r.spikeCount, r.spikeSize, r.eyeSize, int(r.hooves), r.detail);
  return b;
}

// The body's bounds are those of its nominal ellipsoid (and shell), not of
// the skin: the bite's reach and the bosses' approach are measured from the
// body's size, and a mane or a spike must not change a fight.
Bounds NominalBodyBounds(const ModelRecipe& r) {
  // Radius 0.5 makes the ball one unit across, so scaling by `size` gives an ellipsoid with
  // exactly the recipe's width, height and length.
  static const MeshPtr ball = Meshes::Sphere(0.5f, 10, 7);
  const vec3 size{r.bodyWidth, r.bodyHeight, r.bodyLength};
  Mesh m;
  m.Append(*ball, S(size));
  if (r.shell) m.Append(*ball, T({0, size.y * 0.18f, 0}) * S(size * vec3(1.2f, 0.95f, 1.12f)));
  return m.bounds;
}

// Returns the cached parts, building both levels of detail the first time a recipe is seen. The
// reference stays good while other recipes are added, because std::map doesn't move its entries,
// but ClearCache ends it.
const std::vector<CachedPart>& PartsFor(const ModelRecipe& r) {
  auto key = Key(r);
  auto it = Cache().find(key);
  if (it != Cache().end()) return it->second;
  Planner p{r, {}};
  p.Build();
  std::vector<CachedPart> parts;
  for (Part& part : p.parts) {
    MeshPtr near = p.MeshOf(part, 1), far = p.MeshOf(part, kFarCoarse);
    // Must come after MeshOf, whose Finish computes bounds from the vertices; calling Finish on
    // these meshes again would undo it. Both levels get the same box, so the measured size doesn't
    // change with distance.
    if (part.name == "Body") near->bounds = far->bounds = NominalBodyBounds(r);
    near->name = r.name + "/" + part.name;
    // Takes the near mesh's name, so it has to run before that pointer is moved away below.
    far->name = near->name + "/far";
    parts.push_back({part.name, part.parent, part.pivot, std::move(near), std::move(far)});
  }
  return Cache().emplace(key, std::move(parts)).first->second;
}

}  // namespace

void ModelBuilder::ClearCache() { Cache().clear(); }

// ---------------------------------------------------------------------------
// [SECTION] Building objects
// ---------------------------------------------------------------------------

GameObject* ModelBuilder::Build(const ModelRecipe& r, GameObject* parent) {
  GameObject* root = GameObject::Create(r.name, parent);
  // Scaling the root resizes all parts and their joints together, leaving the shared meshes as
  // they are.
  root->transform().SetLocalScale(vec3(r.scale));
  // One material for the whole beast, and a fresh one for each call: recolouring one animal leaves
  // others with the same meshes alone.
  auto material = std::make_shared<Material>(Shaders::Standard);
  material->name = r.name;
  std::map<std::string, GameObject*> made;
  for (const CachedPart& p : PartsFor(r)) {
    // Parents have to come earlier in the list, or at() throws. The plans ensure this by adding
    // "Body" first and hanging the rest on it.
    GameObject* up = p.parent.empty() ? root : made.at(p.parent);
    GameObject* go = GameObject::Create(p.name, up);
    go->transform().SetLocalPosition(p.pivot);
    auto* mr = go->AddComponent<SkinnedMeshRenderer>();
    mr->mesh = p.mesh;
    // The switch to the coarse mesh stays at 22 m up to scale 2 and then grows with it: at scale 4
    // it is 44 m.
    mr->lods = {{p.far, kFarFrom * std::max(1.f, r.scale * 0.5f)}};  // a boss keeps its fine skin further out
    mr->SetMaterial(material);
    made[p.name] = go;
  }
  return root;
}

GameObject* ModelBuilder::BuildFallback(const std::string& name, GameObject* parent) {
  static MeshPtr box = [] {
    auto m = Meshes::Box({0.8f, 0.8f, 0.8f}, {0.85f, 0.3f, 0.85f, 1});
    // Lifts the centred box by half its height so it stands on the ground, as the plans do. Finish
    // then has to run to bring the bounds in line with the moved vertices.
    for (auto& p : m->positions) p.y += 0.4f;
    m->Finish();
    m->name = "FallbackBox";
    return m;
  }();
  GameObject* root = GameObject::Create(name, parent);
  // Same layout as a real model, a root with a "Body" child, so code that looks for that part
  // finds it here too.
  GameObject* body = GameObject::Create("Body", root);
  auto* mr = body->AddComponent<SkinnedMeshRenderer>();
  mr->mesh = box;
  auto material = std::make_shared<Material>(Shaders::Standard);
  material->name = name;
  mr->SetMaterial(material);
  return root;
}

// Always gives an object: if the load is not ok, the errors are logged and a box named after the
// file takes the model's place, even when the rest of the recipe was read.
GameObject* ModelBuilder::BuildFile(const std::string& path, GameObject* parent) {
  RecipeLoad load = LoadFile(path);
  if (!load.ok()) {
    for (auto& e : load.errors) Log::Error("{} (building a box in its place)", e);
    return BuildFallback(std::filesystem::path(path).stem().string(), parent);
  }
  return Build(load.recipe, parent);
}

}  // namespace yishou
