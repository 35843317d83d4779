// Frame order, activation through a hierarchy, deferred destroy and handles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"

using namespace yishou;

namespace {
std::vector<std::string> journal;

struct Recorder : Component {
  std::string tag;
  explicit Recorder(std::string t = "r") : tag(std::move(t)) {}
  void Awake() override { journal.push_back(tag + ".Awake"); }
  void OnEnable() override { journal.push_back(tag + ".OnEnable"); }
  void Start() override { journal.push_back(tag + ".Start"); }
  void FixedUpdate() override { journal.push_back(tag + ".FixedUpdate"); }
  void Update() override { journal.push_back(tag + ".Update"); }
  void LateUpdate() override { journal.push_back(tag + ".LateUpdate"); }
  void OnDisable() override { journal.push_back(tag + ".OnDisable"); }
  void OnDestroy() override { journal.push_back(tag + ".OnDestroy"); }
};

class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Runtime::Reset();
    journal.clear();
  }
  void TearDown() override { Runtime::Reset(); }
};
}  // namespace

TEST_F(CoreTest, FrameOrderIsFixed) {
  Runtime::AddHook(Hook::Render, 0, [] { journal.push_back("render"); });
  Runtime::AddHook(Hook::Tweens, 0, [] { journal.push_back("tweens"); });
  Runtime::AddHook(Hook::Triggers, 0, [] { journal.push_back("triggers"); });
  Runtime::AddHook(Hook::PhysicsStep, 0, [] { journal.push_back("physics"); });
  Runtime::AddHook(Hook::Input, 0, [] { journal.push_back("input"); });
  auto* g = GameObject::Create("a");
  g->AddComponent<Recorder>();
  journal.clear();
  Runtime::Tick(0.02);
  std::vector<std::string> want = {"input",    "r.Start",  "r.FixedUpdate", "physics",
                                   "triggers", "r.Update", "tweens",        "r.LateUpdate", "render"};
  EXPECT_EQ(journal, want);
}

// Hooks of one phase run by their declared order; equal orders keep install order.
TEST_F(CoreTest, HooksRunByOrderNotInstall) {
  Runtime::AddHook(Hook::Render, HookOrder::Renderer, [] { journal.push_back("renderer"); });
  Runtime::AddHook(Hook::Render, HookOrder::Late, [] { journal.push_back("late"); });
  Runtime::AddHook(Hook::Render, HookOrder::UiOverlay, [] { journal.push_back("overlay"); });
  Runtime::AddHook(Hook::Render, HookOrder::Renderer, [] { journal.push_back("renderer2"); });
  Runtime::Tick(0.01);
  EXPECT_EQ(journal, (std::vector<std::string>{"overlay", "renderer", "renderer2", "late"}));
}

TEST_F(CoreTest, RemovedHookNoLongerRuns) {
  HookHandle a = Runtime::AddHook(Hook::Input, 0, [] { journal.push_back("a"); });
  HookHandle b;
  // `a` removes `b`, which comes later in the same phase: it must not run,
  // this frame or after.
  Runtime::RemoveHook(a);
  a = Runtime::AddHook(Hook::Input, 0, [&b] {
    journal.push_back("a");
    Runtime::RemoveHook(b);
  });
  b = Runtime::AddHook(Hook::Input, 1, [] { journal.push_back("b"); });
  Runtime::Tick(0.01);
  Runtime::Tick(0.01);
  EXPECT_EQ(journal, (std::vector<std::string>{"a", "a"}));
  EXPECT_FALSE(b);
  EXPECT_EQ(Runtime::HookCount(Hook::Input), 1u);
  Runtime::RemoveHook(b);  // already gone: a no-op
  Runtime::RemoveHook(a);
  EXPECT_EQ(Runtime::HookCount(Hook::Input), 0u);
}

