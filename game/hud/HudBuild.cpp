#include "game/hud/HudBuild.h"

#include <algorithm>
#include <cmath>

#include "engine/terrain/Terrain.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/SpriteFactory.h"
#include "engine/ui/UiBuild.h"
#include "engine/ui/Widgets.h"
#include "game/hud/GamePanel.h"
#include "game/hud/HudGraphics.h"
#include "game/hud/LevelUpPanel.h"
#include "game/hud/MapMarkers.h"
#include "game/hud/ObjectiveLine.h"
#include "game/hud/SmallMap.h"
#include "game/world/GameManager.h"

namespace yishou {
namespace {

constexpr glm::vec4 kPlate{0.04f, 0.05f, 0.09f, 0.62f};
constexpr glm::vec4 kGold{0.98f, 0.86f, 0.45f, 1};
constexpr glm::vec4 kWhite{1, 1, 1, 1};
constexpr const char* kBarFill = "UI/HudBarFill";

// A white bar the HUD tints per use (the shared bar fill is already coloured).
void EnsureSprites() {
  // The recipe is registered once; a later build of the HUD finds the sprite by name and leaves it
  // alone.
  if (ui::SpriteFactory::Has(kBarFill)) return;
  ui::SpriteFactory::LoadRecipesFromText(R"({"sprites": [{"name": "UI/HudBarFill", "size": [256, 32], "layers": [
      {"shape": "roundRect", "inset": 3, "radiusFrac": 0.5, "fill": "#ffffff"},
      {"shape": "roundRect", "rect": [0.02, 0.15, 0.96, 0.3], "radiusFrac": 0.5, "fill": "#ffffff70"}]}]})",
                                         "hud");
}

// Places the pivot of the new object at `pos` from the anchor point of its parent. With anchor and
// pivot both {0, 1} and pos {16, -14}, the top left corner sits 16 right of and 14 below the
// parent's top left corner. The default pivot puts the centre there instead.
GameObject* Node(const char* name, GameObject* parent, glm::vec2 anchor, glm::vec2 pos, glm::vec2 size,
                 glm::vec2 pivot = glm::vec2(0.5f)) {
  GameObject* go = GameObject::Create(name, parent);
  ui::Rt(go)->Place(anchor, pos, size, pivot);
  return go;
}

// Pictures ignore presses unless `hits` is set, so decoration does not block what lies beneath it.
// Button faces and the full map's background pass true.
ui::Image* Picture(GameObject* go, const char* sprite, glm::vec4 colour, bool hits = false) {
  auto* img = go->AddComponent<ui::Image>();
  if (*sprite) img->sprite = ui::SpriteFactory::Get(sprite);  // none: a plain tint
  img->color = colour;
  img->raycastTarget = hits;
  return img;
}

ui::Text* Label(GameObject* parent, const char* name, glm::vec2 anchor, glm::vec2 pos, glm::vec2 size, float px,
                ui::TextAnchor align, glm::vec4 colour = kWhite, glm::vec2 pivot = glm::vec2(0.5f)) {
  GameObject* go = Node(name, parent, anchor, pos, size, pivot);
  auto* t = go->AddComponent<ui::Text>();
  t->fontSize = px;
  t->alignment = align;
  t->color = colour;
  t->wrap = false;
  return t;
}

// A bar: dark back, optional trailing fill, the fill itself (left to right).
ui::Image* Bar(GameObject* parent, const char* name, glm::vec2 anchor, glm::vec2 pos, glm::vec2 size,
               glm::vec4 colour, ui::Image** trailing = nullptr, glm::vec2 pivot = glm::vec2(0.5f)) {
  // Returns the fill, not the back, because the fill is what callers store and shorten. The fills
  // are inset 2 units on each side, so a 312 by 26 bar has a fill of 308 by 22 and the back shows
  // as a rim.
  GameObject* back = Node(name, parent, anchor, pos, size, pivot);
  Picture(back, "UI/BarBack", {0.02f, 0.02f, 0.04f, 0.9f});
  auto fill = [&](const char* n, glm::vec4 c) {
    GameObject* go = GameObject::Create(n, back);
    ui::Rt(go)->Stretch({2, 2, 2, 2});
    ui::Image* img = Picture(go, kBarFill, c);
    img->type = ui::Image::Type::Filled;
    img->fillMethod = ui::Image::FillMethod::Horizontal;
    return img;
  };
  // The trail has to be created before the fill so that the fill covers it; it then shows only
  // where it reaches further than the fill.
  if (trailing) *trailing = fill("Trail", {1, 0.93f, 0.75f, 1});
  return fill("Fill", colour);
}

