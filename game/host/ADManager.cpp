/*
 * Turns the game's advert and analytics requests into named calls on the host, and routes the
 * host's answers back to stored callbacks. A request passes the local gates (ad mode, store
 * switch, interstitial interval) and leaves through CallHost; the answer enters at OnHostCallback,
 * which looks up the registered manager and dispatches by name. Awake settles the ad mode the
 * gates read, Start derives the interstitial interval from it, and Update drives the banner,
 * interstitial and timer clocks. The two showVideo forms share one slot of callbacks plus an
 * identity, which TakeVideoRequest empties before an outcome's callbacks run.
 */
#include "game/host/ADManager.h"

#include <fmt/format.h>

#include <charconv>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/routine/Timers.h"
#include "engine/ui/RectTransform.h"
#include "game/data/Localization.h"
#include "game/data/PlayerTable.h"
#include "game/data/PrefKeys.h"
#include "game/host/HostMethods.h"
#include "game/services/Analytics.h"

namespace yishou {

namespace {
// The manager's own trace lines ("==showVideo==" and the like): debug level,
// shown with -v, so a normal run's log tells a story rather than every call.
void Say(const std::string& line) { Log::Debug("{}", line); }
}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] The instance, creation and start
// ---------------------------------------------------------------------------

ADManager* ADManager::Instance() {
  // Nothing here stores the new component: its Awake claims `instance`, and later calls find it
  // through that handle.
  if (ADManager* m = instance.Get()) return m;
  GameObject* g = GameObject::Create(kTypeName);
  DontDestroyOnLoad(g);
  return g->AddComponent<ADManager>();
}

ADManager::ADManager() {
  // The per-build switches: on the desktop and in tests the host says which build this is.
  const HostBridge& host = HostBridge::Current();
  // A code outside 0 to 2 has no gnhw value, so it falls back to CN: 0 gives EN, while -1 or 3
  // gives CN.
  int market = host.Market();
  Locale_area = market >= 0 && market <= 2 ? gnhw(market) : gnhw::CN;
  isNotTapTap = host.IsNotTapTap();
}

bool ADManager::IsTheInstance() const { return instance.Get() == this; }
HostBridge& ADManager::Host() const { return HostBridge::Current(); }
void ADManager::CallHost(const std::string& name, const HostArgs& args) { Host().Call(name, args); }

void ADManager::Awake() {
  Say("===awake==");
  if (!instance) {
    instance = Handle<ADManager>(this);
  } else if (!IsTheInstance()) {
    // The duplicate leaves before it touches anything shared, so the analytics hook and the host
    // attachment stay with the first manager.
    Destroy(gameObject());
    return;
  }
  // The root is what gets kept, so a manager nested under a parent takes that whole tree across
  // scene loads.
  DontDestroyOnLoad(transform().root()->gameObject());
  // The handler looks the manager up at each event instead of capturing `this`; an event that
  // finds none is dropped.
  Analytics::Attach(this, [](const std::string& name) {
    if (ADManager* m = instance.Get()) m->onEvent(name);
  });
  // The data layer's own events (a level reached) go to the same log.
  PlayerTable::analyticsHook = Analytics::Event;
  // APP counts as domestic just like CN; EN alone switches on the foreign policy below and the
  // periodic interstitials in Update.
  isGuoNei = Locale_area != gnhw::EN;
  Host().Attach(calssl);
  if (auto mode = Host().CallInt(host_method::getGGtype))
    ggtype = *mode;
  else Log::Error("==getGGtype== the host query failed; keeping the configured ad mode {}", ggtype);
  // Comes after the query so that it wins over the host's answer: for the EN market even a reply
  // of 0 ends up as 3.
  if (!isGuoNei) ggtype = 3;
  // Needs the final mode, hence its place after the override; otherwise offers could be marked
  // free while videos still play.
  Localization::SetOffersFree(ggtype == 0);
  Say(fmt::format("==ggtype=={}", ggtype));
}

