// The follow camera: orbit wrap and clamp, look threshold, distances, hit-stop.
#include <gtest/gtest.h>

#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Camera.h"
#include "game/data/PlayerTable.h"
#include "game/data/PrefKeys.h"
#include "game/player/CameraCtrl.h"
#include "game/player/CameraFraming.h"
#include "game/player/PlayerInputs.h"

namespace yishou::test {
namespace {

// One object carries the lens, the rig, the inputs and the controller; the target that the
// controller turns and the rig follows is a separate object. The beast's camera values go into
// PlayerTable before the controller is added, because it takes them over when it starts.
class CameraCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Runtime::Reset();
    Time::timeScale = 1;
    PlayerPrefs::Install(std::make_unique<MemoryPrefsStore>());
    PlayerTable::Instance().cameraDis = 9;
    PlayerTable::Instance().cameraHight = 3;
    PlayerTable::Instance().cameraOffset = 1.5f;
    target = GameObject::Create("CameraTarget");
    GameObject* rigGo = GameObject::Create("Rig");
    rigGo->tag = "MainCamera";
    auto* lens = rigGo->AddComponent<Camera>();
    rig = rigGo->AddComponent<VirtualCameraRig>();
    rig->FollowTarget = target;
    rig->lens = lens;
    input = rigGo->AddComponent<PlayerInputs>();
    // Keeps the engine's input away, so the look values a test writes stand until it changes them.
    input->followEngineInput = false;
    cam = rigGo->AddComponent<CameraCtrl>();
    cam->CameraTarget = target;
    cam->_input = input;
    Runtime::Tick(0.02);
  }
  void TearDown() override {
    Runtime::Reset();
    Time::timeScale = 1;
  }
  GameObject* target = nullptr;
  VirtualCameraRig* rig = nullptr;
  PlayerInputs* input = nullptr;
  CameraCtrl* cam = nullptr;
};

TEST_F(CameraCtrlTest, YawWrapsOneStepAFrameAndPitchClamps) {
  // One call takes off a single turn, so 725 gives 365 and needs a second frame to reach 5. -400
  // is below the lower limit even with one turn added, -40, and ends at -30.
  EXPECT_FLOAT_EQ(CameraCtrl::ClampAngle(725, -1e9f, 1e9f), 365);
  EXPECT_FLOAT_EQ(CameraCtrl::ClampAngle(-400, -30, 70), -30);
  cam->_targetYaw = 725;
  cam->_targetPitch = 80;
  Runtime::Tick(0.02);
  EXPECT_FLOAT_EQ(cam->_targetYaw, 365);
  EXPECT_FLOAT_EQ(cam->_targetPitch, 70);
  Runtime::Tick(0.02);
  EXPECT_FLOAT_EQ(cam->_targetYaw, 5);
  const glm::vec3 e = target->transform().eulerAngles();
  EXPECT_NEAR(e.x, 70, 1e-3);
  EXPECT_NEAR(e.y, 5, 1e-3);
}

TEST_F(CameraCtrlTest, SmallLookInputDoesNotTurn) {
  input->look = {0.0948f, 0};  // squared 0.00899
  Runtime::Tick(0.02);
  EXPECT_FLOAT_EQ(cam->_targetYaw, 0);
  input->look = {100, -50};
  Runtime::Tick(0.02);
  EXPECT_FLOAT_EQ(cam->_targetYaw, 2);
  EXPECT_FLOAT_EQ(cam->_targetPitch, 1) << "down on the look input looks down (the pitch grows)";
  Write(keys::InvertLook, 1);  // inverted: the other way
  Runtime::Tick(0.02);
  EXPECT_FLOAT_EQ(cam->_targetPitch, 0);
  Write(keys::InvertLook, 0);
  input->look = {-100, 0};
  Runtime::Tick(0.02);
  EXPECT_FLOAT_EQ(cam->_targetYaw, 2);
  input->look = {100, -50};
  cam->LockCameraPosition = true;
  Runtime::Tick(0.02);
  EXPECT_FLOAT_EQ(cam->_targetYaw, 2);
}

// Where a point of the world lands on the lens, 0..1 from the bottom left.
glm::vec3 OnScreen(const VirtualCameraRig& rig, glm::vec3 p) { return rig.lens->WorldToViewportPoint(p); }

