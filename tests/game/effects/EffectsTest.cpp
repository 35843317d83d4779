/*
 * Checks the visual effects by driving the engine by hand: a test builds a small scene, starts an
 * effect, steps the clock in fixed frames and compares materials, transforms and callback counts
 * with expected numbers. The fixture resets the runtime around each of its tests and installs the
 * tween system, which has to be there before an effect animates. Many checks come in pairs, one
 * straight after the call for what changes at once, and one after a run for what the animation
 * leaves behind. Static hooks are not part of the fixture, so tests that set them clear them at
 * their end.
 */
#include <gtest/gtest.h>

#include "engine/assets/Resources.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Outline.h"
#include "engine/render/Renderer.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Widgets.h"
#include "game/data/PlayerTable.h"
#include "engine/ui/UiSystem.h"
#include "game/effects/BtnWave.h"
#include "game/effects/Dissolve.h"
#include "game/effects/FootDust.h"
#include "game/effects/MaterialModify.h"
#include "game/effects/MaterialUtils.h"
#include "game/effects/ScaleAndRotate.h"
#include "game/effects/UiAni.h"
#include "game/services/Analytics.h"

using namespace yishou;

namespace {
constexpr double kFrame = 1.0 / 60.0;

class EffectsTest : public ::testing::Test {
 protected:
  // Starts from an empty runtime, then installs tweens; the order matters, since a reset after the
  // install could discard it.
  void SetUp() override {
    Runtime::Reset();
    TweenSystem::Install();
  }
  void TearDown() override {
    Runtime::Reset();
    // Drops what a test registered, such as the ripple builder, so that the next test does not
    // find it.
    Resources::Clear();
  }
  static void Run(double seconds) {
    // Steps whole frames until the time is reached, so it can overshoot by part of a frame: 0.31 s
    // takes 19 ticks, about 0.317 s. The 1e-9 keeps a rounding error in the summed frames from
    // adding one more tick.
    double end = Time::time + seconds;
    while (Time::time + 1e-9 < end) Runtime::Tick(kFrame);
  }
  // A beast model: renderers below it sharing some materials.
  static GameObject* Model(const std::string& name, std::vector<std::vector<MaterialPtr>> renderers) {
    GameObject* g = GameObject::Create(name);
    for (size_t i = 0; i < renderers.size(); ++i) {
      // Each inner list gets a renderer on a child of its own. Materials are passed as pointers,
      // so naming one pointer in two lists makes the renderers share it.
      auto* r = GameObject::Create("Part" + std::to_string(i), g)->AddComponent<SkinnedMeshRenderer>();
      r->materials = renderers[i];
    }
    return g;
  }
  static MaterialPtr Mat() { return std::make_shared<Material>(); }
};
}  // namespace

TEST_F(EffectsTest, BlendModeTable) {
  struct Row {
    int mode;
    float src, dst, zwrite;
    bool test, blend, premultiply;
    int queue;
  };
  // Columns follow Row: mode, source and destination blend, depth write, the three keywords,
  // queue. Modes 2 and 3 share a queue and differ in source blend and keyword.
  const Row rows[] = {{0, 1, 0, 1, false, false, false, 2000},
                      {1, 1, 0, 1, true, false, false, 2450},
                      {2, 5, 10, 0, false, true, false, 3000},
                      {3, 1, 10, 0, false, false, true, 3000}};
  for (const Row& r : rows) {
    // A fresh material for each row, so a value left by the previous mode cannot make a check
    // pass.
    Material m;
    MaterialModify::SetMaterialRenderingMode(m, RenderingMode(r.mode));
    EXPECT_EQ(m.GetInt("_Mode"), r.mode);
    EXPECT_EQ(m.GetFloat("_SrcBlend"), r.src) << r.mode;
    EXPECT_EQ(m.GetFloat("_DstBlend"), r.dst) << r.mode;
    EXPECT_EQ(m.GetFloat("_ZWrite"), r.zwrite) << r.mode;
    EXPECT_EQ(m.IsKeywordEnabled("_ALPHATEST_ON"), r.test) << r.mode;
    EXPECT_EQ(m.IsKeywordEnabled("_ALPHABLEND_ON"), r.blend) << r.mode;
    EXPECT_EQ(m.IsKeywordEnabled("_ALPHAPREMULTIPLY_ON"), r.premultiply) << r.mode;
    EXPECT_EQ(m.renderQueue, r.queue) << r.mode;
  }
  // Another number writes only "_Mode"; the rest stays as the last mode left it.
  Material m;
  MaterialModify::SetMaterialRenderingMode(m, RenderingMode::Fade);
  MaterialModify::SetMaterialRenderingMode(m, 7);
  EXPECT_EQ(m.GetInt("_Mode"), 7);
  EXPECT_EQ(m.GetFloat("_SrcBlend"), 5);
  EXPECT_EQ(m.renderQueue, 3000);
  // The overload taking a name returns whether it knew the name. After the unknown "Glass" the
  // queue is still the 2450 that "Cutout" set.
  EXPECT_TRUE(MaterialModify::SetMaterialRenderingMode(m, "Cutout"));
  EXPECT_EQ(m.renderQueue, 2450);
  EXPECT_FALSE(MaterialModify::SetMaterialRenderingMode(m, "Glass"));
  EXPECT_EQ(m.renderQueue, 2450);
}

