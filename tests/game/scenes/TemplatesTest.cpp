// Every creature template — each roster beast and each enemy kind — is
// built once: drawn from a recipe that lists it, animated with the states
// the brains ask for, and carrying the parts its controller needs.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/anim/Animator.h"
#include "engine/anim/ProceduralPose.h"
#include "engine/assets/Resources.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/Collider.h"
#include "engine/physics/LayerMask.h"
#include "engine/render/Renderer.h"
#include "game/data/EnemyTable.h"
#include "game/data/PlayerTable.h"
#include "game/enemies/BossAI.h"
#include "game/enemies/EnemyAi.h"
#include "game/player/PlayerModelCtrl.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/SpriteFactory.h"
#include "game/data/ContentTypes.h"
#include "game/scenes/Game.h"
#include "game/scenes/Portraits.h"
#include "game/scenes/Templates.h"

namespace yishou {
namespace {

// Boots the whole game headless with an in-memory store for each test, then checks what that boot
// made available: creature pictures, creature prefabs and boss effects. The tests walk the player
// table, the enemy table and the effects file instead of a list of their own, so a new row there
// is picked up by the loops. The error count is taken before the boot and compared at the end of
// each test, which makes an error logged while registering fail as surely as one logged while
// building.
class TemplatesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GameOptions o;
    o.headless = true;
    o.memoryStore = true;
    // Taken before Boot, since Log::errors is a running count: read afterwards, it would already
    // hold the errors of registering the templates and hide them.
    errorsBefore = Log::errors;
    ASSERT_EQ(Game::Boot(o), "");  // registers the templates
  }
  void TearDown() override { Game::Shutdown(); }
  long errorsBefore = 0;
};

// Shared by beasts and enemies. A failed ASSERT here returns from this helper only, so the calling
// loop still goes on to its own checks of the same object.
void ExpectAnimated(GameObject* go, const std::string& path) {
  auto* anim = go->GetComponent<Animator>();
  ASSERT_NE(anim, nullptr) << path;
  for (const char* s : {"Idle_1", "Walk_1", "Fly_01", "Die", "Atk_1"}) EXPECT_TRUE(anim->HasState(s)) << path << " " << s;
  EXPECT_NE(go->GetComponent<ProceduralPose>(), nullptr) << path;
  EXPECT_FALSE(go->GetComponentsInChildren<SkinnedMeshRenderer>().empty()) << path;
}

// Every picture of a creature the interface asks for (each roster beast's
// portrait and card icon, each enemy kind's portrait, each boss's card) is
// rendered from that kind's own model where frames are drawn, and no drawn
// placeholder is left for any of them; a headless game builds none.
TEST_F(TemplatesTest, EveryBeastAndEnemyKindGetsAPictureFromItsOwnModel) {
  // The order matters below: front() is a roster portrait and back() is a boss card, so the
  // headless check samples one of each.
  std::vector<std::string> names;
  const PlayerTable& t = PlayerTable::Instance();
  for (const MonsterPool* pool : {&t.Y_Pool, &t.M_Pool, &t.H_Pool, &t.A_Pool, &t.S_Pool})
    for (const MonsterData& m : pool->Monsters) names.insert(names.end(), {m.headPortrait, m.BigIcon});
  for (const EnemyInfo& e : EnemyTable::Instance().enemyInfos) names.push_back(e.headPortrait);
  for (int boss = 0; boss < 4; ++boss) names.push_back("BigIcon/" + std::string(NameOf(EnemyType(boss))));
  // 32 beasts with two pictures each, 36 enemy portraits and 4 boss cards make 104. A row added to
  // either table has to change these numbers too.
  ASSERT_EQ(names.size(), 32u * 2 + 36 + 4);
  for (const std::string& n : ui::SpriteFactory::Names())
    EXPECT_FALSE(n.starts_with("Portrait/") || n.starts_with("BigIcon/")) << "a drawn placeholder is left: " << n;

  const int bakedBefore = Portraits::cost().baked;
  for (const std::string& n : {names.front(), names.back()}) {
    ASSERT_TRUE(ui::SpriteFactory::Has(n)) << n;
    EXPECT_EQ(ui::SpriteFactory::Get(n)->image->width, 4) << "headless: one blank picture, no model built";
  }
  EXPECT_EQ(Portraits::cost().baked, bakedBefore);

  // The headless check above has already fetched two names as blank pictures 4 wide. Both prefixes
  // are forgotten after the backend is swapped, because a blank kept from before would fail the
  // size check below.
  RenderSystem::Install(std::make_unique<NullBackend>(true));  // frames drawn from here on
  ui::SpriteFactory::Forget("Portrait/");
  ui::SpriteFactory::Forget("BigIcon/");
  const int problems = ui::SpriteFactory::problems();
  for (const std::string& n : names) {
    ASSERT_TRUE(ui::SpriteFactory::Has(n)) << n;
    SpritePtr s = ui::SpriteFactory::Get(n);
    ASSERT_TRUE(s && s->image) << n;
    const bool icon = n.starts_with("BigIcon/");
    EXPECT_EQ(s->image->width, icon ? Portraits::kIconSize : Portraits::kPortraitSize) << n;
    // The part after the slash, so "BigIcon/X" and "Portrait/X" both look up the triangles drawn
    // for "X".
    const std::string kind = n.substr(n.find('/') + 1);
    ASSERT_TRUE(Portraits::trianglesDrawn().count(kind)) << n;
    EXPECT_GT(Portraits::trianglesDrawn().at(kind), 500) << n << " was not drawn from its model";
  }
  EXPECT_EQ(ui::SpriteFactory::problems(), problems) << "a name fell back to a recipe or a white sprite";
  // A floor, not an exact count: 104 names are asked for and more than 60 new bakes must result.
  EXPECT_GT(Portraits::cost().baked, bakedBefore + 60) << "each picture once; kinds share nothing but their meshes";
  EXPECT_EQ(Log::errors, errorsBefore);
}

