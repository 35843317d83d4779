// The bosses' templates: effects and projectiles from content/bosses/
// effects.json, the claw and the egg, and the boss brain added to the
// creature templates of the three land bosses.
#include "game/scenes/BossTemplates.h"

#include <algorithm>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>

#include <glm/gtc/constants.hpp>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/assets/Content.h"
#include "engine/assets/JsonLimits.h"
#include "engine/assets/Resources.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/LayerMask.h"
#include "engine/render/Projector.h"
#include "engine/render/Renderer.h"
#include "game/effects/Dissolve.h"
#include "game/effects/MaterialModify.h"
#include "game/enemies/BossAI.h"
#include "game/enemies/SkillIndicator.h"
#include "game/enemies/ThrowProp.h"
#include "game/hud/EffectCtrl.h"
#include "game/effects/EggHpPanel.h"
#include "game/player/Egg.h"
#include "game/world/DragonFly.h"
#include "game/enemies/Trap.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/SpriteFactory.h"
#include "game/scenes/Templates.h"

namespace yishou {
namespace {

// Serves both as the path to load and as the place named in error messages.
constexpr const char* kFile = "bosses/effects.json";

// Loaded on the first call and kept for the rest of the run; Clip and AddBrain share this one set.
const AudioClips& CreatureClips() {
  static AudioClips clips = [] {
    AudioClips c;
    c.LoadFile(Content::Dir() / "audio" / "creatures.json");
    c.LoadFile(Content::Dir() / "audio" / "bosses.json");
    c.LoadFile(Content::Dir() / "audio" / "voices.json");
    return c;
  }();
  return clips;
}

// A missing or short array gives the fallback and elements past the third are ignored. A
// non-number would throw here, which is why CheckLook goes over these fields at load.
glm::vec3 Vec3(const nlohmann::json& j, glm::vec3 fallback) {
  if (!j.is_array() || j.size() < 3) return fallback;
  return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
}

// Without a usable array the colour is opaque white; without a fourth number alpha is 1, so [1,
// 0.5, 0] becomes (1, 0.5, 0, 1).
glm::vec4 Colour(const nlohmann::json& j) {
  if (!j.is_array() || j.size() < 3) return glm::vec4(1);
  return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j.size() > 3 ? j[3].get<float>() : 1.f};
}

// A cone is a cylinder whose second radius is 0. Only a box reads "size"; the other shapes use
// radius, and height where they have one. An unknown shape is logged and still drawn, so a
// misspelt word does not stop the game.
MeshPtr PartMesh(const nlohmann::json& p, const std::string& where) {
  std::string shape = p.value("shape", "sphere");
  float r = p.value("radius", 0.5f), h = p.value("height", 1.f);
  if (shape == "sphere") return Meshes::Sphere(r, 12, 8);
  if (shape == "disc") return Meshes::Disc(r, 32);
  if (shape == "cone") return Meshes::Cylinder(r, 0, h, 12);
  if (shape == "cylinder") return Meshes::Cylinder(r, r, h, 12);
  if (shape == "box") return Meshes::Box(Vec3(p.value("size", nlohmann::json()), glm::vec3(1)));
  Log::Error("{}: {}: field 'shape': \"{}\" is not sphere, disc, cone, cylinder or box; drawn as a sphere", kFile, where, shape);
  return Meshes::Sphere(r);
}

// Makes a new material on each call. Where two components must change together, the same pointer
// has to be passed on, as BuildLook does for the projector.
MaterialPtr Glow(glm::vec4 colour) {
  auto m = std::make_shared<Material>(Shaders::Unlit);
  m->SetColor(colour);
  MaterialModify::SetMaterialRenderingMode(*m, RenderingMode::Fade);
  return m;
}

// A flat ring in XZ between two radii, seen from above and below.
MeshPtr Ring(float inner, float outer, int segments) {
  auto m = std::make_shared<Mesh>();
  // One pair of points more than there are segments: the last pair repeats the first angle, so the
  // ring closes without wrapping indices. 48 segments make 98 points.
  for (int i = 0; i <= segments; ++i) {
    const float a = glm::two_pi<float>() * float(i) / float(segments);
    const glm::vec3 dir{std::cos(a), 0, std::sin(a)};
    m->positions.insert(m->positions.end(), {dir * inner, dir * outer});
  }
  for (uint32_t i = 0; i < uint32_t(segments); ++i) {
    // Inner points have even indices and outer ones odd, so segment 1 joins points 2, 3, 4 and 5.
    // Its two triangles are listed again in reverse winding, which makes the ring visible from
    // both sides.
    const uint32_t a = 2 * i, b = a + 1, c = a + 2, d = a + 3;
    m->indices.insert(m->indices.end(), {a, c, b, b, c, d, a, b, c, b, d, c});
  }
  m->name = "SkillAreaEdge";
  m->Finish();
  return m;
}

// One effect object: a child per part, each with its own material so that
// fades of one copy never reach another.
GameObject* BuildLook(const std::string& path, const nlohmann::json& look, GameObject* parent) {
  // "Effect/SkillArea" names the object "SkillArea". A path without a slash is kept whole, because
  // npos + 1 wraps to 0.
  GameObject* root = GameObject::Create(path.substr(path.find('/') + 1), parent);
  // Kept inactive until the end so that the components wake with their fields already set.
  root->SetActive(false);
  int i = 0;
  for (const auto& p : look.value("parts", nlohmann::json::array())) {
    GameObject* part = GameObject::Create("Part" + std::to_string(i), root);
    part->transform().SetLocalPosition(Vec3(p.value("at", nlohmann::json()), glm::vec3(0)));
    auto* r = part->AddComponent<MeshRenderer>();
    r->mesh = PartMesh(p, path + " part " + std::to_string(i++));
    r->SetMaterial(Glow(Colour(p.value("color", nlohmann::json()))));
  }
  AddParticles(root, path);
  // With no lifetime, or 0, there is no EffectCtrl and the object stays until something else
  // removes it.
  if (float life = look.value("lifeTime", 0.f); life > 0) root->AddComponent<EffectCtrl>()->lifeTime = life;
  // The presence of "speed" is what makes an effect a projectile; "element" is handed on as its
  // skill type, 0 when absent.
  if (look.contains("speed")) {
    auto* tp = root->AddComponent<ThrowProp>();
    tp->speed = look.value("speed", 15);
    tp->skillType = look.value("element", 0);
  }
  // The entry for this path needs at least one part, since child 0 is taken as the circle. Parts
  // are created before particles and the edge, so that child is the first part.
  if (path == "Effect/SkillArea") {
    // The circle paints the ground too, so it reads on slopes.
    GameObject* ring = root->transform().GetChild(0)->gameObject();
    auto* projector = ring->AddComponent<Projector>();
    // Disc and projector hold the same material, so a change of colour or fade made on it reaches
    // both.
    projector->material = ring->GetComponent<MeshRenderer>()->sharedMaterial();
    projector->material->SetFloat("_RimWidth", 0.2f);  // a broad edge: where to step out of reads at a glance
    // The fill fades in as the blow nears; a steady rim on the danger's own
    // radius shows from the first moment how far to go.
    GameObject* edge = GameObject::Create("Edge", root);
    edge->transform().SetLocalPosition({0, 0.1f, 0});
    auto* er = edge->AddComponent<MeshRenderer>();
    // The outer radius is half a unit, so the root's scale reads as a diameter: scaled to 6, the
    // rim runs from 2.76 to 3.
    er->mesh = Ring(0.46f, 0.5f, 48);
    er->SetMaterial(Glow({1, 0.12f, 0.05f, 0.85f}));
    root->AddComponent<SkillIndicator>();
  }
  root->SetActive(true);
  return root;
}

// A dragon claw: a dark palm with four talons on a falling body, deadly
// (tag "Hand") until it lands; its dust and the ring it paints below.
GameObject* BuildClaw(GameObject* parent) {
  // Built inactive, like the effects, so that Trap wakes only after its body, smoke, area and
  // panel handles are set at the end.
  GameObject* root = GameObject::Create("龙爪", parent);
  root->SetActive(false);
  root->tag = "Hand";
  root->layer = LayerMask::NameToLayer("Egg");
  // Adds one piece under the root with a material of its own; positions are relative to the root
  // and angles are in degrees.
  auto claw = [root](const char* name, MeshPtr mesh, glm::vec3 at, glm::vec3 euler, glm::vec4 c, glm::vec3 scale = glm::vec3(1)) {
    GameObject* g = GameObject::Create(name, root);
    g->transform().SetLocalPosition(at);
    g->transform().SetLocalEulerAngles(euler);
    g->transform().SetLocalScale(scale);
    auto* r = g->AddComponent<MeshRenderer>();
    r->mesh = std::move(mesh);
    auto m = std::make_shared<Material>(Shaders::Standard);
    m->SetColor(c);
    r->SetMaterial(m);
  };
  // The dragon's own hide and pale hooked talons, so it reads as a claw from
  // the beast's camera rather than as a falling block.
  const glm::vec4 hide{0.5f, 0.1f, 0.07f, 1}, knuckle{0.3f, 0.06f, 0.05f, 1}, talon{0.86f, 0.8f, 0.68f, 1};
  claw("Palm", Meshes::Sphere(0.5f, 12, 8), {0, 0.5f, -0.05f}, {0, 0, 0}, hide, {0.95f, 0.42f, 0.85f});
  claw("Wrist", Meshes::Cylinder(0.28f, 0.22f, 0.5f, 8), {0, 0.62f, -0.3f}, {-60, 0, 0}, hide);
  for (int i = 0; i < 4; ++i) {
    // Spreads the four fingers from -0.33 to 0.33 in steps of 0.22 and sets them on an arc: the
    // outer two sit at z 0.19 and the inner two at 0.25.
    const float x = -0.33f + 0.22f * float(i), z = 0.28f - 0.06f * std::abs(float(i) - 1.5f);
    claw("Knuckle", Meshes::Sphere(0.12f, 8, 6), {x, 0.42f, z}, {0, 0, 0}, knuckle);
    claw("Finger", Meshes::Cylinder(0.1f, 0.08f, 0.32f, 6), {x, 0.42f, z}, {110, 0, 0}, knuckle);
    claw("Talon", Meshes::Cylinder(0.08f, 0, 0.5f, 6), {x, 0.31f, z + 0.3f}, {165, 0, 0}, talon);
  }
  claw("Thumb", Meshes::Cylinder(0.09f, 0, 0.55f, 6), {0.45f, 0.38f, -0.1f}, {150, 90, 0}, talon);
  auto* trigger = root->AddComponent<SphereCollider>();
  // A trigger reports overlaps without pushing anything away. The sphere spans heights -0.2 to 0.8
  // around the root.
  trigger->isTrigger = true;
  trigger->radius = 0.5f;
  trigger->center = {0, 0.3f, 0};
  auto* rb = root->AddComponent<Rigidbody>();
  rb->useGravity = false;  // the claw lets go when it starts
  GameObject* smoke = Instantiate(Resources::Load("Effect/ClawSmoke"), root);
  if (smoke) smoke->SetActive(false);
  GameObject* bar = GameObject::Create("HpPanel", root);
  bar->transform().SetLocalPosition({0, 1.4f, 0});
  bar->AddComponent<EggHpPanel>();
  auto* trap = root->AddComponent<Trap>();
  trap->rigidbody = Handle<Rigidbody>(rb);
  trap->SmokeEffect = Handle<GameObject>(smoke);
  // The area is passed as a loaded template, not as a child, unlike the smoke, which is already
  // instantiated under the claw.
  trap->HandArea = Resources::Load("Effect/HandArea");
  trap->headHPPanel = Handle<GameObject>(bar);
  root->SetActive(true);
  return root;
}

// The divine egg: a speckled golden egg (tag "Prop", layer "Egg") that falls,
// lands with dust, glows when bitten and shows its name and hit points.
GameObject* BuildEgg(GameObject* parent) {
  GameObject* root = GameObject::Create("神蛋", parent);
  root->SetActive(false);
  root->tag = "Prop";
  root->layer = LayerMask::NameToLayer("Egg");
  GameObject* shell = GameObject::Create("Shell", root);
  // The sphere's radius of 0.3 stretched by 1.05 is 0.315, so with its centre at 0.3 the shell's
  // lowest point lies about at the root's origin. A change of scale needs a matching change of
  // height.
  shell->transform().SetLocalPosition({0, 0.3f, 0});
  shell->transform().SetLocalScale({0.8f, 1.05f, 0.8f});
  auto* r = shell->AddComponent<MeshRenderer>();
  r->mesh = Meshes::Sphere(0.3f, 14, 10, {1, 0.92f, 0.7f, 1});
  auto gold = std::make_shared<Material>(Shaders::InnerGloss);
  gold->SetColor({1, 0.85f, 0.45f, 1});
  r->SetMaterial(gold);
  auto* trigger = root->AddComponent<SphereCollider>();
  trigger->isTrigger = true;
  // Slightly more than the shell's half height of 0.315, so the trigger encloses the whole egg.
  trigger->radius = 0.32f;
  trigger->center = {0, 0.3f, 0};
  auto* rb = root->AddComponent<Rigidbody>();
  rb->useGravity = false;
  GameObject* smoke = Instantiate(Resources::Load("Effect/ClawSmoke"), root);
  if (smoke) {
    // The same dust as the claw's, at a fifth of its size.
    smoke->transform().SetLocalScale(glm::vec3(0.2f));
    smoke->SetActive(false);
  }
  GameObject* hatch = Instantiate(Resources::Load("Effect/EggHatch"), root);
  if (hatch) hatch->SetActive(false);
  GameObject* bar = GameObject::Create("HpPanel", root);
  bar->transform().SetLocalPosition({0, 0.75f, 0});
  bar->AddComponent<EggHpPanel>();
  auto* egg = root->AddComponent<Egg>();
  // The handles must be set before the root is activated below, as that is when Egg wakes.
  egg->rigidbody = Handle<Rigidbody>(rb);
  egg->SmokeEffect = Handle<GameObject>(smoke);
  egg->HatchEffect = Handle<GameObject>(hatch);
  egg->headHPPanel = Handle<GameObject>(bar);
  egg->Eggname = "神蛋";
  root->SetActive(true);
  return root;
}

// Every field BuildLook reads, checked once at load so that a wrong type
// stops the start with its place rather than failing when a boss casts.
void CheckLook(const std::string& path, const nlohmann::json& look) {
  // The values read here are thrown away; the calls are made for the errors they raise. A field
  // added to BuildLook or PartMesh needs its check here too. The word in "shape" is only checked
  // to be text, and PartMesh deals with unknown ones.
  const Fields f(look, kFile, "effects." + path);
  f.Float("lifeTime", 0);
  f.Float("speed", 15);
  f.Int("element", 0);
  // Parts are optional: an effect may consist of particles alone, and BuildLook then loops over an
  // empty array.
  if (!f.Has("parts")) return;
  const nlohmann::json& parts = f.Array("parts");
  for (size_t i = 0; i < parts.size(); ++i) {
    // The label gives the exact place in an error, for example effects.Effect/SkillArea.parts[0].
    const Fields p = f.Child(parts[i], "effects." + path + ".parts[" + std::to_string(i) + "]");
    p.Text("shape", "sphere");
    p.Float("radius", 0.5f);
    p.Float("height", 1);
    for (const char* v : {"at", "size"})
      if (p.Has(v)) p.Vec3(v);
    // No colour is allowed and draws white. [1, 0, 0] passes, while [1, 0] fails here instead of
    // silently turning white in Colour.
    if (!p.Has("color")) continue;
    const nlohmann::json& c = p.Array("color");
    if (c.size() < 3 || c.size() > 4 || !std::all_of(c.begin(), c.end(), [](auto& e) { return JsonFiniteFloat(e); }))
      p.Fail("color", "expected [r, g, b] or [r, g, b, a] of finite numbers");
  }
}

}  // namespace

