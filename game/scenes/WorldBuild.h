// Pieces of the world scene's build, shared by WorldScene.cpp and the
// benchmarks: the ground (terrain, water, obstacles, navigation mesh), the
// sky and light.
#pragma once
#include <filesystem>
#include <memory>
#include <string>

#include "engine/nav/NavMesh.h"

namespace yishou {

class GameObject;
class Terrain;

struct WorldGround {
  std::shared_ptr<const Terrain> terrain;
  GameObject* root = nullptr;  // "Terrain": renderer and collider
  bool navBuilt = false;
  bool navFromCache = false;
  double navSeconds = 0;
};

// Loads content/world/terrain.json; null (and the reason in `error`) when it is bad.
std::shared_ptr<const Terrain> LoadWorldTerrain(std::string* error);
// Ground object, water planes, obstacles and the navigation mesh (cached in
// `navCacheDir` when not empty).
WorldGround BuildGround(std::shared_ptr<const Terrain> terrain, const std::filesystem::path& navCacheDir);
void BuildSkyAndLight();
// The navigation mesh's input: the ground's triangles above water and the obstacles.
NavBuildInput WorldNavInput(const Terrain& terrain);
// Where the navigation mesh is cached: the data folder's "navcache", or
// nothing when the game keeps no files (tests).
std::filesystem::path NavCacheDir();

void RegisterSkillTemplates(); // SkillTemplates.cpp: "Skill/<name>"

}  // namespace yishou
