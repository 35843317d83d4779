// The self-rendered native advert: the host's text, the one-advert rule, the
// screen rectangles, and its pictures fetched from a small HTTP server on
// the loopback address (a good picture, a stalling and an oversized answer,
// something that is not a picture, an address of another scheme).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stb_image_write.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiBuild.h"
#include "game/host/ADManager.h"
#include "game/host/Native_Selfad.h"
#include "game/host/ScriptedHost.h"

using namespace yishou;

namespace {

std::vector<uint8_t> TinyPng() {
  std::vector<uint8_t> out;
  const uint8_t px[4 * 4 * 4] = {255};
  stbi_write_png_to_func([](void* ctx, void* data, int n) {
    auto* v = static_cast<std::vector<uint8_t>*>(ctx);
    v->insert(v->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + n);
  }, &out, 4, 4, 4, px, 16);
  return out;
}

// One connection at a time: "/ok.png", "/big", "/stall", "/bad".
class LoopbackServer {
 public:
  LoopbackServer() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    listen(fd_, 8);
    thread_ = std::thread([this] { Serve(); });
  }
  ~LoopbackServer() {
    stop_ = true;
    shutdown(fd_, SHUT_RDWR);
    close(fd_);
    thread_.join();
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  void Serve() {
    while (!stop_) {
      int c = accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      char buf[2048] = {0};
      ssize_t n = read(c, buf, sizeof buf - 1);
      std::string req(buf, n > 0 ? size_t(n) : 0);
      std::string path = req.substr(4, req.find(' ', 4) - 4);
      std::string body;
      if (path == "/ok.png") { auto p = TinyPng(); body.assign(p.begin(), p.end()); }
      else if (path == "/big") body.assign(300 * 1024, 'x');
      else if (path == "/bad") body = "not a picture";
      else if (path == "/stall") {
        for (int i = 0; i < 150 && !stop_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      std::string head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
      if (path != "/stall") {
        (void)!write(c, head.data(), head.size());
        (void)!write(c, body.data(), body.size());
      }
      close(c);
    }
  }
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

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
  auto m = Native_Selfad::ParseAdText("clickBnText,立即下载;img,http://a/b.jpg.short.webp;,skipped;icon,http://a/i.png");
  EXPECT_EQ(m["clickBnText"], "立即下载");
  EXPECT_EQ(m["img"], "http://a/b.jpg");
  EXPECT_EQ(m["icon"], "http://a/i.png");
  EXPECT_EQ(m.count(""), 0u);
  EXPECT_TRUE(Native_Selfad::ParseAdText("").empty());
}

TEST_F(NativeAdTest, AdsOffLeaveTheAdvertHiddenAndTheHostGetsTheRectangles) {
  Native_Selfad* v = View("Ad", {0, 0});
  RunUntil(0.2, [] { return false; });
  EXPECT_FALSE(v->bg->gameObject()->activeSelf()) << "ads off: the receiver got nothing";
  // 400 x 300 in the middle of the 1280 x 720 reference screen.
  EXPECT_EQ(v->adstr.substr(0, v->adstr.find('.')), "440");
}

TEST_F(NativeAdTest, APictureIsFetchedAndTheLastViewToReceiveWins) {
  LoopbackServer server;
  Native_Selfad* a = View("AdA", {-300, 0});
  Native_Selfad* b = View("AdB", {300, 0});
  a->Receive("clickBnText,打开;img," + server.Url("/ok.png") + ".short.webp");
  ASSERT_TRUE(RunUntil(5, [&] { return a->bg->sprite != nullptr; }));
  EXPECT_EQ(a->adtext->text, "打开");
  EXPECT_EQ(a->bg->sprite->image->width, 4);
  b->Receive("clickBnText,看看;icon," + server.Url("/ok.png"));
  EXPECT_TRUE(b->bg->gameObject()->activeSelf());
  EXPECT_FALSE(a->bg->gameObject()->activeSelf()) << "one advert at a time";
  b->onAdClick();
  EXPECT_FALSE(b->bg->gameObject()->activeSelf());
}

TEST_F(NativeAdTest, BadAnswersShowNothingAndNeverCrash) {
  LoopbackServer server;
  struct Case { const char* what; std::string url; };
  const Case cases[] = {{"not a picture", server.Url("/bad")},
                        {"another scheme", "file:///etc/passwd"},
                        {"nothing listening", "http://127.0.0.1:1/x.png"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Native_Selfad* v = View(std::string("Ad_") + c.what, {0, 0});
    v->Receive("img," + c.url);
    RunUntil(0.8, [] { return false; });
    EXPECT_EQ(v->bg->sprite, nullptr);
  }
}

TEST_F(NativeAdTest, FetchesAreCutOffAtTheTimeOutAndTheCap) {
  LoopbackServer server;
  HttpFetchOptions small;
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
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1)) << "cut at the time-out";
  auto refused = HttpFetch::Get("ftp://127.0.0.1/x");
  EXPECT_TRUE(refused->done());
  EXPECT_NE(refused->error().find("only http and https"), std::string::npos);
  HttpFetch::enabled = false;
  auto off = HttpFetch::Get(server.Url("/ok.png"));
  EXPECT_TRUE(off->done());
  EXPECT_FALSE(off->ok()) << "nothing is fetched unless enabled";
}

}  // namespace
