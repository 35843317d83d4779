#include "game/rules/Experience.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/prefs/Prefs.h"
#include "game/data/OtherSetting.h"
#include "game/data/PlayerTable.h"
#include "game/data/PrefKeys.h"

namespace yishou::rules {
namespace {

constexpr float kScaleCap = 2.5f;  // a beast stops growing in size here until it is divine

bool pending = false;  // a level-up card is waiting to show
float held = 0;        // gains that arrived while it waited

glm::vec3 Capped(glm::vec3 s) { return s.y >= kScaleCap ? glm::vec3(kScaleCap) : s; }

// A gain above the whole requirement jumps: each level passed takes its
// requirement from the gain; the last is where the remainder no longer
// exceeds it (a remainder exactly equal waits full in the bar, as after a
// single level-up). The jump gives the last level's stats.
std::optional<LevelReached> Jump(float gain, bool alive) {
  PlayerTable& t = PlayerTable::Instance();
  const LevelSnapshot before = TakeSnapshot();
  int lv = t.lv, levels = 0;
  while (t.maxExp < gain) {
    const float m = t.maxExp;
    if (m <= 0) {  // a broken requirement would never let the loop end
      Log::Error("Experience: level {} requires {} experience; jump stopped", lv, m);
      return std::nullopt;
    }
    lv += 1;
    levels += 1;
    t.LvUp(lv, true);
    gain -= m;
    t.exp = gain;
    if (t.exp <= t.maxExp) {
      if (t.lv <= 50) t.originalScale = Capped(glm::vec3(t.originalScale) + OtherSetting::Instance().ScaleRate * float(levels));
      RaiseLevel(lv, alive);
      return LevelReached{before, levels};
    }
  }
  return std::nullopt;
}

ExpOutcome Credit(float gain, bool alive) {
  ExpOutcome out;
  out.gain = gain;
  PlayerPrefs::Batch act;
  PlayerTable& t = PlayerTable::Instance();
  Write(keys::CurrentLv, int(t.lv));  // the card's "from" level
  if (gain > t.maxExp) {
    out.level = Jump(gain, alive);
  } else if (t.exp + gain < t.maxExp) {
    t.exp = t.exp + gain;
  } else {
    const float extra = t.exp + gain - t.maxExp;
    if (t.lv <= 50 && glm::vec3(t.originalScale).y >= kScaleCap) t.originalScale = glm::vec3(kScaleCap);
    const LevelSnapshot before = TakeSnapshot();
    RaiseLevel(t.lv + 1, alive);
    t.exp = extra;
    out.level = LevelReached{before, 1};
  }
  pending = out.level.has_value();
  return out;
}

}  // namespace

ExpOutcome Experience::Gain(float raw, bool alive) {
  const float gain = raw * ExpBoost::Rate();
  // A broken gain would poison the stored experience for good.
  if (!std::isfinite(gain) || gain < 0) {
    Log::Warn("Experience: gain {} ignored", gain);
    ExpOutcome out;
    out.refused = true;
    return out;
  }
  // While a card waits the bar reads full; a gain now would level up again
  // for free and the waiting remainder would be overwritten.
  if (pending) {
    held += gain;
    ExpOutcome out;
    out.gain = gain;
    out.held = true;
    return out;
  }
  return Credit(gain, alive);
}

ExpOutcome Experience::Release(bool alive) {
  pending = false;
  const float h = held;
  held = 0;
  if (h <= 0) return {};
  return Credit(h, alive);
}

void GrowToNextClass(int index, bool alive) {
  PlayerPrefs::Batch act;
  PlayerTable& t = PlayerTable::Instance();
  RaiseLevel(t.lv + 1, alive);
  t.InitPlayerData(t.stateType, index);
  if (t.lv <= 50) t.originalScale = Capped(glm::vec3(t.originalScale) + OtherSetting::Instance().ScaleRate);
}

bool Experience::Pending() { return pending; }

void Experience::Reset() {
  pending = false;
  held = 0;
}

}  // namespace yishou::rules
