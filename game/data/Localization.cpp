/*
 * Parses a PO catalogue and uses it to turn the game's Chinese interface texts into English.
 * Install loads the file, picks the language and hands Translate to ui::Text; Translate then runs
 * a text through FreeWording, the Han check and PoCatalog::Lookup. Parse fills two stores through
 * Add, exact entries and "{N}" patterns, and Lookup tries them in that order. Language, catalogue
 * and the list of logged gaps share one State behind S(), so replacing the catalogue also means
 * clearing that list. A text without a translation stays Chinese.
 */
#include "game/data/Localization.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include "engine/assets/Content.h"
#include "engine/assets/JsonLimits.h"
#include "engine/core/Log.h"
#include "engine/prefs/Prefs.h"
#include "engine/text/Utf8.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiBuild.h"
#include "engine/ui/Widgets.h"

namespace yishou {

// ---------------------------------------------------------------------------
// PO parsing

namespace {
// The body of a quoted PO string, escapes resolved; nullopt when malformed.
std::optional<std::string> Unquote(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  // The size test matters because a lone quote would count as both the opening and the closing
  // one.
  if (s.size() < 2 || s.front() != '"' || s.back() != '"') return std::nullopt;
  std::string out;
  for (size_t i = 1; i + 1 < s.size(); ++i) {
    if (s[i] != '\\') {
      if (s[i] == '"') return std::nullopt;
      out += s[i];
      continue;
    }
    // The escaped character must come before the closing quote. In "a\" the backslash is at 2 and
    // i moves to 3, the closing quote itself, so 4 > 3 rejects the string.
    if (++i + 1 > s.size() - 1) return std::nullopt;
    switch (s[i]) {
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      default: return std::nullopt;
    }
  }
  return out;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}
}  // namespace

PoCatalog PoCatalog::Parse(std::string_view po, std::vector<std::string>* errors) {
  PoCatalog cat;
  std::string msgid, msgstr, *target = nullptr;
  bool haveId = false, haveStr = false, fuzzy = false;
  // Stores the entry gathered so far and resets the state for the next. The PO header has an empty
  // msgid and is dropped here, as are fuzzy and untranslated entries.
  auto flush = [&] {
    if (haveId && haveStr && !fuzzy && !msgid.empty() && !msgstr.empty()) cat.Add(msgid, msgstr);
    msgid.clear();
    msgstr.clear();
    haveId = haveStr = fuzzy = false;
    target = nullptr;
  };
  auto fail = [&](int line, std::string_view why) {
    if (errors) errors->push_back("line " + std::to_string(line) + ": " + std::string(why));
  };
  int lineNo = 0;
  size_t pos = 0;
  // Without a final newline, end is po.size() and pos becomes one more, which ends the loop after
  // the last line.
  while (pos <= po.size()) {
    const size_t end = std::min(po.find('\n', pos), po.size());
    const std::string_view line = Trim(po.substr(pos, end - pos));
    pos = end + 1;
    ++lineNo;
    if (line.empty()) continue;
    if (line.front() == '#') {
      if (line.starts_with("#,") && line.find("fuzzy") != std::string_view::npos) {
        // The fuzzy mark stands above the entry it belongs to, so a finished entry is stored
        // first; otherwise the mark would discard that one.
        if (haveStr) flush();
        fuzzy = true;
      }
      continue;
    }
    auto take = [&](std::string_view rest, std::string* into) {
      if (auto v = Unquote(Trim(rest))) {
        *into = *v;
        target = into;
      } else {
        fail(lineNo, "a quoted string was expected");
        // With no target, continuation lines after a bad string are reported too instead of being
        // added to the wrong text.
        target = nullptr;
      }
    };
    if (line.starts_with("msgid ")) {
      if (haveId && !haveStr) fail(lineNo, "msgid without msgstr before it");
      // flush clears the mark, so one read since the last entry is carried over to the msgid that
      // starts here.
      bool keepFuzzy = fuzzy && !haveStr;
      flush();
      fuzzy = keepFuzzy;
      haveId = true;
      take(line.substr(6), &msgid);
    } else if (line.starts_with("msgstr ")) {
      if (!haveId || haveStr) {
        fail(lineNo, "msgstr without its msgid");
        continue;
      }
      haveStr = true;
      take(line.substr(7), &msgstr);
    } else if (line.front() == '"') {
      auto v = Unquote(line);
      if (!target || !v) fail(lineNo, "a continued string out of place");
      else *target += *v;
    } else {
      fail(lineNo, "unknown line (msgctxt and plural forms are not used by the game)");
    }
  }
  flush();
  // The most specific pattern wins: the one with the most literal text.
  auto literalLength = [](const Pattern& p) {
    size_t n = 0;
    for (const auto& l : p.literals) n += l.size();
    return n;
  };
  // Lookup stops at the first match, so order decides: "升到5级" fits both "{0}级" (3 literal bytes)
  // and "升到{0}级" (9), and the longer is tried first. Equal lengths keep file order.
  std::stable_sort(cat.patterns_.begin(), cat.patterns_.end(),
                   [&](const Pattern& a, const Pattern& b) { return literalLength(a) > literalLength(b); });
  return cat;
}

void PoCatalog::Add(std::string msgid, std::string msgstr) {
  // "{N}" placeholders make a pattern; anything else is an exact entry.
  Pattern p;
  std::string lit;
  for (size_t i = 0; i < msgid.size(); ++i) {
    if (msgid[i] == '{') {
      const size_t close = msgid.find('}', i);
      const std::string num = close == std::string::npos ? "" : msgid.substr(i + 1, close - i - 1);
      // Only one or two digits make a slot; "{}", "{name}" and "{100}" stay literal text.
      if (!num.empty() && num.size() <= 2 && std::all_of(num.begin(), num.end(), ::isdigit)) {
        p.literals.push_back(std::move(lit));
        lit.clear();
        p.slots.push_back(std::stoi(num));
        i = close;
        continue;
      }
    }
    lit += msgid[i];
  }
  // There is thus one literal more than there are slots, even if it is empty, and Match relies on
  // that: "击败{0}个{1}!" gives "击败", "个", "!" and slots 0, 1.
  p.literals.push_back(std::move(lit));
  if (p.slots.empty()) {
    // A repeated msgid replaces the earlier exact entry.
    exact_[std::move(msgid)] = std::move(msgstr);
    return;
  }
  p.msgid = std::move(msgid);
  p.msgstr = std::move(msgstr);
  patterns_.push_back(std::move(p));
}

bool PoCatalog::Has(const std::string& msgid) const {
  if (exact_.count(msgid)) return true;
  // Compares with the pattern's own msgid, so a filled-in text such as "击败5个鸡!" is not found here
  // although Lookup can translate it.
  return std::any_of(patterns_.begin(), patterns_.end(), [&](const Pattern& p) { return p.msgid == msgid; });
}

namespace {
// The first byte after the character that starts at `at` (a capture never
// splits a character).
size_t NextChar(std::string_view text, size_t at) {
  // UTF-8 continuation bytes have the form 10xxxxxx, so from the start of a three-byte Chinese
  // character this moves on by 3.
  for (++at; at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;) ++at;
  return at;
}

// Matches `text` against literals with a capture of at least one character
// between each two. Each middle literal is taken at its first place after
// the capture before it: an earlier place never leaves less room for the
// rest, so there is nothing to backtrack, and a match costs one pass per
// literal (twenty adjacent placeholders no longer try every split).
bool Match(const std::vector<std::string>& lits, std::string_view text, std::vector<std::string_view>& caps) {
  const std::string& first = lits.front();
  const std::string& last = lits.back();
  if (text.substr(0, first.size()) != first) return false;
  size_t at = first.size();
  for (size_t k = 1; k + 1 < lits.size(); ++k) {
    if (at >= text.size()) return false;
    // Searching from the next character keeps the capture non-empty. Between adjacent placeholders
    // the literal is empty and found at once, so the earlier one takes a single character.
    const size_t hit = text.find(lits[k], NextChar(text, at));
    if (hit == std::string_view::npos) return false;
    caps.push_back(text.substr(at, hit - at));
    at = hit + lits[k].size();
  }
  // The last capture runs up to the last literal, which ends the text.
  if (at >= text.size() || text.size() < NextChar(text, at) + last.size() ||
      text.substr(text.size() - last.size()) != last)
    return false;
  // For "击败5个鸡!" the first capture is "5" (byte 6), "个" ends at 10, and this takes bytes 10 to 13,
  // "鸡". The captures are views into text and must not outlive it.
  caps.push_back(text.substr(at, text.size() - last.size() - at));
  return true;
}
}  // namespace

std::optional<std::string> PoCatalog::Lookup(const std::string& text) const {
  if (auto it = exact_.find(text); it != exact_.end()) return it->second;
  for (const Pattern& p : patterns_) {
    std::vector<std::string_view> caps;
    if (!Match(p.literals, text, caps)) continue;
    std::string out;
    for (size_t i = 0; i < p.msgstr.size(); ++i) {
      const size_t close = p.msgstr[i] == '{' ? p.msgstr.find('}', i) : std::string::npos;
      if (close != std::string::npos && close - i >= 2 && close - i <= 3) {
        const std::string num = p.msgstr.substr(i + 1, close - i - 1);
        if (std::all_of(num.begin(), num.end(), ::isdigit)) {
          // Slots are matched by number, so a translation may reorder them: with "击败{0}个{1}!" and
          // "Defeat {1} x{0}!", "击败5个鸡!" puts the second capture first. A number the msgid lacks
          // is copied as written.
          const auto slot = std::find(p.slots.begin(), p.slots.end(), std::stoi(num));
          if (slot != p.slots.end()) {
            const std::string piece(caps[size_t(slot - p.slots.begin())]);
            auto named = exact_.find(piece);  // a beast's or a skill's name inside
            out += named != exact_.end() ? named->second : piece;
            i = close;
            continue;
          }
        }
      }
      out += p.msgstr[i];
    }
    return out;
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// The current language

namespace {
// The catalogue is some tens of kilobytes; a file far larger is not one.
constexpr size_t kMaxPoBytes = size_t(4) << 20;

struct State {
  std::string language{Localization::kChinese};
  PoCatalog english;
  std::set<std::string, std::less<>> reported;  // missing texts already logged
  bool offersFree = false;
};
State& S() {
  static State s;
  return s;
}

std::string Normalised(std::string_view lang) {
  if (lang == Localization::kChinese || lang == Localization::kEnglish) return std::string(lang);
  Log::Warn("Language: unknown language '{}', using Chinese (zh or en)", lang);
  return std::string(Localization::kChinese);
}

void Apply(std::string lang) {
  // Stored before the translator is set, so that a text translated during that call already gets
  // the new language.
  S().language = std::move(lang);
  ui::Text::SetTranslator([](const std::string& t) { return Localization::Translate(t); });
}
}  // namespace

bool Localization::HasHan(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    // DecodeUtf8At has to move i forward, as nothing else does for non-ASCII bytes.
    const char32_t c = DecodeUtf8At(text, i);
    // Covers the main Han blocks and the compatibility ideographs. Full-width punctuation such as
    // "，" (U+FF0C) falls outside, so a text of punctuation alone needs no translation.
    if ((c >= 0x3400 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF)) return true;
  }
  return false;
}

void Localization::Install(std::string_view lang) {
  const std::filesystem::path file = Content::Dir() / "i18n" / "en.po";
  std::string text, error;
  if (!ReadFileLimited(file, kMaxPoBytes, &text, &error)) {
    Log::Warn("Language: {}; English texts fall back to Chinese", error);
    S().english = PoCatalog{};
  } else {
    std::vector<std::string> errors;
    S().english = PoCatalog::Parse(text, &errors);
    for (const std::string& e : errors) Log::Warn("Language: {} {} (skipped)", file.string(), e);
  }
  S().reported.clear();
  // A language passed in is used without being saved; only an empty one reads the stored
  // preference.
  Apply(Normalised(lang.empty() ? Read(keys::Language) : std::string(lang)));
}

void Localization::SetLanguage(std::string_view lang) {
  std::string l = Normalised(lang);
  // Saved before the early return, because the language in use may have come from Install and
  // differ from the stored one.
  Write(keys::Language, l);
  PlayerPrefs::Save();
  if (l == S().language) return;
  Apply(std::move(l));
  Log::Info("Language: {}", S().language);
}

const std::string& Localization::Language() { return S().language; }

// Offers worded for a rewarded video, as they read where the reward comes
// at once: what they are ("free", "claim", "unlock"), no video promised.
const std::string& FreeWording(const std::string& zh) {
  static const std::map<std::string, std::string, std::less<>> kFree = {
      {"看视频复活", "免费复活"},
      {"观看视频", "领取"},
      {"视频进化", "进化"},
      {"视频解锁", "解锁"},
      {"视频领取", "领取"},
      {"视频换一批", "换一批"},
      {"视频双倍", "双倍领取"},
      {"观看视频即可获得<color=#ffff00>大量经验</color>", "领取即可获得<color=#ffff00>大量经验</color>"},
      {"观看视频后满血复活,\n并在3秒内处于无敌状态", "满血复活,\n并在3秒内处于无敌状态"},
      {"观看视频,3分钟内击败怪物将大幅提升经验值!", "3分钟内,击败怪物将大幅提升经验值!"},
      {"观看视频,召唤神蛋从天而降!", "召唤神蛋从天而降!"},
      {"左右拖动查看技能，观看视频解锁后即可装备", "左右拖动查看技能，解锁后即可装备"},
  };
  const auto it = kFree.find(zh);
  // May return the argument itself, so the result lives no longer than the string passed in.
  return it == kFree.end() ? zh : it->second;
}

void Localization::SetOffersFree(bool free) {
  if (S().offersFree == free) return;
  S().offersFree = free;
  ui::Text::Retranslate();
}

std::string Localization::Translate(const std::string& shown) {
  // Rewording comes first and applies in Chinese too; the English lookup then sees the reworded
  // text, so the catalogue needs an entry for that wording.
  const std::string& zh = S().offersFree ? FreeWording(shown) : shown;
  if (IsChinese() || !HasHan(zh)) return zh;
  if (auto en = S().english.Lookup(zh)) return *en;
  // insert reports whether the text is new, which limits the warning to one per text however often
  // it is shown.
  if (S().reported.insert(zh).second) Log::Warn("Language: no English for \"{}\"; shown in Chinese", zh);
  return zh;
}

void Localization::UseCatalog(PoCatalog catalog) {
  S().english = std::move(catalog);
  // Gaps are judged afresh, so a text also missing from the new catalogue is logged again.
  S().reported.clear();
  ui::Text::Retranslate();
}

const PoCatalog& Localization::Catalog() { return S().english; }

void Localization::BuildToggles(GameObject* parent, glm::vec2 anchor, glm::vec2 pos) {
  auto* group = parent->AddComponent<ui::ToggleGroup>();
  struct Choice {
    const char* name;
    const char* label;
    std::string_view lang;
    float dx;
  };
  for (const Choice& c : {Choice{"LangZhToggle", "中文", kChinese, 0}, Choice{"LangEnToggle", "English", kEnglish, 160}}) {
    ui::Toggle* t = ui::UiBuild::MakeToggle(c.name, parent, anchor, pos + glm::vec2(c.dx, 0), c.label);
    t->SetGroup(group);
    // Sets the starting state without running listeners, so opening the page does not save a
    // language.
    t->SetIsOnWithoutNotify(Language() == c.lang);
    t->onValueChanged.AddListener([lang = std::string(c.lang)](bool on) {
      // The toggle being switched off reports too; acting on it would set the language just left.
      if (on) SetLanguage(lang);
    });
  }
}

}  // namespace yishou
