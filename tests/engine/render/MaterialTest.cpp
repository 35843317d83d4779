// Materials: the rendering-mode switch table and the property tables.
#include <gtest/gtest.h>

#include "engine/render/Material.h"

using namespace yishou;

namespace {
// Pins down how a material stores its state and which changes matter when draws are grouped. The
// rendering-mode tests drive SetMaterialRenderingMode by enum, name and number, and compare the
// result with a table of expected rows through ExpectRow. The later tests cover property lookup,
// shader swaps, keywords and the draw queue, then DrawsLike, which decides whether two materials
// may share an instanced draw. Each test makes its own materials, so no state passes between them.
struct ModeRow {
  BlendMode mode;
  int src, dst, zwrite;
  bool alphaTest, alphaBlend, premultiply;
  int queue;
};
// Opaque and Cutout differ just in the alpha-test keyword and the queue; Fade and Transparent
// differ in the source factor and keyword. No row turns on more than one keyword. The by-name test
// picks Fade as index 2, so the order matters.
const ModeRow kModes[] = {
    {BlendMode::Opaque, 1, 0, 1, false, false, false, 2000},
    {BlendMode::Cutout, 1, 0, 1, true, false, false, 2450},
    {BlendMode::Fade, 5, 10, 0, false, true, false, 3000},
    {BlendMode::Transparent, 1, 10, 0, false, false, true, 3000},
};

void ExpectRow(const Material& m, const ModeRow& r) {
  SCOPED_TRACE(BlendModeName(r.mode));
  EXPECT_EQ(m.GetInt("_Mode"), int(r.mode));
  EXPECT_EQ(m.GetInt("_SrcBlend"), r.src);
  EXPECT_EQ(m.GetInt("_DstBlend"), r.dst);
  EXPECT_EQ(m.GetInt("_ZWrite"), r.zwrite);
  EXPECT_EQ(m.IsKeywordEnabled("_ALPHATEST_ON"), r.alphaTest);
  EXPECT_EQ(m.IsKeywordEnabled("_ALPHABLEND_ON"), r.alphaBlend);
  EXPECT_EQ(m.IsKeywordEnabled("_ALPHAPREMULTIPLY_ON"), r.premultiply);
  // The stored queue and the effective one must agree, because a mode sets the queue explicitly.
  EXPECT_EQ(m.renderQueue, r.queue);
  EXPECT_EQ(m.queue(), r.queue);
}
}  // namespace

// All 16 ordered pairs run, so leftovers show up: going from Fade to Cutout must clear
// _ALPHABLEND_ON and set _ZWrite back to 1.
TEST(BlendModeTest, EachModeSetsItsFactorsKeywordsAndQueueFromAnyPreviousMode) {
  for (const ModeRow& from : kModes)
    for (const ModeRow& to : kModes) {
      Material m;
      SetMaterialRenderingMode(m, from.mode);
      SetMaterialRenderingMode(m, to.mode);
      ExpectRow(m, to);
    }
}

TEST(BlendModeTest, ByNameMatchesByNumberAndUnknownNamesChangeNothing) {
  for (const ModeRow& r : kModes) {
    Material m;
    // The explicit string_view selects the overload that takes a name and reports whether it was
    // known.
    ASSERT_TRUE(SetMaterialRenderingMode(m, std::string_view(BlendModeName(r.mode))));
    ExpectRow(m, r);
  }
  Material m;
  SetMaterialRenderingMode(m, BlendMode::Fade);
  EXPECT_FALSE(SetMaterialRenderingMode(m, std::string_view("Glass")));
  // The failed call must leave the earlier Fade settings whole, _Mode included.
  ExpectRow(m, kModes[2]);
}

TEST(BlendModeTest, OtherNumbersWriteOnlyMode) {
  Material m;
  SetMaterialRenderingMode(m, BlendMode::Fade);
  // A number outside the table is stored in _Mode, while factors, keywords and queue stay as Fade
  // left them.
  SetMaterialRenderingMode(m, 7);
  EXPECT_EQ(m.GetInt("_Mode"), 7);
  EXPECT_EQ(m.GetInt("_SrcBlend"), 5);
  EXPECT_EQ(m.GetInt("_DstBlend"), 10);
  EXPECT_TRUE(m.IsKeywordEnabled("_ALPHABLEND_ON"));
  EXPECT_EQ(m.renderQueue, 3000);
  SetMaterialRenderingMode(m, -1);
  EXPECT_EQ(m.GetInt("_Mode"), -1);
  EXPECT_EQ(m.renderQueue, 3000);
}

TEST(MaterialTest, FloatsAndIntegersShareOneTable) {
  Material m;
  m.SetFloat("_Mode", 2);
  EXPECT_EQ(m.GetInt("_Mode"), 2);
  m.SetInt("_FresnelBright", 5);
  EXPECT_FLOAT_EQ(m.GetFloat("_FresnelBright"), 5.f);
  m.SetFloat("_DissolveAmount", 0.25f);
  EXPECT_FLOAT_EQ(m.GetFloat("_DissolveAmount"), 0.25f);
  // The second argument is what a lookup returns when nothing was declared or written under that
  // name.
  EXPECT_FLOAT_EQ(m.GetFloat("_Nothing", -3.f), -3.f);
  EXPECT_EQ(m.GetInt("_Nothing", 9), 9);
}

