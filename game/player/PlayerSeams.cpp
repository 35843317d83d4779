/*
 * Empties the tip hook, which disconnects whichever function was stored there.
 */
#include "game/player/PlayerSeams.h"

namespace yishou {

void PlayerSeams::Clear() {
  ShowMissonTips = {};
}

}  // namespace yishou
