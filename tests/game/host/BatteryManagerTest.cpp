// The developer overlay's battery figures from a fixture of the kernel's
// power-supply files, and the lines shown without a battery.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/Runtime.h"
#include "engine/render/Screen.h"
#include "game/host/BatteryManager.h"

using namespace yishou;

namespace {

// Points the power-supply reader at a temporary folder and checks the readings and overlay lines
// it leads to. Write lays down the one-line files of a supply, and SetUp leaves a mains adapter
// there, so a battery has to be picked out from another kind of supply. The folder root, the build
// switches and the frame-rate target are process-wide, so a test that changes the first two relies
// on their being put back.
class BatteryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Runtime::Reset();
    dir = std::filesystem::path(::testing::TempDir()) / "power_supply";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "AC");
    Write("AC/type", "Mains");
    saved = Power::root;
    Power::root = dir;
  }
  void TearDown() override {
    Power::root = saved;
    Runtime::Reset();
  }
  void Write(const std::string& rel, const std::string& text) {
    // An output stream does not create folders, so the parent comes first; a test can then name
    // "BAT0/type" without preparing BAT0.
    std::filesystem::create_directories((dir / rel).parent_path());
    std::ofstream(dir / rel) << text << "\n";
  }
  std::filesystem::path dir, saved;
};

TEST_F(BatteryTest, ChargeCountingBatteryReadsInMilliunits) {
  Write("BAT0/type", "Battery");
  Write("BAT0/voltage_now", "11400000");  // µV
  Write("BAT0/charge_full", "4800000");   // µAh
  Write("BAT0/current_now", "1200000");   // µA
  auto r = Power::Read();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->capacity, 4800);
  EXPECT_FLOAT_EQ(r->voltage, 11.4f);
  EXPECT_FLOAT_EQ(r->electricity, 1200);
}

TEST_F(BatteryTest, EnergyCountingBatteryConvertsThroughTheVoltage) {
  Write("BAT1/type", "Battery");
  Write("BAT1/voltage_now", "12000000");
  Write("BAT1/energy_full", "48000000");  // µWh: 48 Wh at 12 V is 4000 mAh
  Write("BAT1/power_now", "6000000");     // µW: 6 W at 12 V is 500 mA
  auto r = Power::Read();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->capacity, 4000);
  EXPECT_FLOAT_EQ(r->electricity, 500);
}

TEST_F(BatteryTest, SmallValuesAreMilliampsLargeOnesMicroamps) {
  // The unit is told from the size alone, with the border at 10000: 9999 is kept as it is, while
  // 10000 is divided by 1000 and gives 10.
  EXPECT_FLOAT_EQ(Power::ToMA(9999), 9999);
  EXPECT_FLOAT_EQ(Power::ToMA(10000), 10);
  EXPECT_FLOAT_EQ(Power::ToMA(2500000), 2500);
}

TEST_F(BatteryTest, OverlayLinesWithAndWithoutABattery) {
  auto* m = BatteryManager::Instance();
  m->m_FPS = 58;
  m->battery.reset();
  auto lines = m->Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "FPS: 58Hz"), lines.end());
  EXPECT_EQ(lines.back(), "no battery");

  m->battery = BatteryReading{4000, 12, 500};
  m->e = 500;
  lines = m->Lines();
  // 12 V times 500 mA gives 6000 mW, and 4000 mAh over 500 mA gives the 8.00 h below.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "功率: 6000mW"), lines.end());
  EXPECT_EQ(lines.back(), "时长: 8.00h");
  m->e = 0;  // nothing drawn: no division by zero
  EXPECT_EQ(m->Lines().back(), "时长: -");
}

TEST_F(BatteryTest, NoBatteryFolderMeansNoReadingAndTheCapIsSetAtStart) {
  EXPECT_FALSE(Power::Read());
  Power::root = dir / "missing";
  EXPECT_FALSE(Power::Read());
  Application::targetFrameRate = -1;
  BatteryManager::Instance();
  Runtime::Tick(1.0 / 60);
  EXPECT_EQ(Application::targetFrameRate, BuildConfig::islockFPS ? BuildConfig::frameCap : -1);
}

TEST_F(BatteryTest, TheBuildsSwitchesSetTheCap) {
  const bool lock = BuildConfig::islockFPS;
  const int cap = BuildConfig::frameCap;
  struct Case {
    bool lock;
    int cap;
    int want;
  } cases[] = {{true, 60, 60}, {true, 144, 144}, {false, 60, -1}};
  for (const Case& c : cases) {
    Runtime::Reset();
    BuildConfig::islockFPS = c.lock;
    BuildConfig::frameCap = c.cap;
    // No case expects 30, so the unlocked case passes only if -1 is really written, not if the
    // rate is left untouched.
    Application::targetFrameRate = 30;
    BatteryManager::Instance();
    Runtime::Tick(1.0 / 60);
    EXPECT_EQ(Application::targetFrameRate, c.want) << "lock " << c.lock << ", cap " << c.cap;
  }
  BuildConfig::islockFPS = lock;
  BuildConfig::frameCap = cap;
}

}  // namespace
