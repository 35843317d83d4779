// An edible world object (layer "Item"): a fruit or herb the eat zone
// offers to the item panel. Eating hides it for a minute; then it regrows.
#pragma once
#include <string>
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "game/data/ContentTypes.h"

namespace yishou {

class BoxCollider;

class Item : public Component {
 public:
  yishou::ItemType ItemType = yishou::ItemType::血龙果;
  std::string ItemName;
  std::string ItemDesc;
  Handle<GameObject> HideNode;   // the visible part
  Handle<BoxCollider> boxCollider;

  static constexpr float kRegrowSeconds = 60;
  void BeEat();
};

}  // namespace yishou
