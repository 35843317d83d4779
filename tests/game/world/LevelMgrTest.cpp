#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/prefs/Prefs.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "game/data/OtherSetting.h"
#include "game/data/PrefKeys.h"
#include "game/services/MusicManager.h"
#include "game/host/BatteryManager.h"
#include "game/world/LevelMgr.h"
#include "game/world/LoadingPanel.h"

using namespace yishou;

namespace {
constexpr double kFrame = 1.0 / 60.0;

// Start-up, menu and world, the way the game registers them; every scene
// loaded is recorded.
class LevelMgrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Runtime::Reset();
    SceneManager::Reset(true);
    TweenSystem::Install();
    AudioSystem::Install(std::make_unique<NullAudioBackend>());
    PlayerPrefs::Install(std::make_unique<MemoryPrefsStore>());
    SceneManager::Register(0, "Init", [this] { BuildInit(); });
    SceneManager::Register(1, "Menu", [] { GameObject::Create("MenuThing"); });
    SceneManager::Register(2, "World", [] { GameObject::Create("WorldThing"); });
    SceneManager::OnSceneLoaded([this](int i) { loaded.push_back(i); });
  }
  void TearDown() override {
    Stopwatch::clock = nullptr;
    Runtime::Reset();
    SceneManager::Reset(true);
  }
  void BuildInit() {
    GameObject* init = GameObject::Create("Init");
    init->AddComponent<ui::Canvas>();
    GameObject* loading = GameObject::Create("Loading", init);
    loading->AddComponent<ui::Image>()->color = {0, 0, 0, 0};
    LevelMgr::Instance();
    auto* mm = GameObject::Create("MusicManager")->AddComponent<MusicManager>();
    for (int i = 0; i < 6; ++i) {
      auto clip = std::make_shared<AudioClip>(SilentClip("music_" + std::to_string(i)));
      mm->bgMusics.push_back(clip);
    }
  }
  static void Run(double seconds) {
    double end = Time::time + seconds;
    while (Time::time + 1e-9 < end) Runtime::Tick(kFrame);
  }
  static float OverlayAlpha() { return LevelMgr::Instance()->image->color.a; }
  std::vector<int> loaded;
};
}  // namespace

TEST_F(LevelMgrTest, FirstRunWipesTheStoreOnce) {
  // A store with settings but no "ClearDat" loses them once.
  PlayerPrefs::SetInt("MusicMute", 1);
  PlayerPrefs::SetString("CurrentSkillName", "霜落");
  SceneManager::LoadScene(0);
  EXPECT_FALSE(PlayerPrefs::HasKey("MusicMute"));
  EXPECT_FALSE(PlayerPrefs::HasKey("CurrentSkillName"));
  EXPECT_EQ(Read(keys::ClearDat), 1);
  EXPECT_EQ(PlayerPrefs::Store().Keys().size(), 1u);

  // The next start deletes nothing.
  PlayerPrefs::SetInt("lv", 7);
  Runtime::Reset();
  TweenSystem::Install();
  SceneManager::LoadScene(0);
  EXPECT_EQ(PlayerPrefs::GetInt("lv"), 7);
  EXPECT_EQ(Read(keys::ClearDat), 1);
}

// A "ClearDat" that reads as 0 (stored as another type, or lost) must not
// cost a player the beast they have: the erase is for a fresh install only.
TEST_F(LevelMgrTest, FirstRunWipeSparesAStoreThatHoldsProgress) {
  PlayerPrefs::SetInt("isHaveRole", 1);
  PlayerPrefs::SetInt("lv", 12);
  PlayerPrefs::SetFloat("ClearDat", 1.f);  // another kind: reads as 0 through the int key
  SceneManager::LoadScene(0);
  EXPECT_EQ(PlayerPrefs::GetInt("lv"), 12);
  EXPECT_EQ(PlayerPrefs::GetInt("isHaveRole"), 1);
  EXPECT_EQ(Read(keys::ClearDat), 1);
}

TEST_F(LevelMgrTest, FreshStartGoesToTheMenuAtOnceWhichFadesInAndPlaysMenuMusic) {
  SceneManager::LoadScene(0);
  Runtime::Tick(kFrame);  // Start: nothing of the start-up scene is on screen, so no fade out
  EXPECT_EQ(LevelMgr::Instance()->tmpLv, 1);
  EXPECT_EQ(SceneManager::activeSceneIndex(), 1);
  EXPECT_EQ(loaded.back(), 1);
  EXPECT_EQ(AudioSystem::NowPlaying(AudioSystem::kMusicPlayer), "music_0");
  // The loader, the audio manager and the overlay came along.
  EXPECT_TRUE(GameObject::Find("Init/Loading"));
  EXPECT_TRUE(GameObject::Find("LevelMgr"));
  EXPECT_TRUE(MusicManager::Instance());
  EXPECT_GT(OverlayAlpha(), 0.9f);
  Run(1.05);
  EXPECT_FLOAT_EQ(OverlayAlpha(), 0);

  LevelMgr::Instance()->LoadScene(2);
  Run(1.1);
  EXPECT_EQ(SceneManager::activeSceneIndex(), 2);
  EXPECT_TRUE(GameObject::Find("WorldThing"));
  EXPECT_FALSE(GameObject::Find("MenuThing"));
  EXPECT_EQ(AudioSystem::NowPlaying(AudioSystem::kMusicPlayer), "music_1");
}

