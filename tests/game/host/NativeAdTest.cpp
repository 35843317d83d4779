// The self-rendered native advert: the host's text, the one-advert rule, the
// screen rectangles, and its pictures fetched from a small HTTP server on
// the loopback address (a good picture, a stalling and an oversized answer,
// something that is not a picture, an address of another scheme).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "LoopbackServer.h"

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiBuild.h"
#include "game/host/ADManager.h"
#include "game/host/DesktopHost.h"
#include "game/host/Native_Selfad.h"
#include "game/host/ScriptedHost.h"

using namespace yishou;

namespace {

// The fixture gives each test a canvas, a scripted host and HTTP fetching switched on, and View
// builds a small advert on that canvas. Advert text reaches a view either from the installed host
// or by a direct call to Receive, and its pictures arrive later, while RunUntil plays frames.
// Native_Selfad::allAd and HttpFetch::enabled are static and outlive a test, so TearDown clears
// the list and turns fetching off again.
class NativeAdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Runtime::Reset();
    PlayerPrefs::Install(std::make_unique<MemoryPrefsStore>());
    host = std::make_shared<ScriptedHost>();
    HostBridge::Install(host);
    HttpFetch::enabled = true;
    Native_Selfad::allAd.clear();
    canvas = GameObject::Create("Canvas");
    canvas->AddComponent<ui::Canvas>();
    ui::Rt(canvas);
  }
  void TearDown() override {
    HttpFetch::enabled = false;
    Native_Selfad::allAd.clear();
    Runtime::Reset();
  }
  // The root stays inactive while the parts are made, so bg and adtext are set before the
  // component becomes active. The picture is a child of the root, which is why the tests look at
  // bg, not the root, to see whether the advert is hidden.
  Native_Selfad* View(const std::string& name, glm::vec2 pos) {
    GameObject* root = ui::UiBuild::Box(name, canvas, {0.5f, 0.5f}, pos, {400, 300});
    root->SetActive(false);
    auto* v = root->AddComponent<Native_Selfad>();
    GameObject* picture = ui::UiBuild::Box("bg", root, {0.5f, 0.5f}, {0, 0}, {400, 300}, {}, glm::vec4(1));
    v->bg = picture->GetComponent<ui::Image>();
    v->adtext = ui::UiBuild::Label(picture, "", 20);
    root->SetActive(true);
    return v;
  }
  // The limit is wall-clock time because the fetches are real network traffic, while each frame
  // still advances the game by 1/60 s. A condition that stays false turns this into a plain wait.
  static bool RunUntil(double seconds, const std::function<bool()>& done) {
    for (auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
         std::chrono::steady_clock::now() < end;) {
      Runtime::Tick(1.0 / 60);
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  std::shared_ptr<ScriptedHost> host;
  GameObject* canvas = nullptr;
};

TEST(NativeAdText, PairsKeysAndTheShortWebpRule) {
  // The img value loses its ".short.webp" ending, and the entry with nothing before its comma is
  // dropped.
  auto m = Native_Selfad::ParseAdText("clickBnText,立即下载;img,http://a/b.jpg.short.webp;,skipped;icon,http://a/i.png");
  EXPECT_EQ(m["clickBnText"], "立即下载");
  EXPECT_EQ(m["img"], "http://a/b.jpg");
  EXPECT_EQ(m["icon"], "http://a/i.png");
  EXPECT_EQ(m.count(""), 0u);
  EXPECT_TRUE(Native_Selfad::ParseAdText("").empty());
}

TEST_F(NativeAdTest, AdsOffLeaveTheAdvertHiddenAndTheHostGetsTheRectangles) {
  Native_Selfad* v = View("Ad", {0, 0});
  // Waits long enough for an unwanted advert to turn up.
  RunUntil(0.2, [] { return false; });
  EXPECT_FALSE(v->bg->gameObject()->activeSelf()) << "ads off: the receiver got nothing";
  // 400 x 300 in the middle of the 1280 x 720 reference screen.
  EXPECT_EQ(v->adstr.substr(0, v->adstr.find('.')), "440");
}

TEST_F(NativeAdTest, APictureIsFetchedAndTheLastViewToReceiveWins) {
  LoopbackServer server;
  Native_Selfad* a = View("AdA", {-300, 0});
  Native_Selfad* b = View("AdB", {300, 0});
  // The server answers "/ok.png" with a picture but "/ok.png.short.webp" with an empty body, so a
  // sprite can only appear if the ending was cut off.
  a->Receive("clickBnText,打开;img," + server.Url("/ok.png") + ".short.webp");
  ASSERT_TRUE(RunUntil(5, [&] { return a->bg->sprite != nullptr; }));
  EXPECT_EQ(a->adtext->text, "打开");
  EXPECT_EQ(a->bg->sprite->image->width, 4);
  b->Receive("clickBnText,看看;icon," + server.Url("/ok.png"));
  EXPECT_TRUE(b->bg->gameObject()->activeSelf());
  // The first view had its picture already, so it is the second view's Receive that hides it.
  EXPECT_FALSE(a->bg->gameObject()->activeSelf()) << "one advert at a time";
  b->onAdClick();
  EXPECT_FALSE(b->bg->gameObject()->activeSelf());
}

TEST_F(NativeAdTest, BadAnswersShowNothingAndNeverCrash) {
  LoopbackServer server;
  struct Case { const char* what; std::string url; };
  // Each address fails at a different stage: "/bad" answers with status 200 but cannot be decoded,
  // the file scheme is not one that may be fetched, and port 1 normally refuses the connection.
  const Case cases[] = {{"not a picture", server.Url("/bad")},
                        {"another scheme", "file:///etc/passwd"},
                        {"nothing listening", "http://127.0.0.1:1/x.png"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Native_Selfad* v = View(std::string("Ad_") + c.what, {0, 0});
    v->Receive("img," + c.url);
    // The expected result is that nothing changes, so there is no condition to wait for and the
    // full time is spent.
    RunUntil(0.8, [] { return false; });
    EXPECT_EQ(v->bg->sprite, nullptr);
  }
}

TEST_F(NativeAdTest, FetchesAreCutOffAtTheTimeOutAndTheCap) {
  LoopbackServer server;
  HttpFetchOptions small;
  // The cap is 100 KB and "/big" sends 300 KB.
  small.maxBytes = 100 * 1024;
  small.timeoutSeconds = 0.5;
  auto big = HttpFetch::Get(server.Url("/big"), small);
  big->Wait();
  EXPECT_FALSE(big->ok());
  EXPECT_NE(big->error().find("larger than"), std::string::npos) << big->error();
  const auto t0 = std::chrono::steady_clock::now();
  auto stall = HttpFetch::Get(server.Url("/stall"), small);
  stall->Wait();
  EXPECT_FALSE(stall->ok());
  // The server holds "/stall" for up to 150 * 10 ms = 1.5 s, so finishing within 1 s shows that
  // the 0.5 s limit ended the fetch, not the server closing the connection.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1)) << "cut at the time-out";
  auto refused = HttpFetch::Get("ftp://127.0.0.1/x");
  // Already done without a Wait: the scheme is rejected up front.
  EXPECT_TRUE(refused->done());
  EXPECT_NE(refused->error().find("only http and https"), std::string::npos);
  HttpFetch::enabled = false;
  auto off = HttpFetch::Get(server.Url("/ok.png"));
  EXPECT_TRUE(off->done());
  EXPECT_FALSE(off->ok()) << "nothing is fetched unless enabled";
}

}  // namespace

// The desktop host answers a native advert itself, with pictures under the
// address the front end gives it; the press goes back to it.
TEST_F(NativeAdTest, TheDesktopHostsSimulatedAdvertShowsItsPicturesAndHearsTheClick) {
  LoopbackServer server;
  const auto dir = std::filesystem::temp_directory_path() / ("yishou-native-" + std::to_string(::getpid()));
  auto desk = std::make_shared<DesktopHost>(dir);
  desk->adMode = 1;
  desk->nativeAdBase = server.Url("/ads/");
  // Takes the place of the fixture's scripted host before the view is made, so the view deals with
  // this one.
  HostBridge::Install(desk);
  Native_Selfad* v = View("Ad", {0, 0});
  GameObject* logo = ui::UiBuild::Box("logo", v->bg->gameObject(), {0, 1}, {40, -40}, {64, 64}, {}, glm::vec4(1));
  // The view is already active, but no frame has run since, so the logo is in place before
  // RunUntil starts ticking.
  v->logo = logo->GetComponent<ui::Image>();
  ASSERT_TRUE(RunUntil(5, [&] { return v->bg->sprite && v->logo->sprite; })) << "both pictures arrive";
  EXPECT_TRUE(v->bg->gameObject()->activeInHierarchy());
  EXPECT_EQ(v->adtext->text, "立即体验");
  EXPECT_EQ(v->bg->sprite->image->width, 4);
  auto paths = server.Paths();
  // The two requests may reach the server in either order. Comparing the whole list also shows
  // that each picture was asked for once.
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths, (std::vector<std::string>{"/ads/logo.png", "/ads/native.png"})) << "without the .short.webp ending";
  v->onAdClick();
  EXPECT_EQ(desk->nativeAdClicks(), 1);
  EXPECT_FALSE(v->bg->gameObject()->activeSelf());
  HostBridge::Install(nullptr);
  std::filesystem::remove_all(dir);
}

TEST_F(NativeAdTest, WithoutAnAddressTheDesktopHostGivesNoAdvert) {
  auto desk = std::make_shared<DesktopHost>(std::filesystem::temp_directory_path());
  // The same mode as in the test above, so the unset nativeAdBase is what leaves the view without
  // an advert.
  desk->adMode = 1;
  HostBridge::Install(desk);
  Native_Selfad* v = View("Ad", {0, 0});
  RunUntil(0.2, [] { return false; });
  EXPECT_FALSE(v->bg->gameObject()->activeSelf());
  HostBridge::Install(nullptr);
}
