#include "platform/services/ServiceDelivery.h"

#include <algorithm>

#include "platform/core/MainThreadQueue.h"
#include "platform/services/ServiceJournal.h"

namespace platform {

ServiceDelivery::ServiceDelivery(World& world) : world_(world) {
  world_.Service<MainThreadQueue>();  // made here, on the main thread, before anything is posted
  hook_ = world_.AddHook(LoopHook::FrameStart, [this] { MoveDue(); });
}

ServiceDelivery::~ServiceDelivery() { world_.RemoveHook(hook_); }

void ServiceDelivery::After(const Token& owner, double realSeconds, std::function<void()> fn) {
  const double due = world_.GetTime().realtime + std::max(0.0, realSeconds);
  // The serial settles equal due times: two calls with delay 0 in one frame run in the order they
  // were made.
  pending_.push_back({due, nextSerial_++, owner, std::move(fn)});
  std::push_heap(pending_.begin(), pending_.end(), Later);
}

void ServiceDelivery::MoveDue() {
  const double now = world_.GetTime().realtime;
  // A little slack so a delay summed from frame steps is not a frame late by rounding.
  constexpr double kSlack = 1e-9;
  auto& queue = world_.Service<MainThreadQueue>();
  while (!pending_.empty() && pending_.front().due <= now + kSlack) {
    // pop_heap moves the earliest item to the back, where it can be moved out.
    std::pop_heap(pending_.begin(), pending_.end(), Later);
    Item item = std::move(pending_.back());
    pending_.pop_back();
    queue.Post([owner = std::move(item.owner), fn = std::move(item.fn)] {
      // The owner is checked when the callback runs, so one destroyed by an earlier callback of
      // the same batch is still respected.
      if (!owner.expired()) fn();
    });
  }
}

void StandIn::Record(std::string_view call, const nlohmann::json& args) {
  world_.Service<ServiceJournal>().Record(service_, call, args);
}

void StandIn::Later(double realSeconds, std::function<void()> fn) {
  world_.Service<ServiceDelivery>().After(token_, realSeconds, std::move(fn));
}

nlohmann::json StandIn::ToJson(const ServiceParameters& parameters) {
  nlohmann::json out = nlohmann::json::object();
  // If a name occurs twice, the later value wins.
  for (const auto& p : parameters)
    std::visit([&](const auto& v) { out[p.name] = v; }, p.value);
  return out;
}

}  // namespace platform
