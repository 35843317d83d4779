// Where the game finds its content: the environment's folder, the installed
// layout beside the executable (wherever it was unpacked), the source tree
// for a binary in the build tree, and nothing taken from a look-alike.
#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

#include "engine/assets/Content.h"

using namespace yishou;
namespace fs = std::filesystem;

namespace {

fs::path Touch(const fs::path& file) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << "{}\n";
  return file;
}

TEST(ContentDir, LocatesByEnvironmentThenInstallThenFallback) {
  const fs::path root = fs::path(::testing::TempDir()) / "content_locate";
  fs::remove_all(root);
  const fs::path installedExe = Touch(root / "opt/yishou-0.1.0/bin/yishou");
  Touch(root / "opt/yishou-0.1.0/share/yishou/PlayerTable.json");
  const fs::path bareExe = Touch(root / "loose/bin/yishou");
  // A share/yishou without the game's tables is someone else's folder.
  const fs::path lookAlikeExe = Touch(root / "other/bin/yishou");
  Touch(root / "other/share/yishou/readme.txt");

  struct Case {
    const char* what;
    const char* env;
    fs::path exe;
    fs::path want;
  } cases[] = {
      {"the environment wins over an install", "/data/c", installedExe, "/data/c"},
      {"an empty setting counts as none", "", installedExe, root / "opt/yishou-0.1.0/bin/../share/yishou"},
      {"installed beside the binary", nullptr, installedExe, root / "opt/yishou-0.1.0/bin/../share/yishou"},
      {"nothing installed: the working folder's content", nullptr, bareExe, "content"},
      {"a look-alike folder is not taken", nullptr, lookAlikeExe, "content"},
      {"no executable known", nullptr, fs::path(), "content"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Content::Locate(c.env, c.exe).lexically_normal(), c.want.lexically_normal()) << c.what;
  fs::remove_all(root);
}

TEST(ContentDir, ABinaryInTheBuildTreeReadsTheSourceTree) {
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  ASSERT_GT(n, 0);
  const fs::path dir = Content::Locate(nullptr, std::string(buf, size_t(n)));
  EXPECT_EQ(dir, fs::path(YISHOU_SOURCE_DIR) / "content");
  EXPECT_TRUE(fs::exists(dir / "PlayerTable.json"));
}

}  // namespace
