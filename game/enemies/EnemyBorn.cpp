// Spawning regions: lazy fill on the player's first entry, re-activation on
// later entries.
#include "game/enemies/EnemyBorn.h"

#include <algorithm>

#include "engine/assets/Resources.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/nav/NavMesh.h"
#include "engine/physics/Collider.h"
#include "game/enemies/EnemyAi.h"

namespace yishou {

namespace {
// Draws from the cube of side 2 and rejects what falls outside the ball, which spreads points
// evenly through its volume. The ball fills about 52% of the cube, so a call takes about two draws
// on average.
glm::vec3 InsideUnitSphere() {
  for (;;) {
    glm::vec3 p(Random::Range(-1.f, 1.f), Random::Range(-1.f, 1.f), Random::Range(-1.f, 1.f));
    if (glm::dot(p, p) <= 1) return p;
  }
}
}  // namespace

void EnemyBorn::OnTriggerEnter(Collider& other) {
  if (!other.gameObject()->CompareTag("Player")) return;
  // A non-zero inits means a fill is still running, and a second one beside it would overshoot the
  // quotas.
  if (!inits && IsUnfilled()) InitEnemy();
  isPlayerIn = true;
  RecycleOrSetFreeEnemy(true);
}

void EnemyBorn::OnTriggerExit(Collider& other) {
  if (!other.gameObject()->CompareTag("Player")) return;
  // Stopping loses no progress, because the counts live in enemyBorn: a kind with maxCount 5
  // stopped at count 2 gets n = 3 on the next entry.
  if (inits) StopCoroutine(inits);
  inits = 0;
  isPlayerIn = false;
}

void EnemyBorn::InitEnemy() { inits = StartCoroutine(InitEnemys()); }

Routine EnemyBorn::InitEnemys() {
  for (size_t i = 0; i < enemyBorn.size(); ++i) {
    int n = enemyBorn[i].maxCount - enemyBorn[i].count;
    for (int k = 0; k < n; ++k) {
      glm::vec3 p;
      if (!RandomPoint(transform().position(), radius, p)) {
        Log::Warn("EnemyBorn '{}': no navigation mesh within 1 m of its sphere; region left empty", gameObject()->name);
        co_return;
      }
      // Counted once made: a fill stopped during the wait must not count an
      // enemy that never came.
      co_await Wait(0.05);
      enemyBorn[i].count += 1;
      CreateEnemy(enemyBorn[i].enemyType, p);
    }
  }
  // Back to 0 so that a later exit has no finished routine to stop.
  inits = 0;
}

bool EnemyBorn::RandomPoint(const glm::vec3& center, float range, glm::vec3& result) {
  for (int i = 0; i < kRandomPointTries; ++i) {
    glm::vec3 p = center + InsideUnitSphere() * range;
    // The accepted point is the mesh position, not the draw itself, so it can lie up to 1 m
    // outside the sphere.
    if (auto hit = NavMesh::SamplePosition(p, 1.0f)) {
      result = hit->position;
      return true;
    }
  }
  result = center;
  return false;
}

void EnemyBorn::CreateEnemy(EnemyType enemyType, const glm::vec3& pos) {
  EnemyInfo info = EnemyTable::Instance().GetEnemyInfo(enemyType);
  PrefabPtr prefab = Resources::Load(info.prefab);
  if (!prefab) return;  // Resources logged the missing template
  GameObject* g = Instantiate(prefab, pos, glm::quat(1, 0, 0, 0), gameObject());
  if (!g) return;
  if (auto* ai = g->GetComponent<EnemyAi>()) ai->InitData(pos);
  else Log::Warn("EnemyBorn: template '{}' has no EnemyAi", info.prefab);
}

bool EnemyBorn::IsUnfilled() const {
  return std::any_of(enemyBorn.begin(), enemyBorn.end(), [](const EnemyCount& e) { return e.count < e.maxCount; });
}

void EnemyBorn::RecycleOrSetFreeEnemy(bool isSetFree) {
  for (size_t i = 1; i < transform().childCount(); ++i) {
    GameObject* g = transform().GetChild(i)->gameObject();
    const auto* ai = g->GetComponent<EnemyAi>();
    // Both conditions matter: a dead body still active is not yet eaten, and a living enemy that
    // was merely hidden must be shown again. The enum is qualified because the member AIState has
    // the same name.
    const bool eaten = !g->activeSelf() && ai && ai->AIState == yishou::AIState::Die;
    if (isSetFree && eaten) continue;
    g->SetActive(isSetFree);
  }
}

}  // namespace yishou
