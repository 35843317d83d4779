// Saves exported to a file and imported back: the same keys, kinds and
// values; refused files (cut short, edited, newer, malformed) change nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "game/data/SaveTransfer.h"

using namespace yishou;

namespace {

// Works in a throwaway directory whose name holds the process id, so test processes running side
// by side do not share a store. SetUp empties it first, since an earlier process with the same id
// could have left old keys and backups there.
class SaveTransferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::path(::testing::TempDir()) / ("save_transfer_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    store = dir / "prefs.sqlite3";
  }
  // Opens the store by path, lets f write to it and saves. Snapshot opens it again, so a
  // comparison reads what was saved rather than what one object remembers.
  void Seed(const std::function<void(PrefsStore&)>& f) {
    auto s = SqlitePrefsStore::Open(store);
    f(*s);
    s->Save();
  }
  std::string Snapshot() { return SaveTransfer::Export(*SqlitePrefsStore::Open(store))["keys"].dump(); }
  int Import(const std::string& text) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before ImportFile reads it.
    std::ofstream(dir / "in.json") << text;
    return SaveTransfer::ImportFile(store, dir / "in.json", out, err);
  }
  std::filesystem::path dir, store;
  std::ostringstream out, err;
};

TEST_F(SaveTransferTest, ExportThenImportGivesTheSameStore) {
  Seed([](PrefsStore& s) {
    s.SetInt("lv", 37);
    s.SetInt("big", 2147483647);
    s.SetFloat("exp", 1234.5678f);
    s.SetFloat("tiny", 1.17549435e-38f);
    // JSON has no number for NaN, so this value needs its own way through the file; it also
    // differs from itself, which is why it is checked with isnan below.
    s.SetFloat("odd", std::nanf(""));
    s.SetString("CurrentSkillName", "霜落");
  });
  const std::string before = Snapshot();
  ASSERT_EQ(SaveTransfer::ExportFile(store, dir / "save.json", out, err), 0) << err.str();
  // Another play-through overwrites everything, then the save comes back.
  Seed([](PrefsStore& s) {
    s.DeleteAll();
    s.SetInt("lv", 1);
  });
  ASSERT_EQ(SaveTransfer::ImportFile(store, dir / "save.json", out, err), 0) << err.str();
  EXPECT_EQ(Snapshot(), before);
  auto s = SqlitePrefsStore::Open(store);
  EXPECT_EQ(s->KindOf("exp"), PrefKind::Float);
  EXPECT_EQ(s->GetFloat("exp"), 1234.5678f) << "bit for bit";
  EXPECT_TRUE(std::isnan(s->GetFloat("odd")));
  // The save it replaced is kept beside the store.
  bool backup = false;
  for (auto& e : std::filesystem::directory_iterator(dir))
    backup |= e.path().filename().string().rfind("prefs-before-import-", 0) == 0;
  EXPECT_TRUE(backup);
}

TEST_F(SaveTransferTest, BadFilesAreRefusedAndTheStoreIsUntouched) {
  Seed([](PrefsStore& s) {
    s.SetInt("lv", 12);
    s.SetString("name", "爪蛙");
  });
  const std::string good = SaveTransfer::Export(*SqlitePrefsStore::Open(store)).dump();
  auto edited = nlohmann::json::parse(good);
  // The value changes while the checksum taken over the old keys stays, so the two disagree.
  edited["keys"]["lv"]["value"] = 99;
  auto newer = nlohmann::json::parse(good);
  newer["version"] = SaveTransfer::kVersion + 1;
  struct Case { const char* what; std::string text; const char* says; };
  const Case cases[] = {
      {"cut short", good.substr(0, good.size() / 2), "not valid JSON"},
      {"edited", edited.dump(), "checksum"},
      {"newer", newer.dump(), "newer version"},
      {"not ours", R"({"format":"something","version":1,"keys":{}})", "not a save file"},
      {"no keys", R"({"format":"yishou-save","version":1})", "no \"keys\""},
  };
  const std::string before = Snapshot();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared for each case, or the message of the case before could satisfy the search below.
    err.str("");
    EXPECT_EQ(Import(c.text), 2);
    EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
    EXPECT_EQ(Snapshot(), before);
  }
}

// Two of the numbers lie past what their kind holds: 4294967297 is 2^32 + 1 and would turn into 1
// if cut to 32 bits, and 1e39 is above the largest float, about 3.4e38.
TEST_F(SaveTransferTest, ValuesOutOfTheirKindAreRefusedByName) {
  struct Case { nlohmann::json entry; const char* says; };
  const Case cases[] = {
      {{{"kind", "int"}, {"value", 4294967297LL}}, "32 bits"},
      {{{"kind", "int"}, {"value", 2.5}}, "whole number"},
      {{{"kind", "float"}, {"value", 1e39}}, "fit a float"},
      {{{"kind", "float"}, {"value", "many"}}, "a float value"},
      {{{"kind", "text"}, {"value", 3}}, "string"},
      {{{"kind", "blob"}, {"value", 3}}, "unknown kind"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    // A consistent checksum, so that the value check itself refuses it.
    const nlohmann::json keys = {{"good", {{"kind", "int"}, {"value", 1}}}, {"k", c.entry}};
    const nlohmann::json doc = {{"format", "yishou-save"}, {"version", 1}, {"keys", keys},
                                {"checksum", SaveTransfer::Checksum(keys)}};
    // The valid key "good" sorts before "k", so it may already have been read when "k" is refused;
    // entries must still come back empty.
    std::vector<SaveTransfer::Entry> entries;
    std::string error;
    EXPECT_FALSE(SaveTransfer::Parse(doc.dump(), &entries, &error));
    EXPECT_NE(error.find("\"k\""), std::string::npos) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_TRUE(entries.empty()) << "nothing half-read";
  }
}

}  // namespace
