/*
 * Forces the lazy first load of the table singletons, in sequence, by asking for each instance and
 * discarding it.
 */
#include "game/data/ContentTables.h"

#include "game/data/PlayerTable.h"

namespace yishou {

void LoadContentTables() {
  PlayerTable::Instance();
  EnemyTable::Instance();
  EffectTable::Instance();
  SkillTable::Instance();
  PropCardTable::Instance();
  OtherSetting::Instance();
}

}  // namespace yishou
