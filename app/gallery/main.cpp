// yishou-gallery: pictures of the game's looks, the same every run, so that
// one build can be compared with the next. Draws into a real window (run it
// under Xvfb: scripts/gallery does) and writes PNG files:
//   creature-<kind>.png   every beast, enemy kind and boss: four turns of a
//                         turntable over four poses (walk, bite, flinch, fall)
//   creatures.png         the first turn of every creature side by side
//   portraits.png         every creature's card icon over its round portrait,
//                         as the interface shows them, with what they cost
//   place-<name>.png      each region and realm from a set camera
//   fight-<n>.png         the bot fighting, with the interface
// The game runs as the window does, at fixed 1/60 s frames from seed 1.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "engine/anim/Animator.h"
#include "engine/assets/Content.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/Physics.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiSystem.h"
#include "engine/prefs/Prefs.h"
#include "game/data/PrefKeys.h"
#include "engine/ui/SpriteFactory.h"
#include "game/scenes/Game.h"
#include "game/scenes/Portraits.h"
#include "tools/autoplay/AutoPlay.h"
#include "tools/scenario/Scenario.h"
#include "game/scenes/Templates.h"
#include "bench/game/world/WorldSetup.h"  // the world as the benches enter it

namespace fs = std::filesystem;
using namespace yishou;

namespace {

// The creature sheets count on this height: CentreTile cuts a 1280 × 720 frame to its 720-pixel
// centre square and halves it to 360, which is the kH / 2 cell that Creatures lays its tiles out
// by. Change the window's size only through these two, or tiles and cells no longer match.
constexpr int kW = 1280, kH = 720;

// Renders afresh before reading, so the pixels include changes made since the last tick, such as
// Creatures moving the camera after it. Without a render backend the result is an empty image,
// which Paste copies as nothing.
Image Capture() {
  RenderSystem::RenderNow();
  return RenderSystem::backend() ? RenderSystem::backend()->ReadPixels() : Image{};
}

// The centre square of a frame, halved (2 × 2 box filter).
Image CentreTile(const Image& frame, bool square = true) {
  Image out;
  const int side = std::min(frame.width, frame.height);
  // For a 1280 × 720 frame the square starts at x0 = 280, y0 = 0. With `square` false the whole
  // frame is halved from its corner.
  const int x0 = square ? (frame.width - side) / 2 : 0, y0 = square ? (frame.height - side) / 2 : 0;
  out.width = (square ? side : frame.width) / 2;
  out.height = (square ? side : frame.height) / 2;
  out.pixels.assign(size_t(out.width) * out.height * 4, 0);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x)
      for (int c = 0; c < 4; ++c) {
        // Four bytes add up to as much as 1020, so the sum needs more than a byte; the division
        // rounds down.
        int sum = 0;
        for (int dy = 0; dy < 2; ++dy)
          for (int dx = 0; dx < 2; ++dx)
            sum += frame.pixels[(size_t(y0 + 2 * y + dy) * frame.width + x0 + 2 * x + dx) * 4 + c];
        out.pixels[(size_t(y) * out.width + x) * 4 + c] = uint8_t(sum / 4);
      }
  return out;
}

// Overwrites all four channels, alpha included; Over is the one that blends. Only the right and
// bottom edges are clipped, so x0 and y0 must not be negative.
void Paste(Image& sheet, const Image& tile, int x0, int y0) {
  for (int y = 0; y < tile.height && y0 + y < sheet.height; ++y)
    for (int x = 0; x < tile.width && x0 + x < sheet.width; ++x)
      for (int c = 0; c < 4; ++c)
        sheet.pixels[(size_t(y0 + y) * sheet.width + x0 + x) * 4 + c] = tile.pixels[(size_t(y) * tile.width + x) * 4 + c];
}

// `from` and `at` must differ, or normalize divides by zero, and the line between them must not be
// vertical, because +Y is the fixed up direction.
void Look(Transform& t, glm::vec3 from, glm::vec3 at) {
  t.SetPosition(from);
  // Left-handed, +Z forward: quatLookAtLH.
  t.SetRotation(glm::quatLookAtLH(glm::normalize(at - from), glm::vec3(0, 1, 0)));
}

// The gallery's own camera, ahead of the game's (lower depth wins).
Camera* GalleryCamera(float farClip) {
  // Find sees active objects only. Creatures and Places therefore share one camera, but one hidden
  // by DropGalleryCamera is not picked up again.
  GameObject* go = GameObject::Find("GalleryCamera");
  if (!go) {
    go = GameObject::Create("GalleryCamera");
    go->tag = "MainCamera";
    go->AddComponent<Camera>()->depth = -100;
  }
  go->SetActive(true);
  auto* cam = go->GetComponent<Camera>();
  cam->farClipPlane = farClip;
  return cam;
}

