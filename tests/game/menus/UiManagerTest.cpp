/*
 * Drives the main menu through its screens and checks what the player sees, what is stored and
 * which analytics events go out. A test writes the stored keys first and then calls BuildMenu,
 * because the first screen is picked from them; after that it presses buttons by name, lets time
 * run and reads back keys, active objects and PlayerTable. The longest path goes from the start
 * screen over the wheel and the hatching bar to the reveal and the loading of the world. Tests
 * that hatch put a short HatchTime into the shared OtherSetting beforehand and unload it at their
 * end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "MenuFixture.h"
#include "engine/audio/Audio.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "game/data/OtherSetting.h"
#include "game/data/PlayerTable.h"
#include "game/data/PrefKeys.h"
#include "game/host/ADManager.h"
#include "game/menus/HatchEgg.h"
#include "game/menus/RotaryTablePanel.h"
#include "game/menus/UiManager.h"
#include "engine/ui/UiSystem.h"

using namespace yishou;

namespace {

class UiManagerTest : public MenuFixture {
 protected:
  // True once the event has been sent at least one time; neither the order nor the number of
  // sendings is looked at.
  bool Sent(const std::string& event) const {
    return std::find(host->analytics.begin(), host->analytics.end(), event) != host->analytics.end();
  }
  // Draws on the wheel and waits for the lucky-get panel.
  void DrawAnEgg() {
    Press("DrawBtn");
    // RunUntil gives back the time it took, so a result equal to the limit means the panel did not
    // come. A failed ASSERT leaves just this helper, and the calling test runs on.
    ASSERT_LT(RunUntil([] { return Active("LuckyGetPanel"); }, 12), 12);
    Run(0.6);  // it pops up
  }
};

TEST(MenuScreens, FirstScreenFollowsTheThreeKeys) {
  struct Case { int gameOver, haveRole, firstGame; MenuScreen screen; };
  // Any gameOver other than 1 leads to the start screen, as the row with 2 shows. At 1 an owned
  // beast wins whatever firstGame says; without one, firstGame 1 gives the choice of eggs and 0
  // the lottery.
  const Case cases[] = {
      {0, 0, 0, MenuScreen::Start},      {0, 1, 1, MenuScreen::Start},      {2, 1, 0, MenuScreen::Start},
      {1, 1, 0, MenuScreen::OwnedBeast}, {1, 1, 1, MenuScreen::OwnedBeast}, {1, 0, 1, MenuScreen::EggChoice},
      {1, 0, 0, MenuScreen::EggLottery},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FirstScreenFor(c.gameOver, c.haveRole, c.firstGame), c.screen)
        << c.gameOver << " " << c.haveRole << " " << c.firstGame;
}

TEST(MenuScreens, ProgressTextIsWholePercentWithASpace) {
  EXPECT_EQ(HatchProgressText(0), "当前孵化进度:0 %");
  // 49.9 percent is cut, not rounded, so the text cannot say 100 before the hatching is complete.
  EXPECT_EQ(HatchProgressText(0.499f), "当前孵化进度:49 %");
  EXPECT_EQ(HatchProgressText(1), "当前孵化进度:100 %");
}

TEST_F(UiManagerTest, ANewPlayerStartsOnTheStartScreenAndTheFirstPressShowsNoInterstitial) {
  UiManager* ui = BuildMenu();
  ASSERT_NE(ui, nullptr);
  EXPECT_TRUE(Active("StartPanel"));
  for (const char* hidden : {"DrawPanel", "SelectPanel", "LuckyGetPanel", "HatchPanel", "MenuLoadingPanel", "SettingPanel"})
    EXPECT_FALSE(Active(hidden)) << hidden;
  EXPECT_TRUE(Sent("enterGame"));
  // The text of a freshly built menu has no space before the sign, unlike that of
  // HatchProgressText. The hatching test below uses this difference to tell that no progress has
  // been written yet.
  EXPECT_EQ(ui->tips->text, "当前孵化进度:0%");

  ADManager* ad = ADManager::Instance();
  Press("StartBtn");
  EXPECT_FALSE(ad->canShowInsert);
  EXPECT_EQ(Read(keys::firstTimeEnterGame), 1);
  EXPECT_TRUE(Active("DrawPanel"));
  EXPECT_TRUE(Active("StartPanel"));  // the start screen stays underneath
  EXPECT_TRUE(Sent("clickStart"));
  EXPECT_TRUE(Sent("enterSelectionInterface"));

  // The wheel covers the start button; the next press comes on a later visit.
  EXPECT_FALSE(Ui::Press("StartBtn").ok);
  // firstTimeEnterGame is 1 by now, so the same press on the reopened menu allows the
  // interstitial.
  ReopenMenu();
  Press("StartBtn");
  EXPECT_TRUE(ADManager::Instance()->canShowInsert);
  EXPECT_FLOAT_EQ(ADManager::Instance()->insertDelaySetTime, 0.8f);
}

TEST_F(UiManagerTest, AfterARebirthTheEggChoiceOpensDirectly) {
  // With no role stored these keys amount to 1, 0, 1, the egg choice row in the table of
  // FirstScreenFor.
  Write(keys::GameOver, 1);
  Write(keys::isFirstGame, 1);
  BuildMenu();
  EXPECT_FALSE(Active("StartPanel"));
  EXPECT_TRUE(Active("SelectPanel"));
  EXPECT_FALSE(Active("DrawPanel"));
  EXPECT_FALSE(Sent("enterSelectionInterface"));

  Press("EggBtn5");
  EXPECT_EQ(Read(keys::EggId), 5);
  EXPECT_TRUE(Active("Canvas/SelectPanel/EggBtn5/Selected"));
  EXPECT_FALSE(Active("Canvas/SelectPanel/EggBtn0/Selected"));
  HatchEgg* eggs = UiManager::Instance()->DrawPanel->hatchEgg.Get();
  // The stage follows the choice at once: of all the eggs just the one with the chosen index is
  // active, before anything is confirmed.
  for (int i = 0; i < eggs->eggCount(); ++i) EXPECT_EQ(eggs->Eggs[i]->activeSelf(), i == 5) << i;
  Press("ConfirmBtn");
  Run(0.6);
  EXPECT_TRUE(Active("LuckyGetPanel"));
  EXPECT_EQ(UiManager::Instance()->LuckyGetEggImg->sprite, UiManager::Instance()->EggSprites[5]);
}

// The whole path of a new player: wheel, hatching bar, reveal, loading bar.
TEST_F(UiManagerTest, HatchingRunsTheBarRevealsACubAndOffersTheWorldAfterTheGlow) {
  // OtherSetting is shared by the whole program, so the short time set here would reach later
  // tests without the Unload at the end.
  OtherSetting s;
  s.HatchTime = 2;
  OtherSetting::SetInstance(s);
  bool worldLoaded = false;
  // Scene 2 is the world, and |= keeps the flag once it is set. i is captured by value because the
  // loop variable is gone when a scene is built later.
  for (int i = 0; i < 3; ++i) SceneManager::Register(i, "Scene" + std::to_string(i), [i, &worldLoaded] { worldLoaded |= i == 2; });
  UiManager* ui = BuildMenu();
  Press("StartBtn");
  DrawAnEgg();
  // The draw is random and has stored its result, so the egg is read back here to check that the
  // animated one is the same.
  const int egg = Read(keys::EggId);
  Press("StartHatchBtn");
  EXPECT_TRUE(Active("HatchPanel"));
  EXPECT_EQ(ui->hatchTitle->text, "孵化中");
  EXPECT_FALSE(Active("LuckyGetPanel"));
  EXPECT_FALSE(Active("DrawPanel"));
  EXPECT_EQ(Read(keys::GameOver), 0);
  HatchEgg* eggs = ui->DrawPanel->hatchEgg.Get();
  EXPECT_TRUE(eggs->HatchEffect->activeSelf());
  ASSERT_TRUE(ui->EggAni);
  EXPECT_EQ(ui->EggAni->gameObject(), eggs->Eggs[egg].Get());
  EXPECT_TRUE(ui->EggAni->playing());

  // The text climbs in whole percent and never goes back.
  const std::regex form("当前孵化进度:(\\d+) %");
  // Starts below 0 so that a first reading of 0 % passes as a climb.
  int last = -1;
  while (Read(keys::isHaveRole) == 0 && Time::time < 30) {
    Runtime::Tick(kFrame);
    std::smatch m;
    const std::string text = ui->tips->text;
    // The key is read again because the tick just made may have ended the hatching, and the final
    // text is checked after the loop. The starting text lacks the space, would not match the
    // pattern and is passed over.
    if (Read(keys::isHaveRole) == 0 && text != "当前孵化进度:0%") {
      ASSERT_TRUE(std::regex_match(text, m, form)) << text;
      EXPECT_GE(std::stoi(m[1]), last);
      last = std::stoi(m[1]);
    }
  }
  ASSERT_EQ(Read(keys::isHaveRole), 1);
  EXPECT_EQ(ui->tips->text, "当前孵化进度:100 %");
  EXPECT_EQ(ui->hatchTitle->text, "孵化成功") << "the heading no longer says the egg is hatching";
  EXPECT_FALSE(Active("HatchProgressBar"));  // the bar goes, the text stays
  EXPECT_FALSE(eggs->HatchEffect->activeSelf());
  for (auto& e : eggs->Eggs) EXPECT_FALSE(e->activeSelf());

  // A cub, whatever the egg was.
  PlayerTable& table = PlayerTable::Instance();
  EXPECT_EQ(table.stateType.get(), 0);
  ASSERT_NE(table.GetMonsterData(0, table.monsterId), nullptr);
  ASSERT_NE(ui->playerModel(), nullptr);
  EXPECT_EQ(ui->playerModel()->name, table.monsterName() + "(Clone)");
  EXPECT_EQ(ui->hatchHint->text, "<color=#ffe066>" + table.monsterName() + "</color>破壳而出!");

  // The button to the world comes 2.6 s after the reveal began, not before.
  Run(2.55);
  // 2.55 s have passed here, just short of the 2.6; the next 0.1 s crosses the mark.
  EXPECT_FALSE(Active("StartGameBtn"));
  Run(0.1);
  EXPECT_TRUE(Active("StartGameBtn"));
  EXPECT_FLOAT_EQ(ui->HatchProgress->fillAmount(), 0);  // reset 1 s after the reveal

  Press("StartGameBtn");
  EXPECT_TRUE(Active("MenuLoadingPanel"));
  EXPECT_TRUE(Sent("ClickStartGame"));
  Handle<ui::Image> bar = ui->Progress;
  // The limit of 2.6 lies above the 2.55 allowed, so a bar that does not fill returns 2.6 and
  // fails here.
  EXPECT_LE(RunUntil([&] { return bar->fillAmount() >= 1; }, 2.6), 2.55);  // 1 to 2.5 s
  Run(2.5);  // the loader's fade, then the world
  EXPECT_TRUE(worldLoaded);
  OtherSetting::Unload();
}

// After the reveal the shade on the left leaves every cub, the wide ones
// (a boar, a beetle side on) included, in the open.
TEST_F(UiManagerTest, EveryCubStandsClearOfTheShadeAfterTheReveal) {
  OtherSetting s;
  s.HatchTime = 0.5f;
  OtherSetting::SetInstance(s);
  UiManager* ui = BuildMenu();
  Press("StartBtn");
  DrawAnEgg();
  Press("StartHatchBtn");
  ASSERT_LT(RunUntil([] { return Read(keys::isHaveRole) == 1; }, 5), 5);
  Run(1);
  const ui::Rect shade = ui::Rt(ui->HatchPanel->transform().Find("Shade")->gameObject())->ScreenRect();
  Camera* cam = Camera::main();
  ASSERT_NE(cam, nullptr);
  PlayerTable& table = PlayerTable::Instance();
  for (int i = 0; i < int(table.Y_Pool.Monsters.size()); ++i) {
    // One menu serves for all cubs: the table is pointed at entry i and the model is shown anew,
    // without hatching again.
    table.InitPlayerData(0, i);
    SCOPED_TRACE(table.monsterName());
    ui->ShowPlayerModel(false);
    Run(0.6);  // a pop-in scale
    // Starts inside out, with min far above max, so the first corner sets both.
    ui::Rect seen{glm::vec2(1e9f), glm::vec2(-1e9f)};
    for (MeshRenderer* r : ui->playerModel()->GetComponentsInChildren<MeshRenderer>()) {
      const Bounds b = r->worldBounds();
      for (int c = 0; c < 8; ++c) {
        // The three bits of c choose the sides of the box: c = 5, binary 101, takes max x, min y
        // and max z. All eight corners are projected because which of them lies outermost on the
        // screen depends on the view.
        const glm::vec3 corner(c & 1 ? b.max.x : b.min.x, c & 2 ? b.max.y : b.min.y, c & 4 ? b.max.z : b.min.z);
        const glm::vec2 p = cam->WorldToOverlayPoint(corner);
        seen.min = glm::min(seen.min, p);
        seen.max = glm::max(seen.max, p);
      }
    }
    EXPECT_GT(seen.min.x, shade.max.x);
    // The whole cub stands on the stage: none fills it or spills off it.
    EXPECT_LT(seen.max.x, float(Screen::width)) << "off the right edge";
    EXPECT_LT(seen.height(), 0.8f * float(Screen::height)) << "fills the screen";
  }
  OtherSetting::Unload();
}

TEST_F(UiManagerTest, AnOwnedBeastIsShownAtOnceAtItsDisplayScale) {
  struct Case { int index; float scale; bool grows; };
  // 爪蛙 is entry 0 of the cubs, 寄居蟹 entry 5 (it grows in), 仙羊 entry 1.
  const Case cases[] = {{0, 4, false}, {1, 4, false}, {5, 4, true}};
  // The framework has already called SetUp and will call TearDown once more after the loop, so
  // both must bear a repeated call. In return each case gets a fresh menu and fresh keys.
  for (const Case& c : cases) {
    SetUp();
    PlayerTable::Instance().InitPlayerData(0, c.index);
    Write(keys::isHaveRole, 1);
    Write(keys::GameOver, 1);
    UiManager* ui = BuildMenu();
    EXPECT_FALSE(Active("StartPanel"));
    EXPECT_TRUE(Active("StartGameBtn"));
    GameObject* model = ui->playerModel();
    ASSERT_NE(model, nullptr);
    // A growing beast is caught below its scale before any time runs, then given 0.6 s to reach
    // it; the others must stand at 4 without waiting.
    if (c.grows) {
      EXPECT_LT(model->transform().localScale().x, c.scale) << model->name;
      Run(0.6);
    }
    EXPECT_NEAR(model->transform().localScale().x, c.scale, 1e-3) << model->name;
    TearDown();
  }
}

// A stored egg id from an older or damaged save: the beast still hatches.
TEST_F(UiManagerTest, AnEggIdOutsideTheEggsStillHatchesACub) {
  OtherSetting s;
  s.HatchTime = 1;
  OtherSetting::SetInstance(s);
  Write(keys::GameOver, 1);
  Write(keys::isFirstGame, 1);
  Write(keys::EggId, 99);
  UiManager* ui = BuildMenu();
  // Index 99 has no sprite, so the picture that was there before must stay. For the same reason
  // there is no egg animator after the start, and hatching has to finish without one.
  const SpritePtr before = ui->LuckyGetEggImg->sprite;
  Press("ConfirmBtn");
  Run(0.6);
  EXPECT_EQ(ui->LuckyGetEggImg->sprite, before);
  Press("StartHatchBtn");
  EXPECT_FALSE(ui->EggAni);
  Run(1.5);
  EXPECT_EQ(Read(keys::isHaveRole), 1);
  EXPECT_NE(ui->playerModel(), nullptr);
  OtherSetting::Unload();
}

TEST_F(UiManagerTest, MutedHatchingSoundIsSilentAndNeverStarted) {
  Write(keys::SoundMute, 1);
  UiManager* ui = BuildMenu();
  AudioSource* source = ui->audioSource.Get();
  ui->PlayHatchSound(true);
  EXPECT_FLOAT_EQ(source->volume(), 0);
  EXPECT_FALSE(source->enabled());
  EXPECT_FALSE(source->isPlaying());

  // The key is read at the call, so a change takes effect with the next PlayHatchSound on the same
  // menu.
  Write(keys::SoundMute, 0);
  ui->PlayHatchSound(true);
  EXPECT_TRUE(source->enabled());
  EXPECT_FLOAT_EQ(source->volume(), OtherSetting::Instance().SoundVolume);
  ui->PlayHatchSound(false);
  EXPECT_FALSE(source->enabled());
}

TEST_F(UiManagerTest, TheSkyTurnsADegreeASecondFrom73AndWraps) {
  UiManager* ui = BuildMenu();
  HatchEgg* eggs = ui->DrawPanel->hatchEgg.Get();
  // Measured from the current value, since building the menu may already have turned the sky a
  // little.
  const float start = eggs->v;
  Run(2);
  EXPECT_NEAR(eggs->v - start, 2, 0.05);
  EXPECT_NEAR(eggs->skybox->GetFloat("_Rotation"), eggs->v, 1e-4);
  // At one degree a second 0.02 s adds 0.02, which makes 360.01 and so passes the full turn; v has
  // to come back near 0.
  eggs->v = 359.99f;
  Run(0.02);
  EXPECT_LT(eggs->v, 1);
}

}  // namespace
