// Saves exported to a file and imported back: the same keys, kinds and
// values; refused files (cut short, edited, newer, malformed) change nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "game/data/SaveTransfer.h"

using namespace yishou;

namespace {

// Each test works on store files in a directory of its own. The helpers pass paths and open the
// store anew on every call, so a test sees what reached the disk and not what an open handle still
// holds. The streams out and err gather text over all calls of a test, so a test that searches err
// has to clear it first.
class SaveTransferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test runs going on at the same time apart. Tests within one process
    // share the path, so the directory is emptied first; a leftover backup would otherwise spoil
    // the tests that look for or count backups.
    dir = std::filesystem::path(::testing::TempDir()) / ("save_transfer_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    store = dir / "prefs.sqlite3";
  }
  // The handle is local to the call, so Seed has finished with the store before a test exports it
  // or imports over it.
  void Seed(const std::function<void(PrefsStore&)>& f) {
    auto s = SqlitePrefsStore::Open(store);
    f(*s);
    s->Save();
  }
  // Only the "keys" part is compared, as text: a changed value, a changed kind or an added or lost
  // key all show up as a difference.
  std::string Snapshot() { return SaveTransfer::Export(*SqlitePrefsStore::Open(store))["keys"].dump(); }
  int Import(const std::string& text) {
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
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
    // The largest 32-bit int, and below it about the smallest normal float: values that a detour
    // through a narrower or rounded number would change.
    s.SetInt("big", 2147483647);
    s.SetFloat("exp", 1234.5678f);
    s.SetFloat("tiny", 1.17549435e-38f);
    s.SetString("CurrentSkillName", "霜落");
  });
  const std::string before = Snapshot();
  ASSERT_EQ(SaveTransfer::ExportFile(store, dir / "save.json", out, err), 0) << err.str();
  // Another play-through overwrites everything, then the save comes back.
  Seed([](PrefsStore& s) {
    // With all keys deleted, "exp" and the others can only come back from the file, and "lv" has
    // to go from 1 back to 37.
    s.DeleteAll();
    s.SetInt("lv", 1);
  });
  ASSERT_EQ(SaveTransfer::ImportFile(store, dir / "save.json", out, err), 0) << err.str();
  EXPECT_EQ(Snapshot(), before);
  auto s = SqlitePrefsStore::Open(store);
  EXPECT_EQ(s->KindOf("exp"), PrefKind::Float);
  EXPECT_EQ(s->GetFloat("exp"), 1234.5678f) << "bit for bit";
  // The save it replaced is kept beside the store.
  bool backup = false;
  // Searching backwards from position 0 can match only at the start, so this tests for the name's
  // prefix.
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
  // The level goes from 12 to 99 while the checksum of the old keys stays in the document.
  edited["keys"]["lv"]["value"] = 99;
  auto newer = nlohmann::json::parse(good);
  // The checksum is taken over the keys alone, so it still matches here and the version has to be
  // the reason for the refusal.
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
    // Without this, a message left by an earlier case could satisfy the search below.
    err.str("");
    EXPECT_EQ(Import(c.text), 2);
    EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
    EXPECT_EQ(Snapshot(), before);
  }
}

