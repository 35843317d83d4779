// Cameras: projections round trip, the view axis hits the screen centre,
// culling by the far clip and the frustum, the main camera, camera effects.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"

using namespace yishou;

namespace {
// Checks a tilted camera's mapping between world, viewport and screen points, its sphere culling
// and the choice of the main camera. Each fixture test starts from a reset runtime and screen,
// with one tagged camera at (3, 4, -10) and the far clip at 80, and the expected numbers rest on
// that pose and a screen centre of (640, 360). The effects test stands outside the fixture, so it
// resets the shared CameraEffects state itself and steps its clock by hand.
class CameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Runtime::Reset();
    Screen::Reset();
    CameraEffects::Reset();
    GameObject* g = GameObject::Create("Main Camera");
    g->tag = "MainCamera";
    cam = g->AddComponent<Camera>();
    cam->farClipPlane = 80;
    g->transform().SetPosition({3, 4, -10});
    // Pitch and yaw together keep forward, right and up off the world axes, so a projection that
    // ignored the rotation could not pass.
    g->transform().SetRotation(Euler({20, 35, 0}));
  }
  void TearDown() override { Runtime::Reset(); }
  Camera* cam = nullptr;
};

void ExpectNear(glm::vec3 a, glm::vec3 b, float eps = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}
}  // namespace

TEST_F(CameraTest, PointOnTheViewAxisProjectsToTheScreenCentre) {
  // The last distance stays just inside the far clip of 80.
  for (float d : {0.5f, 7.f, 79.f}) {
    glm::vec3 p = cam->transform().position() + cam->transform().forward() * d;
    glm::vec3 s = cam->WorldToScreenPoint(p);
    EXPECT_NEAR(s.x, 640, 1e-2);
    EXPECT_NEAR(s.y, 360, 1e-2);
    // The z of a screen point is the distance along the view axis in world units, not a 0 to 1
    // depth.
    EXPECT_NEAR(s.z, d, 1e-3);
  }
}

TEST_F(CameraTest, ScreenAndWorldRoundTrip) {
  const glm::vec3 points[] = {{0, 0, 0}, {5, 1, 12}, {-8, 3, 30}, {2, 0.5f, 60}};
  for (glm::vec3 p : points) {
    glm::vec3 s = cam->WorldToScreenPoint(p);
    // The tolerance grows with depth, because a tiny screen error spreads over more world space
    // further out: at depth 9 it is 0.02.
    ExpectNear(cam->ScreenToWorldPoint(s), p, 2e-3f * (1 + s.z));
    glm::vec3 v = cam->WorldToViewportPoint(p);
    ExpectNear(cam->ViewportToWorldPoint(v), p, 2e-3f * (1 + v.z));
  }
  // Right of the axis is right on screen; above is up (origin at the bottom left).
  glm::vec3 c = cam->transform().position() + cam->transform().forward() * 10.f;
  EXPECT_GT(cam->WorldToScreenPoint(c + cam->transform().right()).x, 640);
  EXPECT_GT(cam->WorldToScreenPoint(c + cam->transform().up()).y, 360);
  // Overlay points count y downwards from the top, so the point that was above 360 on screen is
  // below 360 here.
  EXPECT_LT(cam->WorldToOverlayPoint(c + cam->transform().up()).y, 360);
}

TEST_F(CameraTest, RaysThroughScreenPointsHitWhatProjectsThere) {
  Ray centre = cam->ScreenPointToRay({640, 360});
  ExpectNear(centre.direction, cam->transform().forward());
  glm::vec3 target{4, 1, 20};
  // Cutting the point to a vec2 drops its depth, so the ray has to find the target from the pixel
  // alone.
  Ray r = cam->ScreenPointToRay(glm::vec2(cam->WorldToScreenPoint(target)));
  glm::vec3 toTarget = glm::normalize(target - r.origin);
  ExpectNear(r.direction, toTarget, 1e-3f);
}

TEST_F(CameraTest, CullsBeyondTheFarClipBehindAndOutside) {
  glm::vec3 eye = cam->transform().position(), fwd = cam->transform().forward();
  EXPECT_TRUE(cam->IsVisible(eye + fwd * 79.f, 0.5f));
  // The sphere counts, not its centre: 81 - 0.5 = 80.5 is past the clip, while radius 2 below
  // reaches back to 79.
  EXPECT_FALSE(cam->IsVisible(eye + fwd * 81.f, 0.5f));
  EXPECT_TRUE(cam->IsVisible(eye + fwd * 81.f, 2.f));  // reaches back inside
  EXPECT_FALSE(cam->IsVisible(eye - fwd * 5.f, 1.f));
  EXPECT_FALSE(cam->IsVisible(eye + fwd * 10.f + cam->transform().right() * 40.f, 1.f));
  EXPECT_FALSE(cam->IsVisible(eye + fwd * 10.f + cam->transform().up() * 20.f, 1.f));
  cam->farClipPlane = 1000;  // the dragon fly-over raises it
  EXPECT_TRUE(cam->IsVisible(eye + fwd * 500.f, 1.f));
}

TEST_F(CameraTest, MainIsTheEnabledTaggedCameraWithTheLowestDepth) {
  EXPECT_EQ(Camera::main(), cam);
  GameObject* other = GameObject::Create("Other");
  auto* second = other->AddComponent<Camera>();
  second->depth = -5;
  EXPECT_EQ(Camera::main(), cam);  // untagged
  other->tag = "MainCamera";
  EXPECT_EQ(Camera::main(), second);
  // Disabling the component and deactivating its object must each take a camera out of the choice;
  // with both gone the result is null.
  second->SetEnabled(false);
  EXPECT_EQ(Camera::main(), cam);
  cam->gameObject()->SetActive(false);
  EXPECT_EQ(Camera::main(), nullptr);
}

TEST(CameraEffectsTest, EffectsRiseAndEndOnTime) {
  CameraEffects::Reset();
  CameraEffects::Shake(0.2f, 15, 0.5f);
  CameraEffects::RadialBlur({0.52f, 0.48f}, 2, 0.25f);
  CameraEffects::Zoom({0.51f, 0.5f}, 2, 0.5f);
  CameraEffects::Update(0.05f);
  EXPECT_GT(glm::length(CameraEffects::ShakeOffset()), 0.f);
  // Each axis may swing by up to 0.5, so the longest offset is the cube's diagonal, about 0.87.
  EXPECT_LE(glm::length(CameraEffects::ShakeOffset()), 0.5f * std::sqrt(3.f));
  CameraEffects::Update(0.95f);  // 1 s: the blur and zoom peak
  EXPECT_EQ(CameraEffects::ShakeOffset(), glm::vec3(0));
  EXPECT_NEAR(CameraEffects::BlurStrength(), 0.25f, 1e-4);
  EXPECT_EQ(CameraEffects::BlurCentre(), glm::vec2(0.52f, 0.48f));
  EXPECT_LT(CameraEffects::FovScale(), 1.f);
  // The clock now stands at 2.01 s, just past the 2 s effects, and both must be back at their
  // exact resting values.
  CameraEffects::Update(1.01f);
  EXPECT_EQ(CameraEffects::BlurStrength(), 0.f);
  EXPECT_EQ(CameraEffects::FovScale(), 1.f);
}
