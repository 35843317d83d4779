/*
 * Shows a native advert inside the game's own UI. Enabling the component hides the picture and,
 * after a short delay, iv measures the advert and button areas and sends them to ADManager with a
 * callback. Receive parses the answer, hides rival adverts and starts the downloads, which Update
 * polls and turns into sprites. The static-style registry allAd lets the views find one another,
 * while loads_ holds the downloads still under way.
 */
#include "game/host/Native_Selfad.h"

#include <stb_image.h>

#include <fstream>
#include <iterator>

#include "engine/assets/Content.h"
#include "engine/core/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/data/SharedTools.h"
#include "game/host/ADManager.h"

namespace yishou {

namespace {
constexpr const char* kShortWebp = ".short.webp";
// At this limit a decoded RGBA picture takes 4096 * 4096 * 4 bytes, or 64 MiB.
constexpr int kMaxPictureSide = 4096;  // anything larger is refused, not decoded
}  // namespace

std::string Native_Selfad::StreamingAssetsDir() { return (Content::Dir() / "StreamingAssets").string(); }

// Splits "key,value;key,value" text. "logo,a.png;img,b.png.short.webp" gives logo = a.png and img
// = b.png. Only the first comma of a pair separates, so values may contain commas; a repeated key
// keeps its last value, and a pair with an empty key is dropped.
std::map<std::string, std::string> Native_Selfad::ParseAdText(const std::string& text) {
  std::map<std::string, std::string> out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    const std::string pair = text.substr(start, end - start);
    const size_t comma = pair.find(',');
    const std::string key = pair.substr(0, comma);
    std::string value = comma == std::string::npos ? std::string() : pair.substr(comma + 1);
    const size_t n = std::char_traits<char>::length(kShortWebp);
    if (value.size() >= n && value.compare(value.size() - n, n, kShortWebp) == 0) value.resize(value.size() - n);
    if (!key.empty()) out[key] = value;
    // When no semicolon is left, end is the text's size, so start passes it and the loop ends.
    start = end + 1;
  }
  return out;
}

// The area as "x;y;width;height", or all zeros when there is no object or no rectangle to measure.
std::string Native_Selfad::tran(GameObject* go) {
  auto* rt = go ? go->GetComponent<ui::RectTransform>() : nullptr;
  if (!rt) return "0;0;0;0";
  const ui::Rect r = rt->ScreenRect();  // pixels, y down: its top is already measured from the top edge
  return std::to_string(r.min.x) + ";" + std::to_string(r.min.y) + ";" + std::to_string(r.width()) + ";" +
         std::to_string(r.height());
}

SpritePtr Native_Selfad::DecodePicture(const std::vector<uint8_t>& bytes) {
  // The size limit also keeps the casts to int below within range.
  if (bytes.empty() || bytes.size() > (1u << 30)) return nullptr;
  int w = 0, h = 0, n = 0;
  // Reads only the picture's header, so an oversized one is turned away before memory for its
  // pixels is taken.
  if (!stbi_info_from_memory(bytes.data(), int(bytes.size()), &w, &h, &n) || w <= 0 || h <= 0 ||
      w > kMaxPictureSide || h > kMaxPictureSide)
    return nullptr;
  // The final 4 forces four channels whatever the source has, which the RGBA8 format and the copy
  // size below depend on; n still reports the source's own count.
  unsigned char* px = stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &n, 4);
  if (!px) return nullptr;
  auto img = std::make_shared<Image>();
  img->width = w;
  img->height = h;
  img->format = PixelFormat::RGBA8;
  img->pixels.assign(px, px + size_t(w) * size_t(h) * 4);
  stbi_image_free(px);
  auto sprite = std::make_shared<Sprite>();
  sprite->image = img;
  sprite->w = float(w);
  sprite->h = float(h);
  return sprite;
}

void Native_Selfad::OnEnable() {
  if (ui::Canvas* c = GetComponent<ui::RectTransform>() ? GetComponent<ui::RectTransform>()->canvas() : nullptr) {
    const glm::vec2 size = c->size();
    sw = size.x;
    sh = size.y;
  }
  Log::Info("{}:{}", sw, sh);
  Log::Info("Native_Selfad=OnEnable");
  // emplace leaves an existing entry alone, so enabling the same object again adds no second one.
  allAd.emplace(gameObject()->instanceId(), Handle<Native_Selfad>(this));
  if (ui::Image* b = bg.Get()) b->gameObject()->SetActive(false);
  // The view may be destroyed before the delay ends; the handle then resolves to null and iv is
  // skipped.
  Handle<Native_Selfad> self(this);
  auto later = [self] { if (Native_Selfad* v = self.Get()) v->iv(); };
  if (ADManager::instance) ADManager::instance->setTimeOut(later, 0.01f);
  else TimeManager::DelayCallBack(0.01f, later);
}