TEST_F(SaveTransferTest, ValuesOutOfTheirKindAreRefusedByName) {
  struct Case { nlohmann::json entry; const char* says; };
  // Some values would turn into plausible ones if merely converted: 4294967297 is 2^32 + 1 and
  // would become 1 in 32 bits, and 2.5 would become 2. 1e39 lies above the largest float, about
  // 3.4e38.
  const Case cases[] = {
      {{{"kind", "int"}, {"value", 4294967297LL}}, "32 bits"},
      {{{"kind", "int"}, {"value", 2.5}}, "whole number"},
      {{{"kind", "float"}, {"value", 1e39}}, "fit a float"},
      {{{"kind", "float"}, {"value", "many"}}, "a float value"},
      // The words an export writes for a stored NaN or infinity stop play.
      {{{"kind", "float"}, {"value", "nan"}}, "not a finite number"},
      {{{"kind", "float"}, {"value", "inf"}}, "not a finite number"},
      {{{"kind", "float"}, {"value", "-inf"}}, "not a finite number"},
      {{{"kind", "int"}, {"value", 18446744073709551615ULL}}, "32 bits"},
      {{{"kind", "text"}, {"value", 3}}, "string"},
      {{{"kind", "blob"}, {"value", 3}}, "unknown kind"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    // A consistent checksum, so that the value check itself refuses it.
    const nlohmann::json keys = {{"good", {{"kind", "int"}, {"value", 1}}}, {"k", c.entry}};
    const nlohmann::json doc = {{"format", "yishou-save"}, {"version", 1}, {"keys", keys},
                                {"checksum", SaveTransfer::Checksum(keys)}};
    std::vector<SaveTransfer::Entry> entries;
    std::string error;
    EXPECT_FALSE(SaveTransfer::Parse(doc.dump(), &entries, &error));
    EXPECT_NE(error.find("\"k\""), std::string::npos) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    // "good" sorts before "k", so a valid entry comes ahead of the bad one and must not be handed
    // out either.
    EXPECT_TRUE(entries.empty()) << "nothing half-read";
  }
}

// The shape is checked before anything else: a hostile file is refused
// quickly and by its fault, whatever its checksum says.
TEST_F(SaveTransferTest, HostileFilesAreRefusedBeforeTheirChecksum) {
  Seed([](PrefsStore& s) { s.SetInt("lv", 12); });
  const std::string before = Snapshot();
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const nlohmann::json k = {{"lv", {{"kind", "int"}, {"value", 3}}}};
  // Both parameters are JSON values, so a case can pass a wrong type, such as the number 5 as
  // format. The checksum matches the keys, which leaves the header as the only fault.
  auto doc = [&](const nlohmann::json& version, const nlohmann::json& format) {
    return nlohmann::json{{"format", format}, {"version", version}, {"checksum", SaveTransfer::Checksum(k)}, {"keys", k}}
        .dump();
  };
  struct Case { const char* what; std::string text; const char* says; };
  // The last text is a valid JSON string of 65 MiB of spaces plus two quotes, so its size is what
  // gets it refused.
  const Case cases[] = {
      {"deep keys, wrong checksum", R"({"format":"yishou-save","version":1,"checksum":"0","keys":{"a":)" + deep + "}}",
       "nested more than"},
      {"format 5", doc(1, 5), "not a save file"},
      {"version 2^64-1", doc(18446744073709551615ULL, "yishou-save"), "newer version"},
      {"version 0", doc(0, "yishou-save"), "not one the game wrote"},
      {"too large", "\"" + std::string(65 << 20, ' ') + "\"", "file too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    err.str("");
    EXPECT_EQ(Import(c.text), 2);
    EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str().substr(0, 300);
    EXPECT_EQ(Snapshot(), before);
  }
  // Something that is not a file is refused before a byte is read.
  for (const std::filesystem::path& p : {std::filesystem::path("/dev/zero"), dir}) {
    // Reading /dev/zero never reaches an end, so an import that tried to load it whole would not
    // return.
    err.str("");
    EXPECT_EQ(SaveTransfer::ImportFile(store, p, out, err), 2) << p;
    EXPECT_NE(err.str().find(p.string()), std::string::npos) << err.str();
  }
}

TEST_F(SaveTransferTest, TwoImportsInOneSecondKeepBothBackups) {
  Seed([](PrefsStore& s) { s.SetInt("lv", 12); });
  ASSERT_EQ(SaveTransfer::ExportFile(store, dir / "save.json", out, err), 0) << err.str();
  // The store and the exported file have other name beginnings, so only the three backups are
  // counted below.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(SaveTransfer::ImportFile(store, dir / "save.json", out, err), 0) << err.str();
  int backups = 0;
  for (auto& e : std::filesystem::directory_iterator(dir))
    backups += e.path().filename().string().rfind("prefs-before-import-", 0) == 0;
  EXPECT_EQ(backups, 3) << "the seconds' stamps may be equal; the names never are";
}

// An export only reads: a damaged store is refused with its name and left
// where it is, never moved aside and exported as an empty save.
TEST_F(SaveTransferTest, ExportOfADamagedStoreIsRefusedAndMovesNothing) {
  {
    std::ofstream f(store, std::ios::binary);
    // The 15 characters and the zero byte form the signature of an SQLite file, and 4080 more
    // bytes make 4096 in all. The file thus looks like a database at first, but the rest of its
    // header is junk. The zero is written as a char because a string literal would end at it.
    f << "SQLite format 3" << '\0' << std::string(4080, 'x');
  }
  const auto size = std::filesystem::file_size(store);
  EXPECT_EQ(SaveTransfer::ExportFile(store, dir / "save.json", out, err), 2);
  EXPECT_NE(err.str().find(store.string()), std::string::npos) << err.str();
  EXPECT_FALSE(std::filesystem::exists(dir / "save.json"));
  EXPECT_EQ(std::filesystem::file_size(store), size);
  EXPECT_TRUE(SqlitePrefsStore::SetAsideFiles(store).empty()) << "nothing moved aside";
  // A store that does not exist yet exports as empty, and is not created.
  std::filesystem::remove(store);
  // The refused export left no save.json, so this one starts without an old file in its place.
  EXPECT_EQ(SaveTransfer::ExportFile(store, dir / "save.json", out, err), 0) << err.str();
  EXPECT_FALSE(std::filesystem::exists(store));
}

}  // namespace
