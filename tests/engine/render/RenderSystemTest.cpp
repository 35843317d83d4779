// The render service on the null back end: what a frame holds (culling,
// order, outlines, projectors, sky), re-installing after a reset, floating
// texts, PNG saving, render targets and the offscreen views drawn into them.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/render/Camera.h"
#include "engine/render/FloatingText.h"
#include "engine/render/Lighting.h"
#include "engine/render/Outline.h"
#include "engine/render/Projector.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/render/Turntable.h"

using namespace yishou;

namespace {
class RenderSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Runtime::Reset();
    Screen::Reset();
    RenderSettings::Reset();
    FloatingText::Clear();
    auto b = std::make_unique<NullBackend>();
    null = b.get();
    RenderSystem::Install(std::move(b));
    GameObject* g = GameObject::Create("Main Camera");
    g->tag = "MainCamera";
    cam = g->AddComponent<Camera>();
    cam->farClipPlane = 80;
    effect = g->AddComponent<OutlineEffect>();
  }
  void TearDown() override {
    Runtime::Reset();
    RenderSystem::Shutdown();
  }
  MeshRenderer* Cube(const char* name, glm::vec3 at, MaterialPtr m = nullptr) {
    GameObject* g = GameObject::Create(name);
    g->transform().SetPosition(at);
    auto* r = g->AddComponent<MeshRenderer>();
    r->mesh = cube;
    r->SetMaterial(m ? m : std::make_shared<Material>());
    return r;
  }
  const RenderFrame& Frame() {
    Runtime::Tick(1.0 / 60);
    return null->last;
  }
  MeshPtr cube = Meshes::Box(glm::vec3(1));
  NullBackend* null = nullptr;
  Camera* cam = nullptr;
  OutlineEffect* effect = nullptr;
};
}  // namespace

TEST_F(RenderSystemTest, DrawsWhatTheMainCameraSeesWithinTheFarClip) {
  Cube("near", {0, 0, 10});
  Cube("far", {0, 0, 120});
  Cube("behind", {0, 0, -10});
  MeshRenderer* off = Cube("disabled", {0, 0, 12});
  off->SetEnabled(false);
  Cube("inactive", {0, 0, 14})->gameObject()->SetActive(false);
  const RenderFrame& f = Frame();
  EXPECT_EQ(null->frames, 1);
  ASSERT_EQ(f.items.size(), 1u);
  EXPECT_EQ(f.renderersSeen, 3);
  EXPECT_EQ(f.culled, 2);
  EXPECT_EQ(f.triangles, 12);
  cam->farClipPlane = 1000;
  EXPECT_EQ(Frame().items.size(), 2u);
}

TEST_F(RenderSystemTest, OpaqueNearFirstThenTransparentFarFirst) {
  auto fade = std::make_shared<Material>();
  SetMaterialRenderingMode(*fade, BlendMode::Fade);
  Cube("opaqueFar", {0, 0, 30});
  Cube("opaqueNear", {0, 0, 5});
  Cube("glassNear", {1, 0, 6}, fade);
  Cube("glassFar", {1, 0, 40}, fade);
  const RenderFrame& f = Frame();
  ASSERT_EQ(f.items.size(), 4u);
  EXPECT_LT(f.items[0].distance, f.items[1].distance);
  EXPECT_EQ(f.items[2].queue, 3000);
  EXPECT_GT(f.items[2].distance, f.items[3].distance);
  // Switching back moves the material into the opaque queue on the next frame.
  SetMaterialRenderingMode(*fade, BlendMode::Opaque);
  for (auto& it : Frame().items) EXPECT_EQ(it.queue, 2000);
}

TEST_F(RenderSystemTest, DestroyedRenderersLeaveTheFrame) {
  MeshRenderer* r = Cube("doomed", {0, 0, 10});
  EXPECT_EQ(Frame().items.size(), 1u);
  Destroy(r->gameObject());
  Runtime::Tick(1.0 / 60);  // destroyed at the end of this frame
  EXPECT_TRUE(Frame().items.empty());
  EXPECT_TRUE(RenderSystem::Renderers().empty());
}

