// The control canvas through the real executable: the sprint recharge at the
// start, a skill cast and its invulnerability, the experience boost and the
// divine-egg call (the headless host grants videos at once), and the egg
// call's rest afterwards.
#include <gtest/gtest.h>

#include "ScenarioHarness.h"

namespace {

// A grown beast (鸡蛇兽, with the skill 憾地) past its first visit's offers.
const std::string kGrown = scn::EnterWorld(
    "{\"cmd\":\"prefs\",\"int\":{\"isHaveRole\":1,\"stateType\":1,\"monsterId\":4,\"lv\":12,\"ShowGuide\":1,"
    "\"isFirstGame\":1},\"float\":{\"hp\":60000,\"maxHp\":60000,\"atkValue\":30,\"def\":8,\"runSpeed\":6,"
    "\"maxExp\":800,\"exp\":0,\"skillCD\":3,\"originalScale_x\":1,\"originalScale_y\":1,\"originalScale_z\":1}}",
    0.5);

TEST(ControlsScenario, SprintSkillBoostAndEggCallFromTheButtons) {
  auto r = RunScenario(kGrown +
                           "{\"cmd\":\"advance\",\"seconds\":5}\n"  // the sprint ring has recharged
                           "{\"cmd\":\"press\",\"target\":\"RunBtn\"}\n"
                           "{\"cmd\":\"press\",\"target\":\"SkillBtn\"}\n{\"cmd\":\"advance\",\"seconds\":0.5}\n"
                           "{\"cmd\":\"dump\"}\n"
                           "{\"cmd\":\"press\",\"target\":\"ExpUpBtn\"}\n"  // videos off: no question first
                           "{\"cmd\":\"advance\",\"seconds\":0.2}\n"
                           "{\"cmd\":\"dump\"}\n"
                           "{\"cmd\":\"press\",\"target\":\"EggCallBtn\"}\n"
                           "{\"cmd\":\"advance\",\"seconds\":0.2}\n"
                           "{\"cmd\":\"dump\"}\n"
                           "{\"cmd\":\"press\",\"target\":\"EggCallBtn\"}\n",
                       FreshDataDir("controls"));
  ASSERT_EQ(r.dumps.size(), 3u) << r.log;
  EXPECT_EQ(r.dumps[0]["player"]["isGod"], true) << "a cast protects the beast";
  EXPECT_NE(std::find(r.dumps[0]["active"].begin(), r.dumps[0]["active"].end(), "RunEffect"),
            r.dumps[0]["active"].end());
  EXPECT_EQ(r.dumps[1]["tip"], "3分钟内,击败怪物将大幅提升经验值!");
  // The video's protection ended with it; the cast still under way keeps its own.
  EXPECT_EQ(r.dumps[1]["player"]["guards"], nlohmann::json::array({"skill"}));
  EXPECT_EQ(r.dumps[2]["tip"], "5s后神蛋降临!");
  // The egg call rests for ten seconds: a player cannot press it again at once.
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.log.find("EggCallBtn\" is disabled"), std::string::npos) << r.log;
}

}  // namespace
