/*
 * Opens the egg wheel through the real menu and follows a draw from the click to the stored egg.
 * The winner is fixed at the click; the halo then speeds up, runs, slows down and halts on it, and
 * the egg is saved only when the result appears. Other tests step the halo frame by frame, click
 * during a draw, or cut draws short to count winners.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "MenuFixture.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "game/data/PrefKeys.h"
#include "game/menus/HatchEgg.h"
#include "game/menus/RotaryTablePanel.h"
#include "game/menus/UiManager.h"

using namespace yishou;

namespace {

class WheelTest : public MenuFixture {
 protected:
  RotaryTablePanel* OpenWheel() {
    BuildMenu();
    Press("StartBtn");
    return UiManager::Instance()->DrawPanel.Get();
  }
};

TEST_F(WheelTest, TheHaloSpeedsUpRunsSlowsDownAndStopsOnlyAfterTheWinningPhase) {
  RotaryTablePanel* wheel = OpenWheel();
  ASSERT_EQ(wheel->cellCount(), 8);
  std::vector<bool> playing;
  wheel->SetPlayingAction([&](bool on) { playing.push_back(on); });
  Write(keys::EggId, 0);
  const double t0 = Time::time;
  // The argument counts cells from 1, so 4 becomes reward index 3. Called without an argument, as
  // in the later tests, the winner is drawn at random.
  wheel->OnClickDrawFun(4);  // cell number 4 is egg 3
  EXPECT_EQ(wheel->rewardIndex, 3);
  EXPECT_TRUE(wheel->IsOnClickPlaying());
  EXPECT_TRUE(wheel->eff_TurnFrame->activeSelf());

  Run(0.96);
  EXPECT_NEAR(wheel->rewardTime, 0.05f, 1e-4);  // full speed after 19 steps
  // Running to a moment measured from the click, not for a fixed span, keeps the rounding of
  // earlier runs from adding up across the phases.
  Run(2.8 - (Time::time - t0));
  EXPECT_NEAR(wheel->rewardTime, 0.05f, 1e-4);
  // Passes over the winner before the last phase do not stop it.
  Run(4.2 - (Time::time - t0));
  EXPECT_FALSE(wheel->DrawWinning());
  EXPECT_FALSE(wheel->DrawEnd());
  // Each slow-down step adds 0.02 s: 0.05 + 16 * 0.02 = 0.37.
  EXPECT_NEAR(wheel->rewardTime, 0.37f, 1e-3);  // 16 slow-down steps
  Run(4.3 - (Time::time - t0));
  EXPECT_TRUE(wheel->DrawWinning());

  // At most one more lap at 0.37 s a cell.
  const double stop = RunUntil([&] { return wheel->DrawEnd(); }, 8 * 0.37 + 0.1);
  ASSERT_TRUE(wheel->DrawEnd()) << stop;
  EXPECT_EQ(wheel->haloIndex, 3);
  EXPECT_FALSE(wheel->IsOnClickPlaying());
  EXPECT_TRUE(wheel->eff_SelectFrame->activeSelf());
  EXPECT_EQ(playing, (std::vector<bool>{true, false}));
  HatchEgg* eggs = wheel->hatchEgg.Get();
  for (int i = 0; i < eggs->eggCount(); ++i) EXPECT_EQ(eggs->Eggs[i]->activeSelf(), i == 3) << i;
  // On stopping, the winning cell swaps its turning effect for its selected one.
  EXPECT_TRUE(wheel->rewardCellArr[3]->seletEff[0]->activeSelf());
  EXPECT_FALSE(wheel->rewardCellArr[3]->turnEff[0]->activeSelf());

  // The result 1.5 s later, and only then is the egg stored.
  Run(1.45);
  EXPECT_FALSE(Active("LuckyGetPanel"));
  EXPECT_EQ(Read(keys::EggId), 0);
  Run(0.1);
  EXPECT_TRUE(Active("LuckyGetPanel"));
  EXPECT_EQ(Read(keys::EggId), 3);
  EXPECT_EQ(UiManager::Instance()->LuckyGetEggImg->sprite, UiManager::Instance()->EggSprites[3]);
}

TEST_F(WheelTest, TheEggDisplayFollowsTheHaloStepByStep) {
  RotaryTablePanel* wheel = OpenWheel();
  Press("DrawBtn");
  HatchEgg* eggs = wheel->hatchEgg.Get();
  int steps = 0, last = -1;
  while (!wheel->DrawEnd() && steps < 2000) {
    Runtime::Tick(kFrame);
    if (wheel->haloIndex != last) {
      last = wheel->haloIndex;
      ++steps;
      for (int i = 0; i < eggs->eggCount(); ++i) ASSERT_EQ(eggs->Eggs[i]->activeSelf(), i == last) << i;
      // The step that stops the halo has already switched the turning effect off, so a finished
      // draw is accepted too.
      ASSERT_TRUE(wheel->rewardCellArr[last]->turnEff[0]->activeSelf() || wheel->DrawEnd());
    }
  }
  EXPECT_TRUE(wheel->DrawEnd());
  EXPECT_GT(steps, 8);
}

TEST_F(WheelTest, PressingDrawWhileItRunsOnlyCountsTheClick) {
  RotaryTablePanel* wheel = OpenWheel();
  Press("DrawBtn");
  const int winner = wheel->rewardIndex;
  Run(0.5);
  // The opening press is already recorded, so the count starts from here and only the twenty extra
  // clicks are measured.
  const size_t clicks = std::count(host->analytics.begin(), host->analytics.end(), "clickSelection");
  for (int i = 0; i < 20; ++i) wheel->OnClickDrawFun();
  EXPECT_EQ(std::count(host->analytics.begin(), host->analytics.end(), "clickSelection"), long(clicks) + 20);
  EXPECT_EQ(wheel->rewardIndex, winner);
  EXPECT_TRUE(wheel->IsOnClickPlaying());
}

// Chi-square over seeded draws: 7 degrees of freedom, 24.32 is the 0.1 % tail.
TEST_F(WheelTest, EveryEggWinsWithTheSameChance) {
  RotaryTablePanel* wheel = OpenWheel();
  const int cells = wheel->cellCount(), draws = 8000;
  std::vector<int> wins(cells, 0);
  Random::Seed(12345);
  for (int d = 0; d < draws; ++d) {
    wheel->OnClickDrawFun();
    ++wins[wheel->rewardIndex];
    wheel->StopAllCoroutines();  // end the draw without running its halo
    // The flag must be cleared by hand because the stopped coroutine can no longer do it; left
    // set, the next click would be counted without drawing a new winner.
    wheel->SetIsOnClickPlaying(false);
  }
  // 8000 draws over 8 cells expect 1000 wins each. An egg with 1050 wins adds 50 * 50 / 1000 = 2.5
  // to the sum.
  const double expected = double(draws) / cells;
  double chi2 = 0;
  for (int w : wins) chi2 += (w - expected) * (w - expected) / expected;
  EXPECT_LT(chi2, 24.32);
  for (int w : wins) EXPECT_GT(w, 0);
}

}  // namespace
