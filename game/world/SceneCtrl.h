// The world scene's layout and atmosphere: which realm shows and where the
// player lands in it, which portals are open (from the level and the beaten
// bosses), where a stay starts (the spawn region of the level), the level
// hook that announces regions, the dragon, the divine egg and the bosses,
// and the slowly turning sky that darkens while the dragon attacks.
//
// The realms are groups of the one world scene, switched on and off rather
// than loaded. The boss pop-up it opens is the game manager's
// `BossFightPanel`.
#pragma once
#include <array>
#include <glm/glm.hpp>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/events/EventBus.h"
#include "engine/render/Material.h"

namespace yishou {

class Light;
class Transform;

class SceneCtrl : public Component {
 public:
  static constexpr const char* kTypeName = "SceneCtrl";
  static constexpr float kNormalSpeed = 0.5f;
  // The controller of the loaded world scene, or null outside it.
  static SceneCtrl* Instance();

  // --- scene references ---
  Handle<GameObject> BigScene;
  Handle<GameObject> DesertScene, ForestScene, VolcanoScene, SeaScene;
  Handle<GameObject> Player;  // the player's root; realm entries move it
  Handle<GameObject> DesertSceneDoor, ForestSceneDoor, VolcanoSceneDoor, SeaSceneDoor;
  Handle<GameObject> DesertStartPos, ForestStartPos, VolcanoStartPos, SeaStartPos;
  // The sky in use is RenderSettings::skybox; entry 0 serves the main world
  // and the desert, forest and volcano realms, entry 1 the sea realm.
  std::vector<MaterialPtr> skyboxMate;
  Handle<Light> dirLight;
  // The eight regions of the main world in level order, each with a BornPoint.
  Handle<GameObject> XLY, JXHA, ZHD, HKPY, FYP, SSY, PYG, WLY;

  // --- state ---
  float v = 176;               // sky rotation, degrees ("_Rotation")
  float Speed = kNormalSpeed;  // degrees per second

  // --- operations ---
  // The spawn region of a level (null when the scene lacks it).
  Transform* GetBornPoint(int lv) const;
  // Where the beast lands in the region of `lv` (a new stay, a restart, a
  // growth, the settings' return): the spawn point when no living enemy is
  // near it, else the nearest walkable point around it clear of them (the
  // spawn point sits in the middle of the region's spawner: a new 猛兽 died
  // three times in three minutes there).
  glm::vec3 SafeLanding(int lv) const;
  // A short protection after a landing that found no point clear of
  // enemies (ended by itself); a clear landing needs none.
  static void LandingGrace(const glm::vec3& at);
  // The level hook: runs at the start of every PlayerTable::LvUp.
  void LvEvent(int lv);
  void ShowLandTip(int lv);
  void ShowBossComing(int lv);
  void ShowEggComing(int lv);
  void ShowBossChallgePanel(int lv);
  // Opens the boss pop-up (`GameManager.BossFightPanel`) on boss `index`.
  void OpenBossFightPanel(int index);
  // Back to the main world (true) or to no world part (false), under the
  // loading cover; the player may move again and the portals reopen.
  void InitScene(bool IsBack);
  void InitData();  // the sky's normal look
  // Shows the portals the level and the beaten bosses allow; never hides one.
  void OpenPortals();
  // Realm entry from a challenge panel (0 desert ... 3 sea).
  void EnterBossScene(int realm);
  // Puts sky material `index` of skyboxMate in use (kept turning at `v`).
  void SetSky(int index);
  // One physics step of the sky's turn.
  static float TurnSky(float v, float step, float speed);

  void Awake() override;
  void Start() override;
  void FixedUpdate() override;
  void OnDestroy() override;

 private:
  void OnBossComing();
  Material* Sky() const;
  void TweenExposure(float from, float to);
  int lastHookLv_ = 0;  // the level whose announcements went out last
  static inline Handle<SceneCtrl> instance_;

  Subscriptions subscriptions_;  // last, so it goes first: no event reaches a half-destroyed component
};

}  // namespace yishou
