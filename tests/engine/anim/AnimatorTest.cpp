// Animator playback through the frame loop: event timing (boundary pairs,
// loops, long frames), cross-fades, transitions, a disabled animator,
// controller-file checks, the beast controller and procedural poses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/anim/ProceduralPose.h"
#include "engine/core/ViewCulling.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"

using namespace yishou;

namespace {

// A small controller that the fixture registers for its tests. Atk lists Over (0.8) before Bite
// (0.3), so tests that expect Bite first also check that events fire by time and not by list
// order. Walk alone names a clip that differs from its state, which lets the queries tell the two
// apart. Atk and Hurt do not loop and leave for Idle at exitTime 1, the end of their clip.
const char* kTestController = R"({
  "name": "test",
  "defaultState": "Idle",
  "parameters": { "bools": {"isWalk": false}, "floats": {"Speed": 0}, "triggers": ["hurt"] },
  "states": [
    { "name": "Idle", "length": 1.0, "loop": true },
    { "name": "Walk", "clip": "Walk_A", "length": 1.0, "loop": true },
    { "name": "Run", "length": 1.0, "loop": true },
    { "name": "Atk", "length": 0.8,
      "events": [ {"time": 0.8, "function": "Over"}, {"time": 0.3, "function": "Bite"} ] },
    { "name": "Loop", "length": 0.5, "loop": true,
      "events": [ {"time": 0.0, "function": "Start"}, {"time": 0.1, "function": "Tick"} ] },
    { "name": "Hurt", "length": 0.4 }
  ],
  "transitions": [
    { "from": "Atk", "to": "Idle", "exitTime": 1, "duration": 0.2 },
    { "from": "Idle", "to": "Walk", "when": [ {"param": "isWalk", "equals": true} ], "duration": 0.1 },
    { "from": "Walk", "to": "Idle", "when": [ {"param": "isWalk", "equals": false} ], "duration": 0 },
    { "from": "Idle", "to": "Run", "when": [ {"param": "Speed", "greater": 2} ], "duration": 0 },
    { "from": "Any", "to": "Hurt", "when": [ {"param": "hurt"} ], "duration": 0 },
    { "from": "Hurt", "to": "Idle", "exitTime": 1, "duration": 0 }
  ]
})";

// Stands beside the animator on the same object and journals the animation events it gets. The
// optional hook lets a test act from inside an event, while the animator is still working through
// its frame.
struct Receiver : Component {
  std::vector<std::string> heard;
  std::function<void(const std::string&)> also;
  bool OnAnimationEvent(const std::string& f) override {
    heard.push_back(f);
    // Runs after the name is stored, so an event whose hook stops or destroys the object is still
    // in the list.
    if (also) also(f);
    return true;
  }
  int Count(const std::string& f) const { return int(std::count(heard.begin(), heard.end(), f)); }
};

class AnimatorTest : public ::testing::Test {
 protected:
  // Controllers are registered in a table shared by the whole process, so it is cleared along with
  // the runtime before each test. Registration must come before SetController, which finds the
  // controller by the name inside the JSON, "test", not by the file name. Each test then starts in
  // Idle, the defaultState.
  void SetUp() override {
    Runtime::Reset();
    AnimatorControllers::Clear();
    auto r = AnimatorControllers::Parse(kTestController, "test.json");
    ASSERT_TRUE(r.ok()) << (r.errors.empty() ? "" : r.errors.front());
    AnimatorControllers::Register(r.controller);
    go = GameObject::Create("beast");
    receiver = go->AddComponent<Receiver>();
    animator = go->AddComponent<Animator>();
    ASSERT_TRUE(animator->SetController("test"));
  }
  void TearDown() override { Runtime::Reset(); }
  static void Frames(int n, double dt) { for (int i = 0; i < n; ++i) Runtime::Tick(dt); }

  GameObject* go = nullptr;
  Receiver* receiver = nullptr;
  Animator* animator = nullptr;
};

}  // namespace

