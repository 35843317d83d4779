// The bot behind --autoplay: plays as a person would, through the same
// controls. On the menu it presses start (a new player gets a cub there) and
// goes to the world; there it walks with the move vector to the nearest living enemy,
// presses "AttackBtn" until it falls and "EatBtn" while it is shown;
// with nothing alive near, it walks into the nearest region not yet filled.
#pragma once
#include <glm/glm.hpp>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace yishou {

class EnemyAi;
class EnemyBorn;

class AutoPlay : public Component {
 public:
  static constexpr const char* kTypeName = "AutoPlay";
  // Creates the bot on an object that survives scene loads.
  static AutoPlay* Begin();

  float biteReach = 2.2f;     // metres from the bite point at which it stops and bites
  float pressInterval = 0.4f; // seconds between presses, as a thumb would
  float giveUpAfter = 12;     // seconds chasing one target before trying another

  // Counters for tests and the demo's log.
  int bites = 0, eats = 0;

  void Update() override;
  void OnDestroy() override;

 private:
  void InMenu();
  void InWorld();
  EnemyAi* PickTarget(const glm::vec3& from);
  EnemyBorn* NearestEmptySpawner(const glm::vec3& from);
  void WalkToward(const glm::vec3& from, const glm::vec3& to);
  bool TryPress(const char* widget);

  bool worldRequested_ = false;
  Handle<EnemyAi> target_;
  float targetTime_ = 0;
  float deadTime_ = 0;    // seconds since the target fell
  float pressCooldown_ = 0;
  Handle<EnemyAi> skip_;  // a target given up on
  std::vector<Handle<EnemyBorn>> spawners_;
};

}  // namespace yishou
