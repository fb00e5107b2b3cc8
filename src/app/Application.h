#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/core/Log.h"
#include "platform/core/World.h"

namespace app {

struct Options {
  bool headless = false;
  std::optional<int64_t> frames;
  std::optional<double> seconds;  // of (simulated) real time
  uint64_t seed = 1;
  std::filesystem::path dataDir;
  std::filesystem::path contentDir;
  platform::LogLevel logLevel = platform::LogLevel::Info;
  std::optional<int> level;       // stored as the level number before the main scene loads
  bool untilWinOrLose = false;
  std::filesystem::path screenshot;  // windowed: PNG of the last frame drawn
  bool debugOverlay = false;         // windowed: the debug overlay starts shown
  std::filesystem::path recordFile;  // pointer input of the run is written here
  std::filesystem::path replayFile;  // pointer input is played back from here
  bool autoplay = false;             // the autopilot plays through the pointer
  std::filesystem::path dumpState;   // the units' state at the end of the run is written here
  std::filesystem::path memoryLog;   // headless: resident memory once a simulated minute
  /// Headless: the app is paused right after its launch and resumed once this many seconds
  /// of (simulated) real time have passed, as if it had gone to the background and come back.
  std::optional<double> resumeAfter;
  std::filesystem::path journalFile;   // the outside services' journal is written here
  std::filesystem::path servicesFile;  // how the service stand-ins behave
  bool offline = false;                // the connectivity probe fails without a request
  bool developmentBuild = false;
  std::optional<std::chrono::system_clock::time_point> now;  // the wall clock's start
};

/// The default data directory: $XDG_DATA_HOME/kelmont, else ~/.local/share/kelmont.
std::filesystem::path DefaultDataDir();

/// The default content root: the installed one beside the executable
/// (bin/../share/kelmont/content) when there is one, else the source tree's.
std::filesystem::path DefaultContentDir();

/// Makes a world ready to boot: content root, preferences file, build list, component
/// registry and layers. False (after an error line) when the content cannot be used.
bool ConfigureWorld(platform::World& world, const Options& options);

/// Gives the world its outside services, as local stand-ins, with their settings, wall clock
/// and journal. A services file or journal that cannot be used: an error line, and the game
/// goes on with the defaults or without a journal file.
void ConfigureServices(platform::World& world, const Options& options);

/// Parses the command line and runs the game; the process exit code.
int Main(int argc, char** argv);

}  // namespace app
