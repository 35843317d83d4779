// Spawning regions (bodies land next).
#include "game/enemies/EnemyBorn.h"

#include "game/enemies/EnemyAi.h"

namespace yishou {

void EnemyBorn::InitEnemy() {}
Routine EnemyBorn::InitEnemys() { co_return; }
bool EnemyBorn::RandomPoint(const glm::vec3& center, float, glm::vec3& result) { result = center; return true; }
void EnemyBorn::CreateEnemy(EnemyType, const glm::vec3&) {}
void EnemyBorn::RecycleOrSetFreeEnemy(bool) {}
void EnemyBorn::Start() {}
void EnemyBorn::OnTriggerEnter(Collider&) {}
void EnemyBorn::OnTriggerExit(Collider&) {}

}  // namespace yishou
