// Materials: a shader name, named float/integer, colour and texture
// properties, keywords and a render queue, in the vocabulary the game's
// effects use ("_Color", "_Mode", "_SrcBlend", "_ALPHABLEND_ON", ...). The
// GL back end reads them each frame; the null back end only keeps them.
// Also the standard rendering-mode switch (Opaque, Cutout, Fade, Transparent).
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <glm/glm.hpp>

#include "engine/render/Image.h"

namespace yishou {

class Material {
 public:
  // The shader's declared properties are present (with their defaults) at once.
  explicit Material(std::string shader = "Standard");

  std::string name;
  int renderQueue = -1;  // -1: the shader's own queue (see queue())

  const std::string& shader() const { return shader_; }
  // Swaps the shader; properties already set are kept, new declared ones added.
  void SetShader(std::string shader);

  // Integers and floats share one table, as in the engines the content came
  // from: SetInt("_Mode", 2) and SetFloat("_Mode", 2) are the same write.
  void SetFloat(std::string_view prop, float v);
  float GetFloat(std::string_view prop, float fallback = 0) const;
  void SetInt(std::string_view prop, int v) { SetFloat(prop, float(v)); }
  int GetInt(std::string_view prop, int fallback = 0) const;
  void SetColor(std::string_view prop, glm::vec4 c);
  glm::vec4 GetColor(std::string_view prop, glm::vec4 fallback = glm::vec4(1)) const;
  void SetTexture(std::string_view prop, ImagePtr image);
  ImagePtr GetTexture(std::string_view prop) const;
  bool HasProperty(std::string_view prop) const;

  // Main colour "_Color".
  glm::vec4 color() const { return GetColor("_Color"); }
  void SetColor(glm::vec4 c) { SetColor("_Color", c); }

  void EnableKeyword(std::string_view k) {
    keywords_.emplace(k);
    ++stateVersion_;
  }
  void DisableKeyword(std::string_view k);
  bool IsKeywordEnabled(std::string_view k) const { return keywords_.count(std::string(k)) != 0; }
  const std::set<std::string, std::less<>>& shaderKeywords() const { return keywords_; }

  // The effective queue: renderQueue, or the shader's default when -1.
  int queue() const;
  bool transparent() const { return queue() >= 2500; }
  // A digest of everything that decides how the material draws except its
  // main colour "_Color" and its queue: shader, floats, other colours,
  // textures and keywords. Kept until one of them changes.
  uint64_t StateDigest() const;
  // True when `o` draws as this one but for its main colour (the back end
  // then draws both in one instanced call, colour per instance): same
  // queue, same digest.
  bool DrawsLike(const Material& o) const { return queue() == o.queue() && StateDigest() == o.StateDigest(); }

  std::shared_ptr<Material> Clone() const { return std::make_shared<Material>(*this); }

  // Default queue of a shader name (2000 geometry, 1000 sky, 3000 transparent).
  static int ShaderQueue(std::string_view shader);

 private:
  void DeclareShaderProperties();
  std::string shader_;
  std::map<std::string, float, std::less<>> floats_;
  std::map<std::string, glm::vec4, std::less<>> colors_;
  std::map<std::string, ImagePtr, std::less<>> textures_;
  std::set<std::string, std::less<>> keywords_;
  uint64_t stateVersion_ = 1;  // bumped by every write but the main colour's
  mutable uint64_t digestVersion_ = 0, digest_ = 0;
};
using MaterialPtr = std::shared_ptr<Material>;

// The four modes of the standard lit material, by the numbers stored in "_Mode".
enum class BlendMode { Opaque = 0, Cutout = 1, Fade = 2, Transparent = 3 };

std::optional<BlendMode> BlendModeFromName(std::string_view name);
const char* BlendModeName(BlendMode mode);

// Always writes "_Mode" = mode; for the four known modes also sets the blend
// factors ("_SrcBlend", "_DstBlend": 0 zero, 1 one, 5 source alpha, 10 one
// minus source alpha), "_ZWrite", the keywords "_ALPHATEST_ON",
// "_ALPHABLEND_ON", "_ALPHAPREMULTIPLY_ON" and the render queue
// (2000, 2450, 3000, 3000). Any other value writes only "_Mode".
void SetMaterialRenderingMode(Material& m, int mode);
inline void SetMaterialRenderingMode(Material& m, BlendMode mode) { SetMaterialRenderingMode(m, int(mode)); }
// By name ("Opaque", "Cutout", "Fade", "Transparent"); an unknown name is
// logged and leaves the material untouched (returns false).
bool SetMaterialRenderingMode(Material& m, std::string_view modeName);

// Shader names the GL back end knows; anything else draws as "Standard".
namespace Shaders {
inline constexpr const char* Standard = "Standard";          // lit, vertex colour × _Color, blend modes, "_DissolveAmount"
inline constexpr const char* Unlit = "Unlit/Color";          // _Color × vertex colour, no light
inline constexpr const char* InnerGloss = "Custom/InnerGloss";  // Standard plus a rim glow "_FresnelBright"
inline constexpr const char* Sky = "Skybox/Procedural";      // "_Rotation", "_Exposure", "_Tint", "_SkyTop", "_SkyHorizon", "_GroundColor"
inline constexpr const char* Water = "Yishou/Water";         // transparent, waves "_WaveHeight", "_WaveSpeed"
inline constexpr const char* Projector = "Yishou/Projector"; // ground circle "_Color", "_RimWidth"
}  // namespace Shaders

}  // namespace yishou
