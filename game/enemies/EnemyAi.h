// The brain of every ordinary beast of the world (and of the sea boss): a
// state machine over AIState that patrols a territory around its home,
// notices the player, chases and bites or flees by its temperament, gives up
// at the edge of its territory, regenerates when left alone, dies into an
// edible body and revives in place. One brain per enemy object; the spawner
// (EnemyBorn) creates them.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/events/EventBus.h"
#include "engine/routine/Timers.h"
#include "game/data/EnemyTable.h"
#include "game/enemies/BaseAi.h"

namespace yishou {

class BoxCollider;
class ProceduralPose;
class SkinnedMeshRenderer;
class Dissolve;

// Templates give the object its NavMeshAgent, Animator, colliders and head
// bar before EnemyAi (or build it inactive): Awake takes the agent and the
// animator from the object, and InitData takes any it missed.
class EnemyAi : public BaseAi {
 public:
  // Class members use yishou::AIState: the field below has the enum's name.
  EnemyType enemyType = EnemyType::鸡;  // set on the template; index into the enemy table
  glm::vec3 point{0};                   // current patrol or escape goal
  glm::vec3 startPoint{0};              // home, centre of the territory
  EnemyInfo currentEnemyInfo;           // this enemy's working copy of its kind's record
  bool isWalking = false;
  bool isEscapeBack = false;
  bool isCanTrun = false;
  bool isChaseOver = false;
  bool isDying = false;
  Handle<BoxCollider> AICollider;  // the solid body
  Handle<BoxCollider> AITrigger;   // enabled only while the body lies dead
  yishou::AIState AIState = yishou::AIState::Idle;
  Handle<GameObject> attackTarget;
  Handle<GameObject> hpPanel;      // the head bar's object
  float scale = 1;
  Handle<Dissolve> dissolve;       // optional material fades
  Handle<GameObject> player;       // the object tagged "Player"
  Handle<GameObject> OutLineNode;  // where the player's eat zone hangs the outline
  std::vector<Handle<SkinnedMeshRenderer>> meshRenderers;
  Handle<GameObject> OutDoor;      // sea boss only: the exit portal
  EnemyAtkType TmpatkType = EnemyAtkType::DoNo;
  std::vector<float> scales{1.0f, 1.5f, 2.0f};
  float currentWSpeed = 0, currentRSpeed = 0;

  void InitData(const glm::vec3& pos);
  void ShowAi(bool isShow);
  void SetEnemyState(yishou::AIState state);
  virtual void UpdateStateInfo();
  bool IsChaseOver() const;
  void Attack();
  void AttackEvent();
  void AttackOverEvent();
  void HurtAnimOverEvent();
  glm::vec3 GetRandomPos() const;
  using BaseAi::UpdateEnemyHp;
  virtual void Die();
  Routine ChaseOver();
  Routine EscapeOver();
  Routine ReadyToChase();
  Routine TurnToPlayer();
  Routine ReadyToEscape();
  void AutoLifeBack();
  void AutoReceive();

  // Every enemy brain alive in the scene (living or lying dead), creation order.
  static std::vector<EnemyAi*> All();
  bool regenerating() const { return regenTimer_ != 0; }

  void Awake() override;
  void Start() override;
  void FixedUpdate() override;
  void OnDestroy() override;
  bool OnAnimationEvent(const std::string& function) override;

 private:
  // The hover height from which a flyer can bite and be bitten.
  static constexpr float kBiteHoverHeight = 1.3f;
  void PlayRunAnim();
  void StopRegen();
  void ScheduleRegen(double delay);
  void Revive();
  void OnBossComing();
  float PlayerDistanceToHome() const;
  glm::vec3 FleeDirection() const;  // horizontal unit vector away from the player
  float HoverCeiling() const;       // how high a flyer rises on patrol
  void BindParts();
  void HeadHpInit();
  void HeadHpShow(float fraction);
  EnemyInfo& Record() override { return currentEnemyInfo; }
  rules::HitRules BodyRules() const override;
  void OnHpChanged(float damage) override;
  TimerId regenTimer_ = 0;
  int deathSerial_ = 0;  // a revival belongs to the death that scheduled it
  bool agentOnMesh() const;
  bool Resting() const;
  // A brain out of sight looks for the player every kFarThinkSteps physics steps (see Resting).
  static constexpr int kFarThinkSteps = 8;
  bool shown_ = true;   // the last ShowAi: within 40 m of the player
  Handle<ProceduralPose> pose_;  // beside the animator; off with it while hidden
  int thinkPhase_ = 0;  // which of the kFarThinkSteps steps it looks out on; staggered per brain at Awake
  Subscriptions subscriptions_;  // last, so it goes first: no event reaches a half-destroyed component
};

}  // namespace yishou
