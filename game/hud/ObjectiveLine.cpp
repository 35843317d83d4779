/*
 * Turns progress into one line of advice. Each Update, Current gathers the state from the player
 * table, the stored boss flags and the scene's doors and realm roots; ObjectiveText then picks the
 * first case that applies. The text is rewritten only when it differs.
 */
#include "game/hud/ObjectiveLine.h"

#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "game/data/InputLabels.h"
#include "game/data/PlayerTable.h"
#include "game/data/PrefKeys.h"
#include "game/data/Realms.h"

namespace yishou {
namespace {
Handle<ObjectiveLine> g_instance;
constexpr int kTopLevel = 100;
}  // namespace

// With grounds starting at levels 1, 5 and 10, a level 8 beast gets the one starting at 5. On a
// tie the earlier ground wins.
int HuntingGround(const MapLayout& layout, int lv) {
  int best = -1;
  for (size_t i = 0; i < layout.grounds.size(); ++i) {
    const MapLayout::Ground& g = layout.grounds[i];
    if (g.minLv > lv) continue;
    if (best < 0 || g.minLv > layout.grounds[size_t(best)].minLv) best = int(i);
  }
  return best;
}

std::string ObjectiveText(const MapLayout& layout, const ObjectiveState& s) {
  const auto n = [](int v) { return std::to_string(v); };
  // Being inside a realm outranks everything else, even a growth that is ready.
  if (s.realm >= 0 && s.realm < int(kRealmInfos.size())) {
    if (s.realmBeaten) return "穿过传送门返回蛮荒大陆";
    return std::string("击败并吞噬") + kRealmInfos[size_t(s.realm)].boss;
  }
  if (s.canGrow) return "按 " + (s.evolveKey.empty() ? std::string("进化") : s.evolveKey) + " 进化为更强的异兽";
  const int bossLv = s.nextBoss >= 0 ? RecommendedLevel(s.nextBoss) : 0;
  const char* boss = s.nextBoss >= 0 ? kRealmInfos[size_t(s.nextBoss)].boss : "";
  if (s.nextBoss >= 0 && s.lv >= bossLv && s.bossPortalOpen)
    return std::string("前往传送门挑战") + boss + "(推荐等级 " + n(bossLv) + ")";
  const int g = HuntingGround(layout, s.lv);
  // An empty line makes Update hide the band.
  if (g < 0) return "";
  const MapLayout::Ground& ground = layout.grounds[size_t(g)];
  const std::string where = layout.regions.empty() ? "" : layout.regions[size_t(ground.region)].title;
  const std::string hunt = "在" + where + "狩猎(等级 " + n(ground.minLv) + "–" + n(ground.maxLv) + ")";
  // The nearer milestone: a boss still ahead of the beast's level, or the next growth.
  const bool bossAhead = s.nextBoss >= 0 && bossLv > s.lv;
  // At level 4 with a boss at 10 and a growth at 8, the growth is named; a boss at 6 would be
  // named instead. On equal levels the growth wins, and 0 means no growth is left.
  if (bossAhead && (s.nextGrowthLv == 0 || bossLv < s.nextGrowthLv))
    return hunt + " · 等级 " + n(bossLv) + " 挑战" + boss;
  if (s.nextGrowthLv > 0) return hunt + " · 等级 " + n(s.nextGrowthLv) + " 可进化";
  return hunt;
}

ObjectiveLine* ObjectiveLine::Instance() { return g_instance.Get(); }

ObjectiveState ObjectiveLine::Current() const {
  const PlayerTable& t = PlayerTable::Instance();
  ObjectiveState s;
  s.lv = t.lv;
  s.canGrow = t.IsCanBig(s.lv);
  for (int l = s.lv + 1; l <= kTopLevel && !s.nextGrowthLv; ++l)
    if (t.IsCanBig(l)) s.nextGrowthLv = l;
  // Bosses are taken in table order. This must come before the portal loop, which compares each
  // portal with nextBoss.
  for (int i = 0; i < int(kRealmInfos.size()) && s.nextBoss < 0; ++i)
    if (Read(kRealmInfos[size_t(i)].beaten) != 1) s.nextBoss = i;
  if (layout)
    for (const MapLayout::Portal& p : layout->portals) {
      if (p.realm == s.nextBoss) s.bossPortalOpen = p.door && p.door->activeSelf();
      if (p.realmRoot && p.realmRoot->activeSelf()) {
        s.realm = p.realm;
        s.realmBeaten = Read(kRealmInfos[size_t(p.realm)].beaten) == 1;
      }
    }
  s.evolveKey = ControlHint("Evolve", Input::gamepadConnected());
  return s;
}

void ObjectiveLine::Start() { g_instance = Handle<ObjectiveLine>(this); }

void ObjectiveLine::Update() {
  ui::Text* t = text.Get();
  if (!t || !layout) return;
  std::string line = ObjectiveText(*layout, Current());
  if (line != t->text) t->text = std::move(line);
  GameObject* band = t->transform().parent() ? t->transform().parent()->gameObject() : nullptr;
  // True when the band is visible with no text or hidden with some, so SetActive is called only on
  // a change.
  if (band && band->activeSelf() == t->text.empty()) band->SetActive(!t->text.empty());
}

}  // namespace yishou
