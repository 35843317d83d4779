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

void SceneCtrl::Start() {}
void SceneCtrl::FixedUpdate() {}
void SceneCtrl::ShowLandTip(int) {}
void SceneCtrl::ShowBossComing(int) {}
void SceneCtrl::ShowEggComing(int) {}
void SceneCtrl::ShowBossChallgePanel(int) {}
void SceneCtrl::ShowChaseAiComing(int) {}
void SceneCtrl::InitScene(bool) {}
void SceneCtrl::InitData() {}
void SceneCtrl::OpenPortals() {}
void SceneCtrl::EnterBossScene(int) {}
void SceneCtrl::SetSky(int) {}
float SceneCtrl::TurnSky(float v, float, float) { return v; }
void SceneCtrl::OnBossComing() {}
Material* SceneCtrl::Sky() const { return nullptr; }
void SceneCtrl::TweenExposure(float, float) {}

void SceneCtrl::OnDestroy() {
  if (instance_.Get() == this) {
    instance_ = {};
    PlayerTable::lvEventHook = nullptr;
  }
}

Transform* SceneCtrl::GetBornPoint(int lv) const {
  GameObject* g = nullptr;
  if (lv >= 1 && lv <= 10) g = XLY.Get();
  else if (lv >= 11 && lv <= 15) g = JXHA.Get();
  else if (lv >= 16 && lv <= 20) g = ZHD.Get();
  else if (lv >= 21 && lv <= 25) g = HKPY.Get();
  else if (lv >= 26 && lv <= 30) g = FYP.Get();
  else if (lv >= 31 && lv <= 35) g = SSY.Get();
  else if (lv >= 36 && lv <= 40) g = PYG.Get();
  else g = WLY.Get();
  if (!g) Log::Error("SceneCtrl: no spawn region for level {}", lv);
  return g ? &g->transform() : nullptr;
}

void SceneCtrl::LvEvent(int lv) {
  // The region tips, dragon, egg and boss announcements of each level land
  // here with the world events; until then a level passes quietly.
  (void)lv;
}

}  // namespace yishou
