// The ground of the world: the terrain drawn with its region colours and
// collided on layer "Terrain", water planes, the rocks and trees, the
// navigation mesh built from the same triangles, and the sky and sun.
#include <algorithm>
#include <cmath>
#include <map>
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
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/render/WorldRenderers.h"
#include "engine/terrain/Terrain.h"
#include "game/scenes/Game.h"
#include "game/scenes/WorldBuild.h"

namespace yishou {
namespace {

// --- the ground as drawn ---
//
// The terrain is drawn in square chunks so that the view's frustum keeps
// only the few near the camera (a single mesh of the whole island put every
// triangle through the vertex stage each frame), each with coarser meshes
// for distance: every 2nd, 4th and 8th sample. A skirt hangs from each
// chunk's rim, so that a coarse chunk beside a fine one shows no cracks.
constexpr int kChunkCells = 32;
constexpr int kLodStrides[] = {1, 2, 4, 8};
constexpr float kLodFrom[] = {0, 45, 90, 180};  // metres to the chunk's box

MeshPtr ChunkMesh(const HeightField& f, int i0, int j0, int i1, int j1, int stride, const std::string& name) {
  auto m = std::make_shared<Mesh>();
  m->name = name;
  auto ticks = [stride](int a, int b) {
    std::vector<int> t;
    for (int k = a; k < b; k += stride) t.push_back(k);
    t.push_back(b);
    return t;
  };
  const std::vector<int> xs = ticks(i0, i1), zs = ticks(j0, j1);
  const uint32_t w = uint32_t(xs.size()), h = uint32_t(zs.size());
  auto add = [&](int i, int j, float drop) {
    const float x = f.origin().x + float(i) * f.cellSize(), z = f.origin().y + float(j) * f.cellSize();
    m->positions.push_back({x, f.Sample(i, j) - drop, z});
    m->normals.push_back(f.NormalAt(x, z));
    m->colors.emplace_back(f.ColorAt(x, z), 1);
  };
  for (int j : zs)
    for (int i : xs) add(i, j, 0);
  for (uint32_t j = 0; j + 1 < h; ++j)
    for (uint32_t i = 0; i + 1 < w; ++i) {
      const uint32_t a = j * w + i, b = a + 1, c = a + w, d = c + 1;
      m->indices.insert(m->indices.end(), {a, c, b, b, c, d});  // the collision surface's diagonal
    }
  // The rim, walked once around, and a skirt below it (both faces: it is
  // seen from outside the chunk whichever side the camera stands).
  std::vector<uint32_t> rim;
  for (uint32_t i = 0; i < w; ++i) rim.push_back(i);
  for (uint32_t j = 1; j < h; ++j) rim.push_back(j * w + w - 1);
  for (uint32_t i = w - 1; i-- > 0;) rim.push_back((h - 1) * w + i);
  for (uint32_t j = h - 1; j-- > 1;) rim.push_back(j * w);
  const float drop = f.cellSize() * float(stride);
  const uint32_t base = uint32_t(m->positions.size());
  for (uint32_t k : rim) {
    const glm::vec3 p = m->positions[k];
    m->positions.push_back(p - glm::vec3(0, drop, 0));
    m->normals.push_back(m->normals[k]);
    m->colors.push_back(m->colors[k]);
  }
  const uint32_t n = uint32_t(rim.size());
  for (uint32_t k = 0; k < n; ++k) {
    const uint32_t a = rim[k], b = rim[(k + 1) % n], c = base + k, d = base + (k + 1) % n;
    m->indices.insert(m->indices.end(), {a, b, c, b, d, c, a, c, b, b, c, d});
  }
  m->Finish();
  return m;
}

void AddTerrainChunks(GameObject* root, const Terrain& terrain) {
  MaterialPtr shared;
  for (const auto& fp : terrain.fields()) {
    const HeightField& f = *fp;
    const int cx = f.samplesX() - 1, cz = f.samplesZ() - 1;
    for (int j0 = 0; j0 < cz; j0 += kChunkCells)
      for (int i0 = 0; i0 < cx; i0 += kChunkCells) {
        const int i1 = std::min(i0 + kChunkCells, cx), j1 = std::min(j0 + kChunkCells, cz);
        const std::string name = f.name() + "_" + std::to_string(i0 / kChunkCells) + "_" + std::to_string(j0 / kChunkCells);
        GameObject* chunk = GameObject::Create("Chunk_" + name, root);
        chunk->layer = root->layer;
        MeshRenderer* r = AddTerrainRenderer(chunk, ChunkMesh(f, i0, j0, i1, j1, 1, name));
        if (shared) r->SetMaterial(shared);
        else shared = r->sharedMaterial();
        for (size_t l = 1; l < std::size(kLodStrides); ++l)
          r->lods.push_back({ChunkMesh(f, i0, j0, i1, j1, kLodStrides[l], name), kLodFrom[l]});
      }
  }
}

// Trees and rocks merged by chunk of the same size: one draw for each
// chunk in view, and the far ones culled with it.
void AddObstacleRenderers(GameObject* parent, const Terrain& terrain) {
  auto trunk = Meshes::Cylinder(1, 1, 1, 6, {0.45f, 0.32f, 0.2f, 1});
  auto crown = Meshes::Cylinder(1, 0, 1, 7, {0.18f, 0.42f, 0.2f, 1});
  auto rock = Meshes::Sphere(1, 7, 5, {0.52f, 0.5f, 0.47f, 1});
  auto material = std::make_shared<Material>(Shaders::Standard);
  material->name = "Obstacles";
  std::map<std::pair<int, int>, MeshPtr> chunks;
  const float size = kChunkCells * terrain.main().cellSize();
  for (const TerrainObstacle& o : terrain.Obstacles()) {
    MeshPtr& m = chunks[{int(std::floor(o.position.x / size)), int(std::floor(o.position.z / size))}];
    if (!m) {
      m = std::make_shared<Mesh>();
      m->name = "Obstacles";
    }
    glm::mat4 at = glm::translate(glm::mat4(1), o.position);
    if (o.kind == "tree") {
      m->Append(*trunk, glm::scale(at, {o.radius * 0.5f, o.height * 0.4f, o.radius * 0.5f}));
      m->Append(*crown, glm::scale(glm::translate(at, {0, o.height * 0.3f, 0}), {o.radius * 3, o.height * 0.7f, o.radius * 3}));
    } else {
      m->Append(*rock, glm::scale(at, {o.radius, o.height * 0.6f, o.radius}));
    }
  }
  for (auto& [key, mesh] : chunks) {
    mesh->Finish();
    GameObject* g = GameObject::Create("Obstacles_" + std::to_string(key.first) + "_" + std::to_string(key.second), parent);
    auto* r = g->AddComponent<MeshRenderer>();
    r->mesh = mesh;
    r->SetMaterial(material);
  }
}

// The sea over a field, and an open sea around it reaching past the far
// clip, so that from the shore the water runs into the fog at the horizon
// instead of stopping at the field's edge against the sky.
void AddWater(const HeightField& f, GameObject* parent) {
  constexpr glm::vec4 kSea{0.15f, 0.45f, 0.7f, 0.65f};
  constexpr float kOpenSea = 400;  // metres beyond the field on every side
  auto plane = [&](glm::vec2 size, glm::vec2 centre) {
    GameObject* water = CreateWaterPlane(size, f.waterLevel(), kSea, parent);
    water->transform().SetPosition({centre.x, f.waterLevel(), centre.y});
  };
  const glm::vec2 c = f.center(), h = f.size() * 0.5f;
  plane(f.size(), c);
  // A strip beyond each edge that meets the sea (a coast), corners included.
  auto wet = [&](bool alongX, int fixed) {
    const int n = alongX ? f.samplesX() : f.samplesZ();
    for (int k = 0; k < n; k += 4)
      if ((alongX ? f.Sample(k, fixed) : f.Sample(fixed, k)) < f.waterLevel()) return true;
    return false;
  };
  const bool north = wet(true, f.samplesZ() - 1), south = wet(true, 0);
  const bool east = wet(false, f.samplesX() - 1), west = wet(false, 0);
  const float x0 = c.x - h.x - (west ? kOpenSea : 0), x1 = c.x + h.x + (east ? kOpenSea : 0);
  if (north) plane({x1 - x0, kOpenSea}, {(x0 + x1) * 0.5f, c.y + h.y + kOpenSea * 0.5f});
  if (south) plane({x1 - x0, kOpenSea}, {(x0 + x1) * 0.5f, c.y - h.y - kOpenSea * 0.5f});
  if (east) plane({kOpenSea, f.size().y}, {c.x + h.x + kOpenSea * 0.5f, c.y});
  if (west) plane({kOpenSea, f.size().y}, {c.x - h.x - kOpenSea * 0.5f, c.y});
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
  if (!r) {
    const std::string why = r.error ? r.error->message() : "world/terrain.json: could not be read";
    ContentError("world/terrain.json", "", "", why);  // an empty world is no world: the run stops
    if (error) *error = why;
  }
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
  AddTerrainChunks(g.root, *terrain);
  g.root->AddComponent<TerrainCollider>()->SetTerrain(terrain);
  for (const auto& f : terrain->fields())
    if (f->minHeight() < f->waterLevel()) AddWater(*f, g.root);
  GameObject* obstacles = GameObject::Create("Obstacles");
  AddObstacleRenderers(obstacles, *terrain);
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
