/*
 * Reads and writes preferences by key constant, so an absent key yields the default declared
 * beside its name. The writes do not save; the Flushed properties call Save themselves.
 */
#include "game/data/PrefKeys.h"

#include "engine/prefs/Prefs.h"

namespace yishou {
int Read(const keys::IntKey& k) { return PlayerPrefs::GetInt(k.name, k.def); }
float Read(const keys::FloatKey& k) { return PlayerPrefs::GetFloat(k.name, k.def); }
std::string Read(const keys::TextKey& k) { return PlayerPrefs::GetString(k.name, k.def); }
void Write(const keys::IntKey& k, int v) { PlayerPrefs::SetInt(k.name, v); }
void Write(const keys::FloatKey& k, float v) { PlayerPrefs::SetFloat(k.name, v); }
void Write(const keys::TextKey& k, std::string_view v) { PlayerPrefs::SetString(k.name, v); }
// Borrows cameraDis's default, so changing that one also changes what an unset Distance reads as.
float ReadDistance() { return PlayerPrefs::GetFloat(keys::Distance, keys::cameraDis.def); }
float ReadHight() { return PlayerPrefs::GetFloat(keys::Hight, keys::cameraHight.def); }
}  // namespace yishou
