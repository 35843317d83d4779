// Interface language: the PO reader, placeholder patterns, the live switch
// through the interface's Text, and an English entry for every text the
// game shows (collected from content/ and from the literals of game/).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/prefs/Prefs.h"
#include "game/data/Localization.h"
#include "tests/engine/ui/UiFixture.h"

namespace yishou {
namespace {

const std::filesystem::path kRoot = YISHOU_SOURCE_DIR;

std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(PoCatalog, ReadsEntriesEscapesContinuationsAndSkipsWhatIsNotTranslated) {
  std::vector<std::string> errors;
  const PoCatalog cat = PoCatalog::Parse(
      "# header\n"
      "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
      "msgid \"开始游戏\"\nmsgstr \"Start Game\"\n\n"
      "msgid \"第一行\\n第二行\"\nmsgstr \"\"\n\"Line one\\n\"\n\"Line \\\"two\\\"\"\n\n"
      "#, fuzzy\nmsgid \"设置\"\nmsgstr \"Setings\"\n\n"
      "msgid \"暂停\"\nmsgstr \"\"\n\n"
      "msgstr \"orphan\"\n"
      "msgid \"坏\"\nmsgstr bad\n"
      "msgid \"返回\"\r\nmsgstr \"Back\"\r\n",
      &errors);
  EXPECT_EQ(cat.Lookup("开始游戏"), "Start Game");
  EXPECT_EQ(cat.Lookup("第一行\n第二行"), "Line one\nLine \"two\"");
  EXPECT_EQ(cat.Lookup("返回"), "Back") << "CRLF files read too";
  EXPECT_FALSE(cat.Lookup("设置")) << "a fuzzy entry is a guess, not a translation";
  EXPECT_FALSE(cat.Lookup("暂停")) << "an empty msgstr is untranslated";
  EXPECT_FALSE(cat.Lookup("坏"));
  EXPECT_FALSE(cat.Lookup("")) << "the header is not an entry";
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].find("line 20"), std::string::npos) << errors[0];
  EXPECT_NE(errors[1].find("line 22"), std::string::npos) << errors[1];
}

