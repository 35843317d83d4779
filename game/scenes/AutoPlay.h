// The bot behind --autoplay: plays as a person would, through the same
// controls. On the menu it presses start, draws on the wheel (or picks an egg
// after a rebirth), hatches and enters the world; there it walks with the move vector to the nearest living enemy,
// presses "AttackBtn" until it falls and "EatBtn" while it is shown;
// with nothing alive near, it walks into the nearest region not yet filled.
// At a growth level it presses the evolve button and takes the free card.
// It answers the world's panels as a player would: the level-up panel's
// button, the lose panel's restart when it dies, and the close button of
// offers and notes (first-game reward, guide, egg pop-up, rating prompt).
// Milestones (hatching, levels, growths, deaths) go to standard output, one
// line each with the game time, and a summary when it ends.
#pragma once
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace yishou {

class EnemyAi;
class EnemyBorn;
class PlayerCtrl;

class AutoPlay : public Component {
 public:
  static constexpr const char* kTypeName = "AutoPlay";
  // Creates the bot on an object that survives scene loads.
  static AutoPlay* Begin();
  // Plays until the first growth or `maxSeconds` of game time (headless demo).
  static void RunToFirstGrowth(double maxSeconds = 3600);

  float biteReach = 2.2f;     // metres from the bite point at which it stops and bites
  float pressInterval = 0.4f; // seconds between presses, as a thumb would
  float giveUpAfter = 12;     // seconds chasing one target before trying another

  // Counters for tests and the demo's log.
  int bites = 0, eats = 0, deaths = 0, growths = 0, restarts = 0;

  void Update() override;
  void OnDestroy() override;

 private:
  void InMenu();
  void ChooseGrowthCard();
  // Presses the button of an open world panel; true while one is being answered.
  bool AnswerWorldPanels();
  void Milestones();
  void Say(const std::string& line) const;
  void InWorld();
  EnemyAi* PickTarget(const glm::vec3& from);
  EnemyBorn* NearestEmptySpawner(const glm::vec3& from);
  void WalkToward(const glm::vec3& from, const glm::vec3& to);
  bool TryPress(const char* widget);

  Handle<PlayerCtrl> world_;  // the player of the world the bot last saw
  bool eggPicked_ = false;  // the egg choice: an egg is marked, confirm next
  int lastLv_ = 0, lastState_ = -1, lastHaveRole_ = -1;
  bool lastDie_ = false;
  static inline Handle<AutoPlay> instance_;
  Handle<EnemyAi> target_;
  float targetTime_ = 0;
  float deadTime_ = 0;    // seconds since the target fell
  float pressCooldown_ = 0;
  Handle<EnemyAi> skip_;  // a target given up on
  std::vector<Handle<EnemyBorn>> spawners_;
};

}  // namespace yishou
