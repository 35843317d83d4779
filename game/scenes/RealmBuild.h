// What fills the four boss realms and the main world's sky events: each
// realm's boss, props, light and exit, the main world's portals, the sea
// boss's water effects, the dragon with its route and warning banner, the
// claw and egg drops, and the two boss panels. Called by the world build
// once the regions, realms and controls exist.
#pragma once
#include <glm/glm.hpp>
#include <nlohmann/json.hpp>
#include <vector>

namespace yishou {

class GameObject;
class SceneCtrl;
class Terrain;
struct WorldLayout;

// world/events.json, checked: the dragon's route and look, the drops.
struct WorldEvents {
  std::vector<glm::vec3> route;
  nlohmann::json dragon = nlohmann::json::object();  // its "model" draws it
  float RangX = 0.3f, RangY = 22, RangZ = 0.3f, rate = 1.5f, count = 3;
};

struct RealmBuild {
  // Throws ContentError naming the file, entry and field of a bad value.
  static WorldEvents ReadEvents(const nlohmann::json& j);
  // The dragon flies low round the first region: every leg of its route
  // over the world must keep clear of the ground. Throws ContentError.
  static void CheckRoute(const WorldEvents& events, const Terrain& t);
  static void BuildRealms(SceneCtrl& sc, GameObject* bigScene, const Terrain& t, const WorldLayout& layout);
  static void BuildWorldEvents(const Terrain& t);
};

}  // namespace yishou
