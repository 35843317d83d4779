// Templates of the beasts' skills ("Skill/<name>" for every entry of
// content/SkillTable.json): a skill object with its cast settings and a
// hidden SkillInstance holding glowing shapes and the damage zones. The
// staged tide skill carries a MultPlay whose first stage is the damage field.
#include <string>
#include <vector>

#include "engine/assets/Resources.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "game/data/SkillTable.h"
#include "game/hud/MultPlay.h"
#include "game/skills/Skill.h"
#include "game/skills/SkillDamage.h"

namespace yishou {

MaterialPtr GlowMaterial(glm::vec4 color);  // EffectTemplates.cpp

namespace {

struct Zone {
  glm::vec3 at{0};  // in the instance's space (forward +z)
  float area = 2.5f;
  float rate = 1;
  float delay = 0;  // 0: strikes as the instance shows
};

struct SkillLook {
  float castTime = 1.5f;
  bool follow = false;
  bool staged = false;  // zones become the stages of a MultPlay
  glm::vec4 color{1};
  std::vector<Zone> zones;
};

// How each skill looks and hits. Ground skills ring the beast, breaths reach
// ahead of it, the sky skills land a moment after they show.
SkillLook LookOf(const std::string& name) {
  const glm::vec4 earth{0.95f, 0.7f, 0.3f, 0.55f}, ice{0.55f, 0.85f, 1, 0.55f}, fire{1, 0.4f, 0.1f, 0.6f},
      venom{0.55f, 1, 0.35f, 0.55f}, dragon{1, 0.85f, 0.3f, 0.6f}, tide{0.3f, 0.65f, 1, 0.5f};
  if (name == "憾地") return {1.5f, false, false, earth, {{{0, 0, 0}, 4, 1.5f}}};
  if (name == "震地") return {1.5f, false, false, earth, {{{0, 0, 0}, 3, 1}, {{0, 0, 0}, 5, 1, 0.5f}}};
  if (name == "爆裂溅") return {1.5f, false, false, venom, {{{0, 0, 0}, 3.5f, 1.2f}, {{0, 0, 1}, 3.5f, 0.8f, 0.4f}}};
  if (name == "冰霜刺击") return {1.2f, false, false, ice, {{{0, 0, 1.5f}, 2.5f, 2}}};
  if (name == "霜落") return {1.5f, false, false, ice, {{{0, 0, 0}, 4, 2, 0.6f}}};
  if (name == "熔岩吐息") return {1.5f, true, false, fire, {{{0, 0, 2}, 2, 1}, {{0, 0, 4}, 2, 1, 0.5f}, {{0, 0, 3}, 2.5f, 1, 1}}};
  if (name == "龙之吐息") return {1.5f, false, false, dragon, {{{0, 0, 0}, 3, 1.5f}, {{0, 0, 0}, 3, 1.5f, 0.5f}}};
  if (name == "龙啸破") return {1.5f, false, false, dragon, {{{0, -3.5f, 0}, 5, 2.5f, 0.3f}}};
  if (name == "潮汐旋击") return {3, true, true, tide, {{{0, 0, 0}, 3, 1}, {{0, 0, 0}, 4, 1}, {{0, 0, 0}, 5, 1}}};
  return {1.5f, false, false, earth, {{}}};
}

GameObject* BuildZone(GameObject* parent, const std::string& name, const Zone& z, const MaterialPtr& material) {
  GameObject* go = GameObject::Create(name, parent);
  go->transform().SetLocalPosition(z.at);
  auto* d = go->AddComponent<SkillDamage>();
  d->SkillArea = z.area;
  d->damageRate = z.rate;
  d->isDelay = z.delay > 0;
  if (d->isDelay) d->delayTime = z.delay;
  // A ground disc the size of the strike and a low glowing wall around it.
  for (auto mesh : {Meshes::Disc(z.area, 28), Meshes::Cylinder(z.area, z.area * 0.8f, 1.2f, 20)}) {
    GameObject* part = GameObject::Create("Glow", go);
    part->transform().SetLocalPosition({0, 0.05f, 0});
    auto* r = part->AddComponent<MeshRenderer>();
    r->mesh = mesh;
    r->SetMaterial(material);
  }
  return go;
}

GameObject* BuildSkill(const SkillInfo& info, GameObject* parent) {
  const SkillLook look = LookOf(info.skillName);
  GameObject* root = GameObject::Create(info.skillName, parent);
  root->SetActive(false);  // the components wake with their fields set
  GameObject* inst = GameObject::Create("SkillInstance", root);
  const MaterialPtr material = GlowMaterial(look.color);
  std::vector<Handle<GameObject>> stages;
  for (size_t i = 0; i < look.zones.size(); ++i) {
    GameObject* zone = BuildZone(inst, "Damage" + std::to_string(i), look.zones[i], material);
    if (look.staged) {
      zone->SetActive(false);  // the stages switch on one after another
      stages.emplace_back(zone);
    }
  }
  if (look.staged) inst->AddComponent<MultPlay>()->SkillCounts = std::move(stages);
  inst->SetActive(false);
  auto* skill = root->AddComponent<Skill>();
  skill->SkillInstance = inst;
  skill->SkillName = info.skillName;
  skill->SkillImg = info.skillIcon;
  skill->SkillCD = look.castTime;
  skill->isFollow = look.follow;
  root->SetActive(true);
  return root;
}

}  // namespace

void RegisterSkillTemplates() {
  for (const SkillInfo& s : SkillTable::Instance().skillInfos)
    Resources::Register(s.skillPrefab, [s](GameObject* parent) { return BuildSkill(s, parent); });
  // The staged effect's damage pulses strike through its first stage's zone.
  MultPlay::skillDamageCheckHook = [](GameObject* stage, int count) {
    if (auto* zone = stage ? stage->GetComponent<SkillDamage>() : nullptr) zone->SkillDamageCheck(float(count));
  };
}

}  // namespace yishou
