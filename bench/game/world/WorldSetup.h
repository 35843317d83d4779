// The world as the benches enter it: a booted game, a fresh cub, the world
// scene loaded. Shared by the headless and the window benches.
#pragma once
#include <cstdlib>
#include <string>

#include "engine/core/SceneManager.h"
#include "engine/prefs/Prefs.h"
#include "game/data/PlayerTable.h"
#include "game/data/PrefKeys.h"
#include "tools/scenario/Scenario.h"

namespace yishou::bench {

// The settings' quality preset: YISHOU_BENCH_QUALITY=high draws the richer
// one, anything else Low (as a first game starts).
inline void UseBenchQuality() {
  const char* quality = std::getenv("YISHOU_BENCH_QUALITY");
  Write(keys::Quality, quality && std::string(quality) == "high" ? 1 : 0);
}

inline void EnterWorldWithACub() {
  Scenario::AdvanceSeconds(3);
  PlayerTable& t = PlayerTable::Instance();
  t.stateType = 0;
  t.InitPlayerData(0, 0);
  Write(keys::isHaveRole, 1);
  SceneManager::LoadScene(2);
}

}  // namespace yishou::bench