void DropGalleryCamera() {
  if (GameObject* go = GameObject::Find("GalleryCamera")) go->SetActive(false);
}

// Hides (or shows again) every interface canvas.
void ShowInterface(bool on) {
  // Keeps what was hidden between the two calls, so that canvases which were already inactive stay
  // so when the interface returns. Handles, not pointers: an object destroyed in the meantime
  // gives null and is skipped.
  static std::vector<Handle<GameObject>> hidden;
  if (on) {
    for (auto& h : hidden) if (GameObject* g = h.Get()) g->SetActive(true);
    hidden.clear();
    return;
  }
  // Hidden objects fail the activeSelf test, so hiding twice adds nothing twice.
  for (GameObject* g : GameObject::All())
    if (g->activeSelf() && g->GetComponent<ui::Canvas>() && !g->transform().parent()) {
      g->SetActive(false);
      hidden.emplace_back(g);
    }
}

// ---------------------------------------------------------------------------
// Creatures: a studio far from the world, a ground disc and the model on it.

const glm::vec3 kStudio{0, 0, -1400};

void Creatures(const fs::path& out, const std::set<std::string>& only) {
  GameObject* studio = GameObject::Create("GalleryStudio");
  studio->transform().SetPosition(kStudio);
  auto* floor = GameObject::Create("Floor", studio)->AddComponent<MeshRenderer>();
  floor->mesh = Meshes::Disc(40, 48, {0.46f, 0.5f, 0.42f, 1});
  floor->SetMaterial(std::make_shared<Material>(Shaders::Standard));
  // The camera looks towards +Z, where the world's origin lies 1400 units off; a far plane of 400
  // leaves it out of the picture.
  Camera* cam = GalleryCamera(400);
  const float tan = std::tan(glm::radians(cam->fieldOfView) * 0.5f);
  struct Shot { const char* clip; float at; float yaw; };
  // The order fills the sheet row by row. The first four hold one clip at one moment and change
  // only the yaw, in degrees; the last four keep the yaw and change the clip. Entry 0 is also the
  // picture used in creatures.png.
  const Shot shots[8] = {{"Idle_1", 0.1f, 145}, {"Idle_1", 0.1f, 90}, {"Idle_1", 0.1f, 325}, {"Idle_1", 0.1f, 180},
                         {"Walk_1", 0.25f, 125}, {"Atk_1", 0.45f, 125}, {"Hurt", 0.2f, 125}, {"Die", 0.99f, 125}};
  std::vector<Image> firsts;
  for (const std::string& kind : CreatureTemplates::Kinds()) {
    if (!only.empty() && !only.count(kind)) continue;
    GameObject* model = CreatureTemplates::BuildLook(kind, studio);
    auto* anim = model->GetComponent<Animator>();
    Runtime::Tick(1.0 / 60);
    // Framed by the recipe's size, so that the turns and poses keep one scale.
    glm::vec3 size(1);
    // A kind without a model keeps the 1 × 1 × 1 size and is framed by that.
    if (const CreatureModel* m = CreatureTemplates::Model(kind)) {
      const ModelRecipe& r = m->recipe;
      // Wings count for 70% of their span and only when that is wider than the body: a body 1 wide
      // with a span of 2 gives 1.4. The tail counts for 60% of its length.
      size = glm::vec3(std::max(r.bodyWidth, r.wingSpan * 0.7f), r.bodyHeight + r.legLength + r.headSize,
                       r.bodyLength + r.headSize + r.tailLength * 0.6f) * r.scale;
    }
    // Half the box's diagonal, so the framing holds whichever way the model is turned: a size of
    // (1, 2, 2) has a diagonal of 3 and a radius of 1.5. The floor of 0.3 keeps the camera from
    // closing right in on tiny creatures.
    const float radius = std::max(glm::length(size) * 0.5f, 0.3f);
    const glm::vec3 centre = model->transform().position() + glm::vec3(0, size.y * 0.45f, 0);
    Image sheet;
    sheet.width = 4 * (kH / 2);
    sheet.height = 2 * (kH / 2);
    sheet.pixels.assign(size_t(sheet.width) * sheet.height * 4, 255);
    for (int i = 0; i < 8; ++i) {
      // A model without an Animator is still turned and pictured, in whatever stance it has.
      if (anim) anim->Play(shots[i].clip, shots[i].at);
      model->transform().SetLocalRotation(glm::angleAxis(glm::radians(shots[i].yaw), glm::vec3(0, 1, 0)));
      // A step of 0.1 ms lets the engine take up the new clip and rotation while hardly moving
      // past the chosen moment.
      Runtime::Tick(1e-4);
      // At this distance half the view's height is 1.05 times the radius, which leaves a margin of
      // 5%: a radius of 2 sees 2.1 up and down from the centre.
      const float dist = radius / tan * 1.05f;
      // The camera keeps to one side, about 23 degrees above the level, and the model turns in
      // front of it, so each yaw is seen from the same angle.
      const glm::vec3 dir = glm::normalize(glm::vec3(0, 0.42f, -1));
      Look(cam->transform(), centre + dir * dist, centre);
      // Shot 5 lands in column 1, row 1, at pixel (360, 360).
      Paste(sheet, CentreTile(Capture()), (i % 4) * (kH / 2), (i / 4) * (kH / 2));
    }
    Image first;
    first.width = first.height = kH / 2;
    // The sheet is eight equal cells, so an eighth of its bytes is one cell: 1440 × 720 × 4 / 8 =
    // 360 × 360 × 4. The copy below goes row by row because the sheet's rows are four cells long.
    first.pixels.assign(sheet.pixels.size() / 8, 0);
    for (int y = 0; y < first.height; ++y)
      std::copy_n(&sheet.pixels[size_t(y) * sheet.width * 4], size_t(first.width) * 4, &first.pixels[size_t(y) * first.width * 4]);
    firsts.push_back(CentreTile(first, false));
    const fs::path file = out / ("creature-" + kind + ".png");
    if (!SavePng(sheet, file.string())) std::cerr << "gallery: could not write " << file << "\n";
    else std::cout << file.string() << "\n";
    // Gone at once, before the next kind is built in the same studio, or the two would be pictured
    // together.
    model->DestroyNow();
  }
  studio->DestroyNow();
  // Everything at a glance: eight to a row.
  if (firsts.empty()) return;
  const int tile = firsts.front().width, cols = std::min<int>(8, int(firsts.size()));
  Image all;
  all.width = cols * tile;
  // Rows round up: 11 creatures in 8 columns take (11 + 7) / 8 = 2 rows, and the unused cells stay
  // white. Fewer than eight creatures make a single, narrower row.
  all.height = int((firsts.size() + cols - 1) / cols) * tile;
  all.pixels.assign(size_t(all.width) * all.height * 4, 255);
  for (size_t i = 0; i < firsts.size(); ++i) Paste(all, firsts[i], int(i % cols) * tile, int(i / cols) * tile);
  if (SavePng(all, (out / "creatures.png").string())) std::cout << (out / "creatures.png").string() << "\n";
}

