// Every content table of the game data in one include, and a start-up check
// that loads them all so that bad data stops the game with a located
// message before the first scene (instead of mid-play).
#pragma once
#include "game/data/ContentTypes.h"
#include "game/data/EffectTable.h"
#include "game/data/EnemyTable.h"
#include "game/data/OtherSetting.h"
#include "game/data/PropCardTable.h"
#include "game/data/SkillTable.h"

namespace yishou {

// Loads every table into its instance; throws the first ContentError.
void LoadContentTables();

}  // namespace yishou
