#include "game/hud/SmallMap.h"

#include "engine/core/GameObject.h"
#include "game/host/ADManager.h"
#include "game/services/MusicManager.h"

namespace yishou {

void SmallMap::Start() {
  if (GameObject* p = GameObject::FindWithTag("Player")) player = Handle<GameObject>(p);
}

void SmallMap::LateUpdate() {
  if (GameObject* p = player.Get()) Place(p->transform().position(), p->transform().localEulerAngles().y);
}

void SmallMap::Place(glm::vec3 position, float yaw) {
  if (ui::RectTransform* m = map_img.Get()) {
    const glm::vec2 size = m->sizeDelta;
    m->anchoredPosition = {-position.x * size.x / kWorldSize, -position.z * size.y / kWorldSize};
  }
  if (ui::RectTransform* a = player_img.Get()) a->transform().SetLocalEulerAngles({0, 0, -yaw});
}

void SmallMap::ShowMap() {
  if (ADManager* ad = ADManager::instance.Get()) ad->showInsertDelay(0.8f, 13);
  MusicManager::PlaySound(Sound::ButtonClick);
  ui::RectTransform* window = mapZooImg.Get();
  if (!window || window->transform().childCount() == 0) return;
  window->gameObject()->SetActive(true);
  GameObject* picture = window->transform().GetChild(0)->gameObject();
  GameObject* marker = picture->transform().Find("playerPos") ? picture->transform().Find("playerPos")->gameObject()
                                                                : nullptr;
  GameObject* p = player.Get();
  if (!marker || !p) return;
  const glm::vec2 size = ui::Rt(picture)->sizeDelta;
  const glm::vec3 at = p->transform().position();
  ui::Rt(marker)->anchoredPosition = {at.x * size.x / kWorldSize, at.z * size.y / kWorldSize};
  marker->transform().SetLocalEulerAngles({0, 0, -p->transform().localEulerAngles().y});
}

void SmallMap::CloseMap() {
  if (ui::RectTransform* w = mapZooImg.Get()) w->gameObject()->SetActive(false);
}

}  // namespace yishou
