#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/Application.h"
#include "game/flow/BaseScene.h"
#include "game/flow/LevelSummary.h"
#include "game/flow/Popups.h"
#include "platform/core/Entity.h"
#include "platform/services/ServiceJournal.h"
#include "platform/storage/Preferences.h"
#include "platform/ui/Widgets.h"
#include "support/Frames.h"
#include "support/LocalServer.h"
#include "support/RunBinary.h"
#include "support/TempDir.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

/// A journal read back: its lines, and the place of the first one that matches.
struct Journal {
  std::vector<nlohmann::json> lines;
  explicit Journal(const fs::path& file) {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  }
  static bool Is(const nlohmann::json& j, const std::string& service, const std::string& call) {
    return j["service"] == service && j["call"] == call;
  }
  /// Index of the first line of service.call at or after `from`, for which `also` holds; -1 when none.
  long Find(const std::string& service, const std::string& call, long from = 0,
            const std::function<bool(const nlohmann::json&)>& also = nullptr) const {
    for (size_t i = static_cast<size_t>(std::max(0L, from)); i < lines.size(); ++i)
      if (Is(lines[i], service, call) && (!also || also(lines[i]["args"]))) return static_cast<long>(i);
    return -1;
  }
  size_t Count(const std::string& service, const std::string& call, long from = 0, long to = -1) const {
    size_t n = 0;
    const size_t end = to < 0 ? lines.size() : static_cast<size_t>(to);
    for (size_t i = static_cast<size_t>(std::max(0L, from)); i < end; ++i) n += Is(lines[i], service, call);
    return n;
  }
  std::vector<nlohmann::json> Args(const std::string& service, const std::string& call) const {
    std::vector<nlohmann::json> out;
    for (auto& j : lines)
      if (Is(j, service, call)) out.push_back(j["args"]);
    return out;
  }
};

class ServicesRunTest : public ::testing::Test {
 protected:
  /// Runs the binary headless with `arguments`, a fresh data folder, the probe pointed at the
  /// local server and the journal written.
  test::RunResult Run(const std::string& arguments) {
    std::ofstream(tmp / "services.json") << nlohmann::json{{"probeUrl", server.Url("/ok")}}.dump();
    fs::remove_all(tmp / "data");
    return test::RunKelmont("--headless " + arguments + " --data-dir '" + (tmp / "data").string() + "' --services '" +
                            (tmp / "services.json").string() + "' --journal '" + (tmp / "journal.jsonl").string() + "'");
  }
  Journal Read() const { return Journal(tmp / "journal.jsonl"); }

  test::LocalServer server;
  test::TempDir tmp;
};

