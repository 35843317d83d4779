// The enemy brain's render-side steps: its own skinned meshes and the
// player's mesh height used by the bite reach.
#include "engine/render/Renderer.h"
#include "game/enemies/EnemyAi.h"

namespace yishou {

void EnemyAi::CollectMeshRenderers() {
  meshRenderers.clear();
  for (auto* r : gameObject()->GetComponentsInChildren<SkinnedMeshRenderer>(true)) meshRenderers.emplace_back(r);
}

void EnemyAi::SetRenderersEnabled(bool on) {
  for (auto& h : meshRenderers)
    if (auto* r = h.Get()) r->SetEnabled(on);
}

float EnemyAi::PlayerMeshHeight() { return 0; }

}  // namespace yishou