TEST_F(EffectsTest, MaterialsAreGatheredOnceAndCutoutBeastsKeepCutout) {
  MaterialPtr shared = Mat(), other = Mat();
  // Three material slots hold two different materials. The gathered list keeps the order of first
  // appearance, and the counters below therefore reach 2, not 3.
  GameObject* tiger = Model("白虎(Clone)", {{shared}, {shared, other}});
  auto* d = tiger->AddComponent<Dissolve>();
  d->GetMeterials();
  EXPECT_EQ(d->materials, (std::vector<MaterialPtr>{shared, other}));
  EXPECT_EQ(d->oriMode, RenderingMode::Opaque);

  // Built from a plain new material like the tiger's, yet expected to be Cutout, so the mode does
  // not come from the materials handed in.
  auto* dragon = Model("青龙(Clone)", {{Mat()}})->AddComponent<Dissolve>();
  dragon->GetMeterials();
  EXPECT_EQ(dragon->oriMode, RenderingMode::Cutout);

  // The shared material fades once: one onStart, one onComplete.
  int starts = 0, completes = 0;
  d->DoFade([&] { ++starts; }, [&] { ++completes; });
  Run(0.5);
  EXPECT_EQ(starts, 2);
  EXPECT_EQ(completes, 2);
  EXPECT_FLOAT_EQ(shared->color().a, 0);
}

TEST_F(EffectsTest, DoFadeCallsBackOncePerMaterialAndNeverWithoutMaterials) {
  GameObject* beast = Model("爪蛙(Clone)", {{Mat()}, {Mat()}, {Mat()}});
  auto* d = beast->AddComponent<Dissolve>();
  d->GetMeterials();
  int starts = 0, completes = 0;
  d->DoFade([&] { ++starts; }, [&] { ++completes; });
  // Checked before any tick: the switch to mode 2 happens within DoFade itself, not when the tween
  // first runs.
  for (auto& m : d->materials) EXPECT_EQ(m->GetInt("_Mode"), 2);
  // At 0.3 s the fades have begun but not ended; by 0.5 s they have. The further second would
  // expose a callback that fires twice.
  Run(0.3);
  EXPECT_EQ(starts, 3);
  EXPECT_EQ(completes, 0);
  Run(0.2);
  EXPECT_EQ(completes, 3);
  Run(1);
  EXPECT_EQ(starts, 3);
  EXPECT_EQ(completes, 3);

  // With no renderer there is nothing to fade, so neither callback comes. Code that waits for
  // onComplete to go on must not count on it for such an object.
  auto* empty = GameObject::Create("Empty")->AddComponent<Dissolve>();
  empty->GetMeterials();
  int calls = 0;
  empty->DoFade([&] { ++calls; }, [&] { ++calls; });
  Run(1);
  EXPECT_EQ(calls, 0);
}

TEST_F(EffectsTest, FadeInEndsInTheOwnModeAndHurtFadeDuringItWins) {
  auto* d = Model("麒麟(Clone)", {{Mat(), Mat()}})->AddComponent<Dissolve>();
  d->GetMeterials();
  d->FadeOut();
  for (auto& m : d->materials) {
    EXPECT_FLOAT_EQ(m->color().a, 0);
    EXPECT_EQ(m->GetInt("_Mode"), 2);
  }
  d->FadeIn();
  // Out-quad gives 1 - (1 - 0.5)² = 0.75 half-way, so 1.5 s is the middle of a fade of about 3 s
  // and the hurt flash below interrupts it.
  Run(1.5);
  EXPECT_NEAR(d->materials[0]->color().a, 0.75f, 0.05f);  // the default out-quad ease
  d->HurtFade();
  EXPECT_EQ(d->materials[0]->color(), glm::vec4(0, 1, 0, 0.5f));
  Run(0.6);
  for (auto& m : d->materials) {
    EXPECT_EQ(m->color(), glm::vec4(1));
    EXPECT_EQ(m->GetInt("_Mode"), int(RenderingMode::Cutout));
  }
  Run(2);  // the replaced fade-in no longer pulls the alpha back
  EXPECT_EQ(d->materials[0]->color(), glm::vec4(1));
  EXPECT_EQ(d->materials[0]->GetInt("_Mode"), int(RenderingMode::Cutout));
}

