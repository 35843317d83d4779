// What a landed hit shows and sounds like beyond the body's own reaction:
// the blood splash, the beast's numbers and camera shake, the enemy card.
// Installed once into the rules' hit hooks by the beast's controller.
#pragma once

namespace yishou::player_view {
void InstallHitFeedback();
}  // namespace yishou::player_view
