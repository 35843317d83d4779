// Material property tables, shader defaults and the rendering-mode switch.
#include "engine/render/Material.h"

#include <cmath>

#include "engine/core/Log.h"

namespace yishou {

namespace {
// Holds a material's properties in name-keyed tables seeded from a static list of shader defaults,
// and condenses them into a cached hash that decides which materials can share a draw. Choosing a
// shader adds its missing defaults; later writes go to the tables and bump stateVersion_, which
// marks the hash as stale. The main colour is left out of both the bump and the hash, and the two
// exclusions must stay in step. The rendering-mode functions work through the same setters, plus a
// direct write to renderQueue, which DrawsLike compares separately.
struct FloatDefault { const char* name; float value; };
struct ColorDefault { const char* name; glm::vec4 value; };
struct ShaderDecl {
  const char* shader;
  int queue;
  std::initializer_list<FloatDefault> floats;
  std::initializer_list<ColorDefault> colors;
};

const ShaderDecl* FindShader(std::string_view name) {
  // Static, so the pointers handed out below stay valid for the life of the program.
  static const ShaderDecl kShaders[] = {
      {"Standard", 2000,
       {{"_Mode", 0}, {"_SrcBlend", 1}, {"_DstBlend", 0}, {"_ZWrite", 1}, {"_Cutoff", 0.5f},
        {"_DissolveAmount", 0}, {"_Glossiness", 0.2f}},
       {{"_Color", glm::vec4(1)}, {"_EmissionColor", glm::vec4(0, 0, 0, 1)}}},
      {"Custom/InnerGloss", 2000,
       {{"_Mode", 0}, {"_SrcBlend", 1}, {"_DstBlend", 0}, {"_ZWrite", 1}, {"_Cutoff", 0.5f},
        {"_DissolveAmount", 0}, {"_FresnelBright", 0}},
       {{"_Color", glm::vec4(1)}, {"_FresnelColor", glm::vec4(1, 0.95f, 0.7f, 1)}}},
      {"Unlit/Color", 2000, {{"_Cutoff", 0.5f}}, {{"_Color", glm::vec4(1)}}},
      {"Skybox/Procedural", 1000,
       {{"_Rotation", 0}, {"_Exposure", 1}, {"_SunSize", 0.04f}},
       {{"_Tint", glm::vec4(1)},
        {"_SkyTop", glm::vec4(0.22f, 0.45f, 0.85f, 1)},
        {"_SkyHorizon", glm::vec4(0.75f, 0.85f, 0.95f, 1)},
        {"_GroundColor", glm::vec4(0.35f, 0.33f, 0.3f, 1)}}},
      {"Yishou/Water", 3000,
       {{"_WaveHeight", 0.15f}, {"_WaveSpeed", 1}, {"_ZWrite", 0}},
       {{"_Color", glm::vec4(0.15f, 0.45f, 0.7f, 0.65f)}}},
      {"Yishou/Projector", 3000, {{"_RimWidth", 0.12f}},
       {{"_Color", glm::vec4(1, 0.2f, 0.1f, 0.6f)}}},
  };
  for (auto& s : kShaders)
    if (name == s.shader) return &s;
  return nullptr;
}
}  // namespace

Material::Material(std::string shader) : shader_(std::move(shader)) { DeclareShaderProperties(); }

void Material::SetShader(std::string shader) {
  shader_ = std::move(shader);
  DeclareShaderProperties();
}

void Material::DeclareShaderProperties() {
  ++stateVersion_;
  const ShaderDecl* d = FindShader(shader_);
  // An unknown name gets Standard's defaults, but shader_ keeps the name as given and it still
  // enters the digest.
  if (!d) d = FindShader("Standard");
  // try_emplace leaves existing values alone. Going from Standard to Custom/InnerGloss adds the
  // two fresnel entries and keeps _Glossiness, so the digest differs from that of a fresh
  // InnerGloss material.
  for (auto& f : d->floats) floats_.try_emplace(f.name, f.value);
  for (auto& c : d->colors) colors_.try_emplace(c.name, c.value);
}

int Material::ShaderQueue(std::string_view shader) {
  const ShaderDecl* d = FindShader(shader);
  return d ? d->queue : 2000;
}

int Material::queue() const { return renderQueue >= 0 ? renderQueue : ShaderQueue(shader_); }

void Material::SetFloat(std::string_view p, float v) {
  ++stateVersion_;
  // The maps compare with std::less<>, so a string_view lookup builds no std::string; one is made
  // only when a new key is inserted.
  auto it = floats_.find(p);
  if (it != floats_.end()) it->second = v;
  else floats_.emplace(std::string(p), v);
}
float Material::GetFloat(std::string_view p, float fallback) const {
  auto it = floats_.find(p);
  return it != floats_.end() ? it->second : fallback;
}
int Material::GetInt(std::string_view p, int fallback) const {
  auto it = floats_.find(p);
  // Rounds rather than truncates, so a stored 2.9999 reads as mode 3, not 2.
  return it != floats_.end() ? int(std::lround(it->second)) : fallback;
}
void Material::SetColor(std::string_view p, glm::vec4 c) {
  if (p != "_Color") ++stateVersion_;  // the main colour goes per instance
  auto it = colors_.find(p);
  if (it != colors_.end()) it->second = c;
  else colors_.emplace(std::string(p), c);
}
glm::vec4 Material::GetColor(std::string_view p, glm::vec4 fallback) const {
  auto it = colors_.find(p);
  return it != colors_.end() ? it->second : fallback;
}
void Material::SetTexture(std::string_view p, ImagePtr image) {
  ++stateVersion_;
  auto it = textures_.find(p);
  // A null image still occupies its key: HasProperty then returns true while GetTexture returns
  // null.
  if (it != textures_.end()) it->second = std::move(image);
  else textures_.emplace(std::string(p), std::move(image));
}
ImagePtr Material::GetTexture(std::string_view p) const {
  auto it = textures_.find(p);
  return it != textures_.end() ? it->second : nullptr;
}
bool Material::HasProperty(std::string_view p) const {
  return floats_.count(p) || colors_.count(p) || textures_.count(p);
}
void Material::DisableKeyword(std::string_view k) {
  auto it = keywords_.find(k);
  if (it != keywords_.end()) keywords_.erase(it);
  // Bumped even if the keyword was absent; that costs one rehash and changes no result.
  ++stateVersion_;
}

uint64_t Material::StateDigest() const {
  // digestVersion_ starts at 0 and stateVersion_ at 1, so the first call does compute. A clone
  // copies both along with the digest, so its cache holds too.
  if (digestVersion_ == stateVersion_) return digest_;
  uint64_t h = 1469598103934665603ull;  // FNV-1a
  auto bytes = [&](const void* p, size_t n) {
    for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<const unsigned char*>(p)[i]) * 1099511628211ull;
  };
  auto text = [&](std::string_view t) {
    const size_t n = t.size();  // the length first, so that "ab"+"c" and "a"+"bc" differ
    bytes(&n, sizeof n);
    bytes(t.data(), n);
  };
  text(shader_);
  // Maps and sets iterate in key order, so two materials filled in a different order hash alike.
  for (const auto& [k, v] : floats_) text(k), bytes(&v, sizeof v);
  for (const auto& [k, v] : colors_)
    if (k != "_Color") text(k), bytes(&v, sizeof v);
  for (const auto& [k, v] : textures_) {
    // Hashes the image's address, not its pixels: editing a picture in place keeps the digest,
    // while an identical copy changes it.
    const Image* img = v.get();
    text(k), bytes(&img, sizeof img);
  }
  for (const auto& k : keywords_) text(k);
  digestVersion_ = stateVersion_;
  return digest_ = h;
}