TEST_F(RenderSystemTest, OutlinesFollowMarkersErasureAndThePassSwitch) {
  MeshRenderer* r = Cube("enemy", {0, 0, 10});
  auto* marker = r->gameObject()->AddComponent<Outline>();
  marker->color = {1, 0, 0, 1};
  EXPECT_TRUE(effect->Contains(marker));
  EXPECT_EQ(Frame().items[0].outlineColor, glm::vec4(1, 0, 0, 1));
  marker->eraseRenderer = true;
  EXPECT_EQ(Frame().items[0].outlineColor.a, 0.f);
  marker->eraseRenderer = false;
  effect->SetEnabled(false);
  EXPECT_EQ(Frame().items[0].outlineColor.a, 0.f);
  effect->SetEnabled(true);
  effect->RemoveOutline(marker);
  EXPECT_EQ(Frame().items[0].outlineColor.a, 0.f);
  effect->AddOutline(marker);
  EXPECT_GT(Frame().items[0].outlineColor.a, 0.f);
  Destroy(r->gameObject());
  Runtime::Tick(1.0 / 60);
  EXPECT_TRUE(effect->outlines().empty());
}

TEST_F(RenderSystemTest, ProjectorsSkyAndLightReachTheFrame) {
  GameObject* g = GameObject::Create("SkillArea");
  g->transform().SetPosition({2, 3, 10});
  g->transform().SetLocalScale({3, 1, 3});
  auto* p = g->AddComponent<Projector>();
  p->orthographicSize = 0.5f;
  p->material->SetColor("_Color", {1, 0, 0, 0.1f});
  GameObject* sun = GameObject::Create("Sun");
  sun->transform().SetRotation(LookRotation({0, -1, 0.001f}));
  sun->AddComponent<Light>()->color = {0.25f, 0.25f, 0.25f, 1};
  RenderSettings::skybox = MakeSkyMaterial(glm::vec4(0, 0, 1, 1), glm::vec4(1), glm::vec4(0.5f));
  RenderSettings::skybox->SetFloat("_Exposure", 0.3f);
  const RenderFrame& f = Frame();
  ASSERT_EQ(f.projectors.size(), 1u);
  EXPECT_FLOAT_EQ(f.projectors[0].radius, 1.5f);
  EXPECT_FLOAT_EQ(f.projectors[0].color.a, 0.1f);
  EXPECT_EQ(f.sky, RenderSettings::skybox);
  EXPECT_NEAR(f.lightDirection.y, -1.f, 1e-3);
  EXPECT_NEAR(f.lightColor.r, 0.25f, 1e-6);
  EXPECT_NEAR(f.fogColor.r, 0.3f, 1e-6);  // haze follows the sky's exposure
  g->SetActive(false);
  EXPECT_TRUE(Frame().projectors.empty());
  cam->clearFlags = CameraClearFlags::SolidColor;
  EXPECT_EQ(Frame().sky, nullptr);
}

TEST_F(RenderSystemTest, WithoutACameraTheFrameHoldsOnlyTheOverlay) {
  Cube("thing", {0, 0, 5});
  cam->gameObject()->SetActive(false);
  const RenderFrame& f = Frame();
  EXPECT_FALSE(f.hasCamera);
  EXPECT_TRUE(f.items.empty());
  EXPECT_EQ(f.overlay, &DrawList2D::Overlay());
}

TEST_F(RenderSystemTest, InstallAgainAfterReset) {
  Runtime::Reset();
  int before = null->frames;
  Runtime::Tick(1.0 / 60);
  EXPECT_EQ(null->frames, before);  // the hook went with the reset
  auto b = std::make_unique<NullBackend>();
  NullBackend* again = b.get();
  RenderSystem::Install(std::move(b));
  Runtime::Tick(1.0 / 60);
  EXPECT_EQ(again->frames, 1);
}

TEST_F(RenderSystemTest, InstallingTwiceDrawsAndAdvancesEffectsOncePerFrame) {
  // As the front end does it: the window installs its back end, then the game its own.
  auto b = std::make_unique<NullBackend>();
  NullBackend* second = b.get();
  RenderSystem::Install(std::move(b));
  CameraEffects::Shake(0.1f, 10, 1);
  for (int i = 0; i < 4; ++i) Runtime::Tick(1.0 / 60);
  EXPECT_EQ(second->frames, 4);
  EXPECT_NE(CameraEffects::ShakeOffset(), glm::vec3(0));  // 0.067 s of a 0.1 s shake, not 0.133
  CameraEffects::Reset();
}

