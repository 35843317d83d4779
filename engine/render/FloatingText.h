// Floating combat text: numbers and words that rise from a world point and
// fade. This library moves them and projects them through the main camera;
// the interface draws the glyphs (it sets `drawHook`, called once per entry
// during the overlay pass with the entry's screen position).
#pragma once
#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace yishou {

enum class FloatingTextStyle { Damage, Recover };

struct FloatingTextEntry {
  glm::vec3 worldPosition{0};
  std::string text;
  glm::vec4 color{1};
  float size = 40;                   // glyph size in pixels as authored
  float speed = 20;                  // initial rise
  float verticalAcceleration = -1;
  float accelerationScale = 4;
  FloatingTextStyle style = FloatingTextStyle::Damage;
  float age = 0;
  float lifetime = 1.2f;
  // Derived each frame:
  float rise = 0;                    // pixels above the projected point
  float alpha = 1;
  glm::vec2 overlayPosition{0};      // top-left pixel coordinates (centre of the text)
  bool onScreen = false;
};

struct FloatingText {
  static void Spawn(const FloatingTextEntry& e);
  static void Spawn(glm::vec3 world, std::string text, glm::vec4 color, float size = 40);
  // Ages, moves and projects the entries (drops expired ones).
  static void Update(float dt);
  static const std::vector<FloatingTextEntry>& Entries();
  static void Clear();
  static inline std::function<void(const FloatingTextEntry&)> drawHook;
};

}  // namespace yishou