TEST_F(CoreTest, HookAddedDuringItsPhaseWaitsForTheNextFrame) {
  HookHandle late;
  Runtime::AddHook(Hook::Tweens, 0, [&late] {
    journal.push_back("first");
    if (!late) late = Runtime::AddHook(Hook::Tweens, 5, [] { journal.push_back("late"); });
  });
  Runtime::Tick(0.01);
  EXPECT_EQ(journal, (std::vector<std::string>{"first"}));
  Runtime::Tick(0.01);
  EXPECT_EQ(journal, (std::vector<std::string>{"first", "first", "late"}));
}

// A library keeps its handle and replaces its hook on each install: a
// reset clears every hook, its handle goes stale, and the next install
// still leaves exactly one.
TEST_F(CoreTest, ReplacedHookRunsOnceAcrossReinstallsAndResets) {
  HookHandle slot;
  int runs = 0;
  auto install = [&] { Runtime::ReplaceHook(slot, Hook::PhysicsStep, HookOrder::PhysicsStep, [&] { ++runs; }); };
  install();
  install();
  Runtime::Tick(0.02);
  EXPECT_EQ(runs, 1);
  Runtime::Reset();
  EXPECT_FALSE(Runtime::HasHook(slot));
  Runtime::Tick(0.02);
  EXPECT_EQ(runs, 1);
  install();
  Runtime::Reset(/*clearHooks=*/false);  // keeps the hook
  install();
  EXPECT_EQ(Runtime::HookCount(Hook::PhysicsStep), 1u);
  Runtime::Tick(0.02);
  EXPECT_EQ(runs, 2);
}

TEST_F(CoreTest, FixedStepsFollowScaledTime) {
  auto* g = GameObject::Create("a");
  g->AddComponent<Recorder>();
  auto count = [] { return std::count(journal.begin(), journal.end(), std::string("r.FixedUpdate")); };
  Runtime::Tick(0.05);  // 2 steps, 0.01 carried
  EXPECT_EQ(count(), 2);
  Runtime::Tick(0.01);  // carry reaches 0.02
  EXPECT_EQ(count(), 3);
  Time::timeScale = 0;
  Runtime::Tick(0.1);
  EXPECT_EQ(count(), 3);
}

TEST_F(CoreTest, ActivationThroughHierarchy) {
  auto* parent = GameObject::Create("p");
  auto* child = GameObject::Create("c", parent);
  child->AddComponent<Recorder>("c");
  parent->SetActive(false);
  EXPECT_FALSE(child->activeInHierarchy());
  EXPECT_TRUE(child->activeSelf());
  child->SetActive(false);
  parent->SetActive(true);  // child still off by itself
  child->SetActive(true);
  std::vector<std::string> want = {"c.Awake", "c.OnEnable", "c.OnDisable", "c.OnEnable"};
  EXPECT_EQ(journal, want);
}

TEST_F(CoreTest, AwakeWaitsForFirstActivation) {
  auto* g = GameObject::Create("g");
  g->SetActive(false);
  auto* r = g->AddComponent<Recorder>();
  EXPECT_TRUE(journal.empty());
  Runtime::Tick(0.02);
  EXPECT_TRUE(journal.empty());  // no Start for an inactive object
  g->SetActive(true);
  Runtime::Tick(0.02);
  EXPECT_EQ(journal[0], "r.Awake");
  EXPECT_EQ(journal[1], "r.OnEnable");
  EXPECT_EQ(journal[2], "r.Start");
  r->SetEnabled(false);
  EXPECT_EQ(journal.back(), "r.OnDisable");
}

TEST_F(CoreTest, DestroyIsDeferredToFrameEndAndHandlesEmpty) {
  auto* g = GameObject::Create("g");
  auto* child = GameObject::Create("kid", g);
  auto* r = child->AddComponent<Recorder>("k");
  Handle<GameObject> hg(g);
  Handle<Recorder> hr(r);
  struct Killer : Component {
    Handle<GameObject> victim;
    void Update() override {
      if (auto* v = victim.Get()) Destroy(v);
    }
  };
  GameObject::Create("killer")->AddComponent<Killer>()->victim = hg;
  journal.clear();
  Runtime::Tick(0.02);
  // Killer ran in Update; the victim's LateUpdate still ran this frame, then it died.
  EXPECT_NE(std::find(journal.begin(), journal.end(), "k.LateUpdate"), journal.end());
  EXPECT_EQ(journal[journal.size() - 2], "k.OnDisable");
  EXPECT_EQ(journal.back(), "k.OnDestroy");
  EXPECT_FALSE(hg);
  EXPECT_FALSE(hr);
  EXPECT_EQ(GameObject::Find("g"), nullptr);
}