TEST_F(EffectsTest, OutlinesAddMarkersToRenderersAndToggleThePass) {
  GameObject* cam = GameObject::Create("Camera");
  cam->tag = "MainCamera";
  cam->AddComponent<Camera>();
  auto* utils = GameObject::Create("Utils")->AddComponent<MaterialUtils>();
  // The instance is read after a tick. The second component gets its tick too, and the first must
  // still hold the place.
  Runtime::Tick(kFrame);
  EXPECT_EQ(MaterialUtils::Instance(), utils);
  auto* late = GameObject::Create("Utils2")->AddComponent<MaterialUtils>();
  Runtime::Tick(kFrame);
  EXPECT_EQ(MaterialUtils::Instance(), utils);
  (void)late;

  GameObject* beast = GameObject::Create("Beast");
  beast->AddComponent<MeshRenderer>();
  GameObject* body = GameObject::Create("Body", beast);
  body->AddComponent<MeshRenderer>();
  GameObject* bare = GameObject::Create("Bare", beast);
  GameObject* deep = GameObject::Create("Deep", body);
  deep->AddComponent<MeshRenderer>();

  // Beast and its child Body have renderers, Bare has none and Deep is a grandchild, hence two
  // outlines. The test never adds an OutlineEffect to the camera; it must be there after this
  // call.
  utils->Add3DOutline(beast);
  OutlineEffect* fx = cam->GetComponent<OutlineEffect>();
  ASSERT_TRUE(fx);
  EXPECT_TRUE(fx->enabled());
  EXPECT_TRUE(beast->GetComponent<Outline>());
  EXPECT_TRUE(body->GetComponent<Outline>());
  EXPECT_FALSE(bare->GetComponent<Outline>());
  EXPECT_FALSE(deep->GetComponent<Outline>());  // direct children only
  EXPECT_EQ(fx->outlines().size(), 2u);

  // Removal switches the pass off and empties its list but leaves the Outline components in place,
  // flagged with eraseRenderer.
  utils->Remove3DOutline(beast);
  EXPECT_FALSE(fx->enabled());
  EXPECT_TRUE(beast->GetComponent<Outline>()->eraseRenderer);
  EXPECT_TRUE(fx->outlines().empty());

  utils->Add3DOutline(beast);  // markers kept: registered again, drawn again
  EXPECT_FALSE(beast->GetComponent<Outline>()->eraseRenderer);
  EXPECT_EQ(fx->outlines().size(), 2u);
}

TEST_F(EffectsTest, RipplesGrowFadeAndEachRemovesOnlyItself) {
  // Stands in for the ripple prefab: an Image under the given parent, which is what PlayAni
  // colours and scales.
  Resources::Register(BtnWave::kRipple, [](GameObject* parent) {
    GameObject* g = GameObject::Create("WaveUi", parent);
    g->AddComponent<ui::Image>();
    return g;
  });
  GameObject* canvas = GameObject::Create("Canvas");
  canvas->AddComponent<ui::Canvas>();
  GameObject* btn = GameObject::Create("Btn", canvas);
  ui::Rt(btn)->Place({0.5f, 0.5f}, {0, 0}, {200, 80});
  btn->AddComponent<ui::Image>();
  btn->AddComponent<ui::Button>();
  auto* wave = btn->AddComponent<BtnWave>();

  wave->PlayAni();
  // Taken now because the next PlayAni points imageRect at the new ripple. The handle turns false
  // once its object is destroyed, so it can be tested afterwards.
  Handle<GameObject> first = wave->imageRect->gameObject();
  EXPECT_EQ(first->transform().parent(), &btn->transform());
  EXPECT_EQ(first->transform().localScale(), glm::vec3(0));
  EXPECT_EQ(wave->imageRect->sizeDelta, glm::vec2(200));
  EXPECT_EQ(first->GetComponent<ui::Image>()->color, glm::vec4(1, 1, 1, 150.f / 255.f));
  Run(0.25);
  wave->PlayAni();
  Handle<GameObject> second = wave->imageRect->gameObject();
  EXPECT_NEAR(first->transform().localScale().x, 0.75f, 0.05f);  // out-quad, half-way
  // The first ripple is now 0.52 s old and gone, the second only 0.27 s and alive; scale 0.75 at
  // 0.25 s fits a life of 0.5 s. One ending must not take the other with it.
  Run(0.27);
  EXPECT_FALSE(first);
  ASSERT_TRUE(second);
  Run(0.25);
  EXPECT_FALSE(second);
  EXPECT_EQ(btn->transform().childCount(), 0u);

  // Once installed, a pointer down on any button ripples, even one built
  // without a ripple of its own; a disabled button stays still.
  BtnWave::InstallOnEveryButton();
  GameObject* other = GameObject::Create("Other", canvas);
  ui::Rt(other)->Place({0.5f, 0.5f}, {0, 200}, {100, 50});
  other->AddComponent<ui::Image>();
  other->AddComponent<ui::Button>();
  ASSERT_TRUE(Ui::Press(other).ok);
  EXPECT_EQ(other->transform().childCount(), 1u);
  // This button has its own BtnWave as well as the general hook, and still gets one ripple, not
  // two.
  ASSERT_TRUE(Ui::Press(btn).ok);
  EXPECT_EQ(btn->transform().childCount(), 1u);
  // Outlasts the ripples just started, so the zero children below speak for the disabled button
  // alone.
  Run(0.6);
  other->GetComponent<ui::Button>()->interactable = false;
  other->GetComponent<ui::Button>()->OnPointerDown({});
  EXPECT_EQ(other->transform().childCount(), 0u);
  // The hook is static and would otherwise stay set for later tests.
  ui::Button::onAnyPointerDown = nullptr;
}

