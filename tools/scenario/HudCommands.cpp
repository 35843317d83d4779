// The dump field "hud": what the head-up display shows right now, as a
// player reads it (texts as written, bars as fill fractions).
#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "game/hud/GamePanel.h"
#include "game/hud/LevelUpPanel.h"
#include "game/hud/ObjectiveLine.h"
#include "game/hud/SmallMap.h"
#include "tools/scenario/Commands.h"
#include "tools/scenario/Scenario.h"

namespace yishou::scenario {
namespace {

// Null means there is no widget, an empty string a widget with nothing written in it.
nlohmann::json TextOf(const Handle<ui::Text>& t) { return t ? nlohmann::json(t->text) : nlohmann::json(nullptr); }
nlohmann::json FillOf(const Handle<ui::Image>& i) { return i ? nlohmann::json(i->fillAmount()) : nlohmann::json(nullptr); }
// Asks for the whole hierarchy, so a widget that is itself on but sits under a hidden parent
// counts as hidden.
bool Shown(const Handle<GameObject>& g) { return g && g->activeInHierarchy(); }

// Null without a game panel. Otherwise every key is written, with null (false for "eating") for
// what is not showing, so a reader can tell hidden from misspelt.
nlohmann::json HudDump() {
  GamePanel* g = GamePanel::Instance();
  if (!g) return nullptr;
  nlohmann::json h;
  h["name"] = TextOf(g->nameText);
  h["class"] = TextOf(g->classText);
  h["lv"] = TextOf(g->lvText);
  h["hp"] = FillOf(g->hpProgress);
  h["exp"] = FillOf(g->expProgress);
  h["enemy"] = Shown(g->MonsterInfoObj)
                   ? nlohmann::json{{"name", TextOf(g->MonsterName)}, {"lv", TextOf(g->MonsterLv)},
                                    {"hp", TextOf(g->MonsterHp)}, {"fill", FillOf(g->MonsterHPProgress)}}
                   : nlohmann::json(nullptr);
  h["eating"] = Shown(g->EatProgressObj);
  // Null while hidden, so a fill of 0 means the bar is up but still empty.
  h["growing"] = Shown(g->ClassProgressObj) ? FillOf(g->classProgress) : nlohmann::json(nullptr);
  // An array read by position: name, info, description.
  h["banner"] = Shown(g->ClassInfoObj) ? nlohmann::json{TextOf(g->classname), TextOf(g->classInfo), TextOf(g->classdesc)}
                                       : nlohmann::json(nullptr);
  ObjectiveLine* o = ObjectiveLine::Instance();
  // The tests run left to right, each guarding the next dereference. It takes shownText() rather
  // than the text field, which the other entries read.
  h["objective"] = o && o->text && o->text->gameObject()->activeInHierarchy() ? nlohmann::json(o->text->shownText())
                                                                            : nlohmann::json(nullptr);
  LevelUpPanel* p = g->LvUpPanel.Get();
  if (p && p->gameObject()->activeInHierarchy()) {
    h["levelUp"] = {{"CurrentLv", TextOf(p->CurrentLv)},       {"NextLv", TextOf(p->NextLv)},
                    {"CurrentMaxHp", TextOf(p->CurrentMaxHp)}, {"NextMaxHp", TextOf(p->NextMaxHp)},
                    {"CurrentLifeBack", TextOf(p->CurrentLifeBack)}, {"NextLifeBack", TextOf(p->NextLifeBack)},
                    {"CurrentAtk", TextOf(p->CurrentAtk)},     {"NextAtk", TextOf(p->NextAtk)},
                    {"CurrentDef", TextOf(p->CurrentDef)},     {"NextDef", TextOf(p->NextDef)}};
  } else {
    h["levelUp"] = nullptr;
  }
  return h;
}

// The markers each map shows now, as drawn: kind, label, where in the world
// and on the picture, and the label's height on screen.
nlohmann::json MarkersOf(const Handle<MapMarkers>& m) {
  // Made an array from the start: a missing map or one without markers gives [], where a default
  // json value would give null.
  nlohmann::json out = nlohmann::json::array();
  if (!m) return out;
  for (const MapMarkers::Seen& s : m->Visible())
    out.push_back({{"kind", s.kind}, {"label", s.label}, {"world", {s.world.x, s.world.y}},
                   {"picture", {s.picture.x, s.picture.y}}, {"fontPx", s.fontPx}});
  return out;
}

nlohmann::json MapDump() {
  SmallMap* m = SmallMap::Instance();
  if (!m) return nullptr;
  // "full" and "fullRect" stay null until the full map is open, while the mini map's markers are
  // listed either way.
  nlohmann::json j{{"mini", MarkersOf(m->miniMarkers)}, {"full", nullptr}, {"fullRect", nullptr}};
  if (m->MapShown()) {
    j["full"] = MarkersOf(m->fullMarkers);
    const ui::Rect r = m->mapZooImg->ScreenRect();  // screen pixels, y down
    // Two corners, not a corner and a size: left, top, right, bottom. A map from (100, 50) that is
    // 400 wide and 300 high gives [100, 50, 500, 350].
    j["fullRect"] = {r.min.x, r.min.y, r.max.x, r.max.y};
  }
  return j;
}

}  // namespace

void RegisterHudCommands() {
  // Hands over the functions themselves, not their results, so the widgets are looked up when a
  // dump is made and need not exist yet here.
  Scenario::AddDumpField("hud", HudDump);
  Scenario::AddDumpField("map", MapDump);
}

}  // namespace yishou::scenario
