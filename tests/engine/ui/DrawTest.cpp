// What the canvas puts in the overlay: order, fills, texts, fades; and the
// procedural sprites of content/ui.
#include "UiFixture.h"

#include <cmath>

namespace yishou::ui {
namespace {

using Draw = UiFixture;

// Builds small UI trees, runs a frame and reads the quads the canvas left in the overlay list; the
// last tests draw sprites from recipes instead. Quads() returns the live list by reference, and a
// frame refills it, so a quad has to be read again after Frame(). SpriteFactory is static too, so
// its tests clear it before loading.
const std::vector<Quad2D>& Quads() { return DrawList2D::Overlay().quads(); }

TEST_F(Draw, OrderInactiveAndFadesAndTheListIsRefilledEachFrame) {
  GameObject* a = Panel("A", canvasGo, {0, 0}, {100, 100});
  a->GetComponent<Image>()->color = {1, 0, 0, 1};
  GameObject* child = Panel("AChild", a, {0, 0}, {10, 10});
  child->GetComponent<Image>()->color = {0, 1, 0, 1};
  GameObject* b = Panel("B", canvasGo, {0, 0}, {50, 50});
  b->GetComponent<Image>()->color = {0, 0, 1, 1};
  Frame();
  ASSERT_EQ(Quads().size(), 3u);
  EXPECT_EQ(Quads()[0].color, glm::vec4(1, 0, 0, 1));  // parent, then its child, then the later sibling
  EXPECT_EQ(Quads()[1].color, glm::vec4(0, 1, 0, 1));
  EXPECT_EQ(Quads()[2].color, glm::vec4(0, 0, 1, 1));
  Frame();
  EXPECT_EQ(Quads().size(), 3u);  // cleared, not appended

  a->SetActive(false);
  b->AddComponent<CanvasGroup>()->alpha = 0.5f;
  Frame();
  // Turning A off hides AChild with it, which leaves B, its alpha of 1 multiplied by the group's
  // 0.5.
  ASSERT_EQ(Quads().size(), 1u);
  EXPECT_FLOAT_EQ(Quads()[0].color.a, 0.5f);
  canvasGo->SetActive(false);
  Frame();
  EXPECT_TRUE(Quads().empty());
}

TEST_F(Draw, FillAmountIsClampedAndCutsTheQuad) {
  GameObject* g = Panel("Bar", canvasGo, {0, 0}, {200, 40});  // screen x 540..740, y 340..380
  auto* img = g->GetComponent<Image>();
  img->type = Image::Type::Filled;
  img->fillMethod = Image::FillMethod::Horizontal;
  struct Case {
    float set, want;
  } cases[] = {{0.25f, 0.25f}, {-3, 0}, {7, 1}, {1, 1}, {std::nanf(""), 0}, {0.5f, 0.5f}};
  for (const Case& c : cases) {
    img->SetFillAmount(c.set);
    EXPECT_FLOAT_EQ(img->fillAmount(), c.want) << c.set;
    Frame();
    // An empty bar adds no quad at all, so there is nothing to index below.
    if (c.want == 0) { EXPECT_TRUE(Quads().empty()); continue; }
    ASSERT_EQ(Quads().size(), 1u);
    EXPECT_NEAR(Quads()[0].corners[2].x - Quads()[0].corners[0].x, 200 * c.want, 1e-3);
    // The texture is cut by the same share as the width, so at 0.25 the bar shows the left 50
    // pixels' worth of the picture instead of squeezing it.
    EXPECT_NEAR(Quads()[0].uv.z, c.want, 1e-5);
  }
  img->fillMethod = Image::FillMethod::Vertical;  // from the bottom
  img->SetFillAmount(0.25f);
  Frame();
  // Screen y grows downwards: a quarter of 40 is 10, so the top edge moves from 340 to 370 and the
  // bottom stays at 380.
  EXPECT_NEAR(Quads()[0].corners[0].y, 370, 1e-3);
  EXPECT_NEAR(Quads()[0].corners[2].y, 380, 1e-3);

  img->fillMethod = Image::FillMethod::Radial360;  // a pie cut into a private image
  img->fillOrigin = 2;  // top, clockwise
  Rt(g)->sizeDelta = {64, 64};
  Frame();
  ASSERT_EQ(Quads().size(), 1u);
  const ImagePtr pie = Quads()[0].image;
  ASSERT_TRUE(pie);
  // The pie is RGBA, four bytes a pixel with alpha last. The lambda keeps reading this same image,
  // so the check after the change to 0.75 relies on the pie being redrawn in place.
  auto alphaAt = [&](int x, int y) { return pie->pixels[size_t((y * pie->width + x) * 4 + 3)]; };
  EXPECT_EQ(alphaAt(48, 16), 255);  // top-right quarter filled
  EXPECT_EQ(alphaAt(16, 16), 0);    // top-left empty
  EXPECT_EQ(alphaAt(16, 48), 0);
  const uint64_t v = pie->version;
  Frame();
  EXPECT_EQ(pie->version, v);  // unchanged amount: not redrawn
  img->SetFillAmount(0.75f);
  Frame();
  EXPECT_GT(Quads()[0].image->version, v);
  // Three quarters clockwise from the top also cover the bottom left, which was empty at 0.25.
  EXPECT_EQ(alphaAt(16, 48), 255);
}

TEST_F(Draw, TextGoesThroughTheGlyphAtlas) {
  GameObject* g = Box("Tip", canvasGo, {0, 0}, {400, 100});
  auto* t = g->AddComponent<Text>();
  t->fontSize = 20;
  t->text = "击败<color=#ffff00>魔鏖巨蝎</color>!";
  t->alignment = TextAnchor::MiddleCenter;
  Frame();
  // Two characters, four inside the tag and the exclamation mark; the tags themselves draw
  // nothing.
  ASSERT_EQ(Quads().size(), 7u);
  for (const Quad2D& q : Quads()) {
    ASSERT_TRUE(q.image);
    EXPECT_EQ(q.image->format, PixelFormat::R8);
    // The box is 400 wide and centred on x 640, so it spans 440 to 840.
    EXPECT_GE(q.corners[0].x, 440);
    EXPECT_LE(q.corners[2].x, 840);
  }
  EXPECT_EQ(Quads()[0].color, glm::vec4(1));
  EXPECT_EQ(Quads()[2].color, glm::vec4(1, 1, 0, 1));
  t->text = "";
  Frame();
  EXPECT_TRUE(Quads().empty());
  t->text = "\xE5\xBC<color=#zz>";  // bad bytes and a bad tag: shown, not fatal
  Frame();
  EXPECT_FALSE(Quads().empty());
}

TEST_F(Draw, DisabledButtonLooksGrey) {
  Button* b = MakeButton("B", canvasGo, {0, 0}, {100, 100}, nullptr);
  Frame();
  EXPECT_EQ(Quads()[0].color, glm::vec4(1));
  b->interactable = false;
  Frame();
  EXPECT_LT(Quads()[0].color.r, 0.7f);
  EXPECT_LT(Quads()[0].color.a, 1.f);
}

TEST(SpriteFactoryTest, EveryContentRecipeDraws) {
  Fonts::SetDefault(Font::BoxFont());
  SpriteFactory::Clear();
  ASSERT_TRUE(SpriteFactory::LoadRecipes(std::string(YISHOU_SOURCE_DIR) + "/content/ui/sprites.json"));
  const auto names = SpriteFactory::Names();
  EXPECT_GE(names.size(), 10u);
  for (const std::string& n : names) {
    SpritePtr s = SpriteFactory::Get(n);
    ASSERT_TRUE(s && s->image) << n;
    size_t opaque = 0;
    // Starts at byte 3 and steps by 4 to visit alpha alone; the threshold keeps faint pixels from
    // counting as a drawn shape.
    for (size_t i = 3; i < s->image->pixels.size(); i += 4) opaque += s->image->pixels[i] > 64;
    EXPECT_GT(opaque, 0u) << n;
    EXPECT_EQ(SpriteFactory::Get(n), s) << "cached";
  }
  EXPECT_EQ(SpriteFactory::problems(), 0);
  // A circle is clear in its corners and solid in its middle.
  SpritePtr c = SpriteFactory::Get("UI/Circle");
  const auto& px = c->image->pixels;
  EXPECT_EQ(px[3], 0);
  // Row 32, column 32 of an image 64 pixels wide; px[3] above is the alpha of the first corner
  // pixel.
  EXPECT_EQ(px[size_t((32 * 64 + 32) * 4 + 3)], 255);
}

TEST(SpriteFactoryTest, BadRecipesAreReportedAndStillDraw) {
  SpriteFactory::Clear();
  // Faulty entries are counted as problems but the load still succeeds, unlike text that isn't
  // JSON, which returns false.
  ASSERT_TRUE(SpriteFactory::LoadRecipesFromText(R"({"sprites":[
    {"name":"Odd","size":[16,16],"layers":[{"shape":"hexagon"},{"shape":"circle","fill":"red"},
      {"shape":"roundRect","radius":"big"}]},
    {"size":[8,8]}
  ]})", "test.json"));
  EXPECT_TRUE(SpriteFactory::Get("Odd"));
  EXPECT_EQ(SpriteFactory::problems(), 4);  // bad shape, bad colour, bad radius, nameless entry
  EXPECT_TRUE(SpriteFactory::Get("Missing"));  // white stand-in
  // The unknown name adds one to the four above.
  EXPECT_EQ(SpriteFactory::problems(), 5);
  EXPECT_FALSE(SpriteFactory::LoadRecipesFromText("{not json", "broken.json"));
  SpriteFactory::Clear();
}

}  // namespace
}  // namespace yishou::ui
