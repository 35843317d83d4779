// The command sets Scenario::Install registers, one per file of this folder.
#pragma once

namespace yishou::scenario {
void RegisterInterfaceCommands();  // press, key, pad, lang, host; what shows and sounds
void RegisterWorldCommands();      // move, look, teleport; player, enemies, eggs, tip, panels, portals, dragon
void RegisterHudCommands();        // the "hud" dump field
void RegisterPanelCommands();      // slide, screenshot; the side panels' dump fields
}  // namespace yishou::scenario
