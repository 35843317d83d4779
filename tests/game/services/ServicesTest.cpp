#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/services/Analytics.h"
#include "game/services/TipLine.h"

using namespace yishou;

// A world loaded again makes its new game manager wake before the old one is
// destroyed: the old one's detach must leave the new line showing tips.
TEST(ServicesTest, ALateDetachOfTheOldOwnerLeavesTheNewOneAttached) {
  std::vector<std::string> shownOld, shownNew, logged;
  int oldOwner = 0, newOwner = 0;
  TipLine::Attach(&oldOwner, [&](const std::string& t) { shownOld.push_back(t); });
  TipLine::Tip("first");
  TipLine::Attach(&newOwner, [&](const std::string& t) { shownNew.push_back(t); });
  TipLine::Detach(&oldOwner);
  TipLine::Tip("second");
  EXPECT_EQ(shownOld, std::vector<std::string>{"first"});
  EXPECT_EQ(shownNew, std::vector<std::string>{"second"});
  TipLine::Detach(&newOwner);
  TipLine::Tip("dropped");  // no line: logged, not shown, no crash
  EXPECT_EQ(shownNew.size(), 1u);

  Analytics::Attach(&oldOwner, [&](const std::string& e) { logged.push_back(e); });
  Analytics::Event("firstAttack");
  Analytics::Detach(&newOwner);  // not the owner: stays
  Analytics::Event("firstEat");
  Analytics::Detach(&oldOwner);
  Analytics::Event("lost");
  EXPECT_EQ(logged, (std::vector<std::string>{"firstAttack", "firstEat"}));
}

// A tip shown by a display that attaches another owner meanwhile (a scene
// change in the middle of the call) runs to its end on the display it started on.
TEST(ServicesTest, ADisplayThatReattachesDuringATipFinishesIt) {
  int a = 0, b = 0;
  std::vector<std::string> seen;
  TipLine::Attach(&a, [&](const std::string& t) {
    TipLine::Attach(&b, [&](const std::string& u) { seen.push_back("b:" + u); });
    seen.push_back("a:" + t);
  });
  TipLine::Tip("one");
  TipLine::Tip("two");
  EXPECT_EQ(seen, (std::vector<std::string>{"a:one", "b:two"}));
  TipLine::Detach(&b);
}