// The framing, through the rig and the lens: for every size of beast its
// middle stands in the lower third, the whole box on screen with ground
// below it; looking up or down the orbit's range it stays in view.
TEST_F(CameraCtrlTest, EveryBeastStandsInTheLowerThirdWithGroundBelowIt) {
  struct Case {
    const char* what;
    glm::vec3 size;
  } cases[] = {
      {"a tiny cub", {0.3f, 0.25f, 0.4f}},       {"the crab cub", {1.6f, 0.9f, 1.5f}},
      {"a tall ape", {1.5f, 4.5f, 1.2f}},         {"a long serpent", {2, 1.5f, 14}},
      {"a winged 神兽 at full size", {14, 6.5f, 14}}, {"a boss-sized body", {9, 12, 20}},
  };
  rig->avoidObstacles = false;  // the lens goes where the framing says, every call
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const framing::Frame f = framing::ForBeast(c.size, rig->lens->fieldOfView, rig->lens->aspect());
    rig->follow.CameraDistance = f.distance;
    rig->follow.ShoulderOffset = glm::vec3(0);
    rig->composer.trackedObjectOffset = glm::vec3(0);
    for (float pitch : {framing::kDefaultPitch, -30.f, 70.f}) {
      SCOPED_TRACE(pitch);
      cam->LockCameraPosition = true;
      cam->CameraTarget = Handle<GameObject>();  // hold the target still: this case sets it
      target->transform().SetPosition({10, 20 + f.pivotHeight, 30});
      target->transform().SetRotation(Euler({pitch, 40, 0}));
      rig->Apply();
      const glm::vec3 feet{10, 20, 30};
      const glm::vec3 middle = OnScreen(*rig, feet + glm::vec3(0, c.size.y / 2, 0));
      EXPECT_GT(middle.z, 0) << "in front of the lens";
      if (pitch == framing::kDefaultPitch) {
        EXPECT_NEAR(middle.y, framing::kCentreOnScreen, 0.01f);
        EXPECT_NEAR(middle.x, 0.5f, 1e-3f);
        const glm::quat yaw = Euler({0, 40, 0});
        for (int i = 0; i < 8; ++i) {
          const glm::vec3 corner = 0.5f * c.size * glm::vec3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1);
          const glm::vec3 v = OnScreen(*rig, feet + glm::vec3(0, c.size.y / 2, 0) + yaw * corner);
          EXPECT_GE(v.y, framing::kLowestOnScreen - 0.005f) << "corner " << i << ": ground shows below the beast";
          EXPECT_LE(v.y, 1.f / 3) << "corner " << i << ": the beast keeps to the lower third";
          EXPECT_GT(v.x, 0.1f);
          EXPECT_LT(v.x, 0.9f);
        }
      } else {
        EXPECT_GT(middle.y, 0.03f);
        EXPECT_LT(middle.y, 0.5f);
      }
    }
  }
  // Bigger beasts are framed from further away, never closer.
  EXPECT_LT(framing::ForBeast({1, 1, 1}).distance, framing::ForBeast({3, 3, 3}).distance);
  EXPECT_GE(framing::ForBeast({0.01f, 0.01f, 0.01f}).distance, framing::kNearest * 0.8f);
}

// The controller frames its beast by the class's scale, and the player's
// settings scale the framing: twice the distance keeps the beast where it
// stands on screen, only smaller; a higher camera looks down on it more.
TEST_F(CameraCtrlTest, TheSettingsScaleTheBeastsFraming) {
  PlayerTable& t = PlayerTable::Instance();
  auto middleOnScreen = [&] {
    for (int i = 0; i < 200; ++i) Runtime::Tick(0.02);  // the rig eases out to a further framing
    const glm::vec3 feet = target->transform().parent() ? target->transform().parent()->position() : glm::vec3(0);
    return OnScreen(*rig, feet + glm::vec3(0, 0.5f * cam->BeastBox().size().y, 0));
  };
  cam->_targetPitch = framing::kDefaultPitch;
  t.originalScale = glm::vec3(1);
  cam->CameraAdjust();
  const float cub = cam->Follow()->CameraDistance;
  EXPECT_NEAR(middleOnScreen().y, framing::kCentreOnScreen, 0.01f);
  t.originalScale = glm::vec3(3.2f);
  Runtime::Tick(0.02);  // a growth in scale is framed again without being asked
  EXPECT_NEAR(cam->Follow()->CameraDistance, 3.2f * cub, 0.05f * cub);
  EXPECT_NEAR(middleOnScreen().y, framing::kCentreOnScreen, 0.01f);
  const float big = cam->Follow()->CameraDistance;

  PlayerPrefs::SetFloat(keys::Distance, 12);  // twice a cub's 6
  cam->CameraAdjust();
  EXPECT_NEAR(cam->Follow()->CameraDistance, 2 * big, 1e-3f);
  EXPECT_NEAR(middleOnScreen().y, framing::kCentreOnScreen, 0.01f);
  EXPECT_NEAR(rig->pulledDistance(), 2 * big, 0.02f * big);
  PlayerPrefs::SetFloat(keys::Hight, 6);
  cam->CameraAdjust();
  EXPECT_GT(cam->Follow()->ShoulderOffset.y, 0);
  EXPECT_GT(middleOnScreen().y, framing::kCentreOnScreen + 0.02f) << "seen from higher up, it stands higher on screen";
  // Odd stored values fall back to the beast's own framing.
  PlayerPrefs::SetFloat(keys::Distance, -4);
  PlayerPrefs::SetFloat(keys::Hight, 0);
  cam->CameraAdjust();
  EXPECT_NEAR(cam->Follow()->CameraDistance, big, 1e-3f);
  EXPECT_FLOAT_EQ(cam->Follow()->ShoulderOffset.y, 0);
}

