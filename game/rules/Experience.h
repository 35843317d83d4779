// Experience turning into levels: the boost, the level rule, a large gain's
// multi-level jump, the model's growth with its levels, and the gains that
// wait while a level-up card is open. The HUD shows what a gain did; it
// decides none of it.
#pragma once

#include <optional>

#include "game/rules/Progression.h"

namespace yishou::rules {

// A level (or a jump of several) that a gain reached, for the card to show.
struct LevelReached {
  LevelSnapshot before;  // the stats before the gain, for the card's left side
  int levels = 1;        // 1, or the levels of a jump
};

struct ExpOutcome {
  float gain = 0;        // the points credited, after the boost
  bool refused = false;  // not a number, or negative: nothing changed
  bool held = false;     // a card is open: the gain waits for it to close
  std::optional<LevelReached> level;
};

class Experience {
 public:
  // Credits a gain (multiplied by the running boost). Any level it reaches is
  // stored in the same commit as the experience, the requirement, the stats
  // and the model's scale: a quit before the card shows loses nothing.
  static ExpOutcome Gain(float raw, bool alive);
  // The card of the last level is shown: what waited meanwhile counts now
  // (already boosted when it arrived).
  static ExpOutcome Release(bool alive);
  static bool Pending();
  // A new world: no card waits, nothing is held.
  static void Reset();
};

// The growth into the next class, stored whole at once: the level with its
// gains, the chosen beast (`index` in the next class's pool; the class itself
// is already written by the choice) and its scale. The growth bar and the new
// model that follow only show it; stored half-done for the bar's seconds, a
// quit lost the chosen card and the level.
void GrowToNextClass(int index, bool alive);

}  // namespace yishou::rules