// Speed scales clip time: 14 frames of 0.01 s at speed 2 reach 0.28, short of Bite at 0.3, and two
// more reach 0.32. The checks sit a little before and after each event time, so rounding in the
// summed frame times cannot decide them.
TEST_F(AnimatorTest, EventsFireAtHalfTheTimeWithSpeedTwo) {
  animator->speed = 2;
  animator->Play("Atk");
  Frames(14, 0.01);  // clip 0.28
  EXPECT_EQ(receiver->Count("Bite"), 0);
  Frames(2, 0.01);  // clip 0.32
  EXPECT_EQ(receiver->Count("Bite"), 1);
  Frames(23, 0.01);  // 0.39 s: clip 0.78
  EXPECT_EQ(receiver->Count("Over"), 0);
  Frames(2, 0.01);
  // Clip time is now 0.82, past the end at 0.8. Comparing the whole list proves the order and that
  // neither event fired twice, although Atk has begun to leave for Idle.
  EXPECT_EQ(receiver->heard, (std::vector<std::string>{"Bite", "Over"}));
}

TEST_F(AnimatorTest, LoopingEventsFireEveryLoopAlsoWhenAFrameSkipsSeveral) {
  animator->Play("Loop");
  Frames(10, 0.1);  // 1.0 s: Start at 0, 0.5, 1.0; Tick at 0.1, 0.6
  EXPECT_EQ(receiver->Count("Start"), 3);
  EXPECT_EQ(receiver->Count("Tick"), 2);

  receiver->heard.clear();
  // The explicit time restarts the loop. Without it Play would leave the running state where it
  // is, and the Start at time 0 would not be due again.
  animator->Play("Loop", 0);
  animator->speed = 7;
  // Ticks at 0.1, 0.6, 1.1 and 1.6 and Starts at 0, 0.5, 1.0 and 1.5 all fall within the 1.75 s,
  // so both counts are 4.
  Runtime::Tick(0.25);  // 1.75 s of clip in one frame: 4 loops begun
  EXPECT_EQ(receiver->Count("Start"), 4);
  EXPECT_EQ(receiver->Count("Tick"), 4);
  // Normalized time counts whole loops and does not wrap at 1: 1.75 s over a length of 0.5 s gives
  // 3.5.
  EXPECT_NEAR(animator->GetCurrentNormalizedTime(), 3.5f, 1e-4);
}

TEST_F(AnimatorTest, PlayWithoutATimeKeepsTheRunningStateAndWithOneRestarts) {
  animator->Play("Loop");
  for (int i = 0; i < 5; ++i) {
    animator->Play("Loop");  // as the game does every step
    Runtime::Tick(0.1);
  }
  // Five frames of 0.1 s over a 0.5 s clip make one full loop. Had each Play restarted the state,
  // the value would be 0.2, the progress of a single frame.
  EXPECT_NEAR(animator->GetCurrentNormalizedTime(), 1.0f, 1e-4);
  // The time is a fraction of the clip, not seconds, and takes effect in the call itself: the next
  // line reads it without a frame in between.
  animator->Play("Loop", 0.5f);
  EXPECT_NEAR(animator->GetCurrentNormalizedTime(), 0.5f, 1e-6);
}

// The target becomes the current state as soon as the fade starts, and the state being left stays
// readable through previous(). The weight is that of the target: after 0.15 s of 0.3 s it is 0.5,
// and it rests at 1 once the fade is over.
TEST_F(AnimatorTest, CrossFadeArrivesAfterItsDuration) {
  animator->CrossFade("Run", 0.3f);
  EXPECT_TRUE(animator->IsInTransition());
  EXPECT_EQ(animator->GetCurrentStateName(), "Run");
  EXPECT_EQ(animator->previous().name(), "Idle");
  Frames(15, 0.01);
  EXPECT_NEAR(animator->blendWeight(), 0.5f, 0.01f);
  Frames(14, 0.01);  // 0.29 s
  EXPECT_TRUE(animator->IsInTransition());
  Frames(2, 0.01);  // 0.31 s
  EXPECT_FALSE(animator->IsInTransition());
  EXPECT_EQ(animator->GetCurrentStateName(), "Run");
  EXPECT_EQ(animator->blendWeight(), 1);
}

