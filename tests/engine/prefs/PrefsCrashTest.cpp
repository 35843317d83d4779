// Crash durability: a child process writes and saves in a loop and is
// killed with SIGKILL at a random moment; whatever it reported saved must be
// in the file, each save must be all-or-nothing, and the file must be sound.
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <random>
#include <thread>

#include <spdlog/spdlog.h>

#include "engine/prefs/Prefs.h"
#include "PrefsTestUtil.h"

namespace yishou {
namespace {

namespace fs = std::filesystem;

std::string IntKey(int i) { return "k" + std::to_string(i); }
std::string TextKey(int i) { return "t" + std::to_string(i); }
int ValueFor(int i) { return i * 7 + 3; }

// Child: one transaction per round, three kinds, then tell the parent.
[[noreturn]] void WriteUntilKilled(const fs::path& file, int reportFd) {
  spdlog::set_level(spdlog::level::off);
  auto store = SqlitePrefsStore::Open(file);
  for (int i = 0; i < 1'000'000; ++i) {
    store->SetInt(IntKey(i), ValueFor(i));
    store->SetString(TextKey(i), std::string(i % 97, 'x'));
    store->SetFloat("last", static_cast<float>(i));
    store->Save();
    if (::write(reportFd, &i, sizeof i) != sizeof i) break;
  }
  ::_exit(0);
}

int CountIntKeys(const PrefsStore& store) {
  int n = 0;
  for (const std::string& key : store.Keys()) n += key[0] == 'k';
  return n;
}

TEST(SqlitePrefsCrash, SavedRoundsSurviveSigkill) {
  const auto oldLevel = spdlog::get_level();
  spdlog::set_level(spdlog::level::warn);
  test::TempDir dir;
  int reportedTotal = 0;
  for (unsigned seed = 0; seed < 200; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const fs::path file = dir / ("crash" + std::to_string(seed) + ".sqlite3");
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(fds[0]);
      WriteUntilKilled(file, fds[1]);
    }
    ::close(fds[1]);
    std::mt19937 rng(seed);
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 40'000)(rng)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped on its own";

    int last = -1, i = 0;
    while (::read(fds[0], &i, sizeof i) == sizeof i) {
      ASSERT_EQ(i, last + 1);
      last = i;
    }
    ::close(fds[0]);
    reportedTotal += last + 1;
    if (!fs::exists(file)) {
      ASSERT_EQ(last, -1);
      continue;
    }

    ASSERT_EQ(test::RawQuery(file, "PRAGMA integrity_check"), "ok");
    SqlitePrefsStore::OpenReport report;
    auto store = SqlitePrefsStore::Open(file, &report);
    ASSERT_FALSE(report.recovered) << report.reason;
    // At most one round beyond the last report (killed between commit and
    // report), and every round complete.
    const int rounds = CountIntKeys(*store);
    ASSERT_GE(rounds, last + 1);
    ASSERT_LE(rounds, last + 2);
    if (rounds > 0) {
      ASSERT_EQ(store->GetFloat("last", -1.f), static_cast<float>(rounds - 1));
    }
    for (int r = 0; r < rounds; ++r) {
      ASSERT_EQ(store->GetInt(IntKey(r), -1), ValueFor(r)) << r;
      ASSERT_EQ(store->GetString(TextKey(r), "?"), std::string(r % 97, 'x')) << r;
    }
    store.reset();
    fs::remove(file);
  }
  spdlog::set_level(oldLevel);
  RecordProperty("reportedSaves", reportedTotal);
  EXPECT_GT(reportedTotal, 200) << "the kills should mostly land after some saves";
}

}  // namespace
}  // namespace yishou
