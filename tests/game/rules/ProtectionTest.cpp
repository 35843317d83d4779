// Protection tokens: each grant ends only itself, and a death and a scene
// change end what they must.
#include <gtest/gtest.h>

#include "game/rules/Protection.h"

namespace yishou::rules {
namespace {

class ProtectionTest : public ::testing::Test {
 protected:
  void SetUp() override { Protection::Clear(); }
  void TearDown() override { Protection::Clear(); }
};

TEST_F(ProtectionTest, EachGrantEndsOnlyItself) {
  Protection::Token skill = Protection::Grant(Guard::Skill);
  Protection::Token revive = Protection::Grant(Guard::Revive);
  EXPECT_TRUE(Protection::Active());
  Protection::End(skill);
  EXPECT_EQ(skill, 0u) << "the slot reads empty once ended";
  EXPECT_TRUE(Protection::Active()) << "the skill's end leaves the revive's grant";
  Protection::Token again = revive;
  Protection::End(again);
  Protection::End(revive);  // a second end of the same token changes nothing
  EXPECT_FALSE(Protection::Active());
}

TEST_F(ProtectionTest, HoldKeepsOneTokenPerSlotAndKind) {
  Protection::Token slot = 0;
  Protection::Hold(slot, Guard::Video);
  const Protection::Token first = slot;
  Protection::Hold(slot, Guard::Video);
  EXPECT_EQ(slot, first) << "a button pressed twice holds one grant";
  Protection::Hold(Guard::Equip);
  Protection::Hold(Guard::Equip);
  EXPECT_EQ(Protection::Names(), (std::vector<std::string>{"video", "equip"}));
  Protection::EndAll(Guard::Equip);
  EXPECT_EQ(Protection::Names(), (std::vector<std::string>{"video"}));
}

TEST_F(ProtectionTest, DeathAndSceneChangeEndTheirs) {
  Protection::Grant(Guard::Skill);
  Protection::Grant(Guard::LevelUp);
  Protection::Grant(Guard::Death);
  Protection::EndAllBut(Guard::Death);
  EXPECT_EQ(Protection::Names(), (std::vector<std::string>{"death"}));
  Protection::Token stale = Protection::Grant(Guard::Revive);
  Protection::Clear();
  EXPECT_FALSE(Protection::Active());
  // A token kept past a scene change cannot end a grant of the next scene.
  Protection::Token next = Protection::Grant(Guard::Pause);
  EXPECT_NE(next, stale);
  Protection::End(stale);
  EXPECT_TRUE(Protection::Alive(next));
}

}  // namespace
}  // namespace yishou::rules
