// Every preferences key of the game, with its kind and the default a read
// returns while the key is absent. The store is the only thing that
// persists; a key's kind never changes. Keys formed at run time (a skill's
// name, its "_skill" counter, a video-unlock item's name) have makers below.
#pragma once
#include <string>
#include <string_view>

namespace yishou::keys {

struct IntKey {
  const char* name;
  int def;
};
struct FloatKey {
  const char* name;
  float def;
};
struct TextKey {
  const char* name;
  const char* def;
};

// --- Current beast (PlayerTable's properties; flushed on every write) ---
inline constexpr IntKey stateType{"stateType", 0};
inline constexpr IntKey monsterId{"monsterId", 0};
inline constexpr IntKey lv{"lv", 1};
inline constexpr FloatKey exp{"exp", 0};
inline constexpr FloatKey maxExp{"maxExp", 80};
inline constexpr FloatKey hp{"hp", 0};
inline constexpr FloatKey maxHp{"maxHp", 0};
inline constexpr FloatKey hpReceiveRate{"hpReceiveRate", 0};
inline constexpr FloatKey atkValue{"atkValue", 0};
inline constexpr FloatKey def{"def", 0};
inline constexpr FloatKey skillDamage{"skillDamage", 1};
inline constexpr FloatKey skillCD{"skillCD", 5};
inline constexpr FloatKey runSpeed{"runSpeed", 6};
inline constexpr const char* originalScale = "originalScale";  // vector: "_x", "_y", "_z", default 0 each
inline constexpr FloatKey cameraHight{"cameraHight", 2};
inline constexpr FloatKey cameraDis{"cameraDis", 6};
inline constexpr FloatKey cameraOffset{"cameraOffset", 2};

// --- Game progress and flow ---
inline constexpr IntKey ClearDat{"ClearDat", 0};
inline constexpr IntKey isHaveRole{"isHaveRole", 0};
inline constexpr IntKey isFirstGame{"isFirstGame", 0};
// The first-game gift has been offered (it offers itself once, not at every entry).
inline constexpr IntKey FirstGiftOffered{"FirstGiftOffered", 0};
inline constexpr IntKey GameOver{"GameOver", 0};
inline constexpr IntKey firstTimeEnterGame{"firstTimeEnterGame", 0};
inline constexpr IntKey ShowGuide{"ShowGuide", 0};
inline constexpr IntKey Haoping{"Haoping", 0};
inline constexpr IntKey CurrentLv{"CurrentLv", 0};

// --- Boss realms ---
inline constexpr IntKey ScoIsDead{"ScoIsDead", 0};
inline constexpr IntKey ApeIsDead{"ApeIsDead", 0};
inline constexpr IntKey DarIsDead{"DarIsDead", 0};
inline constexpr IntKey KunIsDead{"KunIsDead", 0};
inline constexpr IntKey SceneId{"SceneId", 0};
inline constexpr IntKey InBossRoom{"InBossRoom", 0};

// --- Settings ---
inline constexpr IntKey MusicMute{"MusicMute", 0};
inline constexpr IntKey SoundMute{"SoundMute", 0};
inline constexpr IntKey Quality{"Quality", 0};
inline constexpr FloatKey Sensitive{"Sensitive", 2};
// "Distance" and "Hight" are the player's camera settings, read as multiples
// of a cub's "cameraDis" and "cameraHight" defaults (6 and 2 count as the
// beast's own framing, whatever its size); unset, they read as those defaults.
inline constexpr const char* Distance = "Distance";
inline constexpr const char* Hight = "Hight";
inline constexpr FloatKey View{"View", 80};
inline constexpr IntKey InvertLook{"InvertLook", 0};  // 1: up on the look keys and drags looks down
// Desktop additions, beside the switches so those keep their meaning:
// volumes (0..1) and the interface scale (0.75..1.5).
inline constexpr FloatKey MusicVolume{"MusicVolume", 1};
inline constexpr FloatKey SoundVolume{"SoundVolume", 1};
inline constexpr FloatKey UiScale{"UiScale", 1};

// --- Menu, eggs and roles ---
inline constexpr IntKey EggId{"EggId", 0};
inline constexpr IntKey FreeCount{"FreeCount", 2};

// --- Skills ---
inline constexpr TextKey CurrentSkillName{"CurrentSkillName", ""};
// A skill is unlocked when the key named after it holds its own name.
inline std::string SkillUnlockKey(std::string_view skillName) { return std::string(skillName); }
inline std::string SkillVideoCountKey(std::string_view skillName) { return std::string(skillName) + "_skill"; }

// --- Prop cards: offers waiting to be taken, and the last level that was counted ---
inline constexpr IntKey PropOffers{"PropOffers", 0};
inline constexpr IntKey PropOfferLv{"PropOfferLv", 1};

// --- World markers ---
inline constexpr IntKey JXHA{"JXHA", 0};
inline constexpr IntKey ZHD{"ZHD", 0};
inline constexpr IntKey HKPY{"HKPY", 0};
inline constexpr IntKey FYP{"FYP", 0};
inline constexpr IntKey PYG{"PYG", 0};
inline constexpr IntKey WLY{"WLY", 0};
inline constexpr IntKey RegionKeys[] = {JXHA, ZHD, HKPY, FYP, PYG, WLY};
inline constexpr IntKey vivo_gamecenter_day{"vivo_gamecenter_day", 0};
// Each video-unlock item's `ItemName` is an integer flag key, default 0.

}  // namespace yishou::keys

namespace yishou {
// Typed reads and writes through PlayerPrefs by key constant.
int Read(const keys::IntKey& k);
float Read(const keys::FloatKey& k);
std::string Read(const keys::TextKey& k);
void Write(const keys::IntKey& k, int v);
void Write(const keys::FloatKey& k, float v);
void Write(const keys::TextKey& k, std::string_view v);
// The settings whose default is the current beast's own camera value.
float ReadDistance();
float ReadHight();
}  // namespace yishou