// --- rendering modes ---

std::optional<BlendMode> BlendModeFromName(std::string_view n) {
  // The match is exact and case-sensitive: "fade" gives nullopt.
  if (n == "Opaque") return BlendMode::Opaque;
  if (n == "Cutout") return BlendMode::Cutout;
  if (n == "Fade") return BlendMode::Fade;
  if (n == "Transparent") return BlendMode::Transparent;
  return std::nullopt;
}

const char* BlendModeName(BlendMode m) {
  switch (m) {
    case BlendMode::Opaque: return "Opaque";
    case BlendMode::Cutout: return "Cutout";
    case BlendMode::Fade: return "Fade";
    case BlendMode::Transparent: return "Transparent";
  }
  // Reached only by a value cast from outside the enum, such as BlendMode(7).
  return "?";
}

void SetMaterialRenderingMode(Material& m, int mode) {
  struct Row { int src, dst, zwrite; bool test, blend, premul; int queue; };
  // Indexed by mode, so the rows must stay in BlendMode order. Mode 2 picks factors 5 and 10, no
  // depth write and queue 3000; Cutout's 2450 stays below the 2500 at which transparent() turns
  // true.
  static const Row kRows[] = {
      {1, 0, 1, false, false, false, 2000},   // Opaque
      {1, 0, 1, true, false, false, 2450},    // Cutout
      {5, 10, 0, false, true, false, 3000},   // Fade
      {1, 10, 0, false, false, true, 3000},   // Transparent
  };
  m.SetInt("_Mode", mode);
  // Beyond the table the earlier factors, keywords and queue stay in force.
  if (mode < 0 || mode > 3) return;
  const Row& r = kRows[mode];
  m.SetInt("_SrcBlend", r.src);
  m.SetInt("_DstBlend", r.dst);
  m.SetInt("_ZWrite", r.zwrite);
  // Each keyword is switched on or off explicitly, so none survives from the previous mode.
  auto key = [&](const char* k, bool on) { on ? m.EnableKeyword(k) : m.DisableKeyword(k); };
  key("_ALPHATEST_ON", r.test);
  key("_ALPHABLEND_ON", r.blend);
  key("_ALPHAPREMULTIPLY_ON", r.premul);
  m.renderQueue = r.queue;
}

bool SetMaterialRenderingMode(Material& m, std::string_view name) {
  auto mode = BlendModeFromName(name);
  if (!mode) {
    Log::Warn("rendering mode '{}' is unknown (use Opaque, Cutout, Fade or Transparent)", name);
    return false;
  }
  // Passes a BlendMode, which selects the inline overload and from there the integer one, so this
  // does not recurse.
  SetMaterialRenderingMode(m, *mode);
  return true;
}

}  // namespace yishou
