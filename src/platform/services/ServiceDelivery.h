#pragma once
// How the stand-ins hand their results back: a timed list of deliveries on real time. Each
// frame's start moves the ones that are due onto the main-thread queue, in due order (equal
// times in the order given), which runs them in that same frame step. So nothing is ever
// delivered inside the call that asked for it, and a delay of 0 arrives at the next frame.
//
// A delivery names its owner's liveness token: once the owner is gone (a stand-in replaced by
// EmplaceService, or the world tearing down) it is dropped unrun.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/World.h"
#include "platform/services/ServiceTypes.h"

namespace platform {

class ServiceDelivery {
 public:
  explicit ServiceDelivery(World& world);
  ~ServiceDelivery();
  ServiceDelivery(const ServiceDelivery&) = delete;
  ServiceDelivery& operator=(const ServiceDelivery&) = delete;

  using Token = std::shared_ptr<const int>;
  static Token NewToken() { return std::make_shared<const int>(0); }

  /// Runs `fn` on the main thread at the first frame start at least `realSeconds` after now.
  void After(const Token& owner, double realSeconds, std::function<void()> fn);
  size_t PendingCount() const { return pending_.size(); }

 private:
  struct Item {
    double due;
    uint64_t serial;
    std::weak_ptr<const int> owner;
    std::function<void()> fn;
  };
  static bool Later(const Item& a, const Item& b) { return a.due != b.due ? a.due > b.due : a.serial > b.serial; }
  void MoveDue();

  World& world_;
  std::vector<Item> pending_;  // a min-heap by (due, serial)
  uint64_t nextSerial_ = 0;
  HookHandle hook_;
};

/// What every stand-in shares: its journal name, its liveness token and a way to record and
/// to deliver later.
class StandIn {
 protected:
  StandIn(World& world, const char* service) : world_(world), service_(service), token_(ServiceDelivery::NewToken()) {}
  void Record(std::string_view call, const nlohmann::json& args = nlohmann::json::object());
  void Later(double realSeconds, std::function<void()> fn);
  /// Parameters as one JSON object, numbers as numbers.
  static nlohmann::json ToJson(const ServiceParameters& parameters);

  World& world_;
  const char* service_;
  ServiceDelivery::Token token_;
};

}  // namespace platform
