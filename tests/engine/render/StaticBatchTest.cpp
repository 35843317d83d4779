// Static batching on the null back end: what is merged and what is left,
// where the merged corners land, their colours, and the frame it makes.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/render/Camera.h"
#include "engine/render/Lighting.h"
#include "engine/render/Outline.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/StaticBatch.h"

using namespace yishou;

namespace {
MaterialPtr Solid(glm::vec4 c) {
  auto m = std::make_shared<Material>();
  m->SetColor(c);
  return m;
}

MeshRenderer* Piece(const char* name, GameObject* parent, MeshPtr mesh, MaterialPtr m, glm::vec3 at) {
  GameObject* g = GameObject::Create(name, parent);
  g->transform().SetPosition(at);
  auto* r = g->AddComponent<MeshRenderer>();
  r->mesh = std::move(mesh);
  r->SetMaterial(std::move(m));
  return r;
}

class StaticBatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Runtime::Reset();
    RenderSettings::Reset();
    auto b = std::make_unique<NullBackend>();
    null = b.get();
    RenderSystem::Install(std::move(b));
    GameObject* cam = GameObject::Create("Main Camera");
    cam->tag = "MainCamera";
    cam->AddComponent<Camera>()->farClipPlane = 200;
    cam->transform().SetPosition({0, 2, -20});
  }
  void TearDown() override {
    Runtime::Reset();
    RenderSystem::Shutdown();
  }
  const RenderFrame& Frame() {
    Runtime::Tick(1.0 / 60);
    return null->last;
  }
  NullBackend* null = nullptr;
};
}  // namespace

// A realm's worth of pieces: opaque ones of two material kinds merge per
// kind with their colours in the vertices (a mirrored one wound back); a
// lone one of a kind, a blended one, an outlined one, one with distance
// meshes and one switched off stay as they were, and the frame draws the
// same pieces in fewer items.
TEST_F(StaticBatchTest, MergesOpaquePiecesPerMaterialKindAndLeavesTheRest) {
  GameObject* root = GameObject::Create("Props");
  root->transform().SetPosition({5, 0, 0});
  MeshPtr box = Meshes::Box(glm::vec3(1));
  auto glossy = [](glm::vec4 c) {
    MaterialPtr m = Solid(c);
    m->SetFloat("_Glossiness", 0.9f);
    return m;
  };
  MeshRenderer* red = Piece("Red", root, box, Solid({1, 0, 0, 1}), {0, 0, 0});
  MeshRenderer* green = Piece("Green", root, Meshes::Sphere(0.5f), Solid({0, 1, 0, 1}), {3, 0, 0});
  MeshRenderer* mirrored = Piece("Mirrored", root, box, Solid({0, 0, 1, 1}), {6, 0, 0});
  mirrored->transform().SetLocalScale({-2, 1, 1});
  MeshRenderer* shinyA = Piece("ShinyA", root, box, glossy({1, 1, 0, 1}), {0, 3, 0});
  MeshRenderer* shinyB = Piece("ShinyB", root, box, glossy({0, 1, 1, 1}), {3, 3, 0});
  MeshRenderer* lone = Piece("Lone", root, box, [] {
    MaterialPtr m = Solid({1, 1, 1, 1});
    m->SetFloat("_Glossiness", 0.1f);
    return m;
  }(), {6, 3, 0});
  MaterialPtr faded = Solid({1, 1, 1, 0.5f});
  faded->SetInt("_SrcBlend", 5);
  faded->SetInt("_DstBlend", 10);
  faded->SetInt("_ZWrite", 0);
  faded->renderQueue = 3000;
  MeshRenderer* glow = Piece("Glow", root, box, faded, {0, 6, 0});
  MeshRenderer* outlined = Piece("Outlined", root, box, Solid({1, 0, 1, 1}), {3, 6, 0});
  outlined->gameObject()->AddComponent<Outline>();
  MeshRenderer* far = Piece("Far", root, box, Solid({0.5f, 0.5f, 0.5f, 1}), {6, 6, 0});
  far->lods.push_back({Meshes::Box(glm::vec3(1)), 50});
  GameObject* hidden = GameObject::Create("Hidden", root);
  MeshRenderer* off = Piece("Off", hidden, box, Solid({1, 1, 1, 1}), {9, 0, 0});
  hidden->SetActive(false);

  const size_t itemsBefore = Frame().items.size();
  EXPECT_EQ(StaticBatching::Combine(root), 5);
  for (MeshRenderer* r : {red, green, mirrored, shinyA, shinyB}) EXPECT_FALSE(r->enabled()) << r->name();
  for (MeshRenderer* r : {lone, glow, outlined, far, off}) EXPECT_TRUE(r->enabled()) << r->name();

  std::vector<MeshRenderer*> batches;
  for (MeshRenderer* r : root->GetComponentsInChildren<MeshRenderer>())
    if (r->gameObject()->name == "StaticBatch") batches.push_back(r);
  ASSERT_EQ(batches.size(), 2u);
  const Mesh& plain = *batches[0]->mesh;
  ASSERT_EQ(plain.positions.size(), box->positions.size() * 2 + Meshes::Sphere(0.5f)->positions.size());
  EXPECT_EQ(batches[0]->sharedMaterial()->color(), glm::vec4(1));
  // In root's space (5 m along x): the red box's corners where they were, coloured red.
  EXPECT_EQ(plain.positions[0], box->positions[0] - glm::vec3(5, 0, 0));
  EXPECT_EQ(plain.colors[0], glm::vec4(1, 0, 0, 1));
  // The mirrored box: turned inside out by its scale, wound back so that its
  // faces still point outwards (each triangle's normal agrees with its corners').
  const size_t m0 = plain.indices.size() - box->indices.size();
  const glm::vec3 a = plain.positions[plain.indices[m0]], b = plain.positions[plain.indices[m0 + 1]],
                  c = plain.positions[plain.indices[m0 + 2]];
  const glm::vec3 n = plain.normals[plain.indices[m0]];
  const glm::vec3 box0 = box->positions[box->indices[0]], box1 = box->positions[box->indices[1]],
                  box2 = box->positions[box->indices[2]];
  const float windingBox = glm::dot(glm::cross(box1 - box0, box2 - box0), box->normals[box->indices[0]]);
  EXPECT_GT(glm::dot(glm::cross(b - a, c - a), n) * windingBox, 0);
  EXPECT_EQ(plain.colors[plain.indices[m0]], glm::vec4(0, 0, 1, 1));

  // Ten pieces drawn as two merged meshes and the five left as they were.
  const RenderFrame& f = Frame();
  EXPECT_EQ(itemsBefore, 9u);
  EXPECT_EQ(f.items.size(), 2u + 4u);
}

TEST_F(StaticBatchTest, NothingToMergeLeavesTheRootAlone) {
  GameObject* root = GameObject::Create("Props");
  EXPECT_EQ(StaticBatching::Combine(nullptr), 0);
  EXPECT_EQ(StaticBatching::Combine(root), 0);
  MeshRenderer* one = Piece("One", root, Meshes::Box(glm::vec3(1)), Solid({1, 0, 0, 1}), {0, 0, 0});
  EXPECT_EQ(StaticBatching::Combine(root), 0);  // a kind of one gains nothing
  EXPECT_TRUE(one->enabled());
  EXPECT_EQ(root->transform().childCount(), 1u);
}
