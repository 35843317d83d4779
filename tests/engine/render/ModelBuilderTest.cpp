// Model recipes: every recipe in content/models builds with its named parts
// within the triangle budget, each part a closed skin with outward normals
// and a coarser copy for the distance; bad recipes name file and field and
// give a box.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/render/ImplicitMesh.h"
#include "engine/render/ModelBuilder.h"
#include "engine/render/Renderer.h"
#include <nlohmann/json.hpp>

using namespace yishou;

namespace {
// Runs the model builder over real recipe files and over deliberately bad ones. Good recipes go
// through LoadFile and Build, and the resulting object tree is checked for part names, mesh data,
// triangle count, shared material and ground contact. Bad recipes are written to a temporary
// folder by Write, loaded to inspect the error text, then passed to BuildFile, which must log an
// error and still return a usable model. The runtime is reset around each test, as built models
// join the current scene.
class ModelBuilderTest : public ::testing::Test {
 protected:
  void SetUp() override { Runtime::Reset(); }
  void TearDown() override { Runtime::Reset(); }

  // Returns the full path, which the caller also looks for in the error text. The stream is a
  // temporary, so the file is flushed and closed before the path is returned; an existing file of
  // that name is overwritten.
  std::string Write(const std::string& name, const std::string& text) {
    auto dir = std::filesystem::temp_directory_path() / "yishou-model-test";
    std::filesystem::create_directories(dir);
    auto p = (dir / name).string();
    std::ofstream(p) << text;
    return p;
  }
};

// Every edge of the mesh (corners welded by position) is walked once each
// way: no holes, no flipped faces. Sheets (wings) are two-sided, so they pass too.
std::string OpenEdges(const Mesh& m) {
  auto key = [&](uint32_t i) {
    const glm::ivec3 q = glm::ivec3(glm::round(m.positions[i] * 1e4f));
    return std::tuple(q.x, q.y, q.z);
  };
  std::map<std::pair<std::tuple<int, int, int>, std::tuple<int, int, int>>, int> edges;
  for (size_t t = 0; t + 2 < m.indices.size(); t += 3)
    for (int e = 0; e < 3; ++e) {
      auto a = key(m.indices[t + e]), b = key(m.indices[t + (e + 1) % 3]);
      if (a == b) continue;
      ++edges[{a, b}];
      --edges[{b, a}];
    }
  int open = 0;
  for (auto& [e, n] : edges) open += n != 0;
  return open ? std::to_string(open / 2) + " unmatched edges" : "";
}

// Share of faces whose winding (b - a) x (c - a) agrees with their corners' normals.
float OutwardShare(const Mesh& m) {
  int agree = 0, total = 0;
  for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    const glm::vec3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]], c = m.positions[m.indices[t + 2]];
    const glm::vec3 face = glm::cross(b - a, c - a);
    if (glm::length(face) < 1e-12f) continue;
    const glm::vec3 n = m.normals[m.indices[t]] + m.normals[m.indices[t + 1]] + m.normals[m.indices[t + 2]];
    agree += glm::dot(face, n) > 0;
    ++total;
  }
  return total ? float(agree) / float(total) : 0;
}

// Parts each plan must have so the animator finds them.
const std::map<BodyPlan, std::vector<std::string>> kRequired = {
    {BodyPlan::Quadruped, {"Body", "Head", "LegFL", "LegFR", "LegBL", "LegBR"}},
    {BodyPlan::Biped, {"Body", "Head", "LegFL", "LegFR", "LegBL", "LegBR"}},
    {BodyPlan::Bird, {"Body", "Head", "WingL", "WingR", "LegBL", "LegBR"}},
    {BodyPlan::Serpent, {"Body", "Head", "Tail"}},
    {BodyPlan::Insect, {"Body", "Head"}},
    {BodyPlan::Fish, {"Body", "Head", "Tail", "WingL", "WingR"}},
    {BodyPlan::Blob, {"Body", "Head"}},
};
}  // namespace

