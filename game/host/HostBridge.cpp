#include "game/host/HostBridge.h"

namespace yishou {

namespace {
// Stands in until a real host is installed: every call is dropped and the ad
// mode query fails, so ADManager keeps its configured (ad-free) mode.
class SilentHost : public HostBridge {
 public:
  void Call(const std::string&, const HostArgs&) override {}
  std::optional<int> CallInt(const std::string&) override { return std::nullopt; }
};

std::shared_ptr<HostBridge>& Held() {
  static std::shared_ptr<HostBridge> h = std::make_shared<SilentHost>();
  return h;
}
}  // namespace

HostBridge& HostBridge::Current() { return *Held(); }

void HostBridge::Install(std::shared_ptr<HostBridge> host) {
  Held() = host ? std::move(host) : std::make_shared<SilentHost>();
}

std::string DescribeCall(const std::string& name, const HostArgs& args) {
  std::string out = name + "(";
  for (size_t i = 0; i < args.size(); ++i) {
    if (i) out += ", ";
    if (const int* n = std::get_if<int>(&args[i])) out += std::to_string(*n);
    else out += "\"" + std::get<std::string>(args[i]) + "\"";
  }
  return out + ")";
}

std::string FirstText(const HostArgs& args) {
  if (!args.empty())
    if (const auto* s = std::get_if<std::string>(&args[0])) return *s;
  return "";
}

}  // namespace yishou
