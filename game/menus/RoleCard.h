// The card backgrounds by look: 0 the plain free card, 1 稀有, 2 史诗, 3 神话.
// The look is not the MonsterType number (史诗 is 3 there, 神话 2).
#pragma once
#include <optional>
#include <vector>

#include "engine/render/Image.h"
#include "game/data/PlayerTable.h"

namespace yishou {

struct RoleCard {
  std::vector<SpritePtr> ItemBgs, NameBgs, DescBgs, SelectBgs;

  // The look of a drawn beast's card; none for 普通, whose card keeps what it had.
  static std::optional<int> LookOf(MonsterType type);
  // The four sprite names of a look ("UI/RoleCard<look>Item", ...).
  static RoleCard FromSprites();
};

}  // namespace yishou
