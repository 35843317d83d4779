// Behaviour every store shares, run against the memory store and the SQLite
// store (the latter also through a reopen, to show the file keeps it).
#include <cmath>
#include <limits>

#include "engine/prefs/Prefs.h"
#include "PrefsTestUtil.h"

namespace yishou {
namespace {

// One parameter row: name becomes the suffix of the test name, so it must be a valid gtest name;
// persistent picks the store that Make builds.
struct StoreMaker {
  const char* name;
  bool persistent;
};

class PrefsStoreTest : public ::testing::TestWithParam<StoreMaker> {
 protected:
  void SetUp() override { store_ = Make(); }
  // The SQLite path is the same on every call, so a second Make finds what the first store left in
  // the file.
  std::unique_ptr<PrefsStore> Make() {
    if (!GetParam().persistent) return std::make_unique<MemoryPrefsStore>();
    return SqlitePrefsStore::Open(dir_ / "prefs.sqlite3");
  }
  // For the SQLite store: save, close and open the file again.
  void Reopen() {
    // A rebuilt memory store would start empty, so it is kept, and the checks after Reopen then
    // run on the same object.
    if (!GetParam().persistent) return;
    store_->Save();
    // Closed first on purpose: the assignment alone would run Make while the old store still had
    // the file open.
    store_.reset();
    store_ = Make();
  }

