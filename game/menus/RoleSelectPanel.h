// The growth choice: three beasts of the next class, card 0 free, cards 1
// and 2 each for a rewarded video. Choosing broadcasts "StartBigUp" with the
// beast's index in the target pool; the HUD's growth sequence does the rest.
// Cards 1 and 2 re-roll, twice free for the life of the installation
// ("FreeCount"), then for a video each. From level 50 the panel can be left
// without growing. Showing the panel (SetActive(true) on its object) runs
// the opening steps.
#pragma once
#include <array>
#include <vector>

#include "engine/core/Component.h"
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

  void Awake() override;
  void OnEnable() override;

 private:
  void SetUp();
  void OnSelectBtn(int k);
  void OnRefashBtn();
  void OnCloseBtn();
  void ShowFreeCount(int freeCount);
  void CountRefresh();
  const MonsterPool* TargetPool() const;
  bool setUp_ = false;
};

}  // namespace yishou
