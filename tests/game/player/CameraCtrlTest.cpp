// The follow camera: orbit wrap and clamp, look threshold, distances, hit-stop.
#include <gtest/gtest.h>

#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Camera.h"
#include "game/data/PlayerTable.h"
#include "game/data/PrefKeys.h"
#include "game/player/CameraCtrl.h"
#include "game/player/PlayerInputs.h"

namespace yishou::test {
namespace {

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

TEST_F(CameraCtrlTest, SavedDistanceWinsOverTheBeast) {
  EXPECT_FLOAT_EQ(cam->Follow()->CameraDistance, 9);
  EXPECT_FLOAT_EQ(cam->Follow()->ShoulderOffset.y, 3);
  EXPECT_FLOAT_EQ(cam->Arm()->trackedObjectOffset.y, 1.5f);
  EXPECT_FLOAT_EQ(rig->farClipPlane, 80);
  PlayerPrefs::SetFloat(keys::Distance, 5);
  PlayerTable::Instance().cameraDis = 12;
  PlayerTable::Instance().cameraOffset = 2.5f;
  cam->CameraAdjust();
  EXPECT_FLOAT_EQ(cam->Follow()->CameraDistance, 5);
  EXPECT_FLOAT_EQ(cam->Arm()->trackedObjectOffset.y, 2.5f) << "the aim always follows the beast";
  Runtime::Tick(0.02);
  EXPECT_NEAR(glm::distance(rig->transform().position(), target->transform().position() + glm::vec3(0, 3, 0)), 5,
              1e-3);
}

TEST_F(CameraCtrlTest, HitPauseStopsTimeForDurationFramesAtSixty) {
  cam->HitPause(6);
  EXPECT_FLOAT_EQ(Time::timeScale, 0);
  for (int i = 0; i < 4; ++i) Runtime::Tick(0.02);  // 0.08 s real
  EXPECT_FLOAT_EQ(Time::timeScale, 0);
  for (int i = 0; i < 2; ++i) Runtime::Tick(0.02);
  EXPECT_FLOAT_EQ(Time::timeScale, 1);
}

TEST_F(CameraCtrlTest, ShakeReturnsTargetToItsPlace) {
  target->transform().SetPosition({1, 2, 3});
  cam->TakeShake(0.1f, 0.5f);
  Runtime::Tick(0.02);
  const glm::vec3 p = target->transform().position();
  EXPECT_LE(glm::distance(p, glm::vec3(1, 2, 3)), 0.5f + 1e-4f);
  for (int i = 0; i < 10; ++i) Runtime::Tick(0.02);
  EXPECT_EQ(target->transform().position(), glm::vec3(1, 2, 3));
}

}  // namespace
}  // namespace yishou::test
