// The interface language. Panels write Chinese; the translator installed on
// the interface's Text looks each drawn text up in content/i18n/<lang>.po
// (gettext PO, keyed by the Chinese text as shown, colour tags included) and
// falls back to the Chinese, logged once per text. Entries whose msgid holds
// placeholders ("等级 {0}") match texts with numbers or names inside. The
// choice is kept under the "Language" preference; --lang overrides it.
#pragma once
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "game/data/PrefKeys.h"

namespace yishou { class GameObject; }

namespace yishou {

namespace keys {
inline constexpr TextKey Language{"Language", "zh"};
}

// One PO file: exact entries and placeholder patterns.
class PoCatalog {
 public:
  // Reads PO text; malformed lines are skipped and described in `errors`
  // (with their line number). Empty and fuzzy translations count as absent.
  static PoCatalog Parse(std::string_view po, std::vector<std::string>* errors = nullptr);
  // The translation of `text`: an exact entry first, then the first pattern
  // (most literal text first) that matches, with each captured piece itself
  // translated when it has an exact entry.
  std::optional<std::string> Lookup(const std::string& text) const;
  bool Has(const std::string& msgid) const;  // an exact entry or a pattern with this msgid
  size_t size() const { return exact_.size() + patterns_.size(); }

 private:
  struct Pattern {
    std::vector<std::string> literals;  // n+1 pieces around n placeholders
    std::vector<int> slots;             // placeholder number of each gap
    std::string msgid, msgstr;
  };
  void Add(std::string msgid, std::string msgstr);
  std::map<std::string, std::string, std::less<>> exact_;
  std::vector<Pattern> patterns_;
};

class Localization {
 public:
  static constexpr std::string_view kChinese = "zh", kEnglish = "en";
  // Loads the translations from the content folder and applies `lang`
  // ("zh" or "en"), or the stored choice when `lang` is empty.
  static void Install(std::string_view lang);
  // Switches every visible text at once and remembers the choice.
  static void SetLanguage(std::string_view lang);
  static const std::string& Language();
  static bool IsChinese() { return Language() == kChinese; }
  // The text in the current language (the Chinese itself in Chinese).
  static std::string Translate(const std::string& zh);
  // With rewarded videos off (the desktop's default) the offers that promise
  // a video read as what they are: free, claim, unlock.
  static void SetOffersFree(bool free);
  static void UseCatalog(PoCatalog catalog);  // tests
  static const PoCatalog& Catalog();
  static bool HasHan(std::string_view text);  // whether a text needs an entry at all
  // The settings' language choice: "LangZhToggle" (中文) and "LangEnToggle"
  // (English), each named in its own language, switching live when picked.
  static void BuildToggles(GameObject* parent, glm::vec2 anchor, glm::vec2 pos);
};

}  // namespace yishou
