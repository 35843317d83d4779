#include "game/rules/DeathPenalty.h"

#include <iterator>

#include "engine/prefs/Prefs.h"
#include "game/data/PlayerTable.h"
#include "game/rules/Progression.h"

namespace yishou::rules {
namespace {

// Absolute values of each band; a level below 1 cannot come from play and
// falls in the first band rather than being lifted to the top one.
constexpr DeathBand kDeathBands[] = {
    {1, 10, 1, 50, 80, 400, 35, 5},
    {11, 20, 11, 240, 640, 2400, 190, 55},
    {21, 30, 21, 590, 1710, 5900, 619, 164},
    {31, 40, 31, 1500, 3450, 15000, 1500, 360},
    {41, 50, 41, 3550, 6200, 35500, 3700, 900},
    {51, 1 << 30, 51, 5800, 18100, 58000, 6100, 2300},
};

}  // namespace

const DeathBand& DeathBandFor(int lv) {
  for (const DeathBand& b : kDeathBands)
    if (lv <= b.toLv) return b;
  return kDeathBands[std::size(kDeathBands) - 1];
}

// The band's first level and its requirement; the stats lose what the lost
// levels gave (StatAfterFall), so a restart never rewards a death.
void PayDeath(int lv) {
  PlayerTable& t = PlayerTable::Instance();
  const DeathBand& b = DeathBandFor(lv);
  LevelGain lost;
  for (int l = b.lv + 1; l <= lv; ++l) {
    const LevelGain g = GainOfLevel(l);
    lost.maxHp += g.maxHp, lost.hpReceiveRate += g.hpReceiveRate, lost.atkValue += g.atkValue, lost.def += g.def;
  }
  PlayerPrefs::Batch batch;
  t.exp = 0;
  t.lv = b.lv;
  t.hpReceiveRate = StatAfterFall(t.hpReceiveRate, lost.hpReceiveRate);
  t.maxExp = b.maxExp;
  t.maxHp = StatAfterFall(t.maxHp, lost.maxHp);
  t.atkValue = StatAfterFall(t.atkValue, lost.atkValue);
  t.def = StatAfterFall(t.def, lost.def);
}

}  // namespace yishou::rules
