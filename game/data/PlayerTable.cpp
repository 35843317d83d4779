/*
 * Loads and checks the roster of playable beasts and applies it to the current beast, whose stats
 * live in the preferences store rather than in the object. Load turns the JSON into five pools,
 * one per growth class. InitPlayerData brings a chosen record into the stored stats, LvUp adds to
 * them, and the derived getters look the record up again through wornMonster. Stored class and
 * beast id together select a record, so stateType must already hold the new class when
 * InitPlayerData runs. RepairStoredBeast pulls damaged stored values back into a usable range.
 */
#include "game/data/PlayerTable.h"

#include <cmath>

#include <algorithm>

#include <memory>

#include "engine/assets/Content.h"
#include "engine/core/Log.h"
#include "engine/prefs/Prefs.h"
#include "game/data/SharedTools.h"

namespace yishou {

// ---------------------------------------------------------------------------
// [SECTION] Enumeration names
// ---------------------------------------------------------------------------
namespace {
// The position is the MonsterId value, so the order must match the enum: 白虎 is entry 10 in both. A
// name left out would still compile, shifting the later beasts and leaving an empty string at the
// end.
constexpr std::array<std::string_view, kMonsterIdCount> kMonsterNames = {
    "爪蛙", "仙羊", "猪刚鬣", "巨甲虫", "鸡蛇兽", "白鵺", "举父", "螃蟹",
    "麒麟", "合枳", "白虎", "厉诡", "蛊雕", "玄武", "金乌", "烛龙",
    "青龙", "朱雀", "巨蝎", "白猿", "火龙", "巨鲲", "猛犸", "精卫",
    "鳍牛", "寄居蟹", "当康", "狡", "翼虎", "白泽", "讙", "盘瓠"};
constexpr std::array<std::string_view, 4> kMonsterTypeNames = {"普通", "稀有", "神话", "史诗"};
constexpr std::array<const char*, 5> kClassNames = {"幼兽", "猛兽", "荒兽", "幻兽", "神兽"};
}  // namespace

// An id outside 0..31, possible when a stored int is cast to the enum, gives an empty view instead
// of reading past the array.
std::string_view MonsterIdName(MonsterId id) {
  int i = int(id);
  return i >= 0 && i < kMonsterIdCount ? kMonsterNames[size_t(i)] : std::string_view{};
}
std::optional<MonsterId> MonsterIdFromName(std::string_view name) {
  for (size_t i = 0; i < kMonsterNames.size(); ++i) if (kMonsterNames[i] == name) return MonsterId(int(i));
  return std::nullopt;
}
// The index found is cast straight to MonsterType, so kMonsterTypeNames must keep the enum's
// order.
std::optional<MonsterType> MonsterTypeFromName(std::string_view name) {
  for (size_t i = 0; i < kMonsterTypeNames.size(); ++i) if (kMonsterTypeNames[i] == name) return MonsterType(int(i));
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// [SECTION] Stored properties
// ---------------------------------------------------------------------------
FlushedInt& FlushedInt::operator=(int v) {
  Write(key_, v);
  PlayerPrefs::Save();
  return *this;
}
FlushedFloat& FlushedFloat::operator=(float v) {
  Write(key_, v);
  PlayerPrefs::Save();
  return *this;
}
glm::vec3 FlushedVec3::get() const { return PlayerPrefsTool::GetVector3(base_); }
FlushedVec3& FlushedVec3::operator=(const glm::vec3& v) {
  PlayerPrefsTool::SetVector3(base_, v);
  PlayerPrefs::Save();
  return *this;
}

// ---------------------------------------------------------------------------
// [SECTION] The level table
// ---------------------------------------------------------------------------
namespace {
constexpr LevelRow kLevels[] = {
    {2, 55, 6.25f, 5, 3, 100, "level2"},      {3, 55, 7.5f, 5, 3, 130, nullptr},
    {4, 55, 10, 5, 3, 152, nullptr},          {5, 55, 10, 5, 3, 178, "level5"},
    {6, 55, 10, 5, 3, 205, nullptr},          {7, 55, 11.25f, 5, 3, 235, nullptr},
    {8, 55, 10, 5, 3, 255, nullptr},          {9, 55, 12.5f, 5, 3, 320, nullptr},
    {10, 55, 27.5f, 5, 3, 550, "level10"},    {11, 120, 32.5f, 12, 6, 640, nullptr},
    {12, 120, 31.25f, 12, 6, 640, nullptr},   {13, 120, 30, 12, 6, 840, nullptr},
    {14, 120, 26.25f, 12, 6, 960, nullptr},   {15, 120, 31.25f, 12, 6, 1060, "level15"},
    {16, 120, 31.25f, 12, 6, 1146, nullptr},  {17, 120, 31.25f, 12, 6, 1233, nullptr},
    {18, 120, 28.75f, 12, 6, 1321, nullptr},  {19, 120, 31.25f, 15, 6, 1440, nullptr},
    {20, 120, 52.5f, 15, 6, 1700, "level20"}, {21, 200, 60, 25, 15, 1860, nullptr},
    {22, 200, 67.5f, 25, 15, 2090, nullptr},  {23, 200, 57.5f, 25, 15, 2320, nullptr},
    {24, 200, 66.25f, 25, 15, 2440, nullptr}, {25, 200, 60, 25, 15, 2575, "level25"},
    {26, 200, 58.75f, 25, 15, 2740, nullptr}, {27, 200, 61.25f, 25, 15, 2926, nullptr},
    {28, 200, 58.75f, 25, 15, 3090, nullptr}, {29, 200, 66.25f, 25, 15, 3220, nullptr},
    {30, 200, 127.5f, 25, 15, 3494, "level30"}, {31, 350, 133.5f, 55, 35, 3726, nullptr},
    {32, 350, 132.5f, 55, 35, 4040, nullptr}, {33, 350, 130, 55, 35, 4313, nullptr},
    {34, 350, 135, 55, 35, 4586, nullptr},    {35, 350, 142.5f, 55, 35, 4860, "level35"},
    {36, 350, 141.25f, 55, 35, 5132, nullptr}, {37, 350, 145, 55, 35, 5405, nullptr},
    {38, 350, 146.25f, 55, 35, 5678, nullptr}, {39, 350, 171.25f, 55, 35, 5951, nullptr},
    {40, 350, 301.25f, 55, 35, 6440, "level40"}, {41, 600, 296.25f, 130, 60, 7440, nullptr},
    {42, 600, 293.25f, 130, 60, 7800, nullptr}, {43, 600, 292.5f, 130, 60, 8160, nullptr},
    {44, 600, 288.75f, 130, 60, 8520, nullptr}, {45, 600, 302.5f, 130, 60, 8880, "level45"},
    {46, 600, 319.25f, 130, 60, 9240, nullptr}, {47, 600, 330.25f, 130, 60, 9600, nullptr},
    {48, 600, 311.25f, 130, 60, 10320, nullptr}, {49, 600, 333.5f, 130, 60, 11520, nullptr},
};
}  // namespace

// The table starts at level 2, so the index is lv - 2: level 10 reads kLevels[8]. Rows must
// therefore stay consecutive, since the row's own lv is not checked here.
const LevelRow* LevelTableRow(int lv) {
  if (lv < 2 || lv > 49) return nullptr;
  return &kLevels[lv - 2];
}

// ---------------------------------------------------------------------------
// [SECTION] The instance and the roster file
// ---------------------------------------------------------------------------
namespace {
// Null until the first Instance or SetInstance. As a local static it is ready whenever it is first
// asked for, whatever the order in which other statics are initialised.
std::unique_ptr<PlayerTable>& Held() {
  static std::unique_ptr<PlayerTable> t;
  return t;
}

// Builds one record and relies on Fail throwing: the optionals are dereferenced right after their
// checks. Fields read with a second argument are optional and fall back to it.
MonsterData ReadRecord(const Fields& f) {
  MonsterData m;
  std::string id = f.Text("monsterId");
  auto mid = MonsterIdFromName(id);
  if (!mid) f.Fail("monsterId", "unknown beast \"" + id + "\"");
  m.monsterId = *mid;
  std::string type = f.Text("monsterType", "普通");
  auto mt = MonsterTypeFromName(type);
  if (!mt) f.Fail("monsterType", "unknown rarity \"" + type + "\" (普通, 稀有, 神话 or 史诗)");
  m.monsterType = *mt;
  m.name = f.Text("name");
  m.describe = f.Text("describe", "");
  m.hp = f.FloatIn("hp", 1, 1e6f);
  m.hpReceiveRate = f.FloatIn("hpReceiveRate", 0, 1e6f);
  m.atkValue = f.FloatIn("atkValue", 0, 1e6f);
  m.def = f.FloatIn("def", 0, 1e6f);
  m.runSpeed = f.FloatIn("runSpeed", 0.1f, 100);
  auto s = f.Vec3("originalScale");
  m.originalScale = {s[0], s[1], s[2]};
  if (s[0] <= 0 || s[1] <= 0 || s[2] <= 0) f.Fail("originalScale", "every component must be above 0");
  m.cameraHight = f.FloatIn("cameraHight", 0, 100);
  m.cameraDis = f.FloatIn("cameraDis", 0.5f, 200);
  m.cameraOffset = f.FloatIn("cameraOffset", -50, 50);
  // A record may leave out its resource names; they are then formed from the beast's id, so 白虎
  // gets "Portrait/白虎". This needs monsterId to be resolved first.
  m.headPortrait = f.Text("headPortrait", "Portrait/" + std::string(MonsterIdName(m.monsterId)));
  m.BigIcon = f.Text("BigIcon", "BigIcon/" + std::string(MonsterIdName(m.monsterId)));
  m.prefab = f.Text("prefab", "Monster/" + std::string(MonsterIdName(m.monsterId)));
  m.skill = f.Text("skill", "");
  m.skillDesc = f.Text("skillDesc", "");
  m.skillCd = f.FloatIn("skillCd", 0, 600);
  return m;
}
}  // namespace

PlayerTable PlayerTable::Load(const std::string& file) {
  nlohmann::json doc = Content::LoadJson(file);
  Fields root(doc, file, "");
  PlayerTable t;
  // The two arrays run in parallel, and their position becomes the pool's StateType, so they must
  // stay in class order, the same order PoolFor uses.
  MonsterPool* pools[] = {&t.Y_Pool, &t.M_Pool, &t.H_Pool, &t.A_Pool, &t.S_Pool};
  const char* names[] = {"Y_Pool", "M_Pool", "H_Pool", "A_Pool", "S_Pool"};
  for (int p = 0; p < 5; ++p) {
    Fields pool = root.Child(root.Object(names[p]), names[p]);
    pools[p]->stateType = StateType(p);
    const auto& arr = pool.Array("Monsters");
    // The label passed with each record gives an error its place in the roster, such as
    // "M_Pool.Monsters[2]".
    for (size_t i = 0; i < arr.size(); ++i)
      pools[p]->Monsters.push_back(ReadRecord(root.Child(arr[i], std::string(names[p]) + ".Monsters[" + std::to_string(i) + "]")));
    // The first pool only needs one beast; each later class offers a choice.
    size_t need = p == 0 ? 1 : 3;
    // These minimums also guarantee that no loaded pool is empty, which RepairStoredBeast needs
    // when it takes a pool's front.
    if (pools[p]->Monsters.size() < need)
      pool.Fail("Monsters", "needs at least " + std::to_string(need) + " beasts, has " + std::to_string(arr.size()));
  }
  return t;
}

// If Load throws, the holder stays null and the next call tries again.
PlayerTable& PlayerTable::Instance() {
  if (!Held()) Held() = std::make_unique<PlayerTable>(Load());
  return *Held();
}

// Builds a new object because PlayerTable's assignment is deleted. The old table is destroyed, so
// references from Instance and record pointers taken from it must not be kept across this call.
void PlayerTable::SetInstance(PlayerTable table) { Held() = std::make_unique<PlayerTable>(std::move(table)); }

// ---------------------------------------------------------------------------
// [SECTION] Rules
// ---------------------------------------------------------------------------
const MonsterPool* PlayerTable::PoolFor(int st) const {
  switch (st) {
    case 0: return &Y_Pool;
    case 1: return &M_Pool;
    case 2: return &H_Pool;
    case 3: return &A_Pool;
    case 4: return &S_Pool;
    default: return nullptr;
  }
}

// Returns a pointer into the pool's vector, valid only while that pool is left unchanged. Null
// means an unknown class or a beast the class does not hold.
const MonsterData* PlayerTable::GetMonsterData(int st, int id) const {
  const MonsterPool* pool = PoolFor(st);
  if (!pool) return nullptr;
  const MonsterData* found = nullptr;
  for (const auto& m : pool->Monsters) if (int(m.monsterId) == id) found = &m;  // the last match wins
  return found;
}

// Tries the stored class first, then the class the beast was chosen from. For example, with a
// class 0 beast worn and stateType already 1, the lookup in class 1 normally fails and class 0
// answers. Before any InitData in this run wornClass_ is -1, so there is no second try.
const MonsterData* PlayerTable::wornMonster() const {
  if (const MonsterData* r = GetMonsterData(stateType, monsterId)) return r;
  return wornClass_ >= 0 && wornClass_ != stateType ? GetMonsterData(wornClass_, monsterId) : nullptr;
}

namespace {
// Far above anything play reaches, and small enough that every sum, product
// and conversion to a whole number made of them stays in range (a stored
// level of 2^31-1 overflowed the next level; stats of 3e38 overflowed their
// conversions to whole numbers).
constexpr int kMaxStoredLevel = 10000;
constexpr float kMaxStoredStat = 1e7f;
}  // namespace

// Without a role there is no beast to repair, and the stored values are left alone. The checks run
// in order: the class is settled before the beast, because the beast's replacement comes from that
// class's pool.
bool PlayerTable::RepairStoredBeast() {
  if (Read(keys::isHaveRole) == 0) return false;
  bool repaired = false;
  if (lv < 1 || lv > kMaxStoredLevel) {
    // Takes the nearest allowed level: 0 becomes 1, and 2^31-1 becomes 10000.
    const int fixed = std::clamp(lv.get(), 1, kMaxStoredLevel);
    Log::Warn("PlayerTable: stored level {} is outside 1..{}; playing at {}", lv.get(), kMaxStoredLevel, fixed);
    lv = fixed;
    repaired = true;
  }
  for (FlushedFloat* stat : {&exp, &maxExp, &hp, &maxHp, &hpReceiveRate, &atkValue, &def, &skillDamage, &skillCD,
                             &runSpeed, &cameraHight, &cameraDis, &cameraOffset}) {
    const float v = stat->get();
    if (std::isfinite(v) && std::fabs(v) <= kMaxStoredStat) continue;
    // A finite value is clamped, so 3e38 becomes 1e7. NaN and infinity have no meaningful nearest
    // value and take the key's default instead, which is 80 for maxExp.
    const float fixed = std::isfinite(v) ? std::clamp(v, -kMaxStoredStat, kMaxStoredStat) : stat->key().def;
    Log::Warn("PlayerTable: stored \"{}\" of {} is not a usable number; playing with {}", stat->key().name, v, fixed);
    *stat = fixed;
    repaired = true;
  }
  if (!PoolFor(stateType)) {
    Log::Warn("PlayerTable: stored class {} does not exist; the beast counts as class 0", stateType.get());
    stateType = 0;
    repaired = true;
  }
  // Looks in the stored class only, without wornMonster's fallback. PoolFor cannot return null
  // below, since an unknown class was just set to 0.
  if (!GetMonsterData(stateType, monsterId)) {
    const MonsterData& first = PoolFor(stateType)->Monsters.front();
    Log::Warn("PlayerTable: class {} holds no beast {}; {} takes its place", stateType.get(), monsterId.get(), first.name);
    monsterId = int(first.monsterId);
    repaired = true;
  }
  return repaired;
}

void PlayerTable::InitPlayerData(int st, int index) {
  const MonsterPool* pool = PoolFor(st);
  if (!pool) return;
  InitData(*pool, index);
}

// Serves both a first beast and a growth. With isHaveRole at 0 the stats are reset first, so the
// beast starts with exactly its record's values; otherwise the record is added to what was earned
// so far. The flag is only read here, so a caller must not set it before a first beast is
// initialised.
void PlayerTable::InitData(const MonsterPool& pool, int index) {
  if (index < 0 || size_t(index) >= pool.Monsters.size()) {
    Log::Error("InitPlayerData: index {} outside the pool of {} beasts", index, pool.Monsters.size());
    return;
  }
  if (Read(keys::isHaveRole) == 0) {
    lv = 1;
    hpReceiveRate = 0;
    exp = 0;
    maxExp = 80;
    hp = 0;
    atkValue = 0;
    def = 0;
    runSpeed = 0;
  }
  // Beast and class of origin are set together, so that wornMonster can still find this beast
  // after stateType moves on to the next class.
  monsterId = int(pool.Monsters[size_t(index)].monsterId);
  wornClass_ = stateType;
  // The record is looked up by stateType, not taken from the pool passed in, so both must mean the
  // same class. If they differ and the stored class lacks this beast, the stats below are not
  // applied.
  const MonsterData* r = GetMonsterData(stateType, monsterId);
  if (!r) {
    Log::Error("InitPlayerData: no record for class {} beast {}; stored class and pool disagree", stateType.get(),
               monsterId.get());
    return;
  }
  hpReceiveRate += r->hpReceiveRate;
  hp += r->hp;
  maxHp = hp;
  atkValue += r->atkValue;
  def += r->def;
  // From here on values replace the old ones instead of adding up: speed, size, camera and skill
  // cooldown belong to the beast, not to its progress.
  runSpeed = r->runSpeed;
  originalScale = r->originalScale;
  cameraHight = r->cameraHight;
  cameraDis = r->cameraDis;
  cameraOffset = r->cameraOffset;
  skillCD = r->skillCd;
}

// Applies what reaching newLv brings, without writing lv itself. With isSetExp true only the
// requirement maxExp changes; with false the stats grow as well. The hook runs first, so it sees
// the stats from before this level, and it runs on both kinds of pass.
void PlayerTable::LvUp(int newLv, bool isSetExp) {
  if (lvEventHook) lvEventHook(newLv);
  // A multi-level jump reports each level it passes with its requirement
  // pass; the full pass that then grants the last of them is the same level
  // reached once, so its analytics event is not sent again.
  const bool reported = !isSetExp && newLv == jumpReportedLv_;
  jumpReportedLv_ = isSetExp ? newLv : 0;
  auto report = [&](const char* event) {
    if (event && !reported && analyticsHook) analyticsHook(event);
  };
  // Past the table every level adds the same fixed amounts, and the four boss flags return to 0
  // each time.
  if (newLv >= 51) {
    Write(keys::ScoIsDead, 0);
    Write(keys::ApeIsDead, 0);
    Write(keys::DarIsDead, 0);
    Write(keys::KunIsDead, 0);
    report("level50");
    SetProps(600, 350, 130, 60, 11000, isSetExp);
    return;
  }
  const LevelRow* row = LevelTableRow(newLv);
  if (!row) return;
  SetProps(row->hp, row->hpReceiveRate, row->atk, row->def, row->maxExp, isSetExp);
  report(row->event);
}

// A full pass also heals: with maxHp 100, level 2 adds 55 and both maxHp and hp become 155,
// however low hp was.
void PlayerTable::SetProps(float addHp, float addRate, float addAtk, float addDef, float newMaxExp, bool isSetExp) {
  if (!isSetExp) {
    maxHp = maxHp + addHp;
    hp = maxHp;
    hpReceiveRate += addRate;
    atkValue += addAtk;
    def += addDef;
  }
  maxExp = newMaxExp;
}

// Each ten-level band admits the classes that lag behind it: at level 25 classes 0 and 1 may grow,
// class 2 may not. From 50 on only multiples of ten count, and there the class is not checked.
bool PlayerTable::IsCanBig(int l) const {
  int st = stateType;
  if (l >= 50 && l % 10 == 0) return true;
  if (l >= 10 && l <= 19) return st == 0;
  if (l >= 20 && l <= 29) return st >= 0 && st <= 1;
  if (l >= 30 && l <= 39) return st >= 0 && st <= 2;
  if (l >= 40 && l <= 49) return st >= 0 && st <= 3;
  return false;
}

// ---------------------------------------------------------------------------
// [SECTION] Derived properties
// ---------------------------------------------------------------------------
namespace {
// Shared lookup of the getters below. A missing record is logged on each call, and the getters
// then return an empty string or 0.
const MonsterData* Current(const PlayerTable& t) {
  const MonsterData* r = t.wornMonster();
  if (!r) Log::Warn("PlayerTable: no roster record for class {} beast {}", t.stateType.get(), t.monsterId.get());
  return r;
}
}  // namespace

std::string PlayerTable::monsterName() const { auto* r = Current(*this); return r ? r->name : ""; }
std::string PlayerTable::describe() const { auto* r = Current(*this); return r ? r->describe : ""; }
// Read from the roster on each call, unlike the stored skillCD, which InitData fills from the same
// field.
float PlayerTable::skillCd() const { auto* r = Current(*this); return r ? r->skillCd : 0; }
std::string PlayerTable::prefab() const { auto* r = Current(*this); return r ? r->prefab : ""; }
std::string PlayerTable::skill() const { auto* r = Current(*this); return r ? r->skill : ""; }
std::string PlayerTable::headPortrait() const { auto* r = Current(*this); return r ? r->headPortrait : ""; }
std::string PlayerTable::classInfo() const {
  int st = stateType;
  return st >= 0 && st < 5 ? kClassNames[size_t(st)] : "";
}

}  // namespace yishou