void Native_Selfad::iv() {
  if (GameObject* b = clickBtn.Get())
    if (auto* image = b->GetComponent<ui::Image>()) loadBtnbg(image, btnbgname);
  Log::Info("{},{}", int(ui::Canvas::screenSize.x), int(ui::Canvas::screenSize.y));
  adstr = tran(bg ? bg->gameObject() : nullptr);
  // The button's four numbers followed by its background name, so this text has one field more
  // than adstr.
  if (clickBtn) btnstr = tran(clickBtn.Get()) + ";" + btnbgname;
  else Log::Info("btnstr=null");
  Log::Info("adstr={} btnstr={}", adstr, btnstr);
  Handle<Native_Selfad> self(this);
  ADManager::Instance()->showNativeImageId(
      [self](const std::optional<std::string>& text) {
        if (Native_Selfad* v = self.Get()) v->Receive(text);
      },
      posid, adstr, btnstr, adIndex);
}

void Native_Selfad::Receive(const std::optional<std::string>& text) {
  if (!text || text->empty()) return;  // no advert: it stays hidden
  ui::Image* picture = bg.Get();
  if (picture) picture->gameObject()->SetActive(true);
  const auto pairs = ParseAdText(*text);
  // A missing key reads as empty text, so absent and empty values are handled alike below.
  auto value = [&](const char* key) {
    auto it = pairs.find(key);
    return it == pairs.end() ? std::string() : it->second;
  };
  // One advert on screen at a time: the newest wins.
  for (auto& [id, view] : allAd) {
    Native_Selfad* other = view.Get();
    // Entries stay in allAd after their view is gone, so dead handles are passed over here.
    if (!other || other == this || !other->bg) continue;
    if (other->bg->gameObject()->activeSelf()) other->bg->gameObject()->SetActive(false);
  }
  if (ui::Text* t = adtext.Get()) t->text = value("clickBnText");
  if (const std::string l = value("logo"); !l.empty()) {
    Log::Info("logo:{}", l);
    loadImg(logo, l);
  }
  // The large picture is preferred and the icon is the fallback; either one goes into bg. With
  // neither, the view stays active with the sprite it had.
  std::string url = value("img");
  if (!url.empty()) {
    Log::Info("img：{}", url);
  } else {
    url = value("icon");
    if (url.empty()) return;
    Log::Info("icon:{}", url);
  }
  loadImg(bg, url);
}

void Native_Selfad::onAdClick() {
  ADManager::Instance()->nativeImageBtnClicked();
  if (ui::Image* b = bg.Get()) b->gameObject()->SetActive(false);
}

void Native_Selfad::loadImg(Handle<ui::Image> image, const std::string& url) {
  if (!image) return;
  // Only starts the download; Update applies the result. The target is kept as a handle because
  // the image may be gone by then.
  loads_.push_back({image, HttpFetch::Get(url)});
}

void Native_Selfad::loadBtnbg(ui::Image* image, const std::string& btnname) {
  if (btnname.empty()) return;
  std::ifstream in(std::filesystem::path(StreamingAssetsDir()) / (btnname + ".png"), std::ios::binary);
  if (!in) return;  // no local background: the button keeps its own picture
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  // A file that can't be decoded leaves the button's sprite unchanged.
  if (SpritePtr s = DecodePicture(bytes)) image->sprite = s;
}

void Native_Selfad::Update() {
  for (auto it = loads_.begin(); it != loads_.end();) {
    if (!it->fetch->done()) {
      ++it;
      continue;
    }
    // A failed or unreadable download is logged and dropped without a retry, and the target keeps
    // its current sprite.
    if (!it->fetch->ok()) {
      Log::Info("Native_Selfad: picture not shown: {}", it->fetch->error());
    } else if (SpritePtr s = DecodePicture(it->fetch->body())) {
      Log::Info("Native_Selfad: picture {}x{}", s->image->width, s->image->height);
      if (ui::Image* img = it->target.Get()) img->sprite = s;
    } else {
      Log::Info("Native_Selfad: the picture could not be read");
    }
    // erase returns the next entry, which is why the loop header doesn't advance the iterator
    // itself.
    it = loads_.erase(it);
  }
}

}  // namespace yishou
