// SDL2 window, GL context and the frame pacing.
#include "engine/platform/Window.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>

#ifdef __linux__
#include <sched.h>
#endif

#include "engine/core/Log.h"
#include "engine/render/GlBackend.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"

namespace yishou {

namespace {
// Mesa's software rasteriser starts one thread per CPU of the machine, not
// per CPU this process may run on: pinned to two cores of a big machine it
// would run a dozen threads in their turn. Tell it the CPUs we have (before
// the driver loads; a value the user set wins).
void SizeSoftwareRasteriser() {
#ifdef __linux__
  // A value already in the environment ends the matter here, and setenv's last argument of 0 would
  // not overwrite one either.
  if (std::getenv("LP_NUM_THREADS")) return;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return;
  const int usable = CPU_COUNT(&set);
  // The count is only ever lowered: pinned to 2 of 16 CPUs this sets "2", while with all 16 usable
  // nothing is set. hardware_concurrency may return 0 when it cannot tell, and then the test fails
  // and the variable stays unset.
  if (usable > 0 && usable < int(std::thread::hardware_concurrency()))
    setenv("LP_NUM_THREADS", std::to_string(usable).c_str(), 0);
#endif
}

bool InitVideo(std::string& err) {
  // Video that is already up is kept, whichever driver it runs on.
  if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
  // No display: the offscreen driver renders through EGL without one.
  std::string first = SDL_GetError();
  // The hint has to be in place before the second init, which is when SDL chooses its driver. The
  // first error was copied beforehand because a second failure replaces SDL's error text, and the
  // message reports both.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
    Log::Info("no display ({}); rendering offscreen", first);
    return true;
  }
  err = "cannot start SDL video: " + first + "; offscreen: " + SDL_GetError();
  return false;
}
}  // namespace

// Every failure leaves through `fail`, which logs the reason and returns null. Whatever `w` holds
// by then is released by ~Window, so a half-built window needs no cleanup of its own here.
std::unique_ptr<Window> Window::Open(const WindowOptions& o, std::string* error) {
  std::string err;
  auto fail = [&](std::string why) {
    if (error) *error = why;
    Log::Warn("{}", why);
    return std::unique_ptr<Window>();
  };
  SizeSoftwareRasteriser();
  if (!InitVideo(err)) return fail(err);
  // SDL reads these attributes when it creates the window and context, so they must be set before
  // both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  // No stencil: nothing uses one, and beside a depth word that keeps stencil
  // bits a software rasteriser clears the depth value by value.
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);

  std::unique_ptr<Window> w(new Window());
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  flags |= o.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
  if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  w->window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                std::max(o.width, 64), std::max(o.height, 64), flags);
  if (!w->window_) return fail(std::string("cannot create the window: ") + SDL_GetError());
  w->context_ = SDL_GL_CreateContext(w->window_);
  if (!w->context_) return fail(std::string("cannot create an OpenGL 3.3 core context: ") + SDL_GetError());
  SDL_GL_MakeCurrent(w->window_, w->context_);
  // Swap interval applies to the current context, hence after SDL_GL_MakeCurrent. vsync_ records
  // whether the driver accepted it, not what was asked, because Present skips its own pacing when
  // it is true.
  w->vsync_ = o.vsync && SDL_GL_SetSwapInterval(1) == 0;
  if (!w->vsync_) SDL_GL_SetSwapInterval(0);
  w->UpdateDrawableSize();
  w->InstallRenderer();
  if (!w->renderer_->ok()) return fail("the GL renderer did not start: " + w->renderer_->error());
  Log::Info("window {}x{} on {} ({})", w->width(), w->height(), w->videoDriver(), w->renderer_->rendererName());
  return w;
}

// Undoes Open in reverse: renderer, context, window. The context is made current first so the
// renderer goes while its GL context still exists. A back end that someone else installed since is
// left alone, and members a failed Open never filled are null and skipped.
Window::~Window() {
  if (context_) {
    SDL_GL_MakeCurrent(window_, context_);
    if (renderer_ && RenderSystem::backend() == renderer_) RenderSystem::Shutdown();
    SDL_GL_DeleteContext(context_);
  }
  if (window_) SDL_DestroyWindow(window_);
}

void Window::InstallRenderer() {
  SDL_GL_MakeCurrent(window_, context_);
  auto gl = std::make_unique<GlBackend>();
  // The raw pointer is taken before the move, which leaves `gl` empty.
  renderer_ = gl.get();
  RenderSystem::Install(std::move(gl));
}

int Window::width() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return w;
}
int Window::height() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return h;
}
std::string Window::videoDriver() const {
  const char* d = SDL_GetCurrentVideoDriver();
  return d ? d : "";
}

