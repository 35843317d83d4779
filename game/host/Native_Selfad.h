// A native advert drawn by the game from the host's material: the view
// tells the host where its picture and its button lie on screen, gets back a
// text with the button label and picture addresses, downloads the pictures
// and shows them; a press reports the click. One view shows an advert at a
// time: the last to receive one hides the others.
#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/net/HttpFetch.h"
#include "engine/render/Image.h"
#include "engine/ui/Graphic.h"

namespace yishou {

class Native_Selfad : public Component {
 public:
  static constexpr const char* kTypeName = "Native_Selfad";
  Handle<ui::Text> adtext;
  Handle<ui::Image> logo;
  Handle<ui::Image> bg;         // its object is the whole visible advert
  Handle<GameObject> clickBtn;  // may be empty
  std::string posid = "0";
  int adIndex = 0;
  std::string btnbgname;        // "<name>.png" in the streaming assets folder
  static inline std::map<uint64_t, Handle<Native_Selfad>> allAd;  // by view object id
  float sw = 0, sh = 0;
  std::string adstr, btnstr;

  // Where the button backgrounds live (content/StreamingAssets by default).
  static std::string StreamingAssetsDir();

  void iv();
  void flushAd() { iv(); }
  void onAdClick();
  // "left;top;width;height" in screen pixels, top measured from the top edge.
  static std::string tran(GameObject* go);
  // The advert text as a key map: pairs split by ";", key and value by ",";
  // empty keys skipped; a value's ".short.webp" suffix removed.
  static std::map<std::string, std::string> ParseAdText(const std::string& text);
  static bool imageGeshe(const std::string&) { return true; }
  // A picture from encoded bytes (PNG, JPEG, BMP, GIF...), or null.
  static SpritePtr DecodePicture(const std::vector<uint8_t>& bytes);

  // The host's answer (none when ads are off).
  void Receive(const std::optional<std::string>& text);

  void OnEnable() override;
  void Update() override;

 private:
  struct Load {
    Handle<ui::Image> target;
    std::shared_ptr<HttpFetch> fetch;
  };
  void loadImg(Handle<ui::Image> image, const std::string& url);
  void loadBtnbg(ui::Image* image, const std::string& btnname);
  std::vector<Load> loads_;
};

}  // namespace yishou
