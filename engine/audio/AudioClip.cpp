// Loading the clip recipes of a content folder.
#include "engine/assets/JsonLimits.h"
#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"

namespace yishou {

namespace fs = std::filesystem;

namespace {
// One worker renders deferred clips in the order they were loaded, so that
// the menu's first sounds are ready first; a clip played before its turn is
// rendered by the player at once (Pcm() runs each clip once). At exit the
// worker finishes the clip in hand and stops.
class ClipWorker {
 public:
  static ClipWorker& Get() {
    static ClipWorker w;
    return w;
  }
  void Add(AudioClipPtr clip) {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(clip));
      // The thread starts with the first clip. Testing and starting it under the mutex keeps two
      // callers from both starting one.
      if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    }
    wake_.notify_one();
  }
  // Setting stop_ under the mutex means the worker cannot miss it between testing its condition
  // and going to sleep. The join must come before the members are destroyed, since Run() still
  // uses them.
  ~ClipWorker() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
  }

 private:
  void Run() {
    std::unique_lock lock(mutex_);
    while (true) {
      wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
      // Tested before the queue is touched, so clips still waiting at exit are dropped unrendered.
      if (stop_) return;
      AudioClipPtr clip = std::move(queue_.front());
      queue_.pop_front();
      // Rendering runs unlocked, so Add() does not have to wait for a clip to finish.
      lock.unlock();
      clip->Pcm();
      // Dropped before relocking, so that if this was the last reference the clip is freed outside
      // the mutex.
      clip.reset();
      lock.lock();
    }
  }
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<AudioClipPtr> queue_;
  std::thread thread_;
  bool stop_ = false;
};

// A clip without deferred already has its samples, such as the silent one for a bad recipe, and
// needs no worker.
void RenderInBackground(const AudioClipPtr& clip) {
  if (clip && clip->deferred) ClipWorker::Get().Add(clip);
}
}  // namespace

AudioClips AudioClips::Load(const fs::path& dir) {
  AudioClips set;
  std::error_code ec;
  std::vector<fs::path> files;
  // An error on opening or stepping ends the loop and leaves ec set; the paths gathered so far are
  // then discarded.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".json") files.push_back(it->path());
  if (ec) {
    set.errors_.push_back(dir.string() + ": cannot read the sound recipe folder (" + ec.message() + ")");
    Log::Error("{}", set.errors_.back());
    return set;
  }
  // Directory order is unspecified; sorting fixes which file wins a duplicate name: with a.json
  // and b.json, a.json keeps it.
  std::sort(files.begin(), files.end());
  for (const fs::path& f : files) set.LoadFile(f);
  return set;
}

void AudioClips::LoadFile(const fs::path& path) {
  const std::string file = path.string();
  std::vector<std::string> found;
  nlohmann::json doc;
  std::string error;
  doc = ParseJsonFile(path, &error, JsonLimits{}, /*ignoreComments=*/true);
  if (!error.empty()) found.push_back(file + ": " + error + " (no clips loaded from it)");
  if (found.empty()) {
    auto clips = doc.is_object() ? doc.find("clips") : doc.end();
    if (!doc.is_object() || clips == doc.end() || !clips->is_object()) {
      found.push_back(file + ": expected { \"clips\": { \"<name>\": <recipe>, ... } }");
    } else {
      for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "clips") found.push_back(file + ": " + it.key() + ": unknown top-level field");
      for (auto it = clips->begin(); it != clips->end(); ++it) {
        // A name repeated within one file does not get here, because the parsed object holds each
        // key once.
        if (clips_.count(it.key())) {
          found.push_back(file + ": " + it.key() + ": name: already defined by another file (kept the first)");
          continue;
        }
        clips_[it.key()] = std::make_shared<const AudioClip>(
            synthesis == ClipSynthesis::AtLoad ? SynthesizeClip(it.value(), it.key(), file, &found)
                                               : DeferClip(it.value(), it.key(), file, &found));
        if (synthesis == ClipSynthesis::Background) RenderInBackground(clips_[it.key()]);
      }
    }
  }
  for (const std::string& e : found) Log::Error("sound recipe: {}", e);
  errors_.insert(errors_.end(), found.begin(), found.end());
}

AudioClipPtr AudioClips::Get(const std::string& name) const {
  auto it = clips_.find(name);
  return it == clips_.end() ? nullptr : it->second;
}

}  // namespace yishou
