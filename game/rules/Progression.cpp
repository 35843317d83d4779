/*
 * Works out what levels add to and take from the stored beast, and times the experience boost.
 * Raising a level writes PlayerTable at once, while the preview only reads it and adds the
 * GainOfLevel figures to its own copy. The boost is one rate and one end time, shared by the whole
 * game.
 */
#include "game/rules/Progression.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "game/data/PlayerTable.h"

namespace yishou::rules {

LevelGain GainOfLevel(int lv) {
  if (lv >= 51) return {600, 350, 130, 60};  // the step PlayerTable::LvUp applies above 50
  if (const LevelRow* row = LevelTableRow(lv)) return {row->hp, row->hpReceiveRate, row->atk, row->def};
  return {};
}

// With 1000 now, a loss of 300 leaves 700 and a loss of 800 stops at 500; `now` must not be
// negative, or the clamp's bounds would cross.
float StatAfterFall(float now, float lostGain) { return std::clamp(now - lostGain, 0.5f * now, now); }

LevelSnapshot TakeSnapshot() {
  PlayerTable& t = PlayerTable::Instance();
  return {t.lv, t.maxHp, t.hpReceiveRate, t.atkValue, t.def};
}

void RaiseLevel(int toLv, bool alive) {
  PlayerTable& t = PlayerTable::Instance();
  const float hp = t.hp;
  t.lv = toLv;
  t.LvUp(toLv, false);
  // LvUp heals, so a dead beast gets back the hit points read before it.
  if (!alive) t.hp = hp;
}

std::optional<GrowthPreview> PreviewGrowth(int targetClass, int index) {
  const PlayerTable& t = PlayerTable::Instance();
  const MonsterPool* pool = t.PoolFor(targetClass);
  if (!pool || index < 0 || size_t(index) >= pool->Monsters.size()) return std::nullopt;
  const MonsterData& r = pool->Monsters[size_t(index)];
  GrowthPreview p;
  p.now = {t.maxHp, t.atkValue, t.def, t.runSpeed};
  const LevelGain g = GainOfLevel(t.lv + 1);
  p.after.maxHp = p.now.maxHp + g.maxHp + r.hp;
  p.after.atkValue = p.now.atkValue + g.atkValue + r.atkValue;
  p.after.def = p.now.def + g.def + r.def;
  p.after.runSpeed = r.runSpeed;
  return p;
}

namespace {
float boostRate = 1;
double boostEnds = 0;
}  // namespace

void ExpBoost::Start(float rate, double seconds) {
  boostRate = rate;
  // A second Start replaces the running boost; the seconds do not add up.
  boostEnds = Time::time + seconds;
}
float ExpBoost::Rate() { return Remaining() > 0 ? boostRate : 1.f; }
double ExpBoost::Remaining() { return std::max(0.0, boostEnds - Time::time); }
void ExpBoost::End() { boostEnds = 0; }

}  // namespace yishou::rules
