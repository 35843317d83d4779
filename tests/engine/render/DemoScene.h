// A small world used three ways: by the screenshot demo, by the screenshot
// test and by the frame-time benchmark: terrain coloured by region, water,
// the sky, a light, a camera, procedural beasts from content/models, a
// ground circle, an outline and a HUD's worth of overlay quads.
#pragma once

namespace yishou {

class GameObject;

struct DemoScene {
  // Builds into the current scene; `beasts` models in rows before the camera.
  static void Build(int beasts = 3, int hudQuads = 40);
  // Refills the overlay with the HUD (the interface would do this each frame).
  static void FillHud(int quads);
};

}  // namespace yishou
