#pragma once
// The attribution SDK: started with a configuration, then tracks events named by their
// tokens (6 lower-case letters and digits, from the operator's account). Journal service name
// "attribution". Starting again (at every return to the foreground) is allowed and recorded.
// Nothing is raised back.
#include <string>

namespace platform {

class World;

enum class AttributionEnvironment { Sandbox = 0, Production = 1 };
/// The SDK's log levels; Suppress (7) silences it, which needs allowSuppressLogLevel.
enum class AttributionLogLevel { Verbose = 1, Debug = 2, Info = 3, Warn = 4, Error = 5, Assert = 6, Suppress = 7 };

struct AttributionConfig {
  std::string appToken;  // 12 lower-case letters and digits
  AttributionEnvironment environment = AttributionEnvironment::Production;
  bool allowSuppressLogLevel = false;
  AttributionLogLevel logLevel = AttributionLogLevel::Info;
  bool preinstallTracking = false;
};

class Attribution {
 public:
  virtual ~Attribution() = default;
  /// The world's attribution service (see ServiceTypes.h).
  static Attribution& Of(World& world);

  virtual void Start(const AttributionConfig& config) = 0;
  virtual void TrackEvent(const std::string& eventToken) = 0;
};

}  // namespace platform
