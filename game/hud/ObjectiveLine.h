// The one line under the beast's card that says what to do next, following
// progress: evolve when a growth is ready, the boss whose level is reached,
// inside a realm its boss, and otherwise where to hunt at the beast's level
// with the next milestone (the next growth or the next boss, whichever
// comes first).
#pragma once
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/ui/Graphic.h"
#include "game/hud/MapMarkers.h"

namespace yishou {

// What the objective is drawn from.
struct ObjectiveState {
  int lv = 1;
  bool canGrow = false;   // the growth of this level is ready
  int nextGrowthLv = 0;   // the next level with a growth above lv; 0 none
  int nextBoss = -1;      // the first boss not yet beaten, -1 none
  bool bossPortalOpen = false;
  int realm = -1;         // the realm showing, -1 the main world
  bool realmBeaten = false;
  std::string evolveKey;  // what presses evolve now
};

// The line for `s` (Chinese; the interface translates it).
std::string ObjectiveText(const MapLayout& layout, const ObjectiveState& s);
// The ground to hunt at level `lv`: the strongest one the beast has reached
// (index into layout.grounds), -1 when there is none.
int HuntingGround(const MapLayout& layout, int lv);

class ObjectiveLine : public Component {
 public:
  static constexpr const char* kTypeName = "ObjectiveLine";
  std::shared_ptr<const MapLayout> layout;
  Handle<ui::Text> text;

  static ObjectiveLine* Instance();
  ObjectiveState Current() const;  // read from the player table, the store and the scene
  void Start() override;
  void Update() override;
};

}  // namespace yishou
