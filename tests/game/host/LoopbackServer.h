// A small HTTP server on the loopback address for the advert tests: one
// connection at a time, answering ".../ok.png", ".../logo.png" and ".../native.png"
// with a tiny picture, "/big" with too much, "/bad" with something that is
// not a picture, and "/stall" with nothing until the client gives up.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stb_image_write.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<uint8_t> TinyPng() {
  std::vector<uint8_t> out;
  const uint8_t px[4 * 4 * 4] = {255};
  stbi_write_png_to_func([](void* ctx, void* data, int n) {
    auto* v = static_cast<std::vector<uint8_t>*>(ctx);
    v->insert(v->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + n);
  }, &out, 4, 4, 4, px, 16);
  return out;
}

class LoopbackServer {
 public:
  LoopbackServer() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    listen(fd_, 8);
    thread_ = std::thread([this] { Serve(); });
  }
  ~LoopbackServer() {
    stop_ = true;
    shutdown(fd_, SHUT_RDWR);
    close(fd_);
    thread_.join();
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  // The paths asked for so far, in order.
  std::vector<std::string> Paths() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return paths_;
  }

 private:
  void Serve() {
    while (!stop_) {
      int c = accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      char buf[2048] = {0};
      ssize_t n = read(c, buf, sizeof buf - 1);
      std::string req(buf, n > 0 ? size_t(n) : 0);
      std::string path = req.substr(4, req.find(' ', 4) - 4);
      std::string body;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        paths_.push_back(path);
      }
      const std::string file = path.substr(path.rfind('/'));  // any folder: "/ads/logo.png" too
      if (file == "/ok.png" || file == "/logo.png" || file == "/native.png") {
        auto p = TinyPng();
        body.assign(p.begin(), p.end());
      }
      else if (path == "/big") body.assign(300 * 1024, 'x');
      else if (path == "/bad") body = "not a picture";
      else if (path == "/stall") {
        for (int i = 0; i < 150 && !stop_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      std::string head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
      if (path != "/stall") {
        (void)!write(c, head.data(), head.size());
        (void)!write(c, body.data(), body.size());
      }
      close(c);
    }
  }
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> paths_;
  std::thread thread_;
};

}  // namespace
