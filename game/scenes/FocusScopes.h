// Keyboard and gamepad focus on the game's menus and panels (see FocusScopes.cpp).
#pragma once

namespace yishou {

struct FocusScopes {
  // After the load of `scene`: the menu's canvas and each interface
  // "...Panel" laid over the view become focus scopes (once). Returns how
  // many were added.
  static int MarkPanels(int scene);
  // The scene-loaded hook that marks them.
  static void Register();
};

}  // namespace yishou