// Look-ups forget a destroyed object and its children at once, before the
// frame end takes them, and keep objects made after it.
TEST_F(CoreTest, LookUpsSkipWhatIsDestroyedAtOnce) {
  GameObject* a = GameObject::Create("a");
  GameObject* g = GameObject::Create("g");
  GameObject::Create("kid", g);
  Destroy(g);
  GameObject* b = GameObject::Create("b");
  EXPECT_EQ(GameObject::All(), (std::vector<GameObject*>{a, b}));
  EXPECT_EQ(GameObject::Find("g/kid"), nullptr);
  Runtime::Tick(0.02);
  EXPECT_EQ(GameObject::All(), (std::vector<GameObject*>{a, b}));
}

TEST_F(CoreTest, DelayedDestroyAndSlotReuse) {
  auto* g = GameObject::Create("g");
  Handle<GameObject> h(g);
  Destroy(g, 0.5f);
  for (int i = 0; i < 24; ++i) Runtime::Tick(0.02);  // 0.48 s
  EXPECT_TRUE(h);
  Runtime::Tick(0.02);
  Runtime::Tick(0.02);
  EXPECT_FALSE(h);
  // A new object may take the slot; the old handle stays empty.
  auto* n = GameObject::Create("n");
  EXPECT_FALSE(h);
  EXPECT_TRUE(Handle<GameObject>(n));
}

TEST_F(CoreTest, ObjectsCreatedDuringUpdateJoinNextPass) {
  struct Spawner : Component {
    int spawned = 0;
    void Update() override {
      if (spawned++ == 0) GameObject::Create("late")->AddComponent<Recorder>("late");
    }
  };
  GameObject::Create("s")->AddComponent<Spawner>();
  Runtime::Tick(0.02);
  // Awake/OnEnable at creation, then LateUpdate of the same frame (after Start).
  std::vector<std::string> want = {"late.Awake", "late.OnEnable", "late.Start", "late.LateUpdate"};
  EXPECT_EQ(journal, want);
}

TEST_F(CoreTest, TransformHierarchyAndFind) {
  auto* a = GameObject::Create("Canvas");
  auto* b = GameObject::Create("Panel", a);
  auto* c = GameObject::Create("Btn", b);
  a->transform().SetPosition({1, 0, 0});
  b->transform().SetLocalPosition({0, 2, 0});
  a->transform().SetLocalScale({2, 2, 2});
  EXPECT_NEAR(c->transform().position().y, 4.f, 1e-5);
  EXPECT_EQ(a->transform().Find("Panel/Btn"), &c->transform());
  EXPECT_EQ(GameObject::Find("Canvas/Panel/Btn"), c);
  EXPECT_EQ(GameObject::Find("Panel/Btn"), c);
  EXPECT_EQ(GameObject::Find("Other/Btn"), nullptr);
  b->SetActive(false);
  EXPECT_EQ(GameObject::Find("Btn"), nullptr);       // inactive objects are not found
  EXPECT_EQ(a->transform().Find("Panel/Btn"), &c->transform());  // but Transform::Find sees them
  c->transform().SetParent(nullptr, true);
  EXPECT_NEAR(c->transform().position().y, 4.f, 1e-5);
}

