// The ad and analytics manager: the game's only door to the host. It never
// shows an advert itself; every operation is a call on the host bridge, and
// rewarded videos report back through host callbacks by name. What it adds
// is policy: whether ads are on (`ggtype`), the interstitial interval, the
// delayed interstitial, periodic banners, market- and store-dependent
// switches, the rewarded video's outcome actions with their toasts, and a
// small timer service. One manager lives for the whole run (it survives
// scene loads; a second one destroys itself). All its clocks are unscaled,
// so they run on while the game is paused.
//
// One rewarded video request gets one outcome: the first of complete, failed
// or closed consumes the request's actions, so a host that repeats a
// callback, or calls back with nothing requested, grants nothing twice.
// Each request carries an identity: "showVideo" goes out with it as its one
// integer argument, and the host's video callbacks bring it back as their
// text argument. An outcome for any request but the pending one (a late
// repeat of an earlier video's callback, say, after its reward asked for the
// next video) pays nothing; one without an identity is refused.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/host/HostBridge.h"

namespace yishou {

// Market codes of the `Locale_area` field: anything but EN is domestic.
enum class gnhw : int { EN = 0, CN = 1, APP = 2 };

// Listener form of rewarded videos; every operation receives the caller's index.
class ADCallback {
 public:
  virtual ~ADCallback() = default;
  virtual void onVideoComplete(int i) = 0;
  virtual void onVideoFailed(int i) = 0;
  virtual void onVideoClose(int i) = 0;
  virtual void onVideoShow(int i) = 0;
};

class ADManager : public Component {
 public:
  static constexpr const char* kTypeName = "ADManager";
  using Action = std::function<void()>;
  using TextAction = std::function<void(const std::optional<std::string>&)>;

  // The one manager; made on an object named "ADManager" that survives loads
  // when there is none yet.
  static ADManager* Instance();
  static inline Handle<ADManager> instance;
  // Entry point of the host's callbacks by method name (`arg` only for
  // onRetrurnBtnStr). Unknown names and stray arguments are logged and dropped.
  static void OnHostCallback(const std::string& name, const std::optional<std::string>& arg = std::nullopt);

  ADManager();

  // --- configuration (scene fields; the market and store come from the host's build profile) ---
  std::string calssl = "com.game.common.MainActivity";
  gnhw Locale_area = gnhw::CN;
  bool isNotTapTap = true;
  bool isApplication = false;
  bool hasMore = false;
  bool hasInsert_Seconds = true;
  float bannertimejg = 30;
  float inserttime = 60;

  // --- run-time state ---
  bool isGuoNei = true;
  int ggtype = 0;
  int insertTimeLimit = 0;
  float insertTimeCount = 0;
  float bjgcount = 0;
  float insertcount = 0;
  float insertDelay = 0;
  float insertDelaySetTime = 0;
  bool canShowInsert = false;
  int InsertIndex = 0;
  Action action;
  Action falsecb;
  std::weak_ptr<ADCallback> adcallback;
  int ADIndex = 0;
  bool videoRequested = false;  // a rewarded video awaits its one outcome
  int videoRequestId = 0;       // identity of the latest request (0: none yet)
  Action baneradcallback;
  TextAction snircb;
  Action evgcsuccb;
  Action exitcb;
  Handle<GameObject> logoimg, banerobj, native, nativeImg, insertobj, videoobj, fullScreenVideo, entergameCenter;

  // --- operations offered to the game ---
  void onEvent(const std::string& str);
  void showVideo(Action action1, Action falsecb);
  void showVideo(std::weak_ptr<ADCallback> adc, int index);
  void showInsertDelay(float time, int number);
  void showInsert();
  void showInsertIdIndex(int id);
  void showInsertId(const std::string& id);
  void showInsertCloseSize(int size);
  void showFullScreenVideo();
  void showBanner();
  void showBanner(Action adc);
  void hideBanner();
  void showNative(int x, int y, int size);
  void hideNative();
  void showNativeImage(TextAction rcb);
  void showNativeImageId(TextAction rcb, const std::string& id, const std::string& adstr, const std::string& btnstr,
                         int index);
  void nativeImageBtnClicked();
  void androidToast(const std::string& str);
  void haoping();
  void enterVivoGameCenter(Action succcb);
  void yizc();
  void more();
  void showslts(int age, const std::string& content);  // the age notice: with the Chinese interface only
  void exitGame();
  void reigstExitCb(Action ecb);
  // Runs `acb` once after `time` unscaled seconds. `key` names the action:
  // a key that is already waiting is not registered again (empty: always new).
  void setTimeOut(Action acb, float time, const std::string& key = "");
  size_t pendingTimeOuts() const { return times.size(); }

  // With rewarded videos off (the desktop's default) an offer's reward comes
  // on its first press: no video, no "watch a video?" question before it.
  static bool VideosOff();
  // Whether an offer asks before it plays its video: a store build that
  // shows videos (TapTap's builds never asked).
  static bool AsksBeforeVideo();

  // The objects meant only for the Chinese-language market (the start-up
  // logo, the age notice, the rating prompt, the toasts' Chinese) follow the
  // interface language: an English interface never shows them, whatever
  // the market switch says. The market still sets the ad policy.
  static bool ForChineseMarket();
  // The rating prompt may open: a store build other than TapTap, the
  // Chinese interface, and a host that takes a rating at all.
  bool CanAskRating() const;
  // Whether a rating is worth its reward: only a host that takes one.
  bool TakesRatings() const { return Host().TakesRatings(); }

  // --- callbacks from the host (video ones with the request's identity) ---
  void onVideoComplete(int requestId);
  void onVideoFailed(int requestId);
  void onVideoClose(int requestId);
  void onVideoShow(int requestId);
  void onBannerClose();
  void onRetrurnBtnStr(const std::string& str);
  void enterVivoGameCenterSucccess();
  void appExitGame();

  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  struct TimeOut {
    std::string key;
    float left;
    Action acb;
  };
  struct VideoRequest {
    bool pending = false;
    Action action, falsecb;
    std::shared_ptr<ADCallback> listener;
    int index = 0;
  };

  bool IsTheInstance() const;
  HostBridge& Host() const;
  void CallHost(const std::string& name, const HostArgs& args = {});
  bool NoAds() const;             // logs "==ggtype == 0==" when ads are off
  bool IntervalAllows();          // the interstitial interval rule
  // Consumes the pending request when requestId is its identity.
  VideoRequest TakeVideoRequest(const char* callback, int requestId);
  void CloseOpenVideo();                  // a new request closes the one still open
  static void RunClosed(const VideoRequest& r);  // a closed video's callbacks
  int NextVideoRequest();
  bool IsStaleAnswer(int requestId) const;
  void LogoStep();
  static const char* Text(const char* chinese, const char* english) { return ForChineseMarket() ? chinese : english; }

  std::vector<TimeOut> times;  // the timer service, in registration order
  uint64_t nextTimeOutKey_ = 0;
};

}  // namespace yishou
