// Fights in XLY through the real executable: a bite too weak for the
// target's hide, prey running from the beast whichever side it comes from,
// and a body that, once eaten, cannot be eaten again after its region is
// left and entered anew. The driver teleports rather than walks where the
// way there is not what is checked, to keep each run short.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "ScenarioHarness.h"

namespace {

using nlohmann::json;
using scn::Advance;
using scn::Has;
using scn::LiveGame;

// XLY's northern spawning ground (chickens and frogs) lies 18 m north of
// the landing point, 12 m across; the landing point itself is outside it.
constexpr double kGroundNorth = 18;

// A cub as CubPrefs leaves it but hardy enough that nothing in XLY ends the
// run, with the given bite.
std::string Beast(double atk) {
  return scn::CubPrefs() + scn::Prefs(json::object(), {{"hp", 5000}, {"maxHp", 5000}, {"atkValue", atk}});
}

// The game of one test: the world entered, the beast put down inside the
// northern ground and the ground filled.
class CombatScenario : public ::testing::Test {
 protected:
  // Starts the game with a beast of bite `atk`; the dump once the ground is
  // full (null when the game did not come up).
  json Enter(const std::string& name, double atk) {
    game_.emplace(FreshDataDir(name));
    if (!game_->ok()) return nullptr;
    game_->Send(scn::EnterWorld(Beast(atk), 0.5));
    json d = game_->Dump();
    if (!d.is_object() || !d["player"]["pos"].is_array()) return nullptr;
    landing = d["player"]["pos"];
    game_->Send(scn::Teleport(landing[0].get<double>(), landing[1].get<double>() + 1,
                              landing[2].get<double>() + kGroundNorth - 4) +
                Advance(1));
    return game_->Dump();
  }
  LiveGame& Game() { return *game_; }
  // The nearest living frog in `d` (it neither fights back nor runs), -1 for none.
  static int Frog(const json& d) { return scn::NearestLiving(d, "爪蛙"); }

  json landing;  // where the beast came into the world