TEST_F(CoreTest, SceneLoadKeepsSurvivors) {
  int loads = 0;
  SceneManager::Register(0, "boot", [] { GameObject::Create("bootThing"); });
  SceneManager::Register(1, "menu", [] { GameObject::Create("menuThing"); });
  SceneManager::OnSceneLoaded([&](int) { ++loads; });
  SceneManager::LoadScene(0);
  auto* keep = GameObject::Create("keeper");
  DontDestroyOnLoad(keep);
  auto op = SceneManager::LoadSceneAsync(1);
  EXPECT_FALSE(op->isDone);  // never inside the call
  EXPECT_NE(GameObject::Find("bootThing"), nullptr);
  Runtime::Tick(0.02);
  EXPECT_TRUE(op->isDone);
  EXPECT_EQ(SceneManager::activeSceneIndex(), 1);
  EXPECT_EQ(GameObject::Find("bootThing"), nullptr);
  EXPECT_NE(GameObject::Find("menuThing"), nullptr);
  EXPECT_NE(GameObject::Find("keeper"), nullptr);
  EXPECT_EQ(loads, 2);
}

// Each pass walks only the components that override it, so the frame must
// still look as if every component were visited: Start in creation order,
// interleaved with the other components' calls, for components that override
// no pass at all; activity changes stop and resume the calls at once.
namespace {
struct StartOnly : Component {
  std::string tag;
  explicit StartOnly(std::string t) : tag(std::move(t)) {}
  void Start() override { journal.push_back(tag + ".Start"); }
};
struct UpdateOnly : Component {
  std::string tag;
  explicit UpdateOnly(std::string t) : tag(std::move(t)) {}
  void Start() override { journal.push_back(tag + ".Start"); }
  void Update() override { journal.push_back(tag + ".Update"); }
};
struct Inheriting : UpdateOnly {  // overrides through a base, not directly
  Inheriting() : UpdateOnly("i") {}
};
}  // namespace

TEST_F(CoreTest, PassListsKeepStartOrderAndFollowActivity) {
  GameObject* g = GameObject::Create("g");
  GameObject* child = GameObject::Create("child", g);
  g->AddComponent<UpdateOnly>("a");
  auto* b = g->AddComponent<StartOnly>("b");
  child->AddComponent<Inheriting>();
  Time::fixedDeltaTime = 1;  // no fixed step in a 1/60 s frame
  Runtime::Tick(1.0 / 60);
  EXPECT_EQ(journal, (std::vector<std::string>{"a.Start", "a.Update", "b.Start", "i.Start", "i.Update"}));

  journal.clear();
  g->SetActive(false);
  Runtime::Tick(1.0 / 60);
  EXPECT_TRUE(journal.empty());
  g->SetActive(true);
  child->GetComponent<Inheriting>()->SetEnabled(false);
  Runtime::Tick(1.0 / 60);
  EXPECT_EQ(journal, (std::vector<std::string>{"a.Update"}));

  // Leaving a list by destruction, and the count that follows it.
  const size_t before = Runtime::ComponentCount();
  Destroy(child);
  Runtime::Tick(1.0 / 60);
  EXPECT_EQ(Runtime::ComponentCount(), before - 1);
  Destroy(b);  // idle in every pass, so already out of every list: still counted out
  Runtime::Tick(1.0 / 60);
  EXPECT_EQ(Runtime::ComponentCount(), before - 2);
  journal.clear();
  child = GameObject::Create("again", g);
  child->AddComponent<UpdateOnly>("c");
  Runtime::Tick(1.0 / 60);
  EXPECT_EQ(journal, (std::vector<std::string>{"a.Update", "c.Start", "c.Update"}));
  Time::fixedDeltaTime = 0.02f;
}

// A pass list is compacted when one of its members leaves; the activity of
// those behind it must move with them, whichever way it last changed.
TEST_F(CoreTest, ActivityFollowsComponentsWhenAPassListCloses) {
  Time::fixedDeltaTime = 1;
  std::vector<GameObject*> g;
  for (const char* t : {"a", "b", "c", "d"}) {
    g.push_back(GameObject::Create(t));
    g.back()->AddComponent<UpdateOnly>(t);
  }
  Runtime::Tick(1.0 / 60);
  g[2]->SetActive(false);
  g[3]->GetComponent<UpdateOnly>()->SetEnabled(false);
  Destroy(g[0]);  // b, c and d move up one slot at frame end
  Runtime::Tick(1.0 / 60);
  journal.clear();
  Runtime::Tick(1.0 / 60);
  EXPECT_EQ(journal, (std::vector<std::string>{"b.Update"}));
  journal.clear();
  g[2]->SetActive(true);
  g[3]->GetComponent<UpdateOnly>()->SetEnabled(true);
  g[1]->SetActive(false);
  Runtime::Tick(1.0 / 60);
  EXPECT_EQ(journal, (std::vector<std::string>{"c.Update", "d.Update"}));
  Time::fixedDeltaTime = 0.02f;
}

