// Scene 2: the main world and the four boss realms, built from
// content/world/terrain.json (the ground) and content/world/layout.json
// (regions, spawners, landing points, items, realms). Build order matters:
// the scene controller exists before the player starts (it places the
// player), and the controls update before the player reads its input.
#include <algorithm>
#include <glm/gtc/quaternion.hpp>
#include <memory>

#include "engine/assets/Content.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/nav/NavSystem.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/LayerMask.h"
#include "engine/render/Camera.h"
#include "engine/render/Lighting.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/terrain/Terrain.h"
#include "game/scenes/WorldBounds.h"
#include "game/enemies/BornPoint.h"
#include "game/enemies/EnemyBorn.h"
#include "game/hud/HudBuild.h"
#include "game/hud/MapMarkers.h"
#include "game/player/CameraCtrl.h"
#include "game/player/Item.h"
#include "game/player/PlayerCtrl.h"
#include "game/player/UICanvasControllerInput.h"
#include "game/skills/CheckEnemy.h"
#include "game/player/PlayerInputs.h"
#include "game/scenes/BossTemplates.h"
#include "game/scenes/RealmBuild.h"
#include "game/scenes/Scenes.h"
#include "game/scenes/SidePanels.h"
#include "game/scenes/Portraits.h"
#include "game/scenes/Templates.h"
#include "game/scenes/WorldBuild.h"
#include "game/scenes/WorldLayout.h"
#include "game/world/GameManager.h"
#include "game/world/SceneCtrl.h"