// The result refers into `file`, so the caller must keep that object alive while using it. All
// looks are checked before it returns, so one bad entry keeps Register from registering any of
// them.
const nlohmann::json& BossTemplates::CheckEffects(const nlohmann::json& file) {
  const nlohmann::json& effects = Fields(file, kFile, "").Object("effects");
  for (auto& [path, look] : effects.items()) CheckLook(path, look);
  return effects;
}

void BossTemplates::Register() {
  // Skipped when the controller is already there, so a repeated call does not load it again.
  if (!AnimatorControllers::Get("boss")) AnimatorControllers::LoadFile((Content::Dir() / "anim" / "boss.json").string());
  const nlohmann::json j = Content::LoadJson(kFile);
  // Each builder captures its own copy of path and look, because the parsed file is gone once this
  // method returns.
  for (auto& [path, look] : CheckEffects(j).items())
    Resources::Register(path, [path = path, look = look](GameObject* parent) { return BuildLook(path, look, parent); });
  // The claw and the egg load "Effect/ClawSmoke" while they are built, so the effects are
  // registered ahead of them.
  Resources::Register("Trap/Claw", BuildClaw);
  Resources::Register("Prop/Egg", BuildEgg);
}

std::shared_ptr<const AudioClip> BossTemplates::Clip(const std::string& name) { return CreatureClips().Get(name); }

