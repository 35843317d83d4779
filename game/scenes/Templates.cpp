#include "game/scenes/Templates.h"

#include "game/effects/Dissolve.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/anim/Animator.h"
#include "engine/anim/ProceduralPose.h"
#include "engine/assets/Content.h"
#include "engine/assets/JsonLimits.h"
#include "engine/assets/Resources.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/Collider.h"
#include "engine/physics/LayerMask.h"
#include "engine/render/BlobShadow.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "game/data/EnemyTable.h"
#include "game/data/PlayerTable.h"
#include "game/effects/Dissolve.h"
#include "game/effects/FootDust.h"
#include "game/enemies/EnemyAi.h"
#include "game/effects/HeadHPPanel.h"
#include "game/player/PlayerModelCtrl.h"
#include "game/scenes/BossTemplates.h"

namespace yishou {
namespace {

constexpr const char* kController = "beast";

struct State {
  std::map<std::string, CreatureModel> models;
  std::vector<std::string> paths;
};
State& S() {
  static State s;
  return s;
}

// A kind's entry in a recipe's "kinds": its own scale, colours and looks over the recipe.
void AddKinds(const nlohmann::json& recipe, const std::string& file) {
  if (!recipe.contains("kinds")) {
    Log::Error("{}", ContentError("models/" + file, "", "kinds", "missing: no beast or enemy is drawn from it").what());
    return;
  }
  const auto& kinds = recipe["kinds"];
  if (!kinds.is_object()) {
    Log::Error("{}", ContentError("models/" + file, "", "kinds", "expected an object of kind name: {scale, colors, fly}").what());
    return;
  }
  for (auto& [kind, over] : kinds.items()) {
    nlohmann::json merged = recipe;
    merged.erase("kinds");
    if (!over.is_object()) {
      Log::Error("{}", ContentError("models/" + file, kind, "kinds", "expected an object").what());
      continue;
    }
    if (over.contains("scale")) merged["scale"] = over["scale"];
    // Looks a kind may have of its own; what sizes its body (and so its
    // colliders and reach) stays the recipe's.
    for (const char* look : {"detail", "mane", "spikes", "ears", "eyes", "pattern"})
      if (over.contains(look)) merged[look] = over[look];
    if (over.contains("colors")) {
      // update() throws on anything but two objects.
      if (!over["colors"].is_object() || (merged.contains("colors") && !merged["colors"].is_object())) {
        Log::Error("{}", ContentError("models/" + file, kind, "colors", "expected an object of part: colour").what());
        continue;
      }
      merged["colors"].update(over["colors"]);
    }
    RecipeLoad load = ModelBuilder::Parse(merged, file + " kinds." + kind);
    for (auto& e : load.errors) Log::Error("{}", ContentError("models/" + file, kind, "", e).what());
    if (S().models.count(kind)) Log::Error("{}: kind \"{}\" is already drawn from {}", file, kind, S().models[kind].recipeFile);
    CreatureModel m{kind, load.recipe, Fields(over, "models/" + file, "kinds." + kind).Bool("fly", false), file};
    m.recipe.name = kind;
    S().models[kind] = m;
  }
}

void LoadModels() {
  S().models.clear();
  // The content folder the game was started with (ModelBuilder's own default is the working folder's).
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (auto& entry : std::filesystem::directory_iterator(Content::Dir() / "models", ec))
    if (entry.path().extension() == ".json") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  for (const auto& path : files) {
    std::string error;
    nlohmann::json j = ParseJsonFile(path, &error);
    if (error.empty() && !j.is_object()) error = "expected an object";
    if (!error.empty()) {
      ContentError fault("models/" + path.filename().string(), "", "", error);
      Log::Error("{}", fault.what());
      continue;
    }
    AddKinds(j, path.filename().string());
  }
}

void EnsureController() {
  if (AnimatorControllers::Get(kController)) return;
  ControllerLoadResult r =
      AnimatorControllers::LoadFile((Content::Dir() / "anim" / (std::string(kController) + ".json")).string());
  if (!r.ok()) ContentError(std::string("anim/") + kController + ".json", "", "", r.errors.empty() ? "cannot be used" : r.errors.front());
}

// The model under `root`; returns its rough size (width, height, length) in metres.
glm::vec3 AddModel(GameObject* root, const std::string& kind) {
  const CreatureModel* m = CreatureTemplates::Model(kind);
  if (!m) {
    Log::Error("content/models: no recipe lists \"{}\" under \"kinds\"; it is drawn as a box", kind);
    ModelBuilder::BuildFallback(kind, root);
    return glm::vec3(1);
  }
  ModelBuilder::Build(m->recipe, root);
  const ModelRecipe& r = m->recipe;
  glm::vec3 size(r.bodyWidth, r.bodyHeight + r.legLength, r.bodyLength + r.headSize);
  if (r.plan == BodyPlan::Blob) size.y = r.bodyHeight;
  return glm::max(size * r.scale, glm::vec3(0.3f));
}

void AddAnimation(GameObject* root, float height) {
  auto* anim = root->AddComponent<Animator>();
  anim->SetController(kController);
  root->AddComponent<ProceduralPose>()->size = height;
}

// The look alone: model and animation, as every template starts.
glm::vec3 AddLook(GameObject* root, const std::string& kind) {
  glm::vec3 size = AddModel(root, kind);
  AddAnimation(root, size.y);
  if (LooksAreDrawn()) BlobShadow::Add(root, size.x * 1.25f, size.z * 0.95f);  // a little wider than the body
  return size;
}

BoxCollider* AddBox(GameObject* go, glm::vec3 size, bool trigger) {
  auto* b = go->AddComponent<BoxCollider>();
  b->size = size;
  b->center = {0, size.y * 0.5f, 0};
  b->isTrigger = trigger;
  return b;
}

}  // namespace

bool LooksAreDrawn() {
  const RenderBackend* b = RenderSystem::backend();
  return b && b->wantsFrames();
}

const CreatureModel* CreatureTemplates::Model(const std::string& kind) {
  auto it = S().models.find(kind);
  return it == S().models.end() ? nullptr : &it->second;
}

const std::vector<std::string>& CreatureTemplates::Paths() { return S().paths; }

std::vector<std::string> CreatureTemplates::Kinds() {
  std::vector<std::string> out;
  for (const auto& [kind, m] : S().models) out.push_back(kind);
  return out;
}

GameObject* CreatureTemplates::BuildLook(const std::string& kind, GameObject* parent) {
  GameObject* root = GameObject::Create(kind, parent);
  AddLook(root, kind);
  return root;
}

GameObject* CreatureTemplates::BuildStill(const std::string& kind, GameObject* parent) {
  GameObject* root = GameObject::Create(kind, parent);
  root->SetActive(false);
  AddModel(root, kind);
  return root;
}

// Enemy: root (tag "Enemy", layer "Enemy") with its brain, agent, animator,
// solid body box and the eat trigger that wakes when it dies; the model and
// an empty head-bar anchor below it.
GameObject* CreatureTemplates::BuildEnemy(int enemyType, GameObject* parent) {
  EnemyInfo info = EnemyTable::Instance().GetEnemyInfo(enemyType);
  std::string kind(NameOf(EnemyType(enemyType)));
  GameObject* root = GameObject::Create(kind, parent);
  root->SetActive(false);  // the brain wakes with every field in place
  root->tag = "Enemy";
  root->layer = LayerMask::NameToLayer("Enemy");
  glm::vec3 size = AddModel(root, kind);
  GameObject* hp = GameObject::Create("HpPanel", root);
  hp->transform().SetLocalPosition({0, size.y + 0.6f, 0});
  hp->AddComponent<HeadHPPanel>();
  AddAnimation(root, size.y);
  auto* agent = root->AddComponent<NavMeshAgent>();
  agent->SetRadius(glm::clamp(std::max(size.x, size.z) * 0.35f, 0.3f, 2.0f));
  agent->SetHeight(size.y);
  agent->SetSpeed(info.walkSpeed > 0 ? info.walkSpeed : 2);
  BoxCollider* body = AddBox(root, size, false);
  BoxCollider* eatBox = AddBox(root, size * 1.2f, true);
  eatBox->SetEnabled(false);
  if (enemyType <= int(EnemyType::火龙)) {  // the three land bosses think with the boss brain
    eatBox->SetEnabled(true);  // edible even after a late hit turns the body off
    BossTemplates::AddBrain(root, size, body, hp);
    root->SetActive(true);
    return root;
  }
  // The fades (revival fade-in, hurt flash, the eaten body's fade-out); the
  // brain gathers its materials when it wakes, with every part in place.
  auto* dissolve = root->AddComponent<Dissolve>();
  auto* ai = root->AddComponent<EnemyAi>();
  ai->dissolve = Handle<Dissolve>(dissolve);
  ai->enemyType = EnemyType(enemyType);
  if (const CreatureModel* m = Model(kind)) ai->canFly = m->fly;
  ai->AICollider = Handle<BoxCollider>(body);
  ai->AITrigger = Handle<BoxCollider>(eatBox);
  ai->hpPanel = Handle<GameObject>(hp);
  // Its kind's own call (seeing the beast, striking) and cry when hurt.
  ai->atk = ai->bellow = BossTemplates::Clip("voice_" + kind);
  ai->hurt = BossTemplates::Clip("hurt_" + kind);
  ai->die = BossTemplates::Clip("creature_die");
  ai->OutLineNode = Handle<GameObject>(root->transform().GetChild(0)->gameObject());
  for (auto* r : root->GetComponentsInChildren<SkinnedMeshRenderer>(true)) ai->meshRenderers.emplace_back(r);
  root->SetActive(true);
  return root;
}

namespace {
// The box the drawn parts fill, in the root's own space (wings, a long neck
// or a big head reach past the body's nominal size); the nominal box without
// parts. The tail is left out: it trails toward the camera, thin at its tip,
// and a dragon framed tail and all would be a speck.
Bounds LocalBounds(GameObject* root, glm::vec3 nominal) {
  const glm::mat4 toRoot = glm::inverse(root->transform().localToWorldMatrix());
  bool any = false;
  Bounds out;
  for (MeshRenderer* r : root->GetComponentsInChildren<MeshRenderer>(true)) {
    if (!r->mesh || r->gameObject()->name == "Tail") continue;
    const Bounds w = r->worldBounds();
    for (int i = 0; i < 8; ++i) {
      const glm::vec3 corner(i & 1 ? w.max.x : w.min.x, i & 2 ? w.max.y : w.min.y, i & 4 ? w.max.z : w.min.z);
      const glm::vec3 p = glm::vec3(toRoot * glm::vec4(corner, 1));
      if (!any) out.min = out.max = p;
      out.Encapsulate(p);
      any = true;
    }
  }
  if (!any) return {{-0.5f * nominal.x, 0, -0.5f * nominal.z}, {0.5f * nominal.x, nominal.y, 0.5f * nominal.z}};
  return out;
}
}  // namespace

// Beast: the model the player controller instantiates under its ModelNode:
// the model controller with its bite point ahead of the head and the eat zone.
GameObject* CreatureTemplates::BuildBeast(const std::string& name, GameObject* parent) {
  GameObject* root = GameObject::Create(name, parent);
  root->SetActive(false);
  glm::vec3 size = AddLook(root, name);
  GameObject* atkPos = GameObject::Create("AtkPos", root);
  atkPos->transform().SetLocalPosition({0, size.y * 0.5f, size.z * 0.5f + 0.5f});
  // The eat zone reaches a little past the bite so a body that fell in front is
  // offered. It sits on the model root: trigger calls go to the collider's own object.
  auto* sphere = root->AddComponent<SphereCollider>();
  sphere->isTrigger = true;
  sphere->radius = 3;
  sphere->center = {0, size.y * 0.5f, size.z * 0.5f};
  if (LooksAreDrawn()) root->AddComponent<FootDust>()->size = std::clamp(size.y * 0.5f, 0.5f, 3.f);
  auto* ctrl = root->AddComponent<PlayerModelCtrl>();
  ctrl->AtkPos = Handle<GameObject>(atkPos);
  ctrl->bodyBounds = LocalBounds(root, size);
  // Sounds: the bite's snap on air and its crunch on a body, the beast's own
  // cries, and footsteps that grow heavier with the body.
  ctrl->atk = BossTemplates::Clip("bite_miss");
  ctrl->audioHits = {BossTemplates::Clip("creature_bite")};
  ctrl->hurt = BossTemplates::Clip("hurt_" + name);
  ctrl->die = BossTemplates::Clip("creature_die");
  for (int tier = 0; tier < 4; ++tier)
    for (int n = 0; n < 2; ++n)
      ctrl->audioSteps.push_back(BossTemplates::Clip("step_" + std::to_string(tier) + "_" + std::to_string(n)));
  root->AddComponent<Dissolve>();
  root->SetActive(true);
  root->GetComponent<Dissolve>()->GetMeterials();
  return root;
}

void CreatureTemplates::Register() {
  EnsureController();
  LoadModels();
  S().paths.clear();
  auto& table = PlayerTable::Instance();
  for (const MonsterPool* pool : {&table.Y_Pool, &table.M_Pool, &table.H_Pool, &table.A_Pool, &table.S_Pool})
    for (const MonsterData& m : pool->Monsters) {
      if (Resources::Has(m.prefab) && std::find(S().paths.begin(), S().paths.end(), m.prefab) != S().paths.end()) continue;
      std::string name = m.prefab.substr(m.prefab.rfind('/') + 1);
      Resources::Register(m.prefab, [name](GameObject* parent) { return BuildBeast(name, parent); });
      S().paths.push_back(m.prefab);
    }
  const auto& infos = EnemyTable::Instance().enemyInfos;
  for (size_t k = 0; k < infos.size(); ++k) {
    int kind = int(k);
    Resources::Register(infos[k].prefab, [kind](GameObject* parent) { return BuildEnemy(kind, parent); });
    S().paths.push_back(infos[k].prefab);
  }
  for (const auto& entry : S().models) {
    const std::string kind = entry.first;  // a lambda cannot capture a structured binding under clang 14
    Resources::Register("Look/" + kind, [kind](GameObject* parent) { return BuildStill(kind, parent); });
  }
}

}  // namespace yishou