void Window::UpdateDrawableSize() {
  SDL_GL_GetDrawableSize(window_, &Screen::width, &Screen::height);
  Screen::fullScreen = fullscreen();
}

// SDL_WINDOW_FULLSCREEN_DESKTOP contains the SDL_WINDOW_FULLSCREEN bit, so this test covers the
// mode SetFullscreen uses.
bool Window::fullscreen() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0; }

void Window::SetFullscreen(bool on) {
  SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  UpdateDrawableSize();
}

// Carries out a resolution request once, clearing the flag first. Full screen is left before the
// size is set, so the size lands on the windowed state; a full-screen request ignores its width
// and height.
void Window::ApplyScreenRequest() {
  if (!Screen::resolutionRequested) return;
  Screen::resolutionRequested = false;
  if (Screen::requestedFullScreen != fullscreen()) SetFullscreen(Screen::requestedFullScreen);
  if (!Screen::requestedFullScreen) SDL_SetWindowSize(window_, std::max(Screen::requestedWidth, 64), std::max(Screen::requestedHeight, 64));
  UpdateDrawableSize();
}

void Window::PumpEvents() {
  ApplyScreenRequest();
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT: quit_ = true; break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) UpdateDrawableSize();
        // The isFocused checks make each callback fire on a change only, not on repeated focus
        // events.
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && Application::isFocused) {
          Application::isFocused = false;
          if (onFocusLost) onFocusLost();
        }
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED && !Application::isFocused) {
          Application::isFocused = true;
          if (onFocusGained) onFocusGained();
        }
        break;
      case SDL_KEYDOWN:
        // Holding F11 must not keep toggling. This break leaves only the switch, so onEvent still
        // receives the repeats.
        if (e.key.repeat) break;
        if (e.key.keysym.sym == SDLK_F11 || (e.key.keysym.sym == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT)))
          ToggleFullscreen();
        if (e.key.keysym.sym == SDLK_F12) lastScreenshot_ = SaveTimestampedScreenshot();
        break;
      default: break;
    }
    if (onEvent) onEvent(e);
  }
}

int Window::frameCap() const { return Application::targetFrameRate > 0 ? Application::targetFrameRate : 60; }

// With a period of 10: a first call at 100 returns 100 and sets next to 110; 104 returns 110 (next
// 120); 125 is late by less than a period and returns 125 (next 130); 141 is past 140, so it
// returns 141 and the grid restarts with next at 151.
uint64_t FramePacer::Deadline(uint64_t now, uint64_t period) {
  if (next == 0 || now >= next + period) {
    next = now + period;
    return now;
  }
  const uint64_t until = std::max(now, next);
  next += period;
  return until;
}

void Window::Present() {
  SDL_GL_SwapWindow(window_);
  if (!capFrames || vsync_) return;  // a swap that waits for the screen paces itself
  const uint64_t freq = SDL_GetPerformanceFrequency();
  // The period is in counter ticks: at 10 MHz and a cap of 60 it is 166666. frameCap is always
  // positive, so the division is defined.
  const uint64_t until = pacer_.Deadline(SDL_GetPerformanceCounter(), freq / uint64_t(frameCap()));
  for (uint64_t now; (now = SDL_GetPerformanceCounter()) < until;) {
    // With 5.4 ms left, ms is 5 and the sleep is 4; the loop then measures again.
    const uint64_t ms = (until - now) * 1000 / freq;
    SDL_Delay(ms > 1 ? Uint32(ms - 1) : 0);  // the last millisecond by yielding: sleeps overshoot
  }
}

bool Window::SaveScreenshot(const std::string& path) {
  SDL_GL_MakeCurrent(window_, context_);
  UpdateDrawableSize();
  // RenderSystem::Screenshot goes through whichever back end is installed, so another one would
  // not capture this window.
  if (RenderSystem::backend() != renderer_) {
    Log::Warn("screenshot {}: the window's renderer is not installed", path);
    return false;
  }
  bool ok = RenderSystem::Screenshot(path);
  if (ok) Log::Info("screenshot saved to {}", path);
  return ok;
}

std::string Window::SaveTimestampedScreenshot() {
  std::time_t t = std::time(nullptr);
  char name[64];
  std::strftime(name, sizeof name, "yishou-%Y%m%d-%H%M%S.png", std::localtime(&t));
  std::filesystem::path dir = Application::screenshotFolder.empty() ? "." : Application::screenshotFolder;
  std::error_code ec;
  // The error code keeps this from throwing; if the folder cannot be made, the outcome is decided
  // by the save below.
  std::filesystem::create_directories(dir, ec);
  std::string path = (dir / name).string();
  return SaveScreenshot(path) ? path : std::string();
}

}  // namespace yishou