TEST_F(ServicesRunTest, ALevelRunReportsItsStartAdsProbesPlayTimeAndEndToTheServices) {
  auto [code, out] = Run("--level 1 --seconds 130");
  ASSERT_EQ(code, 0) << out;
  EXPECT_EQ(out.find("[error]"), std::string::npos) << out;
  const Journal j = Read();

  // At launch: the app-open event, and the attribution SDK started by the launch resume.
  EXPECT_GE(j.Find("attribution", "trackEvent", 0, [](auto& a) { return a["token"] == "7bd9g2"; }), 0);
  EXPECT_EQ(j.Count("attribution", "start"), 1u);
  // Game analytics: the facade's initialisation, then its session.
  const long init = j.Find("gameEvents", "initialize");
  ASSERT_GE(init, 0);
  size_t next = static_cast<size_t>(init) + 1;
  while (next < j.lines.size() && j.lines[next]["service"] != "gameEvents") ++next;
  ASSERT_LT(next, j.lines.size());
  EXPECT_EQ(j.lines[next]["call"], "startSession");
  // The ad SDK initialised, then the banner shown and reported.
  const long sdk = j.Find("ads", "onSdkInitialized");
  ASSERT_GE(sdk, 0);
  EXPECT_GT(j.Find("ads", "showBanner", sdk), sdk);
  EXPECT_GT(j.Find("gameEvents", "adEvent", sdk, [](auto& a) { return a["adType"] == 6 && a["placement"] == "MainScreen"; }), sdk);
  EXPECT_EQ(j.Find("ads", "showBanner"), j.Find("ads", "showBanner", sdk)) << "no banner before the SDK";

  // The level started, from the main scene's binding.
  EXPECT_GE(j.Find("gameEvents", "progressionEvent", 0, [](auto& a) { return a["status"] == 1 && a["progression"] == "level_1"; }), 0);
  EXPECT_GE(j.Find("appMetrics", "reportEvent", 0, [](auto& a) { return a["name"] == "level_1_started"; }), 0);

  // A probe every five seconds, every one answered; all ads asked for again once, right after
  // the first answer.
  const auto probes = j.Args("web", "onGetCompleted");
  EXPECT_GE(probes.size(), 20u);
  for (auto& p : probes) EXPECT_EQ(p["error"], "") << p.dump();
  const long online = j.Find("web", "onGetCompleted");
  ASSERT_GT(online, sdk);
  EXPECT_EQ(j.Count("ads", "loadInterstitial", 0, online), 1u);
  EXPECT_EQ(j.Count("ads", "loadInterstitial", online), 1u);
  EXPECT_EQ(j.Count("ads", "loadRewardedAd", online), 1u);
  EXPECT_EQ(j.Count("ads", "showBanner", online), 1u);
  EXPECT_EQ(out.find("Ads was requested after network connect"), out.rfind("Ads was requested after network connect"));

  // Play time: the profile at minutes 1 and 2.
  const auto profiles = j.Args("appMetrics", "reportProfile");
  ASSERT_EQ(profiles.size(), 2u);
  EXPECT_EQ(profiles[0]["attributes"]["PlayTime"], 1);
  EXPECT_EQ(profiles[1]["attributes"]["PlayTime"], 2);
  // The session ends at exit: the last game-analytics line.
  long lastGameEvent = -1;
  for (size_t i = 0; i < j.lines.size(); ++i)
    if (j.lines[i]["service"] == "gameEvents") lastGameEvent = static_cast<long>(i);
  ASSERT_GE(lastGameEvent, 0);
  EXPECT_EQ(j.lines[lastGameEvent]["call"], "endSession");
  EXPECT_NEAR(j.lines[lastGameEvent]["real"].get<double>(), 130, 0.1);
}

TEST_F(ServicesRunTest, OfflineTheAdsAreNeverAskedForAgain) {
  auto [code, out] = Run("--level 1 --seconds 40 --offline");
  ASSERT_EQ(code, 0) << out;
  const Journal j = Read();
  const auto probes = j.Args("web", "onGetCompleted");
  EXPECT_GE(probes.size(), 6u);
  for (auto& p : probes) EXPECT_EQ(p["error"], "offline");
  EXPECT_EQ(server.hits, 0);
  // Every load fails for want of a network and is only retried with its back-off (1 s, then
  // 2, 4, 8 and 16 s after each failure); nothing asks for all ads again, which would show the
  // banner a second time.
  EXPECT_EQ(out.find("Ads was requested after network connect"), std::string::npos);
  EXPECT_EQ(j.Count("ads", "showBanner"), 1u);
  EXPECT_EQ(j.Count("ads", "loadInterstitial"), 5u);
  EXPECT_EQ(j.Count("ads", "loadRewardedAd"), 5u);
  for (auto& failed : j.Args("ads", "onInterstitialLoadFailed")) EXPECT_EQ(failed["code"], -1009);
}

