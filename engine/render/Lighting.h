// The directional light and the scene-wide render settings: the sky material
// (procedural gradient with "_Rotation", "_Exposure" and "_Tint") and the
// ambient colour.
#pragma once
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/render/Material.h"

namespace yishou {

enum class LightType { Directional };

class Light : public Component {
 public:
  LightType type = LightType::Directional;
  glm::vec4 color{1, 0.96f, 0.9f, 1};
  float intensity = 1;
  // Light travels along the transform's forward direction.
  glm::vec3 direction() const;
  // The first enabled directional light on an active object, or null.
  static Light* main();
  void OnEnable() override;
  void OnDisable() override;
  ~Light() override;
};

struct RenderSettings {
  static inline MaterialPtr skybox;            // null: the camera's background colour
  static inline glm::vec4 ambientLight{0.42f, 0.45f, 0.52f, 1};
  static inline bool fog = true;               // distance haze toward the horizon colour
  static inline bool instancing = true;        // off: one draw per item (to measure what grouping saves)
  // Off: every interface quad drawn whole and blended (the opaque middles of
  // panels unblended and invisible quads skipped must paint the same).
  static inline bool cheapOverlay = true;
  // Off: every interface image drawn from a texture of its own (the atlas
  // page, which lets runs of different images share a draw, must paint the same).
  static inline bool overlayAtlas = true;
  static void Reset() {
    skybox = nullptr;
    ambientLight = {0.42f, 0.45f, 0.52f, 1};
    fog = true;
    instancing = true;
    cheapOverlay = true;
    overlayAtlas = true;
  }
};

// A sky material with the given gradient colours.
MaterialPtr MakeSkyMaterial(glm::vec4 top, glm::vec4 horizon, glm::vec4 ground);

}  // namespace yishou
