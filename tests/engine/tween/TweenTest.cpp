// Tweens driven through the real frame loop: eases, delay and completion
// boundaries, loops, callback order, targets that die, unscaled time, paths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/tween/Tween.h"

using namespace yishou;

namespace {

// Steps the runtime by hand with chosen frame lengths and compares what the tweens wrote, and
// which callbacks they fired, with values worked out from elapsed time. A test creates its tweens,
// ticks, then reads locals that the setters and callbacks captured by reference. Those locals die
// with the test body, so nothing may tick a leftover tween after it. SetUp resets the runtime
// before installing the tween system, and TearDown resets it again.
class TweenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Runtime::Reset();
    TweenSystem::Install();
  }
  // Runtime::Tick clamps a frame to 0.25 s: longer steps go in quarters.
  void TearDown() override { Runtime::Reset(); }
  // Steps of 0.25 are exact in binary, so four of them make exactly 1 s and checks can sit right
  // on an end point; steps of 0.1 or 0.01 need some margin.
  static void Frames(int n, double dt) { for (int i = 0; i < n; ++i) Runtime::Tick(dt); }
};

// Has no behaviour of its own; it lets a tween be tied to a component instead of a GameObject.
struct Probe : Component {};

}  // namespace

TEST_F(TweenTest, EasesAtStartMiddleEnd) {
  struct Case { Ease ease; float mid; };
  // The middle values are the curves at t = 0.5: OutCubic gives 1 - 0.5^3 = 0.875, and OutBounce
  // is in its second arc, 7.5625 * (0.5 - 1.5/2.75)^2 + 0.75 = 0.765625.
  const Case cases[] = {{Ease::Linear, 0.5f},    {Ease::InQuad, 0.25f},    {Ease::OutQuad, 0.75f},
                        {Ease::InOutQuad, 0.5f}, {Ease::OutCubic, 0.875f}, {Ease::OutBounce, 0.765625f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.ease));
    EXPECT_FLOAT_EQ(Evaluate(c.ease, 0), 0);
    EXPECT_FLOAT_EQ(Evaluate(c.ease, 1), 1);
    float v = -1;
    // The setter refers to this pass's v, so the four quarter frames must finish the 1 s tween
    // before the loop body ends.
    Tween::To([] { return 0.0f; }, [&](float x) { v = x; }, 10, 1).SetEase(c.ease);
    Frames(2, 0.25);
    EXPECT_NEAR(v, 10 * c.mid, 1e-4);
    Frames(2, 0.25);
    EXPECT_FLOAT_EQ(v, 10);
  }
}

TEST_F(TweenTest, DefaultEaseIsOutQuad) {
  glm::vec3 v(0);
  Tween::To([&] { return v; }, [&](glm::vec3 x) { v = x; }, glm::vec3(4, 0, 0), 1);
  // Half-way through, OutQuad is at 1 - 0.5^2 = 0.75, and 0.75 * 4 = 3; a linear ease would give
  // 2.
  Frames(2, 0.25);
  EXPECT_NEAR(v.x, 3, 1e-5);
}

TEST_F(TweenTest, DelayAndEndBoundaries) {
  float v = 0;
  bool started = false, completed = false;
  Tween::To([&] { return v; }, [&](float x) { v = x; }, 1, 0.2f)
      .SetDelay(0.5f)
      .OnStart([&] { started = true; })
      .OnComplete([&] { completed = true; });
  // 0.49 s is just short of the delay and the next two frames reach 0.51 s. The end at 0.5 + 0.2 =
  // 0.7 s is straddled in the same way, because sums of 0.01 may miss the exact boundary.
  Frames(49, 0.01);
  EXPECT_FALSE(started);
  EXPECT_EQ(v, 0);
  Frames(2, 0.01);
  EXPECT_TRUE(started);
  EXPECT_GT(v, 0);
  Frames(18, 0.01);  // 0.69 s
  EXPECT_FALSE(completed);
  EXPECT_LT(v, 1);
  Frames(2, 0.01);  // 0.71 s
  EXPECT_TRUE(completed);
  EXPECT_EQ(v, 1);
}

