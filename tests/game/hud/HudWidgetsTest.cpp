// The floating bars over enemies and eggs, and the minimap.
#include "HudFixture.h"
#include "engine/ui/UiSystem.h"
#include "game/hud/EggHpPanel.h"
#include "game/hud/HeadHPPanel.h"
#include "game/hud/SmallMap.h"

namespace yishou::test {
namespace {

class HudWidgetsTest : public HudWorld {};

TEST_F(HudWidgetsTest, HeadBarLosesSharesHidesWhenEmptyAndRefills) {
  GameObject* anchor = GameObject::Create("HpPanel");
  auto* bar = anchor->AddComponent<HeadHPPanel>();
  Frames(1);
  EXPECT_FALSE(anchor->activeSelf()) << "hidden until bitten";
  bar->InitData(12, "白虎");
  EXPECT_EQ(Text(bar->LvAndName), "Lv12 白虎");
  const float expected[] = {0.6f, 0.2f, 0};
  for (float e : expected) {
    bar->ShowEnemyInfo(0.4f);
    EXPECT_NEAR(bar->hp->fillAmount(), e, 1e-5f);
  }
  EXPECT_FALSE(anchor->activeSelf()) << "an empty bar hides";
  bar->ShowEnemyInfo(-1);
  EXPECT_FLOAT_EQ(bar->hp->fillAmount(), 1);
  EXPECT_TRUE(anchor->activeSelf());
  Seconds(1.1);
  EXPECT_NEAR(bar->hurt->fillAmount(), 1, 1e-4f);
  bar->HideHeadPanel();
  EXPECT_FALSE(anchor->activeSelf());
}

TEST_F(HudWidgetsTest, EnemyBarObjectsGoWithTheirOwner) {
  GameObject* enemy = GameObject::Create("Enemy");
  GameObject* anchor = GameObject::Create("HpPanel", enemy);
  auto* bar = anchor->AddComponent<HeadHPPanel>();
  Frames(1);
  Handle<GameObject> drawn(bar->hp->gameObject());
  Destroy(enemy);
  Frames(1);
  EXPECT_FALSE(drawn) << "the bar on the head-bar canvas is destroyed with the enemy";
}

TEST_F(HudWidgetsTest, EggBarStaysVisibleAndTakesAPlainName) {
  GameObject* anchor = GameObject::Create("EggPanel");
  auto* bar = anchor->AddComponent<EggHpPanel>();
  Frames(1);
  EXPECT_TRUE(anchor->activeSelf());
  bar->InitData("龙爪");
  EXPECT_EQ(Text(bar->Name), "龙爪");
  bar->ShowEnemyInfo(0.25f);
  EXPECT_NEAR(bar->hp->fillAmount(), 0.75f, 1e-5f);
}

TEST_F(HudWidgetsTest, MinimapKeepsThePlayerInTheMiddleNorthUp) {
  MakeHud(5, 100);
  SmallMap* map = GameObject::Find("SmallMap")->GetComponent<SmallMap>();
  ASSERT_TRUE(map->map_img && map->player_img && map->player);
  map->map_img->sizeDelta = {200, 200};
  player->transform().SetPosition({300, 4, -150});
  player->transform().SetRotation(Euler({0, 90, 0}));
  Frames(1);
  EXPECT_NEAR(map->map_img->anchoredPosition.x, -100, 1e-3f);
  EXPECT_NEAR(map->map_img->anchoredPosition.y, 50, 1e-3f);
  const float z = map->player_img->transform().localEulerAngles().z;
  EXPECT_NEAR(std::fmod(z + 360, 360), 270, 1e-2f) << "the arrow turns against the yaw";
}

TEST_F(HudWidgetsTest, FullMapMarksThePlayerAndCloses) {
  MakeHud(5, 100);
  player->transform().SetPosition({150, 4, 75});
  Frames(1);
  ASSERT_TRUE(Ui::Press("MapBtn")) << Ui::Press("MapBtn").error;
  GameObject* full = GameObject::Find("MapPanel");
  ASSERT_TRUE(full && full->activeSelf());
  GameObject* picture = full->transform().GetChild(0)->gameObject();
  const glm::vec2 size = ui::Rt(picture)->sizeDelta;
  const glm::vec2 at = ui::Rt(picture->transform().Find("playerPos")->gameObject())->anchoredPosition;
  EXPECT_NEAR(at.x, 150 * size.x / 600, 1e-3f);
  EXPECT_NEAR(at.y, 75 * size.y / 600, 1e-3f);
  ASSERT_TRUE(Ui::Press("MapCloseBtn"));
  EXPECT_FALSE(full->activeSelf());
}

}  // namespace
}  // namespace yishou::test
