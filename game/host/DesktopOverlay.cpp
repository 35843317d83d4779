/*
 * Builds and runs the simulated video and the toasts out of ordinary UI objects. Showing a video
 * creates a fresh canvas with a VideoOverlay component, which counts down, takes the button
 * presses and reports the outcome; the presenter keeps only a handle to it. Toasts instead reuse
 * one canvas that is hidden between messages. Both reach their objects through handles, since a
 * scene object can be destroyed while a callback or presenter still refers to it.
 */
#include "game/host/DesktopOverlay.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/SpriteFactory.h"
#include "engine/ui/Widgets.h"

namespace yishou {

namespace {

using ui::Rt;

GameObject* OverlayCanvas(const char* name, int sortingOrder) {
  GameObject* g = GameObject::Create(name);
  g->AddComponent<ui::Canvas>()->sortingOrder = sortingOrder;
  DontDestroyOnLoad(g);
  return g;
}

ui::Text* Label(const char* name, GameObject* parent, const std::string& text, float size, ui::TextAnchor align) {
  GameObject* g = GameObject::Create(name, parent);
  auto* t = g->AddComponent<ui::Text>();
  t->text = text;
  t->fontSize = size;
  t->alignment = align;
  return t;
}

ui::Button* ButtonWithLabel(const char* name, GameObject* parent, glm::vec2 anchor, glm::vec2 pos, glm::vec2 size,
                            const char* sprite, const char* label, float fontSize) {
  GameObject* g = GameObject::Create(name, parent);
  Rt(g)->Place(anchor, pos, size);
  g->AddComponent<ui::Image>()->sprite = ui::SpriteFactory::Get(sprite);
  auto* b = g->AddComponent<ui::Button>();
  ui::Text* t = Label("Text", g, label, fontSize, ui::TextAnchor::MiddleCenter);
  Rt(t->gameObject())->Stretch();
  return b;
}

// Rounds up, so 4.2 s left reads 5 and 0 appears only when the time has run out, the moment skip
// becomes pressable.
std::string CountdownText(float left) { return fmt::format("广告剩余 {} 秒", int(std::ceil(std::max(left, 0.0f)))); }

// The overlay of one rewarded video. It owns the request's outcome actions
// and spends them once: on skip, on close, or — so that no request is left
// hanging — as a close when the overlay is destroyed before either.
class VideoOverlay : public Component {
 public:
  // Failure is not among these, because Show reports it before any overlay exists.
  enum class Outcome { Complete, Close };

  std::function<void()> onComplete, onClose;
  double startedAt = 0;  // unscaled
  float seconds = 5;
  Handle<ui::Text> countdown;
  Handle<ui::Button> skip;

  // Worked out from the start time on each call instead of being summed per frame, so uneven
  // frames add no drift. Never below 0.
  float remaining() const { return std::max(0.0f, seconds - float(Time::unscaledTime - startedAt)); }

  void Update() override { Refresh(); }

  void Refresh() {
    const float left = remaining();
    if (auto* t = countdown.Get()) t->text = CountdownText(left);
    // Setting this every frame is what unlocks the skip button when the countdown ends.
    if (auto* b = skip.Get()) b->SetInteractable(left <= 0);
  }

  void Finish(Outcome o) {
    if (done_ || gameObject()->isDestroyed()) return;  // a removed overlay reports from OnDestroy
    gameObject()->SetActive(false);  // gone from the screen (and from presses) at once
    Destroy(gameObject());
    // Reporting comes last, so the action finds this overlay already hidden and marked for
    // destruction, and may itself start another video.
    Report(o);
  }

  // Another request took the screen: this one goes without a word.
  void Retire() {
    // Setting done_ before Destroy keeps OnDestroy from reporting a close for the replaced
    // request.
    done_ = true;
    onComplete = onClose = nullptr;
    gameObject()->SetActive(false);
    Destroy(gameObject());
  }

  bool done() const { return done_; }

  void OnDestroy() override {
    // Finish and Retire both set done_, so only a removal from outside gets past this line.
    if (done_) return;
    Log::Warn("[host] the video overlay was removed before the video ended; reporting it closed");
    Report(Outcome::Close);
  }

