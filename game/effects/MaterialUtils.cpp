/*
 * Marks an object and its direct children for outlining and switches the main camera's outline
 * pass. Remove3DOutline keeps the markers and only sets eraseRenderer, so a later Add3DOutline
 * finds them, registers them again and clears the flag. The pass is one switch for the whole
 * camera, not one for each object.
 */
#include "game/effects/MaterialUtils.h"

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Outline.h"
#include "engine/render/Renderer.h"

namespace yishou {
namespace {
// The object itself comes first; grandchildren are not included.
std::vector<GameObject*> SelfAndChildren(GameObject* object) {
  std::vector<GameObject*> out{object};
  for (Transform* child : object->transform().children()) out.push_back(child->gameObject());
  return out;
}

// The outline pass lives on the main camera; a camera without one gets one.
void SetOutlinePass(bool on) {
  Camera* cam = Camera::main();
  if (!cam) return;
  OutlineEffect* fx = cam->GetComponent<OutlineEffect>();
  // Created only when switching on; switching off a camera without the effect does nothing.
  if (!fx && on) fx = cam->gameObject()->AddComponent<OutlineEffect>();
  if (fx) fx->SetEnabled(on);
}
}  // namespace

void MaterialUtils::Start() {
  if (!instance_) instance_ = this;
}

void MaterialUtils::OnDestroy() {
  // A second instance that is destroyed must not clear the first one's registration.
  if (instance_.Get() == this) instance_ = nullptr;
}

void MaterialUtils::Add3DOutline(GameObject* object) {
  if (!object) return;
  SetOutlinePass(true);
  for (GameObject* g : SelfAndChildren(object)) {
    Outline* marker = g->GetComponent<Outline>();
    if (!marker) {
      // Objects without a mesh renderer, such as empty parents, get no marker.
      if (g->GetComponent<MeshRenderer>()) g->AddComponent<Outline>();
      continue;
    }
    if (OutlineEffect* fx = OutlineEffect::Instance()) fx->AddOutline(marker);
    marker->eraseRenderer = false;
  }
}

void MaterialUtils::Remove3DOutline(GameObject* object) {
  if (!object) return;
  SetOutlinePass(false);
  for (GameObject* g : SelfAndChildren(object)) {
    Outline* marker = g->GetComponent<Outline>();
    if (!marker) continue;
    marker->eraseRenderer = true;
    if (OutlineEffect* fx = OutlineEffect::Instance()) fx->RemoveOutline(marker);
  }
}

}  // namespace yishou