SpritePtr SpriteOf(ImagePtr img) {
  auto s = std::make_shared<Sprite>();
  // The size is read before the move below, which leaves `img` null.
  s->w = float(img->width);
  s->h = float(img->height);
  s->image = std::move(img);
  return s;
}

// The player arrow: a light triangle pointing up with a dark rim.
SpritePtr ArrowSprite() {
  static SpritePtr cached;
  // The minimap arrow and the full map's marker share this one sprite, so the pixels are computed
  // once.
  if (cached) return cached;
  auto img = std::make_shared<yishou::Image>();
  img->width = img->height = 64;
  img->pixels.assign(64 * 64 * 4, 0);
  // `grow` widens the outline by that many pixels. Halfway down, at y = 31, t is 0.5 and the half
  // width is 11, so x from 21 to 43 is inside when grow is 0. The last line cuts the notch: at y =
  // 58 it removes everything within 21.6 of the middle, leaving just the tips of the two legs.
  // With grow 3 that cut narrows to 21, so the rim runs along the notch as well.
  auto inside = [](float x, float y, float grow) {  // triangle tip (32,4), base (10,58)-(54,58), notch at (32,46)
    const float t = (y - 4) / 54;
    if (t < -grow / 54 || y > 58 + grow) return false;
    const float half = 22 * std::clamp(t, 0.f, 1.f) + grow;
    if (std::abs(x - 32) > half) return false;
    return !(y > 46 - grow && std::abs(x - 32) < (y - 46 + grow) * 1.8f - grow * 2);
  };
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      uint8_t* p = &img->pixels[size_t(y * 64 + x) * 4];
      // Pixels are sampled at their centres, which keeps the arrow symmetric about x = 32.
      const float fx = x + 0.5f, fy = y + 0.5f;
      // The inner shape is tested first because the grown one contains it; only the pixels between
      // the two become the dark rim. Pixels outside both keep the zero alpha they were filled
      // with.
      if (inside(fx, fy, 0)) p[0] = 255, p[1] = 236, p[2] = 120, p[3] = 255;
      else if (inside(fx, fy, 3)) p[0] = 30, p[1] = 20, p[2] = 10, p[3] = 230;
    }
  cached = SpriteOf(img);
  return cached;
}

