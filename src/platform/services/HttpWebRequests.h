#pragma once
// The web service: real HTTP GETs with cpp-httplib, each on a worker thread of its own, their
// completion posted to the main-thread queue. Timeouts come from ServiceSettings' "web"
// section. When the service goes, running requests are stopped (their sockets shut), finished
// workers are joined and any still stuck in a connect are left to end on their own: they
// hold nothing of the world. The world's MainThreadQueue must be made before this service
// (the app and the first use through WebRequests::Of do so), so the queue outlives it.
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/services/ServiceDelivery.h"
#include "platform/services/WebRequests.h"

namespace platform {

class HttpWebRequests final : public WebRequests, StandIn {
 public:
  explicit HttpWebRequests(World& world);
  ~HttpWebRequests() override;
  std::shared_ptr<WebRequest> Get(const std::string& url) override;

  size_t RunningCount() const;

  /// For a loop on a simulated clock (headless), called once a frame. Such a clock runs far
  /// ahead of the wall clock, so an answer that takes a few milliseconds would land minutes of
  /// the run later, or never within it: how a run goes would depend on the machine's speed.
  /// While a request is in flight this holds the world's real time to the wall clock: it waits
  /// as long as the world's real time since the request began is ahead of the wall time since
  /// then, or until the request ends. The wait is at most the lead one frame adds, so frames go
  /// on (at wall speed) while a server is slow or silent; the request's own timeouts end it.
  void KeepPace();

  struct Link;
  struct Flight;

 private:
  void Complete(const std::shared_ptr<WebRequest>& request, const std::string& url, int status, std::string error,
                std::string body);
  void JoinFinished();

  std::shared_ptr<Link> link_;
  std::vector<std::pair<std::shared_ptr<Flight>, std::thread>> flights_;
};

}  // namespace platform
