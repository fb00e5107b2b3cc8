/*
 * Follows the service switches from the command line into a world's services, first in process and
 * then through the built program. The first test parses arguments, configures a world from the
 * options and reads the settings back. The second runs the binary with a broken services file and
 * an impossible journal path, and judges it by exit code and printed lines.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "ServiceWorld.h"
#include "app/CommandLine.h"
#include "platform/services/AdMediation.h"
#include "platform/services/HttpWebRequests.h"
#include "platform/services/LocalAdMediation.h"
#include "platform/services/WallClock.h"
#include "support/RunBinary.h"
#include "support/TempDir.h"

namespace {
using namespace platform;

// Puts the program name in front, as main would receive it. The tests take a result of -1 to mean
// that the line was accepted.
int Parse(std::vector<std::string> args, app::Options& options) {
  args.insert(args.begin(), "kelmont");
  std::vector<char*> argv;
  // The pointers are taken only after the insert above, which may move the strings. They stay
  // valid just for this call, because args is a local copy.
  for (auto& a : args) argv.push_back(a.data());
  return app::ParseCommandLine(static_cast<int>(argv.size()), argv.data(), options);
}

TEST(ServicesCommandLine, TheSwitchesReachTheWorldsServices) {
  test::TempDir dir;
  std::ofstream(dir.Path() / "services.json") << R"({"ads": {"initializeDelay": 0.25}})";
  app::Options options;
  ASSERT_EQ(Parse({"--journal", (dir.Path() / "j.jsonl").string(), "--services", (dir.Path() / "services.json").string(),
                   "--offline", "--dev", "--now", "2024-05-06T07:08:09"},
                  options),
            -1);
  World world;
  app::ConfigureServices(world, options);
  const auto& settings = world.Service<ServiceSettings>();
  EXPECT_TRUE(settings.offline);
  EXPECT_TRUE(settings.developmentBuild);
  EXPECT_EQ(settings.Behaviour().ads.initializeDelay, 0.25);
  // No frame has been stepped, so the clock still reads exactly the start given by --now.
  EXPECT_EQ(WallClock::FormatIso(world.Service<WallClock>().Now()), "2024-05-06T07:08:09");
  EXPECT_TRUE(world.Service<ServiceJournal>().IsOpen());
  // The interfaces reach the stand-ins the app made.
  EXPECT_EQ(&AdMediation::Of(world), static_cast<AdMediation*>(world.FindService<LocalAdMediation>()));
  EXPECT_EQ(&WebRequests::Of(world), static_cast<WebRequests*>(world.FindService<HttpWebRequests>()));

  app::Options plain;
  ASSERT_EQ(Parse({}, plain), -1);
  EXPECT_FALSE(plain.offline || plain.developmentBuild || plain.now);
  // The same moment with a space in place of the T is refused.
  EXPECT_NE(Parse({"--now", "2024-05-06 07:08:09"}, plain), -1);
}

TEST(ServicesCommandLine, ABadServicesFileOrJournalIsOneErrorLineEachAndTheGameGoesOn) {
  test::TempDir dir;
  // The stray brace sits on the file's first line, hence the "services.json:1:" looked for below.
  std::ofstream(dir.Path() / "services.json") << "{\"ads\": [}";
  auto run = test::RunKelmont("--headless --frames 20 --data-dir '" + (dir.Path() / "data").string() + "' --services '" +
                              (dir.Path() / "services.json").string() + "' --journal '" +
                              (dir.Path() / "no" / "such" / "j.jsonl").string() + "'");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  auto count = [&](std::string_view what) {
    size_t n = 0;
    // Each search resumes one character past the last hit, so every occurrence in the output is
    // counted.
    for (size_t at = run.output.find(what); at != std::string::npos; at = run.output.find(what, at + 1)) ++n;
    return n;
  };
  // Two errors in total, with one naming each file below, leaves no room for a follow-up error
  // from either failure.
  EXPECT_EQ(count("[error]"), 2u) << run.output;
  EXPECT_EQ(count("services.json:1:"), 1u) << run.output;
  EXPECT_EQ(count("j.jsonl"), 1u) << run.output;
  EXPECT_EQ(count("level=1"), 1u) << run.output;  // the summary line: the run went on
}

}  // namespace
