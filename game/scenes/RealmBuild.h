// What fills the four boss realms and the main world's sky events: each
// realm's boss, props, light and exit, the main world's portals, the sea
// boss's water effects, the dragon with its route and warning banner, the
// claw and egg drops, and the two boss panels. Called by the world build
// once the regions, realms and controls exist.
#pragma once

namespace yishou {

class GameObject;
class SceneCtrl;
class Terrain;
struct WorldLayout;

struct RealmBuild {
  static void BuildRealms(SceneCtrl& sc, GameObject* bigScene, const Terrain& t, const WorldLayout& layout);
  static void BuildWorldEvents();
};

}  // namespace yishou
