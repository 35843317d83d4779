// The host on desktop builds: analytics events become JSON lines in
// <data folder>/analytics.jsonl, toasts go to the log and to a toast
// presenter, rewarded videos to a video presenter (the simulated advert
// overlay with its countdown and close button), and the ad mode, market and
// store are settings. Its answers reach ADManager on a later frame, as a
// real host's would.
//
// Native adverts: with `nativeAdBase` set (an http or https address the
// front end is given), a native-advert request is answered with a simulated
// advert in the host's text format whose pictures lie under that address
// (logo.png, and native.png given with the ".short.webp" ending a real host
// sends); a press on it is counted and logged. Unset, no advert is given and
// nothing is fetched.
#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/host/HostBridge.h"

namespace yishou {

// Shows a rewarded video and reports exactly one of its outcomes.
class VideoPresenter {
 public:
  virtual ~VideoPresenter() = default;
  virtual void Show(std::function<void()> onComplete, std::function<void()> onFail, std::function<void()> onClose) = 0;
};

class ToastPresenter {
 public:
  virtual ~ToastPresenter() = default;
  virtual void Show(const std::string& text) = 0;
};

class DesktopHost : public HostBridge {
 public:
  explicit DesktopHost(std::filesystem::path dataDir);

  int adMode = 0;  // 0: no ads, so rewarded videos succeed at once
  int market = 1;  // gnhw code
  bool notTapTap = true;
  std::shared_ptr<VideoPresenter> videoPresenter;  // none: a video cannot be shown and fails
  std::shared_ptr<ToastPresenter> toastPresenter;
  std::function<void()> onExitGame;  // the host's exit
  std::string nativeAdBase;          // e.g. "http://127.0.0.1:8000/ads"; empty: no native adverts

  // The simulated advert's text for a base address.
  static std::string NativeAdText(const std::string& base);
  int nativeAdClicks() const { return nativeAdClicks_; }

  void Call(const std::string& name, const HostArgs& args) override;
  std::optional<int> CallInt(const std::string& name) override;
  int Market() const override { return market; }
  bool IsNotTapTap() const override { return notTapTap; }
  bool TakesRatings() const override { return false; }  // no store page to rate on the desktop

  const std::filesystem::path& analyticsPath() const { return analyticsPath_; }
  const std::vector<std::string>& toasts() const { return toasts_; }

 private:
  void WriteAnalytics(const std::string& event);
  void ShowVideo(int requestId);  // the outcome comes back with the request's identity
  void ShowNativeAd(const std::string& request);
  static void DeliverLater(const std::string& callback, const std::string& requestId);

  std::filesystem::path analyticsPath_;
  std::vector<std::string> toasts_;
  bool writeFailed_ = false;
  int nativeAdClicks_ = 0;
};

}  // namespace yishou
