// Detail drawn only near the camera: tufts of grass and flowers on the
// ground around the view, in square patches built as the camera reaches
// them and reused as it leaves. The game says where the ground is and how
// thick the grass grows there; the quality preset may switch it off.
#pragma once
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace yishou {

class MeshRenderer;

class GroundDetail : public Component {
 public:
  static constexpr const char* kTypeName = "GroundDetail";
  static inline bool grass = true;  // the quality preset's switch

  // Ground height, and how thick the grass grows (0 none .. 1 full) with its colour.
  std::function<float(float x, float z)> height;
  std::function<float(float x, float z)> density;
  std::function<glm::vec3(float x, float z)> color;
  float patchSize = 12;     // metres a side
  float reach = 26;         // patches whose centre lies this near the camera are drawn
  float tuftsPerSquareMetre = 1.1f;

  void LateUpdate() override;
  // The patch mesh at patch coordinates (i, j); the same every time.
  MeshPtr BuildPatch(int i, int j) const;
  size_t shownPatches() const { return shown_.size(); }

 private:
  struct Shown {
    Handle<GameObject> object;
    int lastFrame = 0;
  };
  std::map<std::pair<int, int>, Shown> shown_;
  std::vector<Handle<GameObject>> spare_;
  MaterialPtr material_;
  int frame_ = 0;
};

}  // namespace yishou