 private:
  std::optional<LiveGame> game_;
};

// Walks up to enemy `index` and bites it until `done` says so (given each
// dump); false when 60 steps were not enough.
template <class Done> bool BiteUntil(LiveGame& game, size_t index, Done done) {
  for (int step = 0; step < 60; ++step) {
    json d = game.Dump();
    if (!d.is_object()) return false;
    if (done(d)) return true;
    scn::StepToward(game, d, d["enemies"][index], true);
  }
  return false;
}

// A frog (it neither fights back nor runs) bitten by a beast whose attack is
// below the frog's defence of 6: at full health the bite must not lift it
// past its maximum; hurt, the bite must not heal it. The enemy card showing
// again proves the weak bite landed.
TEST_F(CombatScenario, ABiteBelowTheTargetsDefenceNeverHealsIt) {
  json d = Enter("combat-weak", 1);
  ASSERT_TRUE(d.is_object());
  LiveGame& game = Game();
  const int frog = Frog(d);
  ASSERT_GE(frog, 0) << "no frog in XLY's northern ground: " << d["enemies"].dump();
  const size_t i = size_t(frog);
  const double maxHp = d["enemies"][i]["maxHp"].get<double>();
  ASSERT_GT(maxHp, 0);

  double hp = maxHp;
  auto neverRises = [&](const json& dd) {
    const double now = dd["enemies"][i]["hp"].get<double>();
    EXPECT_LE(now, hp + 1e-3) << "a bite of attack 1 healed the frog";
    EXPECT_LE(now, maxHp + 1e-3) << "past its maximum";
    return !dd["hud"]["enemy"].is_null();
  };
  // At full health.
  ASSERT_TRUE(BiteUntil(game, i, neverRises)) << "no weak bite reached the frog";

  // A real bite first (attack 30: 24 ± 15 % of its 75), then the weak one again.
  game.Send(scn::Prefs(json::object(), {{"atkValue", 30}}));
  ASSERT_TRUE(BiteUntil(game, i, [&](const json& dd) { return dd["enemies"][i]["hp"].get<double>() < maxHp - 1; }));
  d = game.Dump();
  hp = d["enemies"][i]["hp"].get<double>();
  ASSERT_GT(hp, 0) << "one bite of 30 must not fell a frog";
  // Every card the bites showed has been put away after its 5 s.
  game.Send(scn::Prefs(json::object(), {{"atkValue", 1}}) + Advance(5.2));
  d = game.Dump();
  ASSERT_TRUE(d["hud"]["enemy"].is_null());
  EXPECT_TRUE(BiteUntil(game, i, neverRises)) << "no weak bite reached the hurt frog";
  d = game.Dump();
  EXPECT_LE(d["enemies"][i]["hp"].get<double>(), hp + 1e-3);
  EXPECT_FALSE(d["player"]["isDie"].get<bool>());
  EXPECT_EQ(game.Finish(), 0);
}

// A chicken startled by the beast 3 m to its north, south, east or west runs
// away from it: within a second it is further off, and its path points away
// from where the beast stands (a fixed heading would send it into the
// beast from two of the four sides).
TEST_F(CombatScenario, PreyFleesAwayFromTheBeastFromEverySide) {
  json d = Enter("combat-flee", 1);
  ASSERT_TRUE(d.is_object());
  LiveGame& game = Game();
  struct Side {
    const char* name;
    double x, z;  // where the beast stands, from the chicken
  };
  for (const Side& side : {Side{"north", 0, 1}, Side{"south", 0, -1}, Side{"east", 1, 0}, Side{"west", -1, 0}}) {
    SCOPED_TRACE(side.name);
    // A calm chicken, well away from the beast (those it startled last time
    // settle once they are 9 m off).
    int chicken = -1;
    for (int wait = 0; wait < 20 && chicken < 0; ++wait) {
      d = game.Dump();
      const auto& enemies = d["enemies"];
      for (size_t k = 0; k < enemies.size() && chicken < 0; ++k) {
        const auto& e = enemies[k];
        if (e["kind"] == "鸡" && e["hp"].get<double>() > 0 && e["active"] == true &&
            (e["state"] == "Patrol" || e["state"] == "Idle") && scn::Flat(e["pos"], d["player"]["pos"]) > 7)
          chicken = int(k);
      }
      if (chicken < 0) game.Send(Advance(0.5));
    }
    ASSERT_GE(chicken, 0) << "no calm chicken: " << d["enemies"].dump();
    const size_t i = size_t(chicken);
    const json at = d["enemies"][i]["pos"];
    game.Send(scn::Teleport(at[0].get<double>() + 3 * side.x, at[1].get<double>() + 1, at[2].get<double>() + 3 * side.z) +
              Advance(0.1));
    const json d0 = game.Dump();
    game.Send(Advance(1.2));
    const json d1 = game.Dump();
    const json& e0 = d0["enemies"][i];
    const json& e1 = d1["enemies"][i];
    EXPECT_EQ(e1["state"], "Escape");
    const json& me = d1["player"]["pos"];
    EXPECT_GT(scn::Flat(e1["pos"], me), scn::Flat(e0["pos"], me) + 1) << "it did not get away";
    // The heading of its run against the way straight away from the beast.
    const double rx = e1["pos"][0].get<double>() - e0["pos"][0].get<double>();
    const double rz = e1["pos"][2].get<double>() - e0["pos"][2].get<double>();
    const double ax = e0["pos"][0].get<double>() - me[0].get<double>();
    const double az = e0["pos"][2].get<double>() - me[2].get<double>();
    const double cosine = (rx * ax + rz * az) / (std::hypot(rx, rz) * std::hypot(ax, az) + 1e-9);
    EXPECT_GT(cosine, 0.6) << "ran " << rx << ", " << rz << " with the beast at " << -ax << ", " << -az;
  }
  EXPECT_EQ(game.Finish(), 0);
}

// A frog bitten down and eaten; the beast leaves the frogs' ground and comes
// back to where the body lay: it is gone (or up again, once its revival
// is due), never a body to eat a second time.
TEST_F(CombatScenario, AnEatenBodyIsNotEdibleAgainAfterItsGroundIsReentered) {
  json d = Enter("combat-eaten", 500);
  ASSERT_TRUE(d.is_object());
  LiveGame& game = Game();
  const int frog = Frog(d);
  ASSERT_GE(frog, 0) << "no frog in XLY's northern ground: " << d["enemies"].dump();
  const size_t i = size_t(frog);
  const double exp0 = d["player"]["exp"].get<double>();
  ASSERT_TRUE(BiteUntil(game, i, [&](const json& dd) { return dd["enemies"][i]["hp"].get<double>() <= 0; }));
  for (int step = 0; step < 10 && d["player"]["exp"].get<double>() <= exp0; ++step) {
    d = game.Dump();
    if (Has(d["active"], "EatBtn")) game.Send(scn::Move(0, 0) + scn::Press("EatBtn"));
    game.Send(Advance(1.5));
  }
  d = game.Dump();
  ASSERT_GT(d["player"]["exp"].get<double>(), exp0) << "the frog was not eaten";
  ASSERT_EQ(d["enemies"][i]["active"], false) << "an eaten body is put away";
  const json body = d["enemies"][i]["pos"];

  // Out of the ground (back to the landing point) and in again, by the body.
  game.Send(scn::Teleport(landing[0].get<double>(), landing[1].get<double>() + 1, landing[2].get<double>()) +
            Advance(0.5));
  d = game.Dump();
  ASSERT_LT(scn::Flat(d["player"]["pos"], landing), 1) << "the beast never left the ground";
  game.Send(scn::Teleport(body[0].get<double>() + 1, body[1].get<double>() + 1, body[2].get<double>()) + Advance(1));
  for (int look = 0; look < 2; ++look) {
    d = game.Dump();
    const json& e = d["enemies"][i];
    EXPECT_TRUE(e["active"] == false || e["hp"].get<double>() >= e["maxHp"].get<double>())
        << "the eaten frog is back as a body: " << e.dump();
    EXPECT_FALSE(Has(d["active"], "EatBtn")) << "something to eat by the eaten frog's place";
    game.Send(Advance(1));
  }
  EXPECT_EQ(game.Finish(), 0);
}

}  // namespace
