// The world's side panels on a canvas of their own ("PanelCanvas", above the
// HUD and the controls): the skill list, the prop cards with their button,
// the online-reward box under its video lock, and the settings; connected to
// the game manager's skill-list slot and the controls' settings button.
#pragma once

namespace yishou {

void BuildWorldSidePanels();

}  // namespace yishou