// The camera never ends inside a body: something solid between the pivot
// and the camera pulls it in to just in front of it at once; once clear it
// eases back out over frames rather than jumping.
TEST_F(CameraCtrlTest, SomethingBetweenPullsTheCameraInFrontOfIt) {
  PhysicsSystem::Install();
  cam->LockCameraPosition = true;
  cam->_targetYaw = 0;
  cam->_targetPitch = 0;  // the camera straight behind the pivot, along -z
  target->transform().SetPosition({0, 5, 0});
  rig->follow.CameraDistance = 10;
  rig->follow.ShoulderOffset = glm::vec3(0);
  cam->CameraTarget = Handle<GameObject>();  // the settings below hold
  target->transform().SetRotation(Euler({0, 0, 0}));
  struct Case {
    const char* what;
    const char* layer;
    bool trigger;
    bool pulls;
  } cases[] = {
      {"a rock", "Default", false, true},
      {"an enemy's body", "Enemy", false, true},
      {"a fallen body", "EnemyDie", false, true},
      {"the divine egg (its collider is a trigger)", "Egg", true, true},
      {"an enemy's eat zone (a trigger)", "Enemy", true, false},
      {"the beast itself", "Player", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameObject* block = GameObject::Create("Block");
    block->layer = LayerMask::NameToLayer(c.layer);
    block->transform().SetPosition({0, 5, -6});
    auto* box = block->AddComponent<BoxCollider>();
    box->size = glm::vec3(2);
    box->isTrigger = c.trigger;
    Physics::SyncTransforms();
    Runtime::Tick(0.02);
    const glm::vec3 at = rig->lens->transform().position();
    if (c.pulls) {
      EXPECT_GT(at.z, -5 + 0.2f) << "in front of the near face, clear of it";
      EXPECT_LT(at.z, -4) << "no nearer than it needs";
    } else {
      EXPECT_NEAR(at.z, -10, 0.05f);
    }
    Destroy(block);
    Runtime::Tick(0.02);
    Physics::SyncTransforms();
    Runtime::Tick(0.02);
    if (c.pulls) {
      const float z = rig->lens->transform().position().z;
      EXPECT_LT(z, at.z - 0.05f) << "backs out";
      EXPECT_GT(z, -9) << "gradually";
    }
    for (int i = 0; i < 150; ++i) Runtime::Tick(0.02);
    EXPECT_NEAR(rig->lens->transform().position().z, -10, 0.05f) << "and all the way once clear";
  }
}

TEST_F(CameraCtrlTest, HitPauseStopsTimeForDurationFramesAtSixty) {
  // Six frames at sixty a second are 0.1 s, counted in real time as game time stands still. Four
  // ticks make 0.08 s and six make 0.12 s, one on each side.
  cam->HitPause(6);
  EXPECT_FLOAT_EQ(Time::timeScale, 0);
  for (int i = 0; i < 4; ++i) Runtime::Tick(0.02);  // 0.08 s real
  EXPECT_FLOAT_EQ(Time::timeScale, 0);
  for (int i = 0; i < 2; ++i) Runtime::Tick(0.02);
  EXPECT_FLOAT_EQ(Time::timeScale, 1);
}

TEST_F(CameraCtrlTest, ShakeReturnsTargetToItsPlace) {
  target->transform().SetPosition({1, 2, 3});
  // The target moves by at most 0.5, the second argument. After 0.22 s in all it must be back
  // exactly, as the last comparison has no tolerance.
  cam->TakeShake(0.1f, 0.5f);
  Runtime::Tick(0.02);
  const glm::vec3 p = target->transform().position();
  EXPECT_LE(glm::distance(p, glm::vec3(1, 2, 3)), 0.5f + 1e-4f);
  for (int i = 0; i < 10; ++i) Runtime::Tick(0.02);
  EXPECT_EQ(target->transform().position(), glm::vec3(1, 2, 3));
}

}  // namespace
}  // namespace yishou::test
