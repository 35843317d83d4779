/*
 * Keeps the beast at the middle of the minimap by sliding the picture under it, and opens or
 * closes the full map. Update handles the key; LateUpdate then moves the picture, the arrows and
 * the markers for the beast's present position. The full map is fitted when it opens and refreshed
 * only while it shows. Without a player nothing is placed.
 */
#include "game/hud/SmallMap.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/Widgets.h"
#include "game/data/PlayerTable.h"
#include "game/host/ADManager.h"
#include "game/services/MusicManager.h"

namespace yishou {
namespace {
Handle<SmallMap> g_instance;
constexpr float kFullPanel = 640, kFullMargin = 20;  // the full map's card and its rim, canvas units
}  // namespace

SmallMap* SmallMap::Instance() { return g_instance.Get(); }

void SmallMap::Start() {
  g_instance = Handle<SmallMap>(this);
  if (GameObject* p = GameObject::FindWithTag("Player")) player = Handle<GameObject>(p);
}

// The map key opens the full map over the world and closes it again; over
// any other panel it does nothing.
void SmallMap::Update() {
  if (!Input::GetActionDown("Map")) return;
  // Closing is checked first, so the key can shut the map even though another panel on top would
  // block opening it.
  if (MapShown()) return CloseMap();
  if (!Ui::TopFocusScope()) ShowMap();
}

void SmallMap::LateUpdate() {
  GameObject* p = player.Get();
  if (!p) return;
  const glm::vec3 at = p->transform().position();
  // The picture slides before the markers refresh, because their window test reads its position.
  Place(at, p->transform().localEulerAngles().y);
  const int lv = PlayerTable::Instance().lv;
  if (MapMarkers* m = miniMarkers.Get()) m->Refresh(at, lv);
  if (MapShown()) {
    PlaceFullMarker();
    if (MapMarkers* m = fullMarkers.Get()) m->Refresh(at, lv);
  }
}

void SmallMap::Place(glm::vec3 position, float yaw) {
  if (ui::RectTransform* m = map_img.Get()) {
    const glm::vec2 size = m->sizeDelta;
    // A beast a quarter of kWorldSize to the east moves the picture left by a quarter of its
    // width.
    m->anchoredPosition = {-position.x * size.x / kWorldSize, -position.z * size.y / kWorldSize};
  }
  // Positive z turns anticlockwise, so yaw is negated: 90 gives a quarter turn clockwise.
  if (ui::RectTransform* a = player_img.Get()) a->transform().SetLocalEulerAngles({0, 0, -yaw});
}

bool SmallMap::MapShown() const {
  ui::RectTransform* w = mapZooImg.Get();
  return w && w->gameObject()->activeInHierarchy();
}

// The full map keeps inside the screen at every interface scale: at 1.5 in a
// 1280 x 720 window the canvas is only 480 units tall.
void SmallMap::FitFullMap() {
  ui::RectTransform* window = mapZooImg.Get();
  if (!window || window->transform().childCount() == 0) return;
  float room = kFullPanel;
  if (auto* canvas = window->gameObject()->GetComponentInParent<ui::Canvas>()) {
    const glm::vec2 c = canvas->size();
    room = std::min(room, std::min(c.x, c.y) - 8);
  }
  // The floor of 200 wins on tiny canvases. A canvas 480 units tall gives a card of 472 and a
  // picture of 432.
  room = std::max(room, 200.f);
  window->sizeDelta = {room, room};
  ui::Rt(window->transform().GetChild(0)->gameObject())->sizeDelta = glm::vec2(room - 2 * kFullMargin);
}

void SmallMap::PlaceFullMarker() {
  ui::RectTransform* window = mapZooImg.Get();
  GameObject* p = player.Get();
  if (!window || !p || window->transform().childCount() == 0) return;
  GameObject* picture = window->transform().GetChild(0)->gameObject();
  Transform* markerT = picture->transform().Find("playerPos");
  if (!markerT) return;
  GameObject* marker = markerT->gameObject();
  const glm::vec2 size = ui::Rt(picture)->sizeDelta;
  const glm::vec3 at = p->transform().position();
  ui::Rt(marker)->anchoredPosition = {at.x * size.x / kWorldSize, at.z * size.y / kWorldSize};
  marker->transform().SetLocalEulerAngles({0, 0, -p->transform().localEulerAngles().y});
  // Repeated at each placing, as markers created since the last one would otherwise draw over it.
  marker->transform().SetAsLastSibling();  // the beast over every other marker
}

void SmallMap::ShowMap() {
  if (ADManager* ad = ADManager::instance.Get()) ad->showInsertDelay(0.8f, 13);
  MusicManager::PlaySound(Sound::ButtonClick);
  ui::RectTransform* window = mapZooImg.Get();
  if (!window || window->transform().childCount() == 0) return;
  // Fitting comes before placing, since the arrow and the markers scale by the picture's size.
  FitFullMap();
  window->gameObject()->SetActive(true);
  PlaceFullMarker();
  if (GameObject* p = player.Get())
    if (MapMarkers* m = fullMarkers.Get()) m->Refresh(p->transform().position(), PlayerTable::Instance().lv);
}

void SmallMap::CloseMap() {
  if (ui::RectTransform* w = mapZooImg.Get()) w->gameObject()->SetActive(false);
}

}  // namespace yishou
