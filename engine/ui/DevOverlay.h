// Developer overlay on Dear ImGui: immediate-mode labels and tool windows
// drawn over the game in windowed runs. The app calls Init once a window
// and GL context exist; headless runs never call it and every call here is
// then a cheap no-op.
//
// Labels, buttons and window titles pass through the interface's translator
// (ui::Text's), so the overlay speaks the player's language; a window keeps
// its identity across a switch.
//
// ImGui's own Chinese range covers only about 2500 common characters, so
// the game passes every text it shows (`gameText`) and each of its
// characters is added to the font's glyph ranges.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include <glm/glm.hpp>

struct SDL_Window;
union SDL_Event;

namespace yishou {

struct DevOverlay {
  static bool Init(SDL_Window* window, void* glContext, std::string_view gameText, float pixelSize = 18);
  static void Shutdown();
  static bool active();

  // CPU-side font build (also used by Init): the interface font with the
  // common Chinese range plus gameText. Creates an ImGui context when none exists.
  static bool BuildFonts(std::string_view gameText, float pixelSize = 18);
  static bool FontHasGlyph(char32_t cp);  // after BuildFonts

  static bool ProcessEvent(const SDL_Event& e);  // true when ImGui wants the event
  static void NewFrame();
  static void Render();

  // One frame's label at a screen position (pixels, y down).
  static void Label(glm::vec2 screenPos, std::string_view text, glm::vec4 color = glm::vec4(1));
  // A tool window drawn every frame while the overlay is visible.
  static void AddWindow(std::string name, std::function<void()> draw);
  // A button inside a tool window's draw; true on the frame it is clicked.
  static bool Button(std::string_view label);
  // What the overlay shows for a text: its translation, when a translator is set.
  static std::string Shown(std::string_view text);
  // ImGui's label for a window or button: the shown text, with the untranslated
  // text as its identity ("Tools###工具"), so a language switch keeps its state.
  static std::string WidgetLabel(std::string_view text);
  static inline bool visible = true;
};

}  // namespace yishou
