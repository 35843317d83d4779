// The bot behind --autoplay: plays as a person would, through the same
// controls. On the menu it presses start, draws on the wheel (or picks an egg
// after a rebirth), hatches and enters the world. In the main world it
// levels in the region of its level: it walks with the move vector to the
// nearest living enemy there, presses "AttackBtn" (and the skill) until it
// falls and "EatBtn" while it is shown, calls the divine egg and the
// experience boost whenever they are ready (the videos cost nothing on the
// desktop), and steps out from under a falling dragon claw.
// At a boss's recommended level and full health it walks into the boss's
// portal (or takes the boss list when the way is long) and confirms; in the
// realm it bites the boss, uses its skill, steps out of warning circles,
// leaves through the settings' return when its health runs low and comes
// back healed, eats the fallen boss and returns through the realm's exit.
// After the sea boss it stops at the win panel.
// At a growth level it presses the evolve button and takes the strongest of
// the three cards. It answers the world's panels as a player would: the
// level-up card, the lose panel's restart, and the close button of offers
// and notes (first-game reward, guide, egg pop-up, rating prompt).
// Milestones (hatching, levels, growths, deaths, realms, bosses, the win)
// go to standard output, one line each with the game time, and a summary
// when it ends.
#pragma once
#include <glm/glm.hpp>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace yishou {

class EnemyAi;
class EnemyBorn;
class PlayerCtrl;
class Trap;

class AutoPlay : public Component {
 public:
  static constexpr const char* kTypeName = "AutoPlay";
  // Creates the bot on an object that survives scene loads.
  static AutoPlay* Begin();
  // Plays until the win panel shows or `maxSeconds` of game time pass (headless demo).
  static void RunToWin(double maxSeconds = 4 * 3600);

  float biteReach = 2.2f;     // metres from the bite point at which it stops and bites
  float pressInterval = 0.4f; // seconds between presses, as a thumb would
  float giveUpAfter = 12;     // seconds chasing one target before trying another
  float fleeBelow = 0.3f;     // share of the hit points at which it leaves a realm
  float portalWalk = 90;      // seconds it walks toward a portal before taking the boss list
  float restAtMost = 30;      // seconds of rest before it turns on whatever keeps after it

  // Counters for tests and the demo's log.
  int bites = 0, eats = 0, deaths = 0, growths = 0, restarts = 0, flees = 0, bossesBeaten = 0;
  bool won = false;  // the win panel has shown

  void Update() override;
  void OnDestroy() override;

 private:
  // What the bot is after in the world.
  enum class Aim { Level, ToBoss, Flee };

  void InMenu();
  void ChooseGrowthCard();
  // Presses the button of an open world panel; true while one is being answered.
  bool AnswerWorldPanels();
  bool AnswerBossPanels();
  void Milestones();
  void Say(const std::string& line) const;
  void InWorld();
  void InMainWorld(PlayerCtrl& p);
  void InRealm(PlayerCtrl& p, int realm);
  void GoToBoss(PlayerCtrl& p, int boss);
  void Level(PlayerCtrl& p);
  void CallVideos(const glm::vec3& at);
  // Walks clear of a falling claw or a warning area; true while it does.
  bool Dodge(const glm::vec3& at);
  // Closes on `target` and bites it (and uses the skill); `reach` beyond the bite reach.
  void Fight(PlayerCtrl& p, GameObject& target, float reach, bool useSkill);
  GameObject* PickTarget(const glm::vec3& from, const glm::vec3& around, float radius);
  // The nearest spawner of the region around `centre` that the beast is not in.
  EnemyBorn* NextSpawner(const glm::vec3& at, const glm::vec3& centre);
  void WalkToward(const glm::vec3& from, const glm::vec3& dest);
  glm::vec3 NextCorner(const glm::vec3& from, const glm::vec3& to);
  glm::vec3 BitePoint(PlayerCtrl& p) const;
  void Unstick(const glm::vec3& at);
  void GiveUp();
  void Rest(const glm::vec3& at);
  bool Skipped(const GameObject* g) const;

  // The next boss not yet beaten (0 desert ... 3 sea), or −1.
  static int NextBoss();
  static int RecommendedLevel(int boss);
  // The realm that shows (0 ... 3), or −1 in the main world.
  static int RealmShowing();
  static bool HealthAbove(float share);

  // Widgets by name or path, looked up once after each scene load (a walk
  // over every object, too dear for each frame).
  GameObject* Widget(const char* nameOrPath);
  bool Shown(const char* nameOrPath);
  bool Pressable(const char* widget);  // shown and enabled
  bool TryPress(const char* widget);
  // Presses `button` while `panel` shows; false when it cannot be pressed (the bot plays on).
  bool Answer(const char* panel, const char* button);

  struct CachedWidget {
    std::vector<Handle<GameObject>> carriers;  // every object of the name (the one of a path)
    int loads = -1;  // the scene load they were looked up after
  };
  std::unordered_map<std::string, CachedWidget> widgets_;
  int sceneLoads_ = 0;  // scene loads seen: what can bring a widget that was absent

  Handle<PlayerCtrl> world_;  // the player of the world the bot last saw
  bool eggPicked_ = false;  // the egg choice: an egg is marked, confirm next
  int lastLv_ = 0, lastState_ = -1, lastHaveRole_ = -1, lastRealm_ = -1;
  int lastBeaten_ = 0;  // the beaten bosses (a bit each) the milestones last saw
  bool lastDie_ = false;
  static inline Handle<AutoPlay> instance_;
  Handle<GameObject> target_;
  float targetTime_ = 0;
  float deadTime_ = 0;    // seconds since the target fell
  float pressCooldown_ = 0;
  std::vector<Handle<GameObject>> skipped_;  // targets given up on, the latest last
  Aim aim_ = Aim::Level;
  float aimTime_ = 0;       // seconds spent on the current aim
  glm::vec3 stuckFrom_{0};
  float stuckTime_ = 0, detour_ = 0, detourSide_ = 1;
  int detours_ = 0;      // side steps on the way to the current target
  bool walking_ = false; // the stick pushed this frame
  double lastRevive_ = -1000;
  int eatPresses_ = 0;   // presses while the eat button stayed up
  float eatRest_ = 0;    // seconds the eat button is left alone
  bool resting_ = false;  // low on health in the main world: out of the fights until it mends
  float restTime_ = 0;
  bool leaving_ = false;  // the realm's boss is eaten: its exit is welcome
  float onExit_ = 0, backOff_ = 0;  // seconds stood on the exit, and stepping off it
  float bossHpSeen_ = 0;               // the boss's hit points when they last changed,
  double bossHpAt_ = 0, standOff_ = 0; // when that was, and until when it keeps its distance
  double nextClawScan_ = 0, nextVideoTry_ = 0;
  std::vector<Handle<Trap>> claws_;
  std::vector<Handle<EnemyBorn>> spawners_;
  std::vector<glm::vec3> path_;  // the corners still ahead on the way to pathTo_
  glm::vec3 pathTo_{0};
  double pathAt_ = -10;  // falling dragon claws
  std::vector<std::pair<glm::vec3, float>> dangers_;  // centre and radius of what to stay out of, this frame
};

}  // namespace yishou
