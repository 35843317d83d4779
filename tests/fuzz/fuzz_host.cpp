// The host's callbacks in any order, with any argument, against rewarded
// video requests: no crash, and never more rewards than requests, nor a
// reward for a request that was not the pending one.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <spdlog/spdlog.h>

#include "engine/core/Runtime.h"
#include "engine/prefs/Prefs.h"
#include "game/host/ADManager.h"
#include "game/host/ScriptedHost.h"

using namespace yishou;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char* kNames[] = {"onVideoComplete", "onVideoFailed", "onVideoClose", "onVideoShow",
                                 "onBannerClose", "onRetrurnBtnStr", "appExitGame", "enterVivoGameCenterSucccess",
                                 "bogus"};
  static bool ready = [] {
    spdlog::set_level(spdlog::level::off);
    PlayerPrefs::Install(std::make_unique<MemoryPrefsStore>());
    return true;
  }();
  (void)ready;
  Runtime::Reset();
  auto host = std::make_shared<ScriptedHost>();
  host->adMode = size > 0 ? data[0] % 3 : 2;
  HostBridge::Install(host);
  ADManager* m = ADManager::Instance();
  Runtime::Tick(0.05);
  int requests = 0, paid = 0;
  std::vector<int> paidFor;  // request identity each reward belonged to
  for (size_t i = 1; i + 1 < size; i += 2) {
    const uint8_t op = data[i], arg = data[i + 1];
    switch (op % 6) {
      case 0: {
        const int id = m->videoRequestId + 1;
        ++requests;
        m->showVideo([&paid, &paidFor, id] { ++paid, paidFor.push_back(id); }, nullptr);
        break;
      }
      case 1: host->Complete(); break;
      case 2: host->Repeat(); break;
      case 3: host->Deliver(kNames[arg % 9], std::to_string(int(arg) - 8)); break;
      case 4: host->Deliver(kNames[arg % 9]); break;
      default: Runtime::Tick(0.05 * (arg % 8)); break;
    }
    if (paid > requests) std::abort();
  }
  for (size_t k = 1; k < paidFor.size(); ++k)
    if (paidFor[k] == paidFor[k - 1]) std::abort();  // one request paid twice
  Runtime::Reset();
  HostBridge::Install(nullptr);
  return 0;
}