 private:
  void Report(Outcome o) {
    // The flag is set and both actions are cleared before fn runs. If fn leads back here, through
    // a destroy or a new Show, the outcome is already spent and can't be sent twice.
    done_ = true;
    auto fn = o == Outcome::Complete ? std::move(onComplete) : std::move(onClose);
    onComplete = onClose = nullptr;
    if (fn) fn();
  }

  bool done_ = false;
};

// The overlay that still owes an outcome, or null. A handle may still resolve after Destroy was
// requested, so the destroyed and done states are checked as well.
VideoOverlay* LiveOverlay(const Handle<GameObject>& h) {
  GameObject* g = h.Get();
  if (!g || g->isDestroyed()) return nullptr;
  auto* o = g->GetComponent<VideoOverlay>();
  return o && !o->done() ? o : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Rewarded video

void DesktopVideoPresenter::Show(std::function<void()> onComplete, std::function<void()> onFail,
                                 std::function<void()> onClose) {
  // Runs before the noFill check, so a request that gets no advert still removes the video on
  // screen.
  if (VideoOverlay* old = LiveOverlay(overlay_)) old->Retire();
  if (noFill) {
    Log::Info("[host] video overlay: no advert to show (no fill)");
    // Called from inside Show, so a caller must be ready for the failure before Show returns.
    // DesktopHost is, as its callback only queues the answer.
    if (onFail) onFail();
    return;
  }

  GameObject* root = OverlayCanvas("VideoOverlay", kSortingOrder);
  overlay_ = Handle<GameObject>(root);
  auto* overlay = root->AddComponent<VideoOverlay>();
  overlay->onComplete = std::move(onComplete);
  overlay->onClose = std::move(onClose);
  overlay->startedAt = Time::unscaledTime;
  // An infinite or NaN length becomes 0, as does a negative one; skip is then pressable at once.
  // Without this, an infinite length would lock it forever.
  overlay->seconds = std::isfinite(seconds) ? std::max(seconds, 0.0f) : 0.0f;

  // The backdrop is a raycast target over the whole screen, so nothing of the
  // game underneath can be pressed while the advert plays.
  GameObject* backdrop = GameObject::Create("Backdrop", root);
  Rt(backdrop)->Stretch();
  backdrop->AddComponent<ui::Image>()->color = {0.02f, 0.02f, 0.04f, 0.92f};

  GameObject* screen = GameObject::Create("Screen", root);
  Rt(screen)->Place({0.5f, 0.5f}, {0, 0}, {760, 428});
  auto* screenImage = screen->AddComponent<ui::Image>();
  screenImage->sprite = ui::SpriteFactory::Get("UI/Panel");
  // The picture is decoration only; presses on it are left to the backdrop.
  screenImage->raycastTarget = false;

  ui::Text* title = Label("Title", root, "视频广告", 44, ui::TextAnchor::MiddleCenter);
  Rt(title->gameObject())->Place({0.5f, 1}, {0, -70}, {600, 64});

  ui::Text* countdown = Label("VideoCountdown", root, "", 28, ui::TextAnchor::MiddleLeft);
  Rt(countdown->gameObject())->Place({0, 1}, {40, -40}, {360, 48}, {0, 0.5f});
  overlay->countdown = Handle<ui::Text>(countdown);

  // The button listeners hold a handle, not the raw pointer, so a press that arrives after the
  // overlay is gone does nothing.
  Handle<VideoOverlay> h(overlay);
  ui::Button* skip = ButtonWithLabel("VideoSkipBtn", root, {1, 0}, {-150, 70}, {200, 72}, "UI/Button", "跳过", 30);
  skip->onClick.AddListener([h] {
    if (auto* o = h.Get()) o->Finish(VideoOverlay::Outcome::Complete);
  });
  overlay->skip = Handle<ui::Button>(skip);

  ui::Button* close = ButtonWithLabel("VideoCloseBtn", root, {1, 1}, {-50, -50}, {64, 64}, "UI/RoundButton", "×", 36);
  // Not tied to the countdown: it works from the first frame, and closing never counts as
  // completing.
  close->onClick.AddListener([h] {
    if (auto* o = h.Get()) o->Finish(VideoOverlay::Outcome::Close);
  });

  // Fills in the countdown and locks skip straight away, rather than leaving empty text and an
  // unset button until the first Update.
  overlay->Refresh();
  Log::Info("[host] video overlay: showing a {:.1f} s advert", overlay->seconds);
}

bool DesktopVideoPresenter::showing() const { return LiveOverlay(overlay_) != nullptr; }

float DesktopVideoPresenter::remaining() const {
  VideoOverlay* o = LiveOverlay(overlay_);
  return o ? o->remaining() : 0;
}

// ---------------------------------------------------------------------------
// Toasts

void DesktopToastPresenter::Show(const std::string& text) {
  GameObject* root = root_.Get();
  // Built on the first toast, and again if the canvas has since been destroyed. Otherwise the
  // existing one is refilled.
  if (!root || root->isDestroyed()) {
    root = OverlayCanvas("ToastOverlay", kSortingOrder);
    root_ = Handle<GameObject>(root);
    // A toast never takes a press meant for what lies under it.
    auto* group = root->AddComponent<ui::CanvasGroup>();
    group->interactable = false;
    group->blocksRaycasts = false;
    GameObject* panel = GameObject::Create("Toast", root);
    auto* image = panel->AddComponent<ui::Image>();
    image->sprite = ui::SpriteFactory::Get("UI/Panel");
    image->raycastTarget = false;
    ui::Text* label = Label("ToastText", panel, "", 28, ui::TextAnchor::MiddleCenter);
    Rt(label->gameObject())->Stretch({24, 12, 24, 12});
  }
  auto* group = root->GetComponent<ui::CanvasGroup>();
  GameObject* panel = root->transform().Find("Toast")->gameObject();
  // The true argument includes inactive objects, which is needed because the previous toast's fade
  // left the root switched off.
  auto* label = panel->GetComponentInChildren<ui::Text>(true);

  // The newest replaces whatever is on screen, with a fresh clock.
  Tweens::Kill(group);
  label->text = text;
  const float maxWidth = 720;
  const glm::vec2 natural = label->preferredSize();
  // Estimates the wrapped lines from the full text width. A text 1500 wide and 34 high needs 3
  // lines, so the panel becomes 720 + 48 = 768 wide and 34 * 3 + 24 = 126 high. The additions
  // match the label's margins of 24 and 12 on each side, and empty text still gets one line.
  const float lines = std::max(1.0f, std::ceil(natural.x / maxWidth));
  Rt(panel)->Place({0.5f, 0}, {0, 110}, {std::min(natural.x, maxWidth) + 48, natural.y * lines + 24});
  // The last fade ended at alpha 0, so without this reset the toast would stay invisible through
  // its hold time.
  group->alpha = 1;
  root->SetActive(true);

  Handle<ui::CanvasGroup> g(group);
  Handle<GameObject> r(root);
  // Holds, then fades: with the defaults the root is switched off 2.0 s after Show. Negative times
  // count as 0, and the handles make the steps harmless if the canvas goes first.
  Tween::FromTo([g](float a) { if (auto* cg = g.Get()) cg->alpha = a; }, 1, 0, std::max(fadeSeconds, 0.0f))
      .SetDelay(std::max(holdSeconds, 0.0f))
      .SetEase(Ease::InQuad)
      .SetUpdate(true)
      .SetTarget(group)
      .OnComplete([r] { if (GameObject* go = r.Get()) go->SetActive(false); });
}

bool DesktopToastPresenter::showing() const {
  GameObject* root = root_.Get();
  // Stays true during the fade, since the root is switched off only when the tween completes.
  return root && !root->isDestroyed() && root->activeSelf();
}

std::string DesktopToastPresenter::text() const {
  if (!showing()) return {};
  auto* label = root_.Get()->GetComponentInChildren<ui::Text>();
  return label ? label->text : std::string();
}

}  // namespace yishou