TEST_F(TweenTest, StartValueIsReadWhenTheDelayEnds) {
  float v = 0;
  Tween::To([&] { return v; }, [&](float x) { v = x; }, 10, 1).SetDelay(0.5f).SetEase(Ease::Linear);
  Runtime::Tick(0.25);
  v = 6;  // changed during the delay: the tween goes from here
  // The delay is used up here, so the start value is 6. Half a second later the tween is at 6 +
  // (10 - 6) * 0.5 = 8; a start read at creation would give 5.
  Runtime::Tick(0.25);
  Frames(2, 0.25);
  EXPECT_NEAR(v, 8, 1e-4);
}

TEST_F(TweenTest, LoopsRestartAndYoyo) {
  // at1_5 is the value 1.5 s in, half-way through the second loop; end is the value left after the
  // last loop. Yoyo finishes at 0 after an even number of loops and at 10 after an odd one.
  struct Case { LoopType type; int loops; float at1_5; float end; };
  const Case cases[] = {{LoopType::Restart, 2, 5, 10}, {LoopType::Yoyo, 2, 5, 0}, {LoopType::Yoyo, 3, 5, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.loops);
    float v = -1;
    int steps = 0, completes = 0;
    Tween::FromTo([&](float x) { v = x; }, 0.0f, 10.0f, 1)
        .SetEase(Ease::Linear)
        .SetLoops(c.loops, c.type)
        .OnStepComplete([&] { ++steps; })
        .OnComplete([&] { ++completes; });
    Frames(6, 0.25);
    EXPECT_NEAR(v, c.at1_5, 1e-4);
    EXPECT_EQ(steps, 1);
    // Runs past the end on purpose: two loops need 8 frames and get 14, so a step or completion
    // counted twice would show.
    Frames(4 * c.loops, 0.25);
    EXPECT_FLOAT_EQ(v, c.end);
    EXPECT_EQ(steps, c.loops);
    EXPECT_EQ(completes, 1);
  }
}

TEST_F(TweenTest, YoyoReversesTheEase) {
  float v = 0;
  Tween::FromTo([&](float x) { v = x; }, 0.0f, 1.0f, 1).SetEase(Ease::OutQuad).SetLoops(2, LoopType::Yoyo);
  // OutQuad is at 0.75 half-way out and passes the same point on the return. Easing afresh from 1
  // down to 0 would give 0.25 here.
  Frames(6, 0.25);  // half-way back: same place as half-way out
  EXPECT_NEAR(v, 0.75f, 1e-5);
}

TEST_F(TweenTest, InfiniteLoopsNeverComplete) {
  int completes = 0, steps = 0;
  auto t = Tween::FromTo([](float) {}, 0.0f, 1.0f, 0.1f).SetLoops(-1).OnStepComplete([&] { ++steps; }).OnComplete([&] { ++completes; });
  // 100 frames of 0.05 s make 5 s, or 50 loops of 0.1 s; the tolerance of 1 allows for rounding at
  // a loop's edge.
  Frames(100, 0.05);
  EXPECT_TRUE(t.IsActive());
  EXPECT_EQ(completes, 0);
  EXPECT_NEAR(steps, 50, 1);
}

TEST_F(TweenTest, CallbackOrderAndCounts) {
  std::vector<std::string> journal;
  Tween::FromTo([](float) {}, 0.0f, 1.0f, 0.3f)
      .SetLoops(2)
      .OnStart([&] { journal.push_back("start"); })
      .OnUpdate([&] { journal.push_back("update"); })
      .OnComplete([&] { journal.push_back("complete"); });
  Frames(10, 0.1);  // done after 6 frames; later frames do nothing
  // Two loops of 0.3 s take six frames of 0.1 s. Start fires once, not once per loop, and the last
  // frame still sends its update before complete.
  std::vector<std::string> want = {"start", "update", "update", "update", "update", "update", "update", "complete"};
  EXPECT_EQ(journal, want);
}

