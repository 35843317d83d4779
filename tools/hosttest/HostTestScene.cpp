/*
 * Builds a screen of buttons that each make one host call, and keeps a log of those calls and of
 * the callbacks they bring back. A press writes its "→" line before it makes the call, so a
 * callback that answers at once still lands below its cause. Every line goes through Note, which
 * stores it and then redraws the log text if there is one. Register ties the build index to Build
 * and offers the same lines to the scenario dump; Open only asks for that index, so Register has
 * to come first.
 */
#include "tools/hosttest/HostTestScene.h"

#include <functional>
#include <utility>

#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiBuild.h"
#include "game/host/ADManager.h"
#include "game/host/Native_Selfad.h"
#include "tools/scenario/Scenario.h"
#include "game/world/LevelMgr.h"

namespace yishou {

namespace {

constexpr size_t kShownLines = 12;

std::vector<std::string>& LinesStore() {
  static std::vector<std::string> lines;
  return lines;
}
// Belongs to the scene while the lines do not: Note stores first and tests this afterwards, so a
// late callback is recorded even with no text to draw on.
Handle<ui::Text> logText;

void Note(const std::string& line) {
  auto& lines = LinesStore();
  lines.push_back(line);
  if (ui::Text* t = logText.Get()) {
    std::string shown;
    // With 15 lines it starts at index 3 and shows the last 12. The comparison comes first because
    // the sizes are unsigned: 5 - 12 would wrap to a huge start and show nothing.
    for (size_t i = lines.size() > kShownLines ? lines.size() - kShownLines : 0; i < lines.size(); ++i)
      shown += lines[i] + "\n";
    t->text = shown;
  }
}

ADManager& Ads() { return *ADManager::Instance(); }

// Each operation by its host name, with the callbacks it can bring back.
const std::vector<std::pair<std::string, std::function<void()>>>& Operations() {
  // The callbacks capture nothing from the scene, so one that arrives after the scene has closed
  // holds no dead widget.
  static const std::vector<std::pair<std::string, std::function<void()>>> ops = {
      {"showVideo", [] { Ads().showVideo([] { Note("← 视频完成: onVideoComplete"); }, [] { Note("← 视频失败: onVideoFailed / onVideoClose"); }); }},
      {"showInsert", [] { Ads().showInsert(); }},
      {"showInsertDelay", [] { Ads().showInsertDelay(1, 1); }},
      {"showFullScreenVideo", [] { Ads().showFullScreenVideo(); }},
      {"showBanner", [] { Ads().showBanner([] { Note("← onBannerClose"); }); }},
      {"hideBanner", [] { Ads().hideBanner(); }},
      {"showNative", [] { Ads().showNative(0, 0, 1); }},
      {"hideNative", [] { Ads().hideNative(); }},
      {"showNativeImage", [] {
         // No text at all is logged as "(无)", which keeps it apart from an empty string.
         Ads().showNativeImage([](const std::optional<std::string>& text) {
           Note("← onRetrurnBtnStr: " + text.value_or("(无)"));
         });
       }},
      {"androidToast", [] { Ads().androidToast("宿主接口测试"); }},
      {"haoping", [] { Ads().haoping(); }},
      {"more", [] { Ads().more(); }},
      {"yizc", [] { Ads().yizc(); }},
      {"showslts", [] { Ads().showslts(12, "适龄提示"); }},
      {"enterVivoGameCenter", [] { Ads().enterVivoGameCenter([] { Note("← enterVivoGameCenterSucccess"); }); }},
      {"onEvent", [] { Ads().onEvent("hostTest"); }},
  };
  return ops;
}

void Build() {
  // The store outlives the scene, so each build starts the log afresh.
  LinesStore().clear();
  GameObject* canvas = GameObject::Create("HostTest");
  canvas->AddComponent<ui::Canvas>();
  ui::Rt(canvas);
  ui::UiBuild::Cover("Background", canvas, {0.08f, 0.1f, 0.14f, 1});
  GameObject* title = ui::UiBuild::Box("Title", canvas, {0.5f, 1}, {0, -40}, {800, 60});
  ui::UiBuild::Label(title, "宿主接口测试", 36, {1, 0.9f, 0.6f, 1});
  const auto& ops = Operations();
  for (size_t i = 0; i < ops.size(); ++i) {
    // Two columns 250 apart, rows 62 apart: i = 5 gives x = -170, y = 126. The 16 operations fill
    // rows 0 to 7; an 18th would land on the showNativeImageId button, placed by hand in row 8.
    const float x = -420 + float(i % 2) * 250, y = 250 - float(i / 2) * 62;
    ui::Button* b = ui::UiBuild::TextButton("HostTest_" + ops[i].first, canvas, {0.5f, 0.5f}, {x, y}, {236, 54},
                                            ops[i].first, 20);
    b->onClick.AddListener([name = ops[i].first, fn = ops[i].second] {
      Note("→ " + name);
      fn();
    });
  }
  // A native advert view, shown on request: it sends its rectangles with the
  // request, and shows what the host sends back (nothing while ads are off).
  GameObject* ad = ui::UiBuild::Box("NativeAd", canvas, {0.5f, 0}, {300, 100}, {360, 140});
  ad->SetActive(false);
  auto* view = ad->AddComponent<Native_Selfad>();
  GameObject* picture = ui::UiBuild::Box("bg", ad, {0.5f, 0.5f}, {0, 0}, {360, 140}, {}, {1, 1, 1, 1});
  view->bg = picture->GetComponent<ui::Image>();
  view->adtext = ui::UiBuild::Label(picture, "", 22, {0.1f, 0.1f, 0.1f, 1});
  GameObject* logo = ui::UiBuild::Box("logo", picture, {0, 1}, {36, -36}, {56, 56}, {}, {1, 1, 1, 1});
  view->logo = logo->GetComponent<ui::Image>();
  // Pressing the advert is its click: the host hears of it and the advert goes.
  auto* press = picture->AddComponent<ui::Button>();
  press->onClick.AddListener([h = Handle<Native_Selfad>(view)] {
    Note("→ nativeImageBtnClicked");
    if (Native_Selfad* v = h.Get()) v->onAdClick();
  });
  ui::Button* nativeBtn = ui::UiBuild::TextButton("HostTest_showNativeImageId", canvas, {0.5f, 0.5f}, {-170, 250 - 8 * 62},
                                                  {236, 54}, "showNativeImageId", 20);
  nativeBtn->onClick.AddListener([h = Handle<Native_Selfad>(view)] {
    Note("→ showNativeImageId");
    if (Native_Selfad* v = h.Get()) {
      // A hidden advert is turned on; one already showing is asked to refresh, since turning it on
      // again would change nothing.
      if (v->gameObject()->activeSelf()) v->flushAd();
      else v->gameObject()->SetActive(true);
    }
  });
  ui::Button* back = ui::UiBuild::TextButton("BackBtn", canvas, {0.5f, 0}, {-295, 50}, {236, 54}, "返回", 24);
  back->onClick.AddListener([] { LevelMgr::Instance()->LoadScene(1); });
  GameObject* log = ui::UiBuild::Box("Log", canvas, {0.5f, 0.5f}, {300, 60}, {560, 420}, {}, {0, 0, 0, 0.35f});
  logText = ui::UiBuild::Label(log, "", 18, {0.8f, 1, 0.8f, 1}, ui::TextAnchor::UpperLeft, "LogText", 12);
  // Comes last because Note can draw only once logText is set.
  Note("宿主: " + (HostBridge::Current().boundClass.empty() ? std::string("(未绑定)") : HostBridge::Current().boundClass));
}

}  // namespace

void HostTestScene::Register() {
  SceneManager::Register(kBuildIndex, "HostTest", Build);
  // Null outside this scene, so lines left from an earlier visit are not reported as current.
  Scenario::AddDumpField("hostTest", [] {
    return SceneManager::activeSceneIndex() == kBuildIndex ? nlohmann::json(LinesStore()) : nlohmann::json(nullptr);
  });
}

void HostTestScene::Open() { SceneManager::LoadSceneAsync(kBuildIndex); }

// A reference to the live store: it grows with each Note and empties at the next Build, so copy it
// to keep a state.
const std::vector<std::string>& HostTestScene::Lines() { return LinesStore(); }

}  // namespace yishou