TEST_F(AnimatorTest, BoolAndFloatParametersDriveTransitions) {
  animator->SetBool("isWalk", true);
  EXPECT_TRUE(animator->GetBool("isWalk"));
  // Setting a parameter does not switch the state; the transitions are tested when the frame runs.
  Runtime::Tick(0.02);
  EXPECT_EQ(animator->GetCurrentStateName(), "Walk");
  EXPECT_TRUE(animator->IsInTransition());
  // Six frames make 0.12 s, longer than the 0.1 s fade into Walk, so the way back starts from a
  // settled state.
  Frames(6, 0.02);
  animator->SetBool("isWalk", false);
  Runtime::Tick(0.02);
  EXPECT_EQ(animator->GetCurrentStateName(), "Idle");

  // isWalk is false again, so the transition to Walk cannot compete, and the result depends on
  // Speed alone.
  animator->SetFloat("Speed", 2);  // not above 2
  Runtime::Tick(0.02);
  EXPECT_EQ(animator->GetCurrentStateName(), "Idle");
  animator->SetFloat("Speed", 2.5f);
  Runtime::Tick(0.02);
  EXPECT_EQ(animator->GetCurrentStateName(), "Run");
}

// Exit time 1 means the end of the clip, 0.8 s here. After 79 frames (0.79 s) nothing may have
// happened. After 81 the current state is already Idle, still fading in over 0.2 s. Over lies
// exactly on the clip's end, so it must fire before the transition takes the state away.
TEST_F(AnimatorTest, ExitTimeTransitionAfterANonLoopingClip) {
  animator->Play("Atk");
  Frames(79, 0.01);
  EXPECT_EQ(animator->GetCurrentStateName(), "Atk");
  EXPECT_FALSE(animator->IsInTransition());
  Frames(2, 0.01);
  EXPECT_EQ(animator->GetCurrentStateName(), "Idle");
  EXPECT_TRUE(animator->IsInTransition());
  EXPECT_EQ(receiver->Count("Over"), 1);  // fired before leaving
}

TEST_F(AnimatorTest, TriggerIsUsedOnce) {
  animator->SetTrigger("hurt");
  Runtime::Tick(0.02);
  EXPECT_EQ(animator->GetCurrentStateName(), "Hurt");
  // 25 frames are 0.5 s against a clip of 0.4 s. A trigger still set would match the Any
  // transition again and put the animator back in Hurt at the moment of the check.
  Frames(25, 0.02);  // past the clip: back to idle, and the trigger was consumed
  EXPECT_EQ(animator->GetCurrentStateName(), "Idle");
}

TEST_F(AnimatorTest, DisabledOrInactiveAnimatorIsFrozen) {
  animator->Play("Atk");
  animator->SetEnabled(false);
  // One second, more than the whole Atk clip, so an animator that kept running would have fired
  // both events.
  Frames(50, 0.02);
  EXPECT_EQ(animator->GetCurrentNormalizedTime(), 0);
  EXPECT_TRUE(receiver->heard.empty());
  animator->SetEnabled(true);
  go->SetActive(false);
  Frames(50, 0.02);
  EXPECT_TRUE(receiver->heard.empty());
  go->SetActive(true);
  // 0.4 s passes Bite at 0.3 but not Over at 0.8. Hearing just Bite shows that playback went on
  // from 0 and that the two frozen seconds were not made up.
  Frames(20, 0.02);
  EXPECT_EQ(receiver->heard, (std::vector<std::string>{"Bite"}));
}

TEST_F(AnimatorTest, HandlersThatChangeTheAnimatorStopTheRestOfThePass) {
  // Bite switches to Idle: Over, due in the same long frame, must not fire.
  receiver->also = [this](const std::string& f) { if (f == "Bite") animator->Play("Idle"); };
  animator->Play("Atk");
  animator->speed = 4;
  // At speed 4 this frame covers 1.0 s of clip, which takes in both Bite at 0.3 and Over at 0.8.
  Runtime::Tick(0.25);
  EXPECT_EQ(receiver->heard, (std::vector<std::string>{"Bite"}));

  // Disabling inside a handler and destroying the object are both safe.
  int calls = 0;  // the receiver itself is gone after the frame
  // Speed is still 4, so the frame below covers two loops with several events due. The Start at
  // time 0 comes first and disables the animator; the rest of that frame and the three after it
  // must add no call.
  receiver->also = [this, &calls](const std::string&) {
    ++calls;
    animator->SetEnabled(false);
    // Destruction waits for the frame end, so the hook and the receiver that owns it outlive the
    // call running through them.
    Destroy(go);
  };
  animator->Play("Loop", 0);
  Runtime::Tick(0.25);
  Frames(3, 0.25);
  EXPECT_EQ(calls, 1);
}

