/*
 * Answers the game's host calls on a desktop by logging them, recording analytics and simulating
 * adverts. Call dispatches by name to a handler or falls through to a log line, and CallInt
 * supplies the ad mode. Answers to video and native advert requests do not return directly: they
 * are queued on a zero-delay timer and enter ADManager::OnHostCallback, so the requesting call can
 * finish first. Presenters and the exit hook are optional, and each is tested before use.
 */
#include "game/host/DesktopHost.h"

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/routine/Timers.h"
#include "game/host/ADManager.h"
#include "game/host/HostMethods.h"

namespace yishou {

namespace {

std::string UtcNow() {
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return buf;
}
}  // namespace

DesktopHost::DesktopHost(std::filesystem::path dataDir) : analyticsPath_(std::move(dataDir) / "analytics.jsonl") {}

void DesktopHost::Call(const std::string& name, const HostArgs& args) {
  if (name == host_method::onEvent) return WriteAnalytics(FirstText(args));
  // A malformed argument list becomes identity 0. ADManager numbers its requests from 1, so an
  // answer carrying 0 matches none of them.
  if (name == host_method::showVideo)
    return ShowVideo(args.size() == 1 && std::holds_alternative<int>(args[0]) ? std::get<int>(args[0]) : 0);
  if (name == host_method::androidToast) {
    std::string text = FirstText(args);
    Log::Info("[toast] {}", text);
    // Recorded whether or not a presenter is there to display it.
    toasts_.push_back(text);
    if (toastPresenter) toastPresenter->Show(text);
    return;
  }
  if (name == host_method::showNativeImage_self || name == host_method::showNativeImage_selfId)
    return ShowNativeAd(DescribeCall(name, args));
  if (name == host_method::nativeImageBtnClicked_self) {
    ++nativeAdClicks_;
    Log::Info("[host] native advert clicked ({} so far)", nativeAdClicks_);
    return;
  }
  if (name == host_method::exitGame) {
    Log::Info("[host] exitGame");
    if (onExitGame) onExitGame();
    return;
  }
  // Banners, interstitials, native ads, the rating page, the game centre:
  // nothing to show on the desktop, but the log says what was asked.
  Log::Info("[host] {}", DescribeCall(name, args));
}

std::optional<int> DesktopHost::CallInt(const std::string& name) {
  if (name == host_method::getGGtype) return adMode;
  Log::Warn("[host] unknown query {}", name);
  return std::nullopt;
}

void DesktopHost::WriteAnalytics(const std::string& event) {
  nlohmann::json line = {{"event", event}, {"time", UtcNow()}, {"frame", Time::frameCount}};
  // A failure to create the folder is not examined here; the stream check below catches it,
  // because the file then cannot be opened.
  std::error_code ec;
  std::filesystem::create_directories(analyticsPath_.parent_path(), ec);
  // Append mode keeps the events of earlier runs, one JSON object per line.
  std::ofstream out(analyticsPath_, std::ios::app);
  out << line.dump() << '\n';
  // Flushed before the test, since a buffered write reports its failure only when the data is
  // really written out.
  out.flush();
  if (!out && !writeFailed_) {
    // Analytics are diagnostic: say it once and carry on playing.
    writeFailed_ = true;
    Log::Warn("[host] cannot write analytics to {}; events are dropped", analyticsPath_.string());
  }
}

void DesktopHost::ShowVideo(int requestId) {
  const std::string id = std::to_string(requestId);
  if (!videoPresenter) {
    Log::Info("[host] showVideo: no video overlay; reporting no advert");
    // Gives the request an outcome even without an overlay, so its caller is not left waiting and
    // the manager's slot is freed.
    DeliverLater(host_method::onVideoFailed, id);
    return;
  }
  // Queued before the overlay opens, so it is scheduled ahead of the outcome even if the overlay
  // answers from within Show.
  DeliverLater(host_method::onVideoShow, id);
  // Exactly one outcome per video, even if the overlay reports twice.
  auto answered = std::make_shared<bool>(false);
  // The three callbacks share one flag, held by shared_ptr because they outlive this function. If
  // the overlay reports complete and then closed, the second finds the flag set and does nothing.
  auto once = [answered, id](const char* cb) {
    return [answered, cb, id] {
      if (*answered) return;
      *answered = true;
      DeliverLater(cb, id);
    };
  };
  videoPresenter->Show(once(host_method::onVideoComplete), once(host_method::onVideoFailed),
                       once(host_method::onVideoClose));
}

// Builds semicolon-separated entries, each a name and a value split by a comma. Trailing slashes
// go first, so a base of "ads//" gives "logo,ads/logo.png" without a doubled slash.
std::string DesktopHost::NativeAdText(const std::string& base) {
  std::string b = base;
  while (!b.empty() && b.back() == '/') b.pop_back();
  const std::string label = "立即体验";
  return "clickBnText," + label + ";logo," + b + "/logo.png;img," + b + "/native.png.short.webp;icon," + b + "/logo.png";
}

void DesktopHost::ShowNativeAd(const std::string& request) {
  if (nativeAdBase.empty()) {
    Log::Info("[host] {}: no advert to give (no native advert address set)", request);
    return;
  }
  Log::Info("[host] {}: a simulated advert from {}", request, nativeAdBase);
  // The text is built now and captured by value, so a later change of `nativeAdBase` does not
  // alter an advert already on its way.
  Timers::AfterUnscaled(
      0, [text = NativeAdText(nativeAdBase)] { ADManager::OnHostCallback(host_method::onRetrurnBtnStr, text); });
}

void DesktopHost::DeliverLater(const std::string& callback, const std::string& requestId) {
  // Both strings are captured as copies, because the references passed in may be gone when the
  // timer fires.
  Timers::AfterUnscaled(0, [callback, requestId] { ADManager::OnHostCallback(callback, requestId); });
}

}  // namespace yishou
