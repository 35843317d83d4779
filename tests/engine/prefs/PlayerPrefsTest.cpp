// The PlayerPrefs facade and the default data folder.
#include <cstdlib>

#include "engine/prefs/Prefs.h"
#include "PrefsTestUtil.h"

namespace yishou {
namespace {

namespace fs = std::filesystem;

TEST(PlayerPrefs, ForwardsToTheInstalledStoreAndSavesTheOldOneOnReplace) {
  test::TempDir dir;
  const fs::path file = dir / "prefs.sqlite3";
  PlayerPrefs::Install(SqlitePrefsStore::Open(file));
  PlayerPrefs::SetInt("lv", 12);
  PlayerPrefs::SetFloat("exp", 30.5f);
  PlayerPrefs::SetString("CurrentSkillName", "霜落");
  EXPECT_EQ(PlayerPrefs::GetInt("lv"), 12);
  EXPECT_EQ(PlayerPrefs::GetFloat("exp"), 30.5f);
  EXPECT_EQ(PlayerPrefs::GetString("CurrentSkillName"), "霜落");
  EXPECT_TRUE(PlayerPrefs::HasKey("lv"));
  PlayerPrefs::DeleteKey("exp");
  EXPECT_FALSE(PlayerPrefs::HasKey("exp"));
  // RawQuery looks through a connection of its own and sees committed rows only, so 0 here means
  // the reads above were answered by the open store and not by the file.
  EXPECT_EQ(test::RawQuery(file, "SELECT count(*) FROM prefs"), "0");  // nothing saved yet

  auto memory = std::make_unique<MemoryPrefsStore>();
  // Taken before the move below, which leaves memory null; the store object itself stays at this
  // address.
  MemoryPrefsStore* replacement = memory.get();
  PlayerPrefs::Install(std::move(memory));
  // This test never calls Save, so the row can only be there because Install made the outgoing
  // store commit.
  EXPECT_EQ(test::RawQuery(file, "SELECT value FROM prefs WHERE key = 'lv'"), "12");
  EXPECT_EQ(&PlayerPrefs::Store(), replacement);
  EXPECT_FALSE(PlayerPrefs::HasKey("lv"));
  PlayerPrefs::SetInt("ClearDat", 1);
  PlayerPrefs::DeleteAll();
  EXPECT_TRUE(PlayerPrefs::Store().Keys().empty());
  // The facade's store is shared by the whole process, so the test must not leave its own
  // installed.
  PlayerPrefs::Install(nullptr);
}

TEST(PlayerPrefs, WithoutAStoreUsesMemory) {
  PlayerPrefs::Install(nullptr);
  EXPECT_EQ(PlayerPrefs::GetInt("FreeCount", 2), 2);
  PlayerPrefs::SetInt("FreeCount", 1);
  PlayerPrefs::Save();
  EXPECT_EQ(PlayerPrefs::GetInt("FreeCount", 2), 1);
  PlayerPrefs::Install(nullptr);
}

// Restores an environment variable when the test ends.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // Copied because getenv's pointer may go stale once the variable changes. old_ stays empty for
    // an unset variable, so the destructor unsets it again.
    if (const char* old = std::getenv(name)) old_ = old;
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

 private:
  // Not copied: the name must outlive the guard, as the literals used here do.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(DefaultDataDir, FollowsXdgThenHome) {
  ScopedEnv home("HOME", "/home/player");
  {
    ScopedEnv xdg("XDG_DATA_HOME", "/data/xdg");
    EXPECT_EQ(DefaultDataDir(), fs::path("/data/xdg/yishou"));
  }
  // An empty or relative XDG_DATA_HOME counts as unset, so both fall back to the folder under
  // HOME.
  for (const char* ignored : {"", "relative/dir"}) {
    ScopedEnv xdg("XDG_DATA_HOME", ignored);
    EXPECT_EQ(DefaultDataDir(), fs::path("/home/player/.local/share/yishou")) << ignored;
  }
  ScopedEnv xdg("XDG_DATA_HOME", nullptr);
  EXPECT_EQ(DefaultDataDir(), fs::path("/home/player/.local/share/yishou"));
}

}  // namespace
}  // namespace yishou
