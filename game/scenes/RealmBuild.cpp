/*
 * Fills four existing realm roots with portals, light, props and a boss, and sets up the main
 * world's dragon, warning banner and trap spawner. BuildRealms passes each layout entry's index to
 * BuildRealm, where it picks the scene handles, look, props and boss, so all those tables share
 * one order. The scene controller's handles and the terrain must be ready first. BuildWorldEvents
 * reads the events file, checks the route against the terrain, then builds the dragon as a tree of
 * joints whose handles go to its Dragon component. Missing realm parts are logged and skipped, but
 * a route too near the ground throws.
 */
#include "game/scenes/RealmBuild.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

#include <glm/gtc/matrix_transform.hpp>
#ifndef GLM_ENABLE_EXPERIMENTAL
#define GLM_ENABLE_EXPERIMENTAL
#endif
#include <glm/gtx/quaternion.hpp>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/assets/Content.h"
#include "engine/assets/JsonLimits.h"
#include "engine/assets/Resources.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/physics/Collider.h"
#include "engine/physics/LayerMask.h"
#include "engine/render/Lighting.h"
#include "engine/render/Renderer.h"
#include "engine/render/StaticBatch.h"
#include "engine/text/RichText.h"
#include "engine/terrain/Terrain.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/SpriteFactory.h"
#include "engine/ui/UiBuild.h"
#include "game/effects/MaterialModify.h"
#include "game/enemies/BossAI.h"
#include "game/enemies/EnemyAi.h"
#include "game/enemies/JuKun.h"
#include "game/scenes/BossTemplates.h"
#include "game/scenes/Templates.h"
#include "game/scenes/WorldLayout.h"
#include "game/world/BossDoor.h"
#include "game/world/ChallengePanel.h"
#include "game/world/Dragon.h"
#include "game/world/DragonFly.h"
#include "game/world/SceneCtrl.h"

namespace yishou {
namespace {

// ---------------------------------------------------------------------------
// [SECTION] Small builders

MaterialPtr Solid(glm::vec4 c, const char* shader = Shaders::Standard) {
  auto m = std::make_shared<Material>(shader);
  m->SetColor(c);
  return m;
}

MaterialPtr Glow(glm::vec4 c) {
  // The alpha of `c` is the glow's strength and needs Fade mode to show: 0.28 makes a portal's
  // faint column, and 0 makes a warning disc that starts invisible.
  auto m = Solid(c, Shaders::Unlit);
  MaterialModify::SetMaterialRenderingMode(*m, RenderingMode::Fade);
  return m;
}

GameObject* Piece(const std::string& name, GameObject* parent, MeshPtr mesh, MaterialPtr mat, glm::vec3 worldPos,
                  glm::vec3 euler = glm::vec3(0)) {
  GameObject* g = GameObject::Create(name, parent);
  // The position is in world coordinates although the piece already has a parent, so callers pass
  // ground points even for a piece on a piece, such as a cactus arm. The rotation, in contrast, is
  // relative to the parent.
  g->transform().SetPosition(worldPos);
  g->transform().SetLocalEulerAngles(euler);
  auto* r = g->AddComponent<MeshRenderer>();
  r->mesh = std::move(mesh);
  r->SetMaterial(std::move(mat));
  return g;
}

glm::vec3 Ground(const Terrain& t, glm::vec2 xz, float lift = 0) { return {xz.x, t.HeightAt(xz.x, xz.y) + lift, xz.y}; }

// Each realm's light: sky, ambient and sun colour while it shows, and back
// to the main world's when it hides. The sea's sky itself is the scene
// controller's second sky; there only the light changes.
class RealmSky : public Component {
 public:
  MaterialPtr sky;
  glm::vec4 ambient{0.42f, 0.45f, 0.52f, 1}, sun{1, 0.96f, 0.9f, 1};
  void OnEnable() override {
    // This saves whatever is in force at the moment of showing. One realm must therefore hide
    // before the next shows, or the second would save the first one's light as the light to return
    // to.
    savedSky_ = RenderSettings::skybox;
    savedAmbient_ = RenderSettings::ambientLight;
    if (sky) RenderSettings::skybox = sky;
    RenderSettings::ambientLight = ambient;
    if (Light* l = Light::main()) {
      savedSun_ = l->color;
      l->color = sun;
    }
  }
  void OnDisable() override {
    // The skybox goes back only while it is still this realm's own; a sky set by something else in
    // the meantime stays. With no `sky` of its own, a realm leaves the skybox alone both ways, but
    // its ambient and sun colours still change.
    if (sky && RenderSettings::skybox == sky) RenderSettings::skybox = savedSky_;
    RenderSettings::ambientLight = savedAmbient_;
    if (Light* l = Light::main()) l->color = savedSun_;
  }