  // Declared before store_, so it is destroyed after it: the store closes its file before the
  // folder is removed.
  test::TempDir dir_;
  std::unique_ptr<PrefsStore> store_;
};

TEST_P(PrefsStoreTest, AbsentKeysReadTheCallersDefault) {
  EXPECT_EQ(store_->GetInt("FreeCount", 2), 2);
  EXPECT_EQ(store_->GetInt("lv"), 0);
  EXPECT_EQ(store_->GetFloat("View", 80.f), 80.f);
  EXPECT_EQ(store_->GetFloat("exp"), 0.f);
  EXPECT_EQ(store_->GetString("CurrentSkillName"), "");
  EXPECT_EQ(store_->GetString("CurrentSkillName", "none"), "none");
  EXPECT_FALSE(store_->HasKey("lv"));
  EXPECT_EQ(store_->KindOf("lv"), std::nullopt);
  EXPECT_TRUE(store_->Keys().empty());
}

TEST_P(PrefsStoreTest, EachKindKeepsItsValueAndKind) {
  const float fmax = std::numeric_limits<float>::max();
  // The smallest positive float, about 1.4e-45; rounding or flushing it to zero on the way through
  // the file would show.
  const float tiny = std::numeric_limits<float>::denorm_min();
  store_->SetInt("max", std::numeric_limits<int>::max());
  store_->SetInt("min", std::numeric_limits<int>::min());
  store_->SetFloat("exp", 30.5f);
  store_->SetFloat("third", 1.f / 3.f);
  store_->SetFloat("big", fmax);
  store_->SetFloat("tiny", tiny);
  store_->SetFloat("inf", -std::numeric_limits<float>::infinity());
  // SQLite turns a NaN bound as a double into NULL, so this value needs care from a store that
  // keeps its floats in a table.
  store_->SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
  store_->SetString("CurrentSkillName", "霜落");
  store_->SetString("empty", "");
  Reopen();

  EXPECT_EQ(store_->GetInt("max"), std::numeric_limits<int>::max());
  EXPECT_EQ(store_->GetInt("min"), std::numeric_limits<int>::min());
  EXPECT_EQ(store_->GetFloat("exp"), 30.5f);
  EXPECT_EQ(store_->GetFloat("third"), 1.f / 3.f);  // exact: 32-bit in, 32-bit out
  EXPECT_EQ(store_->GetFloat("big"), fmax);
  EXPECT_EQ(store_->GetFloat("tiny"), tiny);
  EXPECT_EQ(store_->GetFloat("inf"), -std::numeric_limits<float>::infinity());
  // NaN never equals itself, hence isnan; the default of 1 makes a lost value fail the check.
  EXPECT_TRUE(std::isnan(store_->GetFloat("nan", 1.f)));
  EXPECT_EQ(store_->GetString("CurrentSkillName"), "霜落");
  EXPECT_TRUE(store_->HasKey("empty"));
  // A stored empty string is a value, not an absence, so the default must not come back.
  EXPECT_EQ(store_->GetString("empty", "default"), "");
  EXPECT_EQ(store_->KindOf("max"), PrefKind::Int);
  EXPECT_EQ(store_->KindOf("nan"), PrefKind::Float);
  EXPECT_EQ(store_->KindOf("empty"), PrefKind::Text);
}

TEST_P(PrefsStoreTest, WrongKindReadGivesTheDefault) {
  store_->SetInt("lv", 12);
  store_->SetFloat("exp", 3.5f);
  store_->SetString("CurrentSkillName", "霜落");
  Reopen();
  // Nothing is converted between kinds: the stored 12 reads as the default 1, not as 12.0.
  EXPECT_EQ(store_->GetFloat("lv", 1.f), 1.f);
  EXPECT_EQ(store_->GetString("lv", "x"), "x");
  EXPECT_EQ(store_->GetInt("exp", 7), 7);
  EXPECT_EQ(store_->GetInt("CurrentSkillName", -1), -1);
  EXPECT_EQ(store_->GetFloat("CurrentSkillName", 2.f), 2.f);
  EXPECT_EQ(store_->GetInt("lv"), 12);  // the value itself is untouched
}

TEST_P(PrefsStoreTest, WritingAnotherKindReplacesTheValue) {
  store_->SetInt("k", 5);
  store_->SetString("k", "five");
  Reopen();
  EXPECT_EQ(store_->KindOf("k"), PrefKind::Text);
  EXPECT_EQ(store_->GetString("k"), "five");
  EXPECT_EQ(store_->GetInt("k", -1), -1);
  store_->SetFloat("k", 5.f);
  Reopen();
  EXPECT_EQ(store_->KindOf("k"), PrefKind::Float);
  EXPECT_EQ(store_->GetFloat("k"), 5.f);
  // Three writes of three kinds leave one entry; if the kind were part of a key's identity, "k"
  // would be listed more than once.
  EXPECT_EQ(store_->Keys(), std::vector<std::string>{"k"});
}

TEST_P(PrefsStoreTest, KeysAreSortedAndDeletesRemoveThem) {
  for (const char* key : {"lv", "ApeIsDead", "originalScale_z", "originalScale_x", "霜落_skill", "exp"})
    store_->SetInt(key, 1);
  store_->DeleteKey("exp");
  // Deleting a key that does not exist must do nothing.
  store_->DeleteKey("never-written");
  Reopen();
  // The order is by bytes: capitals come before small letters, and the UTF-8 key, whose first byte
  // is above 0x7F, comes last.
  EXPECT_EQ(store_->Keys(),
            (std::vector<std::string>{"ApeIsDead", "lv", "originalScale_x", "originalScale_z", "霜落_skill"}));
  EXPECT_FALSE(store_->HasKey("exp"));
  EXPECT_TRUE(store_->HasKey("lv"));

  store_->DeleteAll();
  // Written after the erase but before any save, so the store must keep the two in order or the
  // erase would take this key too.
  store_->SetInt("ClearDat", 1);
  Reopen();
  EXPECT_EQ(store_->Keys(), std::vector<std::string>{"ClearDat"});
}

// Keys come from content and scripts; none of them may reach SQL as text.
TEST_P(PrefsStoreTest, OddKeysAreJustKeys) {
  // The explicit length 8 keeps the embedded NUL; without it the string would end at "nul". "?1"
  // looks like an SQL parameter and "%" like a LIKE wildcard.
  const std::string keys[] = {"", "'; DROP TABLE prefs; --", "a\"b", std::string("nul\0byte", 8),
                              std::string(5000, 'k'), "?1", "%"};
  int n = 0;
  for (const std::string& key : keys) store_->SetInt(key, ++n);
  Reopen();
  // Counting again from zero expects 1 to 7 in the same order, so two keys that ran together would
  // show up as a wrong number.
  n = 0;
  for (const std::string& key : keys) EXPECT_EQ(store_->GetInt(key), ++n) << key.size();
  EXPECT_EQ(store_->Keys().size(), std::size(keys));
  EXPECT_FALSE(store_->HasKey("nul"));  // the NUL is part of the key, not its end
}

INSTANTIATE_TEST_SUITE_P(Stores, PrefsStoreTest,
                         ::testing::Values(StoreMaker{"Memory", false}, StoreMaker{"Sqlite", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace yishou
