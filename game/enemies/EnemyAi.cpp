// The enemy brain (bodies land next).
#include "game/enemies/EnemyAi.h"

namespace yishou {

void EnemyAi::InitData(const glm::vec3&) {}
void EnemyAi::SetFreeChaseAi() {}
void EnemyAi::ShowAi(bool) {}
void EnemyAi::SetEnemyState(yishou::AIState state) { AIState = state; }
void EnemyAi::UpdateStateInfo() {}
bool EnemyAi::IsChaseOver() const { return false; }
void EnemyAi::Attack() {}
void EnemyAi::AttackEvent() {}
void EnemyAi::AttackOverEvent() {}
void EnemyAi::HurtAnimOverEvent() {}
glm::vec3 EnemyAi::GetRandomPos() const { return {}; }
void EnemyAi::UpdateEnemyHp(float) {}
void EnemyAi::Die() {}
Routine EnemyAi::ChaseOver() { co_return; }
Routine EnemyAi::EscapeOver() { co_return; }
Routine EnemyAi::ReadyToChase() { co_return; }
Routine EnemyAi::TurnToPlayer() { co_return; }
Routine EnemyAi::ReadyToEscape() { co_return; }
void EnemyAi::AutoLifeBack() {}
void EnemyAi::AutoReceive() {}
std::vector<EnemyAi*> EnemyAi::All() { return {}; }
void EnemyAi::Awake() {}
void EnemyAi::Start() {}
void EnemyAi::FixedUpdate() {}
void EnemyAi::OnDestroy() {}
bool EnemyAi::OnAnimationEvent(const std::string&) { return false; }
void EnemyAi::PlayRunAnim() {}
void EnemyAi::StopRegen() {}
void EnemyAi::ScheduleRegen(double) {}
void EnemyAi::Revive() {}
void EnemyAi::OnBossComing() {}
float EnemyAi::PlayerDistanceToHome() const { return 0; }
bool EnemyAi::agentOnMesh() const { return false; }

}  // namespace yishou