TEST_F(RenderSystemTest, FloatingTextRisesFadesAndProjects) {
  cam->transform().SetPosition({0, 0, 0});
  FloatingTextEntry damage;
  damage.worldPosition = {0, 0, 10};
  damage.text = "- 12";
  damage.speed = 20;
  damage.verticalAcceleration = -1;
  damage.accelerationScale = 4;
  FloatingText::Spawn(damage);
  FloatingTextEntry heal = damage;
  heal.verticalAcceleration = 0.5f;
  heal.accelerationScale = 0;
  heal.style = FloatingTextStyle::Recover;
  FloatingText::Spawn(heal);
  int drawn = 0;
  FloatingText::drawHook = [&](const FloatingTextEntry&) { ++drawn; };
  for (int i = 0; i < 30; ++i) Runtime::Tick(1.0 / 60);  // 0.5 s
  auto& e = FloatingText::Entries();
  ASSERT_EQ(e.size(), 2u);
  EXPECT_TRUE(e[0].onScreen);
  EXPECT_NEAR(e[0].overlayPosition.x, 640, 0.5);
  EXPECT_LT(e[0].overlayPosition.y, 360);  // above the point
  EXPECT_GT(e[1].rise, e[0].rise);         // heal numbers keep climbing
  EXPECT_EQ(drawn, 60);
  for (int i = 0; i < 60; ++i) Runtime::Tick(1.0 / 60);
  EXPECT_TRUE(FloatingText::Entries().empty());
  FloatingText::drawHook = nullptr;
}

// What a real back end must hold for a target (its size, each new
// allocation) is kept by the null one; a target drawn where no frames are
// drawn, or an image that is no target, is refused without a trace.
TEST_F(RenderSystemTest, ARenderTargetIsMadeResizedAndGivenBack) {
  ImagePtr target = RenderSystem::CreateTarget(64, 32);
  ASSERT_TRUE(target->renderTarget);
  EXPECT_TRUE(target->pixels.empty()) << "its texels live in the back end";
  MeshRenderer* box = Cube("Box", {0, 0, 0});
  box->gameObject()->SetActive(false);  // pictured without being in the world
  OffscreenView view = FrameRenderers({box}, {0, 0.5f, -1});
  ASSERT_TRUE(RenderSystem::RenderToTexture(target, view));
  ASSERT_TRUE(RenderSystem::RenderToTexture(target, view));
  ASSERT_EQ(null->targets.count(target->id), 1u);
  EXPECT_EQ(null->targets[target->id].draws, 2);
  EXPECT_EQ(null->targets[target->id].allocations, 1) << "drawn again at one size: the same texture";
  EXPECT_EQ(null->targets[target->id].last.items.size(), 1u);
  EXPECT_EQ(null->targets[target->id].last.width, 64);

  const uint64_t version = target->version;
  RenderSystem::ResizeTarget(*target, 128, 128);
  EXPECT_GT(target->version, version);
  RenderSystem::ResizeTarget(*target, 0, 100000);
  EXPECT_EQ(target->width, 1);
  EXPECT_EQ(target->height, 4096) << "sizes are kept to what a texture can be";
  RenderSystem::ResizeTarget(*target, 128, 96);
  RenderSystem::RenderToTexture(target, view);
  EXPECT_EQ(null->targets[target->id].allocations, 2);
  EXPECT_EQ(null->targets[target->id].height, 96);

  const uint64_t id = target->id;
  RenderSystem::DestroyTarget(target);
  EXPECT_EQ(target, nullptr);
  EXPECT_EQ(null->targets.count(id), 0u);
  EXPECT_EQ(null->targetsReleased, 1);
  RenderSystem::DestroyTarget(target);  // twice is harmless
  EXPECT_EQ(null->targetsReleased, 1);

  auto plain = std::make_shared<Image>();
  EXPECT_FALSE(RenderSystem::RenderToTexture(plain, view)) << "an uploaded picture is no target";
  EXPECT_FALSE(RenderSystem::RenderToTexture(nullptr, view));
  RenderSystem::Install(std::make_unique<NullBackend>(false));  // a headless game
  ImagePtr unseen = RenderSystem::CreateTarget(8, 8);
  EXPECT_FALSE(RenderSystem::FramesAreDrawn());
  EXPECT_FALSE(RenderSystem::RenderToTexture(unseen, view));
  RenderSystem::Shutdown();
  EXPECT_FALSE(RenderSystem::RenderToTexture(unseen, view));
  RenderSystem::DestroyTarget(unseen);
}