// ---------------------------------------------------------------------------
// Portraits: the pictures the interface shows, on a card's colour so their
// transparent parts read, eight creatures to a row.

// `tile` laid over `sheet` at (x0, y0) by its alpha.
void Over(Image& sheet, const Image& tile, int x0, int y0) {
  for (int y = 0; y < tile.height && y0 + y < sheet.height; ++y)
    for (int x = 0; x < tile.width && x0 + x < sheet.width; ++x) {
      const uint8_t* t = &tile.pixels[(size_t(y) * tile.width + x) * 4];
      uint8_t* s = &sheet.pixels[(size_t(y0 + y) * sheet.width + x0 + x) * 4];
      // Straight alpha in whole numbers: 200 at alpha 128 over 52 gives (200 × 128 + 52 × 127) /
      // 255 = 126. The sheet's own alpha is left alone, so it stays opaque.
      for (int c = 0; c < 3; ++c) s[c] = uint8_t((t[c] * t[3] + s[c] * (255 - t[3])) / 255);
    }
}

// The second number in statm is the resident size in pages, taken here as 4 KiB each: 25600 pages
// make 102400 KiB. Where the file cannot be read the result is 0.
long ResidentKiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * 4;
}

void PortraitSheet(const fs::path& out) {
  const std::vector<std::string> kinds = CreatureTemplates::Kinds();
  const int cell = Portraits::kIconSize, cols = 8, rows = int((kinds.size() + cols - 1) / cols);
  // Each cell holds the icon, the portrait under it and 8 pixels of space before the next row.
  const int cellH = cell + Portraits::kPortraitSize + 8;
  Image sheet;
  sheet.width = cols * cell;
  sheet.height = rows * cellH;
  sheet.pixels.assign(size_t(sheet.width) * sheet.height * 4, 255);
  for (size_t i = 0; i < sheet.pixels.size(); i += 4) {
    sheet.pixels[i] = 52;
    sheet.pixels[i + 1] = 44;
    sheet.pixels[i + 2] = 78;
  }
  const long rssBefore = ResidentKiB();
  // A copy, not a reference, so that it keeps the totals from before the loop for the differences
  // printed at the end.
  const Portraits::Cost before = Portraits::cost();
  std::vector<double> each;
  for (size_t k = 0; k < kinds.size(); ++k) {
    const int x = int(k % cols) * cell, y = int(k / cols) * cellH;
    for (bool icon : {true, false}) {
      const auto t0 = std::chrono::steady_clock::now();
      SpritePtr s = ui::SpriteFactory::Get((icon ? "BigIcon/" : "Portrait/") + kinds[k]);
      // Timed before the check for a missing picture, so a request that gives nothing still counts
      // in the median and leaves its place in the background colour.
      each.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
      if (!s || !s->image) continue;
      Over(sheet, *s->image, icon ? x : x + (cell - s->image->width) / 2, icon ? y : y + cell);
    }
  }
  const Portraits::Cost& after = Portraits::cost();
  // Sorted so that the middle entry is the median and the last the slowest; with an even count the
  // upper of the two middle ones is taken.
  std::sort(each.begin(), each.end());
  std::printf("portraits: %d pictures of %zu kinds baked in %.0f ms (median %.1f ms, slowest %.1f ms), %zu KiB of pixels "
              "(as much again as textures), resident memory %+ld KiB\n",
              after.baked - before.baked, kinds.size(), after.milliseconds - before.milliseconds,
              each.empty() ? 0 : each[each.size() / 2], each.empty() ? 0 : each.back(), (after.bytes - before.bytes) / 1024,
              ResidentKiB() - rssBefore);
  const fs::path file = out / "portraits.png";
  if (SavePng(sheet, file.string())) std::cout << file.string() << "\n";
}