TEST_F(TemplatesTest, EveryBeastAndEnemyKindBuildsOnce) {
  size_t beasts = 0, enemies = 0;
  for (const MonsterPool* pool : {&PlayerTable::Instance().Y_Pool, &PlayerTable::Instance().M_Pool,
                                  &PlayerTable::Instance().H_Pool, &PlayerTable::Instance().A_Pool,
                                  &PlayerTable::Instance().S_Pool})
    for (const MonsterData& m : pool->Monsters) {
      ++beasts;
      // What follows the last slash: "A/B/C" gives "C". Without a slash, npos + 1 wraps to 0 and
      // the whole path is the name.
      std::string name = m.prefab.substr(m.prefab.rfind('/') + 1);
      EXPECT_NE(CreatureTemplates::Model(name), nullptr) << "no recipe lists " << name;
      GameObject* go = Instantiate(Resources::Load(m.prefab));
      ASSERT_NE(go, nullptr) << m.prefab;
      ExpectAnimated(go, m.prefab);
      auto* ctrl = go->GetComponent<PlayerModelCtrl>();
      ASSERT_NE(ctrl, nullptr) << m.prefab;
      ASSERT_TRUE(ctrl->AtkPos) << m.prefab;
      EXPECT_GT(ctrl->AtkPos->transform().localPosition().z, 0) << "the bite is ahead of " << m.prefab;
      auto* zone = go->GetComponentInChildren<SphereCollider>();
      ASSERT_NE(zone, nullptr) << m.prefab;
      EXPECT_TRUE(zone->isTrigger) << m.prefab;
      Destroy(go);
    }
  const auto& infos = EnemyTable::Instance().enemyInfos;
  // k is both the table row and the EnemyType value, so the enemy table must stay in the order of
  // the enum; the enemyType checks below fail when a row is out of place.
  for (size_t k = 0; k < infos.size(); ++k) {
    ++enemies;
    const std::string kind(NameOf(EnemyType(int(k))));
    EXPECT_NE(CreatureTemplates::Model(kind), nullptr) << "no recipe lists " << kind;
    GameObject* go = Instantiate(Resources::Load(infos[k].prefab));
    ASSERT_NE(go, nullptr) << infos[k].prefab;
    ExpectAnimated(go, infos[k].prefab);
    EXPECT_EQ(go->layer, LayerMask::NameToLayer("Enemy"));
    // Kinds up to and including this one take the boss branch and leave by continue, so the
    // EnemyAi checks further down never see them. Reordering the enum moves this border.
    if (k <= size_t(EnemyType::火龙)) {  // the land bosses think with the boss brain
      EXPECT_EQ(go->tag, "Boss");
      auto* boss = go->GetComponent<BossAI>();
      ASSERT_NE(boss, nullptr) << infos[k].prefab;
      EXPECT_EQ(int(boss->enemyType), int(k));
      EXPECT_EQ(boss->canFly, k == size_t(EnemyType::火龙));
      ASSERT_TRUE(boss->AICollider && boss->AtkPos && boss->shotPoint) << infos[k].prefab;
      EXPECT_FALSE(boss->AICollider->isTrigger);
      EXPECT_EQ(go->GetComponent<EnemyAi>(), nullptr);
      Destroy(go);
      continue;
    }
    EXPECT_EQ(go->tag, "Enemy");
    auto* ai = go->GetComponent<EnemyAi>();
    ASSERT_NE(ai, nullptr) << infos[k].prefab;
    EXPECT_EQ(int(ai->enemyType), int(k));
    EXPECT_NE(go->GetComponent<NavMeshAgent>(), nullptr);
    ASSERT_TRUE(ai->AICollider && ai->AITrigger) << infos[k].prefab;
    EXPECT_FALSE(ai->AICollider->isTrigger);
    EXPECT_TRUE(ai->AITrigger->isTrigger);
    EXPECT_FALSE(ai->AITrigger->enabled()) << "a living enemy cannot be eaten";
    EXPECT_FALSE(ai->meshRenderers.empty());
    Destroy(go);
  }
  // Beasts and enemies are counted one per table row, so a path registered with no row behind it
  // makes the totals differ.
  EXPECT_EQ(CreatureTemplates::Paths().size(), beasts + enemies);
  EXPECT_EQ(Log::errors, errorsBefore) << "registering or building the templates logged errors";
}

// Every boss effect, projectile, the claw and the egg build from content without a complaint.
TEST_F(TemplatesTest, EveryBossEffectClawAndEggBuilds) {
  // A missing or malformed file makes the parse throw, which fails the test.
  std::ifstream in(std::string(YISHOU_SOURCE_DIR) + "/content/bosses/effects.json");
  nlohmann::json j = nlohmann::json::parse(in);
  std::vector<std::string> paths{"Trap/Claw", "Prop/Egg"};
  for (auto& [path, look] : j["effects"].items()) paths.push_back(path);
  // Two paths are fixed, so the file must supply at least nine effects. An absent "effects" key
  // would add none and be caught here instead of letting the loop pass on two objects.
  ASSERT_GT(paths.size(), 10u);
  for (const std::string& path : paths) {
    GameObject* go = Instantiate(Resources::Load(path));
    ASSERT_NE(go, nullptr) << path;
    EXPECT_FALSE(go->GetComponentsInChildren<MeshRenderer>(true).empty()) << path;
    Destroy(go);
  }
  EXPECT_EQ(Log::errors, errorsBefore) << "building the boss templates logged errors";
}

}  // namespace
}  // namespace yishou
