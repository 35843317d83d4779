// The world's one-line tip ("重生3秒内处于无敌状态!"): raised from anywhere,
// shown by whoever owns the line. The world's game manager attaches itself
// when it wakes; with no owner (the menu, a test without a world) a tip is
// logged and dropped.
#pragma once
#include <functional>
#include <string>

namespace yishou {

class TipLine {
 public:
  using Show = std::function<void(const std::string& text)>;
  // `owner` only identifies the attachment, so that a late Detach of an old
  // owner cannot cut a newer one off.
  static void Attach(const void* owner, Show show);
  static void Detach(const void* owner);
  static void Tip(const std::string& text);
};

}  // namespace yishou
