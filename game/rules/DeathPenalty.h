// What a death costs: the stored beast falls back to the first level of its
// band, with that band's requirement, and its stats lose what the lost
// levels gave. Paid once a death, whatever the way out of the world.
#pragma once

namespace yishou::rules {

// One band of the death penalty: a death at a level in [fromLv, toLv] starts
// again at `lv` with these absolute values.
struct DeathBand {
  int fromLv, toLv;
  int lv;
  float hpReceiveRate, maxExp, maxHp, atkValue, def;
};
const DeathBand& DeathBandFor(int lv);

// Falls the stored beast of level `lv` back to its band, in one batch (a quit
// half-way cannot keep half a penalty).
void PayDeath(int lv);

}  // namespace yishou::rules
