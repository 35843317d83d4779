// The beast's protection from harm, as tokens. Every grant (a skill cast, a
// revive, a video wait, a growth, an equip, a shield, a panel that holds play)
// takes a token of its own and ends only that token; the beast is protected
// while any token lives. One shared flag made whoever cleared it last win:
// a skill cancelled by eating left the beast immune for good, and a dead
// beast's skill end took back a revive's protection.
//
// Nothing may outlive what granted it: a death ends every grant but the
// death's own, and a scene change ends them all (PlayerCtrl calls Clear when
// a world starts and when it goes).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace yishou::rules {

enum class Guard : int {
  Skill,      // from the skill button until the cast's end (or its abort)
  Death,      // a dead body takes no further blows
  Revive,     // the short grace after standing up again
  Landing,    // the short grace after a restart, growth or flight lands the beast
  Video,      // while a rewarded video is being watched
  Growth,     // the role selection, from the evolve button to the choice
  Equip,      // the skill list (choosing and equipping a skill)
  Shield,     // standing inside the sea boss's shield
  LevelUp,    // the level-up card
  BossList,   // the boss list, from the challenge button to a choice or its close
  Guide,      // the first stay's guide
  Offer,      // prop cards and the online reward while their panel or video shows
  Pause,      // the pause panel
  Debug,      // a test or benchmark that keeps the beast unhurt on purpose
};
const char* GuardName(Guard g);

class Protection {
 public:
  using Token = std::uint64_t;  // 0: none

  // A new token of that kind; it lives until ended.
  static Token Grant(Guard why);
  // Grants into `slot` unless the token already there still lives (a button
  // pressed twice holds one token, not two).
  static void Hold(Token& slot, Guard why);
  // One grant of that kind, unless one already lives (a panel opened twice).
  static void Hold(Guard why);
  // Ends this token only; 0 or an already ended token changes nothing. The
  // slot reads 0 afterwards.
  static void End(Token& slot);
  static void End(Token&& token) { Token t = token; End(t); }
  // Ends every token of one kind (a panel's close ends the panel's grants).
  static void EndAll(Guard why);
  // A death: every grant ends but the death's own.
  static void EndAllBut(Guard keep);
  // A scene change: nothing carries over.
  static void Clear();

  static bool Active();
  static bool Holds(Guard why);
  static bool Alive(Token token);
  // The living grants' kinds, oldest first (state dumps and logs).
  static std::vector<std::string> Names();
};

}  // namespace yishou::rules
