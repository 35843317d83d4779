// The world's head-up display: the beast's portrait, name, class, level,
// hit-point and experience bars, the card of the enemy last bitten, the eat
// bar, the growth bar and the class banner. It shows what a gain did
// (rules::Experience decides: the bar fills, a level opens the level-up card a
// second later) and runs a beast's growth into its next class (BigUp), whose
// stored part rules::GrowToNextClass decides. Other code reaches it through
// events.
#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/events/EventBus.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "game/data/EnemyTable.h"
#include "game/rules/Experience.h"

namespace yishou {

class LevelUpPanel;

// The hurt flash over the whole screen: a red edge that appears and fades.
class HitImgAnim : public Component {
 public:
  Handle<ui::Image> flash;
  void Play(const std::string& clip);  // only "hit_img_anim" exists
 private:
  Tween tween_;
};

class GamePanel : public Component {
 public:
  static constexpr const char* kTypeName = "GamePanel";
  static GamePanel* Instance();

  Handle<ui::Image> HeadProtrait;
  Handle<ui::Image> hurtProgress, hpProgress, expProgress;
  Handle<ui::Text> nameText, classText, lvText;
  Handle<GameObject> MonsterInfoObj;
  Handle<ui::Image> MonsterHeadIcon, MonsterHPProgress, MonsterHurtProgress;
  Handle<ui::Text> MonsterName, MonsterLv, MonsterHp;
  Handle<GameObject> ClassInfoObj;
  Handle<ui::Text> classname, classInfo, classdesc;
  Handle<GameObject> ClassProgressObj;
  Handle<ui::Image> classProgress;
  Handle<GameObject> EatProgressObj;
  Handle<ui::Image> EatProgress;
  Handle<LevelUpPanel> LvUpPanel;
  Handle<HitImgAnim> hitAnim;

  // Where the class banner settles on a canvas of `canvas` units: its
  // centre from the top centre (x, y) and its display scale (z).
  static glm::vec3 BannerPlace(glm::vec2 canvas);

  // The tip line of a gain (already multiplied by the boost): the points truncated.
  static std::string ExpTip(float gain);

  void InitData();
  void UpdatePlayerHp();
  void UpdatePlayerExp(float gain);
  void ShowEnemyInfo(EnemyInfo info, bool show);
  void BigUp(int index);
  void ShowClassInfo(const std::string& name, const std::string& classinfo, const std::string& desc);
  void PlayerEat();

  void Awake() override;
  void OnEnable() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  void Subscribe();
  void ShowGain(const rules::ExpOutcome& out);
  void SwapModel(int index);
  bool started_ = false;
  bool growing_ = false;         // from the growth bar to the new beast
  static inline Handle<GamePanel> instance_;

  Subscriptions subscriptions_;  // last, so it goes first: no event reaches a half-destroyed component
};

}  // namespace yishou