TEST_F(LevelMgrTest, ASecondRequestDuringAChangeIsIgnored) {
  SceneManager::LoadScene(0);
  Runtime::Tick(kFrame);
  Run(2.1);
  ASSERT_EQ(loaded, (std::vector<int>{0, 1}));
  // A double press of the start button: one load of the world, not two.
  LevelMgr::Instance()->LoadScene(2);
  Run(0.3);
  LevelMgr::Instance()->LoadScene(2);
  LevelMgr::Instance()->LoadScene(1);
  Run(3);
  EXPECT_EQ(loaded, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(LevelMgr::Instance()->tmpLv, 2);
  // Once it has arrived, the next change goes through.
  LevelMgr::Instance()->LoadScene(1);
  Run(1.1);
  EXPECT_EQ(loaded.back(), 1);
}

TEST_F(LevelMgrTest, AStartUpSceneWithSomethingOnScreenFadesOutFirst) {
  SceneManager::Register(0, "Init", [this] {
    BuildInit();
    GameObject::Create("Logo");
  });
  SceneManager::LoadScene(0);
  Runtime::Tick(kFrame);
  Run(0.5);
  EXPECT_NEAR(OverlayAlpha(), 0.5f, 0.05f);
  EXPECT_EQ(SceneManager::activeSceneIndex(), 0);
  Run(0.55);
  EXPECT_EQ(SceneManager::activeSceneIndex(), 1);
}

TEST_F(LevelMgrTest, LevelsMapOntoMenuAndWorldNeverStartUp) {
  const std::pair<int, int> cases[] = {{1, 1}, {2, 2}, {3, 1}, {4, 2}, {0, 2}, {-1, 1}, {-2, 2}};
  for (auto [lv, index] : cases) EXPECT_EQ(LevelMgr::TargetIndex(lv, 3), index) << lv;
  EXPECT_EQ(LevelMgr::TargetIndex(1, 1), -1);  // nothing to go to
  EXPECT_EQ(LevelMgr::SceneCount(), 3);

  SceneManager::LoadScene(0);
  Runtime::Tick(kFrame);
  Run(1.1);
  for (auto [lv, index] : cases) {
    LevelMgr::Instance()->LoadNextLv(lv);
    Run(1.1);
    EXPECT_EQ(SceneManager::activeSceneIndex(), index) << lv;
  }
}

TEST_F(LevelMgrTest, LoadTimeIsTheStopwatchOfTheLoad) {
  double now = 5000;
  Stopwatch::clock = [&] { return now; };
  // Building the next scene takes 1234 ms of wall-clock time.
  SceneManager::OnBeforeUnload([&](int) { now += 1234; });
  BatteryManager* overlay = BatteryManager::Instance();
  SceneManager::LoadScene(0);  // (the boot load: the stopwatch is not running)
  Runtime::Tick(kFrame);
  Run(1.1);
  ASSERT_EQ(SceneManager::activeSceneIndex(), 1);
  EXPECT_EQ(LevelMgr::Instance()->LoadTime, "加载: 1234 ms");
  EXPECT_FALSE(LevelMgr::Instance()->sw.IsRunning());
  // The developer overlay's first line is that load's time.
  ASSERT_FALSE(overlay->Lines().empty());
  EXPECT_EQ(overlay->Lines().front(), "加载: 1234 ms");
}

TEST_F(LevelMgrTest, OverlayAlphaIsClamped) {
  SceneManager::LoadScene(0);
  Runtime::Tick(kFrame);
  LevelMgr* m = LevelMgr::Instance();
  Tweens::KillAll();
  for (auto [in, out] : {std::pair{-0.5f, 0.f}, {0.25f, 0.25f}, {3.f, 1.f}}) {
    m->SetColorAlpha(in);
    EXPECT_FLOAT_EQ(OverlayAlpha(), out) << in;
  }
}

// The story and tip come in with the cover but faster, so that by half-way
// they stand whole on their bands instead of thin over the world.
TEST_F(LevelMgrTest, CoverTextsShowWithTheCoverAndAreWholeByHalfWay) {
  SceneManager::LoadScene(0);
  Runtime::Tick(kFrame);
  LevelMgr* m = LevelMgr::Instance();
  Tweens::KillAll();
  GameObject* texts = GameObject::Create("LoadingPanel", m->image->gameObject());
  auto* group = texts->AddComponent<ui::CanvasGroup>();
  for (auto [cover, shown, alpha] : {std::tuple{0.f, false, 0.f}, {0.25f, true, 0.5f}, {0.5f, true, 1.f}, {1.f, true, 1.f}}) {
    m->SetColorAlpha(cover);
    EXPECT_EQ(texts->activeSelf(), shown) << cover;
    if (shown) {
      EXPECT_FLOAT_EQ(group->alpha, alpha) << cover;
    }
  }
}

TEST(LoadingPanel, PicksAStoryAndATipEachTimeItIsShown) {
  Runtime::Reset();
  OtherSetting s;
  s.Stories = {"故事一", "故事二", "故事三"};
  s.Tips = {"提示一", "提示二"};
  OtherSetting::SetInstance(s);
  GameObject* cover = GameObject::Create("Cover");
  cover->SetActive(false);
  auto* panel = cover->AddComponent<LoadingPanel>();
  panel->title = GameObject::Create("Title", cover)->AddComponent<ui::Text>();
  panel->tip = GameObject::Create("Tip", cover)->AddComponent<ui::Text>();
  std::set<std::string> titles, tips;
  for (int i = 0; i < 40; ++i) {
    cover->SetActive(true);
    titles.insert(panel->title->text);
    tips.insert(panel->tip->text);
    cover->SetActive(false);
  }
  EXPECT_EQ(titles, (std::set<std::string>{"故事一", "故事二", "故事三"}));
  EXPECT_EQ(tips, (std::set<std::string>{"Tips:提示一", "Tips:提示二"}));
  OtherSetting::Unload();
  Runtime::Reset();
}
