// The enemy table: one value record per enemy kind, entry k for EnemyType k,
// loaded from content/EnemyTable.json. Enemies and bosses copy their kind's
// record and change only their copy (size variants).
#pragma once
#include <string>
#include <vector>

#include "game/data/ContentTypes.h"

namespace yishou {

struct EnemyInfo {
  EnemyType enemyType = EnemyType::巨蝎;
  EnemyAtkType enemyAtkType = EnemyAtkType::DoNo;
  std::string aiName;
  std::string describe;
  int lv = 1;
  float hp = 0;
  float maxHp = 0;
  int hpReceiveRate = 0;
  float atkValue = 0;
  float def = 0;
  float walkSpeed = 0;
  float runSpeed = 0;
  float exp = 0;
  int resetTime = 0;          // seconds from death to revival
  int territorialLimits = 0;  // metres around the home point
  int safeDistance = 0;       // metres: notice distance
  float atkDis = 0;           // centimetres: bite reach
  std::string prefab;         // model template ("Enemy/<kind>")
  std::string headPortrait;   // sprite name ("Portrait/<kind>"), the enemy card's picture
};

// A spawn region's quota of one kind.
struct EnemyCount {
  EnemyType enemyType = EnemyType::鸡;
  int maxCount = 0;
  int count = 0;  // created so far; raised by the spawner, never lowered
};

class EnemyTable {
 public:
  // Loads "EnemyTable" on first use, and again after Unload.
  static EnemyTable& Instance();
  // Reads and validates the file; throws ContentError naming file, entry and field.
  static EnemyTable Load(const std::string& file = "EnemyTable.json");
  static void SetInstance(EnemyTable table);
  static void Unload();

  std::vector<EnemyInfo> enemyInfos;

  // A copy of entry `enemyType`. Callers pass kinds of placed enemies only;
  // anything else logs an error and yields an empty record of that kind.
  EnemyInfo GetEnemyInfo(int enemyType) const;
  EnemyInfo GetEnemyInfo(EnemyType enemyType) const { return GetEnemyInfo(int(enemyType)); }
};

}  // namespace yishou
