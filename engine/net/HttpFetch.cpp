/*
 * Runs one HTTP GET on a detached thread and hands the result over through an atomic flag. Get
 * checks the scheme and the switch, then starts Run, where curl passes the answer piece by piece
 * to OnData. The body, ok and error fields are plain members written before done_ is set, so
 * callers must see done() return true before reading them.
 */
#include "engine/net/HttpFetch.h"

#include <curl/curl.h>

#include <chrono>
#include <mutex>

#include "engine/core/Log.h"

namespace yishou {

namespace {

// Runs before a worker starts, so that curl's global set-up is not left to the first
// curl_easy_init on some thread.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Sink {
  std::vector<uint8_t>* body;
  size_t cap;
  bool overflow = false;
};

size_t OnData(char* data, size_t size, size_t n, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const size_t bytes = size * n;
  // Tested before the insert, so body never grows past cap: with a cap of 100 and 90 held, a piece
  // of 20 is dropped whole.
  if (sink->body->size() + bytes > sink->cap) {
    sink->overflow = true;
    return 0;  // makes curl stop with a write error
  }
  sink->body->insert(sink->body->end(), data, data + bytes);
  return bytes;
}

}  // namespace

bool HttpFetch::AllowedScheme(const std::string& url) {
  return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

std::shared_ptr<HttpFetch> HttpFetch::Get(const std::string& url, const HttpFetchOptions& options) {
  std::shared_ptr<HttpFetch> f(new HttpFetch());
  // Refusals return an object that is already done, never null.
  auto refuse = [&](std::string why) {
    Log::Info("picture download refused: {}", why);
    f->error_ = std::move(why);
    f->done_.store(true, std::memory_order_release);
    return f;
  };
  if (!AllowedScheme(url)) return refuse("only http and https addresses are fetched: \"" + url + "\"");
  if (!enabled) return refuse("downloads are off: \"" + url + "\"");
  GlobalInit();
  // The worker keeps the download alive until it ends, so a view that goes
  // away mid-download never waits for it (nor is written into after).
  std::thread([keep = f, url, options] { keep->Run(url, options); }).detach();
  return f;
}

void HttpFetch::Run(std::string url, HttpFetchOptions options) {
  CURL* c = curl_easy_init();
  Sink sink{&body_, options.maxBytes};
  char err[CURL_ERROR_SIZE] = {0};
  if (!c) {
    error_ = "no HTTP client";
  } else {
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnData);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, err);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(options.timeoutSeconds * 1000));
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(options.timeoutSeconds * 1000));
    // Keeps curl from using signals for time-outs, which is unsafe with several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 3L);
    // A redirect may not leave http(s) either.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // Stops early when the server announces its size; OnData covers answers that do not.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(options.maxBytes));
    const CURLcode rc = curl_easy_perform(c);
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    // Tested first, since an overflow also makes rc a plain write error.
    if (sink.overflow || rc == CURLE_FILESIZE_EXCEEDED) error_ = "larger than " + std::to_string(options.maxBytes) + " bytes";
    else if (rc != CURLE_OK) error_ = err[0] ? err : curl_easy_strerror(rc);
    else if (status < 200 || status >= 300) error_ = "HTTP status " + std::to_string(status);
    else ok_ = true;
    curl_easy_cleanup(c);
  }
  if (!ok_) body_.clear();
  // Must stay last: this release store pairs with the acquire in done() and publishes the other
  // fields.
  done_.store(true, std::memory_order_release);
}

void HttpFetch::Wait() {
  while (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

}  // namespace yishou
