// The world's scenario vocabulary: move and look (held until changed, as a
// stick or a finger would), teleport, and the dump fields "player",
// "enemies", "eggs", the game manager's "tip" and "panels", the "portals"
// and the "dragon". ("press" belongs to the interface commands.)
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "game/data/PlayerTable.h"
#include "game/enemies/BossAI.h"
#include "game/enemies/EnemyAi.h"
#include "game/player/Egg.h"
#include "game/player/PlayerCtrl.h"
#include "game/player/PlayerModelCtrl.h"
#include "tools/scenario/Scenario.h"
#include "tools/scenario/Commands.h"
#include "game/world/DragonFly.h"
#include "game/world/GameManager.h"
#include "game/world/SceneCtrl.h"
#include "game/rules/Progression.h"
#include "game/rules/Protection.h"

namespace yishou::scenario {
namespace {

std::string Num(const nlohmann::json& a, const char* key, double limit, float* out) {
  if (!a.contains(key)) return std::string("missing \"") + key + "\"";
  if (!a[key].is_number()) return std::string("\"") + key + "\" must be a number";
  double v = a[key].get<double>();
  if (!std::isfinite(v) || std::abs(v) > limit)
    return std::string("\"") + key + "\" out of range [-" + std::to_string(int(limit)) + ", " + std::to_string(int(limit)) + "]";
  *out = float(v);
  return {};
}

// Two numbers "x" and "y", each within ±limit.
std::string Vec2Arg(const nlohmann::json& a, double limit, glm::vec2* out) {
  if (auto p = Num(a, "x", limit, &out->x); !p.empty()) return p;
  return Num(a, "y", limit, &out->y);
}

nlohmann::json Vec(glm::vec3 v) { return {v.x, v.y, v.z}; }

nlohmann::json PlayerDump() {
  auto& t = PlayerTable::Instance();
  nlohmann::json p;
  PlayerCtrl* pc = PlayerCtrl::Instance();
  p["pos"] = pc ? Vec(pc->transform().position()) : nlohmann::json(nullptr);
  // Where the bite starts: the model's mouth (a big beast's is metres ahead and up).
  {
    GameObject* model = pc ? pc->PlayerModel.Get() : nullptr;
    PlayerModelCtrl* mc = model ? model->GetComponent<PlayerModelCtrl>() : nullptr;
    p["bitePoint"] = mc && mc->AtkPos ? Vec(mc->AtkPos->transform().position()) : p["pos"];
  }
  p["hp"] = t.hp.get();
  p["maxHp"] = t.maxHp.get();
  p["lv"] = t.lv.get();
  p["exp"] = t.exp.get();
  p["maxExp"] = t.maxExp.get();
  p["stateType"] = t.stateType.get();
  p["monsterId"] = t.monsterId.get();
  p["isDie"] = pc ? pc->isDie : false;
  p["isGod"] = pc ? pc->isGod() : false;
  p["guards"] = pc ? rules::Protection::Names() : std::vector<std::string>{};
  p["expRate"] = rules::ExpBoost::Rate();
  p["canMove"] = pc ? pc->canMove : false;
  p["runSpeed"] = pc ? pc->RunSpeed : 0.f;  // what the controller moves the beast at now
  return p;
}

nlohmann::json EnemiesDump() {
  nlohmann::json list = nlohmann::json::array();
  for (EnemyAi* e : EnemyAi::All()) {
    nlohmann::json o;
    o["kind"] = std::string(NameOf(e->enemyType));
    o["state"] = std::string(AIStateName(e->AIState));
    o["hp"] = e->currentEnemyInfo.hp;
    o["maxHp"] = e->currentEnemyInfo.maxHp;
    o["pos"] = Vec(e->transform().position());
    o["active"] = e->gameObject()->activeInHierarchy();
    list.push_back(o);
  }
  for (BossAI* b : BossAI::All()) {
    nlohmann::json o;
    o["kind"] = std::string(NameOf(b->enemyType));
    o["state"] = std::string(AIStateName(b->bossState));
    o["hp"] = b->currentEnemyInfo.hp;
    o["maxHp"] = b->currentEnemyInfo.maxHp;
    o["pos"] = Vec(b->transform().position());
    o["active"] = b->gameObject()->activeInHierarchy();
    o["boss"] = true;
    list.push_back(o);
  }
  return list;
}

// The dump's "portals": each main-world portal and each realm's exit, shown
// or not, and where it stands (scripts walk into them).
nlohmann::json PortalsDump() {
  nlohmann::json out = nlohmann::json::array();
  SceneCtrl* sc = SceneCtrl::Instance();
  if (!sc) return out;
  const Handle<GameObject>* doors[4] = {&sc->DesertSceneDoor, &sc->ForestSceneDoor, &sc->VolcanoSceneDoor, &sc->SeaSceneDoor};
  const Handle<GameObject>* realms[4] = {&sc->DesertScene, &sc->ForestScene, &sc->VolcanoScene, &sc->SeaScene};
  auto add = [&out](GameObject* g, int realm) {
    const glm::vec3 p = g->transform().position();
    out.push_back({{"name", g->name}, {"realm", realm}, {"active", g->activeSelf()}, {"pos", {p.x, p.y, p.z}}});
  };
  for (int i = 0; i < 4; ++i) {
    if (GameObject* d = doors[i]->Get()) add(d, i);
    if (GameObject* r = realms[i]->Get())
      if (Transform* exit = r->transform().Find("BigSceneDoor")) add(exit->gameObject(), i);
  }
  return out;
}

// The dump's "dragon": shown or not, where it flies and which way it faces.
nlohmann::json DragonDump() {
  GameObject* flight = GameObject::Find("DragonFly");
  DragonFly* fly = flight ? flight->GetComponent<DragonFly>() : nullptr;
  GameObject* g = fly ? fly->Dragon.Get() : nullptr;
  if (!g) return nullptr;
  const glm::vec3 p = g->transform().position(), f = g->transform().forward();
  return {{"active", g->activeSelf()}, {"pos", {p.x, p.y, p.z}}, {"forward", {f.x, f.y, f.z}}};
}

}  // namespace

void RegisterWorldCommands() {
  Scenario::AddCommand("move", [](const nlohmann::json& a) {
    glm::vec2 v;
    if (auto p = Vec2Arg(a, 1, &v); !p.empty()) return p;
    Input::SetMove(v);
    return std::string();
  });
  Scenario::AddCommand("look", [](const nlohmann::json& a) {
    glm::vec2 v;
    if (auto p = Vec2Arg(a, 10000, &v); !p.empty()) return p;
    Input::SetLook(v);
    return std::string();
  });
  Scenario::AddCommand("teleport", [](const nlohmann::json& a) {
    glm::vec3 v;
    if (auto p = Num(a, "x", 100000, &v.x); !p.empty()) return p;
    if (auto p = Num(a, "y", 100000, &v.y); !p.empty()) return p;
    if (auto p = Num(a, "z", 100000, &v.z); !p.empty()) return p;
    PlayerCtrl* pc = PlayerCtrl::Instance();
    if (!pc) return std::string("no player in this scene");
    pc->transform().SetPosition(v);
    pc->_verticalVelocity = 0;
    Physics::SyncTransforms();
    return std::string();
  });
  // Same name as the data spine's field: this one adds the body's state.
  Scenario::AddDumpField("player", PlayerDump);
  Scenario::AddDumpField("enemies", EnemiesDump);
  Scenario::AddDumpField("eggs", [] {
    nlohmann::json list = nlohmann::json::array();
    for (Egg* e : Egg::All())
      list.push_back({{"pos", Vec(e->transform().position())}, {"hp", e->Body().Hp()}, {"maxHp", e->Body().MaxHp()}});
    return list;
  });
  Scenario::AddDumpField("tip", []() -> nlohmann::json {
    GameManager* gm = GameManager::Instance();
    auto tip = gm ? gm->CurrentTip() : std::nullopt;
    return tip ? nlohmann::json(*tip) : nlohmann::json(nullptr);
  });
  Scenario::AddDumpField("panels", [] { return GameManager::OpenPanels(); });
  Scenario::AddDumpField("portals", PortalsDump);
  Scenario::AddDumpField("dragon", DragonDump);
}

}  // namespace yishou::scenario
