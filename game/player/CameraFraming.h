// How far and how high the follow camera sits for a beast of a given size,
// and how far it may stay from its pivot before something is in the way.
//
// The camera orbits a pivot above the beast. The framing puts the beast's
// middle about a fifth of the screen up from the bottom edge and keeps the
// whole of it (its box, seen from behind at the default pitch) inside a band
// of the lower third, whatever its size: a cub is seen from a few metres, a
// grown dragon from tens, and in both the ground round it shows. The
// look-ahead above it is the player's view of where to go.
#pragma once
#include <glm/glm.hpp>

namespace yishou::framing {

// Viewport heights (0 bottom, 1 top) the framing aims for at the default pitch.
inline constexpr float kCentreOnScreen = 0.22f;
inline constexpr float kLowestOnScreen = 0.08f, kHighestOnScreen = 0.33f;
inline constexpr float kWidestOnScreen = 0.34f;  // off the middle, either way
inline constexpr float kDefaultPitch = 18;       // degrees down, where the world camera starts
inline constexpr float kNearest = 3.5f;          // metres from the beast's middle, for the smallest beasts

struct Frame {
  float distance = 6;     // camera to pivot, metres
  float pivotHeight = 2;  // pivot above the beast's feet, metres
};

// `size` is the beast's extent in metres (width, height, length).
Frame ForBeast(glm::vec3 size, float fovDegrees = 60, float aspect = 16.f / 9.f, float pitchDegrees = kDefaultPitch);

// The player's "Distance" and "Hight" settings are kept as multipliers of the
// framing: the value a cub's camera had (6 m back, 2 m up) counts as 1, so
// the slider reads the same for every beast and a setting made as a cub
// still fits a dragon. Unset, odd or out of range values fall back or clamp.
float DistanceFactor(float storedDistance);
float HeightFactor(float storedHeight);

// Pull-in: the longest distance from `pivot` along the unit `toCamera`, up to
// `wanted`, at which a sphere of `radius` (the lens's near corners and a
// margin) touches nothing solid: terrain, rocks and trees, enemies and
// bosses alive or fallen, and the divine egg. The beast itself is never in
// the way (it is below the pivot and the camera looks down on it).
float ClearDistance(const glm::vec3& pivot, const glm::vec3& toCamera, float wanted, float radius);

}  // namespace yishou::framing
