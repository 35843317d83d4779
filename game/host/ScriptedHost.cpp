/*
 * Appends what the game sends to plain lists and passes the script's answers straight to
 * ADManager::OnHostCallback. A showVideo call sets the pending request, an answer ends it, and
 * cursors into the toast and event lists mark what earlier dumps have taken.
 */
#include "game/host/ScriptedHost.h"

#include "game/host/ADManager.h"
#include "game/host/HostMethods.h"

namespace yishou {

void ScriptedHost::Call(const std::string& name, const HostArgs& args) {
  calls.push_back({name, args});
  if (name == host_method::showVideo) {
    videoPending = true;
    // Anything but a single integer argument gives id 0. A second request before an answer
    // overwrites the first, so the older id can no longer be answered.
    videoId = args.size() == 1 && std::holds_alternative<int>(args[0]) ? std::get<int>(args[0]) : 0;
  }
  if (name == host_method::androidToast) toasts.push_back(FirstText(args));
  if (name == host_method::onEvent) analytics.push_back(FirstText(args));
}

std::optional<int> ScriptedHost::CallInt(const std::string& name) {
  calls.push_back({name, {}});
  if (name != host_method::getGGtype || adModeFails) return std::nullopt;
  return adMode;
}

bool ScriptedHost::Answer(const char* callback) {
  bool was = videoPending;
  if (was) lastOutcomeId_ = videoId;
  lastOutcome_ = callback;
  // Cleared before delivery, so a showVideo made from within the callback stays pending.
  videoPending = false;
  Deliver(callback, std::to_string(lastOutcomeId_));
  return was;
}

void ScriptedHost::Repeat() {
  // Does nothing until a first Complete, Fail or Close; Show is not kept as an outcome.
  if (!lastOutcome_.empty()) Deliver(lastOutcome_, std::to_string(lastOutcomeId_));
}

bool ScriptedHost::Complete() { return Answer(host_method::onVideoComplete); }
bool ScriptedHost::Fail() { return Answer(host_method::onVideoFailed); }
bool ScriptedHost::Close() { return Answer(host_method::onVideoClose); }
bool ScriptedHost::Show() {
  Deliver(host_method::onVideoShow, std::to_string(videoId));
  return videoPending;
}

void ScriptedHost::Deliver(const std::string& name, const std::optional<std::string>& arg) {
  ADManager::OnHostCallback(name, arg);
}

int ScriptedHost::CountCalls(const std::string& name) const {
  int n = 0;
  for (const auto& c : calls) n += c.name == name;
  return n;
}

// Points into calls, so the next recorded call or Clear may invalidate it.
const ScriptedHost::CallRecord* ScriptedHost::LastCall(const std::string& name) const {
  for (auto it = calls.rbegin(); it != calls.rend(); ++it)
    if (it->name == name) return &*it;
  return nullptr;
}

nlohmann::json ScriptedHost::TakeAnalytics() {
  nlohmann::json out = nlohmann::json::array();
  // With five events and a cursor at 3, this gives events 3 and 4 and leaves the list whole.
  for (size_t i = analyticsTaken_; i < analytics.size(); ++i) out.push_back(analytics[i]);
  analyticsTaken_ = analytics.size();
  return out;
}

nlohmann::json ScriptedHost::TakeToasts() {
  nlohmann::json out = nlohmann::json::array();
  for (size_t i = toastsTaken_; i < toasts.size(); ++i) out.push_back(toasts[i]);
  toastsTaken_ = toasts.size();
  return out;
}

void ScriptedHost::Clear() {
  calls.clear();
  toasts.clear();
  analytics.clear();
  videoPending = false;
  videoId = lastOutcomeId_ = 0;
  lastOutcome_.clear();
  // The cursors must go back with the lists, or the first new entries would be skipped.
  analyticsTaken_ = toastsTaken_ = 0;
}

}  // namespace yishou
