// One card of a choice of three (role selection, prop cards): its texts,
// picture, the value it stands for, its four backgrounds and, on a growth
// card, the stats it would give.
#pragma once
#include <array>

#include "engine/core/Component.h"
#include "engine/ui/Graphic.h"

namespace yishou {

class RoleItem : public Component {
 public:
  Handle<ui::Text> RoleName;
  Handle<ui::Image> RoleIcon;
  Handle<ui::Text> RoleDesc;
  int index = 0;  // the offered entry (a beast's index in its pool)
  Handle<GameObject> SelectUi;
  Handle<ui::Image> ItmeBg, NameBg, DescBg, SelectBg;
  // The growth cards' stat rows (hit points, attack, defence, speed): now,
  // after and the change; unset on the prop cards.
  std::array<Handle<ui::Text>, 4> StatFigures;
  Handle<ui::Text> RoleGain;  // a prop card's bonus for the beast now; unset on the growth cards
};

}  // namespace yishou
