#include "game/player/CameraCtrl.h"

#include <cmath>
#include <limits>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "game/data/PlayerTable.h"
#include "game/data/PrefKeys.h"
#include "game/player/CameraFraming.h"
#include "game/player/PlayerCtrl.h"
#include "game/player/PlayerInputs.h"
#include "game/player/PlayerModelCtrl.h"

namespace yishou {

namespace {
Handle<CameraCtrl> instance_;

// Draws points in a cube until one lies inside the sphere, which keeps the spread even. About 52
// percent pass, so two draws are usually enough.
glm::vec3 InsideUnitSphere() {
  for (;;) {
    glm::vec3 p{Random::Range(-1.f, 1.f), Random::Range(-1.f, 1.f), Random::Range(-1.f, 1.f)};
    if (glm::dot(p, p) <= 1.f) return p;
  }
}
}  // namespace

// --- the rig ---

glm::vec3 VirtualCameraRig::CameraPosition() const {
  GameObject* t = FollowTarget.Get();
  if (!t) return transform().position();
  glm::quat rot = t->transform().rotation();
  // The shoulder turns with the target, and the camera backs off along the target's forward axis.
  // Unrotated at the origin, with offset (0, 2, 0) and distance 5, it stands at (0, 2, -5).
  glm::vec3 shoulder = t->transform().position() + rot * follow.ShoulderOffset;
  return shoulder - (rot * glm::vec3(0, 0, 1)) * follow.CameraDistance;
}

glm::vec3 VirtualCameraRig::AimPoint() const {
  GameObject* t = FollowTarget.Get();
  // Added along the world axes, unlike ShoulderOffset, so turning the target does not move the aim
  // point.
  return (t ? t->transform().position() : transform().position()) + composer.trackedObjectOffset;
}

void VirtualCameraRig::Apply() {
  Camera* cam = lens.Get();
  if (!cam) cam = GetComponent<Camera>();
  if (!cam) return;
  if (!FollowTarget) {
    cam->farClipPlane = farClipPlane;
    return;
  }
  const glm::vec3 aim = AimPoint();
  glm::vec3 back = CameraPosition() - aim;
  const float wanted = glm::length(back);
  back = wanted > 1e-5f ? back / wanted : glm::vec3(0, 0, -1);
  const float clear = avoidObstacles ? framing::ClearDistance(aim, back, wanted, clearance) : wanted;
  // In at once, so no frame is ever drawn from inside a body; out again
  // smoothly, so a body passing the line does not make the view jump.
  if (pulled_ < 0 || clear <= pulled_ || !avoidObstacles) pulled_ = clear;
  else if (easedFrame_ != Time::frameCount)
    pulled_ += (clear - pulled_) * (1 - std::exp(-releaseRate * Time::unscaledDeltaTime));
  easedFrame_ = Time::frameCount;
  // The view distance counts from the beast, not from a camera far behind a big one.
  cam->farClipPlane = farClipPlane + pulled_;
  Transform& ct = cam->transform();
  ct.SetPosition(aim + back * pulled_);
  ct.SetRotation(LookRotation(-back));
}

void VirtualCameraRig::LateUpdate() { Apply(); }

// --- the controller ---

CameraCtrl* CameraCtrl::Instance() { return instance_.Get(); }

AimComposer* CameraCtrl::Arm() const { return VirtualCamera ? &VirtualCamera->composer : nullptr; }
FollowBody* CameraCtrl::Follow() const { return VirtualCamera ? &VirtualCamera->follow : nullptr; }

void CameraCtrl::Awake() {
  instance_ = Handle<CameraCtrl>(this);
  if (!VirtualCamera) VirtualCamera = GetComponent<VirtualCameraRig>();
}

void CameraCtrl::OnDestroy() {
  if (instance_.Get() == this) instance_ = nullptr;
}

void CameraCtrl::Start() {
  CameraAdjust();
  SetFarClip(Read(keys::View));
}

void CameraCtrl::CameraAdjust() {
  pulledOut_ = false;
  Frame();
}

void CameraCtrl::GrowthPullOut() {
  pulledOut_ = true;
  Frame();
}

Bounds CameraCtrl::BeastBox() const {
  Bounds box{{-0.5f, 0, -0.5f}, {0.5f, 1, 0.5f}};
  glm::vec3 at(0);
  if (PlayerCtrl* p = PlayerCtrl::Instance())
    if (GameObject* m = p->PlayerModel.Get()) {
      if (auto* mc = m->GetComponent<PlayerModelCtrl>()) box = mc->bodyBounds;
      at = m->transform().localPosition();  // the whale floats, most stand a little back
    }
  glm::vec3 scale = PlayerTable::Instance().originalScale;
  for (int i = 0; i < 3; ++i)
    if (!(scale[i] > 0 && scale[i] < 1e3f)) scale[i] = 1;  // a fresh store holds 0
  return {box.min * scale + at, box.max * scale + at};
}

// The beast's box sets the pivot and the distance; the player's settings
// scale them (distance: the whole orbit, so the beast keeps its place on
// screen; height: the camera rises above the pivot and looks down more).
void CameraCtrl::Frame() {
  FollowBody* f = Follow();
  if (!f) return;
  const Bounds box = BeastBox();
  framedBox_ = box;
  // Off the body's middle along its length counts as that much longer (the
  // camera usually looks along it).
  glm::vec3 size = box.size();
  size.z += 2 * std::abs(box.center().z);
  const Camera* lens = VirtualCamera->lens.Get();
  const framing::Frame fr = framing::ForBeast(size, lens ? lens->fieldOfView : 60.f, lens ? lens->aspect() : 16.f / 9);
  const float far = framing::DistanceFactor(ReadDistance()) * (pulledOut_ ? 7.f / 6 : 1);
  const float high = framing::HeightFactor(ReadHight()) + (pulledOut_ ? 0.5f : 0);
  const float lift = (fr.pivotHeight - 0.5f * size.y) * far;
  f->CameraDistance = fr.distance * far;
  f->ShoulderOffset.y = (high - 1) * lift;
  if (AimComposer* a = Arm()) a->trackedObjectOffset.y = 0;  // the camera looks at the pivot itself
  if (GameObject* t = CameraTarget.Get()) t->transform().SetLocalPosition({0, box.min.y + 0.5f * size.y + lift, 0});
}

float CameraCtrl::ViewYaw() {
  if (CameraCtrl* c = Instance()) return c->_targetYaw;
  if (Camera* cam = Camera::main()) return cam->transform().eulerAngles().y;
  return 0;
}

// Callers pass the full distance: 100 at a share of 0.7 gives 70. A changed share counts from the
// next call.
void CameraCtrl::SetFarClip(float distance) {
  // The quality preset draws a share of the distance the game asks for.
  if (VirtualCamera) VirtualCamera->farClipPlane = distance * QualitySettings::viewDistanceShare;
}

void CameraCtrl::LateUpdate() {
  // A level's growth or a new beast: framed again (the rig eases out to it).
  const Bounds box = BeastBox();
  if (glm::any(glm::greaterThan(glm::abs(box.min - framedBox_.min) + glm::abs(box.max - framedBox_.max), glm::vec3(1e-4f))))
    Frame();
  if (dragEveryFrame) {
    if (PlayerInputs* in = _input.Get()) in->Refresh();
    CameraRotationDrag();
  }
  CameraRotation();
  if (VirtualCamera) VirtualCamera->Apply();
  // The world is heard from where the beast stands.
  if (GameObject* target = CameraTarget.Get()) AudioSystem::listener = target->transform().position();
}

void CameraCtrl::CameraRotationDrag() {
  PlayerInputs* in = _input.Get();
  if (!in) return;
  if (glm::dot(in->look, in->look) >= _threshold && !LockCameraPosition) {
    // Up looks up (the pitch turns the view down as it grows), unless the player inverted it.
    const float up = Read(keys::InvertLook) != 0 ? 1.f : -1.f;
    _targetYaw += in->look.x * 0.02f * rotSpeed;
    _targetPitch += up * in->look.y * 0.02f * rotSpeed;
  }
}

void CameraCtrl::CameraRotation() {
  // The limits span the whole float range, so the yaw is wrapped but not held back.
  _targetYaw = ClampAngle(_targetYaw, std::numeric_limits<float>::lowest(), std::numeric_limits<float>::max());
  _targetPitch = ClampAngle(_targetPitch, BottomClamp, TopClamp);
  if (GameObject* target = CameraTarget.Get())
    target->transform().SetRotation(Euler({_targetPitch + CameraAngleOverride, _targetYaw, 0}));
}

// Takes off at most one turn per call, so 365 becomes 5 but 800 becomes 440 before the limits
// apply.
float CameraCtrl::ClampAngle(float lfAngle, float lfMin, float lfMax) {
  if (lfAngle < -360.f) lfAngle += 360.f;
  if (lfAngle > 360.f) lfAngle -= 360.f;
  return std::clamp(lfAngle, lfMin, lfMax);
}

void CameraCtrl::HitPause(float duration) { StartCoroutine(HitPauseRoutine(duration)); }

Routine CameraCtrl::HitPauseRoutine(float duration) {
  Time::timeScale = 0;
  // Waits in real time because the time scale is 0. The duration counts sixtieths of a second, so
  // 1 is about 17 milliseconds.
  co_await WaitRealtime(duration / 60.f);
  Time::timeScale = 1;
}

void CameraCtrl::TakeShake(float duration, float strength) { StartCoroutine(ShakeRoutine(duration, strength)); }

Routine CameraCtrl::ShakeRoutine(float duration, float strength) {
  Handle<GameObject> target = CameraTarget;
  if (!target) co_return;
  // Each offset starts from this position, so the shake does not drift, and the target is put back
  // here at the end.
  const glm::vec3 origin = target->transform().position();
  float remaining = duration;
  while (remaining > 0) {
    GameObject* t = target.Get();
    if (!t) co_return;
    t->transform().SetPosition(origin + InsideUnitSphere() * strength);
    remaining -= Time::deltaTime;
    co_await NextFrame();
  }
  if (GameObject* t = target.Get()) t->transform().SetPosition(origin);
}

void CameraCtrl::CameraShake() {
  HitPause(1);
  TakeShake(0.25f, 0.25f);
}

void CameraCtrl::PlayCameraShake() { CameraShake(); }

}  // namespace yishou
