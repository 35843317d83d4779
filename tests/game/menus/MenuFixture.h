// The smallest world the menus need: a stepping clock, tweens, the
// interface, an in-memory store, the scripted host, the sprites and the
// creature templates; the menu scene or the role panel is built on demand.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/events/EventBus.h"
#include "game/host/ScriptedHost.h"

namespace yishou {

class UiManager;
class RoleSelectPanel;

class MenuFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  static constexpr double kFrame = 1.0 / 60.0;
  static void Run(double seconds);
  // Runs frames until `done` holds or `limit` seconds have passed; the time taken.
  static double RunUntil(const std::function<bool()>& done, double limit);
  static bool Active(const std::string& nameOrPath);
  static void Press(const std::string& nameOrPath);

  UiManager* BuildMenu();
  // Leaves the menu and opens it afresh, keeping the store (a later visit).
  UiManager* ReopenMenu();
  RoleSelectPanel* BuildRolePanel();

  std::shared_ptr<ScriptedHost> host;
  Subscriptions subs;  // the test's own listeners, dropped with each fresh set-up
};

}  // namespace yishou
