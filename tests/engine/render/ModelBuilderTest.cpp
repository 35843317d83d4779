// Model recipes: every recipe in content/models builds with its named parts
// within the triangle budget; bad recipes name file and field and give a box.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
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
    // The message after << is evaluated just on failure, so front() is not called on an empty
    // error list.
    ASSERT_TRUE(load.ok()) << load.errors.front();
    plans.insert(load.recipe.plan);
    GameObject* root = ModelBuilder::Build(load.recipe);
    EXPECT_EQ(root->name, load.recipe.name);
    // at() throws for a plan with no entry, so a new body plan needs its own row in kRequired.
    for (const std::string& part : kRequired.at(load.recipe.plan)) {
      // Body hangs directly under the root and the other parts under Body, so "Head" is looked up
      // as "Body/Head".
      Transform* t = root->transform().Find(part == "Body" ? "Body" : "Body/" + part);
      ASSERT_NE(t, nullptr) << "missing part " << part;
    }
    size_t triangles = 0;
    // A set of addresses counts distinct materials: parts that share one add a single entry.
    std::set<const Material*> materials;
    for (auto* r : root->GetComponentsInChildren<SkinnedMeshRenderer>()) {
      ASSERT_TRUE(r->mesh);
      EXPECT_FALSE(r->mesh->indices.empty()) << r->gameObject()->name;
      // Vertex colours must match the positions one for one.
      EXPECT_EQ(r->mesh->colors.size(), r->mesh->positions.size());
      triangles += r->mesh->triangleCount();
      materials.insert(r->sharedMaterial().get());
    }
    EXPECT_GT(triangles, 100u);
    EXPECT_LT(triangles, 2000u);
    EXPECT_EQ(materials.size(), 1u);  // one material per model, shared by its parts
    // Feet rest on the ground.
    Bounds b = root->GetComponentInChildren<MeshRenderer>()->worldBounds();
    // The box starts from a real part's bounds and grows by both corners of each other part,
    // giving the extent of the whole model.
    for (auto* r : root->GetComponentsInChildren<MeshRenderer>()) {
      Bounds rb = r->worldBounds();
      b.Encapsulate(rb.min);
      b.Encapsulate(rb.max);
    }
    // The allowed gap follows the model's size: a recipe at scale 2 may be 0.4 off the ground.
    EXPECT_NEAR(b.min.y, 0.f, 0.2f * load.recipe.scale);
  }
  EXPECT_EQ(plans.size(), 7u) << "every body plan has a recipe";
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
