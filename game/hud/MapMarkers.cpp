/*
 * Places icons, labels and enemy dots on a map picture whose centre is the world's origin. The
 * first Refresh builds one marker for each layout entry; later calls only move, tint, show or hide
 * them. Enemy dots come from a pool that grows on demand and is reused from index 0 on each pass.
 * Positions go through ToPicture, and Inside then drops what has slid out of the window. Visible
 * reads the state the last Refresh left, so it must run after it.
 */
#include "game/hud/MapMarkers.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/ui/SpriteFactory.h"
#include "game/data/PrefKeys.h"
#include "game/data/Realms.h"
#include "game/data/SharedTools.h"
#include "game/enemies/EnemyAi.h"
#include "game/hud/HudGraphics.h"

namespace yishou {
namespace {

constexpr glm::vec4 kGreen{0.35f, 0.95f, 0.35f, 1};
constexpr glm::vec4 kRed{1, 0.35f, 0.3f, 1};
constexpr glm::vec4 kGrey{0.7f, 0.7f, 0.7f, 1};
constexpr glm::vec4 kPortal{0.85f, 0.55f, 1, 1};
constexpr glm::vec4 kGold{1, 0.86f, 0.45f, 1};
constexpr glm::vec4 kWhite{1, 1, 1, 1};

glm::vec4 FitColour(GroundFit f) { return f == GroundFit::AtLevel ? kGreen : f == GroundFit::Above ? kRed : kGrey; }

GameObject* Node(const std::string& name, GameObject* parent, glm::vec2 pos, glm::vec2 size) {
  GameObject* go = GameObject::Create(name, parent);
  ui::Rt(go)->Place({0.5f, 0.5f}, pos, size);
  return go;
}

// A beast still in the scene but dying, or out of health, gets no dot.
bool Living(const EnemyAi* e) {
  return e->gameObject()->activeInHierarchy() && !e->isDying && e->currentEnemyInfo.hp > 0;
}

}  // namespace

// A ground is worth hunting from a little below its strongest kind up to two
// levels above its weakest: beyond that it either gives little or bites hard.
GroundFit FitFor(int lv, int minLv, int maxLv) {
  // At level 10 a ground starting at 12 still fits and one starting at 13 is Above; one ending at
  // 7 still fits and one ending at 6 is Below.
  if (minLv > lv + 2) return GroundFit::Above;
  if (maxLv + 3 < lv) return GroundFit::Below;
  return GroundFit::AtLevel;
}

glm::vec2 MapMarkers::ToPicture(glm::vec2 world) const {
  const glm::vec2 size = ui::Rt(gameObject())->sizeDelta;
  // On a picture 300 units wide, x = 150 m lands 75 units right of the centre. The size is read on
  // each call, so markers follow a picture that is resized.
  return world * size / kWorldSize;
}

// The minimap's picture slides under its window: a marker shows only while
// it is inside, with room for its icon.
bool MapMarkers::Inside(glm::vec2 picture, float margin) const {
  ui::RectTransform* w = window.Get();
  if (!w) return true;
  // Markers are placed relative to the picture, so its own slide is added to get the place
  // relative to the window. In a window 200 wide, a margin of 6 lets x run from -94 to 94.
  const glm::vec2 at = picture + ui::Rt(gameObject())->anchoredPosition;
  const glm::vec2 half = w->sizeDelta / 2.f - margin;
  return std::abs(at.x) <= half.x && std::abs(at.y) <= half.y;
}

MapMarkers::Marker& MapMarkers::Add(const std::string& kind, int index, glm::vec2 world, const char* sprite,
                                    float iconSize, glm::vec4 colour) {
  Marker m;
  m.kind = kind;
  m.index = index;
  m.world = world;
  GameObject* go = Node(kind + std::to_string(index), gameObject(), ToPicture(world), {iconSize, iconSize});
  m.go = Handle<GameObject>(go);
  // An empty sprite name makes a marker without an icon, as the region names use; m.icon then
  // stays empty and Refresh skips the tinting.
  if (*sprite) {
    auto* img = go->AddComponent<ClippedImage>();
    img->sprite = ui::SpriteFactory::Get(sprite);
    img->color = colour;
    img->raycastTarget = false;
    img->window = window;
    m.icon = Handle<ui::Image>(img);
  }
  markers_.push_back(std::move(m));
  // The reference holds only until the next Add, which may move the vector's storage, so Build
  // labels each marker before adding another.
  return markers_.back();
}

// A label on a dark plate beside its icon: `side` -1 left, 1 right, 0 above
// (`offset` moves it further).
void MapMarkers::Label(Marker& m, const std::string& text, float px, glm::vec4 colour, glm::vec2 offset, float side) {
  GameObject* go = m.go.Get();
  const float icon = ui::Rt(go)->sizeDelta.x;
  // A provisional size, which FitPlate replaces once the marker is shown with its text.
  const glm::vec2 box{px * 14, px * 1.35f};
  const glm::vec2 pivot = side < 0 ? glm::vec2(1, 0.5f) : side > 0 ? glm::vec2(0, 0.5f) : glm::vec2(0.5f, 0);
  // For a 16-unit icon and side 1 this is x = 11; the pivot on the plate's left edge starts the
  // plate there, 3 units clear of the icon.
  const glm::vec2 at = side != 0 ? glm::vec2(side * (icon / 2 + 3), 0) : glm::vec2(0, icon / 2 + 2);
  GameObject* plateGo = GameObject::Create("Plate", go);
  ui::Rt(plateGo)->Place({0.5f, 0.5f}, at + offset, box, pivot);
  auto* plate = plateGo->AddComponent<ClippedImage>();
  plate->sprite = ui::SpriteFactory::Get("UI/MapPlate");
  plate->raycastTarget = false;
  plate->window = window;
  GameObject* textGo = GameObject::Create("Label", plateGo);
  ui::Rt(textGo)->Stretch();
  auto* t = textGo->AddComponent<ClippedText>();
  t->text = text;
  t->fontSize = px;
  t->color = colour;
  t->wrap = false;
  t->alignment = ui::TextAnchor::MiddleCenter;
  t->window = window;
  m.label = Handle<ui::Text>(t);
  m.plate = Handle<ui::Image>(plate);
}

namespace {
// A plate's rectangle in picture units (its marker sits at `at`).
ui::Rect PlateRect(glm::vec2 at, const ui::RectTransform& plate) {
  // The pivot is the fraction of the size lying before the anchored point: a 60 x 20 plate with
  // pivot (0.5, 0) at (0, 14) spans x -30 to 30 and y 14 to 34.
  const glm::vec2 min = at + plate.anchoredPosition - plate.pivot * plate.sizeDelta;
  return {min, min + plate.sizeDelta};
}
bool Overlap(const ui::Rect& a, const ui::Rect& b) {
  // Strict comparisons: plates that merely touch do not count as overlapping.
  return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}
}  // namespace

// The plate hugs its text in either language (a switch changes the words).
// A portal's name goes under its icon when above it would cover a region's
// name (the longer English names reach them).
void MapMarkers::FitPlate(Marker& m) {
  ui::Text* t = m.label.Get();
  ui::Image* p = m.plate.Get();
  // Runs on every refresh of a shown marker, so unchanged text leaves here before any measuring.
  if (!t || !p || t->shownText() == m.platedFor) return;
  m.platedFor = t->shownText();
  const glm::vec2 want = t->preferredSize();
  ui::RectTransform* rt = p->rectTransform();
  rt->sizeDelta = {want.x + t->fontSize * 0.8f, std::max(want.y, t->fontSize) + t->fontSize * 0.3f};
  if (m.kind != "portal") return;
  const float icon = ui::Rt(m.go.Get())->sizeDelta.y;
  // Back above the icon before testing, since the text shown earlier may have sent the plate
  // below.
  rt->pivot = {0.5f, 0};
  rt->anchoredPosition = {0, icon / 2 + 2};
  const glm::vec2 at = ToPicture(m.world);
  // Build adds regions before portals, so in one Refresh pass the shown regions' plates already
  // fit the new words when a portal is tested. The minimap has no region markers, so its portal
  // labels stay above.
  for (const Marker& r : markers_) {
    if (r.kind != "region" || !r.plate) continue;
    if (!Overlap(PlateRect(at, *rt), PlateRect(ToPicture(r.world), *r.plate->rectTransform()))) continue;
    rt->pivot = {0.5f, 1};
    rt->anchoredPosition = {0, -icon / 2 - 2};
    return;
  }
}

void MapMarkers::Build() {
  // Set even when there is no layout, so this runs once; the layout, window and full flag must be
  // in place before the first Refresh.
  built_ = true;
  if (!layout) return;
  const float px = full ? 17.f : 15.f;
  if (full)
    for (size_t i = 0; i < layout->regions.size(); ++i) {
      const MapLayout::Region& r = layout->regions[i];
      // The name rides on the region's northern rim, clear of its grounds.
      Marker& m = Add("region", int(i), r.center + glm::vec2(0, r.radius + 4), "", 2, kWhite);
      Label(m, r.title, 22, kGold, {0, 0}, 0);
    }
  for (size_t i = 0; i < layout->grounds.size(); ++i) {
    const MapLayout::Ground& g = layout->grounds[i];
    Marker& m = Add("ground", int(i), g.at, "UI/MapGround", full ? 18.f : 16.f, kGreen);
    // Beside the icon, on the side away from the region's middle, so that a
    // region's grounds keep their labels apart.
    const glm::vec2 centre = layout->regions.empty() ? g.at : layout->regions[size_t(g.region)].center;
    // A ground must lie more than 1 m west of the middle to be labelled on the left; one at the
    // middle, or with no regions listed, is labelled on the right.
    Label(m, LevelRangeText(g.minLv, g.maxLv), px, kWhite, {0, 0}, g.at.x < centre.x - 1 ? -1.f : 1.f);
  }
  for (size_t i = 0; i < layout->portals.size(); ++i) {
    const MapLayout::Portal& p = layout->portals[i];
    Marker& m = Add("portal", int(i), p.at, "UI/MapPortal", full ? 24.f : 20.f, kPortal);
    const int realm = p.realm;
    const std::string level = LevelText(RecommendedLevel(realm));
    if (full) Label(m, std::string(kRealmInfos[size_t(realm)].realm) + " · 推荐" + level, px, kPortal, {0, 0}, 0);
    else Label(m, level, px, kPortal, {0, 0}, 0);
  }
}

GameObject* MapMarkers::Dot(size_t i) {
  // Missing dots up to i are created once and then kept, so the pool is as large as the most dots
  // ever needed at once.
  while (dots_.size() <= i) {
    GameObject* go = Node("enemy", gameObject(), {0, 0}, {full ? 10.f : 9.f, full ? 10.f : 9.f});
    auto* img = go->AddComponent<ClippedImage>();
    img->sprite = ui::SpriteFactory::Get("UI/MapDot");
    img->color = kRed;
    img->raycastTarget = false;
    img->window = window;
    dots_.emplace_back(go);
  }
  return dots_[i].Get();
}

void MapMarkers::Refresh(glm::vec3 player, int lv) {
  if (!built_) Build();
  if (!layout) return;
  for (Marker& m : markers_) {
    GameObject* go = m.go.Get();
    if (!go) continue;
    bool shown = true;
    float dim = 1;
    if (m.kind == "ground") {
      const MapLayout::Ground& g = layout->grounds[size_t(m.index)];
      // A ground with no spawner attached is always a candidate; otherwise it disappears along
      // with its spawner.
      shown = !g.spawner || g.spawner->activeInHierarchy();
      if (ui::Image* icon = m.icon.Get()) icon->color = FitColour(FitFor(lv, g.minLv, g.maxLv));
    } else if (m.kind == "portal") {
      const MapLayout::Portal& p = layout->portals[size_t(m.index)];
      // A beaten boss's portal is gone; one not yet open shows faintly, so
      // the way ahead is known before the level is.
      const bool open = p.door && p.door->activeSelf();
      shown = open || Read(kRealmInfos[size_t(p.realm)].beaten) == 0;
      dim = open ? 1 : 0.45f;
    }
    const glm::vec2 at = ToPicture(m.world);
    // Tested on every refresh, because a marker's place on the picture stays put while the picture
    // slides.
    shown = shown && Inside(at, 6);
    if (go->activeSelf() != shown) go->SetActive(shown);
    if (!shown) continue;
    ui::Rt(go)->anchoredPosition = at;
    // Must follow the tinting above, which overwrites the alpha along with the colour.
    if (ui::Image* icon = m.icon.Get()) icon->color.a = dim;
    // The label fades less than its icon: a closed portal's icon drops to 0.45 but its text stays
    // at 0.7, still readable.
    if (ui::Text* t = m.label.Get()) t->color.a = std::max(dim, 0.7f);
    FitPlate(m);
  }
  size_t n = 0;
  const glm::vec2 me{player.x, player.z};
  for (EnemyAi* e : EnemyAi::All()) {
    if (!Living(e)) continue;
    const glm::vec3 p = e->transform().position();
    const glm::vec2 w{p.x, p.z};
    // Distance is measured on the ground plane, so height does not matter.
    if (glm::length(w - me) > nearRadius) continue;
    const glm::vec2 at = ToPicture(w);
    if (!Inside(at, 3)) continue;
    GameObject* dot = Dot(n++);
    if (!dot->activeSelf()) dot->SetActive(true);
    ui::Rt(dot)->anchoredPosition = at;
  }
  // Only dots left over from the previous pass need hiding: after 5 dots, a pass with 3 switches
  // off indices 3 and 4.
  for (size_t i = n; i < dotsShown_ && i < dots_.size(); ++i)
    if (GameObject* d = dots_[i].Get()) d->SetActive(false);
  dotsShown_ = n;
}

std::vector<MapMarkers::Seen> MapMarkers::Visible() const {
  std::vector<Seen> out;
  // Screen pixels per picture unit, which turns font sizes into drawn heights; a picture without
  // width counts as 1.
  const float scale = [this] {
    const ui::Rect r = ui::Rt(gameObject())->ScreenRect();
    const glm::vec2 size = ui::Rt(gameObject())->sizeDelta;
    return size.x > 0 ? (r.max.x - r.min.x) / size.x : 1.f;
  }();
  for (const Marker& m : markers_) {
    GameObject* go = m.go.Get();
    if (!go || !go->activeInHierarchy()) continue;
    Seen s;
    s.kind = m.kind;
    s.world = m.world;
    s.picture = ui::Rt(go)->anchoredPosition;
    if (ui::Text* t = m.label.Get()) {
      s.label = t->shownText();
      s.fontPx = t->fontSize * scale;
    }
    out.push_back(std::move(s));
  }
  for (size_t i = 0; i < dotsShown_ && i < dots_.size(); ++i)
    if (GameObject* d = dots_[i].Get()) {
      Seen s;
      s.kind = "enemy";
      s.picture = ui::Rt(d)->anchoredPosition;
      // The inverse of ToPicture, since a dot keeps no world position of its own.
      s.world = s.picture * kWorldSize / ui::Rt(gameObject())->sizeDelta;
      out.push_back(std::move(s));
    }
  return out;
}

}  // namespace yishou
