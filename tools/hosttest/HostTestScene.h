// The host test scene: one button for each operation the game asks of the
// host (adverts, banners, native pictures, toasts, rating, analytics, the
// game centre, exit), pressed one by one, with every call and every
// callback that comes back listed on screen as it arrives. Reached with
// `--scene host-test` and from the developer overlay; "BackBtn" returns to
// the menu. Not part of the player's game: its build index sits apart from
// the start-up, menu and world scenes.
#pragma once
#include <string>
#include <vector>

namespace yishou {

struct HostTestScene {
  static constexpr int kBuildIndex = 9;
  static constexpr const char* kFlagName = "host-test";
  static void Register();  // the scene and its "hostTest" dump field
  static void Open();      // load it now (from the developer overlay)
  // The lines shown, oldest first ("→ showVideo", "← onVideoComplete").
  static const std::vector<std::string>& Lines();
};

}  // namespace yishou