TEST_F(AnimatorTest, StateAndClipQueries) {
  EXPECT_TRUE(animator->HasState("Walk"));
  // Walk is a state whose clip is called Walk_A, so a clip query must not answer to state names.
  EXPECT_FALSE(animator->HasClip("Walk"));
  EXPECT_TRUE(animator->HasClip("Walk_A"));
  EXPECT_FALSE(animator->HasState("Fly_01"));
  animator->Play("Fly_01");  // unknown: logged, nothing changes
  EXPECT_EQ(animator->GetCurrentStateName(), "Idle");
}

TEST(AnimatorControllerFile, InvalidFilesNameFileEntryAndField) {
  struct Case { const char* json; const char* expect; };
  const Case cases[] = {
      {R"({"states":[{"name":"Atk","loop":false}]})", R"(bad.json: states[0] "Atk": missing "length")"},
      {R"({"states":[{"name":"Atk","length":0.5,"events":[{"time":-0.1,"function":"Bite"}]}]})",
       R"(bad.json: states[0] "Atk": events[0] "Bite": "time" -0.100000 is negative)"},
      {R"({"states":[{"name":"Atk","length":0.5,"events":[{"time":0.7,"function":"Bite"}]}]})",
       R"(bad.json: states[0] "Atk": events[0] "Bite": "time" 0.700000 is beyond the clip length 0.500000)"},
      {R"({"states":[{"name":"A","length":1}],"transitions":[{"from":"A","to":"B","exitTime":1}]})",
       R"(bad.json: transitions[0]: "to" names unknown state "B")"},
      {R"({"states":[{"name":"A","length":1}],"transitions":[{"from":"A","to":"A","when":[{"param":"x"}]}]})",
       R"(bad.json: transitions[0]: when[0]: "param" names unknown parameter "x")"},
      {R"({"states":[{"name":"A","length":"long"}]})", R"(bad.json: states[0] "A": "length" must be a number)"},
      {R"({"states":[{"name":"A","length":1},{"name":"A","length":1}]})", R"(states[1] "A": a state of this name already exists)"},
      {R"({"states":[{"name":"A","length":1}],"defaultState":"B"})", R"(defaultState: names unknown state "B")"},
      {R"({"states":[]})", R"(bad.json: states: needs a non-empty list)"},
      {R"({"states":[{"name":"A","length":1})", "bad.json: not valid JSON"},
  };
  for (const Case& c : cases) {
    auto r = AnimatorControllers::Parse(c.json, "bad.json");
    EXPECT_FALSE(r.ok()) << c.json;
    // An assertion that ends the test, because the next line reads the first error and needs one
    // to exist.
    ASSERT_FALSE(r.errors.empty()) << c.json;
    // Searches for a part of the message, so an entry may leave out the file name or what follows.
    // It looks at the first error alone: the fault planted in the case must be reported ahead of
    // anything it leads to.
    EXPECT_NE(r.errors.front().find(c.expect), std::string::npos) << r.errors.front();
  }
  auto missing = AnimatorControllers::LoadFile("/nonexistent/x.json");
  EXPECT_FALSE(missing.ok());
}

