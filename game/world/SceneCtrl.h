// The world scene's controller, for now only where a stay starts and the
// level hook: GetBornPoint(lv) picks the spawn region of a level, LvEvent(lv)
// is connected to PlayerTable's level hook while the world lives. The realm
// switching, portals, sky and the hook's announcements come with the rest of
// this controller; the realm groups are already wired so they can.
#pragma once
#include <array>
#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace yishou {

class SceneCtrl : public Component {
 public:
  static constexpr const char* kTypeName = "SceneCtrl";
  // The controller of the loaded world scene, or null outside it.
  static SceneCtrl* Instance();

  Handle<GameObject> BigScene;
  Handle<GameObject> DesertScene, ForestScene, VolcanoScene, SeaScene;
  Handle<GameObject> Player;  // the player's root
  // The eight regions of the main world in level order (XLY ... WLY).
  Handle<GameObject> XLY, JXHA, ZHD, HKPY, FYP, SSY, PYG, WLY;

  // Where the player stands at the start of a stay at level `lv`.
  glm::vec3 GetBornPoint(int lv) const;
  // The region transform for a level (null when the scene lacks it).
  GameObject* BornRegion(int lv) const;
  // The level hook: runs at the start of every PlayerTable::LvUp.
  void LvEvent(int lv);

  void Awake() override;
  void OnDestroy() override;

 private:
  static inline Handle<SceneCtrl> instance_;
};

}  // namespace yishou
