// The build's switches, read by the developer overlay, the frame cap and the
// desktop front end. Their values come from the build (cmake/BuildConfig.h.in,
// set per target in CMakePresets.json); tests may flip them.
#pragma once

#include "yishou_build_config.h"

namespace yishou {

struct BuildConfig {
  // A release build hides and skips the developer figures.
  static inline bool isRelease = YISHOU_RELEASE;
  // Caps the frame rate at frameCap when the game starts.
  static inline bool islockFPS = YISHOU_LOCK_FPS;
  static inline int frameCap = YISHOU_FRAME_CAP;
  // Whether the front end may turn the advert picture downloads on at all.
  static inline bool allowDownloads = YISHOU_ALLOW_DOWNLOADS;
  static constexpr const char* preset = YISHOU_BUILD_PRESET;
};

}  // namespace yishou
