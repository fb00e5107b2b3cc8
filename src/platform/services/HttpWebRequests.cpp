/*
 * Runs each HTTP GET with a blocking client on a thread of its own, so the caller holds its
 * WebRequest while the transfer goes on. The worker leaves that object's fields alone: it posts
 * the outcome to the MainThreadQueue, and Complete fills them in from there. Service and worker
 * share a Flight per request, used to stop it and to see it end, and a Link through which outcomes
 * are posted. Get joins finished threads before starting another; the destructor cuts the Link,
 * then stops the clients.
 */
#include "platform/services/HttpWebRequests.h"

#include <chrono>
#include <cmath>

#include <httplib.h>

#include "platform/core/MainThreadQueue.h"
#include "platform/services/ServiceSettings.h"

namespace platform {

WebRequests& WebRequests::Of(World& world) { return world.Service<HttpWebRequests>(); }

/// The way back to the main thread; cut when the service goes.
struct HttpWebRequests::Link {
  std::mutex mutex;
  MainThreadQueue* queue = nullptr;
};

/// One request in flight, shared by the service and its worker.
struct HttpWebRequests::Flight {
  // Guards client and stopped; finished is atomic because the service polls it without this lock.
  std::mutex mutex;
  httplib::Client* client = nullptr;  // while the request runs
  bool stopped = false;
  std::atomic<bool> finished = false;
  // When it began, on the world's real clock and on the wall clock.
  double startRealtime = 0;
  std::chrono::steady_clock::time_point startWall;
};

namespace {
struct Address {
  std::string origin;  // scheme, host and port
  std::string path;
};
/// "http://host:port/path?query" split in two; none for anything that is not http(s).
std::optional<Address> Split(const std::string& url) {
  const size_t scheme = url.find("://");
  if (scheme == std::string::npos) return std::nullopt;
  const std::string name = url.substr(0, scheme);
  if (name != "http" && name != "https") return std::nullopt;
  const size_t slash = url.find('/', scheme + 3);
  Address a{url.substr(0, slash), slash == std::string::npos ? "/" : url.substr(slash)};
  if (a.origin.size() <= scheme + 3) return std::nullopt;
  return a;
}
}  // namespace

HttpWebRequests::HttpWebRequests(World& world) : StandIn(world, "web"), link_(std::make_shared<Link>()) {
  link_->queue = &world_.Service<MainThreadQueue>();
}

HttpWebRequests::~HttpWebRequests() {
  {
    // Workers post under this lock, so each has either posted already or will find no queue.
    std::lock_guard lock(link_->mutex);
    link_->queue = nullptr;
  }
  for (auto& [flight, thread] : flights_) {
    std::lock_guard lock(flight->mutex);
    // A worker that has not yet set its client sees this flag and never sends its request.
    flight->stopped = true;
    if (flight->client) flight->client->stop();
  }
  // A stopped request ends at once; one still connecting ends with its connect timeout, which
  // the world does not wait for.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
  // One deadline serves all flights, so many stuck requests together still wait about 200 ms.
  for (auto& [flight, thread] : flights_) {
    while (!flight->finished && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (flight->finished) thread.join();
    else thread.detach();
  }
}

size_t HttpWebRequests::RunningCount() const {
  size_t n = 0;
  for (auto& [flight, thread] : flights_) n += !flight->finished;
  return n;
}

void HttpWebRequests::KeepPace() {
  const double now = world_.GetTime().realtime;
  while (true) {
    double lead = 0;
    for (auto& [flight, thread] : flights_) {
      if (flight->finished) continue;
      const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - flight->startWall).count();
      // How far the world's clock has run ahead of the wall clock since the request began: 0.5 s
      // against 0.1 s gives 0.4. Sleeping in slices of at most 0.5 ms lets the wait end soon after
      // the flight does.
      lead = std::max(lead, now - flight->startRealtime - wall);
    }
    if (lead <= 0) return;
    std::this_thread::sleep_for(std::chrono::duration<double>(std::min(lead, 0.0005)));
  }
}

void HttpWebRequests::JoinFinished() {
  std::erase_if(flights_, [](auto& f) {
    if (!f.first->finished) return false;
    f.second.join();
    return true;
  });
}

void HttpWebRequests::Complete(const std::shared_ptr<WebRequest>& request, const std::string& url, int status,
                               std::string error, std::string body) {
  request->status = status;
  request->error = std::move(error);
  request->body = std::move(body);
  request->isDone = true;
  Record("onGetCompleted", {{"url", url}, {"status", status}, {"error", request->error}});
}

std::shared_ptr<WebRequest> HttpWebRequests::Get(const std::string& url) {
  Record("get", {{"url", url}});
  JoinFinished();
  auto request = std::make_shared<WebRequest>();
  const ServiceSettings& settings = world_.Service<ServiceSettings>();
  auto address = Split(url);
  if (settings.offline || !address) {
    std::string error = settings.offline ? "offline" : "not an http address: " + url;
    Later(0, [this, request, url, error] { Complete(request, url, 0, error, ""); });
    return request;
  }

  const double timeout = std::max(0.001, settings.Behaviour().web.timeoutSeconds);
  const auto seconds = static_cast<time_t>(timeout);
  // A timeout of 2.5 becomes 2 s and 500000 µs; zero or less was raised to 1 ms above.
  const auto micros = static_cast<time_t>(std::round((timeout - static_cast<double>(seconds)) * 1e6));
  auto flight = std::make_shared<Flight>();
  flight->startRealtime = world_.GetTime().realtime;
  flight->startWall = std::chrono::steady_clock::now();
  std::weak_ptr<const int> alive = token_;
  std::thread worker([this, link = link_, flight, request, url, address = *address, seconds, micros, alive] {
    httplib::Client client(address.origin);
    client.set_connection_timeout(seconds, micros);
    client.set_read_timeout(seconds, micros);
    client.set_write_timeout(seconds, micros);
    int status = 0;
    std::string error, body;
    bool run = false;
    {
      std::lock_guard lock(flight->mutex);
      if (!flight->stopped) {
        flight->client = &client;
        run = true;
      }
    }
    if (run) {
      auto result = client.Get(address.path);
      {
        std::lock_guard lock(flight->mutex);
        // Cleared under the lock before the local client dies, so the destructor cannot stop one
        // that is gone.
        flight->client = nullptr;
      }
      if (!result) {
        error = httplib::to_string(result.error());
      } else {
        status = result->status;
        body = std::move(result->body);
        // An answer such as 404 sets an error but keeps its status and body; without any answer
        // the status stays 0.
        if (status < 200 || status > 299) error = "HTTP status " + std::to_string(status);
      }
    }
    {
      std::lock_guard lock(link->mutex);
      if (run && link->queue)
        link->queue->Post([this, alive, request, url, status, error = std::move(error), body = std::move(body)]() mutable {
          // Runs later from the queue, when the service may be gone, so `this` is used only if the
          // token still lives.
          if (!alive.expired()) Complete(request, url, status, std::move(error), std::move(body));
        });
    }
    // Set after posting, so a finished flight has nothing left to queue and joining it is brief.
    flight->finished = true;
  });
  flights_.emplace_back(std::move(flight), std::move(worker));
  return request;
}

}  // namespace platform
