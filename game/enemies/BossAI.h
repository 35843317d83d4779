// The brain of the three land bosses (巨蝎, 血猿, 火龙): waits for the player's
// first approach, then alternates bites with a ranged skill (a ground circle
// and a projectile), breaks off to reposition below a half and a quarter of
// its hit points, is stunned by a flurry of hits, flies (火龙 only) for three
// air skills, dies into an edible body that shows the realm's exit, and
// revives. Time here is fight seconds (`fightTime`), counted by Timer().
// The sea boss is an EnemyAi with the JuKun skill driver instead.
#pragma once
#include <glm/glm.hpp>
#include <string>

#include "engine/physics/Collider.h"
#include "game/data/EnemyTable.h"
#include "game/enemies/BaseAi.h"

namespace yishou {

class Dissolve;
class SkillIndicator;

class BossAI : public BaseAi {
 public:
  EnemyType enemyType = EnemyType::巨蝎;
  AIState bossState = AIState::Idle;
  AIState lastState = AIState::Idle;
  bool isFirst = true;
  bool isFocusPlayer = false;
  Handle<SkillIndicator> skillIndicator;
  float fightTime = 0;
  float lastAtkTime = 0;
  float randomMoveTime = 0;
  float recordTime = 0;
  float startDizzyTime = -20;
  int normalAtkCount = 0;
  float atkCount = 0;
  bool isSkillTime = false;
  int bossStep = 1;
  Handle<GameObject> throwProp;
  Handle<GameObject> shotPoint;
  int theNum = -1;
  Handle<GameObject> chaseTarget;
  int skillCount = 0;
  float ang = 0, startAng = 0;
  Handle<GameObject> smokePoint;
  bool isBellow = false;
  Handle<BoxCollider> AICollider;
  Handle<Dissolve> dissolve;
  Handle<GameObject> player, hpPanel;
  bool isDying = false;
  EnemyInfo currentEnemyInfo;
  Handle<GameObject> OutLineNode;
  Handle<GameObject> AtkPos;
  float AtkRadius = 3;
  Handle<GameObject> OutDoor;
  glm::vec3 scale{1};

  void SetBossState(AIState state);
  void UpdateStateInfo();
  using BaseAi::UpdateEnemyHp;
  void Attack();
  void Die();
  void CheckDizzyState();
  void StopNaviGation();
  void ResuemNaviGation();
  void FocusPlayer();
  AIState GetRandomBossState();
  glm::vec3 GetRandomMovePoint(const glm::vec3& center, float radius);
  glm::vec3 GetFlyPoint();
  Routine Timer();

  // Animation events.
  void AttackEvent();
  void AttackOverEvent();
  void HurtAnimOverEvent();
  void ShotBall();
  void ThrowProp();
  void Rise();
  void Land();
  void LandOver();
  void Bellow();
  void EnterDizzyState();

  // Every boss brain that has woken (its realm has shown), creation order (state dumps).
  static std::vector<BossAI*> All();
  // The brain of a boss object or of a collider's object below it; null otherwise.
  static BossAI* Of(GameObject* go);

  void Awake() override;
  void OnEnable() override;
  void FixedUpdate() override;
  bool OnAnimationEvent(const std::string& function) override;

 private:
  void Revive();
  void SetMoveDestination(const glm::vec3& point);
  void HeadHpShow(float fraction);
  EnemyInfo& Record() override { return currentEnemyInfo; }
  rules::HitRules BodyRules() const override;
  void OnHpChanged(float damage) override;
  bool Grounded() const;
  bool agentOnMesh() const;
  int deathSerial_ = 0;  // a revival belongs to the death that scheduled it
  float skillLegTime_ = 0;  // fight time at which the current skill walk or flight began
  static constexpr float kSkillLegLimit = 10;
};

}  // namespace yishou