// The world seen from above, north up: water by depth, ground by region colour, hills shaded.
SpritePtr MapSprite(const HeightField* world) {
  constexpr int n = 256;
  auto img = std::make_shared<yishou::Image>();
  img->width = img->height = n;
  // Filling with 255 makes the picture opaque, since the loop below writes only the three colour
  // channels.
  img->pixels.assign(size_t(n) * n * 4, 255);
  // The light comes from above and from the upper left of the picture (negative x, positive z), so
  // slopes facing that way look brighter.
  const glm::vec3 light = glm::normalize(glm::vec3(-0.5f, 1, 0.5f));
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      // Maps a pixel centre to world coordinates: columns run towards positive x, rows from
      // positive z down to negative z. Pixel (127, 127) lands 1/512 of the world size west and
      // north of the origin. SmallMap's position markers rely on the picture covering exactly
      // kWorldSize in both directions.
      const float x = -SmallMap::kWorldSize / 2 + (i + 0.5f) * SmallMap::kWorldSize / n;
      const float z = SmallMap::kWorldSize / 2 - (j + 0.5f) * SmallMap::kWorldSize / n;
      // This plain green remains when there is no height field.
      glm::vec3 c{0.3f, 0.5f, 0.3f};
      if (world) {
        const float h = world->HeightAt(x, z);
        if (h < world->waterLevel()) {
          // Water darkens over the first 6 units of depth: 3 units down gives the even mix of both
          // blues, and anything deeper than 6 stays at the dark one.
          const float d = std::clamp((world->waterLevel() - h) / 6, 0.f, 1.f);
          c = glm::mix(glm::vec3(0.36f, 0.62f, 0.78f), glm::vec3(0.12f, 0.28f, 0.5f), d);
        } else {
          // Steep light so hills read at a glance on a small picture.
          const float shade = 0.45f + 0.75f * std::max(0.f, glm::dot(world->NormalAt(x, z), light));
          // The shade runs from 0.45 for ground turned away from the light to 1.2 for ground
          // facing it; level ground gets about 1.06. Values can therefore pass 1, and the clamp
          // before the byte conversion is needed to stop bright slopes from overflowing.
          c = world->ColorAt(x, z) * shade;
        }
      }
      uint8_t* p = &img->pixels[size_t(j * n + i) * 4];
      for (int k = 0; k < 3; ++k) p[k] = uint8_t(std::clamp(c[k], 0.f, 1.f) * 255);
    }
  return SpriteOf(img);
}

// The portrait frame ends 114 units from the left, so the texts and bars start at 126. The bars
// are 312 wide and end at 438, leaving the same 14 unit margin on the right as the level text.
void BuildPlayerInfo(GameObject* hud, GamePanel* gp) {
  GameObject* info = Node("PlayerInfo", hud, {0, 1}, {16, -14}, {452, 124}, {0, 1});
  Picture(info, "UI/Panel", kPlate);
  GameObject* frame = Node("HeadFrame", info, {0, 1}, {10, -10}, {104, 104}, {0, 1});
  Picture(frame, "UI/Circle", {0.1f, 0.1f, 0.14f, 1});
  GameObject* head = Node("HeadProtrait", frame, {0.5f, 0.5f}, {0, 0}, {96, 96});
  gp->HeadProtrait = Handle<ui::Image>(Picture(head, "UI/Portrait", kWhite));
  gp->nameText = Handle<ui::Text>(
      Label(info, "nameText", {0, 1}, {126, -10}, {130, 34}, 27, ui::TextAnchor::MiddleLeft, kWhite, {0, 1}));
  gp->classText = Handle<ui::Text>(
      Label(info, "classText", {0, 1}, {258, -10}, {64, 34}, 24, ui::TextAnchor::MiddleLeft, kWhite, {0, 1}));
  gp->lvText = Handle<ui::Text>(
      Label(info, "lvText", {1, 1}, {-14, -10}, {118, 34}, 24, ui::TextAnchor::MiddleRight, kGold, {1, 1}));
  // Bar returns the fill and hands the trail back through this pointer, which is set by the time
  // the next statement reads it.
  ui::Image* hurt = nullptr;
  gp->hpProgress = Handle<ui::Image>(
      Bar(info, "HpBar", {0, 1}, {126, -54}, {312, 26}, {0.86f, 0.22f, 0.18f, 1}, &hurt, {0, 1}));
  gp->hurtProgress = Handle<ui::Image>(hurt);
  gp->expProgress =
      Handle<ui::Image>(Bar(info, "ExpBar", {0, 1}, {126, -90}, {312, 16}, {1, 0.8f, 0.22f, 1}, nullptr, {0, 1}));
}

