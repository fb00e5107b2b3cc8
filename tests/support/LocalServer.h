#pragma once
// An HTTP server on this machine only (127.0.0.1), on a port the system picks, for the web
// service and the connectivity probe. Its pages:
//   /ok      "up" at once
//   /broken  status 500 at once
//   /slow    "late" after three seconds (sooner when the server stops)
//   /held    "late" once Release() is called (or the server stops)
// It can be stopped and counts what it was asked and what it answered.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace test {

class LocalServer {
 public:
  LocalServer() {
    server_.Get("/ok", [this](const httplib::Request&, httplib::Response& res) {
      ++hits;
      res.set_content("up", "text/plain");
      ++answered;
    });
    server_.Get("/broken", [this](const httplib::Request&, httplib::Response& res) {
      ++hits;
      res.status = 500;
      ++answered;
    });
    server_.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
      ++hits;
      for (int i = 0; i < 300 && !closing_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      res.set_content("late", "text/plain");
      ++answered;
    });
    server_.Get("/held", [this](const httplib::Request&, httplib::Response& res) {
      ++hits;
      std::unique_lock lock(mutex_);
      released_.wait(lock, [this] { return release_ || closing_; });
      res.set_content("late", "text/plain");
      ++answered;
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // A stop before the loop has begun would be lost, and the loop would never end.
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~LocalServer() { Stop(); }
  LocalServer(const LocalServer&) = delete;
  LocalServer& operator=(const LocalServer&) = delete;

  void Stop() {
    {
      std::lock_guard lock(mutex_);
      closing_ = true;
    }
    released_.notify_all();
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }
  /// Lets every request to /held answer, now and from now on.
  void Release() {
    {
      std::lock_guard lock(mutex_);
      release_ = true;
    }
    released_.notify_all();
  }
  std::string Url(const char* path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

  std::atomic<int> hits = 0;      // requests that reached a page
  std::atomic<int> answered = 0;  // of them, those the page has answered

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable released_;
  bool release_ = false;
  std::atomic<bool> closing_ = false;
};

}  // namespace test
