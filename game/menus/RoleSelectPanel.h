// The growth choice: three beasts of the next class, card 0 free, cards 1
// and 2 each for a rewarded video. Choosing broadcasts "StartBigUp" with the
// beast's index in the target pool; the HUD's growth sequence does the rest.
// Cards 1 and 2 re-roll, twice free for the life of the installation
// ("FreeCount"), then for a video each. From level 50 the panel can be left
// without growing. Showing the panel (SetActive(true) on its object) runs
// the opening steps. Each card shows what the growth would make of the
// beast's stats, and the card in focus shows its beast turning, live.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Turntable.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Widgets.h"
#include "game/data/PlayerTable.h"
#include "game/menus/RoleCard.h"
#include "game/menus/RoleItem.h"

namespace yishou {

class RoleSelectPanel : public Component {
 public:
  static constexpr const char* kTypeName = "RoleSelectPanel";
  static constexpr int kCloseLevel = 50;

  Handle<ui::Button> DefaultBtn;
  Handle<ui::Button> SelectBtn1;
  Handle<ui::Button> SelectBtn2;
  Handle<ui::Button> RefashBtn;
  Handle<ui::Button> CloseBtn;
  std::array<Handle<RoleItem>, 3> roleItems;
  RoleCard roleCard;
  Handle<GameObject> AdIcon;
  Handle<ui::Text> RefashBtnText;
  Handle<GameObject> RoleSelectPopup;
  int roleSelectIndex = 0;
  Handle<GameObject> RoleSelectRefreshPopup;
  int TmpStateType = 0;

  void InitRoleItem();
  void DisPlayRoleInfo(const MonsterPool& monsterPool, bool isNeedChange);
  // n distinct values from 1 .. total-1 (position 0, the free beast, never).
  static std::vector<int> GetRandomSequence2(int total, int n);
  // Stores the next class and starts the growth into beast `beastIndex` of its pool.
  void Choose(int card, int beastIndex);
  void ShowSelectUi(int index);
  void ClosePanel();
  void RoleEvolve(int index);
  void WatchVideoToEvolve();
  void RefreshRole();
  void WatchVideoToRefresh();

  // The re-roll label for a count of free re-rolls left.
  static std::string RefreshLabel(int freeCount);

  // The stat rows' names, in the cards' order, and one row's figures: now,
  // after, and the change marked (green up, red down, grey unchanged).
  static constexpr const char* kStatNames[4] = {"生命", "攻击", "防御", "速度"};
  static std::string StatFigures(float now, float after, bool tenths);
  // Fills card `card`'s stat rows for beast `index` of the target class.
  void ShowStats(RoleItem& card, int index) const;

  Handle<Turntable> turntable;  // the live view, on the card in focus (only where frames are drawn)
  int turningCard() const { return turning_; }

  void Awake() override;
  void OnEnable() override;
  void Update() override;

 private:
  void SetUp();
  void OnSelectBtn(int k);
  void OnRefashBtn();
  void OnCloseBtn();
  void ShowFreeCount(int freeCount);
  void CountRefresh();
  const MonsterPool* TargetPool() const;
  void TurnCard(int card);
  bool setUp_ = false;
  int turning_ = -1;  // the card whose picture is the turntable (-1: none)
};

}  // namespace yishou
