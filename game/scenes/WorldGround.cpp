// The ground of the world: the terrain drawn with its region colours and
// collided on layer "Terrain", water planes, the rocks and trees, the
// navigation mesh built from the same triangles, and the sky and sun.
#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/assets/Content.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/nav/NavMesh.h"
#include "engine/physics/Collider.h"
#include "engine/physics/LayerMask.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Lighting.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/render/WorldRenderers.h"
#include "engine/terrain/Terrain.h"
#include "game/scenes/Game.h"
#include "game/scenes/WorldBuild.h"

namespace yishou {
namespace {

MeshPtr ToRenderMesh(const TerrainMesh& t, const std::string& name) {
  auto m = std::make_shared<Mesh>();
  m->name = name;
  m->positions = t.positions;
  m->normals = t.normals;
  m->colors.reserve(t.colors.size());
  for (auto& c : t.colors) m->colors.emplace_back(c, 1);
  m->indices = t.indices;
  m->Finish();
  return m;
}

// One shared mesh for every obstacle: a hundred trees cost one draw.
MeshPtr ObstacleMesh(const std::vector<TerrainObstacle>& obstacles) {
  auto m = std::make_shared<Mesh>();
  m->name = "Obstacles";
  auto trunk = Meshes::Cylinder(1, 1, 1, 6, {0.45f, 0.32f, 0.2f, 1});
  auto crown = Meshes::Cylinder(1, 0, 1, 7, {0.18f, 0.42f, 0.2f, 1});
  auto rock = Meshes::Sphere(1, 7, 5, {0.52f, 0.5f, 0.47f, 1});
  for (const TerrainObstacle& o : obstacles) {
    glm::mat4 at = glm::translate(glm::mat4(1), o.position);
    if (o.kind == "tree") {
      m->Append(*trunk, glm::scale(at, {o.radius * 0.5f, o.height * 0.4f, o.radius * 0.5f}));
      m->Append(*crown, glm::scale(glm::translate(at, {0, o.height * 0.3f, 0}), {o.radius * 3, o.height * 0.7f, o.radius * 3}));
    } else {
      m->Append(*rock, glm::scale(at, {o.radius, o.height * 0.6f, o.radius}));
    }
  }
  m->Finish();
  return m;
}

// Triangles wholly under water are left out, so beasts keep to the land.
NavBuildInput NavInput(const Terrain& terrain, const TerrainMesh& ground) {
  NavBuildInput in;
  in.vertices = ground.positions;
  for (size_t i = 0; i + 2 < ground.indices.size(); i += 3) {
    const uint32_t a = ground.indices[i], b = ground.indices[i + 1], c = ground.indices[i + 2];
    const float top = std::max({ground.positions[a].y, ground.positions[b].y, ground.positions[c].y});
    const HeightField* f = terrain.FieldAt(ground.positions[a].x, ground.positions[a].z);
    if (f && top < f->waterLevel() - 0.3f) continue;
    in.indices.insert(in.indices.end(), {a, b, c});
  }
  for (const TerrainObstacle& o : terrain.Obstacles()) in.obstacles.push_back(NavObstacle::Cylinder(o.position, o.radius, o.height));
  return in;
}

void AddObstacleColliders(GameObject* parent, const std::vector<TerrainObstacle>& obstacles) {
  for (const TerrainObstacle& o : obstacles) {
    GameObject* go = GameObject::Create(o.kind, parent);
    go->transform().SetPosition(o.position);
    auto* c = go->AddComponent<CapsuleCollider>();
    c->radius = o.radius;
    c->height = std::max(o.height, o.radius * 2);
    c->center = {0, c->height * 0.5f, 0};
  }
}

}  // namespace

std::shared_ptr<const Terrain> LoadWorldTerrain(std::string* error) {
  TerrainLoadResult r = Terrain::Load(Content::Dir() / "world" / "terrain.json");
  if (!r && error) *error = r.error ? r.error->message() : "world/terrain.json: could not be read";
  return r.terrain;
}

std::filesystem::path NavCacheDir() {
  if (Game::options().memoryStore) return {};
  auto dir = Game::options().dataDir.empty() ? DefaultDataDir() : Game::options().dataDir;
  return dir / "navcache";
}

WorldGround BuildGround(std::shared_ptr<const Terrain> terrain, const std::filesystem::path& navCacheDir) {
  WorldGround g;
  g.terrain = terrain;
  g.root = GameObject::Create("Terrain");
  g.root->layer = LayerMask::NameToLayer("Terrain");
  TerrainMesh ground = terrain->BuildMesh();
  AddTerrainRenderer(g.root, ToRenderMesh(ground, "Terrain"));
  g.root->AddComponent<TerrainCollider>()->SetTerrain(terrain);
  for (const auto& f : terrain->fields())
    if (f->minHeight() < f->waterLevel()) {
      GameObject* water = CreateWaterPlane(f->size(), f->waterLevel(), {0.15f, 0.45f, 0.7f, 0.65f}, g.root);
      water->transform().SetPosition({f->center().x, f->waterLevel(), f->center().y});
    }
  GameObject* obstacles = GameObject::Create("Obstacles");
  obstacles->AddComponent<MeshRenderer>()->mesh = ObstacleMesh(terrain->Obstacles());
  AddObstacleColliders(obstacles, terrain->Obstacles());

  NavBuildResult nav = NavMesh::Build(NavInput(*terrain, ground), navCacheDir);
  g.navBuilt = nav.ok;
  g.navFromCache = nav.fromCache;
  g.navSeconds = nav.seconds;
  if (nav.ok) Log::Info("world: navigation mesh {} polygons in {} tiles, {:.2f} s{}", nav.polygons, nav.tiles, nav.seconds,
                        nav.fromCache ? " (cached)" : "");
  return g;
}

void BuildSkyAndLight() {
  RenderSettings::skybox = MakeSkyMaterial({0.25f, 0.45f, 0.8f, 1}, {0.75f, 0.85f, 0.95f, 1}, {0.4f, 0.42f, 0.38f, 1});
  RenderSettings::skybox->SetFloat("_Rotation", 176);
  RenderSettings::skybox->SetFloat("_Exposure", 1);
  GameObject* sun = GameObject::Create("Directional Light");
  sun->transform().SetRotation(glm::quat(glm::radians(glm::vec3(50, -30, 0))));
  sun->AddComponent<Light>()->color = {1, 1, 1, 1};
}

}  // namespace yishou
