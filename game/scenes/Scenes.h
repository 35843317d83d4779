// The three scenes by build index (0 start-up, 1 menu, 2 world), each built
// by code from content.
#pragma once

namespace yishou {
void RegisterStartupAndMenu();  // StartupMenuScenes.cpp: scenes 0 and 1
void RegisterWorld();           // WorldScene.cpp: scene 2
}  // namespace yishou
