// The prop cards in three rarity pools, loaded from content/PropCardTable.json.
// The prop card panel offers one card from each pool; attack, defence,
// hit-point and cooldown bonuses are fractions of the beast's roster values,
// volume, skill damage and speed bonuses are absolute.
#pragma once
#include <string>
#include <vector>

#include "game/data/ContentTypes.h"

namespace yishou {

struct CardInfo {
  std::string cardName;
  std::string cardIcon;  // sprite name
  std::string cardDesc;
  CardType cardType = CardType::普通;
  float addAtk = 0;
  float addDef = 0;
  float addHpMax = 0;
  float addVolume = 0;
  float addSkillDamage = 0;
  float reduceSkillCD = 0;
  float addMoveSpeed = 0;
  float addSkillLv = 0;
};

class PropCardTable {
 public:
  static PropCardTable& Instance();  // loads "PropCardTable" on first use, again after Unload
  static PropCardTable Load(const std::string& file = "PropCardTable.json");
  static void SetInstance(PropCardTable table);
  static void Unload();

  std::vector<CardInfo> NorCardPool;
  std::vector<CardInfo> RareCardPool;
  std::vector<CardInfo> BestCardPool;
};

}  // namespace yishou