TEST_F(EffectsTest, PanelsPopInAndCloseHandlersReport) {
  std::vector<std::string> events;
  int godCleared = 0;
  // The listener and the hook below capture locals by reference, so both are taken off before the
  // test returns. The address of events serves as the key for Detach.
  Analytics::Attach(&events, [&](const std::string& e) { events.push_back(e); });
  UiAni::clearGodHook = [&] { ++godCleared; };
  GameObject* panel = GameObject::Create("Panel");
  // Inactive while UiAni is added, so that activating the panel is what starts the pop-in. The
  // scale is 0.1 at once, before any tick.
  panel->SetActive(false);
  auto* ani = panel->AddComponent<UiAni>();
  panel->SetActive(true);
  EXPECT_EQ(panel->transform().localScale(), glm::vec3(0.1f));
  Run(0.31);
  EXPECT_EQ(panel->transform().localScale(), glm::vec3(1));
  ani->CloseUserGuide();
  ani->CloseBtn();
  EXPECT_EQ(events, (std::vector<std::string>{"closeIntroduce", "closeIntroduce"}));
  EXPECT_EQ(godCleared, 2);
  Analytics::Detach(&events);
  UiAni::clearGodHook = nullptr;
}

TEST_F(EffectsTest, OneFingerTurnsTheModelAboutTheDownAxis) {
  InputSystem::Install();
  GameObject* model = GameObject::Create("Model");
  model->AddComponent<ScaleAndRotate>();
  // Press and move fall in separate ticks, so the turn is measured from a position already seen:
  // 130 - 100 = 30 px.
  Input::PushPointerDown(0, {100, 300});
  Runtime::Tick(kFrame);
  Input::PushPointerMove(0, {130, 310});
  Runtime::Tick(kFrame);
  // 30 px right = 30 degrees about -Y: the forward vector swings to the left.
  glm::vec3 f = model->transform().forward();
  EXPECT_NEAR(f.x, -std::sin(glm::radians(30.f)), 1e-4);
  EXPECT_NEAR(f.z, std::cos(glm::radians(30.f)), 1e-4);
  // A second finger stops the turn.
  Input::PushPointerDown(1, {500, 300});
  // Another 70 px by the first finger, which would turn the model much further if one finger still
  // counted.
  Input::PushPointerMove(0, {200, 310});
  Runtime::Tick(kFrame);
  EXPECT_NEAR(model->transform().forward().x, f.x, 1e-4);
  // Lifts both fingers and lets a tick take it in, so no press stays held.
  Input::PushPointerUp(0, {200, 310});
  Input::PushPointerUp(1, {500, 300});
  Runtime::Tick(kFrame);
}

// Foot dust rises on the run's two footfalls a cycle, also when the cycle wraps between frames.
TEST(FootDustTest, FootfallsAreFoundBetweenTwoPhases) {
  struct Case { float before, now; bool landed; };
  // The footfalls lie at 0.25 and between 0.7 and 0.8. The end of the step counts and its start
  // does not: 0.24 to 0.25 lands, 0.25 to 0.26 does not, so a footfall exactly on a frame is
  // reported once. From 0.9 to 0.3 the phase wraps and passes 0.25; from 0.9 to 0.1 it wraps
  // without reaching it.
  const Case cases[] = {{0.2f, 0.3f, true},  {0.3f, 0.7f, false}, {0.7f, 0.8f, true}, {0.9f, 0.1f, false},
                        {0.9f, 0.3f, true},  {0.5f, 0.5f, false}, {0.24f, 0.25f, true}, {0.25f, 0.26f, false}};
  for (const Case& c : cases) EXPECT_EQ(FootDust::Landed(c.before, c.now), c.landed) << c.before << " -> " << c.now;
}