TEST_F(TweenTest, SameFrameCompletionsFollowCreationOrderAndNewTweensWaitAFrame) {
  std::vector<std::string> journal;
  float late = 0;
  Tween::FromTo([](float) {}, 0.0f, 1.0f, 0.2f).OnComplete([&] {
    journal.push_back("a");
    // Made inside a callback: does not advance in this frame's pass.
    Tween::FromTo([&](float x) { late = x; }, 0.0f, 1.0f, 0.1f).SetEase(Ease::Linear);
  });
  Tween::FromTo([](float) {}, 0.0f, 1.0f, 0.1f).SetDelay(0.1f).OnComplete([&] { journal.push_back("b"); });
  Tween::FromTo([](float) {}, 0.0f, 1.0f, 0.05f).SetDelay(0.15f).OnComplete([&] { journal.push_back("c"); });
  // One tick ends the three tweens together, at 0.2, 0.1 + 0.1 and 0.15 + 0.05 s, so just their
  // creation order can decide the callback order.
  Runtime::Tick(0.2);
  EXPECT_EQ(journal, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(late, 0);
  Runtime::Tick(0.05);
  EXPECT_NEAR(late, 0.5f, 1e-5);
}

TEST_F(TweenTest, KilledSilentlyWithItsTarget) {
  auto* go = GameObject::Create("mover");
  auto* probe = go->AddComponent<Probe>();
  int updates = 0, completes = 0;
  DOMove(go->transform(), glm::vec3(10, 0, 0), 1).OnUpdate([&] { ++updates; }).OnComplete([&] { ++completes; });
  Tween::FromTo([](float) {}, 0.0f, 1.0f, 1).SetTarget(probe).OnUpdate([&] { ++updates; }).OnComplete([&] { ++completes; });
  Frames(3, 0.1);
  // Two tweens times three frames. Destroying the object then ends both, the one on its transform
  // and the one on its component, without a completion.
  EXPECT_EQ(updates, 6);
  Destroy(go);
  Frames(20, 0.1);
  EXPECT_EQ(updates, 6);
  EXPECT_EQ(completes, 0);
  EXPECT_EQ(Tweens::ActiveCount(), 0u);
}

TEST_F(TweenTest, TargetDestroyedInsideItsOwnCallback) {
  auto* go = GameObject::Create("panel");
  int updates = 0, completes = 0;
  // The target is destroyed while its own tween is still in the middle of an update. The remaining
  // frames would cover the full 1 s, so a surviving tween would raise both counts.
  DOScale(go->transform(), 2.0f, 1).OnUpdate([&, h = Handle<GameObject>(go)] {
    ++updates;
    if (updates == 2) Destroy(h.Get());
  }).OnComplete([&] { ++completes; });
  Frames(20, 0.1);
  EXPECT_EQ(updates, 2);
  EXPECT_EQ(completes, 0);
}

TEST_F(TweenTest, KillCompleteKillTargetAndKillAll) {
  auto* a = GameObject::Create("a");
  auto* b = GameObject::Create("b");
  float va = 0, vb = 0;
  int completes = 0;
  auto ta = Tween::FromTo([&](float x) { va = x; }, 0.0f, 5.0f, 1).SetTarget(a).OnComplete([&] { ++completes; });
  Tween::FromTo([&](float x) { vb = x; }, 0.0f, 5.0f, 1).SetTarget(b).OnComplete([&] { ++completes; });
  Runtime::Tick(0.1);
  EXPECT_EQ(Tweens::Kill(a), 1);
  EXPECT_FALSE(ta.IsActive());
  EXPECT_TRUE(Tweens::IsTweening(Handle<Object>(b)));
  const float vaAtKill = va;
  Runtime::Tick(0.1);
  EXPECT_EQ(va, vaAtKill);
  // Passing true jumps to the end value and fires OnComplete. The count is 1 because the tween on
  // a is already gone.
  EXPECT_EQ(Tweens::KillAll(true), 1);
  EXPECT_EQ(vb, 5);
  EXPECT_EQ(completes, 1);

  float vc = 0;
  auto tc = Tween::FromTo([&](float x) { vc = x; }, 0.0f, 3.0f, 1).OnComplete([&] { ++completes; });
  tc.Kill();
  tc.Kill(true);  // already gone: no-op
  EXPECT_EQ(vc, 0);
  EXPECT_EQ(completes, 1);
}

TEST_F(TweenTest, UnscaledRunsWhileTimeIsStopped) {
  Time::timeScale = 0;
  float scaled = 0, unscaled = 0;
  Tween::FromTo([&](float x) { scaled = x; }, 0.0f, 1.0f, 0.5f);
  // SetUpdate(true) puts the delay on unscaled time too: 0.2 + 0.5 = 0.7 s fits in the 1 s of
  // frames, though scaled time stands still.
  Tween::FromTo([&](float x) { unscaled = x; }, 0.0f, 1.0f, 0.5f).SetUpdate(true).SetDelay(0.2f);
  Frames(10, 0.1);
  EXPECT_EQ(unscaled, 1);
  EXPECT_EQ(scaled, 0);
}

TEST_F(TweenTest, PauseHoldsTheValue) {
  float v = 0;
  auto t = Tween::FromTo([&](float x) { v = x; }, 0.0f, 1.0f, 1).SetEase(Ease::Linear);
  Runtime::Tick(0.25);
  t.Pause();
  // The pause lasts 1.25 s, longer than the 0.75 s left, so a tween that caught up afterwards
  // would jump to 1 instead of 0.5.
  Frames(5, 0.25);
  EXPECT_NEAR(v, 0.25f, 1e-5);
  t.Play();
  Runtime::Tick(0.25);
  EXPECT_NEAR(v, 0.5f, 1e-5);
}

TEST_F(TweenTest, TransformHelpers) {
  auto* parent = GameObject::Create("p");
  parent->transform().SetPosition({0, 10, 0});
  auto* go = GameObject::Create("c", parent);
  DOLocalMoveY(go->transform(), 1, 0.5f);
  DOScale(go->transform(), 3.0f, 0.5f);
  DOLocalRotate(go->transform(), {0, 90, 0}, 0.5f);
  Frames(5, 0.1);
  const Transform& t = go->transform();
  // position() is in world space: the parent's 10 plus the local 1. The turn of 90 degrees about y
  // takes forward from +z to +x.
  EXPECT_NEAR(t.position().y, 11, 1e-5);
  EXPECT_NEAR(t.localScale().z, 3, 1e-5);
  EXPECT_NEAR(glm::dot(t.forward(), glm::vec3(1, 0, 0)), 1, 1e-4);
}

TEST_F(TweenTest, PathsMoveAtConstantSpeedThroughEveryPoint) {
  auto* go = GameObject::Create("dragon");
  // The path starts at the object's own place, the origin, so it is 10 + 30 = 40 m in 4 s. At 10
  // m/s the corner comes after 1 s; equal time per segment would put it at 2 s.
  DOPath(go->transform(), {{10, 0, 0}, {10, 0, 30}}, 4, {PathType::Linear, 10, true}).SetEase(Ease::Linear);
  Frames(4, 0.25);  // a quarter of 40 m
  EXPECT_NEAR(glm::distance(go->transform().position(), glm::vec3(10, 0, 0)), 0, 1e-3);
  Frames(4, 0.25);
  EXPECT_NEAR(go->transform().position().z, 10, 1e-3);
  EXPECT_NEAR(glm::dot(go->transform().forward(), glm::vec3(0, 0, 1)), 1, 1e-4);

  auto* curve = GameObject::Create("curve");
  DOPath(curve->transform(), {{5, 0, 5}, {10, 0, 0}}, 1, {PathType::CatmullRom, 10, false});
  Frames(2, 0.25);
  EXPECT_GT(curve->transform().position().z, 2);  // bends through the middle point
  Frames(2, 0.25);
  EXPECT_NEAR(glm::distance(curve->transform().position(), glm::vec3(10, 0, 0)), 0, 1e-4);
}

TEST_F(TweenTest, InstallTwiceKeepsOneHookAndDropsOldTweens) {
  Tween::FromTo([](float) {}, 0.0f, 1.0f, 1);
  TweenSystem::Install();
  EXPECT_EQ(Tweens::ActiveCount(), 0u);
  float v = 0;
  Tween::FromTo([&](float x) { v = x; }, 0.0f, 1.0f, 1).SetEase(Ease::Linear);
  // Two hooks would advance the tween twice in this tick and give 0.5.
  Runtime::Tick(0.25);
  EXPECT_NEAR(v, 0.25f, 1e-5);
}