TEST(PoCatalog, PatternsFillNumbersAndNamesAndTheMostSpecificWins) {
  const PoCatalog cat = PoCatalog::Parse(
      "msgid \"等级 {0}\"\nmsgstr \"Lv {0}\"\n"
      "msgid \"{0}分{1}秒\"\nmsgstr \"{0}m {1}s\"\n"
      "msgid \"是否进入{0}挑战Boss{1}?\"\nmsgstr \"Enter {0} to challenge {1}?\"\n"
      "msgid \"黄金沙漠\"\nmsgstr \"Golden Desert\"\n"
      "msgid \"魔鏖巨蝎\"\nmsgstr \"Doom Scorpion\"\n"
      "msgid \"推荐等级: {0}\"\nmsgstr \"Recommended: Lv {0}\"\n"
      "msgid \"推荐等级: 15\"\nmsgstr \"Suggested level 15\"\n"
      "msgid \"{0}级\"\nmsgstr \"Lv {0}\"\n"
      "msgid \"{0}级解锁\"\nmsgstr \"Unlocks at Lv {0}\"\n"
      "msgid \"恭喜获得<color=#eee443>{0}</color>点经验\"\nmsgstr \"You got <color=#eee443>{0}</color> EXP\"\n");
  struct Case {
    const char* zh;
    std::optional<std::string> en;
  } cases[] = {
      {"等级 12", "Lv 12"},
      {"3分05秒", "3m 05s"},
      {"是否进入黄金沙漠挑战Boss魔鏖巨蝎?", "Enter Golden Desert to challenge Doom Scorpion?"},
      {"是否进入某地挑战Boss某兽?", "Enter 某地 to challenge 某兽?"},  // unknown names stay as they are
      {"推荐等级: 15", "Suggested level 15"},                          // an exact entry beats a pattern
      {"推荐等级: 25", "Recommended: Lv 25"},
      {"30级解锁", "Unlocks at Lv 30"},                                  // the longer literal wins
      {"恭喜获得<color=#eee443>120</color>点经验", "You got <color=#eee443>120</color> EXP"},
      {"等级 ", std::nullopt},  // a placeholder stands for at least one character
      {"分秒", std::nullopt},
      {"是否进入黄金沙漠", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(cat.Lookup(c.zh), c.en) << c.zh;
}

// Adjacent placeholders: each takes one whole character at least (never half
// of one), and a text that does not fit is answered in one pass, not by
// trying every split (twenty placeholders over sixty characters would take
// longer than the test run).
TEST(PoCatalog, AdjacentPlaceholdersSplitWholeCharactersWithoutBacktracking) {
  std::string id, str;
  for (int i = 0; i < 20; ++i) id += "{" + std::to_string(i) + "}";
  const PoCatalog cat = PoCatalog::Parse("msgid \"" + id + "尾\"\nmsgstr \"tail\"\n"
                                         "msgid \"{0}{1}{2}号\"\nmsgstr \"{2}-{1}-{0}\"\n");
  EXPECT_FALSE(cat.Lookup(std::string(60, 'x') + "头"));
  EXPECT_EQ(cat.Lookup(std::string(60, 'x') + "尾"), "tail");
  EXPECT_EQ(cat.Lookup("甲乙丙号"), "丙-乙-甲");
  EXPECT_FALSE(cat.Lookup("甲乙号")) << "three placeholders need three characters";
}

// The real Text component under a canvas, the real store and translator.
struct LanguageSwitch : ui::UiFixture {
  void SetUp() override {
    UiFixture::SetUp();
    PlayerPrefs::Install(std::make_unique<MemoryPrefsStore>());
    Localization::UseCatalog(PoCatalog::Parse("msgid \"开始游戏\"\nmsgstr \"Start Game\"\n"
                                              "msgid \"等级 {0}\"\nmsgstr \"Lv {0}\"\n"));
    Localization::Install("zh");
    Localization::UseCatalog(PoCatalog::Parse("msgid \"开始游戏\"\nmsgstr \"Start Game\"\n"
                                              "msgid \"等级 {0}\"\nmsgstr \"Lv {0}\"\n"));
  }
  void TearDown() override {
    Localization::Install("zh");
    PlayerPrefs::Install(nullptr);
    UiFixture::TearDown();
  }
  ui::Text* Label(const char* name, const char* text) {
    auto* t = Box(name, canvasGo, {0, 0}, {400, 60})->AddComponent<ui::Text>();
    t->text = text;
    return t;
  }
};

TEST_F(LanguageSwitch, EveryVisibleTextChangesAtOnceAndTheChoiceIsRemembered) {
  ui::Text* start = Label("Start", "开始游戏");
  ui::Text* lv = Label("Lv", "等级 3");
  Label("Hp", "120/300");
  Frame();
  EXPECT_EQ(Ui::VisibleTexts(), (std::vector<std::string>{"开始游戏", "等级 3", "120/300"}));
  const float zhWidth = start->preferredSize().x;

  Localization::SetLanguage("en");
  Frame();
  EXPECT_EQ(Ui::VisibleTexts(), (std::vector<std::string>{"Start Game", "Lv 3", "120/300"}));
  EXPECT_NE(start->preferredSize().x, zhWidth) << "the layout follows the shown text";
  EXPECT_EQ(start->text, "开始游戏") << "panels keep writing Chinese";
  EXPECT_EQ(PlayerPrefs::GetString(keys::Language.name), "en");
  lv->text = "等级 4";  // a panel's later write is shown translated too
  EXPECT_EQ(lv->shownText(), "Lv 4");

  Localization::SetLanguage("zh");
  EXPECT_EQ(Ui::VisibleTexts(), (std::vector<std::string>{"开始游戏", "等级 4", "120/300"}));

  Localization::SetLanguage("en");
  Localization::Install("");  // the next start takes the stored choice
  EXPECT_EQ(Localization::Language(), "en");
  Localization::Install("zh");  // and --lang wins over it for that run
  EXPECT_EQ(Localization::Language(), "zh");
  EXPECT_EQ(PlayerPrefs::GetString(keys::Language.name), "en") << "--lang does not overwrite the choice";
}

TEST_F(LanguageSwitch, AMissingTextFallsBackToChineseAndIsLoggedOnce) {
  Localization::SetLanguage("en");
  ui::Text* t = Label("Odd", "没有译文");
  const int before = Log::warnings;
  EXPECT_EQ(t->shownText(), "没有译文");
  EXPECT_EQ(Localization::Translate("没有译文"), "没有译文");
  EXPECT_EQ(Log::warnings, before + 1);
  EXPECT_EQ(Localization::Translate("HP 12/30"), "HP 12/30") << "texts without Chinese need no entry";
  EXPECT_EQ(Log::warnings, before + 1);
  Localization::SetLanguage("fr");  // an odd stored or scripted value falls back to Chinese
  EXPECT_EQ(Localization::Language(), "zh");
}

// ---------------------------------------------------------------------------
// Coverage: every interface text of the game has an English entry.

// Chinese strings of a JSON document that are shown, not resource paths ("Enemy/巨蝎").
void CollectJson(const nlohmann::json& v, std::set<std::string>& out) {
  if (v.is_string()) {
    const std::string s = v.get<std::string>();
    if (Localization::HasHan(s) && !std::regex_search(s, std::regex("^[A-Za-z]+/"))) out.insert(s);
  } else if (v.is_structured()) {
    for (const auto& x : v) CollectJson(x, out);
  }
}

// String literals of a C++ source with Chinese in them, outside comments, log
// lines and thrown errors (which go to the log, not the screen), with their
// format holes ({} and %d-style) turned into {0}, {1}...
std::vector<std::string> ChineseLiterals(const std::string& src) {
  std::vector<std::string> out;
  std::istringstream lines(src);
  bool inBlock = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("Log::") != std::string::npos || line.find("throw ") != std::string::npos ||
        line.find("Error(") != std::string::npos || line.find("Fail(") != std::string::npos)
      continue;
    for (size_t i = 0; i < line.size(); ++i) {
      if (inBlock) {
        if (line.compare(i, 2, "*/") == 0) inBlock = false, ++i;
        continue;
      }
      if (line.compare(i, 2, "//") == 0) break;
      if (line.compare(i, 2, "/*") == 0) { inBlock = true; ++i; continue; }
      if (line[i] == '\'') {  // a character literal: skip '"' and '\''
        i += line[i + 1] == '\\' ? 3 : 2;
        continue;
      }
      if (line[i] != '"') continue;
      std::string lit;
      for (++i; i < line.size() && line[i] != '"'; ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) {
          const char e = line[++i];
          lit += e == 'n' ? '\n' : e == 't' ? '\t' : e;
        } else {
          lit += line[i];
        }
      }
      if (Localization::HasHan(lit)) out.push_back(lit);
    }
  }
  return out;
}

