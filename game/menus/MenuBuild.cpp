/*
 * Builds the menu scene and the evolution choice panel in code: it creates the objects and widgets
 * and stores handles to them in the components that run them. The layout comes from a JSON file,
 * and its egg list sets the order shared by the stage models, the wheel cells, the choice buttons
 * and UiManager's sprites, so one index means the same egg in each. BuildMenuScene makes the stage
 * and the UiManager first, because the panel builders take them as arguments. Panels that appear
 * later are created inactive, so their components get their fields before they wake.
 */
#include "game/menus/MenuBuild.h"

#include <string>

#include "engine/assets/Content.h"
#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Lighting.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/SpriteFactory.h"
#include "engine/ui/UiBuild.h"
#include "engine/ui/Widgets.h"
#include "game/data/OtherSetting.h"
#include "game/effects/ScaleAndRotate.h"
#include "game/menus/HatchEgg.h"
#include "game/menus/RoleSelectPanel.h"
#include "game/menus/RotaryTablePanel.h"
#include "game/menus/SelectPanel.h"
#include "game/menus/SettingPanel.h"
#include "game/menus/UiManager.h"

namespace yishou {

// ---------------------------------------------------------------------------
// [SECTION] Layout data
// ---------------------------------------------------------------------------

MenuLayout MenuLayout::Load(const std::string& file) {
  // Turns the menu file into a MenuLayout. The position of an entry in "eggs" becomes its egg id,
  // so reordering the file renumbers the eggs everywhere in the menu.
  nlohmann::json j = Content::LoadJson(file);
  Fields root(j, file, "menu");
  MenuLayout m;
  const nlohmann::json& eggs = root.Array("eggs");
  // The stage shows egg 0 from the start, so an empty list is reported as a content error rather
  // than giving an empty stand.
  if (eggs.empty()) root.Fail("eggs", "needs at least one egg");
  for (size_t i = 0; i < eggs.size(); ++i) {
    // The index goes into the path, so a message about a bad field names its entry, such as
    // eggs[2].
    Fields e = root.Child(eggs[i], "eggs[" + std::to_string(i) + "]");
    auto shell = e.Vec3("shell"), spots = e.Vec3("spots");
    m.eggs.push_back({e.Text("name"), e.Text("sprite"), {shell[0], shell[1], shell[2]}, {spots[0], spots[1], spots[2]}});
  }
  auto v3 = [](std::array<float, 3> a) { return glm::vec3(a[0], a[1], a[2]); };
  m.eggPoint = v3(root.Vec3("eggPoint"));
  m.modelNode = v3(root.Vec3("modelNode"));
  // The member's own initial value is passed as the default, so a file without this key keeps it.
  // fieldOfView below works the same way.
  m.eggHeight = root.Float("eggHeight", m.eggHeight);
  Fields cam = root.Child(root.Object("camera"), "camera");
  m.cameraPosition = v3(cam.Vec3("position"));
  m.cameraLookAt = v3(cam.Vec3("lookAt"));
  m.fieldOfView = cam.Float("fieldOfView", m.fieldOfView);
  Fields sky = root.Child(root.Object("sky"), "sky");
  m.skyTop = v3(sky.Vec3("top"));
  m.skyHorizon = v3(sky.Vec3("horizon"));
  m.skyGround = v3(sky.Vec3("ground"));
  return m;
}

using ui::UiBuild;

namespace {

// A bad menu file still gives a playable menu: one plain egg.
MenuLayout LoadLayoutOrDefault() {
  // Catches ContentError alone; other exceptions go on to the caller. The fallback keeps
  // MenuLayout's initial values for the camera, sky and positions and adds just the egg, since the
  // builders need one to show.
  try {
    return MenuLayout::Load();
  } catch (const ContentError& e) {
    Log::Error("{} (the menu falls back to one plain egg)", e.what());
    MenuLayout m;
    m.eggs.push_back({"蛋", "UI/Egg", glm::vec3(1), glm::vec3(0.6f, 0.4f, 0.2f)});
    return m;
  }
}

// ---------------------------------------------------------------------------
// [SECTION] Widget helpers
// ---------------------------------------------------------------------------

constexpr glm::vec4 kGold{1, 0.88f, 0.55f, 1};
constexpr glm::vec4 kShade{0, 0, 0, 0.55f};

// A text of its own size at a point of its parent.
ui::Text* LabelAt(GameObject* parent, const std::string& name, const std::string& text, float size, glm::vec2 anchor,
                  glm::vec2 pos, glm::vec2 box, glm::vec4 color = glm::vec4(1)) {
  // The anchor, position and size belong to a box of the given name, and the text is put inside
  // it, so finding that name gives the box and not the text.
  return UiBuild::Label(UiBuild::Box(name, parent, anchor, pos, box), text, size, color);
}

// A bar: background, and a horizontally filled picture over it (empty at first).
ui::Image* Bar(const std::string& name, GameObject* parent, glm::vec2 anchor, glm::vec2 pos, glm::vec2 size) {
  // The plain name goes to the fill and the background gets the suffix: "Progress" is the part
  // that grows, "ProgressBar" the frame behind it. The returned image is the fill, whose amount
  // the owner raises from 0 to 1.
  GameObject* back = UiBuild::Box(name + "Bar", parent, anchor, pos, size, "UI/BarBack");
  GameObject* fill = UiBuild::Cover(name, back, glm::vec4(0));
  auto* image = fill->AddComponent<ui::Image>();
  image->sprite = ui::SpriteFactory::Get("UI/BarFill");
  image->type = ui::Image::Type::Filled;
  image->fillMethod = ui::Image::FillMethod::Horizontal;
  image->SetFillAmount(0);
  return image;
}

// The left of the screen, where the start screen sits: the wheel, the egg
// choice and the hatching bar cover it and leave the 3D stage on the right clear.
void LeftShade(GameObject* panel) {
  GameObject* shade = UiBuild::Box("Shade", panel, {0, 0.5f}, {0, 0}, {800, 760}, "UI/MenuShade");
  // Moves the pivot to the left edge, then sets the position again to suit it: the shade runs from
  // -20 to 780 and so overlaps the screen's left border. The callers add it before a panel's other
  // widgets, so that it lies beneath them.
  ui::Rt(shade)->pivot = {0, 0.5f};
  ui::Rt(shade)->anchoredPosition = {-20, 0};
}

GameObject* Canvas(const std::string& name, int sortingOrder) {
  GameObject* g = GameObject::Create(name);
  g->AddComponent<ui::Canvas>()->sortingOrder = sortingOrder;
  ui::Rt(g);
  return g;
}

// ---------------------------------------------------------------------------
// [SECTION] The 3D stage: camera, light, sky, eggs, the beast's stand
// ---------------------------------------------------------------------------

MaterialPtr Lit(glm::vec3 c) {
  // Makes a new material at each call, so recolouring one object doesn't touch another. Share the
  // returned pointer where parts should change together, as the egg spots do.
  auto m = std::make_shared<Material>(Shaders::Standard);
  m->SetColor(glm::vec4(c, 1));
  return m;
}

// An egg: a tall sphere with a few raised spots, rocking while it hatches.
GameObject* BuildEggModel(const EggLook& look, int id, float height, GameObject* parent) {
  GameObject* egg = GameObject::Create("Egg" + std::to_string(id), parent);
  GameObject* shell = GameObject::Create("Shell", egg);
  // The shell is a unit sphere, scaled to half the height and lifted by the same amount, so the
  // egg stands with its foot at the parent's origin. A height of 2 gives a centre at 1, a span
  // from 0 to 2 and a half-width of 0.72.
  shell->transform().SetLocalPosition({0, height * 0.5f, 0});
  shell->transform().SetLocalScale({height * 0.36f, height * 0.5f, height * 0.36f});
  auto* r = shell->AddComponent<MeshRenderer>();
  r->mesh = Meshes::Sphere(1, 16, 12);
  r->SetMaterial(Lit(look.shell));
  MaterialPtr spotMat = Lit(look.spots);
  for (int i = 0; i < 6; ++i) {
    // Spots are 60° apart around the shell, and the id turns the pattern by 17° so the eggs don't
    // look alike. The heights cycle through four steps: for id 0, i = 1 gives 7 % 4 = 3 and y =
    // 0.65.
    const float a = glm::radians(60.f * i + 17.f * id), y = 0.35f + 0.1f * float((i * 7 + id) % 4);
    GameObject* spot = GameObject::Create("Spot", shell);
    // The radius of the unit sphere at the spot's height. For y = 0.65 the height is 0.6 and the
    // ring sqrt(1 - 0.36) = 0.8. Heights stay between 0.3 and 0.6, so the root is never taken of a
    // negative number; keep that in mind when changing the steps.
    const float ring = std::sqrt(1 - (y - 0.05f) * (y - 0.05f));
    // The 0.97 pulls the spot slightly inward, so it sits in the shell instead of floating on it.
    spot->transform().SetLocalPosition({std::cos(a) * ring * 0.97f, y - 0.05f, std::sin(a) * ring * 0.97f});
    // The spot inherits the shell's stretch, and these uneven numbers make up for it: 0.13 * 0.36
    // = 0.047 of the height across against 0.1 * 0.5 = 0.05 upward, which is nearly round.
    spot->transform().SetLocalScale(glm::vec3(0.13f, 0.1f, 0.13f));
    auto* sr = spot->AddComponent<MeshRenderer>();
    sr->mesh = Meshes::Sphere(1, 8, 6);
    sr->SetMaterial(spotMat);
  }
  // Goes on the root, whose origin is at the egg's foot, and not on the shell, whose origin is in
  // its middle; shell and spots then move as one.
  egg->AddComponent<EggAnimation>();
  return egg;
}

// The glow around the hatching egg: a soft sphere that breathes.
GameObject* BuildHatchEffect(float height, GameObject* parent) {
  GameObject* fx = GameObject::Create("HatchEffect", parent);
  // Centred on the egg's middle with a radius of 0.62 of the height, more than the shell's 0.5, so
  // the glow encloses the egg.
  fx->transform().SetLocalPosition({0, height * 0.5f, 0});
  auto* r = fx->AddComponent<MeshRenderer>();
  r->mesh = Meshes::Sphere(height * 0.62f, 16, 12);
  auto m = std::make_shared<Material>(Shaders::Unlit);
  m->SetColor({1, 0.9f, 0.5f, 0.35f});
  // The colour's alpha of 0.35 needs a blending mode; drawn opaque, the sphere would hide the egg
  // inside it.
  SetMaterialRenderingMode(*m, BlendMode::Fade);
  r->SetMaterial(m);
  // -1 loops without end, and Yoyo plays every second pass backwards: 0.6 seconds up to 1.15, then
  // 0.6 seconds back.
  DOScale(fx->transform(), 1.15f, 0.6f).SetLoops(-1, LoopType::Yoyo).SetEase(Ease::InOutQuad);
  fx->SetActive(false);
  return fx;
}

HatchEgg* BuildStage(const MenuLayout& L) {
  GameObject* camGo = GameObject::Create("Main Camera");
  camGo->tag = "MainCamera";
  camGo->transform().SetPosition(L.cameraPosition);
  // Comes after SetPosition, because the direction to the target depends on where the camera
  // stands.
  camGo->transform().LookAt(L.cameraLookAt);
  camGo->AddComponent<Camera>()->fieldOfView = L.fieldOfView;

  GameObject* sun = GameObject::Create("Directional Light");
  // The angles are written in degrees, 40 about x and 200 about y, and converted because glm
  // builds quaternions from radians.
  sun->transform().SetRotation(glm::quat(glm::radians(glm::vec3(40, 200, 0))));
  sun->AddComponent<Light>();

  RenderSettings::skybox = MakeSkyMaterial(glm::vec4(L.skyTop, 1), glm::vec4(L.skyHorizon, 1), glm::vec4(L.skyGround, 1));

  GameObject* stand = GameObject::Create("Stand");
  stand->transform().SetPosition(L.eggPoint);
  auto* disc = stand->AddComponent<MeshRenderer>();
  disc->mesh = Meshes::Cylinder(3.2f, 3.4f, 0.3f, 24);
  disc->SetMaterial(Lit({0.42f, 0.36f, 0.5f}));

  GameObject* display = GameObject::Create("HatchEgg");
  auto* hatch = display->AddComponent<HatchEgg>();
  // The same material object as the scene's sky, not a copy, so turning "_Rotation" through the
  // HatchEgg turns the sky that is drawn. Setting it at once makes the first frame start from v.
  hatch->skybox = RenderSettings::skybox;
  hatch->skybox->SetFloat("_Rotation", hatch->v);
  GameObject* point = GameObject::Create("EggPoint", display);
  // The lift of 0.3 matches the 0.3 given to the stand's cylinder; change the two together or the
  // eggs will sink into the disc or float over it.
  point->transform().SetPosition(L.eggPoint + glm::vec3(0, 0.3f, 0));
  hatch->EggPoint = Handle<GameObject>(point);
  // Every egg stands on the same spot; one is shown at a time.
  for (size_t i = 0; i < L.eggs.size(); ++i) {
    GameObject* egg = BuildEggModel(L.eggs[i], int(i), L.eggHeight, point);
    // Only egg 0 starts visible. The models are appended in layout order, so that an index into
    // Eggs is the egg id.
    egg->SetActive(i == 0);
    hatch->Eggs.emplace_back(egg);
  }
  hatch->HatchEffect = Handle<GameObject>(BuildHatchEffect(L.eggHeight, point));
  return hatch;
}

AudioClipPtr HatchClip() {
  // A function-local static: the clip list is loaded on the first call and kept, so building the
  // menu again doesn't read the file again.
  static AudioClips clips = [] {
    AudioClips c;
    c.LoadFile(Content::Dir() / "audio" / "menu.json");
    return c;
  }();
  return clips.Get("hatch_crack");
}

// ---------------------------------------------------------------------------
// [SECTION] Menu panels
// ---------------------------------------------------------------------------

// The wheel: the cells on a ring around the draw button, left of the egg.
RotaryTablePanel* BuildWheel(GameObject* canvas, const MenuLayout& L, HatchEgg* hatch) {
  GameObject* panel = UiBuild::Cover("DrawPanel", canvas, glm::vec4(0));
  panel->SetActive(false);  // wakes with its fields set
  LeftShade(panel);
  LabelAt(panel, "Title", "幸运抽蛋", 48, {0.32f, 0.92f}, {0, 0}, {500, 70}, kGold);
  GameObject* disc = UiBuild::Box("Wheel", panel, {0.32f, 0.47f}, {0, 0}, {560, 560}, "UI/WheelDisc");
  GameObject* turnFrame = UiBuild::Box("TurnFrame", disc, {0.5f, 0.5f}, {0, 0}, {590, 590}, "UI/Ring", {1, 0.85f, 0.3f, 0.9f});
  GameObject* selectFrame = UiBuild::Box("SelectFrame", disc, {0.5f, 0.5f}, {0, 0}, {590, 590}, "UI/Ring", {1, 0.45f, 0.15f, 1});
  turnFrame->SetActive(false);
  selectFrame->SetActive(false);
  // A node holding nothing but the cells, in egg order, which the wheel receives as rewardImgTran.
  // The frames and the draw button are kept outside it, so child i stays the cell of egg i.
  GameObject* cells = UiBuild::Cover("Cells", disc, glm::vec4(0));
  const int n = int(L.eggs.size());
  for (int i = 0; i < n; ++i) {
    // Starting at 90° and subtracting makes the ring run clockwise. With 8 eggs, cell 0 is at (0,
    // 205) and cell 2 at 90 - 90 = 0°, which is (205, 0).
    const float a = glm::radians(90.f - 360.f * float(i) / float(n));  // clockwise from the top
    GameObject* cell = UiBuild::Box("Cell" + std::to_string(i), cells, {0.5f, 0.5f}, {std::cos(a) * 205, std::sin(a) * 205},
                           {118, 118}, "UI/WheelCell");
    UiBuild::Box("EggPic", cell, {0.5f, 0.5f}, {0, 0}, {66, 88}, L.eggs[i].sprite);
    GameObject* turn = UiBuild::Box("Halo", cell, {0.5f, 0.5f}, {0, 0}, {132, 132}, "UI/WheelHalo");
    GameObject* win = UiBuild::Box("Win", cell, {0.5f, 0.5f}, {0, 0}, {136, 136}, "UI/WheelWin");
    // Both effects start hidden and are handed to the cell's component, turnEff for the halo and
    // seletEff for the win mark.
    turn->SetActive(false);
    win->SetActive(false);
    auto* rc = cell->AddComponent<RotaryCell>();
    rc->turnEff.emplace_back(turn);
    rc->seletEff.emplace_back(win);
  }
  ui::Button* draw = UiBuild::TextButton("DrawBtn", disc, {0.5f, 0.5f}, {0, 0}, {190, 84}, "抽取", 38);
  auto* wheel = panel->AddComponent<RotaryTablePanel>();
  wheel->drawBtn = Handle<ui::Button>(draw);
  wheel->hatchEgg = Handle<HatchEgg>(hatch);
  wheel->rewardImgTran = Handle<GameObject>(cells);
  wheel->eff_TurnFrame = Handle<GameObject>(turnFrame);
  wheel->eff_SelectFrame = Handle<GameObject>(selectFrame);
  return wheel;
}

// The egg choice after a rebirth: two rows of eggs, each with its highlight.
GameObject* BuildEggChoice(GameObject* canvas, const MenuLayout& L, HatchEgg* hatch) {
  GameObject* panel = UiBuild::Cover("SelectPanel", canvas, glm::vec4(0));
  panel->SetActive(false);
  LeftShade(panel);
  LabelAt(panel, "Title", "选择你的蛋", 48, {0.3f, 0.88f}, {0, 0}, {500, 70}, kGold);
  auto* choice = panel->AddComponent<SelectPanel>();
  // Rounds up, so the first row takes the odd egg: 7 eggs make rows of 4 and 3. A single egg gives
  // perRow = 1, which keeps the division below valid.
  const int n = int(L.eggs.size()), perRow = (n + 1) / 2;
  for (int i = 0; i < n; ++i) {
    const int row = i / perRow, col = i % perRow;
    // Centres a full row on the anchor: with 4 per row the columns lie at -225, -75, 75 and 225. A
    // shorter second row uses the same columns and so starts at the left instead of being centred.
    const float x = (float(col) - float(perRow - 1) * 0.5f) * 150, y = row == 0 ? 95.f : -95.f;
    GameObject* btn = UiBuild::Box("EggBtn" + std::to_string(i), panel, {0.3f, 0.52f}, {x, y}, {128, 168}, "UI/WheelCell");
    // Eight units larger than the button on each side, so it shows as a rim; the egg picture is
    // added afterwards and stays in front.
    GameObject* mark = UiBuild::Box("Selected", btn, {0.5f, 0.5f}, {0, 0}, {144, 184}, "UI/WheelWin");
    mark->SetActive(false);
    UiBuild::Box("EggPic", btn, {0.5f, 0.58f}, {0, 0}, {72, 96}, L.eggs[i].sprite);
    LabelAt(btn, "Name", L.eggs[i].name, 22, {0.5f, 0.13f}, {0, 0}, {124, 30});
    // i is captured by value and is the egg id. The mark pushed below gets the same index in
    // SelectUis, so the two have to be added in the same pass.
    btn->AddComponent<ui::Button>()->onClick.AddListener([h = Handle<SelectPanel>(choice), i] {
      if (h) h->OnClick(i);
    });
    choice->SelectUis.emplace_back(mark);
  }
  choice->hatchEgg = Handle<HatchEgg>(hatch);
  choice->ConfirmBtn = Handle<ui::Button>(UiBuild::TextButton("ConfirmBtn", panel, {0.3f, 0.14f}, {0, 0}, {260, 90}, "确定"));
  return panel;
}

GameObject* BuildLuckyGet(GameObject* canvas, UiManager* ui) {
  // The prize panel. Its picture and hatch button are stored in the UiManager; the panel itself is
  // returned for the caller to store.
  GameObject* panel = UiBuild::Cover("LuckyGetPanel", canvas, kShade);
  panel->SetActive(false);
  GameObject* box = UiBuild::Box("Box", panel, {0.5f, 0.5f}, {0, 0}, {520, 460}, "UI/Panel");
  LabelAt(box, "Title", "恭喜获得", 46, {0.5f, 0.88f}, {0, 0}, {460, 64}, kGold);
  GameObject* img = UiBuild::Box("LuckyGetEggImg", box, {0.5f, 0.52f}, {0, 0}, {150, 200}, "UI/Egg");
  // The box was made with a sprite, so it already has an Image to fetch. The boxes without a
  // sprite in BuildRoleCard get theirs added by hand.
  ui->LuckyGetEggImg = Handle<ui::Image>(img->GetComponent<ui::Image>());
  ui->StartHatchBtn = Handle<ui::Button>(UiBuild::TextButton("StartHatchBtn", box, {0.5f, 0.13f}, {0, 0}, {280, 90}, "开始孵化"));
  return panel;
}

GameObject* BuildHatchScreen(GameObject* canvas, UiManager* ui) {
  GameObject* panel = UiBuild::Cover("HatchPanel", canvas, glm::vec4(0));
  panel->SetActive(false);
  LeftShade(panel);
  // Title, hint and the line over the bar start with the hatching texts, and their handles go to
  // the UiManager so that it can reword them later.
  ui->hatchTitle = Handle<ui::Text>(LabelAt(panel, "Title", kHatchingTitle, 64, {0.28f, 0.66f}, {0, 0}, {500, 90}, kGold));
  ui->hatchHint = Handle<ui::Text>(LabelAt(panel, "Hint", kHatchingHint, 30, {0.28f, 0.54f}, {0, 0}, {600, 50}));
  // One parent for the line of text and the progress bar, so both can be moved or hidden together.
  GameObject* bar = GameObject::Create("HatchBar", panel);
  ui::Rt(bar)->Place({0.28f, 0.3f}, {0, 0}, {640, 90});
  ui::Text* tips = LabelAt(bar, "tips", kHatchStartText, 32, {0.5f, 1}, {0, -16}, {640, 44});
  ui->tips = Handle<ui::Text>(tips);
  ui->HatchProgress = Handle<ui::Image>(Bar("HatchProgress", bar, {0.5f, 0}, {0, 20}, {600, 34}));
  return panel;
}

GameObject* BuildLoading(GameObject* canvas, UiManager* ui) {
  // The background's alpha is 1, so the menu and the 3D stage are fully covered while loading.
  GameObject* panel = UiBuild::Cover("MenuLoadingPanel", canvas, {0.05f, 0.06f, 0.1f, 1});
  panel->SetActive(false);
  LabelAt(panel, "Title", "异兽", 90, {0.5f, 0.62f}, {0, 0}, {600, 130}, kGold);
  const auto& tips = OtherSetting::Instance().Tips;
  // Shows the first tip of the settings; an empty list falls back to a fixed line, since front()
  // on an empty list is undefined.
  const std::string tip = tips.empty() ? "吞噬万兽，成长为神兽" : tips.front();
  LabelAt(panel, "Tip", tip, 28, {0.5f, 0.34f}, {0, 0}, {1000, 44});
  ui->Progress = Handle<ui::Image>(Bar("Progress", panel, {0.5f, 0.24f}, {0, 0}, {720, 30}));
  LabelAt(panel, "Loading", "正在进入世界…", 26, {0.5f, 0.17f}, {0, 0}, {500, 40});
  return panel;
}

}  // namespace

void MenuBuild::BuildMenuScene(const std::string& notice) {
  // L lives only for this call. The builders copy what they need from it, and no listener may keep
  // a reference to it.
  const MenuLayout L = LoadLayoutOrDefault();
  HatchEgg* hatch = BuildStage(L);

  GameObject* managerGo = GameObject::Create("UiManager");
  auto* ui = managerGo->AddComponent<UiManager>();
  auto* sound = managerGo->AddComponent<AudioSource>();
  sound->SetClip(HatchClip());
  sound->SetLoop(true);
  // Clip and loop are prepared but the source starts disabled, so the menu opens without the
  // hatching sound.
  sound->SetEnabled(false);
  ui->audioSource = Handle<AudioSource>(sound);
  // Filled in layout order, so the egg id indexes this list just as it does HatchEgg::Eggs.
  for (const EggLook& e : L.eggs) ui->EggSprites.push_back(ui::SpriteFactory::Get(e.sprite));

  GameObject* model = GameObject::Create("ModelNode");
  model->transform().SetPosition(L.modelNode);
  model->AddComponent<ScaleAndRotate>();
  ui->ModelNode = Handle<GameObject>(model);

  GameObject* canvas = Canvas("Canvas", 0);
  // The title, the wheel and the hatching are laid out over the whole screen.
  canvas->GetComponent<ui::Canvas>()->minimumSize = {1280, 720};
  // Stays active as the first screen, unlike the wheel, egg choice, hatching, prize and loading
  // panels, which their builders switch off.
  GameObject* start = UiBuild::Cover("StartPanel", canvas, glm::vec4(0));
  LabelAt(start, "Title", "异兽", 150, {0.3f, 0.66f}, {0, 0}, {600, 200}, kGold);
  LabelAt(start, "Subtitle", "吞噬万兽 · 成长为神", 34, {0.3f, 0.5f}, {0, 0}, {600, 56});
  ui->StartPanel = Handle<GameObject>(start);
  ui->StartBtn = Handle<ui::Button>(UiBuild::TextButton("StartBtn", start, {0.3f, 0.28f}, {0, 0}, {320, 100}, "开始游戏", 40));

  ui->DrawPanel = Handle<RotaryTablePanel>(BuildWheel(canvas, L, hatch));
  ui->SelectPanel = Handle<GameObject>(BuildEggChoice(canvas, L, hatch));
  ui->HatchPanel = Handle<GameObject>(BuildHatchScreen(canvas, ui));
  // A child of the canvas and not of the hatching panel, so it can be shown whatever panel is
  // open. It starts hidden.
  ui::Button* startGame = UiBuild::TextButton("StartGameBtn", canvas, {0.74f, 0.1f}, {0, 0}, {320, 100}, "进入世界", 40);
  ui->StartGameBtn = Handle<ui::Button>(startGame);
  startGame->gameObject()->SetActive(false);

  // The order of creation is the drawing order: the gear lies over the start, wheel, choice and
  // hatching panels, while the prize and loading panels made below cover it.
  GameObject* setting = UiBuild::Box("SettingBtn", canvas, {1, 1}, {-64, -64}, {84, 84}, "UI/Gear");
  ui->SettingBtn = Handle<ui::Button>(setting->AddComponent<ui::Button>());
  ui->SettingPanel = Handle<GameObject>(SettingPanel::Create(canvas, false)->gameObject());
  ui->SettingBtn->onClick.AddListener(SettingPanel::Open);

  ui->LuckyGetPanel = Handle<GameObject>(BuildLuckyGet(canvas, ui));
  ui->LoadingPanel = Handle<GameObject>(BuildLoading(canvas, ui));
  // Added last so that it stays on top of the panels; an empty notice makes no label at all.
  if (!notice.empty()) LabelAt(canvas, "StoreNotice", notice, 24, {0.5f, 0.04f}, {0, 0}, {1200, 40});
}

// ---------------------------------------------------------------------------
// [SECTION] Role selection (world scene)
// ---------------------------------------------------------------------------

namespace {

// A card: the beast's name, its picture, what the growth makes of the
// stats (a row each: name, now → after, the change) and its lore.
RoleItem* BuildRoleCard(GameObject* panel, int k, const RoleCard& looks) {
  // k is 0, 1 or 2, which puts the cards at -330, 0 and 330. At 290 wide they leave gaps of 40,
  // and the selection frame of 316 still fits between neighbours.
  GameObject* card = UiBuild::Box("RoleItem" + std::to_string(k), panel, {0.5f, 0.55f}, {(k - 1) * 330.f, 0}, {290, 470});
  auto* item = card->AddComponent<RoleItem>();
  auto* bg = card->AddComponent<ui::Image>();
  // Index 0 is just the starting look. The handles stored in the item let the sprites be exchanged
  // later.
  bg->sprite = looks.ItemBgs[0];
  item->ItmeBg = Handle<ui::Image>(bg);
  GameObject* select = UiBuild::Box("SelectUi", card, {0.5f, 0.5f}, {0, 0}, {316, 496});
  auto* selectBg = select->AddComponent<ui::Image>();
  selectBg->sprite = looks.SelectBgs[0];
  select->SetActive(false);
  item->SelectUi = Handle<GameObject>(select);
  item->SelectBg = Handle<ui::Image>(selectBg);
  GameObject* name = UiBuild::Box("NameBg", card, {0.5f, 1}, {0, -40}, {210, 50});
  item->NameBg = Handle<ui::Image>(name->AddComponent<ui::Image>());
  item->NameBg->sprite = looks.NameBgs[0];
  item->RoleName = Handle<ui::Text>(UiBuild::Label(name, "", 30, kGold, ui::TextAnchor::MiddleCenter, "RoleName"));
  GameObject* icon = UiBuild::Box("RoleIcon", card, {0.5f, 1}, {0, -148}, {156, 156});
  item->RoleIcon = Handle<ui::Image>(icon->AddComponent<ui::Image>());
  // The picture ignores the pointer, so a click on it reaches the card behind it.
  item->RoleIcon->raycastTarget = false;
  // Measured from the card's top, the parts follow without overlap: name 15 to 65, picture 70 to
  // 226, stats 236 to 356, lore 384 to 460 of 470. Growing one means moving those below it.
  GameObject* stats = UiBuild::Box("Stats", card, {0.5f, 1}, {0, -296}, {262, 120}, "UI/Panel", {0, 0, 0, 0.35f});
  for (int i = 0; i < 4; ++i) {
    // Rows of 28 at a step of 29, centred at -16, -45, -74 and -103; the last ends at 117, inside
    // the box of 120.
    const float y = -16 - 29.f * i;
    GameObject* row = UiBuild::Box("Stat" + std::to_string(i), stats, {0.5f, 1}, {0, y}, {250, 28});
    GameObject* label = UiBuild::Box("Name", row, {0, 0.5f}, {36, 0}, {72, 28});
    UiBuild::Label(label, RoleSelectPanel::kStatNames[i], 19, {0.85f, 0.85f, 0.9f, 1}, ui::TextAnchor::MiddleLeft);
    // Label and figures share the row exactly: 72 + 178 = 250. The offset of -89 is half the
    // width, which puts the right edge flush with the row.
    GameObject* figures = UiBuild::Box("Figures", row, {1, 0.5f}, {-89, 0}, {178, 28});
    ui::Text* t = UiBuild::Label(figures, "", 19, glm::vec4(1), ui::TextAnchor::MiddleRight, "StatFigures");
    t->wrap = false;  // one line that shrinks: a late beast's five-figure hit points still fit
    t->bestFit = true;
    t->minSize = 12;
    item->StatFigures[size_t(i)] = Handle<ui::Text>(t);
  }
  GameObject* desc = UiBuild::Box("DescBg", card, {0.5f, 0}, {0, 48}, {262, 76});
  item->DescBg = Handle<ui::Image>(desc->AddComponent<ui::Image>());
  item->DescBg->sprite = looks.DescBgs[0];
  ui::Text* text = UiBuild::Label(desc, "", 19, glm::vec4(1), ui::TextAnchor::MiddleCenter, "RoleDesc", 10);
  item->RoleDesc = Handle<ui::Text>(text);
  return item;
}

// A yes/no question before a paid choice; both buttons close it.
GameObject* BuildPopup(GameObject* panel, const std::string& name, const std::string& question,
                       const std::string& confirmName, std::function<void()> confirm) {
  UiBuild::Popup popup = UiBuild::ConfirmPopup(name, panel, question, confirmName, name + "Cancel", "观看视频", "取消");
  // Hides the popup before running confirm, so whatever confirm opens or shows isn't closed again
  // by this step. The popup is held by handle, the action by copy.
  popup.okay->onClick.AddListener([h = Handle<GameObject>(popup.root), confirm] {
    if (GameObject* p = h.Get()) p->SetActive(false);
    confirm();
  });
  return popup.root;
}

}  // namespace

// Builds the evolution choice on a canvas of its own, at sorting order 40 and so above the menu's
// 0. It returns the panel and not the canvas: the panel is what gets switched on, while the canvas
// stays active.
GameObject* MenuBuild::BuildRoleSelectPanel() {
  GameObject* canvas = Canvas("RoleCanvas", 40);
  canvas->GetComponent<ui::Canvas>()->minimumSize = {1280, 720};  // three cards side by side, the buttons under them
  GameObject* panelGo = UiBuild::Cover("RoleSelectPanel", canvas, {0.02f, 0.03f, 0.08f, 0.86f});
  panelGo->SetActive(false);  // shown by the evolve button; wakes with its fields set
  auto* panel = panelGo->AddComponent<RoleSelectPanel>();
  panel->turntable = Handle<Turntable>(panelGo->AddComponent<Turntable>());
  // Has to come before the cards are built, because BuildRoleCard takes its starting sprites from
  // here.
  panel->roleCard = RoleCard::FromSprites();
  LabelAt(panelGo, "Title", "选择进化方向", 46, {0.5f, 0.93f}, {0, 0}, {600, 64}, kGold);
  for (int k = 0; k < 3; ++k) panel->roleItems[k] = Handle<RoleItem>(BuildRoleCard(panelGo, k, panel->roleCard));
  // Stands under card 0, the free one. The loop below puts a video button under card 1 at x = 0
  // and card 2 at x = 330, using the same spacing as the cards.
  panel->DefaultBtn = Handle<ui::Button>(UiBuild::TextButton("DefaultBtn", panelGo, {0.5f, 0.16f}, {-330, 0}, {240, 80}, "免费进化", 30));
  for (int k = 1; k <= 2; ++k) {
    ui::Button* b = UiBuild::TextButton("SelectBtn" + std::to_string(k), panelGo, {0.5f, 0.16f}, {(k - 1) * 330.f, 0},
                               {240, 80}, "视频进化", 30);
    (k == 1 ? panel->SelectBtn1 : panel->SelectBtn2) = Handle<ui::Button>(b);
  }
  // Created without text; the label is added separately below, so that the panel holds a handle to
  // it and can rewrite it.
  ui::Button* refresh = UiBuild::TextButton("RefashBtn", panelGo, {0.5f, 0.05f}, {0, 0}, {300, 64}, "");
  panel->RefashBtn = Handle<ui::Button>(refresh);
  panel->RefashBtnText = Handle<ui::Text>(UiBuild::Label(refresh->gameObject(), RoleSelectPanel::RefreshLabel(2), 28, {0.25f, 0.13f, 0.03f, 1}));
  GameObject* adIcon = UiBuild::Box("AdIcon", refresh->gameObject(), {1, 1}, {-6, -6}, {56, 30}, "UI/Button", {1, 0.35f, 0.3f, 1});
  UiBuild::Label(adIcon, "视频", 18);
  panel->AdIcon = Handle<GameObject>(adIcon);
  ui::Button* close = UiBuild::TextButton("CloseBtn", panelGo, {1, 1}, {-90, -50}, {140, 64}, "关闭", 28);
  panel->CloseBtn = Handle<ui::Button>(close);
  close->gameObject()->SetActive(false);
  // The popup actions keep a handle and test it, so a confirmation after the panel is gone does
  // nothing.
  Handle<RoleSelectPanel> h(panel);
  panel->RoleSelectPopup = Handle<GameObject>(BuildPopup(panelGo, "RoleSelectPopup", "观看一段视频，即可进化为这只异兽", "RoleVideoBtn",
                                                         [h] { if (h) h->WatchVideoToEvolve(); }));
  panel->RoleSelectRefreshPopup = Handle<GameObject>(BuildPopup(panelGo, "RoleSelectRefreshPopup", "免费刷新已用完，观看视频刷新两张卡牌",
                                                                "RefreshVideoBtn", [h] { if (h) h->WatchVideoToRefresh(); }));
  return panelGo;
}

}  // namespace yishou
