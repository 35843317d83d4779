// The SDL window (on whatever display there is, else the offscreen driver)
// and the headless front end.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/platform/Headless.h"
#include "engine/platform/Window.h"
#include "engine/render/Draw2D.h"
#include "engine/render/GlBackend.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/core/GameObject.h"

using namespace yishou;

namespace {
// One hidden window is opened for the whole suite and shared, while the runtime is reset and the
// renderer installed again before each test. Input is faked by pushing SDL events, which take
// effect only when PumpEvents runs. Since the window and the global settings outlive a test, each
// test puts back the callbacks, size or frame rate it changed. The headless test at the end uses
// no window.
class WindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WindowOptions o;
    o.hidden = true;
    // Ownership leaves the smart pointer here and ends in TearDownTestSuite. On failure the
    // pointer is null and the reason stays in error for the skip message.
    window = Window::Open(o, &error).release();
  }
  static void TearDownTestSuite() {
    delete window;
    window = nullptr;
    // SDL shuts down last, after the window that depends on it is gone.
    SDL_Quit();
  }
  void SetUp() override {
    // The skip returns from SetUp and keeps the test body from running, so no test touches a null
    // window.
    if (!window) GTEST_SKIP() << "no window: " << error;
    Runtime::Reset();
    window->InstallRenderer();
  }
  void Push(Uint8 windowEvent) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = windowEvent;
    // Addresses the event to this window; SDL copies it into its queue, so the local may go out of
    // scope.
    e.window.windowID = SDL_GetWindowID(window->sdl());
    SDL_PushEvent(&e);
  }
  void PushKey(SDL_Keycode key) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    e.key.windowID = SDL_GetWindowID(window->sdl());
    SDL_PushEvent(&e);
  }
  static inline Window* window = nullptr;
  static inline std::string error;
};
}  // namespace

TEST_F(WindowTest, OpensLandscapeWithTheGlRendererInstalled) {
  EXPECT_EQ(window->width(), 1280);
  EXPECT_EQ(window->height(), 720);
  EXPECT_EQ(Screen::width, 1280);
  EXPECT_EQ(Screen::height, 720);
  ASSERT_NE(window->renderer(), nullptr);
  EXPECT_TRUE(window->renderer()->ok()) << window->renderer()->error();
  EXPECT_EQ(RenderSystem::backend(), window->renderer());
}

TEST_F(WindowTest, FocusLossPausesAndGainResumesOncePerChange) {
  int lost = 0, gained = 0, seen = 0;
  window->onFocusLost = [&] { ++lost; };
  window->onFocusGained = [&] { ++gained; };
  window->onEvent = [&](const SDL_Event& e) { seen += e.type == SDL_WINDOWEVENT; };
  // Starting focused makes the first loss a real change; the second repeats the same state and
  // must not call the handler again.
  Application::isFocused = true;
  Push(SDL_WINDOWEVENT_FOCUS_LOST);
  Push(SDL_WINDOWEVENT_FOCUS_LOST);
  window->PumpEvents();
  EXPECT_EQ(lost, 1);
  EXPECT_FALSE(Application::isFocused);
  Push(SDL_WINDOWEVENT_FOCUS_GAINED);
  window->PumpEvents();
  EXPECT_EQ(gained, 1);
  EXPECT_TRUE(Application::isFocused);
  // Three events were pushed, but the window system may add its own, so this is a lower bound.
  EXPECT_GE(seen, 3);  // every event goes on to input
  window->onEvent = nullptr;
  // The handlers capture this test's locals by reference and would dangle on the shared window.
  window->onFocusLost = window->onFocusGained = nullptr;
}

TEST_F(WindowTest, QuitEventSetsTheFlag) {
  EXPECT_FALSE(window->quitRequested());
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
  window->PumpEvents();
  EXPECT_TRUE(window->quitRequested());
}

TEST_F(WindowTest, ScreenshotsSaveTheFrameAndF12NamesThemByTime) {
  DrawList2D::Overlay().Clear();
  DrawList2D::Overlay().AddRect({0, 0}, {640, 720}, {1, 0, 0, 1});
  auto dir = std::filesystem::temp_directory_path() / "yishou-shots";
  // Shots left by an earlier run would upset the count of one below.
  std::filesystem::remove_all(dir);
  auto path = (dir / "explicit.png").string();
  std::filesystem::create_directories(dir);
  ASSERT_TRUE(window->SaveScreenshot(path));
  EXPECT_GT(std::filesystem::file_size(path), 100u);
  Image px = window->renderer()->ReadPixels();
  ASSERT_EQ(px.width, 1280);
  EXPECT_EQ(px.pixels[0], 255);                    // left half red (overlay over no camera)
  // Pixels take four bytes each, so this is the red channel of the last pixel in the first row.
  // The rectangle spans the full height, so it doesn't matter which row comes first.
  EXPECT_EQ(px.pixels[(1279) * 4], 0);             // right half cleared
  Application::screenshotFolder = (dir / "f12").string();
  PushKey(SDLK_F12);
  window->PumpEvents();
  int shots = 0;
  for (auto& f : std::filesystem::directory_iterator(Application::screenshotFolder))
    shots += f.path().filename().string().rfind("yishou-", 0) == 0 && f.path().extension() == ".png";
  EXPECT_EQ(shots, 1);
  Application::screenshotFolder.clear();
  DrawList2D::Overlay().Clear();
}

