// Procedural models from JSON recipes in content/models/: a body plan and
// proportions give a hierarchy of part objects, each a SkinnedMeshRenderer
// with its own mesh built around its joint (soft shapes melted into one
// smooth skin, see ImplicitMesh.h, plus eyes and wing sheets), with a coarser
// copy for the distance, so an animator can pose them by rotating the named
// parts:
//   <root> / "Body" / "Head", "Tail", "LegFL", "LegFR", "LegML", "LegMR",
//   "LegBL", "LegBR", "WingL", "WingR"
// All parts of one model share one material (vertex colours carry the
// primary, secondary and accent colours), and models built from the same
// recipe share their meshes. A recipe with a bad field is reported with the
// file and field and builds a plain box instead.
//
// Recipe fields (all optional except "plan"; lengths in metres):
//   "name": text, "plan": "quadruped" | "biped" | "bird" | "serpent" | "insect" | "fish" | "blob",
//   "body": {"length", "height", "width"}, "head": {"size", "neck", "snout"},
//   "legs": {"count": 0|2|4|6, "length", "thickness", "hooves": bool},
//   "tail": {"length", "tip": "none" | "tuft" | "spike" | "fin"},
//   "wings": {"span"}, "horns": {"count", "length"}, "pincers": size, "shell": bool,
//   "ears": {"size", "shape": "pointed" | "round" | "long"}, "mane": {"size"},
//   "spikes": {"count", "size"} along the back, "eyes": {"size"}, "detail": 0.5..3,
//   "pattern": "none" | "stripes" | "spots" | "scales" | "belly",
//   "colors": {"primary", "secondary", "accent"} as "#rrggbb" or [r, g, b(, a)] in 0..1,
//   "scale": number. Other keys (animation clips, sounds) belong to other readers.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json_fwd.hpp>

namespace yishou {

class GameObject;

enum class BodyPlan { Quadruped, Biped, Bird, Serpent, Insect, Fish, Blob };

struct ModelRecipe {
  std::string name = "Model";
  BodyPlan plan = BodyPlan::Quadruped;
  float bodyLength = 1.0f, bodyHeight = 0.6f, bodyWidth = 0.6f;
  float headSize = 0.45f, neck = 0.1f, snout = 0.15f;
  int legCount = -1;  // -1: the plan's usual number
  float legLength = 0.45f, legThickness = 0.1f;
  bool hooves = false;  // dark hooves instead of pale paws
  float tailLength = 0.4f;
  std::string tailTip = "none";
  float earSize = 0;
  std::string earShape = "pointed";
  float maneSize = 0;
  int spikeCount = 0;
  float spikeSize = 0.1f;
  float eyeSize = 0;  // 0: in proportion to the head
  float detail = 1;   // skin resolution: 2 meshes with cubes half the size (bosses, seen up close)
  float wingSpan = 0;
  int hornCount = 0;
  float hornLength = 0;
  float pincers = 0;
  bool shell = false;
  std::string pattern = "belly";
  glm::vec4 primary{0.6f, 0.5f, 0.4f, 1}, secondary{0.85f, 0.8f, 0.7f, 1}, accent{0.9f, 0.75f, 0.2f, 1};
  float scale = 1;
};

struct RecipeLoad {
  ModelRecipe recipe;
  std::vector<std::string> errors;  // "file: field 'x.y': what is wrong"
  bool ok() const { return errors.empty(); }
};

struct ModelBuilder {
  static RecipeLoad Parse(const nlohmann::json& j, std::string_view source);
  static RecipeLoad LoadFile(const std::string& path);
  // The hierarchy under `parent` (or a new root), named after the recipe.
  static GameObject* Build(const ModelRecipe& recipe, GameObject* parent = nullptr);
  // Loads and builds; on any error logs it and builds the fallback box. Never null.
  static GameObject* BuildFile(const std::string& path, GameObject* parent = nullptr);
  static GameObject* BuildFallback(const std::string& name, GameObject* parent = nullptr);
  // models/ of the content folder (Content::Dir).
  static std::string ModelsDir();
  static std::vector<std::string> RecipeFiles();  // every *.json in ModelsDir, sorted
  static const char* PlanName(BodyPlan p);
  static void ClearCache();
};

}  // namespace yishou
