// The online-time reward: a treasure box on the world HUD with a five-minute
// countdown of game time. When it has run out the box opens and shines;
// pressing it offers experience that scales with the level, taken plain or
// doubled by a rewarded video, and starts the next five minutes. The
// countdown lives with the scene: every world load starts it at 300 again.
//
// One press of an open box pays one reward: the take buttons answer once,
// and a doubled video's late answer after a take is ignored.
#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Graphic.h"
#include "engine/routine/Routine.h"
#include "engine/ui/Widgets.h"

namespace yishou {

class TimerReward : public Component {
 public:
  static constexpr const char* kTypeName = "TimerReward";
  static constexpr int kCountdown = 300;

  int finishTime = kCountdown;
  Handle<ui::Image> UnopenBox;
  SpritePtr closeSprite, openSprite;
  Handle<GameObject> shines;
  Handle<GameObject> ReceivePanel;
  Handle<ui::Text> Time;
  Handle<ui::Text> RewardPanelText;
  Handle<ui::Button> NormalGetBtn, DoubleGetBtn;
  float RewardExp = 0;
  Handle<ui::Button> BoxBtn;

  static TimerReward* Instance();
  // Builds the box (top of the HUD) and its reward panel under `canvas`.
  static TimerReward* Create(GameObject* canvas);

  void TimerUpdate();
  static std::string NumberToMinute(int num);
  void OnButtonClick();
  void NormalReward();
  void DoubleReward();

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void StartTicking();
  Routine Tick(int generation);
  int tickGeneration_ = 0;  // a new ticking run retires the old one
  bool rewardOpen_ = false;  // the reward panel's offer has not been taken
  int offer_ = 0;            // counts offers, so a stale video answer is recognised
  static inline Handle<TimerReward> instance_;
};

// A lock over a button: until the item is unlocked the button is disabled
// and the lock button covers it. The item's key is the name of the lock's
// parent object (integer, 1 = unlocked, for good); locks under parents of
// the same name share it. The lock asks for a rewarded video first.
class RewardUnLock : public Component {
 public:
  static constexpr const char* kTypeName = "RewardUnLock";

  Handle<ui::Selectable> Items;
  Handle<ui::Button> AdToUnLock;
  std::string ItemName;
  static inline bool IsItem[6] = {};
  bool askVideo = true;  // the lock button's video before unlocking

  // Puts a lock over `item` (a child "AdToUnLock" of the item's parent).
  static RewardUnLock* Attach(ui::Selectable* item);

  void IsToUnlock();
  void ToUnLock();
  bool unlocked() const;

  void Awake() override;
  void Start() override;
  void Update() override;
};

}  // namespace yishou