void ADManager::Start() {
  // Covers a duplicate whose Start still runs after Awake asked for its destruction.
  if (!IsTheInstance()) return;
  Say("===Start===");
  // Seconds between two interstitials for each mode. Another mode keeps the default 0, with which
  // IntervalAllows imposes no wait.
  if (ggtype == 1) insertTimeLimit = 60;
  if (ggtype == 2) insertTimeLimit = 20;
  if (ggtype == 3) insertTimeLimit = 1;
  // The interface objects are optional: builds without the ad canvas have none.
  Transform& t = transform();
  // A missing path yields an empty handle, which is why users of these fields test Get() first.
  auto child = [&](const char* path) { Transform* c = t.Find(path); return Handle<GameObject>(c ? c->gameObject() : nullptr); };
  logoimg = child("Canvas_AD/Image");
  banerobj = child("Canvas_AD/ADTest/bannerTest");
  native = child("Canvas_AD/ADTest/native");
  nativeImg = child("Canvas_AD/ADTest/nativeImg");
  insertobj = child("Canvas_AD/ADTest/InsertTest");
  videoobj = child("Canvas_AD/ADTest/videoTest");
  fullScreenVideo = child("Canvas_AD/ADTest/InsertVideo");
  entergameCenter = child("Canvas_AD/ADTest/gameCenterDialog");
  // The banner's place: on the screen's bottom edge, its middle half its height up.
  if (GameObject* banner = banerobj.Get()) {
    ui::RectTransform* rt = ui::Rt(banner);
    // Read before the anchors move, because a stretched rectangle's height depends on them. With
    // height 100 and pivot 0.5 the position becomes 50, which puts the lower edge exactly on the
    // anchor.
    const float height = rt->rect().height();
    rt->anchorMin.y = rt->anchorMax.y = 0;
    rt->anchoredPosition.y = height * rt->pivot.y;
  }
  if (!isApplication) {
    if (ForChineseMarket()) {
      if (GameObject* logo = logoimg.Get()) logo->SetActive(true);
      Handle<ADManager> self(this);
      // The handle is checked when the 2.5 seconds are over, so a manager destroyed meanwhile is
      // not called.
      Timers::AfterUnscaled(2.5, [self] { if (ADManager* m = self.Get()) m->LogoStep(); });
    } else if (GameObject* logo = logoimg.Get()) {
      logo->SetActive(false);
    }
  }
  // Asks for the first banner at once; Update's clock would otherwise delay it by a full
  // `bannertimejg`.
  showBanner();
}

void ADManager::LogoStep() {
  if (GameObject* logo = logoimg.Get()) logo->SetActive(false);
  // Level 6 is the lowest that qualifies. The call merely arms the delayed interstitial; Update
  // sends it about half a second later, if the gates there agree.
  if (Read(keys::firstTimeEnterGame) == 1 && Read(keys::lv) > 5) showInsertDelay(0.5f, 0);
}

// ---------------------------------------------------------------------------
// [SECTION] Every frame (unscaled time)
// ---------------------------------------------------------------------------

void ADManager::Update() {
  if (!IsTheInstance()) return;
  float dt = Time::unscaledDeltaTime;
  // May end slightly below zero, which IntervalAllows treats like zero.
  if (insertTimeCount > 0) insertTimeCount -= dt;

  bjgcount += dt;
  if (bjgcount >= bannertimejg) {
    // Resetting to zero drops any overshoot, so one very long frame asks for a single banner
    // rather than several in a row.
    bjgcount = 0;
    showBanner();
  }

  // Runs even with nothing armed; showInsertDelay sets it back to zero, so the wait counts from
  // that call.
  insertDelay += dt;
  if (insertDelay >= insertDelaySetTime && canShowInsert && isNotTapTap) {
    insertDelay = 0;
    // Disarmed before the attempt: one showInsertDelay gives one try, and a try refused by the ad
    // mode or the interval is not repeated.
    canShowInsert = false;
    if (hasMore) {
      showInsert();
    } else {
      showInsertIdIndex(InsertIndex);
      // Rotates through 0, 1, 2 and back to 0, moving on whether or not the interval let the call
      // through.
      InsertIndex = (InsertIndex + 1) % 3;
    }
  }

  // The periodic interstitial outside the domestic markets. It still passes through showInsert's
  // gates, so a recent interstitial can make it skip a turn.
  if (!isGuoNei && hasInsert_Seconds) {
    insertcount += dt;
    if (insertcount >= inserttime) {
      insertcount = 0;
      showInsert();
    }
  }

  // Due actions leave the list before they run, so one may register itself again.
  std::vector<Action> due;
  // erase returns the following element, so the iterator advances only when an entry stays.
  for (auto it = times.begin(); it != times.end();) {
    it->left -= dt;
    if (it->left <= 0) {
      due.push_back(std::move(it->acb));
      it = times.erase(it);
    } else {
      ++it;
    }
  }
  // The walk is over by now, so an action may call setTimeOut and grow `times` without
  // invalidating an iterator. Such an entry first counts down in the next frame.
  for (auto& acb : due) if (acb) acb();
}