std::string NumberHoles(const std::string& lit) {
  static const std::regex hole(R"(\{[^}]*\}|%[-+ 0#]*[0-9]*(\.[0-9]+)?[a-zA-Z])");
  std::string out;
  int n = 0;
  auto begin = std::sregex_iterator(lit.begin(), lit.end(), hole);
  size_t last = 0;
  for (auto it = begin; it != std::sregex_iterator(); ++it) {
    out += lit.substr(last, size_t(it->position()) - last) + "{" + std::to_string(n++) + "}";
    last = size_t(it->position() + it->length());
  }
  return out + lit.substr(last);
}

// A piece the code joins with numbers or names ("等级 " + lv) is covered by a
// pattern that holds it; resource names ("Enemy/", "(Clone)") are not shown.
bool Covered(const PoCatalog& cat, const std::vector<std::string>& patterns, const std::string& lit) {
  if (lit.find("(Clone)") != std::string::npos || std::regex_search(lit, std::regex("^[A-Za-z]+/"))) return true;
  const std::string id = NumberHoles(lit);
  if (cat.Has(id) || cat.Lookup(id)) return true;
  return std::any_of(patterns.begin(), patterns.end(), [&](const std::string& p) { return p.find(lit) != std::string::npos; });
}

TEST(InterfaceTexts, EveryTextOfTheGameHasAnEnglishEntry) {
  const std::string po = ReadAll(kRoot / "content/i18n/en.po");
  std::vector<std::string> errors;
  const PoCatalog cat = PoCatalog::Parse(po, &errors);
  EXPECT_TRUE(errors.empty()) << errors.front();
  std::vector<std::string> patterns;  // msgids with placeholders
  for (const auto& m : ChineseLiterals(po))
    if (m.find("{0}") != std::string::npos) patterns.push_back(m);

  std::set<std::string> content;
  for (const auto& e : std::filesystem::recursive_directory_iterator(kRoot / "content"))
    if (e.path().extension() == ".json") CollectJson(nlohmann::json::parse(ReadAll(e.path())), content);
  // A single character in a sprite recipe is an emblem: it takes the initial of its subject's entry.
  std::set<std::string> missing;
  for (const std::string& s : content)
    if (s.size() > 3 && !Covered(cat, patterns, s)) missing.insert(s);

  size_t literals = 0;
  // The game and its front end (the screenshot toast is the executable's).
  std::vector<std::filesystem::path> sources;
  for (const char* dir : {"game", "app"})
    for (const auto& e : std::filesystem::recursive_directory_iterator(kRoot / dir)) sources.push_back(e.path());
  for (const auto& path : sources) {
    const std::filesystem::directory_entry e(path);
    if (e.path().extension() != ".cpp" && e.path().extension() != ".h") continue;
    if (e.path().filename().string().starts_with("Localization")) continue;
    for (const std::string& lit : ChineseLiterals(ReadAll(e.path()))) {
      ++literals;
      if (!Covered(cat, patterns, lit)) missing.insert(lit + "   (" + e.path().filename().string() + ")");
    }
  }
  EXPECT_GT(content.size(), 100u) << "the content walk found the tables";
  EXPECT_GT(literals, 100u) << "the source walk found the game's literals";
  std::string list;
  for (const std::string& m : missing) list += "\n  " + m;
  EXPECT_TRUE(missing.empty()) << missing.size() << " texts have no entry in content/i18n/en.po:" << list;
}

}  // namespace
}  // namespace yishou

