/*
 * Hides an eaten item and disables its collider, then restores both through a delayed callback.
 */
#include "game/player/Item.h"

#include "engine/physics/Collider.h"
#include "game/data/SharedTools.h"

namespace yishou {

void Item::BeEat() {
  if (BoxCollider* c = boxCollider.Get()) c->SetEnabled(false);
  MyTools::SetActive(HideNode.Get(), false);
  // The item may be destroyed before the delay ends.
  Handle<Item> self(this);
  TimeManager::DelayCallBack(kRegrowSeconds, [self] {
    Item* it = self.Get();
    if (!it) return;
    MyTools::SetActive(it->HideNode.Get(), true);
    if (BoxCollider* c = it->boxCollider.Get()) c->SetEnabled(true);
  });
}

}  // namespace yishou