TEST_F(CoreTest, HandlesResolveThroughBaseAndDerivedTypes) {
  GameObject* g = GameObject::Create("g");
  auto* c = g->AddComponent<Inheriting>();
  Handle<Inheriting> exact(c);
  Handle<UpdateOnly> base = exact;
  Handle<Component> root = exact;
  EXPECT_EQ(exact.Get(), c);
  EXPECT_EQ(base.Get(), c);
  EXPECT_EQ(root.Get(), c);
  Destroy(g);
  Runtime::Tick(1.0 / 60);
  EXPECT_FALSE(exact);
  EXPECT_FALSE(base);
  EXPECT_FALSE(root);
}

// Look-ups are remembered per object: every change of its component list
// (a miss that later exists, a removed first match, a derived type answering
// for its base) must show in the next answer.
TEST_F(CoreTest, ComponentLookUpsFollowAddAndRemove) {
  GameObject* g = GameObject::Create("g");
  EXPECT_EQ(g->GetComponent<UpdateOnly>(), nullptr);  // a miss, remembered
  auto* first = g->AddComponent<Inheriting>();
  EXPECT_EQ(g->GetComponent<UpdateOnly>(), first);  // through its base
  EXPECT_EQ(g->GetComponent<Inheriting>(), first);
  auto* second = g->AddComponent<UpdateOnly>("u");
  EXPECT_EQ(g->GetComponents<UpdateOnly>(), (std::vector<UpdateOnly*>{first, second}));
  // More types than the object remembers at once: older answers still hold.
  EXPECT_EQ(g->GetComponent<Recorder>(), nullptr);
  EXPECT_EQ(g->GetComponent<Component>(), first);
  EXPECT_EQ(g->GetComponent<Inheriting>(), first);
  Destroy(first);
  Runtime::Tick(1.0 / 60);
  EXPECT_EQ(g->GetComponent<UpdateOnly>(), second);
  EXPECT_EQ(g->GetComponent<Inheriting>(), nullptr);
  EXPECT_TRUE(g->GetComponents<Inheriting>().empty());
}

// A few holes stay in a pass list until they are an eighth of it: the walk
// passes them by, keeps the order of the rest, and activity still reaches
// the right components once the list closes up.
TEST_F(CoreTest, PassListsCloseUpOnlyOnceHolesAddUp) {
  std::vector<GameObject*> g;
  for (int i = 0; i < 40; ++i) {
    g.push_back(GameObject::Create("g"));
    g.back()->AddComponent<UpdateOnly>(std::to_string(i));
  }
  Runtime::Tick(1.0 / 60);
  auto updatesOf = [](std::initializer_list<int> gone) {
    std::vector<std::string> alive;
    for (int i = 0; i < 40; ++i)
      if (std::find(gone.begin(), gone.end(), i) == gone.end()) alive.push_back(std::to_string(i) + ".Update");
    return alive;
  };
  Destroy(g[5]);
  Destroy(g[6]);
  Runtime::Tick(1.0 / 60);
  journal.clear();
  Runtime::Tick(1.0 / 60);
  EXPECT_EQ(journal, updatesOf({5, 6}));
  for (int i = 10; i < 20; ++i) Destroy(g[i]);
  Runtime::Tick(1.0 / 60);  // twelve holes in forty: closed up at this frame's end
  g[30]->SetActive(false);
  journal.clear();
  Runtime::Tick(1.0 / 60);
  EXPECT_EQ(journal, updatesOf({5, 6, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 30}));
  g[30]->SetActive(true);
  journal.clear();
  Runtime::Tick(1.0 / 60);
  EXPECT_EQ(journal, updatesOf({5, 6, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}));
}

