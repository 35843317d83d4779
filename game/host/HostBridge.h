// The door to the host application. The game talks to it in the host's own
// terms: static calls on the host bridge class by method name with text and
// integer arguments, one integer query on the running activity, and
// callbacks by method name that come back to ADManager on the main thread.
// Implementations: the desktop host (DesktopHost) and the scripted host of
// tests and scenarios (ScriptedHost); an Android host would forward the same
// calls over JNI.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace yishou {

using HostArg = std::variant<int, std::string>;
using HostArgs = std::vector<HostArg>;

class HostBridge {
 public:
  virtual ~HostBridge() = default;

  // The class whose static methods receive every Call (ADManager.calssl).
  virtual void Attach(const std::string& className) { boundClass = className; }
  // A static call on the bridge class; fire and forget.
  virtual void Call(const std::string& name, const HostArgs& args) = 0;
  // A query on the running activity ("getGGtype"); none when the host raised an error.
  virtual std::optional<int> CallInt(const std::string& name) = 0;

  // Per-build switches the host knows of (the scene copies them into
  // ADManager's fields): the market as a `gnhw` code, and whether the build
  // is for a store other than TapTap.
  virtual int Market() const { return 1; }
  virtual bool IsNotTapTap() const { return true; }
  // Whether the host has a store page that takes a rating ("haoping"): a
  // phone's store does, the desktop has none.
  virtual bool TakesRatings() const { return true; }

  // The installed host; a silent one (no ads, no calls) until one is installed.
  static HostBridge& Current();
  static void Install(std::shared_ptr<HostBridge> host);

  std::string boundClass;
};

// Texts for logs and records: "showNative(10, 20, 3)", argument lists as JSON-ish text.
std::string DescribeCall(const std::string& name, const HostArgs& args);
// The first argument when it is a text, else the empty text.
std::string FirstText(const HostArgs& args);

}  // namespace yishou