// Runs without the fixture and so resets the runtime itself at both ends. It reads the real
// content folder, so renaming a state or an event function in the shipped beast file breaks it.
TEST(AnimatorControllerFile, BeastControllerLoadsWithItsHitFrames) {
  Runtime::Reset();
  AnimatorControllers::Clear();
  EXPECT_TRUE(AnimatorControllers::LoadDirectory(YISHOU_SOURCE_DIR "/content/anim").empty());
  auto beast = AnimatorControllers::Get("beast");
  ASSERT_TRUE(beast);
  for (const char* s : {"Idle_1", "Walk_1", "Run_1", "Fly_01", "Die", "Atk_1", "Atk_2", "Skill", "Eat", "Hurt"})
    EXPECT_TRUE(beast->FindState(s)) << s;
  // The state must exist, as the result of FindState is used unchecked; the loop above covers the
  // three names passed in.
  auto has = [&](const char* state, const char* fn) {
    for (const auto& e : beast->FindState(state)->events) if (e.function == fn) return true;
    return false;
  };
  EXPECT_TRUE(has("Atk_1", "AttackEvent"));
  EXPECT_TRUE(has("Atk_2", "AttackEvent"));
  EXPECT_TRUE(has("Eat", "EatEvent"));

  // A bite plays through its hit frame and settles back in idle.
  auto* g = GameObject::Create("wolf");
  auto* rec = g->AddComponent<Receiver>();
  auto* a = g->AddComponent<Animator>();
  ASSERT_TRUE(a->SetController("beast"));
  a->Play("Atk_1");
  // 1.2 s, enough for the bite to end and the fade back to idle to begin. The exact list then
  // shows that the hit and the end were each announced once, in that order.
  for (int i = 0; i < 60; ++i) Runtime::Tick(0.02);
  EXPECT_EQ(rec->heard, (std::vector<std::string>{"AttackEvent", "AttackOverEvent"}));
  EXPECT_EQ(a->GetCurrentStateName(), "Idle_1");
  Runtime::Reset();
}

// Body and Head are plain child objects; the pose finds its parts by their names, and a part
// without a child, such as WingL, is just absent.
TEST_F(AnimatorTest, ProceduralPoseLaysADyingBodyOnItsSide) {
  auto* body = GameObject::Create("Body", go);
  auto* head = GameObject::Create("Head", body);
  head->transform().SetLocalPosition({0, 0.2f, 0.5f});
  auto* pose = go->AddComponent<ProceduralPose>();
  // The height of the body's up axis, which is the cosine of its tilt: 1 when upright, 0 when
  // lying on its side.
  auto upness = [&] { return glm::dot(body->transform().up(), glm::vec3(0, 1, 0)); };
  Frames(10, 0.05);
  EXPECT_GT(upness(), 0.99f);  // idle: upright, only breathing
  EXPECT_TRUE(pose->HasPart(PosePart::Head));
  EXPECT_FALSE(pose->HasPart(PosePart::WingL));

  animator->SetController(AnimatorControllers::Parse(R"({"states":[{"name":"Idle","length":1,"loop":true},
      {"name":"Die","length":1.0}]})", "die.json").controller);
  animator->CrossFade("Die", 0.2f);
  Frames(2, 0.05);  // half-way through the fade, 0.1 s into the roll
  const float during = upness();
  EXPECT_LT(during, 0.999f);
  // Between 0.999 and 0.5 the tilt lies between about 3 and 60 degrees: the roll has begun but is
  // not finished.
  EXPECT_GT(during, 0.5f);
  // Two seconds against a clip of one. Die does not loop and has no transition out, so its last
  // pose has to hold.
  Frames(40, 0.05);  // long after the clip ended: stays down
  EXPECT_NEAR(upness(), 0, 0.01f);
  EXPECT_EQ(ClassifyClip("Death"), ClipKind::Die);
  EXPECT_EQ(ClassifyClip("Atk_2"), ClipKind::Attack);
  EXPECT_EQ(ClassifyClip("Fly_01"), ClipKind::Fly);
  // A name that fits none of the known kinds counts as idle.
  EXPECT_EQ(ClassifyClip("Blend Tree"), ClipKind::Idle);
}

// A model whose animator stands still is not posed again, but a rebuilt one
// (Rebind) takes its pose at once.
TEST_F(AnimatorTest, ProceduralPoseRepeatsOnlyForNewInputs) {
  auto* body = GameObject::Create("Body", go);
  auto* pose = go->AddComponent<ProceduralPose>();
  animator->SetController(AnimatorControllers::Parse(R"({"states":[{"name":"Die","length":1.0}]})", "die.json").controller);
  animator->Play("Die");
  // Stops 0.2 s into the one-second clip, so the pose to compare with is in mid-roll and differs
  // from the rest pose.
  Frames(4, 0.05);
  const glm::quat posed = body->transform().localRotation();
  animator->SetEnabled(false);
  Frames(1, 0.05);
  // The version shows what the rotation cannot: posing again from the same inputs would give an
  // equal rotation. It is read one frame after the animator stopped, so a last update has had its
  // chance.
  const uint64_t version = body->transform().version();
  Frames(5, 0.05);
  EXPECT_EQ(body->transform().version(), version) << "posed again with nothing changed";
  body->transform().SetLocalRotation(glm::quat(1, 0, 0, 0));  // the model rebuilt at rest
  // The frozen animator offers no new input, so without this call the pose would be skipped and
  // the model left at rest.
  pose->Rebind();
  Frames(1, 0.05);
  EXPECT_EQ(body->transform().localRotation(), posed);
}