namespace yishou {
namespace {

// Only beasts near the player are simulated by the crowd; the rest wait parked.
class NavFocus : public Component {
 public:
  // Shorter than the camera's far plane of 80, so a beast 70 m away is within drawing range while
  // outside the focus.
  float radius = 60;
  void LateUpdate() override {
    // While there is no player the call is skipped, and the focus set last is left as it was.
    if (PlayerCtrl* p = PlayerCtrl::Instance()) NavSystem::SetFocus(p->transform().position(), radius);
  }
};

// The pair's y is world z. The height comes from the terrain, and `lift` raises the point above
// it.
glm::vec3 OnGround(const Terrain& t, glm::vec2 xz, float lift = 0) { return {xz.x, t.HeightAt(xz.x, xz.y) + lift, xz.y}; }

// Makes a new material on each call, so changing one marker's material leaves the others alone.
MaterialPtr Plain() { return std::make_shared<Material>("Standard"); }

// The position is local to the parent. A caller that needs a spot on the ground sets the world
// position afterwards, as BuildRealm does for its door.
GameObject* Marker(const char* name, GameObject* parent, MeshPtr mesh, glm::vec3 localPos) {
  GameObject* go = GameObject::Create(name, parent);
  go->transform().SetLocalPosition(localPos);
  auto* r = go->AddComponent<MeshRenderer>();
  r->mesh = std::move(mesh);
  r->SetMaterial(Plain());
  return go;
}

void AddSpawner(GameObject* region, const Terrain& t, const RegionLayout& r, size_t index) {
  const SpawnerLayout& s = r.spawners[index];
  // MapOf finds the spawner again by this exact name under the region, for example
  // "XLY/EnemyBorn_XLY_0", so the two must change together.
  GameObject* go = GameObject::Create("EnemyBorn_" + r.name + "_" + std::to_string(index), region);
  go->transform().SetPosition(OnGround(t, r.center + s.at));
  auto* sphere = go->AddComponent<SphereCollider>();
  sphere->isTrigger = true;
  // The trigger and EnemyBorn take the same radius from the layout; keep them equal, or the
  // beasts' ground and the zone that senses the player drift apart.
  sphere->radius = s.radius;
  auto* born = go->AddComponent<EnemyBorn>();
  born->radius = s.radius;
  born->enemyBorn = s.enemies;
}

void AddLanding(GameObject* region, const Terrain& t, const RegionLayout& r) {
  GameObject* go = GameObject::Create("BornPoint", region);
  go->transform().SetPosition(OnGround(t, r.center + r.landing.at));
  auto* sphere = go->AddComponent<SphereCollider>();
  sphere->isTrigger = true;
  sphere->radius = r.landing.radius;
  GameObject* tip = Marker("HudTip", go, Meshes::Cylinder(0.4f, 0, 3, 6, {1, 0.85f, 0.2f, 1}), {0, 6, 0});
  tip->SetActive(false);  // shown by the level hook for regions not yet visited
  auto* bp = go->AddComponent<BornPoint>();
  bp->HudTip = Handle<GameObject>(tip);
  // Empty for a region without a visit key; otherwise ReadLanding has made sure that it equals the
  // region's name.
  bp->PointName = r.landing.pointName;
}

GameObject* BuildRegion(GameObject* bigScene, const Terrain& t, const RegionLayout& r) {
  GameObject* go = GameObject::Create(r.name, bigScene);
  // The 0.1 lift stays with the region object: spawners and the landing point set world positions
  // of their own, so they stand at terrain height.
  go->transform().SetPosition(OnGround(t, r.center, 0.1f));
  for (size_t i = 0; i < r.spawners.size(); ++i) AddSpawner(go, t, r, i);
  if (r.hasLanding) AddLanding(go, t, r);
  return go;
}

void BuildItem(GameObject* bigScene, const Terrain& t, const WorldLayout& w, const ItemLayout& it) {
  // ReadItem has resolved the region's name to a valid index, so no bounds check is needed here.
  const RegionLayout& r = w.regions[size_t(it.region)];
  GameObject* go = GameObject::Create(it.name, bigScene);
  go->layer = LayerMask::NameToLayer("Item");
  go->transform().SetPosition(OnGround(t, r.center + it.at));
  glm::vec4 colour = it.type == ItemType::血龙果 ? glm::vec4(0.85f, 0.1f, 0.15f, 1) : glm::vec4(0.95f, 0.95f, 1, 1);
  // The visible ball is a child of its own, so it can be hidden while the item's object, collider
  // and component stay active.
  GameObject* hide = Marker("HideNode", go, Meshes::Sphere(0.45f, 8, 6, colour), {0, 0.5f, 0});
  auto* box = go->AddComponent<BoxCollider>();
  box->isTrigger = true;
  box->size = glm::vec3(1.5f);
  // Half the box's height of 1.5, which puts its bottom face level with the item's origin on the
  // ground.
  box->center = {0, 0.75f, 0};
  auto* item = go->AddComponent<Item>();
  item->ItemType = it.type;
  item->ItemName = it.name;
  item->ItemDesc = it.desc;
  item->HideNode = Handle<GameObject>(hide);
  item->boxCollider = Handle<BoxCollider>(box);
}

// The realms stay hidden until entered; their bosses and exits come with the realm logic.
GameObject* BuildRealm(GameObject* bigScene, const Terrain& t, const RealmLayout& r) {
  // ReadRealm has already checked that the arena exists, so the pointer is used without a test.
  const HeightField* f = t.Field(r.field);
  // The root has no parent, while the door below hangs under BigScene. Switching BigScene off
  // therefore hides the portal but not the realm behind it.
  GameObject* root = GameObject::Create(r.name);
  root->transform().SetPosition({f->center().x, 0, f->center().y});
  // Cuts the five letters of "Scene"; the fixed names in kRealmNames all end that way. BuildWorld
  // repeats the cut to find the start again.
  std::string base = r.name.substr(0, r.name.size() - 5);  // "DesertScene" -> "Desert"
  GameObject* start = GameObject::Create(base + "StartPos", root);
  start->transform().SetPosition(OnGround(t, f->center() + r.start, 0.1f));
  root->SetActive(false);
  GameObject* door = Marker((r.name + "Door").c_str(), bigScene, Meshes::Cylinder(2, 2, 0.3f, 16, {0.6f, 0.3f, 0.9f, 1}),
                            glm::vec3(0));
  door->transform().SetPosition(OnGround(t, r.door));
  door->SetActive(false);
  return root;
}

// What the maps and the objective point at, from the layout and the objects
// just built for it: each spawner's ground with the levels of its kinds,
// each portal with its realm.
std::shared_ptr<MapLayout> MapOf(const WorldLayout& w, GameObject* bigScene, const SceneCtrl& sc) {
  // The door and realm handles in SceneCtrl are copied below, so BuildWorld must fill them before
  // calling this.
  auto m = std::make_shared<MapLayout>();
  for (size_t ri = 0; ri < w.regions.size(); ++ri) {
    const RegionLayout& r = w.regions[ri];
    m->regions.push_back({r.title, r.center, r.radius, r.minLv, r.maxLv});
    for (size_t si = 0; si < r.spawners.size(); ++si) {
      const SpawnerLayout& sp = r.spawners[si];
      MapLayout::Ground g;
      g.region = int(ri);
      g.at = r.center + sp.at;
      g.radius = sp.radius;
      // The two seeds lie outside the expected levels, so the first kind replaces both: kinds of
      // levels 4 and 7 give 4 to 7. ReadSpawner refuses an empty list, so the seeds do not
      // survive. These levels come from the enemy table, not from the region's range.
      g.minLv = 1 << 30;
      g.maxLv = 0;
      for (const EnemyCount& e : sp.enemies) {
        const int lv = EnemyTable::Instance().GetEnemyInfo(e.enemyType).lv;
        g.minLv = std::min(g.minLv, lv);
        g.maxLv = std::max(g.maxLv, lv);
      }
      Transform* spawner = bigScene->transform().Find(r.name + "/EnemyBorn_" + r.name + "_" + std::to_string(si));
      // A spawner that is not found leaves an empty handle, and its ground still goes on the map.
      g.spawner = Handle<GameObject>(spawner ? spawner->gameObject() : nullptr);
      m->grounds.push_back(g);
    }
  }
  // Both arrays follow the order of kRealmNames, so one index joins the layout's realm, its door
  // and its root. The bound of 4 in the loop is their length.
  const Handle<GameObject>* doors[] = {&sc.DesertSceneDoor, &sc.ForestSceneDoor, &sc.VolcanoSceneDoor, &sc.SeaSceneDoor};
  const Handle<GameObject>* realms[] = {&sc.DesertScene, &sc.ForestScene, &sc.VolcanoScene, &sc.SeaScene};
  for (size_t i = 0; i < w.realms.size() && i < 4; ++i) m->portals.push_back({int(i), w.realms[i].door, *doors[i], *realms[i]});
  return m;
}

// Makes the lens and its rig only. BuildPlayer adds CameraCtrl later, because that needs the
// player's camera root and inputs.
GameObject* BuildCamera() {
  GameObject* go = GameObject::Create("Main Camera");
  go->tag = "MainCamera";
  auto* cam = go->AddComponent<Camera>();
  cam->farClipPlane = 80;
  auto* rig = go->AddComponent<VirtualCameraRig>();
  rig->lens = Handle<Camera>(cam);
  return go;
}

GameObject* BuildPlayer(GameObject* camera) {
  GameObject* go = GameObject::Create("Player");
  go->SetActive(false);  // the controller wakes with its references set
  go->tag = "Player";
  go->layer = LayerMask::NameToLayer("Player");
  auto* cc = go->AddComponent<CharacterController>();
  cc->radius = 0.5f;
  cc->height = 2;
  // Half the height of 2, so the capsule's foot is at the object's origin and the player's
  // position is where it stands.
  cc->center = {0, 1, 0};
  go->AddComponent<PlayerInputs>();
  GameObject* modelNode = GameObject::Create("ModelNode", go);
  GameObject* cameraRoot = GameObject::Create("PlayerCameraRoot", go);
  // The rig and CameraCtrl both take this point as their target, so moving it shifts the view
  // without touching the collider.
  cameraRoot->transform().SetLocalPosition({0, 1.4f, 0});
  auto* pc = go->AddComponent<PlayerCtrl>();
  pc->ModelNode = Handle<GameObject>(modelNode);
  auto* rig = camera->GetComponent<VirtualCameraRig>();
  rig->FollowTarget = Handle<GameObject>(cameraRoot);
  // Put to sleep for the same reason as the player: CameraCtrl is added to an inactive object and
  // wakes with its target, rig and inputs in place.
  camera->SetActive(false);
  auto* cc2 = camera->AddComponent<CameraCtrl>();
  cc2->CameraTarget = Handle<GameObject>(cameraRoot);
  cc2->VirtualCamera = Handle<VirtualCameraRig>(rig);
  cc2->_input = Handle<PlayerInputs>(go->GetComponent<PlayerInputs>());
  cc2->_targetPitch = 18;  // start looking down on the beast rather than at the horizon
  // The perception sphere: a trigger on its own child, which the growth sweep lifts and spins.
  GameObject* sense = GameObject::Create("CheckEnemy", go);
  // A new object does not take its parent's layer by itself here, so the player's is copied over.
  sense->layer = go->layer;
  auto* senseSphere = sense->AddComponent<SphereCollider>();
  senseSphere->isTrigger = true;
  sense->AddComponent<CheckEnemy>()->sphereCollider = senseSphere;
  // From here on components may run, so references they need when waking must be set above this
  // line.
  go->SetActive(true);
  camera->SetActive(true);
  return go;
}

// Loads and checks first, builds second. The terrain comes before the layout because the layout is
// checked against it, and a failure in either is logged and returns before any ground or scene
// object is made.
void BuildWorld() {
  NavSystem::Install();
  std::string why;
  auto terrain = LoadWorldTerrain(&why);
  if (!terrain) {
    Log::Error("world: {}", why);
    return;
  }
  WorldLayout layout;
  try {
    layout = WorldLayout::Load(*terrain);
  } catch (const ContentError& e) {
    Log::Error("world: {}", e.what());
    return;
  }
  WorldGround ground = BuildGround(terrain, NavCacheDir());
  ground.root->AddComponent<WorldBounds>()->terrain = terrain;
  // Must come before skyboxMate is filled below, since its first entry is the sky material set
  // here.
  BuildSkyAndLight();

  GameManager::Create();  // first: every other world object may reach it when it wakes
  GameObject* ctrlGo = GameObject::Create("SceneCtrl");
  auto* sc = ctrlGo->AddComponent<SceneCtrl>();
  ctrlGo->AddComponent<NavFocus>();
  // The main world's sky and the sea realm's deeper, greener one.
  sc->skyboxMate = {RenderSettings::skybox,
                    MakeSkyMaterial({0.1f, 0.3f, 0.45f, 1}, {0.45f, 0.7f, 0.75f, 1}, {0.15f, 0.25f, 0.3f, 1})};
  GameObject* bigScene = GameObject::Create("BigScene");
  sc->BigScene = Handle<GameObject>(bigScene);
  // Same order as kRegionNames. Parse has enforced both the count and the order of the regions, so
  // index i pairs each built region with its own handle.
  Handle<GameObject>* regions[] = {&sc->XLY, &sc->JXHA, &sc->ZHD, &sc->HKPY, &sc->FYP, &sc->SSY, &sc->PYG, &sc->WLY};
  for (size_t i = 0; i < layout.regions.size(); ++i)
    *regions[i] = Handle<GameObject>(BuildRegion(bigScene, *terrain, layout.regions[i]));
  for (const ItemLayout& it : layout.items) BuildItem(bigScene, *terrain, layout, it);
  // Same pairing for the realms, in the order of kRealmNames.
  Handle<GameObject>* realms[] = {&sc->DesertScene, &sc->ForestScene, &sc->VolcanoScene, &sc->SeaScene};
  for (size_t i = 0; i < layout.realms.size(); ++i)
    *realms[i] = Handle<GameObject>(BuildRealm(bigScene, *terrain, layout.realms[i]));
  Handle<GameObject>* doors[] = {&sc->DesertSceneDoor, &sc->ForestSceneDoor, &sc->VolcanoSceneDoor, &sc->SeaSceneDoor};
  Handle<GameObject>* starts[] = {&sc->DesertStartPos, &sc->ForestStartPos, &sc->VolcanoStartPos, &sc->SeaStartPos};
  for (size_t i = 0; i < layout.realms.size(); ++i) {
    const std::string& name = layout.realms[i].name;  // "DesertScene"
    Transform* door = bigScene->transform().Find(name + "Door");
    // For "DesertScene" this looks for "DesertStartPos" under the realm's root. The root was built
    // in the loop above, so its handle is filled by now.
    Transform* start = realms[i]->Get()->transform().Find(name.substr(0, name.size() - 5) + "StartPos");
    *doors[i] = Handle<GameObject>(door ? door->gameObject() : nullptr);
    *starts[i] = Handle<GameObject>(start ? start->gameObject() : nullptr);
  }
  // Runs once the realm, door and start handles are set, since it is handed the controller that
  // holds them.
  RealmBuild::BuildRealms(*sc, bigScene, *terrain, layout);

  UICanvasControllerInput::Create();
  // MapOf is called this late because it copies the door and realm handles and searches BigScene
  // for the spawners.
  HudBuild::Build(&terrain->main(), MapOf(layout, bigScene, *sc));
  GameObject* player = BuildPlayer(BuildCamera());
  // The player is already awake when this handle is set, because BuildPlayer activates it before
  // returning; code that runs while it wakes cannot count on sc->Player.
  sc->Player = Handle<GameObject>(player);
  BuildWorldSidePanels();
  RealmBuild::BuildWorldEvents(*terrain);
}

}  // namespace

void RegisterWorld() {
  // At start-up, so the menus can show a beast before any world exists.
  try {
    // An error in one registration skips those after it, so their order decides what is still
    // available after a bad content file.
    CreatureTemplates::Register();
    Portraits::Install();
    BossTemplates::Register();
    RegisterSkillTemplates();
  } catch (const ContentError& e) {
    Log::Error("templates: {}", e.what());
  }
  // Outside the try block, so scene 2 is registered even when a template failed. The world itself
  // is built when the callback runs, not here.
  SceneManager::Register(2, "World", [] { BuildWorld(); });
}

}  // namespace yishou
