/*
 * Maps a beast's class to a background look and loads the sprites for the four looks.
 */
#include "game/menus/RoleCard.h"

#include <string>

#include "engine/ui/SpriteFactory.h"

namespace yishou {

std::optional<int> RoleCard::LookOf(MonsterType type) {
  switch (type) {
    case MonsterType::稀有: return 1;
    case MonsterType::史诗: return 2;
    case MonsterType::神话: return 3;
    default: return std::nullopt;
  }
}

RoleCard RoleCard::FromSprites() {
  RoleCard card;
  // The lists are filled in look order, so the look itself is the index: SelectBgs[2] holds
  // UI/RoleCard2Select.
  for (int look = 0; look < 4; ++look) {
    const std::string base = "UI/RoleCard" + std::to_string(look);
    card.ItemBgs.push_back(ui::SpriteFactory::Get(base + "Item"));
    card.NameBgs.push_back(ui::SpriteFactory::Get(base + "Name"));
    card.DescBgs.push_back(ui::SpriteFactory::Get(base + "Desc"));
    card.SelectBgs.push_back(ui::SpriteFactory::Get(base + "Select"));
  }
  return card;
}

}  // namespace yishou