TEST(MaterialTest, HasPropertyCoversShaderDeclarationsAndWrites) {
  Material m;  // Standard
  EXPECT_TRUE(m.HasProperty("_Color"));
  EXPECT_TRUE(m.HasProperty("_Mode"));
  EXPECT_FALSE(m.HasProperty("_FresnelBright"));
  EXPECT_FALSE(m.HasProperty("_Rotation"));
  // A write is enough to make a property exist, even one the shader does not declare.
  m.SetColor("_TintColor", {1, 0, 0, 1});
  EXPECT_TRUE(m.HasProperty("_TintColor"));
  EXPECT_EQ(m.GetColor("_TintColor"), glm::vec4(1, 0, 0, 1));
  EXPECT_EQ(m.GetColor("_Missing", glm::vec4(0.5f)), glm::vec4(0.5f));
  m.SetTexture("_MainTex", std::make_shared<Image>());
  EXPECT_TRUE(m.HasProperty("_MainTex"));

  Material sky(Shaders::Sky);
  EXPECT_TRUE(sky.HasProperty("_Rotation"));
  EXPECT_TRUE(sky.HasProperty("_Exposure"));
  EXPECT_FLOAT_EQ(sky.GetFloat("_Exposure"), 1.f);
  EXPECT_EQ(sky.queue(), 1000);
}

TEST(MaterialTest, ShaderSwapKeepsValuesAndAddsTheNewDeclarations) {
  Material m;
  m.SetColor({0.2f, 0.4f, 0.6f, 0.8f});
  SetMaterialRenderingMode(m, BlendMode::Cutout);
  m.SetShader(Shaders::InnerGloss);
  EXPECT_EQ(m.shader(), "Custom/InnerGloss");
  EXPECT_TRUE(m.HasProperty("_FresnelBright"));
  m.SetFloat("_FresnelBright", 5);
  m.SetShader(Shaders::Standard);
  // Neither swap may reset values already set: declarations add what is absent and leave the
  // colour and _Mode as they were.
  EXPECT_EQ(m.color(), glm::vec4(0.2f, 0.4f, 0.6f, 0.8f));
  EXPECT_EQ(m.GetInt("_Mode"), 1);
  EXPECT_EQ(m.queue(), 2450);  // an explicit queue outlives the swap
}

TEST(MaterialTest, KeywordsAndDefaultQueue) {
  Material m;
  // A stored -1 means no explicit queue, so queue() falls back to the shader's own: 2000 here,
  // 3000 for water.
  EXPECT_EQ(m.renderQueue, -1);
  EXPECT_EQ(m.queue(), 2000);
  EXPECT_FALSE(m.transparent());
  m.EnableKeyword("_EMISSION");
  // Enabling twice keeps a single entry, so one disable is enough to remove it.
  m.EnableKeyword("_EMISSION");
  EXPECT_TRUE(m.IsKeywordEnabled("_EMISSION"));
  EXPECT_EQ(m.shaderKeywords().size(), 1u);
  m.DisableKeyword("_EMISSION");
  m.DisableKeyword("_NEVER_ON");
  EXPECT_FALSE(m.IsKeywordEnabled("_EMISSION"));
  EXPECT_EQ(Material(Shaders::Water).queue(), 3000);
}

// What may share an instanced draw: everything but the main colour equal.
TEST(MaterialTest, DrawsLikeIgnoresOnlyTheMainColour) {
  // `what` labels a failure, `edit` changes a copy of the base material, and `alike` says whether
  // the two may still be drawn together.
  struct Case {
    const char* what;
    void (*edit)(Material&);
    bool alike;
  } cases[] = {
      {"a copy", [](Material&) {}, true},
      {"another main colour", [](Material& m) { m.SetColor({1, 0, 0, 0.5f}); }, true},
      {"another emission colour", [](Material& m) { m.SetColor("_EmissionColor", {1, 0, 0, 1}); }, false},
      {"another float", [](Material& m) { m.SetFloat("_DissolveAmount", 0.4f); }, false},
      {"an added float", [](Material& m) { m.SetFloat("_Extra", 0); }, false},
      {"a keyword", [](Material& m) { m.EnableKeyword("_ALPHATEST_ON"); }, false},
      {"another queue", [](Material& m) { m.renderQueue = 2100; }, false},
      {"another shader", [](Material& m) { m.SetShader(Shaders::InnerGloss); }, false},
      {"a texture", [](Material& m) { m.SetTexture("_MainTex", std::make_shared<Image>()); }, false},
  };
  Material base;
  for (const Case& c : cases) {
    Material other = base;
    EXPECT_TRUE(base.DrawsLike(other)) << c.what;  // compared once before the edit, so a kept digest would show
    c.edit(other);
    EXPECT_EQ(base.DrawsLike(other), c.alike) << c.what;
    // Both directions are checked because an added property exists on one side alone; a comparison
    // that walked just the base's table would miss it.
    EXPECT_EQ(other.DrawsLike(base), c.alike) << c.what;
  }
  // Undoing an edit draws alike again; removing a keyword counts as a change.
  Material keyed = base;
  keyed.EnableKeyword("_ALPHABLEND_ON");
  EXPECT_FALSE(keyed.DrawsLike(base));
  // Disabling must leave no trace of the keyword, or the material would stay out of the shared
  // draw.
  keyed.DisableKeyword("_ALPHABLEND_ON");
  EXPECT_TRUE(keyed.DrawsLike(base));
}
