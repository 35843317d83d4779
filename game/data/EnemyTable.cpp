/*
 * Turns the enemy JSON into an array indexed by enemy kind and keeps one shared copy of it. Load
 * passes the entries one by one through ReadEnemy and checks that each sits at the index of its
 * kind, which lets GetEnemyInfo index the array directly. Instance loads when Held is empty;
 * SetInstance and Unload destroy the held table, so references taken from Instance before that
 * dangle.
 */
#include "game/data/EnemyTable.h"

#include <memory>

#include "engine/core/Log.h"

namespace yishou {

namespace {
std::unique_ptr<EnemyTable>& Held() {
  static std::unique_ptr<EnemyTable> t;
  return t;
}

EnemyInfo ReadEnemy(const Fields& f) {
  RejectUnknownFields(f, {"enemyType", "enemyAtkType", "aiName", "describe", "lv", "hp", "maxHp", "hpReceiveRate",
                          "atkValue", "def", "walkSpeed", "runSpeed", "exp", "resetTime", "territorialLimits",
                          "safeDistance", "atkDis", "prefab", "headPortrait"});
  EnemyInfo e;
  e.enemyType = ReadEnum<EnemyType>(f, "enemyType");
  e.enemyAtkType = ReadEnum<EnemyAtkType>(f, "enemyAtkType");
  e.aiName = f.Text("aiName");
  if (e.aiName.empty()) f.Fail("aiName", "must not be empty (shown on the head bar)");
  e.describe = f.Text("describe", "");
  e.lv = f.IntIn("lv", 1, 99);
  e.maxHp = f.FloatIn("maxHp", 1, 1e7f);
  // maxHp is the upper limit for hp, so it has to be read first; an entry without hp starts at
  // full health.
  e.hp = f.Has("hp") ? f.FloatIn("hp", 1, e.maxHp) : e.maxHp;
  e.hpReceiveRate = f.IntIn("hpReceiveRate", 0, 1000000);
  e.atkValue = f.FloatIn("atkValue", 0, 1e6f);
  e.def = f.FloatIn("def", 0, 1e6f);
  e.walkSpeed = f.FloatIn("walkSpeed", 0, 50);
  e.runSpeed = f.FloatIn("runSpeed", 0, 50);
  e.exp = f.FloatIn("exp", 0, 1e7f);
  e.resetTime = f.IntIn("resetTime", 1, 3600);
  e.territorialLimits = f.IntIn("territorialLimits", 1, 500);
  e.safeDistance = f.IntIn("safeDistance", 0, 500);
  e.atkDis = f.FloatIn("atkDis", 10, 5000);
  // The defaults are built from the kind read above, for example "Enemy/鸡", so enemyType must be
  // read before them.
  e.prefab = f.Text("prefab", "Enemy/" + std::string(NameOf(e.enemyType)));
  e.headPortrait = f.Text("headPortrait", "Portrait/" + std::string(NameOf(e.enemyType)));
  return e;
}
}  // namespace

EnemyTable EnemyTable::Load(const std::string& file) {
  nlohmann::json doc = Content::LoadJson(file);
  Fields root(doc, file, "");
  const auto& arr = root.Array("enemyInfos");
  EnemyTable t;
  for (size_t i = 0; i < arr.size(); ++i) {
    Fields f = root.Child(arr[i], "enemyInfos[" + std::to_string(i) + "]");
    EnemyInfo e = ReadEnemy(f);
    // Look-ups index by kind, so the entries must sit in kind order.
    if (int(e.enemyType) != int(i))
      f.Fail("enemyType", "entry " + std::to_string(i) + " must be " + std::string(NameOf(EnemyType(int(i)))) +
                              ", found " + std::string(NameOf(e.enemyType)) + " (one entry per kind, in kind order)");
    t.enemyInfos.push_back(std::move(e));
  }
  // The loop has placed kinds 0 to n-1, so the count n is also the first missing kind: 34 entries
  // report 当康, value 34.
  if (t.enemyInfos.size() != size_t(kEnemyTypeCount)) {
    std::string missing = t.enemyInfos.size() < size_t(kEnemyTypeCount)
                              ? "; first missing kind: " + std::string(NameOf(EnemyType(int(t.enemyInfos.size()))))
                              : "";
    root.Fail("enemyInfos", "needs exactly " + std::to_string(kEnemyTypeCount) + " entries, has " +
                                std::to_string(t.enemyInfos.size()) + missing);
  }
  return t;
}

EnemyTable& EnemyTable::Instance() {
  // When Load throws, Held stays empty and the next call tries again.
  if (!Held()) Held() = std::make_unique<EnemyTable>(Load());
  return *Held();
}
// Skips the checks made by Load; the caller answers for kind order.
void EnemyTable::SetInstance(EnemyTable table) { Held() = std::make_unique<EnemyTable>(std::move(table)); }
void EnemyTable::Unload() { Held().reset(); }

EnemyInfo EnemyTable::GetEnemyInfo(int enemyType) const {
  if (enemyType >= 0 && size_t(enemyType) < enemyInfos.size()) return enemyInfos[size_t(enemyType)];
  // The fallback keeps the struct defaults, so its maxHp and resetTime are 0, below the minimum
  // ReadEnemy sets.
  Log::Error("EnemyTable: no entry for enemy kind {} (the table has {})", enemyType, enemyInfos.size());
  EnemyInfo none;
  none.enemyType = EnemyType(enemyType);
  return none;
}

}  // namespace yishou