void BuildEnemyCard(GameObject* hud, GamePanel* gp) {
  GameObject* card = Node("MonsterInfoObj", hud, {0, 1}, {16, -186}, {400, 92}, {0, 1});
  Picture(card, "UI/Panel", kPlate);
  GameObject* icon = Node("MonsterHeadIcon", card, {0, 0.5f}, {46, 0}, {76, 76});
  gp->MonsterHeadIcon = Handle<ui::Image>(Picture(icon, "UI/Portrait", kWhite));
  gp->MonsterName = Handle<ui::Text>(
      Label(card, "MonsterName", {0, 1}, {94, -6}, {190, 30}, 24, ui::TextAnchor::MiddleLeft, kWhite, {0, 1}));
  gp->MonsterLv = Handle<ui::Text>(
      Label(card, "MonsterLv", {1, 1}, {-12, -6}, {100, 30}, 22, ui::TextAnchor::MiddleRight, kGold, {1, 1}));
  ui::Image* hurt = nullptr;
  gp->MonsterHPProgress = Handle<ui::Image>(
      Bar(card, "MonsterHpBar", {0, 1}, {94, -40}, {294, 22}, {0.86f, 0.22f, 0.18f, 1}, &hurt, {0, 1}));
  gp->MonsterHurtProgress = Handle<ui::Image>(hurt);
  gp->MonsterHp = Handle<ui::Text>(
      Label(card, "MonsterHp", {0, 1}, {94, -64}, {294, 24}, 19, ui::TextAnchor::MiddleCenter, kWhite, {0, 1}));
  gp->MonsterInfoObj = Handle<GameObject>(card);
}

// The objective, one line on a band under the beast's card; a long line
// shrinks to the band rather than run past it.
void BuildObjective(GameObject* hud, std::shared_ptr<const MapLayout> layout) {
  GameObject* band = Node("ObjectiveBand", hud, {0, 1}, {16, -144}, {452, 36}, {0, 1});
  Picture(band, "UI/MapPlate", {1, 1, 1, 0.9f});
  ui::Text* t = Label(band, "ObjectiveText", {0.5f, 0.5f}, {0, 0}, {432, 32}, 20, ui::TextAnchor::MiddleCenter,
                      kGold);
  t->bestFit = true;
  t->minSize = 13;
  auto* line = hud->AddComponent<ObjectiveLine>();
  line->layout = std::move(layout);
  line->text = Handle<ui::Text>(t);
  band->SetActive(false);  // until there is something to say
}

// The two bars can be shown together: the eat bar covers heights 199 to 221 and the growth bar 236
// to 264. The stored objects are the outer ones, so switching one off hides its back and fill
// together.
void BuildProgressBars(GameObject* hud, GamePanel* gp) {
  GameObject* eat = Node("EatProgressObj", hud, {0.5f, 0}, {0, 210}, {340, 22});
  gp->EatProgress = Handle<ui::Image>(Bar(eat, "EatBar", {0.5f, 0.5f}, {0, 0}, {340, 22}, {1, 0.6f, 0.2f, 1}));
  gp->EatProgressObj = Handle<GameObject>(eat);
  GameObject* grow = Node("ClassProgressObj", hud, {0.5f, 0}, {0, 250}, {480, 28});
  gp->classProgress = Handle<ui::Image>(Bar(grow, "GrowBar", {0.5f, 0.5f}, {0, 0}, {480, 28}, {0.8f, 0.5f, 1, 1}));
  gp->ClassProgressObj = Handle<GameObject>(grow);
}

// Touch screens have no Escape: a small button at the top centre pauses. It
// lives on the HUD so that every panel, the settings included, covers it.
void BuildPauseButton(GameObject* hud) {
  GameObject* pause = Node("PauseBtn", hud, {0.5f, 1}, {0, -44}, {64, 64});
  Picture(pause, "UI/RoundButton", kWhite, true);
  pause->AddComponent<ui::Button>()->onClick.AddListener([] {
    if (GameManager* gm = GameManager::Instance()) gm->OpenPausePanel();
  });
  Label(pause, "Text", {0.5f, 0.5f}, {0, 0}, ui::UiBuild::RoundLabelBox(64), 28, ui::TextAnchor::MiddleCenter,
        {0.2f, 0.12f, 0.05f, 1})->text = "II";
}

