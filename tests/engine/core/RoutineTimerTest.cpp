// Routines stopped by deactivation and destroy; timers in game and unscaled
// time; boundary pairs around every wait.
#include <gtest/gtest.h>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/routine/Timers.h"

using namespace yishou;

namespace {
// Ticks the runtime by hand in small steps, so waits and timers depend on simulated time and can
// be probed just before and just after they are due. Run supplies the ticks, and a counter in the
// routine or callback shows how far it has got. The runtime is reset on both sides of each test.
class RoutineTest : public ::testing::Test {
 protected:
  void SetUp() override { Runtime::Reset(); }
  void TearDown() override { Runtime::Reset(); }
  static void Run(double seconds, double dt = 0.01) {
    // Adding dt repeatedly gathers rounding error; the slack stops a sum that lands just under the
    // target from causing an extra tick.
    for (double t = 0; t < seconds - 1e-9; t += dt) Runtime::Tick(dt);
  }
};

struct Stepper : Component {
  int steps = 0;
  Routine Body() {
    steps = 1;
    co_await Wait(0.5);
    steps = 2;
    co_await NextFrame();
    steps = 3;
    // Body stays suspended until Inner ends, so steps holds 3 during the inner wait, then passes
    // through 4 to 5.
    co_await Inner();
    steps = 5;
  }
  Routine Inner() {
    co_await Wait(0.1);
    steps = 4;
  }
};
}  // namespace

TEST_F(RoutineTest, WaitsResumeAtTheirTimes) {
  auto* s = GameObject::Create("s")->AddComponent<Stepper>();
  s->StartCoroutine(s->Body());
  EXPECT_EQ(s->steps, 1);  // runs to its first wait inside the call
  Run(0.49);
  EXPECT_EQ(s->steps, 1);
  // Total time goes from 0.49 to 0.51 s, across the 0.5 s wait.
  Run(0.02);
  EXPECT_EQ(s->steps, 2);
  Runtime::Tick(0.01);
  EXPECT_EQ(s->steps, 3);
  Run(0.09);
  EXPECT_EQ(s->steps, 3);
  Run(0.02);
  EXPECT_EQ(s->steps, 5);
  EXPECT_EQ(Routines::Count(), 0u);
}

TEST_F(RoutineTest, DeactivationAndDestroyStopRoutines) {
  auto* g = GameObject::Create("g");
  auto* s = g->AddComponent<Stepper>();
  s->StartCoroutine(s->Body());
  g->SetActive(false);
  EXPECT_EQ(Routines::Count(), 0u);
  Run(1);
  EXPECT_EQ(s->steps, 1);
  g->SetActive(true);
  EXPECT_EQ(s->StartCoroutine(s->Body()) != 0, true);
  Destroy(g);
  Runtime::Tick(0.01);
  EXPECT_EQ(Routines::Count(), 0u);
  Run(1);  // the freed component is never resumed (ASan would catch it)
}

TEST_F(RoutineTest, InactiveObjectCannotStartRoutine) {
  auto* g = GameObject::Create("g");
  auto* s = g->AddComponent<Stepper>();
  g->SetActive(false);
  EXPECT_EQ(s->StartCoroutine(s->Body()), 0u);
  // Calling Body() only creates the routine; a refused start means not even its first statement
  // runs.
  EXPECT_EQ(s->steps, 0);
}

TEST_F(RoutineTest, TimersGameAndUnscaled) {
  int game = 0, real = 0;
  Timers::After(0.1, [&] { ++game; });
  Timers::AfterUnscaled(0.1, [&] { ++real; });
  Time::timeScale = 0.5f;
  Run(0.19);  // game time 0.095
  EXPECT_EQ(game, 0);
  EXPECT_EQ(real, 1);
  // Another 0.02 s at half speed brings game time to 0.105, past the 0.1 s delay.
  Run(0.02);
  EXPECT_EQ(game, 1);
}

TEST_F(RoutineTest, ZeroDelayNeverInsideTheCallNorTheSameFrame) {
  int fired = 0;
  struct Caller : Component {
    int* fired;
    bool done = false;
    void Update() override {
      if (done) return;
      done = true;
      // Captures a copy of the pointer, not the component, so the callback does not need the
      // component to be alive.
      Timers::After(0, [f = fired] { ++*f; });
    }
  };
  GameObject::Create("c")->AddComponent<Caller>()->fired = &fired;
  Runtime::Tick(0.01);
  EXPECT_EQ(fired, 0);
  Runtime::Tick(0.01);
  EXPECT_EQ(fired, 1);
}

TEST_F(RoutineTest, CancelAndNeverCancelled) {
  int a = 0, b = 0;
  TimerId id = Timers::After(0.05, [&] { ++a; });
  Timers::After(0.05, [&] { ++b; });
  EXPECT_TRUE(Timers::Cancel(id));
  EXPECT_FALSE(Timers::Cancel(id));
  Run(0.1);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
}

TEST_F(RoutineTest, TimerHoldingHandleOfDeadObjectIsSafe) {
  auto* g = GameObject::Create("g");
  Handle<GameObject> h(g);
  bool sawEmpty = false;
  // The handle is held by value and tested only when the timer fires, well after the object is
  // destroyed at the end of the first frame.
  Timers::After(0.1, [h, &sawEmpty] { sawEmpty = !h; });
  Destroy(g);
  Run(0.2);
  EXPECT_TRUE(sawEmpty);
}
