// The in-world control canvas: the on-screen joystick and look area feed the
// input state the player controller reads, and the action buttons around
// them run sprint (with its charge ring), the skill (cooldown counter and
// ring), eat, evolve, the skill list, the boss list, reincarnation, the
// three-minute experience boost and the divine-egg call (both paid by
// rewarded videos). Keyboard, mouse and gamepad press the same buttons
// through engine/input actions; each button shows its key or pad hint.
// One per world scene (`Instance`, set when it wakes).
#pragma once
#include <functional>
#include <glm/glm.hpp>
#include <string>

#include "engine/core/Component.h"
#include "engine/events/EventBus.h"
#include "engine/ui/Widgets.h"

namespace yishou {

class PlayerInputs;
class BtnWave;

class UICanvasControllerInput : public Component {
 public:
  static constexpr const char* kTypeName = "UICanvasControllerInput";
  static UICanvasControllerInput* Instance();

  float Sensitivity = 2;  // look multiplier; "Sensitive" at start, the settings panel rewrites it
  Handle<PlayerInputs> playerInputs;
  Handle<ui::Button> RunBtn;
  Handle<ui::Button> SkillBtn;
  Handle<GameObject> SkillTip;
  Handle<ui::Text> SkillName;
  Handle<ui::Button> SetBtn;
  Handle<ui::Button> ChallengeBtn;
  Handle<ui::Button> TurnBtn;
  Handle<GameObject> ChallengeTip;
  Handle<ui::Button> EvolveBtn;
  Handle<ui::Button> EatBtn;
  Handle<ui::Text> expText;
  Handle<BtnWave> bigUpWave;
  Handle<ui::Image> SpeedCD;
  Handle<ui::Image> SKillIcon;
  Handle<ui::Image> SKillCD;
  Handle<ui::Text> CDText;
  Handle<ui::Button> SkillSelectBtn;
  Handle<ui::Button> ExpUpBtn;
  Handle<ui::Button> EggCallBtn;
  Handle<ui::Button> OnLineBtn;
  Handle<GameObject> RunEffect;
  Handle<ui::Button> EggBtn;
  Handle<GameObject> ExpPopupPanel;
  Handle<ui::Button> ExpPopupOkay;
  Handle<GameObject> EggFallPanel;
  Handle<ui::Button> EggFallOkayBtn;
  std::string TmpSkillName;  // name of the skill last announced by "EnableSkill"
  std::string TmpSkillIcon;  // its icon (sprite name)
  float totalTime = 180;     // seconds left on the experience boost

  // The stick, the look area and the bite button (scene bindings of the
  // forwarders and of PlayerCtrl::Attack / PlayerCtrl::Skill).
  Handle<ui::Joystick> joystick;
  Handle<ui::DragArea> lookArea;
  Handle<ui::Button> AttackBtn;

  // Forwarders of the joystick and touch areas.
  void VirtualMoveInput(glm::vec2 virtualMoveDirection);
  void VirtualLookInput(glm::vec2 virtualLookDirection);
  void VirtualJumpInput(bool virtualJumpState);
  void VirtualSprintInput(bool virtualSprintState);
  void VirtualInteractInput(bool virtualInteractState);

  void Speed();         // start the sprint recharge
  void Skill();         // set up the skill button from the current beast
  void EggFallVideo();  // request the egg-call video

  // Entry points of panels other subsystems own: the boss list opened by
  // ChallengeBtn, the settings by SetBtn, the skill list by ListBtn, the
  // role selection by the evolve button and the reincarnation question by
  // TurnBtn. Each logs one line while its owner has not connected it.
  static inline std::function<void()> openBossList;
  static inline std::function<void()> openSettings;
  static inline std::function<void()> openSkillList;
  static inline std::function<void()> openRoleSelect;
  static inline std::function<void()> askReincarnation;

  // Builds the canvas ("ControlCanvas") with every widget and returns it.
  static UICanvasControllerInput* Create();

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void Subscribe();
  void AttachButtons();
  void PressRun();
  void PressSkill();
  void PressEvolve();
  void StartExpBoost();
  void EndExpBoost();
  void WaitForBoostEnd();
  glm::vec2 dragDelta_{0};  // look-area drags since the last Update
  int hintsForPad_ = -1;    // whether the hints name pad buttons (-1: not written yet)
  uint64_t hintsForBindings_ = 0;  // the bindings the hints were written for
  uint64_t videoGuard_ = 0;  // protection while one of this canvas's videos plays (0: none)
  static inline Handle<UICanvasControllerInput> instance_;

  Subscriptions subscriptions_;  // last, so it goes first: no event reaches a half-destroyed component
};

}  // namespace yishou
