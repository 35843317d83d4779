// Cameras (perspective, left-handed: +Z forward), the main camera by tag
// "MainCamera", projections between world, screen and viewport, frustum
// culling, and the camera effects the fight uses: shake, radial blur and a
// zoom kick. Screen points follow the usual game convention: pixels from the
// bottom left, z = distance in front of the camera; overlay points (for the
// 2D draw list) are pixels from the top left.
#pragma once
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/render/Mesh.h"

namespace yishou {

struct Ray {
  glm::vec3 origin{0};
  glm::vec3 direction{0, 0, 1};
  glm::vec3 GetPoint(float d) const { return origin + direction * d; }
};

enum class CameraClearFlags { Skybox, SolidColor };

class Camera : public Component {
 public:
  float fieldOfView = 60;   // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;
  glm::vec4 backgroundColor{0.19f, 0.3f, 0.47f, 1};
  CameraClearFlags clearFlags = CameraClearFlags::Skybox;
  int depth = 0;  // several cameras: the lowest depth tagged "MainCamera" wins

  // The enabled camera on an active object tagged "MainCamera" (lowest depth), or null.
  static Camera* main();

  float aspect() const;
  int pixelWidth() const;
  int pixelHeight() const;
  glm::mat4 worldToCameraMatrix() const;
  glm::mat4 projectionMatrix() const;
  glm::mat4 viewProjection() const { return projectionMatrix() * worldToCameraMatrix(); }

  glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
  glm::vec3 WorldToViewportPoint(const glm::vec3& world) const;
  glm::vec2 WorldToOverlayPoint(const glm::vec3& world) const;  // top-left origin
  glm::vec3 ScreenToWorldPoint(const glm::vec3& screen) const;
  glm::vec3 ViewportToWorldPoint(const glm::vec3& viewport) const;
  Ray ScreenPointToRay(const glm::vec2& screen) const;
  Ray ViewportPointToRay(const glm::vec2& viewport) const;

  // Sphere against the view frustum including the far clip plane.
  bool IsVisible(const glm::vec3& centre, float radius) const;
  bool IsVisible(const Bounds& worldBounds) const;

  // Enabled cameras on active objects list themselves, so main() looks at
  // the few cameras there are, never at every object.
  void OnEnable() override;
  void OnDisable() override;
  ~Camera() override;
};

// The six planes of a view-projection (normals inward), for culling many
// boxes against one view: each test is a handful of multiply-adds.
struct Frustum {
  glm::vec4 planes[6];
  static Frustum FromViewProjection(const glm::mat4& viewProjection);
  bool Intersects(const Bounds& worldBounds) const;
};

// Effects applied to the main camera at draw time only (the transform the game
// reads never moves). Times run on game time.
struct CameraEffects {
  // Shake for `duration` s, `speed` oscillations a second, offset up to `size` m.
  static void Shake(float duration, float speed, float size);
  // Radial blur around a viewport centre (0..1), rising and falling over `time` s.
  static void RadialBlur(glm::vec2 centre, float time, float size);
  // A field-of-view kick toward `centre`: narrows by `distance` (fraction) and eases back over `time` s.
  static void Zoom(glm::vec2 centre, float time, float distance);
  static void Update(float dt);
  static void Reset();

  // Current values, read by the back ends.
  static glm::vec3 ShakeOffset();
  static float BlurStrength();
  static glm::vec2 BlurCentre();
  static float FovScale();
  static float ZoomAmount();
  static glm::vec2 ZoomCentre();
};

}  // namespace yishou
