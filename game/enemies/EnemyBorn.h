// A spawning region: a sphere trigger that, the first time the player walks
// in, scatters its quota of enemies over the navigation mesh inside the
// sphere, 0.05 s apart. Its enemies are its children and live on under their
// own brains. A fill cut short by the player leaving resumes on the next
// entry, so a region is never left part-filled for good.
#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "game/data/EnemyTable.h"

namespace yishou {

class EnemyAi;

class EnemyBorn : public Component {
 public:
  float radius = 10;                 // metres around the spawner
  std::vector<EnemyCount> enemyBorn; // kinds and quotas, in fill order
  RoutineId inits = 0;               // the running fill routine, 0 for none
  bool isPlayerIn = false;

  void InitEnemy();
  Routine InitEnemys();
  // A point of the mesh near a random point of the sphere; false only when
  // the bounded retries all miss (a sphere that does not meet the mesh).
  bool RandomPoint(const glm::vec3& center, float range, glm::vec3& result);
  void CreateEnemy(EnemyType enemyType, const glm::vec3& pos);
  // Shows (or hides) the spawned enemies but the first; an eaten body stays
  // hidden until its own revival brings it back alive.
  void RecycleOrSetFreeEnemy(bool isSetFree);
  // Whether some kind has fewer enemies than its quota.
  bool IsUnfilled() const;

  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;

  // Draws fill a ball but only points within 1 m of the mesh count, so most
  // miss on open ground; a generous bound keeps regions full and still ends
  // for a sphere that never meets the mesh.
  static constexpr int kRandomPointTries = 2000;
};

}  // namespace yishou