// ---------------------------------------------------------------------------
// [SECTION] Operations offered to the game
// ---------------------------------------------------------------------------

bool ADManager::NoAds() const {
  if (ggtype != 0) return false;
  Say("==ggtype == 0==");
  return true;
}

// Asking has a side effect: a yes starts the next interval at once, before the host has shown
// anything. With a limit of 60, a second request 59 seconds later is refused and leaves the
// countdown as it was.
bool ADManager::IntervalAllows() {
  if (insertTimeCount > 0) {
    Say(fmt::format("==插屏间隔未到=={:.2f}", insertTimeCount));
    return false;
  }
  insertTimeCount = float(insertTimeLimit);
  return true;
}

void ADManager::onEvent(const std::string& str) {
  Say("====unit=====onEvent:" + str);
  CallHost(host_method::onEvent, {str});
}

// Counts up from 1, leaving 0 to mean that nothing was requested yet. Call it after
// CloseOpenVideo, because the earlier request can no longer be matched once the number has moved
// on.
int ADManager::NextVideoRequest() {
  videoRequested = true;
  return ++videoRequestId;
}

// The host plays one video at a time. A request while another is still
// open would silently replace it and its caller would never hear again, so
// the earlier one is closed first (its caller hears "closed", as when the
// player shuts a video: no reward).
void ADManager::CloseOpenVideo() {
  if (!videoRequested) return;
  Log::Info("==showVideo== video request {} is still open; it is closed before the next", videoRequestId);
  // The current identity matches by definition, so the take succeeds. RunClosed is used rather
  // than onVideoClose to spare the player a toast about a video that is being replaced.
  RunClosed(TakeVideoRequest(host_method::onVideoClose, videoRequestId));
}

// Takes the request by value of its own copy, already detached from the manager's fields, so the
// callbacks may change those fields freely. A request that was not pending runs nothing.
void ADManager::RunClosed(const VideoRequest& r) {
  if (!r.pending) return;
  if (r.listener) r.listener->onVideoClose(r.index);
  if (r.falsecb) r.falsecb();
}

bool ADManager::VideosOff() {
  // Reads the handle instead of calling Instance(), so a mere question does not create a manager;
  // having none counts as videos off.
  const ADManager* ad = instance.Get();
  return !ad || ad->ggtype == 0;
}

bool ADManager::AsksBeforeVideo() {
  const ADManager* ad = instance.Get();
  return ad && ad->isNotTapTap && !VideosOff();
}

void ADManager::showVideo(Action action1, Action falsecb1) {
  // Must come before the new callbacks are stored: the slot still holds the earlier caller's, and
  // overwriting them first would tell the new caller that its video was closed.
  CloseOpenVideo();
  action = std::move(action1);
  falsecb = std::move(falsecb1);
  // Drops the listener of the other form, so this request's outcome cannot reach it.
  adcallback.reset();
  const int id = NextVideoRequest();
  if (ggtype == 0) {
    // With ads off the reward takes the normal completion path, identity check and toast included,
    // and runs before showVideo returns.
    onVideoComplete(id);
    return;
  }
  Say("==showVideo==");
  CallHost(host_method::showVideo, {id});
}

