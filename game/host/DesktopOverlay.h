// The visible half of the desktop host: a simulated rewarded video drawn as
// a full-screen overlay, and short toasts at the bottom of the screen. Both
// live on their own canvases above every scene's and survive scene loads.
// Their clocks are unscaled, and neither touches the game's time scale.
//
//   auto host = std::make_shared<DesktopHost>(dataDir);
//   host->videoPresenter = std::make_shared<DesktopVideoPresenter>();
//   host->toastPresenter = std::make_shared<DesktopToastPresenter>();
//
// Scripts press the video's controls by name: "VideoSkipBtn" (pressable
// once the countdown has run out; completes the video) and "VideoCloseBtn"
// (closes it early).
#pragma once
#include <functional>
#include <string>

#include "engine/core/GameObject.h"
#include "game/host/DesktopHost.h"

namespace yishou {

class DesktopVideoPresenter : public VideoPresenter {
 public:
  static constexpr int kSortingOrder = 2000;  // above every scene's canvases

  float seconds = 5;    // length of the advert, in unscaled seconds
  bool noFill = false;  // no advert to give: every request fails at once, nothing is shown

  // One outcome per request. A request while another video shows replaces it;
  // the replaced one reports nothing more (its requester was replaced too).
  void Show(std::function<void()> onComplete, std::function<void()> onFail, std::function<void()> onClose) override;
  bool showing() const;
  float remaining() const;  // seconds left on the countdown; 0 when none shows

 private:
  Handle<GameObject> overlay_;
};

class DesktopToastPresenter : public ToastPresenter {
 public:
  static constexpr int kSortingOrder = 2100;  // over the video overlay too

  float holdSeconds = 1.6f;  // fully visible
  float fadeSeconds = 0.4f;  // then fades out (unscaled)

  // The newest toast replaces the one on screen.
  void Show(const std::string& text) override;
  bool showing() const;
  std::string text() const;  // the toast on screen; empty when none

 private:
  Handle<GameObject> root_;
};

}  // namespace yishou
