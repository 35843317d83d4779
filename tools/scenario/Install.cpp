// The game's whole scenario vocabulary (the runner itself, Scenario.cpp,
// needs only the engine: the fuzz target builds it alone).
#include "tools/scenario/Commands.h"
#include "tools/scenario/Scenario.h"

namespace yishou {

void Scenario::Install() {
  Clear();
  InstallCoreCommands();
  scenario::RegisterInterfaceCommands();
  scenario::RegisterWorldCommands();
  scenario::RegisterHudCommands();
  scenario::RegisterPanelCommands();
}

}  // namespace yishou