// A view fitted to a model sees every part of it, from any side, and the
// fit is tight: the farthest point lies near the picture's edge.
TEST_F(RenderSystemTest, AFittedViewSeesTheWholeModelAndLittleElse) {
  MeshRenderer* body = Cube("Body", {0, 0.5f, 0});
  MeshRenderer* tail = Cube("Tail", {0, 0.5f, -2.5f});
  tail->transform().SetLocalScale({0.2f, 0.2f, 3});
  for (glm::vec3 from : {glm::vec3(0.6f, 0.4f, 1), glm::vec3(-1, 0, 0), glm::vec3(0, 1, 0.01f)}) {
    OffscreenView v = FrameRenderers({body, tail}, from, 30, 1.5f, 0.05f);
    const RenderFrame f = RenderSystem::BuildFrame(v, 300, 200);
    EXPECT_EQ(f.culled, 0);
    EXPECT_EQ(f.items.size(), 2u);
    float reach = 0;
    for (const glm::vec3& p : RendererPoints({body, tail})) {
      const glm::vec4 c = f.viewProjection * glm::vec4(p, 1);
      ASSERT_GT(c.w, 0);
      EXPECT_LE(std::abs(c.x / c.w), 1.001f) << "from " << from.x << "," << from.y << "," << from.z;
      EXPECT_LE(std::abs(c.y / c.w), 1.001f);
      reach = std::max({reach, std::abs(c.x / c.w), std::abs(c.y / c.w)});
    }
    EXPECT_GT(reach, 0.85f) << "the model fills the picture";
  }
}

// The live view draws its model every frame into its own target and the
// model never joins the world's frame; the target goes with the turntable.
TEST_F(RenderSystemTest, ATurntableDrawsItsHiddenModelEveryFrame) {
  GameObject* holder = GameObject::Create("Holder");
  auto* table = holder->AddComponent<Turntable>();
  MeshRenderer* model = Cube("Model", {0, 0, 0});
  table->Show(model->gameObject(), 128);
  ASSERT_NE(table->sprite(), nullptr);
  ASSERT_TRUE(table->sprite()->image->renderTarget);
  const uint64_t id = table->sprite()->image->id;
  cam->transform().SetPosition({0, 0, -5});
  const RenderFrame world = Frame();
  Frame();
  EXPECT_TRUE(world.items.empty()) << "the pictured model is not in the world";
  EXPECT_EQ(table->drawn(), 2);
  EXPECT_EQ(null->targets[id].draws, 2);
  EXPECT_EQ(null->targets[id].last.items.size(), 1u);
  Destroy(holder);
  Frame();
  EXPECT_EQ(null->targets.count(id), 0u);
}

TEST(SavePngTest, WritesImagesAndRefusesEmptyOnes) {
  auto path = (std::filesystem::temp_directory_path() / "yishou-save-test.png").string();
  Image empty;
  EXPECT_FALSE(SavePng(empty, path));
  Image img;
  img.width = 2;
  img.height = 2;
  img.pixels.assign(16, 200);
  std::filesystem::remove(path);
  EXPECT_TRUE(SavePng(img, path));
  EXPECT_GT(std::filesystem::file_size(path), 8u);
  EXPECT_FALSE(SavePng(img, "/nonexistent-dir/x.png"));
  img.pixels.resize(3);
  EXPECT_FALSE(SavePng(img, path));  // short pixel data is never read past
}

// One frustum test per renderer: boxes just inside each side of the view
// stay, boxes just outside go (the camera at the origin looks down +Z with a
// 60° vertical field and a 16:9 view, far clip 80).
TEST_F(RenderSystemTest, FrustumKeepsBoxesTouchingTheViewAndDropsTheRest) {
  const Frustum f = Frustum::FromViewProjection(cam->viewProjection());
  const float up = std::tan(glm::radians(30.f)) * 20;  // half height of the view at 20 m
  struct Case {
    glm::vec3 centre;
    bool seen;
  } cases[] = {
      {{0, 0, 20}, true},        {{0, 0, -2}, false},        // ahead, behind
      {{0, 0, 79.5f}, true},     {{0, 0, 81}, false},        // the far clip
      {{0, up + 0.4f, 20}, true}, {{0, up + 1.2f, 20}, false},  // the top side (half size 0.5)
      {{0, 0, 0.2f}, true},                                  // straddling the eye
  };
  for (const Case& c : cases)
    EXPECT_EQ(f.Intersects(Bounds::FromCenterExtents(c.centre, glm::vec3(0.5f))), c.seen)
        << c.centre.x << "," << c.centre.y << "," << c.centre.z;
}

