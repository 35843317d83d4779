// The follow camera: a rig (follow body with distance and shoulder offset,
// aim composer with a tracked-object offset, lens far clip) that keeps the
// engine camera behind and above a target carried by the player. Sets the
// rig's distances from the beast's size and the player's settings (the
// rule is in CameraFraming.h), orbits the target from the look input, and
// offers a hit-stop and a positional shake. The rig pulls in where
// something solid stands between the pivot and the camera.
#pragma once
#include <cstdint>

#include <glm/glm.hpp>
#include "engine/core/Bounds.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace yishou {

class Camera;
class PlayerInputs;

// Third-person follow body: where the camera sits relative to the target.
struct FollowBody {
  float CameraDistance = 6;
  glm::vec3 ShoulderOffset{0, 2, 0};  // y is the shoulder height
};
// Aim composer: the point looked at, above the target.
struct AimComposer {
  glm::vec3 trackedObjectOffset{0, 2, 0};
};
// The rig the controller drives; LateUpdate places the engine camera.
class VirtualCameraRig : public Component {
 public:
  Handle<GameObject> FollowTarget;
  Handle<Camera> lens;            // the engine camera it drives
  FollowBody follow;
  AimComposer composer;
  float farClipPlane = 80;        // view distance beyond the pivot
  // Pull-in: the camera stays this far clear of anything solid between the
  // aim point and where it would be (the lens's near corners and a margin).
  bool avoidObstacles = true;
  float clearance = 0.45f;
  float releaseRate = 3;          // 1/s: how fast it backs out again once clear
  // Where the camera is put for the target's current pose (before any pull-in).
  glm::vec3 CameraPosition() const;
  glm::vec3 AimPoint() const;
  // The distance from the aim point the camera has now (after any pull-in).
  float pulledDistance() const { return pulled_; }
  // Puts the lens where the rig says; every late update, and by the
  // controller right after it turned the target.
  void Apply();
  void LateUpdate() override;

 private:
  float pulled_ = -1;  // < 0: not placed yet
  int64_t easedFrame_ = -1;
};

class CameraCtrl : public Component {
 public:
  static CameraCtrl* Instance();

  Handle<GameObject> CameraTarget;
  float TopClamp = 70;
  float BottomClamp = -30;
  float CameraAngleOverride = 0;
  bool LockCameraPosition = false;
  float rotSpeed = 1;
  Handle<PlayerInputs> _input;
  Handle<VirtualCameraRig> VirtualCamera;
  // The rig's composer and follow body (null without a rig).
  AimComposer* Arm() const;
  FollowBody* Follow() const;
  float _targetYaw = 0, _targetPitch = 0;
  static constexpr float _threshold = 0.01f;
  // Turn the orbit from the look input every frame (the look area's drag
  // binding does it instead once the touch controls take over).
  bool dragEveryFrame = true;

  void CameraAdjust();
  // The growth's pull-out: further back and higher until the next CameraAdjust.
  void GrowthPullOut();
  // The beast's box in its body's space, metres: its model's box times the
  // class's scale, where the model stands under the body.
  Bounds BeastBox() const;
  void CameraRotationDrag();
  static float ClampAngle(float lfAngle, float lfMin, float lfMax);
  void HitPause(float duration);
  void TakeShake(float duration, float strength);
  void CameraShake();
  void PlayCameraShake();
  // Where the view looks, in degrees about the vertical: the orbit's own yaw,
  // which the stick's "up" follows. Read as a number rather than off the
  // lens, so where the camera stands (size, settings, a pull-in) never
  // changes a step the beast takes. The main camera's yaw without a controller.
  static float ViewYaw();
  // The lens's far clip (also written by the world events and settings).
  void SetFarClip(float distance);

  void Awake() override;
  void Start() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  Bounds framedBox_{glm::vec3(-1), glm::vec3(-1)};
  bool pulledOut_ = false;
  void CameraRotation();
  void Frame();
  Routine HitPauseRoutine(float duration);
  Routine ShakeRoutine(float duration, float strength);
};

}  // namespace yishou
