// The skill list of the world (the game manager's "SkillselectPanel"): one
// card per skill of the skill table on the turning carousel. A locked skill
// counts rewarded videos under "<name>_skill" until it reaches its Count and
// is then unlocked for good under the key named after it; equipping stores
// "CurrentSkillName", hands the skill's template to the player controller
// ("ChangeSkill") and sets the beast's skill cooldown. "潮汐旋击" belongs to
// 玄武 alone.
//
// A video's outcome only counts while the panel that asked for it is still
// open and the card still exists: a late answer after the panel was closed
// (or the world was left) grants nothing.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/events/EventBus.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Widgets.h"
#include "game/data/SkillTable.h"
#include "game/skills/CircleList.h"

namespace yishou {

class SkillItem : public Component {
 public:
  static constexpr const char* kTypeName = "SkillItem";
  static constexpr const char* kExclusiveSkill = "潮汐旋击";
  static constexpr int kExclusiveMonsterId = 13;  // 玄武

  std::string skillName;
  Handle<ui::Image> skillIcon;
  Handle<ui::Text> skillLv;
  Handle<ui::Button> EquipBtn;
  Handle<ui::Text> skillDesc;
  Handle<ui::Image> EquipBtnImg;
  SpritePtr Equip, Equiped;
  Handle<ui::Text> EquipBtnText;
  Handle<ui::Button> AdUnLockBtn;
  Handle<ui::Text> AdDescText;
  int adCount = 0;
  int totalLockNum = 1;
  std::string SkillInstance;  // template of the skill object
  float SkillCD = 0;
  Handle<ui::Image> ItemBg;
  SpritePtr UnlockSprite, LockSprite;
  Handle<GameObject> SkillSelectPopup;  // shared by every card
  Handle<ui::Button> OkayBtn;
  static inline std::string tempSkillName;
  Handle<GameObject> panel;  // the skill list this card sits on (closed after an equip)

  void UnlockSkillRecall();
  void UnlockSkill();
  // The card state from the stored keys (shared by set-up and refresh).
  void ApplyState();
  void OnEquip();
  void OnUnlockBtn();
  void OnOkay();
  // Binds the three buttons (once, at set-up).
  void BindButtons();
  // The progress label of a locked skill: "观看解锁视频(n/Count)".
  static std::string ProgressText(int count, int total);
};

// The panel itself: builds a card per skill on the carousel, refreshes them
// ("RefreshSkillList") and closes.
class SkillListPanel : public Component {
 public:
  Handle<CircleList> CircleListInstance;
  // The card template: builds one empty card under the carousel.
  std::function<SkillItem*(GameObject* parent)> Item;
  SkillTable* skillTable = nullptr;  // null: SkillTable::Instance()
  bool firstTime = true;
  std::vector<Handle<SkillItem>> TmpRectList;
  Handle<GameObject> SkillSelectPopup;
  Handle<ui::Button> OkayBtn;
  Handle<ui::Button> CloseBtn;

  // The panel of the loaded world, or null.
  static SkillListPanel* Instance();
  // Builds the panel (hidden until shown) with its card template, popup and
  // close button under `canvas`; named "SkillselectPanel".
  static SkillListPanel* Create(GameObject* canvas);

  void InitSkillItems();
  void RefreshSkillList();
  void ClosePanel();
  bool isOpen() const;  // shown and not closing

  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;

 private:
  void SetUp();
  bool setUp_ = false;
  bool closing_ = false;
  static inline Handle<SkillListPanel> instance_;

  Subscriptions subscriptions_;  // last, so it goes first: no event reaches a half-destroyed component
};

// The skill list's old class name.
using CircleListTest = SkillListPanel;

}  // namespace yishou
