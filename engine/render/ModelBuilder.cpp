// Recipe parsing (with file-and-field errors) and the body-plan geometry of
// the procedural models.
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

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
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

// Reads typed fields for one recipe. A missing key leaves the output at its default without
// complaint; a rejected value also leaves it alone but adds an error, so one pass can report
// several bad fields. The source view and the error list must outlive the reader.
struct Reader {
  std::string_view source;
  std::vector<std::string>& errors;

  void Fail(const std::string& path, const std::string& what) {
    errors.push_back(std::string(source) + ": field '" + path + "': " + what);
  }
  // The returned pointer refers into the document itself. A key holding JSON null counts as found,
  // so it goes on to the caller's type check and is reported instead of falling back silently to
  // the default.
  const json* Find(const json& obj, const char* key) {
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
  }
  void Num(const json& obj, const char* key, const std::string& path, float& out, float lo, float hi) {
    const json* v = Find(obj, key);
    if (!v) return;
    // The type test must come first, because get<double>() throws on a value that is not a number.
    if (!v->is_number() || !std::isfinite(v->get<double>()) || v->get<double>() < lo || v->get<double>() > hi) {
      Fail(path, "expected a number from " + Fmt(lo) + " to " + Fmt(hi) + ", got " + v->dump());
      return;
    }
    out = v->get<float>();
  }
  void Int(const json& obj, const char* key, const std::string& path, int& out, std::initializer_list<int> allowed) {
    const json* v = Find(obj, key);
    if (!v) return;
    // A whole number written as 4.0 parses as floating point and is rejected. The lists passed in
    // leave out -1, so a file asks for a plan's usual leg count by omitting the key.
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
    // An empty allowed list means free text, as used for the name.
    if (allowed.size() && std::none_of(allowed.begin(), allowed.end(), [&](const char* a) { return s == a; })) {
      std::string list;
      for (const char* a : allowed) list += (list.empty() ? "\"" : ", \"") + std::string(a) + "\"";
      Fail(path, "expected one of " + list + ", got " + v->dump());
      return;
    }
    out = s;
  }
  void Color(const json& obj, const char* key, const std::string& path, vec4& out) {
    const json* v = Find(obj, key);
    if (!v) return;
    if (v->is_string()) {
      std::string s = v->get<std::string>();
      // The digits are checked before strtoul runs because strtoul would accept leading spaces,
      // signs and a partly valid string. Eight hex digits still fit where unsigned long has 32
      // bits.
      bool hex = (s.size() == 7 || s.size() == 9) && s[0] == '#' &&
                 std::all_of(s.begin() + 1, s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
      if (hex) {
        unsigned long n = std::strtoul(s.c_str() + 1, nullptr, 16);
        // Six digits carry no alpha, so an opaque one is appended. "#ff8000" gives 0xff8000, then
        // 0xff8000ff, which unpacks to about (1, 0.502, 0, 1).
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
  // Returns null both for a missing group and for one of the wrong type, so the caller skips its
  // fields either way; the wrong type also leaves an error behind.
  const json* Object(const json& obj, const char* key) {
    const json* v = Find(obj, key);
    if (v && !v->is_object()) { Fail(key, "expected an object, got " + v->dump()); return nullptr; }
    return v;
  }
  static std::string Fmt(float f) {
    char b[32];
    std::snprintf(b, sizeof b, "%g", f);
    return b;
  }
};

// The order must match the BodyPlan enumerators, because PlanName and Parse convert between enum
// and index by casting. Parse repeats these names in its allowed list and error text, and loops
// over 7 entries, so a new plan has to be added there as well.
const char* kPlanNames[] = {"quadruped", "biped", "bird", "serpent", "insect", "fish", "blob"};

}  // namespace

const char* ModelBuilder::PlanName(BodyPlan p) { return kPlanNames[int(p)]; }

// Parsing carries on past bad fields, and only a top level that is not an object ends it early.
// The recipe comes back filled in even when there are errors, with defaults where values were
// rejected, so callers must test ok() before using it. Unknown keys are ignored.
RecipeLoad ModelBuilder::Parse(const json& j, std::string_view source) {
  RecipeLoad out;
  ModelRecipe& r = out.recipe;
  Reader rd{source, out.errors};
  if (!j.is_object()) {
    rd.Fail("(top)", "expected a JSON object");
    return out;
  }
  rd.Text(j, "name", "name", r.name);
  // Text treats a missing key as acceptable, so the one required field needs its own check.
  if (!j.contains("plan")) rd.Fail("plan", "missing (one of quadruped, biped, bird, serpent, insect, fish, blob)");
  std::string plan;
  rd.Text(j, "plan", "plan", plan, {"quadruped", "biped", "bird", "serpent", "insect", "fish", "blob"});
  // A missing or rejected plan leaves the string empty. It then matches no name and the recipe
  // keeps its default plan.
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
    rd.Int(*l, "count", "legs.count", r.legCount, {0, 2, 4, 6});
    rd.Num(*l, "length", "legs.length", r.legLength, 0, kMax);
    rd.Num(*l, "thickness", "legs.thickness", r.legThickness, 0.005f, kMax);
  }
  // A length of 0 switches the part off: Tail, Wings and Horns return early, and Bird and Fish
  // test the tail length themselves. For wing span, Bird and Fish treat 0 as a request for their
  // own default.
  if (const json* t = rd.Object(j, "tail")) rd.Num(*t, "length", "tail.length", r.tailLength, 0, kMax);
  if (const json* w = rd.Object(j, "wings")) rd.Num(*w, "span", "wings.span", r.wingSpan, 0, kMax);
  if (const json* h = rd.Object(j, "horns")) {
    rd.Int(*h, "count", "horns.count", r.hornCount, {0, 1, 2, 3, 4});
    rd.Num(*h, "length", "horns.length", r.hornLength, 0, kMax);
  }
  rd.Num(j, "pincers", "pincers", r.pincers, 0, kMax);
  rd.Bool(j, "shell", "shell", r.shell);
  rd.Text(j, "pattern", "pattern", r.pattern, {"none", "stripes", "spots", "belly"});
  if (const json* c = rd.Object(j, "colors")) {
    rd.Color(*c, "primary", "colors.primary", r.primary);
    rd.Color(*c, "secondary", "colors.secondary", r.secondary);
    rd.Color(*c, "accent", "colors.accent", r.accent);
  }
  rd.Num(j, "scale", "scale", r.scale, 0.01f, 100);
  return out;
}

RecipeLoad ModelBuilder::LoadFile(const std::string& path) {
  RecipeLoad out;
  std::ifstream in(path);
  if (!in) {
    out.errors.push_back(path + ": cannot open the model recipe");
    return out;
  }
  // The last argument turns exceptions off, so malformed text comes back as a discarded value that
  // can be tested on the next line.
  json j = json::parse(in, nullptr, false);
  if (j.is_discarded()) {
    out.errors.push_back(path + ": not valid JSON");
    return out;
  }
  out = Parse(j, path);
  // This has to follow the assignment from Parse, which replaces the whole result. A file such as
  // wolf.json without a name becomes "wolf"; a name of the wrong type counts as present and leaves
  // the default in place.
  if (!j.contains("name")) out.recipe.name = std::filesystem::path(path).stem().string();
  return out;
}

std::string ModelBuilder::ModelsDir() {
  // A variable that is set but empty counts as unset. The fallback is a relative path, so it
  // depends on the working directory.
  const char* c = std::getenv("YISHOU_CONTENT");
  return std::string(c && *c ? c : "content") + "/models";
}

std::vector<std::string> ModelBuilder::RecipeFiles() {
  std::vector<std::string> out;
  std::error_code ec;
  // With the error code overload, a missing or unreadable folder gives an empty range instead of
  // an exception, and the result is an empty list.
  for (auto& e : std::filesystem::directory_iterator(ModelsDir(), ec))
    if (e.path().extension() == ".json") out.push_back(e.path().string());
  std::sort(out.begin(), out.end());
  return out;
}

// ---------------------------------------------------------------------------
// [SECTION] Geometry helpers
// ---------------------------------------------------------------------------

namespace {

using ColorFn = std::function<vec4(vec3 unit, vec3 normal, size_t index)>;

// Matrices apply from right to left, so T(c) * rot * S(s) sizes a primitive around its own centre,
// then turns it, then moves it into place. Another order would skew the shape or swing it around
// the joint.
mat4 T(vec3 p) { return glm::translate(mat4(1), p); }
mat4 S(vec3 s) { return glm::scale(mat4(1), s); }
mat4 R(float deg, vec3 axis) { return glm::rotate(mat4(1), glm::radians(deg), axis); }

// Source shapes made on first use and reused for each part. The main sphere and the box measure 1
// across, so a scale vector passed to them is the finished size directly.
struct Prims {
  MeshPtr sphere = Meshes::Sphere(0.5f, 10, 7);   // unit diameter
  MeshPtr smallSphere = Meshes::Sphere(0.5f, 6, 4);
  MeshPtr box = Meshes::Box(vec3(1));
  static const Prims& Get() { static Prims p; return p; }
};

// One object of the model while its geometry is being gathered. Vertices are relative to the
// pivot, which is what lets a rotation of the object turn the limb about its joint.
struct Part {
  std::string name, parent;  // parent "" = the model root
  vec3 pivot{0};             // local position in the parent part
  Mesh mesh;

  void Add(const MeshPtr& prim, const mat4& m, vec4 color) { mesh.Append(*prim, m, color); }
  void AddColored(const MeshPtr& prim, const mat4& m, const ColorFn& fn) {
    // The count is taken before the append so that the colours written below land on the new
    // vertices and not on earlier shapes in the same mesh. The callback sees the untransformed
    // primitive: doubling a position on the 0.5 radius sphere gives -1..1, so patterns stretch
    // with the body whatever its size.
    size_t first = mesh.positions.size();
    mesh.Append(*prim, m);
    for (size_t i = 0; i < prim->positions.size(); ++i)
      mesh.colors[first + i] = fn(prim->positions[i] * 2.0f, prim->normals[i], i);
  }
  // A tapered cylinder from a to b.
  void Segment(vec3 a, vec3 b, float r0, float r1, vec4 color, int segs = 6) {
    vec3 d = b - a;
    float len = glm::length(d);
    // A segment of almost no length has no direction, and the division below would produce invalid
    // numbers. It adds no geometry.
    if (len < 1e-5f) return;
    glm::quat q = glm::rotation(vec3(0, 1, 0), d / len);
    // For a direction opposite to +Y the rotation axis, a cross product, shrinks to nothing, so a
    // half turn about Z is used instead. Straight legs take this path: from the joint to (0,
    // -length, 0) the dot product is -1.
    if (glm::dot(d / len, vec3(0, 1, 0)) < -0.9999f) q = glm::angleAxis(glm::pi<float>(), vec3(0, 0, 1));
    auto cyl = Meshes::Cylinder(r0, r1, len, segs);
    mesh.Append(*cyl, T(a) * glm::mat4_cast(q), color);
  }
  void Ellipsoid(vec3 centre, vec3 size, vec4 color) { Add(Prims::Get().sphere, T(centre) * S(size), color); }
  void Box(vec3 centre, vec3 size, vec4 color, const mat4& rot = mat4(1)) {
    Add(Prims::Get().box, T(centre) * rot * S(size), color);
  }
};

const vec4 kEye{0.06f, 0.05f, 0.05f, 1};

// Lays out the parts of one recipe. It keeps a reference, so the recipe must outlive it. Body is
// created before the parts that name it as parent, and the build step depends on that order.
struct Planner {
  const ModelRecipe& r;
  std::vector<Part> parts;

  // The returned reference points into the vector and would dangle if a later call made it grow;
  // Build reserves room to prevent that.
  Part& NewPart(const std::string& name, const std::string& parent, vec3 pivot) {
    parts.push_back({name, parent, pivot, {}});
    return parts.back();
  }

  // The test order matters. Undersides are settled first, so any pattern other than "none" has a
  // belly in the secondary colour, and "belly" itself adds nothing more. The closure refers to the
  // recipe and must not outlive it.
  ColorFn BodyColors() const {
    const ModelRecipe& rr = r;
    return [&rr](vec3 u, vec3 n, size_t i) {
      if (rr.pattern != "none" && n.y < -0.35f) return rr.secondary;  // belly
      // u.z runs from -1 to 1, so the sine covers 18 radians, a little under three bands however
      // long the body is. At u.z = 0.17 the sine is about 1 and the vertex takes the accent; at 0
      // it does not.
      if (rr.pattern == "stripes" && std::sin(u.z * 9.0f) > 0.35f && n.y > -0.2f) return rr.accent;
      // A multiplicative hash of the vertex index scatters spots over roughly one vertex in five,
      // identically on each build. Index 0 hashes to 0 and is a spot; index 1 gives 20737779,
      // which leaves 4 modulo 5, and is not.
      if (rr.pattern == "spots" && (i * 2654435761u >> 7) % 5 == 0 && n.y > -0.2f) return rr.accent;
      return rr.primary;
    };
  }

  void Body(vec3 pos, vec3 size) {
    Part& b = NewPart("Body", "", pos);
    b.AddColored(Prims::Get().sphere, S(size), BodyColors());
    if (r.shell) {
      // A dome over the back, ringed in the accent colour.
      const ModelRecipe& rr = r;
      // The dome is 0.95 of the body height and raised by 0.18, so it spans about -0.295 to 0.655
      // of that height around the body centre. It clears the back at 0.5 and leaves the belly
      // showing below.
      b.AddColored(Prims::Get().sphere, T({0, size.y * 0.18f, 0}) * S(size * vec3(1.2f, 0.95f, 1.12f)),
                   [&rr](vec3 u, vec3 n, size_t) { return std::abs(n.y) < 0.3f ? rr.accent : rr.secondary; });
    }
  }

  // Head around its joint: `centre` is where the skull sits relative to the joint.
  void Head(vec3 pivot, vec3 centre, bool beak = false) {
    Part& h = NewPart("Head", "Body", pivot);
    float s = r.headSize;
    // The neck is drawn only when the skull sits more than half a head from the joint; nearer than
    // that the skull covers the gap. Insect and Fish offset it by 0.42 and 0.3 of the head size,
    // so they get none.
    if (glm::length(centre) > s * 0.5f) h.Segment({0, 0, 0}, centre, s * 0.28f, s * 0.24f, r.primary);
    h.Ellipsoid(centre, {s * 0.9f, s * 0.85f, s}, r.primary);
    if (r.snout > 0) {
      // The snout starts 0.42 of a head forward while the skull reaches 0.5, so the two overlap
      // and no gap shows.
      vec3 tip = centre + vec3(0, -s * 0.1f, s * 0.42f);
      if (beak) h.Segment(tip, tip + vec3(0, -s * 0.08f, r.snout), s * 0.16f, 0.0f, r.accent);
      else h.Box(tip + vec3(0, 0, r.snout * 0.5f), {s * 0.55f, s * 0.42f, r.snout + s * 0.1f}, r.secondary);
    }
    for (float side : {-1.f, 1.f})
      h.Add(Prims::Get().smallSphere, T(centre + vec3(side * s * 0.32f, s * 0.14f, s * 0.34f)) * S(vec3(s * 0.17f)), kEye);
    Horns(h, centre);
    if (r.pincers > 0)
      for (float side : {-1.f, 1.f}) {
        // Arm and claw belong to the head mesh, so they turn with the head. All their dimensions
        // except the attachment point scale with the one pincers value.
        vec3 base = centre + vec3(side * s * 0.45f, -s * 0.15f, s * 0.3f);
        vec3 tip = base + vec3(side * r.pincers * 0.25f, 0, r.pincers);
        h.Segment(base, tip, r.pincers * 0.12f, r.pincers * 0.08f, r.accent);
        h.Box(tip + vec3(0, 0, r.pincers * 0.15f), vec3(r.pincers * 0.35f, r.pincers * 0.18f, r.pincers * 0.4f), r.accent);
      }
  }

  void Horns(Part& h, vec3 centre) {
    int n = r.hornCount;
    if (n <= 0 || r.hornLength <= 0) return;
    float s = r.headSize;
    for (int i = 0; i < n; ++i) {
      // A single horn is centred, which also avoids dividing by zero. Two horns give -1 and 1;
      // three give -1, 0 and 1.
      float t = n == 1 ? 0.f : float(i) / float(n - 1) * 2 - 1;  // -1 .. 1 across the head
      vec3 base = centre + vec3(t * s * 0.32f, s * 0.36f, s * 0.05f);
      // Horns fan outwards with t and lean back. Normalising keeps each one hornLength long
      // whatever its slant.
      vec3 dir = glm::normalize(vec3(t * 0.6f, 1.0f, -0.45f));
      h.Segment(base, base + dir * r.hornLength, s * 0.11f, 0.0f, r.accent, 5);
    }
  }

  // A straight leg down from its joint to the ground, with a foot.
  void Leg(const std::string& name, vec3 pivot, float length, float thick, vec4 footColor) {
    Part& l = NewPart(name, "Body", pivot);
    l.Segment({0, 0, 0}, {0, -length, 0}, thick, thick * 0.8f, r.primary);
    // The foot is 0.6 thick high and centred 0.3 thick above the leg's end, so its sole lies
    // exactly at -length. It reaches 1.7 thick forward of the joint and 0.9 behind.
    l.Box({0, -length + thick * 0.3f, thick * 0.4f}, {thick * 2.2f, thick * 0.6f, thick * 2.6f}, footColor);
  }

  // An insect leg: out and up to a knee, then down to the ground.
  void JointedLeg(const std::string& name, vec3 pivot, float side, float drop) {
    Part& l = NewPart(name, "Body", pivot);
    float len = r.legLength, th = r.legThickness;
    // The pivot's z carries into knee and foot, so front legs splay forward, hind legs backward,
    // and a middle pair at z = 0 goes straight out. The foot ends drop below the joint, so the
    // caller must pass the joint's height above the ground.
    vec3 knee{side * len * 0.5f, len * 0.25f, pivot.z * 0.15f};
    vec3 foot{side * len * 0.85f, -drop, pivot.z * 0.35f};
    l.Segment({0, 0, 0}, knee, th, th * 0.8f, r.primary, 5);
    l.Segment(knee, foot, th * 0.8f, th * 0.4f, r.secondary, 5);
  }

  // The span covers both wings, without the body between them, and pivot.x is given for the right
  // side and mirrored. With a half span of 1 the inner panel covers 0 to 0.9 and the accent tip
  // 0.73 to 1.03, so they overlap.
  void Wings(vec3 pivot, float span, float chord, float thick) {
    if (span <= 0) return;
    for (float side : {-1.f, 1.f}) {
      Part& w = NewPart(side < 0 ? "WingL" : "WingR", "Body", {side * pivot.x, pivot.y, pivot.z});
      float half = span * 0.5f;
      w.Box({side * half * 0.45f, 0, -chord * 0.1f}, {half * 0.9f, thick, chord}, r.secondary);
      w.Box({side * half * 0.88f, 0, -chord * 0.25f}, {half * 0.3f, thick * 0.9f, chord * 0.6f}, r.accent);
    }
  }

  // A tail of `segments` pieces through the given bend (points relative to the joint).
  void Tail(vec3 pivot, const std::vector<vec3>& path, float r0, float r1, vec4 tipColor, float tipSize) {
    // At least two points are needed: the taper divides by size() - 1 and the tip takes its
    // direction from the last two.
    if (r.tailLength <= 0 || path.size() < 2) return;
    Part& t = NewPart("Tail", "Body", pivot);
    for (size_t i = 0; i + 1 < path.size(); ++i) {
      // Each piece ends with the radius the next one starts with, so the taper has no steps. Three
      // points from 0.072 to 0.0288 give 0.0504 at the bend.
      float a = float(i) / float(path.size() - 1), b = float(i + 1) / float(path.size() - 1);
      t.Segment(path[i], path[i + 1], glm::mix(r0, r1, a), glm::mix(r0, r1, b), r.primary);
    }
    if (tipSize > 0) {
      vec3 end = path.back(), dir = glm::normalize(path.back() - path[path.size() - 2]);
      t.Segment(end, end + dir * tipSize, r1 * 1.6f, 0.0f, tipColor, 5);
    }
  }

  // Pairs are added back, front, then middle, so a count of 2 gives hind legs alone and 4 leaves
  // out the middle.
  void LegsFourOrSix(float y, float dz, float halfWidth, float length, int count) {
    if (count >= 2) {
      Leg("LegBL", {-halfWidth, y, -dz}, length, r.legThickness, r.secondary);
      Leg("LegBR", {halfWidth, y, -dz}, length, r.legThickness, r.secondary);
    }
    if (count >= 4) {
      Leg("LegFL", {-halfWidth, y, dz}, length, r.legThickness, r.secondary);
      Leg("LegFR", {halfWidth, y, dz}, length, r.legThickness, r.secondary);
    }
    if (count >= 6) {
      Leg("LegML", {-halfWidth, y, 0}, length, r.legThickness, r.secondary);
      Leg("LegMR", {halfWidth, y, 0}, length, r.legThickness, r.secondary);
    }
  }

  // -------------------------------------------------------------------------
  // Body plans. The model root stands on the ground at y = 0, facing +Z.

  void Quadruped() {
    float L = r.bodyLength, H = r.bodyHeight, W = r.bodyWidth, leg = r.legLength;
    // The body centre is a quarter of its height above leg length and the leg joints are the same
    // amount below the centre, so the joints sit at leg height and the feet reach y = 0. Change
    // either factor and the other must follow.
    Body({0, leg + H * 0.25f, 0}, {W, H, L});
    Head({0, H * 0.25f, L * 0.42f}, {0, r.neck * 0.6f + r.headSize * 0.2f, r.neck + r.headSize * 0.4f});
    LegsFourOrSix(-H * 0.25f, L * 0.32f, W * 0.32f, leg, r.legCount < 0 ? 4 : r.legCount);
    float t = r.tailLength, th = std::min(W, H) * 0.12f;
    Tail({0, H * 0.1f, -L * 0.46f}, {{0, 0, 0}, {0, t * 0.3f, -t * 0.5f}, {0, t * 0.35f, -t}}, th, th * 0.4f, r.accent, 0);
    Wings({W * 0.38f, H * 0.3f, L * 0.1f}, r.wingSpan, L * 0.45f, 0.04f * H + 0.01f);
  }

  void Biped() {
    float L = r.bodyLength, H = r.bodyHeight, W = r.bodyWidth, leg = r.legLength, th = r.legThickness;
    // The leg count is not read in this plan. With H = 0.6 and leg = 0.45 the centre is at 0.72
    // and the hip 0.252 lower, at 0.468, which is the leg + H * 0.03 passed as leg length below.
    Body({0, leg + H * 0.45f, 0}, {W, H, L});
    Head({0, H * 0.45f, 0}, {0, r.neck + r.headSize * 0.42f, r.headSize * 0.1f});
    Leg("LegBL", {-W * 0.22f, -H * 0.42f, 0}, leg + H * 0.03f, th, r.secondary);
    Leg("LegBR", {W * 0.22f, -H * 0.42f, 0}, leg + H * 0.03f, th, r.secondary);
    // Arms hang from the shoulders under the front-leg names.
    for (float side : {-1.f, 1.f}) {
      Part& a = NewPart(side < 0 ? "LegFL" : "LegFR", "Body", {side * W * 0.52f, H * 0.3f, 0});
      float len = leg * 1.1f;
      a.Segment({0, 0, 0}, {side * th * 0.5f, -len, th}, th * 0.9f, th * 0.75f, r.primary);
      a.Ellipsoid({side * th * 0.5f, -len, th}, vec3(th * 2.0f), r.secondary);
    }
    float t = r.tailLength;
    Tail({0, -H * 0.3f, -L * 0.45f}, {{0, 0, 0}, {0, -t * 0.2f, -t * 0.5f}, {0, t * 0.1f, -t}}, th * 0.6f, th * 0.3f, r.accent, 0);
    Wings({W * 0.35f, H * 0.3f, -L * 0.3f}, r.wingSpan, H * 0.5f, 0.03f);
  }

  void Bird() {
    float L = r.bodyLength, H = r.bodyHeight, W = r.bodyWidth, leg = r.legLength, th = r.legThickness;
    Body({0, leg + H * 0.35f, 0}, {W, H, L});
    Head({0, H * 0.3f, L * 0.4f}, {0, r.neck + r.headSize * 0.3f, r.headSize * 0.3f}, true);
    for (float side : {-1.f, 1.f}) {
      Part& l = NewPart(side < 0 ? "LegBL" : "LegBR", "Body", {side * W * 0.2f, -H * 0.35f, 0});
      l.Segment({0, 0, 0}, {0, -leg, 0}, th * 0.5f, th * 0.4f, r.accent, 4);
      l.Box({0, -leg + th * 0.2f, th * 0.8f}, {th * 2.0f, th * 0.4f, th * 3.0f}, r.accent);
    }
    // A bird without a given span still gets wings, 1.6 body lengths across.
    Wings({W * 0.42f, H * 0.15f, L * 0.05f}, r.wingSpan > 0 ? r.wingSpan : L * 1.6f, L * 0.55f, 0.03f);
    if (r.tailLength > 0) {
      Part& t = NewPart("Tail", "Body", {0, H * 0.05f, -L * 0.45f});
      // The tilt turns the slab about its own centre, so its rear edge dips and its front edge
      // rises into the body.
      t.Box({0, 0, -r.tailLength * 0.5f}, {W * 0.8f, 0.03f, r.tailLength}, r.secondary, R(-15, {1, 0, 0}));
    }
  }

  void Serpent() {
    float L = r.bodyLength, H = r.bodyHeight, W = r.bodyWidth, leg = r.legLength;
    int legs = r.legCount < 0 ? 0 : r.legCount;
    // Without legs the body rests on its belly, half its height above the ground.
    float y = legs > 0 ? leg + H * 0.3f : H * 0.5f;
    Body({0, y, 0}, {W, H, L});
    Head({0, H * 0.2f, L * 0.48f}, {0, r.neck * 0.5f + r.headSize * 0.1f, r.neck + r.headSize * 0.45f});
    LegsFourOrSix(-H * 0.3f, L * 0.3f, W * 0.4f, leg, legs);
    // dropTo is measured from the body centre, so the tail levels off a quarter of the body height
    // above the ground with or without legs. With H = 0.6 and no legs, y is 0.3 and dropTo is
    // -0.15, leaving the tail at 0.15. The small x offsets in the path make it wind.
    float t = r.tailLength, rad = std::min(W, H) * 0.42f, dropTo = -y + H * 0.25f;
    Tail({0, 0, -L * 0.45f},
         {{0, 0, 0}, {t * 0.08f, dropTo * 0.5f, -t * 0.3f}, {-t * 0.08f, dropTo, -t * 0.62f}, {t * 0.05f, dropTo, -t}},
         rad, rad * 0.15f, r.accent, rad * 1.2f);
    Wings({W * 0.4f, H * 0.35f, L * 0.15f}, r.wingSpan, L * 0.5f, 0.04f);
  }

  void Insect() {
    float L = r.bodyLength, H = r.bodyHeight, W = r.bodyWidth;
    float y = r.legLength * 0.45f + H * 0.3f;
    Body({0, y, 0}, {W, H, L});
    Head({0, 0, L * 0.48f}, {0, 0, r.headSize * 0.42f});
    int legs = r.legCount < 0 ? 6 : r.legCount;
    const char* names[3][2] = {{"LegFL", "LegFR"}, {"LegML", "LegMR"}, {"LegBL", "LegBR"}};
    const float zs[3] = {0.28f, 0, -0.28f};
    int pairs = legs / 2;
    for (int p = 0; p < 3; ++p) {
      // Three pairs use each row, two skip the middle, one keeps the hind row and zero adds none.
      if ((pairs == 2 && p == 1) || (pairs == 1 && p != 2) || pairs == 0) continue;
      for (int s = 0; s < 2; ++s) {
        float side = s == 0 ? -1.f : 1.f;
        // The joint is a tenth of the body height below the centre, so the same amount comes off
        // the drop to put the foot at y = 0.
        JointedLeg(names[p][s], {side * W * 0.4f, -H * 0.1f, zs[p] * L}, side, y - H * 0.1f);
      }
    }
    // A scorpion's tail curls up over the back.
    float t = r.tailLength, th = std::min(W, H) * 0.18f;
    Tail({0, H * 0.1f, -L * 0.48f},
         {{0, 0, 0}, {0, t * 0.25f, -t * 0.35f}, {0, t * 0.7f, -t * 0.35f}, {0, t * 0.95f, -t * 0.05f}},
         th, th * 0.6f, r.accent, th * 1.5f);
    Wings({W * 0.3f, H * 0.4f, 0}, r.wingSpan, L * 0.6f, 0.02f);
  }

  void Fish() {
    float L = r.bodyLength, H = r.bodyHeight, W = r.bodyWidth;
    Body({0, H * 0.5f, 0}, {W, H, L});
    Head({0, 0, L * 0.34f}, {0, 0, r.headSize * 0.3f});
    float t = r.tailLength, th = std::min(W, H) * 0.3f;
    if (t > 0) {
      Part& tail = NewPart("Tail", "Body", {0, 0, -L * 0.42f});
      tail.Segment({0, 0, 0}, {0, t * 0.1f, -t * 0.8f}, th, th * 0.3f, r.primary);
      tail.Box({0, t * 0.1f, -t * 0.9f}, {W * 1.3f, 0.06f * H + 0.02f, t * 0.35f}, r.secondary);
    }
    // Side fins reuse the wing parts and names. Without a span they default to 0.9 of the body
    // width, so a fish is not left finless.
    float fin = r.wingSpan > 0 ? r.wingSpan : W * 0.9f;
    Wings({W * 0.42f, -H * 0.2f, L * 0.12f}, fin, L * 0.22f, 0.04f);
  }

  void Blob() {
    float L = r.bodyLength, H = r.bodyHeight, W = r.bodyWidth;
    Body({0, H * 0.5f, 0}, {W, H, L});
    // The "head" is the face on the front of the blob: big eyes and any feelers.
    Part& h = NewPart("Head", "Body", {0, H * 0.12f, L * 0.42f});
    float s = r.headSize;
    for (float side : {-1.f, 1.f}) {
      h.Ellipsoid({side * s * 0.35f, 0, 0}, vec3(s * 0.4f), vec4(1));
      // The white eye has a radius of 0.2 heads, while the pupil reaches 0.27 forward and so shows
      // in front of it.
      h.Add(Prims::Get().smallSphere, T({side * s * 0.35f, 0, s * 0.17f}) * S(vec3(s * 0.2f)), kEye);
    }
    h.Box({0, -s * 0.45f, 0.02f}, {s * 0.5f, s * 0.08f, s * 0.08f}, r.accent);
    // The horn base is shifted up and back from the face towards the top of the body, but stays in
    // the head mesh, so feelers move with the face.
    Horns(h, {0, H * 0.3f, -L * 0.2f});
  }

  void Build() {
    // The fullest plans make 11 parts: body, head, six legs, tail and two wings. A plan with more
    // than 16 would need a larger reserve.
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
    for (Part& p : parts) p.mesh.Finish();
  }
};

// Meshes by recipe (all fields), so identical beasts share buffers.
struct CachedPart { std::string name, parent; vec3 pivot; MeshPtr mesh; };
// Map entries keep their address when others are inserted, so references handed out by PartsFor
// last until the cache is cleared.
std::map<std::string, std::vector<CachedPart>>& Cache() {
  static std::map<std::string, std::vector<CachedPart>> c;
  return c;
}

// Name and scale are left out: neither shapes the geometry, and scale is applied to the root
// object. A new field that changes geometry or colour must be added here, or different recipes
// would share a mesh. %g keeps six significant digits, so smaller differences count as equal.
std::string Key(const ModelRecipe& r) {
  char b[512];
  auto c = [](vec4 v) { return int(v.r * 255) << 24 | int(v.g * 255) << 16 | int(v.b * 255) << 8 | int(v.a * 255); };
  std::snprintf(b, sizeof b, "%d|%g %g %g|%g %g %g|%d %g %g|%g|%g|%d %g|%g|%d|%s|%x %x %x", int(r.plan), r.bodyLength,
                r.bodyHeight, r.bodyWidth, r.headSize, r.neck, r.snout, r.legCount, r.legLength, r.legThickness,
                r.tailLength, r.wingSpan, r.hornCount, r.hornLength, r.pincers, int(r.shell), r.pattern.c_str(),
                c(r.primary), c(r.secondary), c(r.accent));
  return b;
}

const std::vector<CachedPart>& PartsFor(const ModelRecipe& r) {
  auto key = Key(r);
  auto it = Cache().find(key);
  if (it != Cache().end()) return it->second;
  Planner p{r, {}};
  p.Build();
  std::vector<CachedPart> parts;
  for (Part& part : p.parts) {
    auto m = std::make_shared<Mesh>(std::move(part.mesh));
    // Recipes that differ in name but share a key also share these meshes, which keep the name of
    // whichever was built first.
    m->name = r.name + "/" + part.name;
    parts.push_back({part.name, part.parent, part.pivot, std::move(m)});
  }
  return Cache().emplace(key, std::move(parts)).first->second;
}

}  // namespace

// Drops the cache's share of the meshes. Models already built hold their own, and the next build
// of the same recipe makes new ones.
void ModelBuilder::ClearCache() { Cache().clear(); }

// ---------------------------------------------------------------------------
// [SECTION] Building objects
// ---------------------------------------------------------------------------

GameObject* ModelBuilder::Build(const ModelRecipe& r, GameObject* parent) {
  GameObject* root = GameObject::Create(r.name, parent);
  // Scaling the root resizes the whole hierarchy, pivots included, and lets models of different
  // scale share meshes.
  root->transform().SetLocalScale(vec3(r.scale));
  auto material = std::make_shared<Material>(Shaders::Standard);
  material->name = r.name;
  std::map<std::string, GameObject*> made;
  for (const CachedPart& p : PartsFor(r)) {
    // at() throws if a parent has not been made yet, so parts must be listed after the part they
    // hang from.
    GameObject* up = p.parent.empty() ? root : made.at(p.parent);
    GameObject* go = GameObject::Create(p.name, up);
    go->transform().SetLocalPosition(p.pivot);
    auto* mr = go->AddComponent<SkinnedMeshRenderer>();
    mr->mesh = p.mesh;
    mr->SetMaterial(material);
    made[p.name] = go;
  }
  return root;
}

GameObject* ModelBuilder::BuildFallback(const std::string& name, GameObject* parent) {
  static MeshPtr box = [] {
    auto m = Meshes::Box({0.8f, 0.8f, 0.8f}, {0.85f, 0.3f, 0.85f, 1});
    // The box is 0.8 high and centred on the origin, so raising it by 0.4 stands it on the ground
    // like the other models. Finish runs after the vertices have moved.
    for (auto& p : m->positions) p.y += 0.4f;
    m->Finish();
    m->name = "FallbackBox";
    return m;
  }();
  GameObject* root = GameObject::Create(name, parent);
  GameObject* body = GameObject::Create("Body", root);
  auto* mr = body->AddComponent<SkinnedMeshRenderer>();
  mr->mesh = box;
  auto material = std::make_shared<Material>(Shaders::Standard);
  material->name = name;
  mr->SetMaterial(material);
  return root;
}

GameObject* ModelBuilder::BuildFile(const std::string& path, GameObject* parent) {
  RecipeLoad load = LoadFile(path);
  // One bad field is enough to discard the recipe, even though the rest was read. The box takes
  // its name from the file, since the recipe's own name may be among the rejected values.
  if (!load.ok()) {
    for (auto& e : load.errors) Log::Error("{} (building a box in its place)", e);
    return BuildFallback(std::filesystem::path(path).stem().string(), parent);
  }
  return Build(load.recipe, parent);
}

}  // namespace yishou
