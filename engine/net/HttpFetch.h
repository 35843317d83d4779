// Picture downloads for the host's adverts: one GET on a worker thread with
// a time-out and a size cap, polled from the main thread. Only http and
// https addresses are fetched; anything else is refused at once with a log
// line. Nothing is fetched unless the fetcher is enabled (a front end or a
// test turns it on): by default the game touches no network.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace yishou {

struct HttpFetchOptions {
  double timeoutSeconds = 8;         // the whole transfer, connection included
  size_t maxBytes = 4 << 20;         // a larger answer is cut off and fails
};

class HttpFetch {
 public:
  // Off until a front end enables it.
  static inline bool enabled = false;

  // Starts a download; never blocks. The result is read with done()/ok().
  static std::shared_ptr<HttpFetch> Get(const std::string& url, const HttpFetchOptions& options = {});
  static bool AllowedScheme(const std::string& url);  // "http://" or "https://"

  bool done() const { return done_.load(std::memory_order_acquire); }
  bool ok() const { return done() && ok_; }
  // Valid once done().
  const std::vector<uint8_t>& body() const { return body_; }
  const std::string& error() const { return error_; }
  // Blocks until done (tests and shut-down).
  void Wait();

 private:
  HttpFetch() = default;
  void Run(std::string url, HttpFetchOptions options);
  std::atomic<bool> done_{false};
  bool ok_ = false;
  std::vector<uint8_t> body_;
  std::string error_;
};

}  // namespace yishou
