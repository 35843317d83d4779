#include "game/world/SceneCtrl.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "game/data/PlayerTable.h"

namespace yishou {

SceneCtrl* SceneCtrl::Instance() { return instance_.Get(); }

void SceneCtrl::Awake() {
  instance_ = Handle<SceneCtrl>(this);
  PlayerTable::lvEventHook = [self = Handle<SceneCtrl>(this)](int lv) {
    if (SceneCtrl* s = self.Get()) s->LvEvent(lv);
  };
}

void SceneCtrl::OnDestroy() {
  if (instance_.Get() == this) {
    instance_ = {};
    PlayerTable::lvEventHook = nullptr;
  }
}

GameObject* SceneCtrl::BornRegion(int lv) const {
  if (lv >= 1 && lv <= 10) return XLY.Get();
  if (lv >= 11 && lv <= 15) return JXHA.Get();
  if (lv >= 16 && lv <= 20) return ZHD.Get();
  if (lv >= 21 && lv <= 25) return HKPY.Get();
  if (lv >= 26 && lv <= 30) return FYP.Get();
  if (lv >= 31 && lv <= 35) return SSY.Get();
  if (lv >= 36 && lv <= 40) return PYG.Get();
  return WLY.Get();
}

glm::vec3 SceneCtrl::GetBornPoint(int lv) const {
  if (GameObject* g = BornRegion(lv)) return g->transform().position();
  Log::Error("SceneCtrl: no spawn region for level {}; placing the player at the origin", lv);
  return glm::vec3(0);
}

void SceneCtrl::LvEvent(int lv) {
  // The region tips, dragon, egg and boss announcements of each level land
  // here with the world events; until then a level passes quietly.
  (void)lv;
}

}  // namespace yishou
