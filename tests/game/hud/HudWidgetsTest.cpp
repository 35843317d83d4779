// The floating bars over enemies and eggs, and the minimap.
#include "HudFixture.h"
#include "engine/render/Draw2D.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiSystem.h"
#include "game/data/PrefKeys.h"
#include "game/effects/EggHpPanel.h"
#include "game/effects/HeadHPPanel.h"
#include "game/hud/ObjectiveLine.h"
#include "game/hud/SmallMap.h"
#include "game/world/GameManager.h"

namespace yishou::test {
namespace {

// Checks the widgets that float over the world or lie on the HUD: bars over enemies and eggs, both
// maps, the class banner, the pause button and the objective's text. The tests place objects, step
// frames so that the widgets follow, and read fills, positions and screen rectangles directly.
// What covers what is judged in two ways, by pressing a button through its name and by the order
// of quads in the overlay's draw list, where an earlier quad lies under a later one. Rectangles
// that merely touch do not count as overlapping.
bool Overlap(const ui::Rect& a, const ui::Rect& b) {
  return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}
// Both axes must agree to within half a unit, which absorbs rounding in the layout.
bool Near(glm::vec2 a, glm::vec2 b) { return glm::all(glm::lessThan(glm::abs(a - b), glm::vec2(0.5f))); }
ui::Rect ScreenRectOf(const char* name) {
  GameObject* g = GameObject::Find(name);
  // An object that is not found gives a default rectangle instead of a null dereference.
  return g ? ui::Rt(g)->ScreenRect() : ui::Rect{};
}

class HudWidgetsTest : public HudWorld {};

TEST_F(HudWidgetsTest, HeadBarLosesSharesHidesWhenEmptyAndRefills) {
  GameObject* anchor = GameObject::Create("HpPanel");
  auto* bar = anchor->AddComponent<HeadHPPanel>();
  Frames(1);
  EXPECT_FALSE(anchor->activeSelf()) << "hidden until bitten";
  bar->InitData(12, "白虎");
  EXPECT_EQ(Text(bar->LvAndName), "等级 12 白虎");
  // The argument is the share lost, not the share left: 1 - 0.4 is 0.6, then 0.2, and the third
  // bite stops at 0 instead of -0.2.
  const float expected[] = {0.6f, 0.2f, 0};
  for (float e : expected) {
    bar->ShowEnemyInfo(0.4f);
    EXPECT_NEAR(bar->hp->fillAmount(), e, 1e-5f);
  }
  EXPECT_FALSE(anchor->activeSelf()) << "an empty bar hides";
  // A negative share gives back: 0 + 1 fills the bar, and the hidden anchor is shown again.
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
  // The drawn bar is not a child of the enemy, so its removal needs a check of its own. The handle
  // is taken first, because `bar` itself goes with the enemy and cannot be asked afterwards.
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
  // At 200 units for a world 600 wide, x 300 becomes 100 and z -150 becomes -50. The picture
  // slides the opposite way under the fixed arrow, hence -100 and 50.
  map->map_img->sizeDelta = {200, 200};
  player->transform().SetPosition({300, 4, -150});
  player->transform().SetRotation(Euler({0, 90, 0}));
  Frames(1);
  EXPECT_NEAR(map->map_img->anchoredPosition.x, -100, 1e-3f);
  EXPECT_NEAR(map->map_img->anchoredPosition.y, 50, 1e-3f);
  const float z = map->player_img->transform().localEulerAngles().z;
  // Adding 360 before the remainder lets -90 and 270 pass as the same angle.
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
  // Here the picture stays and the marker moves, so the sign is the player's own: 150 of 600 is a
  // quarter of the width.
  EXPECT_NEAR(at.x, 150 * size.x / 600, 1e-3f);
  EXPECT_NEAR(at.y, 75 * size.y / 600, 1e-3f);
  ASSERT_TRUE(Ui::Press("MapCloseBtn"));
  EXPECT_FALSE(full->activeSelf());
}

TEST_F(HudWidgetsTest, ClassBannerSettlesClearOfTheBarsTheMapAndThePauseButton) {
  const glm::vec2 saved = ui::Canvas::screenSize;
  // The desktop's default window, and the narrow and small ones it may be resized to.
  for (glm::vec2 size : {glm::vec2(1280, 720), glm::vec2(960, 720), glm::vec2(800, 500)}) {
    SCOPED_TRACE(testing::Message() << size.x << "x" << size.y);
    // Set before MakeHud, so the HUD is laid out for this window from the start.
    ui::Canvas::screenSize = size;
    MakeHud(10, 550);
    hud->ShowClassInfo("麒麟", "荒兽", "麒麟的传说");
    Seconds(1);
    const ui::Rect banner = ui::Rt(hud->ClassInfoObj.Get())->ScreenRect();
    const ui::Rect card = ScreenRectOf("PlayerInfo");
    // The card's width on screen carries the current scale, so the banner's least width is taken
    // as a proportion of it, with one percent of slack.
    EXPECT_GE(banner.size().x, 0.99f * card.size().x * 236 / 452) << "no smaller than its own size";
    const ui::Rect screen{{0, 0}, size};
    EXPECT_TRUE(banner.min.x >= 0 && banner.min.y >= 0 && banner.max.x <= screen.max.x && banner.max.y <= screen.max.y);
    for (const char* other : {"PlayerInfo", "MonsterInfoObj", "SmallMap", "PauseBtn"})
      EXPECT_FALSE(Overlap(banner, ScreenRectOf(other))) << other;
    TearDown();
    // Leaves a fresh world after the last size too, for the framework's TearDown to take down.
    SetUp();
  }
  ui::Canvas::screenSize = saved;
}

// The pause button is drawn and hit under every panel: an open panel's dim
// cover darkens it with the world and the bars, and it cannot be pressed through.
TEST_F(HudWidgetsTest, PanelsDimTheHudAndCoverThePauseButton) {
  // Both keys are stored before the game manager is created, so it finds them when it starts.
  Write(keys::isFirstGame, 1);
  Write(keys::ShowGuide, 1);
  GameManager* gm = GameManager::Create();
  MakeHud(5, 100);
  ASSERT_TRUE(Ui::Press("PauseBtn")) << Ui::Press("PauseBtn").error;
  EXPECT_TRUE(gm->paused());
  EXPECT_FALSE(Ui::Press("PauseBtn")) << "covered by the pause panel";
  gm->ClosePausePanel();
  // The lose panel stays open from here on, so the draw list below is read with its cover in
  // place.
  gm->LosePanel->SetActive(true);
  EXPECT_FALSE(Ui::Press("PauseBtn")) << "covered by the lose panel";

  Frames(1);
  const auto& quads = DrawList2D::Overlay().quads();
  const glm::vec2 full = ui::Canvas::screenSize;
  // Gives the index of the first matching quad, which is its place in the drawing order, or -1
  // when none matches.
  auto at = [&](auto&& match) {
    for (size_t i = 0; i < quads.size(); ++i)
      if (match(quads[i])) return int(i);
    return -1;
  };
  const int dim = at([&](const Quad2D& q) {
    return !q.image && q.color.r == 0 && q.color.a >= 0.5f && q.color.a < 1 && Near(q.corners[0], glm::vec2(0)) &&
           Near(q.corners[2], full);
  });
  ASSERT_GE(dim, 0) << "a translucent black quad over the whole screen";
  const ui::Rect pause = ScreenRectOf("PauseBtn"), info = ScreenRectOf("PlayerInfo");
  auto inside = [](const ui::Rect& r) {
    // The rectangle is captured by value, because the returned predicate outlives the call that
    // made it.
    return [r](const Quad2D& q) { return Near(q.corners[0], r.min) && Near(q.corners[2], r.max); };
  };
  // A button that was not drawn would give -1, which also counts as less than `dim`, so its
  // presence is settled first.
  ASSERT_GE(at(inside(pause)), 0);
  EXPECT_LT(at(inside(pause)), dim) << "the pause button lies under the cover";
  EXPECT_LT(at(inside(info)), dim) << "so do the HUD's bars";
}

// The objective's cases that need no enemy table: inside a realm, and a
// growth ready, which outranks every hunt.
TEST(ObjectiveText, RealmsAndAReadyGrowthComeFirst) {
  MapLayout layout;
  layout.regions.push_back({"溪林野", {0, 0}, 40, 1, 10});
  layout.grounds.push_back({0, {0, 18}, 12, 1, 2, {}});
  struct Case {
    ObjectiveState s;
    const char* want;
  };
  ObjectiveState inRealm;
  inRealm.realm = 1;
  ObjectiveState beaten = inRealm;
  beaten.realmBeaten = true;
  ObjectiveState grow;
  grow.lv = 10;
  grow.canGrow = true;
  grow.evolveKey = "RB";
  // Growth and realm are both set here, and the realm's boss is the text expected: a realm
  // outranks even a ready growth.
  ObjectiveState growInRealm = grow;
  growInRealm.realm = 3;
  const Case cases[] = {{inRealm, "击败并吞噬齐天巨猿"},
                        {beaten, "穿过传送门返回蛮荒大陆"},
                        {grow, "按 RB 进化为更强的异兽"},
                        {growInRealm, "击败并吞噬噬月巨鲲"}};
  for (const Case& c : cases) EXPECT_EQ(ObjectiveText(layout, c.s), c.want);
  EXPECT_EQ(HuntingGround(layout, 1), 0);
  EXPECT_EQ(HuntingGround(MapLayout{}, 5), -1) << "no ground, no hunt";
}

}  // namespace
}  // namespace yishou::test