// ---------------------------------------------------------------------------
// Places: each region and realm from the south, a little above.

float GroundAt(glm::vec2 xz, float fallback) {
  // The ray runs from y = 300 down to y = -300 and meets only the Terrain layer, so objects on
  // other layers do not raise the ground. The vec2's second part is the world's z.
  if (auto hit = Physics::Raycast({xz.x, 300, xz.y}, {0, -1, 0}, 600, LayerMask::GetMask({"Terrain"}), QueryTriggerInteraction::Ignore))
    return hit->point.y;
  return fallback;
}

void Places(const fs::path& out) {
  std::ifstream in(Content::Dir() / "world" / "terrain.json");
  // With exceptions off, a missing or malformed file gives a discarded value, which is not an
  // object and so ends in the message below.
  nlohmann::json t = nlohmann::json::parse(in, nullptr, false);
  if (!t.is_object()) { std::cerr << "gallery: cannot read world/terrain.json\n"; return; }
  std::ifstream lin(Content::Dir() / "world" / "layout.json");
  nlohmann::json layout = nlohmann::json::parse(lin, nullptr, false);
  std::map<std::string, std::string> realmOf;  // arena field -> realm object
  // Without a readable layout the map stays empty: arenas are still pictured, but no realm is
  // woken for them.
  if (layout.is_object())
    for (const auto& r : layout.value("realms", nlohmann::json::array())) realmOf[r.value("field", "")] = r.value("name", "");
  struct Place { std::string name; glm::vec2 centre; float back, up; std::string realm; };
  std::vector<Place> places;
  for (const auto& a : t.value("areas", nlohmann::json::array()))
    places.push_back({a.value("name", "area"), {a["center"][0].get<float>(), a["center"][1].get<float>()}, 42, 16, ""});
  places.push_back({"overview", {-60, -120}, 170, 110, ""});
  for (const auto& a : t.value("arenas", nlohmann::json::array()))
    places.push_back({a.value("name", "arena"), {a["center"][0].get<float>(), a["center"][1].get<float>()}, 60, 24,
                      realmOf[a.value("name", "")]});
  Camera* cam = GalleryCamera(400);
  for (const Place& p : places) {
    // A realm shows its contents, sky and light only while entered.
    GameObject* realm = nullptr;  // hidden, so Find (active objects only) misses it
    for (GameObject* g : GameObject::All())
      if (!p.realm.empty() && g->name == p.realm && !g->transform().parent()) realm = g;
    if (realm) realm->SetActive(true);
    const float ground = GroundAt(p.centre, 4);
    // Aims 2 above the ground. An area centred on (5, 20) with ground at 10 is looked at in (5,
    // 12, 20) from (5, 28, -22): 16 up and 42 back along z.
    const glm::vec3 at{p.centre.x, ground + 2, p.centre.y};
    Look(cam->transform(), at + glm::vec3(0, p.up, -p.back), at);
    // Whole game frames, unlike the tiny step in Creatures, so the world runs on a little with the
    // camera and realm in place before the picture.
    Scenario::AdvanceFrames(3);
    const fs::path file = out / ("place-" + p.name + ".png");
    if (RenderSystem::Screenshot(file.string())) std::cout << file.string() << "\n";
    // Hidden again before the next place, so that one realm's sky and light do not carry over into
    // another picture.
    if (realm) realm->SetActive(false);
  }
}

