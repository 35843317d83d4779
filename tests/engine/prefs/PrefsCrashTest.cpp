// Crash durability: a child process writes and saves in a loop (a burst far
// faster than the disk, so saves queue behind the writer's commits) and is
// killed with SIGKILL at a seeded random moment. Whatever the store had told
// it was on the disk must be in the file, the file must hold whole rounds in
// order (no torn or reordered save), and it must be sound. 200 rounds by
// default; YISHOU_KILL_ROUNDS=5000 for a long run.
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

#include <spdlog/spdlog.h>

#include "engine/prefs/Prefs.h"
#include "PrefsTestUtil.h"

namespace yishou {
namespace {

namespace fs = std::filesystem;

std::string IntKey(int i) { return "k" + std::to_string(i); }
std::string TextKey(int i) { return "t" + std::to_string(i); }
int ValueFor(int i) { return i * 7 + 3; }

// What the child tells after each round: the round handed over, and the
// last round the store says is on the disk (-1: none yet).
struct Report {
  int handed;
  int durable;
};

// Child: one batch per round, like a level-up: three kinds and a burst of
// stats, each write asking for a flush, then tell the parent. {-1, -1} says open.
[[noreturn]] void WriteUntilKilled(const fs::path& file, int reportFd) {
  spdlog::set_level(spdlog::level::off);
  auto opened = SqlitePrefsStore::Open(file);
  const SqlitePrefsStore* store = opened.get();
  PlayerPrefs::Install(std::move(opened));
  Report report{-1, -1};
  if (::write(reportFd, &report, sizeof report) != sizeof report) ::_exit(1);
  std::vector<uint64_t> handOverOf;  // per round
  for (int i = 0; i < 1'000'000; ++i) {
    {
      PlayerPrefs::Batch levelUp;
      PlayerPrefs::SetInt(IntKey(i), ValueFor(i));
      PlayerPrefs::SetString(TextKey(i), std::string(i % 97, 'x'));
      for (int s = 0; s < 18; ++s) {
        PlayerPrefs::SetFloat("stat" + std::to_string(s), static_cast<float>(i * 18 + s));
        PlayerPrefs::Save();
      }
      PlayerPrefs::SetFloat("last", static_cast<float>(i));
      PlayerPrefs::Save();
    }
    handOverOf.push_back(store->Handed());
    const uint64_t durable = store->Durable();
    while (report.durable + 1 <= i && handOverOf[size_t(report.durable + 1)] <= durable) ++report.durable;
    report.handed = i;
    if (::write(reportFd, &report, sizeof report) != sizeof report) break;
  }
  ::_exit(0);
}

int Rounds() {
  const char* env = std::getenv("YISHOU_KILL_ROUNDS");
  return env && std::atoi(env) > 0 ? std::atoi(env) : 200;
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
  int reportedTotal = 0, lostTotal = 0;
  const int rounds = Rounds();
  for (unsigned seed = 0; seed < unsigned(rounds); ++seed) {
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
    Report opened{};
    ASSERT_EQ(::read(fds[0], &opened, sizeof opened), ssize_t(sizeof opened));
    ASSERT_EQ(opened.handed, -1);
    std::mt19937 rng(seed);
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 20'000)(rng)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped on its own";

    int last = -1, durable = -1;
    Report r{};
    while (::read(fds[0], &r, sizeof r) == sizeof r) {
      ASSERT_EQ(r.handed, last + 1);
      ASSERT_GE(r.durable, durable);
      last = r.handed;
      durable = r.durable;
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
    // Every round the store called durable, at most one round beyond the
    // last report (killed between hand-over and report), and every round
    // complete.
    const int saved = CountIntKeys(*store);
    ASSERT_GE(saved, durable + 1) << "a save reported durable was lost";
    ASSERT_LE(saved, last + 2);
    lostTotal += last + 1 - saved > 0 ? last + 1 - saved : 0;
    if (saved > 0) {
      ASSERT_EQ(store->GetFloat("last", -1.f), static_cast<float>(saved - 1)) << "a torn save";
      ASSERT_EQ(store->GetFloat("stat17", -1.f), static_cast<float>((saved - 1) * 18 + 17)) << "a torn save";
    }
    for (int r = 0; r < saved; ++r) {
      ASSERT_EQ(store->GetInt(IntKey(r), -1), ValueFor(r)) << r;
      ASSERT_EQ(store->GetString(TextKey(r), "?"), std::string(r % 97, 'x')) << r;
    }
    store.reset();
    fs::remove(file);
  }
  spdlog::set_level(oldLevel);
  RecordProperty("reportedSaves", reportedTotal);
  RecordProperty("kills", rounds);
  std::printf("kills: %d, saves handed over before them: %d, still queued at the kill: %d, torn or lost when "
              "durable: 0\n",
              rounds, reportedTotal, lostTotal);
  EXPECT_GT(reportedTotal, rounds) << "the kills should mostly land after some saves";
}

}  // namespace
}  // namespace yishou
