#pragma once
// A world for the monetization layer: the shipped content root (accounts, publisher settings),
// the game's and the layer's statics reset, and the service journal written to a file of the
// test's own, read back as JSON lines.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "monetization/MonetizationRegistration.h"
#include "platform/content/ResourceLoader.h"
#include "platform/services/HttpWebRequests.h"
#include "platform/services/ServiceJournal.h"
#include "platform/services/WallClock.h"
#include "support/Content.h"
#include "support/Frames.h"
#include "support/TempDir.h"

namespace test {

class MonetizationWorld : public ::testing::Test {
 protected:
  MonetizationWorld() {
    Monetization::ResetMonetizationStatics();
    RegisterAllComponents();
    world.EmplaceService<platform::ResourceLoader>(KELMONT_CONTENT_DIR);
    world.CreateScene("Boot");
    EXPECT_TRUE(world.Service<platform::ServiceJournal>().Open(dir / "journal.jsonl"));
  }
  ~MonetizationWorld() override { Monetization::ResetMonetizationStatics(); }

  /// Every journal line so far of `service` (and of `call`, when given), oldest first.
  std::vector<nlohmann::json> Journal(const std::string& service, const std::string& call = "") const {
    std::vector<nlohmann::json> out;
    std::ifstream in(dir / "journal.jsonl");
    for (std::string line; std::getline(in, line);) {
      auto j = nlohmann::json::parse(line);
      if (j["service"] == service && (call.empty() || j["call"] == call)) out.push_back(j);
    }
    return out;
  }
  /// "service.call" of every line, oldest first: the order of what was sent.
  std::vector<std::string> Calls() const {
    std::vector<std::string> out;
    std::ifstream in(dir / "journal.jsonl");
    for (std::string line; std::getline(in, line);) {
      auto j = nlohmann::json::parse(line);
      out.push_back(j["service"].get<std::string>() + "." + j["call"].get<std::string>());
    }
    return out;
  }
  size_t Count(const std::string& service, const std::string& call) const { return Journal(service, call).size(); }
  /// Steps frames of 1/60 s for `seconds` of real time, keeping pace with web requests in
  /// flight as a headless run does, so a probe's answer lands where it would in the run.
  void Run(double seconds) {
    const double end = world.GetTime().realtime + seconds - 1e-9;
    while (world.GetTime().realtime < end) {
      if (auto* web = world.FindService<platform::HttpWebRequests>()) web->KeepPace();
      world.StepFrame(kFrame);
    }
  }
  void SetNow(int year, int month, int day, int hour, int minute) {
    world.Service<platform::WallClock>().SetStart(platform::WallClock::FromLocal(year, month, day, hour, minute, 0));
  }

  TempDir dir;
  GameWorld game;
  platform::World& world = game.world;
};

}  // namespace test