// ---------------------------------------------------------------------------
// Fights: the bot plays from a fresh cub; pictures at set moments.

void Fights(const fs::path& out) {
  // Undoes the set-up of the other parts: the game's own camera draws again, and the canvases that
  // main hid come back.
  DropGalleryCamera();
  ShowInterface(true);
  AutoPlay::Begin();
  int n = 0;
  // Moments in seconds since the bot began, not gaps. `played` is static so that it outlasts each
  // pass of the loop, and the steps come to 8, 8, 8 and 16 seconds.
  for (double at : {8.0, 16.0, 24.0, 40.0}) {
    static double played = 0;
    Scenario::AdvanceSeconds(at - played);
    played = at;
    const fs::path file = out / ("fight-" + std::to_string(++n) + ".png");
    if (RenderSystem::Screenshot(file.string())) std::cout << file.string() << "\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"yishou-gallery: pictures of every creature, place and a few fights"};
  std::string outDir = "gallery", contentDir;
  std::vector<std::string> parts, kinds;
  app.add_option("out", outDir, "folder for the PNG files (made if missing)");
  app.add_option("--only", parts, "creatures, portraits, places, fights (default: all)")
      ->check(CLI::IsMember({"creatures", "portraits", "places", "fights"}));
  app.add_option("--kind", kinds, "only these creature kinds");
  app.add_option("--content", contentDir, "content folder");
  std::string quality = "high";
  app.add_option("--quality", quality, "the settings' quality preset: high (default) or low")->check(CLI::IsMember({"high", "low"}));
  CLI11_PARSE(app, argc, argv);
  Log::Init(false);
  const std::set<std::string> want(parts.begin(), parts.end());
  // No --only at all means every part.
  auto wanted = [&](const char* p) { return want.empty() || want.count(p); };
  std::error_code ec;
  fs::create_directories(outDir, ec);

  WindowOptions wo;
  wo.width = kW;
  wo.height = kH;
  std::string why;
  auto window = Window::Open(wo, &why);
  if (!window) {
    std::cerr << "yishou-gallery: cannot open a window (" << why << ")\n";
    return 1;
  }
  window->capFrames = false;
  GameOptions opt;
  opt.memoryStore = true;
  opt.seed = 1;
  opt.contentDir = contentDir;
  // The callback borrows the window; `window` stays its owner until main returns, after both
  // shutdowns.
  opt.installRenderer = [w = window.get()] { w->InstallRenderer(); };
  if (std::string err = Game::Boot(opt); !err.empty()) {
    std::cerr << "yishou-gallery: cannot start: " << err << "\n";
    return 2;
  }
  UiSystem::SetScreenSize({float(window->width()), float(window->height())});
  // Set before the first Advance call, so that the 1.5 seconds below are 90 frames of this length.
  Scenario::frameTime = 1.0 / 60;
  // A fresh cub in the world, as a first game enters it, drawn at the chosen preset.
  Write(keys::Quality, quality == "high" ? 1 : 0);
  bench::EnterWorldWithACub();
  Scenario::AdvanceSeconds(1.5);

  ShowInterface(false);
  // --kind narrows only the creature turntables; portraits.png shows every kind regardless.
  const std::set<std::string> only(kinds.begin(), kinds.end());
  // Fights must come last: it drops the gallery camera, brings the interface back and lets the bot
  // change the world that the other parts picture.
  if (wanted("portraits")) PortraitSheet(outDir);
  if (wanted("creatures")) Creatures(outDir, only);
  if (wanted("places")) Places(outDir);
  if (wanted("fights")) Fights(outDir);
  Game::Shutdown();
  RenderSystem::Shutdown();
  return 0;
}
