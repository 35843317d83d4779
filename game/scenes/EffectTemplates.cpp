// Templates of the effects in content/EffectTable.json ("Effect/Blood" ...)
// and the button ripple "UI/WaveUi": small objects of a few glowing meshes
// and the particles content/particles.json gives them, with an EffectCtrl
// that removes them after their lifetime.
#include <string>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/assets/Content.h"
#include "engine/assets/JsonLimits.h"
#include "engine/assets/Resources.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/render/Particles.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/SpriteFactory.h"
#include "game/data/EffectTable.h"
#include "game/effects/MaterialModify.h"
#include "game/hud/EffectCtrl.h"
#include "game/scenes/Templates.h"

namespace yishou {

// Shared with the skill templates: an unlit, fading colour.
MaterialPtr GlowMaterial(glm::vec4 color) {
  // Each call makes a new material, so fading one object leaves the others as they are.
  auto m = std::make_shared<Material>(Shaders::Unlit);
  m->SetColor(color);
  MaterialModify::SetMaterialRenderingMode(*m, RenderingMode::Fade);
  return m;
}

// content/particles.json by template path, read once; a bad entry is
// logged with its path and field and draws with the defaults of that field.
const std::map<std::string, ParticleLook>& ParticleLooks() {
  static const std::map<std::string, ParticleLook> looks = [] {
    std::map<std::string, ParticleLook> out;
    std::ifstream in(Content::Dir() / "particles.json", std::ios::binary);
    std::string error;
    nlohmann::json j = ParseJsonLimited(in, &error);
    if (error.empty() && !j.is_object()) error = "expected an object of template path: particles";
    if (!error.empty()) {
      Log::Error("{}", ContentError("particles.json", "", "", error + " (effects are drawn without particles)").what());
      return out;
    }
    for (auto& [path, look] : j.items()) {
      if (path.rfind('_', 0) == 0) continue;  // notes
      std::vector<std::string> errors;
      out[path] = ParseParticleLook(look, "particles.json " + path, errors);
      for (const std::string& e : errors) Log::Error("{}", e);
    }
    return out;
  }();
  return looks;
}

void AddParticles(GameObject* root, const std::string& path) {
  const auto& looks = ParticleLooks();
  auto it = looks.find(path);
  if (it == looks.end() || !LooksAreDrawn()) return;
  GameObject* g = GameObject::Create("Particles", root);
  g->AddComponent<ParticleSystem>()->look = it->second;
}

namespace {

// One mesh and its offset from the effect's root.
struct Part {
  MeshPtr mesh;
  glm::vec3 position{0};
};

// What BuildEffect needs for one kind of effect: how long it lives, the one colour its parts
// share, and the parts.
struct EffectLook {
  float lifeTime;
  glm::vec4 color;
  std::vector<Part> parts;
};

// Built inactive so that EffectCtrl sees its fields when it wakes; shown on return.
GameObject* BuildEffect(const std::string& path, const EffectLook& look, GameObject* parent) {
  GameObject* root = GameObject::Create(path.substr(path.find('/') + 1), parent);
  root->SetActive(false);
  MaterialPtr material = GlowMaterial(look.color);
  for (size_t i = 0; i < look.parts.size(); ++i) {
    GameObject* part = GameObject::Create("Part" + std::to_string(i), root);
    part->transform().SetLocalPosition(look.parts[i].position);
    auto* r = part->AddComponent<MeshRenderer>();
    r->mesh = look.parts[i].mesh;
    r->SetMaterial(material);
  }
  AddParticles(root, path);
  root->AddComponent<EffectCtrl>()->lifeTime = look.lifeTime;
  root->SetActive(true);
  return root;
}

EffectLook LookOf(EffectType type) {
  switch (type) {
    case EffectType::Blood: {
      // The sparks are particles; a faint red flash marks the bite. (Three
      // parts, as ever: the objects an effect makes are part of the game's
      // frame walk, and a seeded game plays the same with the same ones.)
      glm::vec4 red{0.95f, 0.2f, 0.12f, 0.35f};
      return {0.8f, red,
              {{Meshes::Sphere(0.2f, 8, 6, red), {0, 0, 0}},
               {Meshes::Sphere(0.08f, 6, 4, red), {0.25f, 0.2f, 0.1f}},
               {Meshes::Sphere(0.07f, 6, 4, red), {-0.2f, -0.1f, -0.15f}}}};
    }
    case EffectType::HatchEgg: {
      glm::vec4 gold{1, 0.85f, 0.3f, 0.8f};
      return {2, gold,
              {{Meshes::Sphere(0.6f, 10, 8, gold), {0, 0.6f, 0}}, {Meshes::Disc(1.2f, 24, gold), {0, 0.02f, 0}}}};
    }
    case EffectType::LvUp: {
      glm::vec4 yellow{1, 0.95f, 0.45f, 0.6f};
      return {2, yellow,
              {{Meshes::Cylinder(1, 0.8f, 2.5f, 16, yellow), {0, 0, 0}}, {Meshes::Disc(1.4f, 24, yellow), {0, 0.02f, 0}}}};
    }
    case EffectType::BigUping: {
      glm::vec4 violet{0.7f, 0.4f, 1, 0.55f};
      return {3, violet,
              {{Meshes::Cylinder(1.3f, 0.2f, 4, 16, violet), {0, 0, 0}},
               {Meshes::Sphere(0.4f, 8, 6, violet), {0, 2.5f, 0}}}};
    }
    case EffectType::BigUpOver: {
      glm::vec4 white{1, 1, 1, 0.7f};
      return {2, white,
              {{Meshes::Disc(2.2f, 32, white), {0, 0.03f, 0}}, {Meshes::Sphere(0.9f, 12, 8, white), {0, 1, 0}}}};
    }
  }
  return {1, glm::vec4(1), {{Meshes::Sphere(0.3f), {0, 0.5f, 0}}}};
}

GameObject* BuildRipple(GameObject* parent) {
  GameObject* g = GameObject::Create("WaveUi", parent);
  auto* image = g->AddComponent<ui::Image>();
  image->sprite = ui::SpriteFactory::Get("UI/Circle");
  // The ripple lies over a button, so it must not catch the pointer in the button's place.
  image->raycastTarget = false;
  return g;
}

}  // namespace

void RegisterEffectTemplates() {
  for (const EffectInfo& e : EffectTable::Instance().Effects) {
    EffectLook look = LookOf(e.effectType);
    Resources::Register(e.prefab, [path = e.prefab, look](GameObject* parent) { return BuildEffect(path, look, parent); });
  }
  // The eat burst is particles alone (content/particles.json "Effect/EatBurst").
  Resources::Register("Effect/EatBurst", [](GameObject* parent) {
    return BuildEffect("Effect/EatBurst", {1.5f, glm::vec4(1), {}}, parent);
  });
  Resources::Register("UI/WaveUi", BuildRipple);
}

}  // namespace yishou