// Out of the last frame's view and far from the eye the parts keep their
// last pose; back in view they take the animator's pose at once.
TEST_F(AnimatorTest, ProceduralPoseSkipsModelsOutOfView) {
  auto* body = GameObject::Create("Body", go);
  go->AddComponent<ProceduralPose>();
  animator->SetController(AnimatorControllers::Parse(R"({"states":[{"name":"Die","length":1.0}]})", "die.json").controller);
  animator->Play("Die");
  // A view looking down +Z from 100 m away along -X: the model is beside it.
  ViewCulling::known = true;
  ViewCulling::eye = {-100, 0, 0};
  // A point is inside a plane when the dot product plus w is not negative. The first two leave
  // just the slab from x = -99 to -98; the model at x = 0 gives -98 on the second and is out. It
  // also stands about 108 m from the eye, so nearness does not save it.
  const glm::vec4 planes[6] = {{1, 0, 0, 99}, {-1, 0, 0, -98}, {0, 1, 0, 50}, {0, -1, 0, 50}, {0, 0, 1, 0}, {0, 0, -1, 500}};
  std::copy(std::begin(planes), std::end(planes), ViewCulling::planes);
  go->transform().SetPosition({0, 0, 40});
  const glm::quat rest = body->transform().localRotation();
  // The animator runs on through these 1.5 s and finishes the clip; posing the parts is what is
  // left out.
  Frames(30, 0.05);
  EXPECT_EQ(body->transform().localRotation(), rest) << "posed though out of view";
  // Now 10 m from the model, while the planes still exclude it.
  ViewCulling::eye = {0, 0, 30};  // near the eye: posed whatever the planes say
  Frames(1, 0.05);
  EXPECT_NE(body->transform().localRotation(), rest);
  // The view is shared by all tests in the process; left known, it would stop models in later ones
  // from being posed.
  ViewCulling::known = false;
}

// A model remembers the kinds of the last few clips it played: cycling
// through more clips than that, each pose still follows its own clip.
TEST_F(AnimatorTest, ProceduralPoseFollowsEachClipWhenCyclingThroughMany) {
  auto* body = GameObject::Create("Body", go);
  auto* head = GameObject::Create("Head", body);
  go->AddComponent<ProceduralPose>();
  // The state names give no hint of the kind, so it has to come from the clip names, and each of
  // the six is of a different kind.
  animator->SetController(AnimatorControllers::Parse(R"({"states":[
      {"name":"A","clip":"Idle_1","length":1,"loop":true}, {"name":"B","clip":"Run","length":1,"loop":true},
      {"name":"C","clip":"Atk_1","length":1,"loop":true}, {"name":"D","clip":"Hurt","length":1,"loop":true},
      {"name":"E","clip":"Skill_1","length":1,"loop":true}, {"name":"F","clip":"Eat","length":1,"loop":true}]})",
      "many.json").controller);
  // The second round returns to clips that five others have followed, where a stale or mixed-up
  // memory would show.
  for (int round = 0; round < 2; ++round)
    for (const char* state : {"A", "B", "C", "D", "E", "F"}) {
      animator->Play(state, 0.3f);
      Frames(1, 0.05);
      // Taken after the frame, when the animator stands at the time the parts were posed for.
      // Before it, the expected pose would be 0.05 s behind.
      const Pose want = PoseOf(*animator, /*legless=*/true);  // a body and a head: it swims
      // The same turn up to rounding (|dot| of unit quaternions is 1 for one turn).
      auto same = [](glm::quat a, glm::quat b) { return std::abs(glm::dot(a, b)) > 1 - 1e-6f; };
      EXPECT_TRUE(same(body->transform().localRotation(), glm::normalize(Euler(want[size_t(PosePart::Body)].euler)))) << state;
      EXPECT_TRUE(same(head->transform().localRotation(), glm::normalize(Euler(want[size_t(PosePart::Head)].euler)))) << state;
    }
}