TEST_F(RenderSystemTest, DistantRenderersDrawTheirCoarserMeshes) {
  MeshPtr coarse = Meshes::Box(glm::vec3(1)), coarsest = Meshes::Box(glm::vec3(1));
  for (float z : {10.f, 40.f, 70.f}) {
    MeshRenderer* r = Cube("lod", {0, 0, z});
    r->lods = {{coarse, 25}, {coarsest, 55}};
  }
  const RenderFrame& f = Frame();
  ASSERT_EQ(f.items.size(), 3u);  // opaque: near first
  EXPECT_EQ(f.items[0].mesh, cube);
  EXPECT_EQ(f.items[1].mesh, coarse);
  EXPECT_EQ(f.items[2].mesh, coarsest);
}

// Frames against a 60 fps target (1/60 s): what the scale does after a run
// of frames of one length at full size. A fill-bound machine's frame shrinks
// with the pixels (the scale squared); on another the scale buys nothing.
TEST(RenderScaleGovernorTest, StepsTowardsTheFloorWhileLateAndBackWhenOnTime) {
  constexpr float kTarget = 1 / 60.f;
  struct Case {
    const char* what;
    float start, floor, frame;
    bool fillBound;
    int frames;
    float expect;
  } cases[] = {
      {"on time stays whole", 1, 0.7f, kTarget, true, 120, 1},
      {"late frames shrink to the floor, no further", 1, 0.7f, 0.05f, true, 200, 0.7f},
      {"a floor of 1 never shrinks", 1, 1, 0.05f, true, 200, 1},
      {"on time again grows back to whole", 0.7f, 0.7f, kTarget, true, 600, 1},
      {"a little late is left alone", 0.8f, 0.7f, kTarget * 1.18f, false, 300, 0.8f},
      {"a scale under the floor is lifted to it", 0.3f, 0.7f, kTarget * 1.18f, false, 1, 0.7f},
      {"a garbage frame time changes nothing", 0.8f, 0.7f, std::nanf(""), false, 50, 0.8f},
      {"late frames that a smaller picture does not speed up keep it whole", 1, 0.7f, 0.05f, false, 200, 1},
  };
  for (const Case& c : cases) {
    RenderScaleGovernor g;
    float scale = c.start;
    for (int i = 0; i < c.frames; ++i) scale = g.Step(scale, c.floor, c.fillBound ? c.frame * scale * scale : c.frame, kTarget);
    EXPECT_NEAR(scale, c.expect, 1e-4f) << c.what;
  }
}

// Where a smaller picture is no faster (a software rasteriser), each step
// down is undone after its trial and tried again only now and then.
TEST(RenderScaleGovernorTest, AStepThatBuysNothingIsUndoneAndRetriedRarely) {
  RenderScaleGovernor g;
  float scale = 1;
  int smallFrames = 0, trials = 0;
  const int frames = int(60 / 0.05f);  // a minute of 20 fps
  for (int i = 0; i < frames; ++i) {
    const float next = g.Step(scale, 0.7f, 0.05f, 1 / 60.f);
    if (next < scale) ++trials;
    scale = next;
    smallFrames += scale < 1;
  }
  EXPECT_GE(trials, 2) << "tried again once the wait is over";
  EXPECT_LE(trials, 4);
  EXPECT_LT(smallFrames, frames / 20) << "whole for all but the trials";
  EXPECT_FLOAT_EQ(scale, 1);
}

TEST(RenderScaleGovernorTest, OneStallIsNotATrend) {
  RenderScaleGovernor g;
  float scale = 1;
  for (int i = 0; i < 60; ++i) scale = g.Step(scale, 0.7f, 1 / 60.f, 1 / 60.f);
  scale = g.Step(scale, 0.7f, 3.f, 1 / 60.f);  // a scene load
  for (int i = 0; i < 60; ++i) scale = g.Step(scale, 0.7f, 1 / 60.f, 1 / 60.f);
  EXPECT_FLOAT_EQ(scale, 1);
}

TEST_F(RenderSystemTest, ABackEndThatKeepsNoFramesGetsNothingGathered) {
  Cube("near", {0, 0, 10});
  RenderSystem::Install(std::make_unique<NullBackend>(/*keepFrames=*/false));
  auto* counting = static_cast<NullBackend*>(RenderSystem::backend());
  EXPECT_FALSE(DrawList2D::overlayWanted);
  Runtime::Tick(1.0 / 60);
  EXPECT_EQ(counting->frames, 1);  // counted, once: the earlier install's hook stands down
  EXPECT_TRUE(counting->last.items.empty());
  RenderSystem::Install(std::make_unique<NullBackend>());
  EXPECT_TRUE(DrawList2D::overlayWanted);
}

