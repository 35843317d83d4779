// Render-side steps of the player objects (the model's mesh, the growth
// glow, the camera shake and the damage numbers), so that the controllers
// call them by name without reaching into the renderer.
#pragma once
#include <glm/glm.hpp>
#include "engine/core/GameObject.h"

namespace yishou {

class SkinnedMeshRenderer;

namespace player_view {
// The first skinned mesh below `model` (inactive parts included), or null.
void FindSkinnedMesh(GameObject* model, Handle<SkinnedMeshRenderer>& out);
// The growth reveal on the model's mesh: a rim glow fading from 5 to 0
// over 2.5 s, then the previous shader back.
void PlayInnerGloss(const Handle<SkinnedMeshRenderer>& mesh);
// The platform's camera shake on the main camera.
void ShakeCamera(float duration, float speed, float size);
// A "- 123" damage number rising from a hit target (bites, skills, sweeps).
void DamageText(const glm::vec3& at, float damage, float size, glm::vec4 color);
}  // namespace player_view

}  // namespace yishou