void BuildClassBanner(GameObject* hud, GamePanel* gp) {
  // Small enough that at its 1.4 display scale it settles in the free band at
  // the top, between the beast's card, the pause button and the side buttons.
  const glm::vec2 size{236, 90};
  // At 1.4 scale the banner covers about 330 by 126 units. Its three lines take 4 to 38, 38 to 60
  // and 61 to 89 of the 90 unit height, so a taller line needs a taller banner.
  GameObject* banner = Node("ClassInfoObj", hud, {0.5f, 1}, {0, -300}, size);
  Picture(banner, "UI/Panel", {0.08f, 0.05f, 0.12f, 0.8f});
  gp->classname = Handle<ui::Text>(
      Label(banner, "classname", {0.5f, 1}, {0, -4}, {size.x - 12, 34}, 28, ui::TextAnchor::MiddleCenter, kGold, {0.5f, 1}));
  gp->classInfo = Handle<ui::Text>(
      Label(banner, "classInfo", {0.5f, 1}, {0, -38}, {size.x - 12, 22}, 19, ui::TextAnchor::MiddleCenter, kWhite, {0.5f, 1}));
  ui::Text* desc = Label(banner, "classdesc", {0.5f, 1}, {0, -61}, {size.x - 16, 28}, 14, ui::TextAnchor::UpperCenter,
                         kWhite, {0.5f, 1});
  // Label turns wrapping off; only the description may run to a second line.
  desc->wrap = true;
  gp->classdesc = Handle<ui::Text>(desc);
  banner->SetActive(false);
  gp->ClassInfoObj = Handle<GameObject>(banner);
}

LevelUpPanel* BuildLevelUpPanel(GameObject* hud) {
  // In the lower half: the centre line belongs to the tip that announces the gain.
  GameObject* panel = Node("LevelUpPanel", hud, {0.5f, 0}, {0, 12}, {500, 342}, {0.5f, 0});
  // The dim behind the card keeps presses from reaching the world while it is open.
  GameObject* dim = ui::UiBuild::Cover("Dim", panel, {0, 0, 0, 0.45f});
  // The dim is a child of the 500 by 342 panel, so negative insets push it 2000 units past each
  // edge to cover the screen around the card.
  ui::Rt(dim)->Stretch({-2000, -2000, -2000, -2000});
  GameObject* card = Node("Card", panel, {0.5f, 0.5f}, {0, 0}, {500, 342});
  Picture(card, "UI/CardFrame", kWhite);
  auto* p = panel->AddComponent<LevelUpPanel>();
  struct Row {
    const char* label;
    Handle<ui::Text>* before;
    Handle<ui::Text>* after;
    const char* beforeName;
    const char* afterName;
  };
  // Each row pairs a label with the two handles it fills in, so the loop below both lays out the
  // card and wires the component. A new stat needs its two handles in LevelUpPanel and one line
  // here.
  const Row rows[] = {{"等级", &p->CurrentLv, &p->NextLv, "CurrentLv", "NextLv"},
                      {"生命", &p->CurrentMaxHp, &p->NextMaxHp, "CurrentMaxHp", "NextMaxHp"},
                      {"恢复", &p->CurrentLifeBack, &p->NextLifeBack, "CurrentLifeBack", "NextLifeBack"},
                      {"攻击", &p->CurrentAtk, &p->NextAtk, "CurrentAtk", "NextAtk"},
                      {"防御", &p->CurrentDef, &p->NextDef, "CurrentDef", "NextDef"}};
  // Light on the card's dark face: labels gold, the old value white, the new one green.
  const glm::vec4 up{0.55f, 1, 0.45f, 1};
  float y = -38;
  for (const Row& r : rows) {
    // The level row is recognised by the address of its handle, not by its position, so reordering
    // the rows keeps its larger type.
    const bool head = r.before == &p->CurrentLv;
    const float px = head ? 34.f : 27.f;
    Label(card, "Label", {0, 1}, {64, y}, {110, 44}, px, ui::TextAnchor::MiddleLeft, kGold, {0, 0.5f})->text = r.label;
    *r.before = Handle<ui::Text>(
        Label(card, r.beforeName, {0, 1}, {176, y}, {110, 44}, px, ui::TextAnchor::MiddleRight, kWhite, {0, 0.5f}));
    Label(card, "Arrow", {0, 1}, {292, y}, {46, 44}, px, ui::TextAnchor::MiddleCenter, kWhite, {0, 0.5f})->text = "→";
    *r.after = Handle<ui::Text>(
        Label(card, r.afterName, {0, 1}, {340, y}, {120, 44}, px, ui::TextAnchor::MiddleLeft, up, {0, 0.5f}));
    // Rows are placed by their centres: -38, then -94, -140, -186 and -232. The last one ends at
    // -254, and the close button's top is at -267, so a sixth row would need a taller card.
    y -= head ? 56 : 46;
  }
  ui::Button* close = ui::UiBuild::TextButton("LvUpCloseBtn", card, {0.5f, 0}, {0, 46}, {180, 58}, "确定", 28);
  // The listener keeps a handle and checks it at each press instead of holding a raw pointer to
  // the panel.
  Handle<LevelUpPanel> h(p);
  close->onClick.AddListener([h] { if (LevelUpPanel* x = h.Get()) x->Close(); });
  // The card must begin hidden: LevelUpPanel::LvUp plays its opening only when it finds the object
  // inactive.
  panel->SetActive(false);
  return p;
}