// Long runs of inactive components are passed a word of flags at a time:
// whatever the pattern (runs across word edges, an active one last, none
// active), exactly the active ones are called, in order.
TEST_F(CoreTest, WalksPassInactiveRunsOfAnyLength) {
  const std::vector<std::string> patterns = {
      "1000000000000000001", "0000000010000000", "1111111", "0000000000000000000000001",
      "0000000000000000000000", "0110000000000000000000000000000110", "10101010101010101",
  };
  for (const std::string& pattern : patterns) {
    Runtime::Reset();
    std::vector<std::string> expected;
    for (size_t i = 0; i < pattern.size(); ++i) {
      GameObject* g = GameObject::Create("g");
      g->AddComponent<UpdateOnly>(std::to_string(i));
      if (pattern[i] == '0') g->SetActive(false);
      else expected.push_back(std::to_string(i) + ".Update");
    }
    Runtime::Tick(1.0 / 60);
    journal.clear();
    Runtime::Tick(1.0 / 60);
    EXPECT_EQ(journal, expected) << pattern;
  }
}

// A component may sit out fixed steps uncalled. The count is its own: it
// follows it when the list closes up, is not left to whoever takes a freed
// slot, ends early on a wake, and is dropped when it goes inactive.
namespace {
struct Stepper : Component {
  int steps = 0;
  void FixedUpdate() override { ++steps; }
};
}  // namespace

TEST_F(CoreTest, SkippedFixedStepsBelongToTheirComponent) {
  Time::fixedDeltaTime = 0.02f;
  auto frame = [] { Runtime::Tick(0.02); };  // one fixed step
  std::vector<GameObject*> g;
  std::vector<Stepper*> s;
  for (int i = 0; i < 16; ++i) {
    g.push_back(GameObject::Create("g"));
    s.push_back(g.back()->AddComponent<Stepper>());
  }
  frame();
  for (Stepper* x : s) x->steps = 0;

  Runtime::SkipFixedSteps(s[9], 3);
  Runtime::SkipFixedSteps(s[10], 5);
  for (int i = 0; i < 4; ++i) Destroy(g[i]);  // a quarter gone: the list closes up at frame end
  frame();
  frame();
  EXPECT_EQ(s[9]->steps, 0);
  EXPECT_EQ(s[10]->steps, 0);
  EXPECT_EQ(s[11]->steps, 2);
  frame();
  frame();
  EXPECT_EQ(s[9]->steps, 1);  // three left out, then called again
  EXPECT_EQ(s[10]->steps, 0);
  Runtime::WakeFixed(s[10]);
  frame();
  EXPECT_EQ(s[10]->steps, 1);

  s[12]->steps = 0;
  Runtime::SkipFixedSteps(s[12], 200);
  g[12]->SetActive(false);
  g[12]->SetActive(true);
  frame();
  EXPECT_EQ(s[12]->steps, 1);

  Runtime::SkipFixedSteps(s[13], 200);
  Destroy(g[13]);
  frame();
  GameObject* late = GameObject::Create("late");
  auto* newcomer = late->AddComponent<Stepper>();
  frame();
  frame();
  EXPECT_EQ(newcomer->steps, 2);
}

// Euler angles turn Z, then X, then Y, whichever axes are left at zero.
TEST(EulerTest, TurnsZThenXThenYWithAnyAxisAtZero) {
  const glm::vec3 cases[] = {{0, 0, 0}, {30, 0, 0}, {0, -45, 0}, {0, 0, 90}, {10, 20, 0}, {0, 20, -70}, {15, 0, 40}, {-25, 130, 60}};
  for (const glm::vec3& d : cases) {
    const glm::vec3 r = glm::radians(d);
    const glm::quat want = glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
                           glm::angleAxis(r.z, glm::vec3(0, 0, 1));
    const glm::quat got = Euler(d);
    EXPECT_NEAR(std::abs(glm::dot(got, want)), 1, 1e-6f) << d.x << " " << d.y << " " << d.z;
    EXPECT_NEAR(glm::length(got), 1, 1e-6f);
  }
}
