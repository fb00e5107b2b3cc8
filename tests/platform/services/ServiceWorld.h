#pragma once
// A world for the service stand-ins: steps frames of 1/60 s of real time and reads back what
// the stand-ins recorded in the journal.
#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/MainThreadQueue.h"
#include "platform/core/World.h"
#include "platform/services/ServiceJournal.h"
#include "platform/services/ServiceSettings.h"

namespace test {

struct ServiceWorld {
  platform::World world;
  ServiceWorld() { world.Service<platform::MainThreadQueue>(); }

  platform::ServiceSettings& Settings() { return world.Service<platform::ServiceSettings>(); }
  void Frame() { world.StepFrame(1.0 / 60.0); }
  void Step(double seconds) {
    for (long i = std::lround(seconds * 60); i > 0; --i) Frame();
  }
  /// The journal's recent lines of one service, oldest first.
  std::vector<nlohmann::json> Lines(std::string_view service) {
    std::vector<nlohmann::json> out;
    for (const auto& text : world.Service<platform::ServiceJournal>().Tail()) {
      auto line = nlohmann::json::parse(text);
      if (line["service"] == service) out.push_back(std::move(line));
    }
    return out;
  }
  std::vector<std::string> Calls(std::string_view service) {
    std::vector<std::string> out;
    for (auto& line : Lines(service)) out.push_back(line["call"]);
    return out;
  }
};

}  // namespace test
