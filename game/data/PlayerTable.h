// The player's beast: the read-only roster of playable beasts in five pools
// by growth class, and the current beast's stats, each kept under its own
// preferences key (no copy in memory: other code reads the same keys). On
// top sit the three rules the game leans on: initialising a beast from its
// roster record, what each level adds, and when the beast may grow.
#pragma once
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/data/PrefProperty.h"

namespace yishou {

enum class StateType : int { 幼兽 = 0, 猛兽 = 1, 荒兽 = 2, 幻兽 = 3, 神兽 = 4 };
enum class MonsterType : int { 普通 = 0, 稀有 = 1, 神话 = 2, 史诗 = 3 };
enum class MonsterId : int {
  爪蛙 = 0, 仙羊, 猪刚鬣, 巨甲虫, 鸡蛇兽, 白鵺, 举父, 螃蟹,
  麒麟, 合枳, 白虎, 厉诡, 蛊雕, 玄武, 金乌, 烛龙,
  青龙, 朱雀, 巨蝎, 白猿, 火龙, 巨鲲, 猛犸, 精卫,
  鳍牛, 寄居蟹, 当康, 狡, 翼虎, 白泽, 讙, 盘瓠,
};
inline constexpr int kMonsterIdCount = 32;
std::string_view MonsterIdName(MonsterId id);
std::optional<MonsterId> MonsterIdFromName(std::string_view name);
std::optional<MonsterType> MonsterTypeFromName(std::string_view name);

// One roster record. Images and templates are resource names.
struct MonsterData {
  MonsterId monsterId = MonsterId::爪蛙;
  MonsterType monsterType = MonsterType::普通;
  std::string name;
  std::string describe;
  float hp = 0;
  float hpReceiveRate = 0;
  float atkValue = 0;
  float def = 0;
  float runSpeed = 0;
  glm::vec3 originalScale{1};
  float cameraHight = 0;
  float cameraDis = 0;
  float cameraOffset = 0;
  std::string headPortrait;  // sprite name
  std::string BigIcon;       // sprite name
  std::string prefab;        // model template ("Monster/<id>")
  std::string skill;         // skill template, empty when the beast has none
  std::string skillDesc;
  float skillCd = 0;
};

struct MonsterPool {
  StateType stateType = StateType::幼兽;
  std::vector<MonsterData> Monsters;
};

class PlayerTable {
 public:
  // Loads "PlayerTable" from the content folder on first use (throws
  // ContentError at start-up on bad data; see Load).
  static PlayerTable& Instance();
  // Reads and validates the roster file; throws ContentError naming file, entry and field.
  static PlayerTable Load(const std::string& file = "PlayerTable.json");
  static void SetInstance(PlayerTable table);  // tests and start-up
  PlayerTable() = default;
  PlayerTable(const PlayerTable&) = default;
  PlayerTable(PlayerTable&&) = default;
  // Assignment would copy every stored value onto itself through the store.
  PlayerTable& operator=(const PlayerTable&) = delete;

  MonsterPool Y_Pool, M_Pool, H_Pool, A_Pool, S_Pool;

  // --- the current beast, one key each ---
  FlushedInt stateType{keys::stateType};
  FlushedInt monsterId{keys::monsterId};
  FlushedInt lv{keys::lv};
  FlushedFloat exp{keys::exp};
  FlushedFloat maxExp{keys::maxExp};
  FlushedFloat hp{keys::hp};
  FlushedFloat maxHp{keys::maxHp};
  FlushedFloat hpReceiveRate{keys::hpReceiveRate};
  FlushedFloat atkValue{keys::atkValue};
  FlushedFloat def{keys::def};
  FlushedFloat skillDamage{keys::skillDamage};
  FlushedFloat skillCD{keys::skillCD};
  FlushedFloat runSpeed{keys::runSpeed};
  FlushedVec3 originalScale{keys::originalScale};
  FlushedFloat cameraHight{keys::cameraHight};
  FlushedFloat cameraDis{keys::cameraDis};
  FlushedFloat cameraOffset{keys::cameraOffset};

  // --- derived from the roster record of the stored class and beast ---
  std::string monsterName() const;
  std::string describe() const;
  float skillCd() const;
  std::string prefab() const;
  std::string skill() const;
  std::string headPortrait() const;
  std::string classInfo() const;

  const MonsterData* GetMonsterData(int stateType, int monsterId) const;
  // The roster record of the beast the player wears. In a growth the class is
  // the new one from the choice on, while the beast stays the old class's
  // until the new one arrives: then the worn beast's record answers.
  const MonsterData* wornMonster() const;
  const MonsterPool* PoolFor(int stateType) const;
  void InitPlayerData(int stateType, int index);
  // A stored beast that its class does not hold (a damaged or hand-edited
  // save) becomes that class's first beast, keeping level and stats; an
  // unknown class becomes the first. Logged; false when nothing needed it.
  bool RepairStoredBeast();
  void LvUp(int lv, bool isSetExp);
  bool IsCanBig(int lv) const;

  // Seams to the world scene controller's level hook and the analytics
  // manager; connected by those singletons when they exist.
  static inline std::function<void(int)> lvEventHook;
  static inline std::function<void(const std::string&)> analyticsHook;

 private:
  void InitData(const MonsterPool& pool, int index);
  void SetProps(float hp, float hpReceiveRate, float atk, float def, float maxExp, bool isSetExp);

  int wornClass_ = -1;  // the class monsterId was chosen from this run (-1: as stored)
  int jumpReportedLv_ = 0;  // the level a requirement-only LvUp last reported (0: none pending)
};

// One row of the level table: amounts added and the new maxExp.
struct LevelRow {
  int lv;
  float hp, hpReceiveRate, atk, def, maxExp;
  const char* event;  // analytics event or null
};
const LevelRow* LevelTableRow(int lv);  // rows 2..49; null otherwise

}  // namespace yishou
