#pragma once
// A plain web GET, for the connectivity probe. Journal service name "web".
//
// The request runs off the main thread and completes on it (isDone turns true at the start of
// a later frame). A slow or dead address never blocks the main thread: the service's own
// connect and read timeouts end it with an error. With the offline setting on (--offline) a
// GET fails without any request. A request still running when the world goes is abandoned;
// it never completes into a world that is gone.
#include <memory>
#include <string>

namespace platform {

class World;

struct WebRequest {
  bool isDone = false;
  int status = 0;     // the HTTP status; 0 when no answer came
  std::string error;  // empty when the request succeeded (an answer with a 2xx status)
  std::string body;
  bool Succeeded() const { return isDone && error.empty(); }
};

class WebRequests {
 public:
  virtual ~WebRequests() = default;
  /// The world's web request service (see ServiceTypes.h).
  static WebRequests& Of(World& world);

  /// Starts a GET of `url` ("http://host:port/path").
  virtual std::shared_ptr<WebRequest> Get(const std::string& url) = 0;
};

}  // namespace platform