void ADManager::showVideo(std::weak_ptr<ADCallback> adc, int index) {
  CloseOpenVideo();
  // onVideoComplete prefers `action` to the listener, so one left from the other form would
  // swallow this reward.
  action = nullptr;
  falsecb = nullptr;
  Say("==showVideo==");
  // Held weakly: if the listener is gone when the outcome arrives, the request is still consumed
  // but no one is called.
  adcallback = std::move(adc);
  ADIndex = index;
  const int id = NextVideoRequest();
  if (ggtype == 0) {
    Say("==ggtype=0=");
    onVideoComplete(id);
    return;
  }
  CallHost(host_method::showVideo, {id});
}

// One delayed interstitial can be armed at a time; a second call before it is due restarts the
// wait with the new time. `number` goes to the log alone.
void ADManager::showInsertDelay(float time, int number) {
  if (!isNotTapTap) return;
  insertDelay = 0;
  insertDelaySetTime = time;
  canShowInsert = true;
  Say(fmt::format("这是插屏: {}", number));
}

void ADManager::showInsert() {
  // The order matters: with ads off the test stops at NoAds, so IntervalAllows does not start an
  // interval for an advert that was not requested.
  if (NoAds() || !IntervalAllows()) return;
  Say("==showInsert==");
  CallHost(host_method::showInsert);
}

void ADManager::showInsertIdIndex(int id) {
  if (NoAds() || !IntervalAllows()) return;
  Say(fmt::format("==showInsertIdIndex=={}", id));
  CallHost(host_method::showInsertIdIndex, {id});
}

void ADManager::showInsertId(const std::string& id) {
  if (NoAds() || !IntervalAllows()) return;
  Say("==showInsertId==" + id);
  CallHost(host_method::showInsertId, {id});
}

void ADManager::showInsertCloseSize(int size) {
  if (NoAds() || !IntervalAllows()) return;
  Say("==showInsert==");
  CallHost(host_method::showInsertSzie, {size});
}

void ADManager::showFullScreenVideo() {
  // Checks the ad mode but not the interstitial interval, and does not start one either.
  if (NoAds()) return;
  Say("====unit=====showFullScreenVideo");
  CallHost("FullScreenVideo");
}

void ADManager::showBanner() {
  if (!isNotTapTap) return;
  if (ggtype == 0) {
    Say("==ggtype=0=");
    return;
  }
  Say("==showBanner==");
  CallHost(host_method::showBanner);
}

void ADManager::showBanner(Action adc) {
  // Stored even when the banner itself is refused. It stays in place after running, so each later
  // onBannerClose runs it again until another replaces it.
  baneradcallback = std::move(adc);
  showBanner();
}

void ADManager::hideBanner() {
  Say("====unit=====hideBanner");
  CallHost(host_method::hideBanner);
}

void ADManager::showNative(int x, int y, int size) {
  if (NoAds()) return;
  Say("====unit=====showNative");
  CallHost(host_method::showNative, {x, y, size});
}

void ADManager::hideNative() {
  Say("====unit=====hideNative");
  CallHost(host_method::hideNative);
}

void ADManager::showNativeImage(TextAction rcb) {
  snircb = std::move(rcb);
  if (ggtype == 0) {
    // With ads off the caller gets its answer immediately, as an empty optional, instead of
    // waiting for a host text that was not requested.
    if (snircb) snircb(std::nullopt);
    Say("==ggtype == 0==");
    return;
  }
  Say("====unit=====showNativeImage");
  CallHost(host_method::showNativeImage_self);
}

void ADManager::showNativeImageId(TextAction rcb, const std::string& id, const std::string& adstr,
                                  const std::string& btnstr, int index) {
  snircb = std::move(rcb);
  if (ggtype == 0) {
    if (snircb) snircb(std::nullopt);
    Say("==ggtype == 0==");
    return;
  }
  Say("====unit=====showNativeImage");
  CallHost(host_method::showNativeImage_selfId, {id, adstr, btnstr, index});
}

