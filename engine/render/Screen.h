// Display state shared by the renderer and the front end: the drawable size,
// the requested resolution and full-screen flag, the frame-rate cap and the
// quality level. The window applies requests; headless runs keep the values.
#pragma once
#include <string>

namespace yishou {

struct Screen {
  static inline int width = 1280;   // drawable size in pixels (set by the front end)
  static inline int height = 720;
  static inline bool fullScreen = false;
  // A request the window applies on its next frame (and clears).
  static inline bool resolutionRequested = false;
  static inline int requestedWidth = 1280, requestedHeight = 720;
  static inline bool requestedFullScreen = false;
  static void SetResolution(int w, int h, bool full) {
    requestedWidth = w; requestedHeight = h; requestedFullScreen = full; resolutionRequested = true;
  }
  static void Reset() { width = 1280; height = 720; fullScreen = false; resolutionRequested = false; }
};

struct Application {
  // Frames per second the window caps to; -1 is the platform default (60 here).
  static inline int targetFrameRate = -1;
  static inline bool isFocused = true;
  // Where F12 screenshots go (empty: the working folder).
  static inline std::string screenshotFolder;
};

struct QualitySettings {
  static inline int level = 0;  // index into the project's presets; 0 = the richer one
  static void SetQualityLevel(int l) { level = l < 0 ? 0 : l; }
  static int GetQualityLevel() { return level; }
  // The preset's resolution (what a full-screen game asks for) and the share
  // of the camera's view distance it draws to.
  static inline int resolutionWidth = 1600, resolutionHeight = 720;
  static inline float viewDistanceShare = 1;
  // The 3D scene drawn at this share of the window's width and height and
  // scaled up (the interface stays sharp); 1 draws it whole. A preset with a
  // floor below 1 lets the render service lower it while frames run late and
  // raise it again when they keep time (see RenderScaleGovernor).
  static inline float renderScale = 1;
  static inline float minRenderScale = 1;
};

}  // namespace yishou
