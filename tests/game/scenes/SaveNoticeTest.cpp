// A save that cannot reach the disk is told to the player: a strip over
// every scene while saves fail, retried without the player doing anything,
// and a last try at quit that names what it could not save.
#include <gtest/gtest.h>

#include <set>

#include "engine/assets/Content.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/Graphic.h"
#include "game/scenes/Game.h"
#include "game/scenes/SaveNotice.h"
#include "tools/scenario/Scenario.h"

namespace yishou {
namespace {

// A disk that fills and frees on request: while full, every save fails and
// what was written since the last good one stays unsaved.
class FillingStore : public MemoryPrefsStore {
 public:
  static inline bool full = false;
  static inline int saves = 0;
  void SetInt(std::string_view k, int v) override { MemoryPrefsStore::SetInt(k, v), Touch(k); }
  void SetFloat(std::string_view k, float v) override { MemoryPrefsStore::SetFloat(k, v), Touch(k); }
  void SetString(std::string_view k, std::string_view v) override { MemoryPrefsStore::SetString(k, v), Touch(k); }
  void Save() override {
    ++saves;
    if (!full) unsaved_.clear();
  }
  std::string Problem() const override { return full && !unsaved_.empty() ? "database or disk is full" : ""; }
  std::vector<std::string> Unsaved() const override { return {unsaved_.begin(), unsaved_.end()}; }

 private:
  void Touch(std::string_view k) { unsaved_.emplace(k); }
  std::set<std::string> unsaved_;
};

class SaveNoticeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Content::ClearFailure();
    FillingStore::full = false;
    GameOptions o;
    o.installTools = Scenario::Install;  // the scenario vocabulary
    o.headless = true;
    o.memoryStore = true;  // no controls file either
    o.makeStore = [] { return std::make_unique<FillingStore>(); };
    ASSERT_EQ(Game::Boot(o), "");
    Scenario::AdvanceSeconds(4);  // the start-up logo, then the menu
    ASSERT_EQ(SceneManager::activeSceneIndex(), 1);
  }
  void TearDown() override {
    FillingStore::full = false;
    Game::Shutdown();
  }
  static std::string Shown() {
    GameObject* strip = GameObject::Find("SaveNotice");
    if (!strip || !strip->activeInHierarchy()) return "";
    return strip->transform().Find("SaveNoticeText")->gameObject()->GetComponent<ui::Text>()->text;
  }
};

TEST_F(SaveNoticeTest, AFullDiskIsToldInEverySceneAndRetriedUntilItFrees) {
  EXPECT_EQ(Shown(), "") << "nothing to tell while saves work";
  FillingStore::full = true;
  PlayerPrefs::SetInt("lv", 7);
  PlayerPrefs::Save();
  Scenario::AdvanceFrames(1);
  EXPECT_NE(Shown().find("database or disk is full"), std::string::npos) << "the menu tells it";
  const int savesBefore = FillingStore::saves;
  Scenario::AdvanceSeconds(SaveNotice::kRetrySeconds * 2 + 0.5);
  EXPECT_GE(FillingStore::saves - savesBefore, 2) << "saves are retried while the player does nothing";

  // Into the world: still told, over the world's panels.
  SceneManager::LoadSceneAsync(2);
  Scenario::AdvanceSeconds(6);
  ASSERT_EQ(SceneManager::activeSceneIndex(), 2);
  EXPECT_NE(Shown().find("database or disk is full"), std::string::npos) << "the world tells it";

  // Space freed: the next retry writes it all, the strip says so and goes.
  FillingStore::full = false;
  Scenario::AdvanceSeconds(0.5);
  EXPECT_EQ(Shown(), SaveNotice::kRecovered);
  Scenario::AdvanceSeconds(SaveNotice::kRecoveredSeconds + 0.5);
  EXPECT_EQ(Shown(), "");
}

TEST_F(SaveNoticeTest, TheLastTryAtQuitNamesWhatIsLost) {
  EXPECT_EQ(SaveNotice::LastSave(), "") << "all saved: nothing to say";
  FillingStore::full = true;
  PlayerPrefs::SetInt("lv", 8);
  PlayerPrefs::SetFloat("exp", 12.5f);
  const std::string lost = SaveNotice::LastSave();
  EXPECT_NE(lost.find("database or disk is full"), std::string::npos) << lost;
  EXPECT_NE(lost.find("2 changed keys (exp, lv)"), std::string::npos) << lost;
}

}  // namespace
}  // namespace yishou
