/*
 * Copies the engine's move and look vectors unless following is off.
 */
#include "game/player/PlayerInputs.h"

#include "engine/input/Input.h"

namespace yishou {

void PlayerInputs::Refresh() {
  if (!followEngineInput) return;
  move = Input::GetMove();
  look = Input::GetLook();
}

}  // namespace yishou
