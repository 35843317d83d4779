/*
 * Checks small helpers shared by the game code: delayed callbacks, vectors kept as three float
 * prefs, activation that skips repeats, and a singleton created on demand. The timer test advances
 * time by hand with Runtime::Tick. Tests that use the runtime reset it at both ends, because its
 * objects and timers are global.
 */
#include <gtest/gtest.h>

#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/prefs/Prefs.h"
#include "game/data/SharedTools.h"

using namespace yishou;

TEST(SharedTools, DelayCallBackZeroRunsOnALaterFrame) {
  Runtime::Reset();
  int runs = 0;
  TimeManager::DelayCallBack(0, [&] { ++runs; });
  EXPECT_EQ(runs, 0);  // never inside the call
  Runtime::Tick(0.02);
  EXPECT_EQ(runs, 1);
  TimeManager::DelayCallBack(0.5f, [&] { ++runs; });
  // 24 ticks of 0.02 s make 0.48 s, short of the delay; two more make 0.52 s, so rounding at
  // exactly 0.5 s cannot decide the result.
  for (int i = 0; i < 24; ++i) Runtime::Tick(0.02);
  EXPECT_EQ(runs, 1);
  Runtime::Tick(0.02);
  Runtime::Tick(0.02);
  EXPECT_EQ(runs, 2);
  Runtime::Reset();
}

TEST(SharedTools, Vector3UsesThreeFloatKeys) {
  PlayerPrefs::Install(std::make_unique<MemoryPrefsStore>());
  EXPECT_EQ(PlayerPrefsTool::GetVector3("pos"), glm::vec3(0));
  PlayerPrefsTool::SetVector3("pos", {1, -2, 3.5f});
  EXPECT_EQ(PlayerPrefs::GetFloat("pos_x"), 1);
  EXPECT_EQ(PlayerPrefs::GetFloat("pos_y"), -2);
  EXPECT_EQ(PlayerPrefs::GetFloat("pos_z"), 3.5f);
  EXPECT_EQ(PlayerPrefsTool::GetVector3("pos"), glm::vec3(1, -2, 3.5f));
}

namespace {
struct Counter : Component {
  int enables = 0, disables = 0;
  void OnEnable() override { ++enables; }
  void OnDisable() override { ++disables; }
};
struct Single : MonoSigleton<Single> {
  static constexpr const char* kTypeName = "Single";
};
}  // namespace

TEST(SharedTools, MyToolsSetActiveOnlyOnChange) {
  Runtime::Reset();
  auto* g = GameObject::Create("g");
  auto* c = g->AddComponent<Counter>();
  MyTools::SetActive(g, true);
  // The one enable came from adding the component to an active object; activating it again adds
  // none.
  EXPECT_EQ(c->enables, 1);
  MyTools::SetActive(&g->transform(), false);
  MyTools::SetActive(g, false);
  EXPECT_EQ(c->disables, 1);
  Runtime::Reset();
}

TEST(SharedTools, MonoSigletonCreatesOnceAndSurvivesLoads) {
  Runtime::Reset();
  SceneManager::Register(1, "a", [] {});
  Single* a = Single::Instance();
  EXPECT_EQ(a->gameObject()->name, "Single");
  EXPECT_EQ(Single::Instance(), a);
  SceneManager::LoadScene(1);
  EXPECT_EQ(Single::Instance(), a);
  // The holder is in scene -1, not in scene 1 that was just loaded, and so outlives the load.
  EXPECT_EQ(a->gameObject()->scene(), -1);
  Runtime::Reset();
}
