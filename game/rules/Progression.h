// Progression rules that several folders apply: what a death costs, and the
// timed experience boost. The level table itself lives with the player's
// stats in game/data.
#pragma once
#include <optional>

namespace yishou::rules {

// What one level adds to the stats (the level table's row, or the fixed
// step above level 50; nothing for a level no row describes).
struct LevelGain {
  float maxHp = 0, hpReceiveRate = 0, atkValue = 0, def = 0;
};
LevelGain GainOfLevel(int lv);

// A restart falls from `fromLv` back to `toLv`, the first level of its band.
// The band's table values are far above a real beast's at that level (a
// level-45 beast with 12,584 hit points came back at 41 with 35,500), so a
// restart takes away what the lost levels gave instead: never a stat higher
// than before the death, and never below half of it (a multi-level jump
// gives one level's stats, so the levels' sum can exceed what was gained).
float StatAfterFall(float now, float lostGain);

// The stats a level-up card shows as "before".
struct LevelSnapshot {
  int lv = 0;
  float maxHp = 0, hpReceiveRate = 0, atkValue = 0, def = 0;
};
LevelSnapshot TakeSnapshot();

// Raises the stored beast to `toLv` with that level's gains, stored whole at
// once (the card that shows it opens a second later: a quit in between used
// to keep a moved requirement without the level). A level that lands on a
// dead beast does not refill it. Call inside the act's PlayerPrefs::Batch.
void RaiseLevel(int toLv, bool alive);

// What a growth into entry `index` of class `targetClass`'s pool makes of the
// stored beast, as the growth does it: the free level with its gains (the
// level-up heals, so hit points start from the maximum), then the new
// beast's record on top (hit points, attack and defence added, its speed in
// place of the old). The growth cards show these beside the stats now.
struct GrowthStats {
  float maxHp = 0, atkValue = 0, def = 0, runSpeed = 0;
};
struct GrowthPreview {
  GrowthStats now, after;
};
std::optional<GrowthPreview> PreviewGrowth(int targetClass, int index);

// The experience boost runs for a span of game time, wherever the player
// goes (the menu, a restart, a realm): leaving the world no longer keeps it.
struct ExpBoost {
  static void Start(float rate, double seconds);
  static float Rate();          // the multiplier now (1 when none runs)
  static double Remaining();    // game seconds left (0 when none runs)
  static void End();
};

}  // namespace yishou::rules
