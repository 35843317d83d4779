// The names the game and its host know each other's operations by: the
// calls the game makes (HostBridge::Call, CallInt) and the callbacks the host
// answers with (ADManager::OnHostCallback). They cross into the host's own
// code as text, so each is written once, here; the misspellings are the
// host's and stay.
#pragma once

namespace yishou::host_method {

// --- the game calls the host ---
inline constexpr const char* getGGtype = "getGGtype";  // the ad mode: 0 rewards at once, 1 videos
inline constexpr const char* onEvent = "onEvent";      // an analytics event by name
inline constexpr const char* showVideo = "showVideo";  // a rewarded video for a request id
inline constexpr const char* showInsert = "showInsert";
inline constexpr const char* showInsertIdIndex = "showInsertIdIndex";
inline constexpr const char* showInsertId = "showInsertId";
inline constexpr const char* showInsertSzie = "showInsertSzie";
inline constexpr const char* showBanner = "showBanner";
inline constexpr const char* hideBanner = "hideBanner";
inline constexpr const char* showNative = "showNative";
inline constexpr const char* hideNative = "hideNative";
inline constexpr const char* showNativeImage_self = "showNativeImage_self";  // the game's own native advert
inline constexpr const char* showNativeImage_selfId = "showNativeImage_selfId";
inline constexpr const char* nativeImageBtnClicked_self = "nativeImageBtnClicked_self";
inline constexpr const char* androidToast = "androidToast";
inline constexpr const char* haoping = "haoping";  // ask for a rating
inline constexpr const char* enterVivoGameCenter = "enterVivoGameCenter";
inline constexpr const char* yszc = "yszc";  // the privacy policy
inline constexpr const char* more = "more";  // more games
inline constexpr const char* slts = "slts";  // the age notice
inline constexpr const char* exitGame = "exitGame";

// --- the host calls back ---
inline constexpr const char* onVideoComplete = "onVideoComplete";  // each with the request id as text
inline constexpr const char* onVideoFailed = "onVideoFailed";
inline constexpr const char* onVideoClose = "onVideoClose";
inline constexpr const char* onVideoShow = "onVideoShow";
inline constexpr const char* onRetrurnBtnStr = "onRetrurnBtnStr";  // a native advert's fields as JSON
inline constexpr const char* onBannerClose = "onBannerClose";
inline constexpr const char* enterVivoGameCenterSucccess = "enterVivoGameCenterSucccess";
inline constexpr const char* appExitGame = "appExitGame";

}  // namespace yishou::host_method