void ADManager::nativeImageBtnClicked() {
  Say("====unit=====nativeImageBtnClicked");
  CallHost(host_method::nativeImageBtnClicked_self);
}

void ADManager::androidToast(const std::string& str) { CallHost(host_method::androidToast, {str}); }
void ADManager::haoping() { CallHost(host_method::haoping); }

void ADManager::enterVivoGameCenter(Action succcb) {
  evgcsuccb = std::move(succcb);
  CallHost(host_method::enterVivoGameCenter);
}

void ADManager::yizc() {
  Say("==yszc==");
  CallHost(host_method::yszc);
}

void ADManager::more() {
  Say("==more==");
  CallHost(host_method::more);
}

void ADManager::showslts(int age, const std::string& content) {
  if (!ForChineseMarket()) {
    Say("==slts== not shown with an English interface");
    return;
  }
  CallHost(host_method::slts, {age, content});
}

bool ADManager::ForChineseMarket() { return Localization::IsChinese(); }

bool ADManager::CanAskRating() const { return isNotTapTap && ForChineseMarket() && TakesRatings(); }

void ADManager::exitGame() {
  // The interstitial may be refused by the mode or the interval; the exit request goes out
  // regardless.
  showInsert();
  CallHost(host_method::exitGame);
}

void ADManager::reigstExitCb(Action ecb) { exitcb = std::move(ecb); }

void ADManager::setTimeOut(Action acb, float time, const std::string& key) {
  // Entries without a key get "#0", "#1" and so on, so they do not collide with each other.
  std::string k = key.empty() ? "#" + std::to_string(nextTimeOutKey_++) : key;
  for (const auto& t : times) {
    // The first registration wins: it keeps its own action and remaining time, and the new action
    // is discarded. The key is free again once Update has removed the entry.
    if (t.key == k) {
      Say("==setTimeOut== \"" + k + "\" is already waiting");
      return;
    }
  }
  times.push_back({k, time, std::move(acb)});
}

// ---------------------------------------------------------------------------
// [SECTION] Callbacks from the host
// ---------------------------------------------------------------------------

ADManager::VideoRequest ADManager::TakeVideoRequest(const char* callback, int requestId) {
  VideoRequest r;
  if (!videoRequested) {
    Log::Warn("=={}== no rewarded video is pending: nothing granted", callback);
    return r;
  }
  if (requestId != videoRequestId) {
    Log::Warn("=={}== answers video request {} but {} is pending: nothing granted", callback, requestId,
              videoRequestId);
    return r;
  }
  r.pending = true;
  r.action = std::move(action);
  r.falsecb = std::move(falsecb);
  // Locking here keeps the listener alive until the caller has finished with the returned request.
  r.listener = adcallback.lock();
  r.index = ADIndex;
  // A moved-from std::function has an unspecified value, so both are cleared explicitly.
  action = nullptr;
  falsecb = nullptr;
  adcallback.reset();
  videoRequested = false;
  return r;
}

// An answer to an earlier request, while another is pending, must not even
// toast: the player would read it as the pending video's outcome.
bool ADManager::IsStaleAnswer(int requestId) const { return videoRequested && requestId != videoRequestId; }

void ADManager::onVideoComplete(int requestId) {
  if (!GameObject::Find(kTypeName)) {
    Say("ADManager");
    return;
  }
  Say("==onVideoComplete==");
  // Judged before the callbacks run: if the reward for 5 requests video 6, asking afterwards would
  // call 5 stale and suppress its toast.
  const bool stale = IsStaleAnswer(requestId);
  VideoRequest r = TakeVideoRequest(host_method::onVideoComplete, requestId);
  if (r.pending) {
    // The action form takes precedence; the listener is told only when no action was given.
    if (r.action) r.action();
    else if (r.listener) r.listener->onVideoComplete(r.index);
  }
  if (!stale) androidToast(Text("成功获得奖励", "Reward for success"));
}

