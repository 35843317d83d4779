// The player is told whenever progress cannot reach the disk: a strip at
// the top of every scene (menu, world, realms), over every panel, for as
// long as saves fail (a full disk, a lock, a read-only folder), with the
// reason. While it shows, saves are retried every few seconds, so a disk
// that frees up is written without the player doing anything; then the
// strip says so and fades. It leans on PrefsStore::Problem() and lives in
// an object that survives scene loads.
#pragma once
#include <string>

#include "engine/core/Component.h"

namespace yishou {

class SaveNotice : public Component {
 public:
  static constexpr float kRetrySeconds = 3;
  static constexpr float kRecoveredSeconds = 3;  // how long "saving works again" stays
  static constexpr const char* kFailing = "存档暂时无法写入，进度先保存在内存中并会自动重试：{0}";
  static constexpr const char* kRecovered = "进度已重新保存";
  // Builds the strip (hidden) in an object kept across scene loads.
  static void Install();
  // What a quit now loses, as a sentence for the log, the terminal and a
  // message box; empty when the last try at quit saved everything.
  static std::string LastSave();

  void Update() override;

 private:
  void Show(const std::string& text);
  float sinceRetry_ = 0;
  float recoveredLeft_ = 0;
  bool failing_ = false;
};

}  // namespace yishou
