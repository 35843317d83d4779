// The host of tests and scenarios: records every call with its arguments,
// answers the ad mode query from a field, holds the pending rewarded video
// until the script answers it (Complete, Fail, Close), and keeps the toasts
// and analytics events sent, so that a scenario dump can list those sent
// since the previous dump.
#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "game/host/HostBridge.h"

namespace yishou {

class ScriptedHost : public HostBridge {
 public:
  struct CallRecord {
    std::string name;
    HostArgs args;
  };

  // --- what the host reports ---
  int adMode = 0;
  bool adModeFails = false;  // the ad mode query raises an error
  int market = 1;            // gnhw code
  bool notTapTap = true;
  bool takesRatings = true;

  // --- what the game sent ---
  std::vector<CallRecord> calls;
  std::vector<std::string> toasts;
  std::vector<std::string> analytics;
  bool videoPending = false;  // "showVideo" called and not yet answered
  int videoId = 0;            // identity of the latest "showVideo" request

  void Call(const std::string& name, const HostArgs& args) override;
  std::optional<int> CallInt(const std::string& name) override;
  int Market() const override { return market; }
  bool IsNotTapTap() const override { return notTapTap; }
  bool TakesRatings() const override { return takesRatings; }

  // Answer the pending rewarded video, with its identity. Each delivers its
  // callback even when no video is pending (a misbehaving host: then with the
  // identity of the last answered one), and returns whether one was.
  bool Complete();
  bool Fail();
  bool Close();
  bool Show();  // "onVideoShow": the video started; it stays pending
  // The last video outcome again, with the identity it carried (a host that
  // repeats a callback late).
  void Repeat();
  // Any callback by name, as a host would send it.
  void Deliver(const std::string& name, const std::optional<std::string>& arg = std::nullopt);

  int CountCalls(const std::string& name) const;
  const CallRecord* LastCall(const std::string& name) const;  // null when never called
  // Events and toasts sent since the previous take (for dumps).
  nlohmann::json TakeAnalytics();
  nlohmann::json TakeToasts();
  void Clear();

 private:
  bool Answer(const char* callback);
  std::string lastOutcome_;
  int lastOutcomeId_ = 0;
  size_t analyticsTaken_ = 0, toastsTaken_ = 0;
};

}  // namespace yishou