TEST_F(RenderSystemTest, MainCameraIsTheLowestDepthEnabledOneTaggedMainCamera) {
  GameObject* g = GameObject::Create("Second");
  auto* second = g->AddComponent<Camera>();
  second->depth = -1;
  EXPECT_EQ(Camera::main(), cam);  // not tagged yet
  g->tag = "MainCamera";
  EXPECT_EQ(Camera::main(), second);
  second->SetEnabled(false);
  EXPECT_EQ(Camera::main(), cam);
  second->SetEnabled(true);
  g->SetActive(false);
  EXPECT_EQ(Camera::main(), cam);
  g->SetActive(true);
  Destroy(g);
  EXPECT_EQ(Camera::main(), cam);  // going at frame end, no longer looked through
  Runtime::Tick(1.0 / 60);
  EXPECT_EQ(Camera::main(), cam);
}

// Repeated meshes draw as one instanced batch when their materials differ at
// most in colour; another material state, another mesh or an item that takes
// ground circles draws on its own, and blended items group only with their
// neighbours so back to front still holds.
TEST_F(RenderSystemTest, RepeatedMeshesWithOneMaterialStateShareOneBatch) {
  auto shared = std::make_shared<Material>();
  for (int i = 0; i < 4; ++i) Cube("beast", {float(i), 0, 10.f + i}, shared);  // 10, 11.05, 12.2, 13.3 m
  auto flashed = shared->Clone();
  flashed->SetColor({1, 0.2f, 0.2f, 1});  // a hit flash: same state, its own colour
  Cube("flashed", {0, 1, 12}, flashed);
  auto dissolving = shared->Clone();
  dissolving->SetFloat("_DissolveAmount", 0.3f);
  Cube("dissolving", {1, 1, 11}, dissolving);                    // 11.1 m
  Cube("rock", {2, 1, 11}, shared)->mesh = Meshes::Box(glm::vec3(1));  // 11.2 m
  Cube("ground", {0, -1, 9}, shared)->receiveProjectors = true;  // 9.1 m: nearest
  Cube("hidden", {0, 0, 15}, shared)->gameObject()->SetActive(false);
  Cube("behind", {0, 0, -10}, shared);
  auto glassA = std::make_shared<Material>(), glassB = std::make_shared<Material>();
  SetMaterialRenderingMode(*glassA, BlendMode::Fade);
  SetMaterialRenderingMode(*glassB, BlendMode::Fade);
  glassB->SetFloat("_Cutoff", 0.2f);
  for (float z : {40.f, 39.f, 30.f}) Cube("glassA", {-2, 0, z}, glassA);
  Cube("glassB", {-2, 0, 35}, glassB);  // between the far pair and the near one

  const RenderFrame& f = Frame();
  std::vector<uint32_t> counts;
  uint32_t covered = 0;
  for (const DrawBatch& b : f.batches) {
    EXPECT_EQ(b.first, covered) << "batches cover the items in order";
    for (uint32_t k = 1; k < b.count; ++k) {
      EXPECT_EQ(f.items[b.first + k].mesh, f.items[b.first].mesh);
      const float before = f.items[b.first + k - 1].distance, at = f.items[b.first + k].distance;
      EXPECT_TRUE(f.items[b.first].queue < 2500 ? before < at : before > at) << "near first, or blended far first";
    }
    counts.push_back(b.count);
    covered += b.count;
  }
  EXPECT_EQ(covered, f.items.size());
  // ground; the beasts with the flashed one; dissolving; rock; the far glass pair; glassB; the near glass.
  EXPECT_EQ(counts, (std::vector<uint32_t>{1, 5, 1, 1, 2, 1, 1}));
  ASSERT_EQ(f.items.size(), 12u);
  EXPECT_TRUE(f.items[0].receiveProjectors);
  EXPECT_EQ(f.items[1].material, shared) << "a batch sits where its nearest member would";
  EXPECT_EQ(f.items[6].material, dissolving);

  RenderSettings::instancing = false;
  const RenderFrame& single = Frame();
  EXPECT_EQ(single.batches.size(), single.items.size()) << "grouping off: one draw per item";
  for (size_t i = 1; i < 8; ++i) EXPECT_LE(single.items[i - 1].distance, single.items[i].distance);
  RenderSettings::instancing = true;
}