// The root must already have its name, from which kind and flight are looked up, and its first
// child, which becomes the outline node. The bite and shot points are added as further children.
void BossTemplates::AddBrain(GameObject* root, glm::vec3 size, BoxCollider* body, GameObject* hpPanel) {
  root->tag = "Boss";
  if (auto* a = root->GetComponent<Animator>()) a->SetController("boss");
  GameObject* atk = GameObject::Create("AtkPos", root);
  // For a size of (4, 3, 5) the bite point lies at (0, 1.2, 3.3), 0.8 in front of the body, and
  // the shot point at (0, 3.3, 2), just above its top.
  atk->transform().SetLocalPosition({0, size.y * 0.4f, size.z * 0.5f + 0.8f});
  GameObject* shot = GameObject::Create("ShotPoint", root);
  shot->transform().SetLocalPosition({0, size.y * 1.1f, size.z * 0.4f});
  auto* dissolve = root->AddComponent<Dissolve>();
  auto* ai = root->AddComponent<BossAI>();
  // The first three enemy types are compared with the root's name; a name that matches none of
  // them keeps this default.
  EnemyType kind = EnemyType::巨蝎;
  for (int k = 0; k <= 2; ++k)
    if (root->name == NameOf(EnemyType(k))) kind = EnemyType(k);
  ai->enemyType = kind;
  // A name without a creature model leaves canFly as BossAI sets it.
  if (const CreatureModel* m = CreatureTemplates::Model(root->name)) ai->canFly = m->fly;
  ai->AICollider = Handle<BoxCollider>(body);
  ai->hpPanel = Handle<GameObject>(hpPanel);
  ai->AtkPos = Handle<GameObject>(atk);
  // Widths up to 5 get the minimum of 3; a width of 6 gives 3.6.
  ai->AtkRadius = std::max(3.f, size.x * 0.6f);
  ai->shotPoint = Handle<GameObject>(shot);
  // Smoke comes from the bite point's own object, so moving AtkPos moves both.
  ai->smokePoint = Handle<GameObject>(atk);
  ai->dissolve = Handle<Dissolve>(dissolve);
  ai->OutLineNode = Handle<GameObject>(root->transform().GetChild(0)->gameObject());
  const AudioClips& clips = CreatureClips();
  ai->atk = clips.Get("creature_bite");
  ai->hurt = clips.Get("creature_hurt");
  ai->die = clips.Get("creature_die");
  ai->skill = clips.Get("creature_skill");
  ai->bellow = clips.Get("creature_bellow");
}

}  // namespace yishou
