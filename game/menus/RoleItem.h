// One card of a choice of three (role selection, prop cards): its texts,
// picture, the value it stands for and its four backgrounds.
#pragma once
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
};

}  // namespace yishou
