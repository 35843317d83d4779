// yishou: the desktop game, and the same game headless for tests, bots and
// benchmarks (--headless, --script, --autoplay).
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/net/HttpFetch.h"
#include "engine/input/Input.h"
#include "engine/platform/Window.h"
#include "engine/assets/Content.h"
#include "engine/core/SceneManager.h"
#include "engine/prefs/Prefs.h"
#include "engine/text/Font.h"
#include "engine/render/Screen.h"
#include "engine/ui/DevOverlay.h"
#include "engine/ui/UiSystem.h"
#include "game/data/SaveTransfer.h"
#include "game/host/ADManager.h"
#include "game/host/BatteryManager.h"
#include "game/host/DesktopHost.h"
#include "game/host/DesktopOverlay.h"
#include "game/host/HostBridge.h"
#include "game/host/ScriptedHost.h"
#include "tools/autoplay/AutoPlay.h"
#include "game/scenes/Game.h"
#include "game/scenes/SaveNotice.h"
#include "tools/hosttest/HostTestScene.h"
#include "game/world/LevelMgr.h"
#include "tools/scenario/Scenario.h"

using namespace yishou;

namespace {
// Every text the content shows, so that the developer overlay's font has its glyphs.
std::string ContentText() {
  // Whole files are taken raw, keys and punctuation included, since only the set of characters
  // matters to a font. With the error code, a content folder that can't be opened gives an empty
  // text instead of an exception.
  std::string all;
  std::error_code ec;
  for (auto& e : std::filesystem::recursive_directory_iterator(Content::Dir(), ec)) {
    if (e.path().extension() != ".json") continue;
    std::ifstream in(e.path());
    all.append(std::istreambuf_iterator<char>(in), {});
  }
  return all;
}

// F3 shows frame time and scene at the top left.
void InstallDevOverlay(Window& window) {
  // Needs the window's GL context to be current already. If Init fails, the tool window is not
  // added and the game goes on without an overlay.
  if (!DevOverlay::Init(window.sdl(), SDL_GL_GetCurrentContext(), ContentText())) return;
  // The variable's mere presence counts, so even an empty value or "0" starts with the overlay
  // shown.
  DevOverlay::visible = std::getenv("YISHOU_DEV_OVERLAY") != nullptr;
  DevOverlay::AddWindow("工具", [] {
    if (DevOverlay::Button("宿主接口测试")) HostTestScene::Open();
  });
}

void DrawDevOverlay(double frameSeconds) {
  if (!DevOverlay::active() || !DevOverlay::visible) return;
  char line[160];
  // A frame of 0.0167 s reads as 16.7 ms and 60 frames a second. A zero-length frame shows 0
  // rather than dividing by zero, and snprintf cuts a line that would overrun the buffer.
  std::snprintf(line, sizeof line, "%.1f 毫秒  %.0f 帧/秒  场景 %d  %zu 个对象", frameSeconds * 1000,
                frameSeconds > 0 ? 1 / frameSeconds : 0, SceneManager::activeSceneIndex(), GameObject::All().size());
  DevOverlay::Label({8, 8}, line, {1, 1, 0.6f, 1});
  if (!BatteryManager::Exists()) return;
  float y = 8 + 20 + 20;  // a gap under the frame line
  for (const std::string& text : BatteryManager::Instance()->Lines()) {
    DevOverlay::Label({8, y}, text, {0.7f, 1, 0.7f, 1});
    y += 22;
  }
}

// F12 pictures go to the desktop's pictures folder when it has one, else
// into the data folder, so they never litter the working folder.
std::filesystem::path ScreenshotFolder(const std::filesystem::path& dataDir) {
  // A variable that is set but empty counts as unset, otherwise the result would be a relative
  // "yishou" in the working folder.
  if (const char* xdg = std::getenv("XDG_PICTURES_DIR"); xdg && *xdg) return std::filesystem::path(xdg) / "yishou";
  std::error_code ec;
  // The error code makes an unreadable home folder count as having no Pictures folder, so the
  // choice falls through to the data folder instead of throwing.
  if (const char* home = std::getenv("HOME"); home && *home && std::filesystem::is_directory(std::filesystem::path(home) / "Pictures", ec))
    return std::filesystem::path(home) / "Pictures" / "yishou";
  return dataDir / "screenshots";
}

// The window's size and full-screen flag outlive the run, in the store.
constexpr const char* kWindowWidthKey = "DesktopWindowWidth";
constexpr const char* kWindowHeightKey = "DesktopWindowHeight";
constexpr const char* kFullscreenKey = "DesktopFullscreen";

// In full screen the stored width and height are left alone, so the size of the last windowed
// state survives and is there when the player leaves full screen in a later run.
void RememberWindow(const Window& window) {
  if (!Screen::fullScreen) {
    PlayerPrefs::SetInt(kWindowWidthKey, window.width());
    PlayerPrefs::SetInt(kWindowHeightKey, window.height());
  }
  PlayerPrefs::SetInt(kFullscreenKey, Screen::fullScreen ? 1 : 0);
  PlayerPrefs::Save();
}

// The windowed game: real frame times, SDL input, a frame-rate cap.
int RunWindow(Window& window, long frames, const std::string& screenshot) {
  double pausedScale = 1;
  bool paused = false;
  window.onEvent = [&window](const SDL_Event& e) {
    // The window has just tried to save it: say where it went, or that it did not.
    if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F12 && !e.key.repeat)
      ADManager::Instance()->androidToast(window.lastScreenshot().empty() ? "截图保存失败"
                                                                          : "截图已保存到 " + window.lastScreenshot());
    if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F3 && !e.key.repeat) DevOverlay::visible = !DevOverlay::visible;
    if (DevOverlay::active() && DevOverlay::visible && DevOverlay::ProcessEvent(e)) return;
    Input::HandleSdlEvent(e);
  };
  InstallDevOverlay(window);
  // Focus loss pauses the game and commits the store; focus gain resumes.
  window.onFocusLost = [&] {
    if (paused) return;
    paused = true;
    pausedScale = Time::timeScale;
    Time::timeScale = 0;
    PlayerPrefs::Save();
  };
  window.onFocusGained = [&] {
    if (!paused) return;
    paused = false;
    Time::timeScale = float(pausedScale);
  };
  Input::OpenGamepads();
  uint64_t last = SDL_GetPerformanceCounter();
  for (long frame = 0; !window.quitRequested() && Content::Failure().empty() && (frames < 0 || frame < frames);
       ++frame) {
    window.PumpEvents();
    uint64_t now = SDL_GetPerformanceCounter();
    double dt = double(now - last) / double(SDL_GetPerformanceFrequency());
    last = now;
    // The interface lays itself out for the window's real size.
    UiSystem::SetScreenSize({float(window.width()), float(window.height())});
    Runtime::Tick(dt);
    DevOverlay::NewFrame();
    DrawDevOverlay(dt);
    DevOverlay::Render();
    window.Present();
  }
  RememberWindow(window);
  if (!screenshot.empty() && !window.SaveScreenshot(screenshot)) {
    std::cerr << "yishou: could not save " << screenshot << std::endl;
    return 1;
  }
  return 0;
}

