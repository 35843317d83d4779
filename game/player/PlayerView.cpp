// Render-side steps of the player: the model's mesh and its growth glow,
// the camera shake the fight asks for.
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/FloatingText.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/tween/Tween.h"
#include "game/player/PlayerView.h"

namespace yishou::player_view {

void FindSkinnedMesh(GameObject* model, Handle<SkinnedMeshRenderer>& out) {
  // A null model clears `out` as well, so a handle from an earlier model is not kept.
  out = model ? model->GetComponentInChildren<SkinnedMeshRenderer>(true) : nullptr;
}

void PlayInnerGloss(const Handle<SkinnedMeshRenderer>& handle) {
  SkinnedMeshRenderer* mesh = handle.Get();
  // With no mesh or no material, only a warning is logged: no shader is switched and no tween
  // starts.
  if (!mesh || !mesh->material()) {
    Log::Warn("PlayerCtrl: no mesh material for the growth glow");
    return;
  }
  MaterialPtr mat = mesh->material();
  // Read before the switch below; read after it, the name would be InnerGloss and the end of the
  // tween would restore nothing.
  std::string previous = mat->shader();
  mat->SetShader(Shaders::InnerGloss);
  // Both callbacks capture the material itself, not the mesh, which serves only as the tween's
  // target.
  Tween::FromTo([mat](float v) { mat->SetFloat("_FresnelBright", v); }, 5, 0, 2.5f)
      .SetTarget(static_cast<const Component*>(mesh))
      .OnComplete([mat, previous] { mat->SetShader(previous); });
}

void ShakeCamera(float duration, float speed, float size) { CameraEffects::Shake(duration, speed, size); }

void DamageText(const glm::vec3& at, float damage, float size, glm::vec4 color) {
  FloatingTextEntry e;
  e.worldPosition = at;
  // The cast drops the fraction instead of rounding: 12.9 shows as "- 12" and 0.6 as "- 0".
  e.text = "- " + std::to_string(int(damage));
  e.color = color;
  e.size = size;
  e.speed = 20;
  e.verticalAcceleration = -1;
  e.accelerationScale = 4;
  e.style = FloatingTextStyle::Damage;
  FloatingText::Spawn(e);
}

}  // namespace yishou::player_view
