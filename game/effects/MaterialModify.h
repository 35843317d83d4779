// Switching a material between the four blend modes of the standard lit
// material, by number or by name; the blend table itself is the renderer's.
#pragma once
#include <string_view>

#include "engine/render/Material.h"

namespace yishou {

class MaterialModify {
 public:
  enum class RenderingMode { Opaque = 0, Cutout = 1, Fade = 2, Transparent = 3 };

  static void SetMaterialRenderingMode(Material& material, RenderingMode mode) {
    yishou::SetMaterialRenderingMode(material, int(mode));
  }
  // Any other number writes only "_Mode".
  static void SetMaterialRenderingMode(Material& material, int mode) { yishou::SetMaterialRenderingMode(material, mode); }
  // "Opaque", "Cutout", "Fade" or "Transparent"; false (logged) for anything else.
  static bool SetMaterialRenderingMode(Material& material, std::string_view modeName) {
    return yishou::SetMaterialRenderingMode(material, modeName);
  }
};

using RenderingMode = MaterialModify::RenderingMode;

}  // namespace yishou