TEST_F(ModelBuilderTest, EveryRecipeBuildsWithNamedPartsWithinBudget) {
  auto files = ModelBuilder::RecipeFiles();
  ASSERT_GE(files.size(), 7u) << "no recipes in " << ModelBuilder::ModelsDir();
  std::set<BodyPlan> plans;
  for (const std::string& f : files) {
    SCOPED_TRACE(f);
    RecipeLoad load = ModelBuilder::LoadFile(f);
    ASSERT_TRUE(load.ok()) << load.errors.front();
    plans.insert(load.recipe.plan);
    GameObject* root = ModelBuilder::Build(load.recipe);
    EXPECT_EQ(root->name, load.recipe.name);
    for (const std::string& part : kRequired.at(load.recipe.plan)) {
      Transform* t = root->transform().Find(part == "Body" ? "Body" : "Body/" + part);
      ASSERT_NE(t, nullptr) << "missing part " << part;
    }
    size_t triangles = 0, far = 0;
    std::set<const Material*> materials;
    for (auto* r : root->GetComponentsInChildren<SkinnedMeshRenderer>()) {
      SCOPED_TRACE(r->gameObject()->name);
      ASSERT_TRUE(r->mesh);
      EXPECT_FALSE(r->mesh->indices.empty());
      EXPECT_EQ(r->mesh->colors.size(), r->mesh->positions.size());
      EXPECT_EQ(r->mesh->normals.size(), r->mesh->positions.size());
      EXPECT_EQ(OpenEdges(*r->mesh), "");
      EXPECT_GT(OutwardShare(*r->mesh), 0.95f);  // a tip finer than a cube may fold a face or two
      triangles += r->mesh->triangleCount();
      ASSERT_EQ(r->lods.size(), 1u);
      EXPECT_EQ(OpenEdges(*r->lods[0].mesh), "");
      far += r->lods[0].mesh->triangleCount();
      materials.insert(r->sharedMaterial().get());
    }
    EXPECT_GT(triangles, 100u);
    EXPECT_LT(triangles, 7000u);  // the near skin
    EXPECT_LT(far, 2000u);        // what a beast costs past a few body lengths
    EXPECT_LT(far * 2, triangles);
    EXPECT_EQ(materials.size(), 1u);  // one material per model, shared by its parts
    // Feet rest on the ground.
    Bounds b = root->GetComponentInChildren<MeshRenderer>()->worldBounds();
    for (auto* r : root->GetComponentsInChildren<MeshRenderer>()) {
      Bounds rb = r->worldBounds();
      b.Encapsulate(rb.min);
      b.Encapsulate(rb.max);
    }
    EXPECT_NEAR(b.min.y, 0.f, 0.2f * load.recipe.scale);
  }
  EXPECT_EQ(plans.size(), 7u) << "every body plan has a recipe";
}

// Surface nets over a table of shapes: closed, outward, and inside the shapes' reach.
TEST(SoftBodyMesh, ShapesMeltIntoClosedOutwardSkins) {
  struct Case { const char* name; SoftBody body; };
  SoftBody one, melted, apart, thin;
  one.shapes = {SoftShape::Ellipsoid({0, 0, 0}, {0.5f, 0.3f, 0.8f}, glm::vec4(1))};
  melted.shapes = {SoftShape::Ellipsoid({0, 0, 0}, glm::vec3(0.4f), glm::vec4(1)),
                   SoftShape::Capsule({0.3f, 0, 0}, {1.2f, 0.4f, 0}, 0.2f, 0.05f, {1, 0, 0, 1})};
  apart.shapes = {SoftShape::Ellipsoid({-1, 0, 0}, glm::vec3(0.3f), glm::vec4(1)),
                  SoftShape::Ellipsoid({1, 0, 0}, glm::vec3(0.3f), glm::vec4(1))};
  thin.shapes = {SoftShape::Capsule({0, 0, 0}, {0, 2, 0}, 0.05f, 0.05f, glm::vec4(1))};  // two cubes across
  SoftBody swallowed;  // the small end lies inside the big one's ball
  swallowed.shapes = {SoftShape::Capsule({0, 0, 0}, {0.1f, 0, 0}, 0.5f, 0.2f, glm::vec4(1))};
  for (const Case& c : {Case{"one", one}, Case{"melted", melted}, Case{"apart", apart}, Case{"thin", thin},
                        Case{"swallowed", swallowed}}) {
    SCOPED_TRACE(c.name);
    MeshPtr m = MeshSoftBody(c.body, 0.05f);
    ASSERT_GT(m->triangleCount(), 20u);
    EXPECT_EQ(OpenEdges(*m), "");
    EXPECT_GT(OutwardShare(*m), 0.97f);
    for (const glm::vec3& p : m->positions) EXPECT_LT(std::abs(c.body.Distance(p)), 0.06f) << "a corner off the skin";
  }
  // Colour follows the nearest shape: the capsule's tip is red, the ball's far side white.
  MeshPtr m = MeshSoftBody(melted, 0.05f);
  for (size_t i = 0; i < m->positions.size(); ++i) {
    if (m->positions[i].x > 1.0f) {
      EXPECT_GT(m->colors[i].r - m->colors[i].g, 0.9f);
    }
    if (m->positions[i].x < -0.3f) {
      EXPECT_GT(m->colors[i].g, 0.9f);
    }
  }
  EXPECT_EQ(MeshSoftBody(SoftBody{}, 0.05f)->triangleCount(), 0u);
}

