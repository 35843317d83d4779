// The four boss realms as players meet them: the realm's and its boss's
// names, the boss's kind, the level at which its portal opens and the key
// that records its defeat. The recommended level of a realm is its boss's
// own level in the enemy table, so the boss list, the map and the objective
// line can never disagree about it.
#pragma once
#include <array>

#include "game/data/ContentTypes.h"
#include "game/data/EnemyTable.h"
#include "game/data/PrefKeys.h"

namespace yishou {

struct RealmInfo {
  const char* realm;  // "黄金沙漠"
  const char* boss;   // "魔鏖巨蝎"
  EnemyType kind;
  int unlockLv;       // its portal opens from this level
  keys::IntKey beaten;
};

// By realm id: 0 desert, 1 forest, 2 volcano, 3 sea.
inline constexpr std::array<RealmInfo, 4> kRealmInfos = {{
    {"黄金沙漠", "魔鏖巨蝎", EnemyType::巨蝎, 10, keys::ScoIsDead},
    {"旷野森林", "齐天巨猿", EnemyType::血猿, 20, keys::ApeIsDead},
    {"炎热地狱", "炼狱魔龙", EnemyType::火龙, 30, keys::DarIsDead},
    {"无尽大海", "噬月巨鲲", EnemyType::巨鲲, 40, keys::KunIsDead},
}};

inline int RecommendedLevel(int realm) {
  if (realm < 0 || realm >= int(kRealmInfos.size())) return 0;
  return EnemyTable::Instance().GetEnemyInfo(kRealmInfos[size_t(realm)].kind).lv;
}

}  // namespace yishou