TEST_F(WindowTest, ResolutionRequestsApplyOnTheNextFrame) {
  Screen::SetResolution(1024, 576, false);
  window->PumpEvents();
  EXPECT_FALSE(Screen::resolutionRequested);
  // Compared with the window's real size and not with 1024, since the display may grant something
  // else.
  EXPECT_EQ(Screen::width, window->width());
  // Gives the size back to the tests that follow, and the pump takes in the resize.
  SDL_SetWindowSize(window->sdl(), 1280, 720);
  window->PumpEvents();
}

TEST_F(WindowTest, FrameCapHoldsFramesApart) {
  Application::targetFrameRate = 30;
  EXPECT_EQ(window->frameCap(), 30);
  // Left out of the timing, as it has no earlier frame to wait for. The six that follow take at
  // least 6 / 30 = 0.2 s, less 0.02 s of slack.
  window->Present();  // sets the pace
  Uint64 start = SDL_GetPerformanceCounter();
  for (int i = 0; i < 6; ++i) window->Present();
  double seconds = double(SDL_GetPerformanceCounter() - start) / double(SDL_GetPerformanceFrequency());
  EXPECT_GE(seconds, 6 / 30.0 - 0.02);
  // With no target set, the cap falls back to 60.
  Application::targetFrameRate = -1;
  EXPECT_EQ(window->frameCap(), 60);
}

// Ticks of 1 ms, a period of 16: the frame's end, and when it may give way.
TEST(FramePacerTest, EarlyFramesWaitLateOnesGoOnAtOnceAndAWholeFrameBehindStartsAfresh) {
  FramePacer p;
  struct Step {
    uint64_t end, until;
  };
  const Step steps[] = {
      {100, 100},  // the first frame sets the grid: the next frame's deadline is 116
      {110, 116},  // early: waits for its deadline (the next is 132)
      {135, 135},  // 3 late: no sleep ...
      {140, 148},  // ... and the next keeps the grid, with what is left of its period
      {170, 170},  // 6 late: goes on at once
      {200, 200},  // 16 late, a whole period: a new grid from here ...
      {205, 216},  // ... with no burst of frames to catch up
  };
  for (const Step& s : steps) EXPECT_EQ(p.Deadline(s.end, 16), s.until) << "frame ending at " << s.end;
}

TEST(HeadlessTest, NullRendererAndFixedFrames) {
  Runtime::Reset();
  NullBackend* b = Headless::Install(800, 600);
  EXPECT_EQ(Screen::width, 800);
  // The frame count is compared as a difference, while the time is expected to start from zero
  // after the reset: five fixed frames of 1/60 s make about 0.083 s.
  int64_t frame0 = Time::frameCount;
  Headless::RunFrames(5);
  EXPECT_EQ(b->frames, 5);
  EXPECT_EQ(Time::frameCount - frame0, 5);
  EXPECT_NEAR(Time::time, 5 / 60.0, 1e-6);
  EXPECT_EQ(b->last.width, 800);
  Runtime::Reset();
  // Comes after the last use of b, which points at the installed backend.
  RenderSystem::Shutdown();
  Screen::Reset();
}

// A target on the real back end: drawn with its own camera, read back with
// its top row first and its background transparent, made again at a new
// size, shown the right way up by a sprite over it, and given back.
TEST_F(WindowTest, ARenderTargetIsDrawnReadShownUprightResizedAndFreed) {
  GlBackend* gl = window->renderer();
  ASSERT_TRUE(gl && gl->ok()) << (gl ? gl->error() : "no renderer");
  GameObject* g = GameObject::Create("Red");
  g->transform().SetPosition({0, 0.9f, 0});
  g->transform().SetLocalScale(glm::vec3(0.6f));
  auto* r = g->AddComponent<MeshRenderer>();
  r->mesh = Meshes::Box(glm::vec3(1));
  auto m = std::make_shared<Material>(Shaders::Unlit);
  m->SetColor({1, 0, 0, 1});
  r->SetMaterial(m);
  g->SetActive(false);
  OffscreenView view;
  view.eye = {0, 0, -6};
  view.target = {0, 0, 0};
  view.renderers = {r};
  ImagePtr target = RenderSystem::CreateTarget(64, 64);
  ASSERT_TRUE(RenderSystem::RenderToTexture(target, view));
  EXPECT_EQ(gl->liveTargets(), 1);
  Image back = RenderSystem::ReadTarget(target);
  ASSERT_EQ(back.width, 64);
  ASSERT_EQ(back.height, 64);
  auto at = [](const Image& i, int x, int y) { return &i.pixels[(size_t(y) * i.width + x) * 4]; };
  EXPECT_GT(at(back, 32, 12)[0], 200) << "the box above the middle is in the top rows";
  EXPECT_EQ(at(back, 32, 12)[3], 255);
  EXPECT_EQ(at(back, 32, 56)[3], 0) << "nothing drawn: transparent";

  // Shown by a quad over the window: still the top half.
  DrawList2D& overlay = DrawList2D::Overlay();
  overlay.Clear();
  overlay.AddRect({0, 0}, {256, 256}, glm::vec4(1), target);
  ASSERT_TRUE(RenderSystem::RenderNow());
  Image shown = gl->ReadPixels();
  overlay.Clear();
  EXPECT_GT(at(shown, 128, 48)[0], 200);
  EXPECT_LT(at(shown, 128, 224)[0], 60) << "upside down: the box showed in the bottom half";

  RenderSystem::ResizeTarget(*target, 32, 16);
  ASSERT_TRUE(RenderSystem::RenderToTexture(target, view));
  back = RenderSystem::ReadTarget(target);
  EXPECT_EQ(back.width, 32);
  EXPECT_EQ(back.height, 16);
  EXPECT_EQ(gl->liveTargets(), 1);
  RenderSystem::DestroyTarget(target);
  EXPECT_EQ(gl->liveTargets(), 0);
}
