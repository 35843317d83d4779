// Renderers for the world's ground and water: a terrain object drawing a
// vertex-coloured mesh that receives ground circles, and a transparent,
// gently waving water plane.
#pragma once
#include <string>

#include <glm/glm.hpp>

#include "engine/render/Mesh.h"

namespace yishou {

class GameObject;
class MeshRenderer;

// Adds a MeshRenderer with a lit vertex-colour material that receives projectors.
MeshRenderer* AddTerrainRenderer(GameObject* go, MeshPtr mesh);
// A child object "Water" of `parent` (or a root), a plane of `size` at height `level`.
GameObject* CreateWaterPlane(glm::vec2 size, float level, glm::vec4 color = {0.15f, 0.45f, 0.7f, 0.65f},
                             GameObject* parent = nullptr);

}  // namespace yishou