TEST_F(ModelBuilderTest, SameRecipeSharesMeshesButNotMaterials) {
  ModelRecipe r;
  r.name = "twin";
  GameObject* a = ModelBuilder::Build(r);
  GameObject* b = ModelBuilder::Build(r);
  auto* ra = a->transform().Find("Body")->gameObject()->GetComponent<MeshRenderer>();
  auto* rb = b->transform().Find("Body")->gameObject()->GetComponent<MeshRenderer>();
  // Pointers are compared, so equal but separate meshes would fail.
  EXPECT_EQ(ra->mesh, rb->mesh);
  EXPECT_NE(ra->sharedMaterial(), rb->sharedMaterial());  // one beast's fade leaves the other
}

TEST_F(ModelBuilderTest, BadFieldsNameFileAndFieldAndBuildABox) {
  // `text` is the recipe and `field` the part of the message that must name the fault.
  struct Case { const char* text; const char* field; };
  const Case cases[] = {
      {R"({"plan": "quadruped", "body": {"length": "long"}})", "'body.length'"},
      {R"({"plan": "quadruped", "body": {"height": -1}})", "'body.height'"},
      {R"({"plan": "octopus"})", "'plan'"},
      {R"({"body": {"length": 1}})", "'plan'"},
      {R"({"plan": "insect", "legs": {"count": 5}})", "'legs.count'"},
      {R"({"plan": "bird", "colors": {"primary": "#12345"}})", "'colors.primary'"},
      {R"({"plan": "bird", "colors": {"accent": [1, 2, 3]}})", "'colors.accent'"},
      {R"({"plan": "fish", "shell": "yes"})", "'shell'"},
      {R"({"plan": "blob", "head": 3})", "'head'"},
      {R"({"plan": "blob", "scale": 1e400})", ""},  // not valid JSON (number out of range)
      {R"([1, 2])", "'(top)'"},
      {R"({"plan": "blob",)", "not valid JSON"},
  };
  int i = 0;
  for (const Case& c : cases) {
    std::string path = Write("bad" + std::to_string(i++) + ".json", c.text);
    SCOPED_TRACE(c.text);
    RecipeLoad load = ModelBuilder::LoadFile(path);
    // Stops here if the recipe loads, since the next lines read the first error.
    ASSERT_FALSE(load.ok());
    EXPECT_NE(load.errors.front().find(path), std::string::npos) << load.errors.front();
    EXPECT_NE(load.errors.front().find(c.field), std::string::npos) << load.errors.front();
    // The log's counter is shared and keeps running, so the check is for a rise and not for a
    // fixed value.
    int errorsBefore = Log::errors;
    // BuildFile is given the path, not the failed load, so it has to meet the same error by
    // itself.
    GameObject* fallback = ModelBuilder::BuildFile(path);
    ASSERT_NE(fallback, nullptr);
    EXPECT_GT(Log::errors, errorsBefore);
    Transform* body = fallback->transform().Find("Body");
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->gameObject()->GetComponent<MeshRenderer>()->mesh);
  }
  GameObject* missing = ModelBuilder::BuildFile("/nonexistent/nothing.json");
  // With no file to read, the name comes from the path: folder and extension are dropped.
  EXPECT_EQ(missing->name, "nothing");
}

// Keys the builder does not know must pass without error, unlike known keys with a wrong type.
// Parse takes JSON directly, with "inline" in place of a file path.
TEST_F(ModelBuilderTest, UnknownKeysBelongToOtherReaders) {
  RecipeLoad load = ModelBuilder::Parse(
      nlohmann::json::parse(R"({"plan": "serpent", "clips": {"attack": {"length": 1.2}}, "sounds": []})"), "inline");
  EXPECT_TRUE(load.ok());
  EXPECT_EQ(load.recipe.plan, BodyPlan::Serpent);
}
