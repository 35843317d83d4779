// The overlay's font holds the game's own characters beyond ImGui's common
// Chinese range, and its texts follow the interface's language.
#include <gtest/gtest.h>
#include <imgui.h>

#include "engine/text/Font.h"
#include "engine/ui/DevOverlay.h"
#include "engine/ui/Graphic.h"

namespace yishou {
namespace {

// Builds the overlay's font without and with extra game text to see which glyphs it gains, then
// changes the translator inside a bare ImGui frame and compares widget ids. BuildFonts comes
// first, before any ImGui call. The overlay's state is static, so both tests end with Shutdown.
TEST(DevOverlay, GameTextExtendsTheGlyphRanges) {
  if (!FindFont(Fonts::Setting()).ok()) GTEST_SKIP() << "no interface font on this machine";
  ASSERT_TRUE(DevOverlay::BuildFonts("", 16));
  EXPECT_TRUE(DevOverlay::FontHasGlyph(U'兽'));
  // Read now because the next BuildFonts call changes which glyphs are there.
  const bool commonHasRare = DevOverlay::FontHasGlyph(U'噬') && DevOverlay::FontHasGlyph(U'鲲');
  ASSERT_TRUE(DevOverlay::BuildFonts("噬月巨鲲", 16));
  EXPECT_TRUE(DevOverlay::FontHasGlyph(U'噬'));
  EXPECT_TRUE(DevOverlay::FontHasGlyph(U'鲲'));
  EXPECT_FALSE(commonHasRare) << "ImGui's common range now has them; the extension is still harmless";
  EXPECT_FALSE(DevOverlay::active());  // headless: no back ends started
  DevOverlay::Label({0, 0}, "ignored");  // a no-op without a frame
  DevOverlay::Shutdown();
}

TEST(DevOverlay, TextsFollowTheLanguageAndWindowsKeepTheirIdentity) {
  ASSERT_TRUE(DevOverlay::BuildFonts("", 16));
  ImGuiIO& io = ImGui::GetIO();
  // With no back end to fill them in, the display size and frame time must be set by hand before
  // NewFrame.
  io.DisplaySize = ImVec2(640, 360);
  io.DeltaTime = 1.f / 60;
  ImGui::NewFrame();
  const ImGuiID zhWindow = ImGui::GetID(DevOverlay::WidgetLabel("工具").c_str());
  const ImGuiID zhButton = ImGui::GetID(DevOverlay::WidgetLabel("宿主接口测试").c_str());
  ui::Text::SetTranslator([](const std::string& s) { return s == "工具" ? std::string("Tools") : s + " (en)"; });
  EXPECT_EQ(DevOverlay::Shown("工具"), "Tools");
  // ImGui leaves the text before ### out of the id, so the visible part can change while the
  // window stays the same.
  EXPECT_EQ(DevOverlay::WidgetLabel("工具"), "Tools###工具");
  EXPECT_EQ(ImGui::GetID(DevOverlay::WidgetLabel("工具").c_str()), zhWindow) << "a switch keeps the window and the button";
  EXPECT_EQ(ImGui::GetID(DevOverlay::WidgetLabel("宿主接口测试").c_str()), zhButton);
  ImGui::EndFrame();
  // The translator is static and would otherwise reach later tests.
  ui::Text::SetTranslator(nullptr);
  EXPECT_EQ(DevOverlay::Shown("工具"), "工具");
  DevOverlay::Shutdown();
}

}  // namespace
}  // namespace yishou
