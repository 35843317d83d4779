#include "game/world/GameManager.h"

#include "engine/core/Log.h"

namespace yishou {

GameManager* GameManager::Instance() { return instance_.Get(); }
SpritePtr ItemPanel::GetIcon(ItemType t) const {
  size_t i = size_t(t);
  return i < sprites.size() ? sprites[i] : nullptr;
}
void GameManager::Awake() { instance_ = Handle<GameManager>(this); }
void GameManager::OnDestroy() { if (instance_.Get() == this) instance_ = {}; }
void GameManager::Start() {}
void GameManager::Update() {}
void GameManager::LateUpdate() {}
void GameManager::ShowMissonTips(const std::string& text) { Log::Info("tip: {}", text); }
void GameManager::HideMissonTips() {}
std::optional<std::string> GameManager::CurrentTip() const { return std::nullopt; }
void GameManager::ShowBossTipPanel(bool, const std::string&, std::function<void()>, const std::string&) {}
void GameManager::ShowLoadingPanel() {}
void GameManager::Turn() {}
void GameManager::Revive() {}
const DeathBand& GameManager::DeathBandFor(int) { static DeathBand b{}; return b; }
void GameManager::DeadPunishment(int) {}
void GameManager::EggPopPanelAct() {}
void GameManager::OpenHaoping() {}
void GameManager::ClickHaoping() {}
void GameManager::ShowLosePanel() {}
void GameManager::ShowWinPanel() {}
void GameManager::OnCancel() {}
void GameManager::OpenPausePanel() {}
void GameManager::ClosePausePanel() {}
GameManager* GameManager::Create() { return GameObject::Create("GameCanvas")->AddComponent<GameManager>(); }
void GameManager::Init() {}
void GameManager::WireButtons() {}
void GameManager::OnShowItemInfo(bool, Item*) {}
void GameManager::ReStart() {}
void GameManager::TweenProgress(std::function<void()>) {}
GameObject* GameManager::TopPanel() const { return nullptr; }

}  // namespace yishou