void ADManager::onVideoFailed(int requestId) {
  Say("==onVideoFailed==");
  const bool stale = IsStaleAnswer(requestId);
  // A failure consumes the request just as a completion does, so a completion arriving later for
  // the same identity pays nothing.
  VideoRequest r = TakeVideoRequest(host_method::onVideoFailed, requestId);
  if (r.pending) {
    if (r.listener) r.listener->onVideoFailed(r.index);
    if (r.falsecb) r.falsecb();
  }
  if (!stale) androidToast(Text("暂时无广告", "No advertising for the time being"));
}

void ADManager::onVideoClose(int requestId) {
  Say("==onVideoClose==");
  const bool stale = IsStaleAnswer(requestId);
  RunClosed(TakeVideoRequest(host_method::onVideoClose, requestId));
  if (!stale) androidToast(Text("未观看完整视频无法获得奖励", "No reward for not watching full video"));
}

void ADManager::onVideoShow(int requestId) {
  Say("==onVideoShow==");
  if (IsStaleAnswer(requestId)) return;
  // Looks at the listener without taking the request, which stays pending for its outcome. The
  // action form has no listener and gets just the toast.
  if (auto l = adcallback.lock(); l && videoRequested) l->onVideoShow(ADIndex);
  androidToast(Text("观看完整视频可获得奖励", "Watch the full video for a reward"));
}

void ADManager::onBannerClose() {
  if (baneradcallback) baneradcallback();
}

void ADManager::onRetrurnBtnStr(const std::string& str) {
  if (snircb) snircb(str);
}

void ADManager::enterVivoGameCenterSucccess() {
  if (evgcsuccb) evgcsuccb();
}

void ADManager::appExitGame() {
  Say("==appExitGame==");
  if (exitcb) exitcb();
}

void ADManager::OnHostCallback(const std::string& name, const std::optional<std::string>& arg) {
  // Uses the handle, not Instance(), so a host callback cannot bring a manager into being.
  ADManager* m = instance.Get();
  if (!m) {
    Log::Warn("==host callback== {}: no ADManager to receive it", name);
    return;
  }
  if (name == host_method::onRetrurnBtnStr) {
    // An absent text is dropped, but an empty one is passed on, since here the text is the payload
    // itself.
    if (!arg) {
      Log::Warn("==host callback== onRetrurnBtnStr arrived without its text; ignored");
      return;
    }
    m->onRetrurnBtnStr(*arg);
    return;
  }
  static const std::map<std::string, void (ADManager::*)(int)> kVideo = {
      {host_method::onVideoComplete, &ADManager::onVideoComplete},
      {host_method::onVideoFailed, &ADManager::onVideoFailed},
      {host_method::onVideoClose, &ADManager::onVideoClose},
      {host_method::onVideoShow, &ADManager::onVideoShow},
  };
  if (auto video = kVideo.find(name); video != kVideo.end()) {
    int id = 0;
    const std::string text = arg.value_or("");
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
    // The whole text must be a non-negative int: "12" is accepted, while "", "12a", "-3" and a
    // number too large for int are refused before a handler sees them.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || id < 0) {
      Log::Warn("==host callback== {} without a request identity (\"{}\"); nothing granted", name, text);
      return;
    }
    (m->*(video->second))(id);
    return;
  }
  static const std::map<std::string, void (ADManager::*)()> kNoArgument = {
      {host_method::onBannerClose, &ADManager::onBannerClose},
      {host_method::enterVivoGameCenterSucccess, &ADManager::enterVivoGameCenterSucccess},
      {host_method::appExitGame, &ADManager::appExitGame},
  };
  auto it = kNoArgument.find(name);
  if (it == kNoArgument.end()) {
    Log::Warn("==host callback== unknown callback \"{}\"; ignored", name);
    return;
  }
  // Hosts that always pass a text (often empty) are common; a callback without
  // a parameter simply does not read it.
  if (arg && !arg->empty()) Log::Warn("==host callback== {} takes no argument; \"{}\" ignored", name, *arg);
  (m->*(it->second))();
}

}  // namespace yishou