 private:
  MaterialPtr savedSky_;
  glm::vec4 savedAmbient_{0.42f, 0.45f, 0.52f, 1}, savedSun_{1, 0.96f, 0.9f, 1};
};

// The sea boss is set up like a spawned beast, once its realm first shows.
class SeaBossBorn : public Component {
 public:
  Handle<EnemyAi> boss;
  void Start() override {
    if (EnemyAi* b = boss.Get()) b->InitData(b->transform().position());
  }
};

// ---------------------------------------------------------------------------
// [SECTION] Portals

void EnsurePortalAnimator() {
  // The controller is shared by name: once one portal has loaded it, later portals find it
  // registered. It has to be there before MakePortal calls SetController("portal").
  if (!AnimatorControllers::Get("portal")) AnimatorControllers::LoadFile((Content::Dir() / "anim" / "portal.json").string());
}

// A portal ring: a glowing floor disc, a column of light, two stone pillars,
// the teleport burst (hidden) and the trigger that asks for confirmation.
BossDoor* MakePortal(GameObject* door, glm::vec4 colour, GameObject* bornPoint) {
  EnsurePortalAnimator();
  glm::vec3 at = door->transform().position();
  Piece("Glow", door, Meshes::Disc(2.6f, 32), Glow({colour.r, colour.g, colour.b, 0.75f}), at + glm::vec3(0, 0.35f, 0));
  Piece("Column", door, Meshes::Cylinder(2.2f, 2.0f, 5, 20), Glow({colour.r, colour.g, colour.b, 0.28f}), at);
  // Each box is 6 m tall and centred 3 m up, so it stands on the portal's floor. The lintel,
  // centred at 6.2 m and 0.7 m thick, starts at 5.85 m and so overlaps the pillar tops without a
  // gap.
  for (float side : {-1.f, 1.f})
    Piece("Pillar", door, Meshes::Box({0.7f, 6, 0.7f}, {0.55f, 0.5f, 0.58f, 1}), Solid(glm::vec4(1)), at + glm::vec3(side * 2.9f, 3, 0));
  Piece("Lintel", door, Meshes::Box({6.6f, 0.7f, 0.9f}, {0.5f, 0.45f, 0.52f, 1}), Solid(glm::vec4(1)), at + glm::vec3(0, 6.2f, 0));
  GameObject* effect = Piece("Effect", door, Meshes::Cylinder(3, 0.4f, 9, 20), Glow({1, 1, 1, 0.6f}), at);
  effect->SetActive(false);
  auto* box = door->AddComponent<BoxCollider>();
  box->isTrigger = true;
  // The trigger reaches 2 m to each side and, centred 2 m up, from the floor to 4 m. The pillars'
  // inner faces are at 2.9 - 0.35 = 2.55 m, so it fits between them.
  box->size = {4, 4, 4};
  box->center = {0, 2, 0};
  auto* anim = door->AddComponent<Animator>();
  anim->SetController("portal");
  auto* bd = door->AddComponent<BossDoor>();
  bd->animator = Handle<Animator>(anim);
  bd->Effect = Handle<GameObject>(effect);
  bd->BornPoint = Handle<GameObject>(bornPoint);
  return bd;
}

// ---------------------------------------------------------------------------
// [SECTION] Realm props and light

struct RealmLook {
  glm::vec4 portal;
  glm::vec4 skyTop, skyHorizon, skyGround;
  glm::vec4 ambient, sun;
  // When false, BuildRealm makes no sky material and the three sky colours above go unread.
  bool ownSky = true;
};

// Indexed by realm id in the order desert, forest, volcano, sea, the same order as the handle
// tables and the props switch in BuildRealm. The sea's black sky colours are just fillers, since
// its last value turns the own sky off.
const RealmLook kLooks[4] = {
    {{1, 0.75f, 0.25f, 1}, {0.55f, 0.45f, 0.35f, 1}, {0.98f, 0.78f, 0.45f, 1}, {0.6f, 0.45f, 0.3f, 1},
     {0.62f, 0.52f, 0.42f, 1}, {1, 0.88f, 0.65f, 1}},
    {{0.35f, 1, 0.45f, 1}, {0.12f, 0.3f, 0.22f, 1}, {0.5f, 0.72f, 0.55f, 1}, {0.15f, 0.25f, 0.15f, 1},
     {0.32f, 0.45f, 0.36f, 1}, {0.85f, 1, 0.8f, 1}},
    {{1, 0.3f, 0.1f, 1}, {0.18f, 0.04f, 0.04f, 1}, {0.75f, 0.25f, 0.1f, 1}, {0.2f, 0.05f, 0.03f, 1},
     {0.5f, 0.28f, 0.22f, 1}, {1, 0.6f, 0.4f, 1}},
    {{0.3f, 0.75f, 1, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0.36f, 0.48f, 0.58f, 1}, {0.8f, 0.92f, 1, 1}, false},
};

void DesertProps(GameObject* root, const Terrain& t, glm::vec2 c) {
  auto cactus = Solid({0.3f, 0.55f, 0.25f, 1});
  auto bone = Solid({0.93f, 0.9f, 0.82f, 1});
  auto stone = Solid({0.78f, 0.55f, 0.35f, 1});
  for (int i = 0; i < 10; ++i) {
    // The cacti stand 36° apart, and the radius cycles through 26, 32 and 38 m so that the ring
    // looks scattered: i = 0 is at 10° and 26 m, i = 1 at 46° and 32 m. Nothing is random, so the
    // place looks the same in each run.
    float a = glm::radians(36.f * float(i) + 10), r = 26 + 6 * float(i % 3);
    glm::vec2 p = c + r * glm::vec2(std::cos(a), std::sin(a));
    GameObject* g = Piece("Cactus", root, Meshes::Cylinder(0.45f, 0.4f, 3.5f, 8), cactus, Ground(t, p));
    Piece("Arm", g, Meshes::Cylinder(0.3f, 0.25f, 1.6f, 8), cactus, Ground(t, p) + glm::vec3(0.5f, 1.6f, 0), {0, 0, -40});
  }
  for (int i = 0; i < 6; ++i) {
    glm::vec2 p = c + glm::vec2(-22 + 9 * float(i), -8 + 13 * float(i % 2));
    Piece("Rib", root, Meshes::Cylinder(0.18f, 0.1f, 3, 6), bone, Ground(t, p), {0, 30.f * float(i), 35});
  }
  Piece("Skull", root, Meshes::Sphere(1.6f, 10, 8), bone, Ground(t, c + glm::vec2(18, 22), 0.8f));
  // The 12 m pillars are centred 5 m above the ground, which sinks their feet 1 m and hides gaps
  // on a slope. On level ground they end at 11 m, and the top piece, from 10.5 to 13.5 m, covers
  // the joint.
  for (float s : {-1.f, 1.f})
    Piece("Arch", root, Meshes::Box({3, 12, 3}), stone, Ground(t, c + glm::vec2(s * 7, 40), 5));
  Piece("ArchTop", root, Meshes::Box({18, 3, 3.4f}), stone, Ground(t, c + glm::vec2(0, 40), 12));
}

void ForestProps(GameObject* root, const Terrain& t, glm::vec2 c) {
  auto stem = Solid({0.92f, 0.88f, 0.78f, 1});
  auto cap = Solid({0.85f, 0.18f, 0.15f, 1});
  auto moss = Solid({0.25f, 0.45f, 0.2f, 1});
  for (int i = 0; i < 8; ++i) {
    float a = glm::radians(45.f * float(i) + 20), r = 30;
    glm::vec2 p = c + r * glm::vec2(std::cos(a), std::sin(a));
    // Stem heights cycle through 3, 4.5 and 6 m. The cap is set 0.2 m below the stem's top so that
    // the two overlap.
    float h = 3 + float(i % 3) * 1.5f;
    Piece("Stem", root, Meshes::Cylinder(0.5f, 0.4f, h, 8), stem, Ground(t, p));
    Piece("Cap", root, Meshes::Cylinder(2.4f, 0.3f, 1.4f, 12), cap, Ground(t, p, h - 0.2f));
  }
  for (int i = 0; i < 12; ++i) {
    glm::vec2 p = c + glm::vec2(-25 + 4.5f * float(i), (i % 2 ? 14.f : -14.f) + float(i % 3));
    Piece("Mossy", root, Meshes::Sphere(1.1f + 0.3f * float(i % 3), 8, 6), moss, Ground(t, p, 0.2f));
  }
  for (int i = 0; i < 14; ++i) {  // fireflies over the clearing
    glm::vec2 p = c + glm::vec2(-20 + 3 * float(i), 10 * std::sin(float(i)));
    Piece("Firefly", root, Meshes::Sphere(0.12f, 6, 4), Glow({0.9f, 1, 0.4f, 0.9f}), Ground(t, p, 2 + float(i % 4)));
  }
}

void VolcanoProps(GameObject* root, const Terrain& t, glm::vec2 c) {
  auto obsidian = Solid({0.12f, 0.1f, 0.12f, 1});
  for (int i = 0; i < 7; ++i) {
    // Seven steps of 51° make 357°, almost a full ring, while the radius cycles through 18, 25 and
    // 32 m.
    float a = glm::radians(51.f * float(i)), r = 18 + 7 * float(i % 3);
    glm::vec2 p = c + r * glm::vec2(std::cos(a), std::sin(a));
    Piece("Lava", root, Meshes::Disc(3 + float(i % 2), 24), Glow({1, 0.42f, 0.05f, 0.95f}), Ground(t, p, 0.15f));
    // The core lies 0.05 m above the pool it sits in, and the pool 0.15 m above the ground; at one
    // height the flat discs would flicker through each other.
    Piece("LavaCore", root, Meshes::Disc(1.6f, 16), Glow({1, 0.85f, 0.3f, 0.95f}), Ground(t, p, 0.2f));
  }
  for (int i = 0; i < 12; ++i) {
    float a = glm::radians(30.f * float(i) + 12), r = 33;
    glm::vec2 p = c + r * glm::vec2(std::cos(a), std::sin(a));
    Piece("Spike", root, Meshes::Cylinder(1.2f, 0, 5 + float(i % 4) * 1.5f, 6), obsidian, Ground(t, p), {0, 0, float(i % 3) * 6 - 6});
  }
  // The volcano is the ground's own (a crater in the arena's recipe); its
  // lava and smoke sit in the bowl the area "volcanoLava" marks.
  if (const TerrainArea* lava = t.FindArea("volcanoLava")) {
    const glm::vec3 floor = Ground(t, lava->center, 0.3f);
    // The height is sampled 2 m beyond the lava's edge, so the plume starts level with the
    // crater's rim and not down at the lava. An arena without the area gets neither lava nor
    // smoke.
    const float rim = t.HeightAt(lava->center.x, lava->center.y + lava->radius + 2);
    Piece("Crater", root, Meshes::Disc(lava->radius, 20), Glow({1, 0.5f, 0.1f, 1}), floor);
    Piece("Plume", root, Meshes::Cylinder(4, 9, 18, 12), Glow({0.25f, 0.2f, 0.2f, 0.35f}), glm::vec3(floor.x, rim, floor.z));
  }
}

void SeaProps(GameObject* root, const Terrain& t, glm::vec2 c) {
  for (int i = 0; i < 10; ++i) {
    float a = glm::radians(36.f * float(i) + 5), r = 24 + 3 * float(i % 2);
    glm::vec2 p = c + r * glm::vec2(std::cos(a), std::sin(a));
    glm::vec4 coral = i % 2 ? glm::vec4(1, 0.45f, 0.55f, 1) : glm::vec4(1, 0.65f, 0.3f, 1);
    Piece("Coral", root, Meshes::Cylinder(0.6f, 0, 2.5f + float(i % 3), 6), Solid(coral), Ground(t, p));
  }
  for (int i = 0; i < 6; ++i) {
    float a = glm::radians(60.f * float(i) + 30), r = 44;
    glm::vec2 p = c + r * glm::vec2(std::cos(a), std::sin(a));
    // The stacks stand at a fixed height, from -4 to 10 m, and do not follow the terrain as the
    // coral does.
    Piece("SeaStack", root, Meshes::Cylinder(3, 2, 14, 8, {0.45f, 0.5f, 0.55f, 1}), Solid(glm::vec4(1)), glm::vec3(p.x, -4, p.y));
  }
  Piece("Moon", root, Meshes::Sphere(9, 16, 12), Glow({1, 0.97f, 0.85f, 0.9f}), glm::vec3(c.x + 60, 70, c.y + 120));
}

// ---------------------------------------------------------------------------
// [SECTION] The sea boss's water effects

constexpr float kWaveRadius = 4.5f;  // the sea boss's wave and its warning disc

// T must have the members SkillArea, Skill, meshRenderer and boxCollider, which are filled at the
// end. The result is a hidden root with two children: the warning disc, left switched on under it,
// and the effect, switched off separately.
template <class T> T* WaterVolume(const char* name, GameObject* parent, glm::vec3 size, float warnRadius, MeshPtr effect,
                                  glm::vec4 effectColour) {
  GameObject* g = GameObject::Create(name, parent);
  // Switching the root off before it gets its components means that nothing shows until someone
  // activates it, by which time the handles below are filled.
  g->SetActive(false);
  auto* box = g->AddComponent<BoxCollider>();
  box->isTrigger = true;
  box->size = size;
  // Raising the centre by half the height puts the bottom of the box on the root's own level: a 6
  // m roll spans 0 to 6 m.
  box->center = {0, size.y / 2, 0};
  GameObject* area = GameObject::Create("SkillArea", g);
  area->transform().SetLocalPosition({0, 0.25f, 0});
  auto* r = area->AddComponent<MeshRenderer>();
  r->mesh = Meshes::Disc(warnRadius, 32);
  // Alpha 0 keeps the disc unseen even once the root is active, until the alpha is raised.
  r->SetMaterial(Glow({1, 0.2f, 0.15f, 0}));
  GameObject* skill = GameObject::Create("Skill", g);
  auto* sr = skill->AddComponent<MeshRenderer>();
  sr->mesh = std::move(effect);
  sr->SetMaterial(Glow(effectColour));
  skill->SetActive(false);
  T* v = g->AddComponent<T>();
  v->SkillArea = Handle<GameObject>(area);
  v->Skill = Handle<GameObject>(skill);
  // This is the warning disc's renderer; the effect's own is reached through Skill.
  v->meshRenderer = Handle<MeshRenderer>(r);
  v->boxCollider = Handle<BoxCollider>(box);
  return v;
}

// Builds the sea boss's driver and its three effects as children of the realm, so they hide along
// with it. The driver itself is given the boss and the sound clips here, but no handle to the
// effects.
void BuildSeaSkills(GameObject* realm, EnemyAi* boss) {
  GameObject* driverGo = GameObject::Create("JuKun", realm);
  auto* driver = driverGo->AddComponent<JuKun>();
  driver->bossAI = Handle<EnemyAi>(boss);
  // The order of this list is the clip's index in audioClips: kun_entrance is 0 and kun_shield is
  // 6. Put new clips at the end, so that the existing indices keep their meaning.
  for (const char* clip : {"kun_entrance", "kun_cast", "kun_roll_end", "kun_splash", "kun_tornado", "kun_wave", "kun_shield"})
    driver->audioClips.push_back(BossTemplates::Clip(clip));

  auto* roll = GameObject::Create("BigWaterRoll", realm)->AddComponent<BigWaterRoll>();
  for (int i = 0; i < 6; ++i) {
    auto* w = WaterVolume<WaterRoll>("WaterRoll", roll->gameObject(), {2.4f, 6, 2.4f}, 1.8f,
                                     Meshes::Cylinder(0.5f, 2.2f, 7, 12), {0.75f, 0.9f, 1, 0.55f});
    float a = glm::radians(60.f * float(i));
    // The six rolls get spots on a circle of 9 m, 60° apart: roll 0 has (9, 0, 0) and roll 1 about
    // (4.5, 0, 7.8). The spot is stored in `pos`; the object itself is not moved here.
    w->pos = 9.f * glm::vec3(std::cos(a), 0, std::sin(a));
    auto* src = w->gameObject()->AddComponent<AudioSource>();
    src->SetClip(BossTemplates::Clip("water_roll_loop"));
    src->SetLoop(true);
    // The looping sound stays disabled until the roll is used, or all six would be ready to play
    // together.
    src->SetEnabled(false);
    w->audioSource = Handle<AudioSource>(src);
    roll->waterRolls.emplace_back(w);
  }
  auto* impact = GameObject::Create("BigWaterImpact", realm)->AddComponent<BigWaterImpact>();
  // The box's 9 m sides equal the diameter of the warning disc, twice kWaveRadius. They are
  // written out as numbers, so a change of the constant needs a change here too.
  impact->waterImpact = Handle<WaterImpact>(WaterVolume<WaterImpact>("WaterImpact", impact->gameObject(), {9, 4, 9}, kWaveRadius,
                                                                     Meshes::Cylinder(kWaveRadius, 2.5f, 4, 20), {0.6f, 0.85f, 1, 0.6f}));
  impact->waterImpact->warnRadius = kWaveRadius;  // the wave hurts what its disc shows
  GameObject* coverGo = GameObject::Create("DefenseCover", realm);
  auto* sphere = coverGo->AddComponent<SphereCollider>();
  sphere->isTrigger = true;
  sphere->radius = 3;
  sphere->center = {0, 1, 0};
  auto* cover = coverGo->AddComponent<DefenseCover>();
  GameObject* dome = GameObject::Create("DefCover", coverGo);
  // Flattening the dome brings its height from 3.2 to 2.4 m while it keeps its 3.2 m reach to the
  // sides, a little wider than the 3 m trigger.
  dome->transform().SetLocalScale({1, 0.75f, 1});
  auto* dr = dome->AddComponent<MeshRenderer>();
  dr->mesh = Meshes::Sphere(3.2f, 16, 10);
  dr->SetMaterial(Glow({0.45f, 0.85f, 1, 0.35f}));
  dome->SetActive(false);
  cover->defCover = Handle<GameObject>(dome);
  coverGo->transform().SetPosition(realm->transform().position() + glm::vec3(0, -50, 0));  // out of reach until called
}

// ---------------------------------------------------------------------------
// [SECTION] One realm

GameObject* BuildBoss(int kind, GameObject* realm, glm::vec3 at) {
  // The realm id doubles as the EnemyType value, so types 0 to 3 must follow the realm order. If
  // the prefab does not load, the result is null and BuildRealm goes on without a boss.
  auto prefab = Resources::Load("Enemy/" + std::string(NameOf(EnemyType(kind))));
  GameObject* boss = prefab ? Instantiate(prefab, realm) : nullptr;
  if (!boss) return nullptr;
  boss->transform().SetPosition(at);
  boss->transform().SetRotation(LookRotation({0, 0, -1}));  // facing the arrival point
  return boss;
}

void BuildRealm(SceneCtrl& sc, GameObject* bigScene, const Terrain& t, const RealmLayout& r, int id) {
  Handle<GameObject>* realms[] = {&sc.DesertScene, &sc.ForestScene, &sc.VolcanoScene, &sc.SeaScene};
  Handle<GameObject>* doors[] = {&sc.DesertSceneDoor, &sc.ForestSceneDoor, &sc.VolcanoSceneDoor, &sc.SeaSceneDoor};
  Handle<GameObject>* starts[] = {&sc.DesertStartPos, &sc.ForestStartPos, &sc.VolcanoStartPos, &sc.SeaStartPos};
  // These three tables are read without a range check; `id` must be 0 to 3, which BuildRealms sees
  // to by stopping at four.
  GameObject* realm = realms[id]->Get();
  GameObject* door = doors[id]->Get();
  GameObject* start = starts[id]->Get();
  const HeightField* f = t.Field(r.field);
  // The arena is looked up by the field name from the layout, and its centre places everything
  // inside the realm. If it or one of the scene objects is missing, the realm is logged and left
  // empty, and the others are still built.
  if (!realm || !door || !start || !f) {
    Log::Error("world: realm \"{}\" lacks its root, portal, start point or arena; left empty", r.name);
    return;
  }
  const RealmLook& look = kLooks[id];
  glm::vec2 c = f->center();
  // Drops the last five letters, so a realm named "DesertScene" gets the return point
  // "DesertReturnPos".
  std::string base = r.name.substr(0, r.name.size() - 5);

  // The main-world portal leads to the start point; the exit leads back to a
  // spot beside that portal, clear of its trigger.
  MakePortal(door, look.portal, start);
  glm::vec3 doorAt = door->transform().position();
  // The direction from the portal to the world's origin, so that a returning player faces inwards:
  // a portal at x 30, z -40 gives about (-0.6, 0.8). The tiny offset keeps a portal standing
  // exactly at the origin from normalising a zero vector.
  glm::vec2 toCentre = glm::normalize(glm::vec2(-doorAt.x, -doorAt.z) + glm::vec2(1e-3f));
  // The return point belongs to the main world, so it hangs under bigScene and not under the
  // realm. It must be made before the exit portal, which takes it as its BornPoint.
  GameObject* back = GameObject::Create(base + "ReturnPos", bigScene);
  back->transform().SetPosition(Ground(t, RealmReturnSpot({doorAt.x, doorAt.z}), 0.1f));
  back->transform().SetRotation(LookRotation({toCentre.x, 0, toCentre.y}));
  // The player arrives facing +z, and BuildBoss turns the boss to -z, so the two look towards each
  // other.
  start->transform().SetRotation(LookRotation({0, 0, 1}));

  GameObject* exit = GameObject::Create(BossDoor::kRealmExit, realm);
  exit->transform().SetPosition(Ground(t, c + kRealmExitAt));
  MakePortal(exit, {0.8f, 0.6f, 1, 1}, back);

  auto* sky = realm->AddComponent<RealmSky>();
  if (look.ownSky) sky->sky = MakeSkyMaterial(look.skyTop, look.skyHorizon, look.skyGround);
  sky->ambient = look.ambient;
  sky->sun = look.sun;

  GameObject* props = GameObject::Create("Props", realm);
  switch (id) {
    case 0: DesertProps(props, t, c); break;
    case 1: ForestProps(props, t, c); break;
    case 2: VolcanoProps(props, t, c); break;
    default: SeaProps(props, t, c); break;
  }
  // Combining has to come after the props function, since it works on the pieces already under
  // `props`. A prop that should move later must not be put under this object.
  StaticBatching::Combine(props);  // the props never move: a draw or two for the lot

  glm::vec3 bossAt = Ground(t, c + kRealmBossAt);
  GameObject* boss = BuildBoss(id, realm, bossAt);
  // The boss comes last, so a realm whose boss cannot be made still has both portals, its light
  // and its props.
  if (!boss) return;
  // The component on the prefab decides the setup, not the realm id. A boss with BossAI gets the
  // exit portal as its OutDoor; one with a plain EnemyAi gets the sea boss's delayed start and
  // water effects.
  if (BossAI* brain = boss->GetComponent<BossAI>()) {
    brain->OutDoor = Handle<GameObject>(exit);
  } else if (EnemyAi* sea = boss->GetComponent<EnemyAi>()) {
    sea->scales = {1.0f};
    realm->AddComponent<SeaBossBorn>()->boss = Handle<EnemyAi>(sea);
    BuildSeaSkills(realm, sea);
  }
}

// ---------------------------------------------------------------------------
// [SECTION] The dragon and the drops

constexpr const char* kEventsFile = "world/events.json";

}  // namespace

WorldEvents RealmBuild::ReadEvents(const nlohmann::json& j) {
  WorldEvents out;
  // A missing section falls back to this empty object, so each later lookup finds no key and the
  // defaults in WorldEvents stand. It is a named local because `d` may refer to it until the
  // function ends.
  const nlohmann::json none = nlohmann::json::object();
  const Fields events(j, kEventsFile, "");
  const nlohmann::json& d = events.Has("dragon") ? events.Object("dragon") : none;
  const Fields dragon(d, kEventsFile, "dragon");
  out.dragon = d;
  const nlohmann::json noRoute = nlohmann::json::array();
  const nlohmann::json& route = dragon.Has("route") ? dragon.Array("route") : noRoute;
  for (size_t n = 0; n < route.size(); ++n) {
    const nlohmann::json& p = route[n];
    glm::vec3 at{};
    // The loop does not run at all for a point of the wrong shape, and the test after it reports
    // that case. A point such as [10, "a", 5] gets past the shape test but fails here at its
    // second number.
    for (int i = 0; i < 3 && p.is_array() && p.size() == 3; ++i)
      if (auto f = JsonFiniteFloat(p[size_t(i)])) at[i] = *f;
      else dragon.Fail(("route[" + std::to_string(n) + "]").c_str(), "expected [x, y, z] of finite numbers");
    if (!p.is_array() || p.size() != 3)
      dragon.Fail(("route[" + std::to_string(n) + "]").c_str(), "expected [x, y, z] of finite numbers");
    out.route.push_back(at);
  }
  const Fields tr(events.Has("traps") ? events.Object("traps") : none, kEventsFile, "traps");
  // Each current value is passed as its own fallback, so a key left out keeps the default from
  // WorldEvents.
  out.RangX = tr.Float("RangX", out.RangX);
  out.RangY = tr.Float("RangY", out.RangY);
  out.RangZ = tr.Float("RangZ", out.RangZ);
  out.rate = tr.Float("rate", out.rate);
  out.count = tr.Float("count", out.count);
  return out;
}

namespace {

// ---------------------------------------------------------------------------
// [SECTION] The world dragon

// The sky dragon's proportions and colours (events.json "dragon"."model"):
// lengths in metres before "scale", the model facing +z.
struct SkyDragonLook {
  float scale = 3;
  float bodyLength = 2.2f, bodyWidth = 0.8f, bodyHeight = 0.7f;
  int neckSegments = 4;
  float neckLength = 0.45f, headSize = 0.55f;
  int tailSegments = 8;
  float tailLength = 0.5f;
  float wingReach = 3.6f, wingChord = 1.5f;
  glm::vec4 primary{0.55f, 0.09f, 0.07f, 1}, belly{0.9f, 0.55f, 0.2f, 1}, membrane{0.72f, 0.22f, 0.1f, 1},
      horn{0.15f, 0.08f, 0.07f, 1}, glow{1, 0.7f, 0.2f, 1};
};

// Unlike a bad route point, a bad value here does not stop the start: it is logged and the
// built-in default stays. Missing keys keep their defaults without a message.
SkyDragonLook ReadDragonLook(const nlohmann::json& m) {
  SkyDragonLook l;
  if (!m.is_object()) return l;
  // Reads one number from a named group, or from the model itself when `group` is null, and writes
  // it only if it lies in [lo, hi]. A neck of 9 segments is outside [1, 8], so it is logged and
  // the default 4 is kept.
  auto num = [&m](const char* group, const char* key, float& out, float lo, float hi) {
    const nlohmann::json* g = group ? (m.contains(group) ? &m[group] : nullptr) : &m;
    if (!g || !g->is_object() || !g->contains(key)) return;
    const nlohmann::json& v = (*g)[key];
    if (v.is_number() && v.get<float>() >= lo && v.get<float>() <= hi) out = v.get<float>();
    else Log::Error("world/events.json: dragon.model.{}{}{}: expected a number in [{}, {}]; kept {}", group ? group : "",
                    group ? "." : "", key, lo, hi, out);
  };
  // The counts pass through floats because `num` writes floats, and are cut back to whole numbers
  // afterwards: 4.7 becomes 4. The lower bound of 1 matters, as BuildDragon divides by both
  // counts.
  float neck = float(l.neckSegments), tail = float(l.tailSegments);
  num(nullptr, "scale", l.scale, 0.1f, 20);
  num("body", "length", l.bodyLength, 0.2f, 10);
  num("body", "width", l.bodyWidth, 0.1f, 5);
  num("body", "height", l.bodyHeight, 0.1f, 5);
  num("neck", "segments", neck, 1, 8);
  num("neck", "length", l.neckLength, 0.05f, 3);
  num("head", "size", l.headSize, 0.1f, 3);
  num("tail", "segments", tail, 1, 12);
  num("tail", "length", l.tailLength, 0.05f, 3);
  num("wings", "reach", l.wingReach, 0.2f, 12);
  num("wings", "chord", l.wingChord, 0.1f, 6);
  l.neckSegments = int(neck);
  l.tailSegments = int(tail);
  const nlohmann::json colors = m.value("colors", nlohmann::json::object());
  const std::pair<const char*, glm::vec4*> named[] = {
      {"primary", &l.primary}, {"belly", &l.belly}, {"membrane", &l.membrane}, {"horn", &l.horn}, {"glow", &l.glow}};
  for (auto [key, out] : named) {
    if (!colors.is_object() || !colors.contains(key)) continue;
    glm::vec4 c;
    if (colors[key].is_string() && ParseHexColor(colors[key].get<std::string>(), c)) *out = c;
    else Log::Error("world/events.json: dragon.model.colors.{}: expected \"#rrggbb\"; kept the default", key);
  }
  return l;
}

// One joint's geometry, appended from small primitives.
struct Shape {
  Mesh mesh;
  // The ball has a diameter of 1 and the cube a side of 1, so the `size` passed to Ellipsoid and
  // Block is the full extent in metres. Both are built once and shared by every joint.
  static const MeshPtr& Ball() { static MeshPtr b = Meshes::Sphere(0.5f, 10, 7); return b; }
  static const MeshPtr& Cube() { static MeshPtr b = Meshes::Box(glm::vec3(1)); return b; }
  void Ellipsoid(glm::vec3 c, glm::vec3 size, glm::vec4 col) {
    mesh.Append(*Ball(), glm::scale(glm::translate(glm::mat4(1), c), size), col);
  }
  void Block(glm::vec3 c, glm::vec3 size, glm::vec4 col) {
    mesh.Append(*Cube(), glm::scale(glm::translate(glm::mat4(1), c), size), col);
  }
  // A tapered limb from a to b (radius 0 at b makes a horn or a claw).
  void Bone(glm::vec3 a, glm::vec3 b, float r0, float r1, glm::vec4 col, int segs = 6) {
    const glm::vec3 d = b - a;
    const float len = glm::length(d);
    // Two points this close give no usable direction, and the division by `len` below would blow
    // up, so the limb is left out.
    if (len < 1e-4f) return;
    glm::quat q = glm::rotation(glm::vec3(0, 1, 0), d / len);
    // A limb within about 0.8° of straight down is nearly opposite to the cylinder's own axis,
    // where the shortest turn has no settled axis. A half turn about z replaces it.
    if (glm::dot(d / len, glm::vec3(0, 1, 0)) < -0.9999f) q = glm::angleAxis(glm::pi<float>(), glm::vec3(0, 0, 1));
    mesh.Append(*Meshes::Cylinder(r0, r1, len, segs), glm::translate(glm::mat4(1), a) * glm::mat4_cast(q), col);
  }
  // A skin stretched from `hub` to each neighbour pair of `rim`, seen from
  // both sides (each side its own corners, so each keeps its own normal).
  void Membrane(glm::vec3 hub, const std::vector<glm::vec3>& rim, glm::vec4 col) {
    Mesh skin;
    for (size_t i = 0; i + 1 < rim.size(); ++i)
      for (int side = 0; side < 2; ++side) {
        // Corners are not shared between triangles, so the recalculated normals of the two sides
        // do not cancel out. A rim of 7 points gives 6 pairs, 12 triangles and 36 corners; a rim
        // of fewer than two points gives nothing.
        const uint32_t base = uint32_t(skin.positions.size());
        skin.positions.insert(skin.positions.end(), {hub, side ? rim[i + 1] : rim[i], side ? rim[i] : rim[i + 1]});
        skin.indices.insert(skin.indices.end(), {base, base + 1, base + 2});
      }
    skin.colors.assign(skin.positions.size(), col);
    skin.RecalculateNormals();
    mesh.Append(skin);
  }
};

// Makes one movable part of the dragon, with `at` in the parent's space. The shape's mesh is moved
// out, so a Shape serves one joint; an empty shape gives a joint without a renderer.
GameObject* Joint(const std::string& name, GameObject* parent, glm::vec3 at, Shape& shape, const MaterialPtr& mat) {
  GameObject* g = GameObject::Create(name, parent);
  g->transform().SetLocalPosition(at);
  if (!shape.mesh.positions.empty()) {
    auto mesh = std::make_shared<Mesh>(std::move(shape.mesh));
    mesh->name = "SkyDragon/" + name;
    mesh->Finish();
    auto* r = g->AddComponent<MeshRenderer>();
    r->mesh = std::move(mesh);
    r->SetMaterial(mat);
  }
  return g;
}

// The glowing bits of a joint (eyes, the fire in the mouth, the wing veins)
// ride on a child drawn without light, so they read against a dark sky.
void GlowOn(GameObject* joint, Shape& shape, const MaterialPtr& mat) {
  if (!shape.mesh.positions.empty()) Joint("Glow", joint, glm::vec3(0), shape, mat);
}

// A dragon to be seen from far below: a long body with a spined back and
// tucked legs, a rising neck, a horned head with a jaw, bat wings of two
// joints with glowing veins, and a long tail ending in a spade.
GameObject* BuildDragon(const nlohmann::json& d) {
  // Relies on `d` being an object, as ReadEvents provides even when the file has no dragon
  // section.
  const SkyDragonLook l = ReadDragonLook(d.value("model", nlohmann::json::object()));
  const float L = l.bodyLength, W = l.bodyWidth, H = l.bodyHeight, hs = l.headSize;
  auto lit = std::make_shared<Material>(Shaders::Standard);
  lit->name = "SkyDragon";
  auto glow = Solid(glm::vec4(1), Shaders::Unlit);
  glow->name = "SkyDragonGlow";

  GameObject* root = GameObject::Create("Dragon");
  // The whole tree is built in unscaled metres and enlarged here once, so the numbers below must
  // not be multiplied by the scale again.
  root->transform().SetLocalScale(glm::vec3(l.scale));
  auto* pose = root->AddComponent<Dragon>();

  Shape body;
  body.Ellipsoid({0, 0, 0}, {W, H, L}, l.primary);
  // The belly is a smaller ellipsoid set lower, mostly inside the body. Its underside is at -0.2H
  // - 0.31H = -0.51H against the body's -0.5H, so it shows just along the bottom.
  body.Ellipsoid({0, -H * 0.2f, 0.02f}, {W * 0.78f, H * 0.62f, L * 0.86f}, l.belly);
  for (int i = 0; i < 6; ++i) {
    const float z = L * (0.38f - 0.15f * float(i));
    body.Bone({0, H * 0.4f, z}, {0, H * 0.4f + 0.16f + 0.05f * float(i % 2), z - 0.12f}, 0.07f, 0, l.horn, 4);
  }
  for (float s : {-1.f, 1.f}) {  // legs drawn up under the body in flight
    body.Bone({s * W * 0.32f, -H * 0.25f, L * 0.28f}, {s * W * 0.4f, -H * 0.75f, L * 0.12f}, 0.09f, 0.06f, l.primary);
    body.Bone({s * W * 0.4f, -H * 0.75f, L * 0.12f}, {s * W * 0.4f, -H * 0.85f, L * 0.28f}, 0.05f, 0, l.horn, 4);
    body.Bone({s * W * 0.3f, -H * 0.25f, -L * 0.3f}, {s * W * 0.34f, -H * 0.5f, -L * 0.62f}, 0.12f, 0.07f, l.primary);
    body.Bone({s * W * 0.34f, -H * 0.5f, -L * 0.62f}, {s * W * 0.34f, -H * 0.55f, -L * 0.8f}, 0.06f, 0, l.horn, 4);
  }
  GameObject* torso = Joint("Body", root, {0, 0, 0}, body, lit);

  // The neck rises ahead of the shoulders, each joint carrying the next.
  GameObject* up = torso;
  // `at` is where the next joint sits in the space of `up`: first the shoulders, then the end of
  // the previous segment. After the loop the two mark where the head goes.
  glm::vec3 at{0, H * 0.12f, L * 0.44f};
  const glm::vec3 rise = glm::normalize(glm::vec3(0, 0.4f, 1));
  for (int i = 0; i < l.neckSegments; ++i) {
    const float a = float(i) / float(l.neckSegments), b = float(i + 1) / float(l.neckSegments);
    Shape seg;
    // Each bone is 15% longer than the step to the next joint, so bending the neck opens no gap.
    // Radii continue from joint to joint: with four segments the first runs from 0.34W to 0.31W,
    // and the second starts at 0.31W.
    seg.Bone({0, 0, 0}, rise * (l.neckLength * 1.15f), W * glm::mix(0.34f, 0.22f, a), W * glm::mix(0.34f, 0.22f, b), l.primary, 7);
    seg.Ellipsoid({0, -0.03f, l.neckLength * 0.5f}, {W * 0.4f, W * 0.3f, l.neckLength}, l.belly);
    seg.Bone(rise * (l.neckLength * 0.5f) + glm::vec3(0, W * 0.24f, 0), rise * (l.neckLength * 0.5f) + glm::vec3(0, W * 0.24f + 0.12f, -0.1f),
             0.05f, 0, l.horn, 4);
    up = Joint("Neck" + std::to_string(i), up, at, seg, lit);
    pose->neck.emplace_back(up);
    at = rise * l.neckLength;
  }

  Shape head;
  head.Ellipsoid({0, 0, hs * 0.35f}, {hs * 0.8f, hs * 0.66f, hs}, l.primary);
  head.Block({0, -hs * 0.02f, hs * 1.0f}, {hs * 0.5f, hs * 0.3f, hs * 0.85f}, l.primary);
  for (float s : {-1.f, 1.f}) {
    head.Bone({s * hs * 0.22f, hs * 0.25f, hs * 0.2f}, glm::vec3(s * hs * 0.45f, hs * 0.75f, -hs * 0.95f), hs * 0.1f, 0, l.horn, 5);
    head.Bone({s * hs * 0.34f, 0, hs * 0.05f}, glm::vec3(s * hs * 0.6f, -hs * 0.05f, -hs * 0.4f), hs * 0.06f, 0, l.horn, 4);
  }
  GameObject* skull = Joint("Head", up, at, head, lit);
  Shape eyes;
  for (float s : {-1.f, 1.f}) eyes.Ellipsoid({s * hs * 0.3f, hs * 0.13f, hs * 0.72f}, glm::vec3(hs * 0.17f), l.glow);
  GlowOn(skull, eyes, glow);
  Shape jawShape;
  jawShape.Block({0, -hs * 0.06f, hs * 0.5f}, {hs * 0.44f, hs * 0.14f, hs * 0.95f}, l.belly);
  // The joint's origin is the hinge, and the jaw's block lies almost wholly in front of it, so
  // turning the joint opens the mouth. The fire hangs on the jaw and swings with it.
  GameObject* jaw = Joint("Jaw", skull, {0, -hs * 0.2f, hs * 0.45f}, jawShape, lit);
  Shape fire;
  fire.Ellipsoid({0, hs * 0.04f, hs * 0.45f}, {hs * 0.3f, hs * 0.14f, hs * 0.7f}, l.glow);
  GlowOn(jaw, fire, glow);
  pose->jaw = Handle<GameObject>(jaw);

  // The tail: a chain of tapering joints, the last with its spade.
  up = torso;
  // The chain starts again from the body, this time at its rear end; without the reset of `up` the
  // tail would grow out of the neck.
  at = {0, 0, -L * 0.44f};
  for (int i = 0; i < l.tailSegments; ++i) {
    const float a = float(i) / float(l.tailSegments), b = float(i + 1) / float(l.tailSegments);
    Shape seg;
    seg.Bone({0, 0, 0}, {0, -0.02f, -l.tailLength * 1.1f}, W * glm::mix(0.3f, 0.05f, a), W * glm::mix(0.3f, 0.05f, b), l.primary);
    // Every other joint carries a spine, and its foot sinks with `a` so that it stays on the
    // thinning tail.
    if (i % 2 == 0) seg.Bone({0, W * 0.25f * (1 - a), -l.tailLength * 0.5f}, {0, W * 0.25f * (1 - a) + 0.1f, -l.tailLength * 0.62f}, 0.05f, 0, l.horn, 4);
    if (i + 1 == l.tailSegments) {
      seg.Ellipsoid({0, 0, -l.tailLength * 1.3f}, {W * 0.55f, 0.06f, l.tailLength * 0.7f}, l.horn);
    }
    up = Joint("Tail" + std::to_string(i), up, at, seg, lit);
    pose->tail.emplace_back(up);
    at = {0, -0.02f, -l.tailLength};
  }

  // Each wing: the arm to the elbow with its skin back to the flank, then
  // the hand's three long fingers with a scalloped skin between them.
  const float R = l.wingReach, C = l.wingChord;
  for (int w = 0; w < 2; ++w) {
    const float s = w == 0 ? -1.f : 1.f;
    // The elbow is both the end of the arm's bone and the origin of the hand joint, so the hand
    // turns about it. `s` mirrors x: -1 for the left wing, +1 for the right.
    const glm::vec3 elbow{s * R * 0.42f, 0.08f, 0.22f};
    const glm::vec3 rear = elbow + glm::vec3(-s * 0.1f, -0.05f, -C * 0.95f);
    Shape arm, armVeins;
    arm.Membrane({0, 0, 0.05f}, {elbow, rear, {s * 0.05f, 0, -C * 0.85f}}, l.membrane);
    arm.Bone({0, 0, 0}, elbow, 0.11f, 0.08f, l.primary);
    armVeins.Bone({0, 0.01f, 0.04f}, elbow + glm::vec3(0, 0.01f, 0.02f), 0.04f, 0.035f, l.glow, 4);
    GameObject* shoulder = Joint(w == 0 ? "WingL" : "WingR", torso, {s * W * 0.33f, H * 0.3f, L * 0.18f}, arm, lit);
    GlowOn(shoulder, armVeins, glow);

    const glm::vec3 f1{s * R * 0.62f, 0.14f, 0.35f}, f2{s * R * 0.56f, 0, -C * 0.45f}, f3{s * R * 0.32f, 0, -C * 0.95f};
    // The same rear point seen from the hand's origin, so that the skins of arm and hand share the
    // edge from the elbow. With the default sizes the right wing has its elbow at (1.51, 0.08,
    // 0.22), rear at (1.41, 0.03, -1.21) and back at (-0.1, -0.05, -1.43).
    const glm::vec3 back = rear - elbow;
    // Takes the midpoint between two finger tips and pulls it a quarter of the way towards the
    // wrist at the origin: between f1 and f2 at default sizes, x falls from 2.12 to 1.59.
    auto scallop = [](glm::vec3 a, glm::vec3 b) { return 0.75f * 0.5f * (a + b); };  // the skin sags between fingers
    Shape hand, veins;
    hand.Membrane({0, 0, 0}, {f1, scallop(f1, f2), f2, scallop(f2, f3), f3, scallop(f3, back), back}, l.membrane);
    hand.Bone({0, 0, 0}, f1, 0.08f, 0.04f, l.primary);
    hand.Bone(f1, f1 + glm::vec3(s * 0.12f, -0.08f, 0.22f), 0.05f, 0, l.horn, 4);  // the wing's claw
    for (glm::vec3 f : {f1, f2, f3}) veins.Bone({0, 0.01f, 0}, f + glm::vec3(0, 0.01f, 0), 0.035f, 0.015f, l.glow, 4);
    GameObject* tip = Joint(w == 0 ? "WingLTip" : "WingRTip", shoulder, elbow, hand, lit);
    GlowOn(tip, veins, glow);
    // Slot 0 is the left wing and slot 1 the right, in `wings` and `wingTips` alike, so one index
    // gives both joints of a wing.
    pose->wings[size_t(w)] = Handle<GameObject>(shoulder);
    pose->wingTips[size_t(w)] = Handle<GameObject>(tip);
  }
  return root;
}

}  // namespace

void RealmBuild::BuildRealms(SceneCtrl& sc, GameObject* bigScene, const Terrain& t, const WorldLayout& layout) {
  // A layout with fewer realms leaves the remaining ones unbuilt, and entries after the fourth are
  // ignored because the tables in BuildRealm have four places.
  for (size_t i = 0; i < layout.realms.size() && i < 4; ++i) BuildRealm(sc, bigScene, t, layout.realms[i], int(i));
}

void RealmBuild::CheckRoute(const WorldEvents& events, const Terrain& t) {
  // Its body and wings hang some 3 m round its path; the rest is margin.
  constexpr float kClearance = 6;
  for (size_t n = 0; n + 1 < events.route.size(); ++n) {
    const glm::vec3 a = events.route[n], b = events.route[n + 1];
    // Samples lie 4 to 8 m apart on legs longer than 4 m: a 30 m leg has 7 steps of about 4.3 m, a
    // 7 m leg a single one. Both ends are tested, and the minimum of 1 prevents a division by zero
    // on a very short leg.
    const int steps = std::max(1, int(glm::distance(a, b) / 4));
    for (int k = 0; k <= steps; ++k) {
      const glm::vec3 p = glm::mix(a, b, float(k) / float(steps));
      const float ground = t.HeightAt(p.x, p.z);
      // Points with no ground beneath them cannot be too low and are skipped. At 20 m over ground
      // of 15 m the gap is 5 m, less than the 6 m needed, so the start stops with a message naming
      // the point and the height.
      if (ground == Terrain::voidHeight || p.y - ground >= kClearance) continue;
      char buf[200];
      std::snprintf(buf, sizeof buf, "the leg to route[%zu] passes %.1f m over the ground at (%.0f, %.0f), %.0f m needed; raise it",
                    n + 1, double(p.y - ground), double(p.x), double(p.z), double(kClearance));
      throw ContentError(kEventsFile, "dragon", "route[" + std::to_string(n) + "]", buf);
    }
  }
}

void RealmBuild::BuildWorldEvents(const Terrain& t) {
  // This goes first because the warning banner and the sprites below ask for those pictures by
  // name.
  BossPanels::Create();  // also the boss and warning pictures
  const WorldEvents events = ReadEvents(Content::LoadJson(kEventsFile));
  // The check comes before the dragon and its waypoints are created, so a bad route throws without
  // leaving them half built.
  CheckRoute(events, t);
  auto* fly = GameObject::Create("DragonFly")->AddComponent<DragonFly>();
  // The waypoints are added in route order, and CheckRoute has tested the legs between neighbours
  // in that same order.
  for (size_t n = 0; n < events.route.size(); ++n) {
    GameObject* w = GameObject::Create("LinePos" + std::to_string(n), fly->gameObject());
    w->transform().SetPosition(events.route[n]);
    fly->LinePos.emplace_back(w);
  }
  fly->Dragon = Handle<GameObject>(BuildDragon(events.dragon));
  GameObject* canvas = GameObject::Create("EventCanvas");
  canvas->AddComponent<ui::Canvas>()->sortingOrder = 44;
  ui::Rt(canvas);
  GameObject* banner = ui::UiBuild::Box("DragonWarning", canvas, {0.5f, 1}, {0, -150}, {640, 160}, "UI/DragonWarning");
  auto* img = banner->GetComponent<ui::Image>();
  // The banner must not take presses meant for what lies under it.
  img->raycastTarget = false;
  fly->DragonWarning = Handle<ui::Image>(img);
  fly->sprites = {ui::SpriteFactory::Get("UI/DragonWarning"), ui::SpriteFactory::Get("UI/EggWarning")};

  auto* traps = GameObject::Create("TrapsManager")->AddComponent<TrapsManager>();
  traps->Traps = {Resources::Load("Trap/Claw")};
  traps->Eggs = {Resources::Load("Prop/Egg")};
  // These numbers come from the "traps" section, or from the WorldEvents defaults where a key is
  // left out.
  traps->RangX = events.RangX;
  traps->RangY = events.RangY;
  traps->RangZ = events.RangZ;
  traps->rate = events.rate;
  traps->count = events.count;
}

}  // namespace yishou