// Level 42 has no file, so it is won at once; the win popup's Next button is clicked at frame
// 400, after the first probe has answered (its button sits 75 px below the screen's centre).
TEST_F(ServicesRunTest, AWonLevelReportsItsStartAndCompletionAndNextOffersAnInterstitial) {
  std::string replay = "kelmont-pointer 1\n";
  for (int frame = 1; frame <= 420; ++frame)
    replay += std::to_string(frame) + " " + (frame == 400 ? "DH 640 285" : frame == 401 ? "U 640 285" : "- 0 0") + "\n";
  replay += "end 420\n";
  std::ofstream(tmp / "click.pointer") << replay;
  auto [code, out] = Run("--level 42 --frames 420 --replay '" + (tmp / "click.pointer").string() + "'");
  ASSERT_EQ(code, 0) << out;
  const Journal j = Read();
  auto progression = j.Args("gameEvents", "progressionEvent");
  ASSERT_GE(progression.size(), 2u);
  EXPECT_EQ(progression[0], (nlohmann::json{{"status", 1}, {"progression", "level_42"}}));
  EXPECT_EQ(progression[1], (nlohmann::json{{"status", 2}, {"progression", "level_42"}}));
  const long completed = j.Find("appMetrics", "reportEvent", 0, [](auto& a) { return a["name"] == "level_42_completed"; });
  EXPECT_GT(completed, j.Find("appMetrics", "reportEvent", 0, [](auto& a) { return a["name"] == "level_42_started"; }));
  // The click: the interstitial shown and reported with the button's placement, then the
  // next level started.
  const long shown = j.Find("ads", "showInterstitial");
  ASSERT_GT(shown, completed) << out;
  EXPECT_GE(j.Find("gameEvents", "adEvent", shown, [](auto& a) { return a["action"] == 2 && a["adType"] == 4 && a["placement"] == "NextLevel"; }),
            shown);
  ASSERT_EQ(progression.size(), 3u);
  EXPECT_EQ(progression[2]["status"], 1);
  EXPECT_NE(progression[2]["progression"], "level_42");
}

// In process: the shipped boot and main scenes, the lose popup opened as a death opens it.
TEST(ServicesInProcess, ALostLevelReportsItsFailureAndRetryOffersARewardedVideo) {
  test::GameWorld game;
  World& world = game.world;
  app::Options options;
  options.contentDir = KELMONT_CONTENT_DIR;
  test::TempDir data("lose");
  options.dataDir = data.Path();
  options.journalFile = data / "journal.jsonl";
  ASSERT_TRUE(app::ConfigureWorld(world, options));
  world.Prefs().SetInt("levelNumber", 3);
  ASSERT_TRUE(world.LoadSceneNow(0, SceneLoadMode::Single));
  test::StepSeconds(world, 1);
  auto* scene = world.FindComponent<Kelmont::MainScene>();
  ASSERT_TRUE(scene);
  scene->OpenLosePopup();
  Kelmont::LosePopup* popup = nullptr;
  for (int i = 0; i < 600 && !popup; ++i) {
    world.StepFrame(test::kFrame);
    popup = world.FindComponent<Kelmont::LosePopup>();
  }
  ASSERT_TRUE(popup);
  test::StepFrames(world, 2);
  popup->GetEntity().GetComponentInChildren<Button>()->Click();
  test::StepFrames(world, 2);
  const Journal j(data / "journal.jsonl");
  auto progression = j.Args("gameEvents", "progressionEvent");
  ASSERT_GE(progression.size(), 2u);
  EXPECT_EQ(progression[0], (nlohmann::json{{"status", 1}, {"progression", "level_3"}}));
  EXPECT_EQ(progression[1], (nlohmann::json{{"status", 3}, {"progression", "level_3"}}));
  EXPECT_GE(j.Find("appMetrics", "reportEvent", 0, [](auto& a) { return a["name"] == "level_3_failed"; }), 0);
  // Offline still (no probe has answered): the rewarded video is reported as a failed show.
  EXPECT_GE(j.Find("gameEvents", "adEvent", 0, [](auto& a) { return a["action"] == 3 && a["adType"] == 2 && a["placement"] == "Retry"; }), 0);
}

}  // namespace