MapMarkers* AddMarkers(GameObject* picture, std::shared_ptr<const MapLayout> layout, bool full,
                       GameObject* window) {
  auto* m = picture->AddComponent<MapMarkers>();
  m->layout = std::move(layout);
  m->full = full;
  if (window) m->window = Handle<ui::RectTransform>(ui::Rt(window));
  // The minimap shows what its window holds; the full map the beasts close by.
  m->nearRadius = full ? 60.f : 120.f;
  return m;
}

void BuildMaps(GameObject* hud, const HeightField* world, std::shared_ptr<const MapLayout> layout) {
  SpritePtr picture = MapSprite(world);
  GameObject* mini = Node("SmallMap", hud, {1, 1}, {-16, -14}, {196, 196}, {1, 1});
  Picture(mini, "UI/Panel", {0.04f, 0.05f, 0.09f, 0.85f});
  GameObject* window = Node("Window", mini, {0.5f, 0.5f}, {0, 0}, {184, 184});
  GameObject* mapGo = Node("map_img", window, {0.5f, 0.5f}, {0, 0}, {480, 480});
  auto* map = mapGo->AddComponent<ClippedImage>();
  map->sprite = picture;
  map->raycastTarget = false;
  map->window = Handle<ui::RectTransform>(ui::Rt(window));
  MapMarkers* miniMarkers = AddMarkers(mapGo, layout, false, window);
  GameObject* centre = Node("center", window, {0.5f, 0.5f}, {0, 0}, {4, 4});
  GameObject* arrowGo = Node("player_img", window, {0.5f, 0.5f}, {0, 0}, {30, 30});
  auto* arrow = arrowGo->AddComponent<TurnedImage>();
  arrow->sprite = ArrowSprite();
  arrow->raycastTarget = false;
  // The whole minimap is the button that opens the full map.
  GameObject* btnGo = Node("MapBtn", mini, {0.5f, 0.5f}, {0, 0}, {196, 196});
  Picture(btnGo, "UI/Panel", {1, 1, 1, 0}, true);
  auto* open = btnGo->AddComponent<ui::Button>();

  // The full map has a canvas of its own over the side buttons (3), so that
  // none of them lies over its markers; the boss list and the game's panels
  // (45, 50) still come above it.
  GameObject* mapCanvas = GameObject::Create("MapCanvas");
  mapCanvas->AddComponent<ui::Canvas>()->sortingOrder = 4;
  ui::Rt(mapCanvas)->Stretch();
  GameObject* full = Node("MapPanel", mapCanvas, {0.5f, 0.5f}, {0, 0}, {640, 640});
  Picture(full, "UI/Panel", {0.04f, 0.05f, 0.09f, 0.9f}, true);
  GameObject* fullPic = Node("MapImg", full, {0.5f, 0.5f}, {0, 0}, {600, 600});
  Picture(fullPic, "UI/Panel", kWhite)->sprite = picture;
  MapMarkers* fullMarkers = AddMarkers(fullPic, layout, true, nullptr);
  GameObject* marker = Node("playerPos", fullPic, {0.5f, 0.5f}, {0, 0}, {34, 34});
  auto* markerImg = marker->AddComponent<TurnedImage>();
  markerImg->sprite = ArrowSprite();
  markerImg->raycastTarget = false;
  // Beside the card, not over the map's corner (where the far regions are).
  ui::Button* close = ui::UiBuild::TextButton("MapCloseBtn", full, {1, 1}, {10, 0}, {120, 56}, "关闭");
  ui::Rt(close->gameObject())->pivot = {0, 1};
  full->SetActive(false);

  auto* sm = mini->AddComponent<SmallMap>();
  sm->map_img = Handle<ui::RectTransform>(ui::Rt(mapGo));
  sm->player_img = Handle<ui::RectTransform>(ui::Rt(arrowGo));
  sm->center = Handle<ui::RectTransform>(ui::Rt(centre));
  sm->mapZooImg = Handle<ui::RectTransform>(ui::Rt(full));
  sm->miniMarkers = Handle<MapMarkers>(miniMarkers);
  sm->fullMarkers = Handle<MapMarkers>(fullMarkers);
  Handle<SmallMap> h(sm);
  open->onClick.AddListener([h] { if (SmallMap* m = h.Get()) m->ShowMap(); });
  close->onClick.AddListener([h] { if (SmallMap* m = h.Get()) m->CloseMap(); });
}

}  // namespace

