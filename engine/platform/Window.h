// The desktop front end over SDL2: a resizable window (1280 × 720 by
// default) with an OpenGL 3.3 core context and the GL renderer installed,
// full-screen toggle (F11, Alt+Enter), F12 screenshots, a frame-rate cap,
// focus loss and gain callbacks (the app pauses the game and commits the
// store), and every SDL event handed on to the input callback. With no
// display SDL falls back to its offscreen EGL driver, which still renders
// real frames, so screenshots work without X.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <SDL.h>

namespace yishou {

class GlBackend;

struct WindowOptions {
  std::string title = "异兽";
  int width = 1280, height = 720;
  bool fullscreen = false;
  bool vsync = false;
  bool hidden = false;  // benchmarks and tests: no window on screen
};

// Frame-cap pacing on a grid of deadlines one period apart. A frame that
// ends early waits for its deadline; one that ends late, but by less than a
// period, lets the next start at once with what is left of its own period
// (no sleep: sleeping there would lose a whole frame); one a whole period
// behind starts a new grid (no burst of catch-up frames).
struct FramePacer {
  uint64_t next = 0;  // the deadline of the frame under way (0: none yet)
  // When the frame that ended at `now` may give way to the next: `now` itself, or later.
  uint64_t Deadline(uint64_t now, uint64_t period);
};

class Window {
 public:
  // Null (with the reason in *error) when no window or GL 3.3 context can be made.
  static std::unique_ptr<Window> Open(const WindowOptions& options, std::string* error = nullptr);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Installs a GL back end into RenderSystem (again after Runtime::Reset).
  void InstallRenderer();
  GlBackend* renderer() const { return renderer_; }

  // Handles the window's own events and keys, then hands every event to onEvent.
  void PumpEvents();
  // Shows the frame and waits out the frame-rate cap.
  void Present();

  bool quitRequested() const { return quit_; }
  void RequestQuit() { quit_ = true; }
  void SetFullscreen(bool on);
  bool fullscreen() const;
  void ToggleFullscreen() { SetFullscreen(!fullscreen()); }

  // Renders the current frame and saves it as PNG.
  bool SaveScreenshot(const std::string& path);
  // "yishou-YYYYMMDD-HHMMSS.png" in Application::screenshotFolder (or the working
  // folder); returns the path, empty on failure.
  std::string SaveTimestampedScreenshot();
  // The file the last F12 wrote (empty when it could not be written), for
  // the onEvent of that key press to tell the player.
  const std::string& lastScreenshot() const { return lastScreenshot_; }

  int width() const;   // drawable pixels
  int height() const;
  SDL_Window* sdl() const { return window_; }
  std::string videoDriver() const;
  // Frames per second the cap holds: Application::targetFrameRate, or 60
  // when that is -1 or 0; capFrames = false runs flat out (benchmarks).
  int frameCap() const;
  bool capFrames = true;

  std::function<void(const SDL_Event&)> onEvent;
  std::function<void()> onFocusLost;
  std::function<void()> onFocusGained;

 private:
  Window() = default;
  void UpdateDrawableSize();
  void ApplyScreenRequest();
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  GlBackend* renderer_ = nullptr;  // owned by RenderSystem while installed
  bool quit_ = false;
  std::string lastScreenshot_;
  bool vsync_ = false;
  FramePacer pacer_;
};

}  // namespace yishou
