// Dear ImGui 1.86 wiring: SDL2 + OpenGL3 back ends from the Debian static
// archive, the interface font found through engine/text's lookup.
#include "engine/ui/DevOverlay.h"

#include <SDL.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include <vector>

#include "engine/core/Log.h"
#include "engine/text/Font.h"
#include "engine/ui/Graphic.h"

namespace yishou {

namespace {

// Draws translated debug labels and tool windows over the game through ImGui, keeping fonts,
// windows and the frame flag in one function-local state object. Init builds the font atlas and
// then starts the SDL and OpenGL back ends; until that succeeds NewFrame does nothing, so inFrame
// stays false and Label, Button and Render do nothing either. A frame runs NewFrame, then any
// labels, then Render, which calls the stored window callbacks and draws the result. Shutdown puts
// the state back to its starting values and drops the registered windows.
struct OverlayState {
  bool initialised = false;
  bool ownContext = false;
  ImVector<ImWchar> ranges;  // must outlive the atlas build
  ImFont* font = nullptr;
  std::vector<std::pair<std::string, std::function<void()>>> windows;
  bool inFrame = false;
};
OverlayState& O() {
  static OverlayState s;
  return s;
}

}  // namespace

bool DevOverlay::BuildFonts(std::string_view gameText, float px) {
  auto& o = O();
  if (!ImGui::GetCurrentContext()) {
    ImGui::CreateContext();
    o.ownContext = true;
  }
  ImGuiIO& io = ImGui::GetIO();
  // A null name stops ImGui from reading or writing its settings file, so window positions are not
  // kept between runs.
  io.IniFilename = nullptr;
  // Clearing first lets a repeated call replace the fonts instead of adding to them.
  io.Fonts->Clear();
  ImFontGlyphRangesBuilder builder;
  builder.AddRanges(io.Fonts->GetGlyphRangesChineseSimplifiedCommon());
  builder.AddText(gameText.data(), gameText.data() + gameText.size());
  o.ranges.clear();
  builder.BuildRanges(&o.ranges);
  const FontLookup found = FindFont(Fonts::Setting());
  o.font = nullptr;
  if (found.ok()) {
    ImFontConfig cfg;
    // A font file can hold several faces; this picks the one the lookup found.
    cfg.FontNo = found.face;
    o.font = io.Fonts->AddFontFromFileTTF(found.path.c_str(), px, &cfg, o.ranges.Data);
  }
  if (!o.font) {
    Log::Error("DevOverlay: {}; using ImGui's built-in font (Latin only)", found.ok() ? "font failed to load" : found.error);
    o.font = io.Fonts->AddFontDefault();
  }
  return io.Fonts->Build() && o.font;
}

bool DevOverlay::FontHasGlyph(char32_t cp) {
  auto& o = O();
  // ImWchar is 16 bits wide in ImGui's default configuration, so larger code points are refused
  // before the cast: 0x1F600 would otherwise be looked up as 0xF600.
  return o.font && cp <= 0xFFFF && o.font->FindGlyphNoFallback(ImWchar(cp)) != nullptr;
}

bool DevOverlay::Init(SDL_Window* window, void* glContext, std::string_view gameText, float px) {
  auto& o = O();
  if (o.initialised) return true;
  if (!window || !glContext) return false;
  // Both back ends need a current ImGui context, which this call creates when there is none, so it
  // has to come first.
  BuildFonts(gameText, px);
  if (!ImGui_ImplSDL2_InitForOpenGL(window, glContext) || !ImGui_ImplOpenGL3_Init("#version 330 core")) {
    Log::Error("DevOverlay: ImGui back ends failed to start; overlay off");
    return false;
  }
  o.initialised = true;
  return true;
}

void DevOverlay::Shutdown() {
  auto& o = O();
  if (o.initialised) {
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
  }
  // The context also goes when only BuildFonts ran and created it; one made elsewhere is left
  // alone unless Init succeeded.
  if (ImGui::GetCurrentContext() && (o.initialised || o.ownContext)) ImGui::DestroyContext();
  // Field by field: ImVector's copy-assignment from an empty vector hands memcpy a null pointer.
  o.initialised = o.ownContext = o.inFrame = false;
  o.ranges.clear();
  o.font = nullptr;
  o.windows.clear();
}

bool DevOverlay::active() { return O().initialised; }

bool DevOverlay::ProcessEvent(const SDL_Event& e) {
  if (!O().initialised) return false;
  ImGui_ImplSDL2_ProcessEvent(&e);
  const ImGuiIO& io = ImGui::GetIO();
  const bool mouse = e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP || e.type == SDL_MOUSEMOTION ||
                     e.type == SDL_MOUSEWHEEL;
  const bool keys = e.type == SDL_KEYDOWN || e.type == SDL_KEYUP || e.type == SDL_TEXTINPUT;
  return (mouse && io.WantCaptureMouse) || (keys && io.WantCaptureKeyboard);
}

void DevOverlay::NewFrame() {
  auto& o = O();
  if (!o.initialised) return;
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  o.inFrame = true;
}

std::string DevOverlay::Shown(std::string_view text) { return ui::Text::Translated(std::string(text)); }

std::string DevOverlay::WidgetLabel(std::string_view text) { return Shown(text) + "###" + std::string(text); }

void DevOverlay::Label(glm::vec2 p, std::string_view text, glm::vec4 c) {
  if (!O().inFrame || !visible) return;
  const std::string shown = Shown(text);
  ImGui::GetForegroundDrawList()->AddText(ImVec2(p.x, p.y), ImGui::GetColorU32(ImVec4(c.r, c.g, c.b, c.a)),
                                          shown.data(), shown.data() + shown.size());
}

void DevOverlay::AddWindow(std::string name, std::function<void()> draw) {
  O().windows.emplace_back(std::move(name), std::move(draw));
}

bool DevOverlay::Button(std::string_view label) {
  return O().inFrame && ImGui::Button(WidgetLabel(label).c_str());
}

void DevOverlay::Render() {
  auto& o = O();
  if (!o.inFrame) return;
  if (visible) {
    for (auto& [name, draw] : o.windows) {
      // ImGui requires End after Begin even when Begin returns false for a collapsed window, so
      // only the callback is conditional.
      if (ImGui::Begin(WidgetLabel(name).c_str())) draw();
      ImGui::End();
    }
  }
  // A started frame is finished even while the overlay is hidden, because ImGui expects one
  // NewFrame to be closed before the next.
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  o.inFrame = false;
}

}  // namespace yishou