GamePanel* HudBuild::Build(const HeightField* world, std::shared_ptr<const MapLayout> layout) {
  EnsureSprites();
  GameObject* root = GameObject::Create("HudCanvas");
  root->SetActive(false);  // the panel wakes with its widgets in place
  // Over the touch controls: the level-up card and the full map are modal.
  auto* hudCanvas = root->AddComponent<ui::Canvas>();
  hudCanvas->sortingOrder = 2;
  hudCanvas->minimumSize = hudCanvas->referenceResolution;  // laid out round the edges of the whole screen
  ui::Rt(root);
  GameObject* hud = GameObject::Create("GamePanel", root);
  ui::Rt(hud)->Stretch();
  // The hurt flash tints the view, not the interface: a canvas of its own
  // under every other, taking no presses.
  GameObject* flashCanvas = GameObject::Create("HitCanvas");
  flashCanvas->AddComponent<ui::Canvas>()->sortingOrder = -100;
  ui::Rt(flashCanvas)->Stretch();
  GameObject* flash = GameObject::Create("HitImg", flashCanvas);
  ui::Rt(flash)->Stretch();
  ui::Image* flashImg = Picture(flash, "", {0.85f, 0.05f, 0.05f, 0});
  flashImg->raycastTarget = false;
  auto* gp = hud->AddComponent<GamePanel>();
  auto* hit = flash->AddComponent<HitImgAnim>();
  hit->flash = Handle<ui::Image>(flashImg);
  gp->hitAnim = Handle<HitImgAnim>(hit);
  BuildPlayerInfo(hud, gp);
  BuildObjective(hud, layout);
  BuildEnemyCard(hud, gp);
  BuildProgressBars(hud, gp);
  BuildPauseButton(hud);
  BuildClassBanner(hud, gp);
  BuildMaps(hud, world, layout);
  gp->LvUpPanel = Handle<LevelUpPanel>(BuildLevelUpPanel(hud));
  root->SetActive(true);
  return gp;
}

}  // namespace yishou