// CLI11's ranges let NaN through (every comparison with it is false).
const CLI::Validator kFinite(
    [](const std::string& text) {
      char* end = nullptr;
      const double v = std::strtod(text.c_str(), &end);
      return std::isfinite(v) ? std::string() : "must be a finite number, not " + text;
    },
    "FINITE");
}  // namespace

int Main(int argc, char** argv) {
  CLI::App app{"异兽 Yishou: a mythical beast's open world"};
  GameOptions opt;
  bool headless = false, autoplay = false, fullscreen = false, verbose = false, strict = false, version = false;
  std::string script, dataDir, contentDir, lang;
  int width = 1280, height = 720;
  std::string screenshot;
  std::string font;
  int adMode = 0;
  double adSeconds = 5;
  long frames = -1;
  double frameTime = 1.0 / 60.0;
  app.add_flag("--headless", headless, "Run without a window or sound, at a fixed frame length");
  app.add_flag("--autoplay", autoplay, "Let a bot play as a person would");
  app.add_option("--script", script, "Run a scenario of JSON lines from FILE ('-' reads standard input)");
  auto* seedOpt = app.add_option("--seed", opt.seed, "Random seed (same seed and script, same game; without it, a fresh one each run)");
  app.add_option("--data-dir", dataDir, "Folder for the saved progress and logs");
  app.add_option("--content", contentDir, "Folder of the game's content files");
  app.add_option("--lang", lang, "Interface language: zh or en (default: the last one chosen in the settings)")
      ->check(CLI::IsMember({"zh", "en"}));
  app.add_flag("--fullscreen", fullscreen, "Start in fullscreen");
  app.add_option("--width", width, "Window width")->check(CLI::Range(320, 7680));
  app.add_option("--height", height, "Window height")->check(CLI::Range(240, 4320));
  app.add_option("--frames", frames, "Stop after this many frames");
  app.add_option("--frame-time", frameTime, "Seconds per frame when headless")->check(kFinite)->check(CLI::Range(0.001, 0.25));
  app.add_option("--screenshot", screenshot, "Save a PNG of the last frame to FILE (with --frames)");
  app.add_option("--font", font, "Font file (path[#face]) or fontconfig pattern; default WenQuanYi Micro Hei");
  app.add_option("--ad-mode", adMode, "Desktop host's ad mode: 0 rewards without videos, 1 simulated videos")
      ->check(CLI::IsMember({0, 1}));
  app.add_option("--ad-seconds", adSeconds, "Length of a simulated rewarded video")->check(kFinite)->check(CLI::Range(0.0, 60.0));
  std::string nativeAdBase;
  app.add_option("--native-ad-base", nativeAdBase,
                 "Desktop host: answer native adverts with pictures from this http(s) address (with --ad-mode 1; "
                 "nothing is downloaded without it)")
      ->check([](const std::string& url) {
        return HttpFetch::AllowedScheme(url) ? std::string() : std::string("must be an http:// or https:// address");
      });
  std::string exportSave, importSave;
  app.add_option("--export-save", exportSave, "Write the saved progress to FILE (JSON) and exit");
  app.add_option("--import-save", importSave, "Replace the saved progress with FILE (checked first; the old one is kept) and exit")
      ->excludes("--export-save");
  std::string startScene;
  app.add_option("--scene", startScene, "Start in a tool scene instead of the menu: host-test (the host calls one by one)")
      ->check(CLI::IsMember({HostTestScene::kFlagName}));
  app.add_flag("--strict", strict, "Exit with code 1 if any warning or error was logged");
  app.add_flag("-v,--verbose", verbose, "Debug log lines");
  app.add_flag("--version", version, "Print the version");
  bool widthGiven = false, heightGiven = false, fullscreenGiven = false;
  try {
    app.parse(argc, argv);
    widthGiven = app.count("--width") > 0;
    heightGiven = app.count("--height") > 0;
    fullscreenGiven = app.count("--fullscreen") > 0;
  } catch (const CLI::ParseError& e) {
    // --help and friends exit 0; every bad flag or value exits 2 with CLI11's message.
    const int rc = app.exit(e);
    return rc == 0 ? 0 : 2;
  }
  if (version) {
    std::cout << "yishou " << YISHOU_VERSION << " (" << BuildConfig::preset << (BuildConfig::isRelease ? ", release" : ", developer")
              << " build)\n";
    return 0;
  }
  if (!nativeAdBase.empty() && !BuildConfig::allowDownloads) {
    std::cerr << "yishou: --native-ad-base: this build was made without downloads (YISHOU_ALLOW_DOWNLOADS=OFF)" << std::endl;
    return 2;
  }
  Log::Init(verbose);
  for (auto [flag, value] : {std::pair{"--export-save", &exportSave}, {"--import-save", &importSave}, {"--script", &script}})
    if (app.count(flag) > 0 && value->empty()) {
      std::cerr << "yishou: " << flag << " needs a file name" << std::endl;
      return 2;
    }
  if (!script.empty() && script != "-") {
    std::error_code ec;
    if (std::filesystem::is_directory(script, ec)) {
      std::cerr << "yishou: --script " << script << " is a folder, not a scenario file" << std::endl;
      return 2;
    }
  }
  if (!exportSave.empty() || !importSave.empty()) {
    const std::filesystem::path store = (dataDir.empty() ? DefaultDataDir() : std::filesystem::path(dataDir)) / "prefs.sqlite3";
    return exportSave.empty() ? SaveTransfer::ImportFile(store, importSave, std::cout, std::cerr)
                              : SaveTransfer::ExportFile(store, exportSave, std::cout, std::cerr);
  }
  if (!font.empty()) Fonts::SetSetting(font);
  opt.headless = headless;
  opt.dataDir = dataDir;
  opt.contentDir = contentDir;
  opt.lang = lang;
  std::unique_ptr<Window> window;
  if (headless) {
    // The scripted host reports --ad-mode too: with 1 each rewarded video
    // waits for a script's {"cmd":"host",...} answer, "failed" included.
    opt.installHost = [adMode] {
      auto host = std::make_shared<ScriptedHost>();
      host->adMode = adMode;
      HostBridge::Install(host);
    };
  } else {
    WindowOptions wo;
    wo.width = width;
    wo.height = height;
    wo.fullscreen = fullscreen;
    std::string why;
    window = Window::Open(wo, &why);
    if (!window) {
      std::cerr << "yishou: cannot open a window (" << why << "); try --headless" << std::endl;
      return 1;
    }
    opt.installRenderer = [w = window.get()] { w->InstallRenderer(); };
    opt.installAudio = [] { AudioSystem::Install(OpenAudioDevice()); };
    // Simulated videos and toasts as overlays; analytics as JSON lines in the data folder.
    opt.installHost = [&, w = window.get()] {
      auto host = std::make_shared<DesktopHost>(dataDir.empty() ? DefaultDataDir() : std::filesystem::path(dataDir));
      host->adMode = adMode;
      host->nativeAdBase = nativeAdBase;
      HttpFetch::enabled = !nativeAdBase.empty();  // the only downloads are the adverts' pictures
      auto video = std::make_shared<DesktopVideoPresenter>();
      video->seconds = float(adSeconds);
      host->videoPresenter = video;
      host->toastPresenter = std::make_shared<DesktopToastPresenter>();
      host->onExitGame = [w] { w->RequestQuit(); };
      HostBridge::Install(host);
    };
  }
  if (startScene == HostTestScene::kFlagName) LevelMgr::firstScene = HostTestScene::kBuildIndex;
  opt.installTools = [] {
    Scenario::Install();
    HostTestScene::Register();
  };
  // Every install hatching the same beast and drawing the same wheel made the
  // game the same for everyone: without --seed the system's entropy decides,
  // and the log names the seed so that a reported game can be replayed.
  if (seedOpt->count() == 0) opt.seed = (uint64_t(std::random_device{}()) << 32) ^ std::random_device{}();
  if (std::string err = Game::Boot(opt); !err.empty()) {
    std::cerr << "yishou: cannot start: " << err << std::endl;
    std::error_code ec;
    if (!std::filesystem::exists(Content::Dir() / "PlayerTable.json", ec))
      std::cerr << "yishou: no game content in " << Content::Dir().string()
                << " (an installed game keeps it in ../share/yishou beside its binary; give --content DIR or set YISHOU_CONTENT)"
                << std::endl;
    return 2;
  }
  Log::Info("random seed {} (--seed {} plays this game again)", opt.seed, opt.seed);
  Log::Info("content from {}", Content::Dir().string());
  if (window) {
    // The last run's window comes back unless the command line says otherwise.
    const int w = widthGiven ? width : PlayerPrefs::GetInt(kWindowWidthKey, width);
    const int h = heightGiven ? height : PlayerPrefs::GetInt(kWindowHeightKey, height);
    const bool full = fullscreenGiven ? fullscreen : PlayerPrefs::GetInt(kFullscreenKey, fullscreen ? 1 : 0) == 1;
    if (w != window->width() || h != window->height() || full != Screen::fullScreen)
      Screen::SetResolution(std::clamp(w, 320, 7680), std::clamp(h, 240, 4320), full);
    Application::screenshotFolder = ScreenshotFolder(dataDir.empty() ? DefaultDataDir() : std::filesystem::path(dataDir)).string();
    // A script in a window lays the interface out for the window, as play does.
    UiSystem::SetScreenSize({float(window->width()), float(window->height())});
  }
  Scenario::frameTime = frameTime;
  // Scripts can take pictures of what the window shows.
  if (window)
    Scenario::AddCommand("screenshot", [&window](const nlohmann::json& a) -> std::string {
      if (!a.contains("file") || !a["file"].is_string()) return "missing \"file\" (where the PNG goes)";
      const std::string file = a["file"].get<std::string>();
      return window->SaveScreenshot(file) ? std::string() : "could not save " + file;
    });
  if (autoplay) AutoPlay::Begin();
  int rc = 0;
  if (!script.empty()) {
    if (script == "-") {
      rc = Scenario::Run(std::cin, std::cout, std::cerr);
    } else {
      std::ifstream in(script);
      if (!in) {
        std::cerr << "yishou: cannot open script " << script << std::endl;
        Game::Shutdown();
        return 2;
      }
      rc = Scenario::Run(in, std::cout, std::cerr);
    }
  } else if (window) {
    rc = RunWindow(*window, frames, screenshot);
  } else if (autoplay && frames < 0) {
    AutoPlay::RunToWin();  // the demo: until the win panel (or four hours of game time)
  } else {
    Scenario::AdvanceFrames(frames < 0 ? 600 : int(frames));
  }
  // The last try at quit; what it could not save is told everywhere the
  // player may look: the log, the terminal and, with a window, a message box.
  if (std::string lost = SaveNotice::LastSave(); !lost.empty()) {
    Log::Error("Preferences: {}", lost);
    std::cerr << "yishou: " << lost << std::endl;
    if (window)
      SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "异兽: 进度未能保存 / progress not saved",
                               ("进度未能保存。The " + lost + ".").c_str(), window->sdl());
  }
  Game::Shutdown();
  DevOverlay::Shutdown();
  window.reset();
  if (rc == 0 && !Content::Failure().empty()) {
    std::cerr << "yishou: bad content: " << Content::Failure() << std::endl;
    rc = 2;
  }
  if (rc == 0 && strict && (Log::warnings > 0 || Log::errors > 0)) {
    std::cerr << "yishou: --strict: " << Log::warnings << " warnings, " << Log::errors << " errors logged" << std::endl;
    return 1;
  }
  return rc;
}

// Nothing escapes to the top: bad content is a clean stop (exit 2), anything
// else a message (exit 1); either way the progress is committed first.
int main(int argc, char** argv) {
  try {
    return Main(argc, argv);
  } catch (const ContentError& e) {
    // By now unwinding has destroyed Main's locals, the window among them, while the installed
    // store is still in place and has to be let go here.
    PlayerPrefs::Install(nullptr);
    std::cerr << "yishou: bad content: " << e.what() << std::endl;
    return 2;
  } catch (const std::exception& e) {
    PlayerPrefs::Install(nullptr);
    std::cerr << "yishou: unexpected error: " << e.what() << std::endl;
    return 1;
  }
}