namespace yishou {
namespace {

// With rewarded videos off an offer reads as what it is, in either language;
// with them on, as a video.
TEST(OfferWords, WithVideosOffTheOffersReadFreeAndEveryFreeWordingHasAnEnglishEntry) {
  const PoCatalog cat = PoCatalog::Parse(ReadAll(kRoot / "content/i18n/en.po"));
  Localization::UseCatalog(cat);
  struct Case { const char* shown; const char* freeZh; const char* freeEn; } cases[] = {
      {"看视频复活", "免费复活", "Free Revive"},
      {"观看视频", "领取", "Claim"},
      {"视频进化", "进化", nullptr},
      {"视频解锁", "解锁", "Unlock"},
      {"观看视频即可获得<color=#ffff00>大量经验</color>", "领取即可获得<color=#ffff00>大量经验</color>", nullptr},
      {"观看视频后满血复活,\n并在3秒内处于无敌状态", "满血复活,\n并在3秒内处于无敌状态", nullptr},
      {"观看视频,召唤神蛋从天而降!", "召唤神蛋从天而降!", nullptr},
  };
  Localization::SetOffersFree(true);
  for (const Case& c : cases) {
    EXPECT_EQ(Localization::Translate(c.shown), c.freeZh);
    EXPECT_TRUE(cat.Lookup(c.freeZh)) << c.freeZh << " has no English entry";
    if (c.freeEn) {
      EXPECT_EQ(*cat.Lookup(c.freeZh), c.freeEn);
    }
  }
  Localization::SetOffersFree(false);
  EXPECT_EQ(Localization::Translate("看视频复活"), "看视频复活") << "with videos on, as now";
}

}  // namespace
}  // namespace yishou
