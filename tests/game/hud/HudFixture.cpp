#include "HudFixture.h"

#include "engine/assets/Resources.h"
#include "engine/ui/UiSystem.h"
#include "game/data/PlayerTable.h"
#include "game/data/PrefKeys.h"
#include "game/hud/HudBuild.h"
#include "game/rules/Progression.h"

namespace yishou::test {
namespace {
MonsterData Record(MonsterId id, const char* prefab, glm::vec3 scale) {
  MonsterData m;
  m.monsterId = id;
  m.name = std::string(MonsterIdName(id));
  m.describe = m.name + "的传说";
  m.hp = 100;
  m.hpReceiveRate = 2;
  m.atkValue = 10;
  m.def = 5;
  m.runSpeed = 6;
  m.originalScale = scale;
  m.prefab = prefab;
  return m;
}
}  // namespace

void HudWorld::SetUp() {
  PlayerWorld::SetUp();
  UiSystem::Install();
  rules::ExpBoost::End();
  // PlayerWorld's first pool, plus one beast in each higher class; the
  // 荒兽 one stands tall so that growth runs into the scale cap.
  PlayerTable base(PlayerTable::Instance());
  PlayerTable t;
  t.Y_Pool = base.Y_Pool;
  t.M_Pool.stateType = StateType::猛兽;
  t.M_Pool.Monsters = {Record(MonsterId::白虎, "Monster/爪蛙", {1.2f, 1.2f, 1.2f})};
  t.H_Pool.stateType = StateType::荒兽;
  t.H_Pool.Monsters = {Record(MonsterId::麒麟, "Monster/玄武", {1, 2.4f, 1})};
  t.A_Pool.stateType = StateType::幻兽;
  t.A_Pool.Monsters = {Record(MonsterId::青龙, "Monster/玄武", {2, 2, 2})};
  t.S_Pool.stateType = StateType::神兽;
  t.S_Pool.Monsters = {Record(MonsterId::烛龙, "Monster/玄武", {2, 2, 2})};
  PlayerTable::SetInstance(std::move(t));
}

void HudWorld::TearDown() {
  rules::ExpBoost::End();
  PlayerWorld::TearDown();
}

void HudWorld::MakeHud(int lv, float maxExp, float exp) {
  MakePlayer();
  Write(keys::isHaveRole, 1);  // a beast that grows keeps its level
  PlayerTable& t = PlayerTable::Instance();
  t.lv = lv;
  t.maxExp = maxExp;
  t.exp = exp;
  hud = HudBuild::Build(nullptr);
  Frames(1);
  ASSERT_TRUE(hud && hud->LvUpPanel);
}

}  // namespace yishou::test
