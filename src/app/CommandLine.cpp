/*
 * Declares the command line's options, parses them into an Options and then checks the
 * combinations and values the parser cannot judge alone. Most options are bound straight to their
 * field in Options; the rest go through local variables that are tested or converted after the
 * parse. Main calls this before it sets the log level or builds a world, and it ends the process
 * with any result of zero or more.
 */
#include "app/CommandLine.h"

#include <CLI/CLI.hpp>

#include "platform/services/WallClock.h"

namespace app {

int ParseCommandLine(int argc, char** argv, Options& options) {
  CLI::App cli{"Kelmont: defend the shelter against waves of zombies."};
  // The defaults go in before the parse, so an option that is given overwrites them. The directory
  // check on --content looks only at a path given on the command line, not at this default.
  options.dataDir = DefaultDataDir();
  options.contentDir = DefaultContentDir();
  std::string logLevel = "info";
  // Zero stands for "not given" here and in `seconds`: the PositiveNumber checks refuse a typed 0,
  // so a value above 0 after the parse must have come from the user.
  int64_t frames = 0;
  double seconds = 0;
  cli.add_flag("--headless", options.headless, "No window: simulated clock, 1/60 s of real time per frame");
  cli.add_option("--frames", frames, "Stop after this many frames")->check(CLI::PositiveNumber);
  cli.add_option("--seconds", seconds, "Stop after this many seconds of (simulated) real time")->check(CLI::PositiveNumber);
  cli.add_option("--seed", options.seed, "Seed of the game's random source");
  cli.add_option("--data-dir", options.dataDir, "Where the preferences file lives");
  cli.add_option("--content", options.contentDir, "The content root")->check(CLI::ExistingDirectory);
  cli.add_option("--log-level", logLevel, "debug, info, warning, error or off");
  cli.add_option("--level", options.level, "Play this level (stored as the level number before the main scene loads)")
      ->check(CLI::PositiveNumber);
  cli.add_flag("--until-win-or-lose", options.untilWinOrLose, "Stop when the win or the lose popup opens");
  cli.add_option("--screenshot", options.screenshot, "Windowed: write the last frame drawn to this PNG file");
  cli.add_flag("--debug-overlay", options.debugOverlay, "Windowed: start with the debug overlay shown (F3 toggles it)");
  cli.add_option("--record", options.recordFile, "Write the run's pointer input to this file");
  cli.add_option("--memory-log", options.memoryLog,
                 "Headless: write the resident memory once a simulated minute (minute, resident KiB, level, heap in use KiB) to this file");
  cli.add_option("--dump-state", options.dumpState, "At the end of the run, write every unit's state to this JSON file");
  cli.add_option("--replay", options.replayFile, "Play pointer input back from a recorded file")->check(CLI::ExistingFile);
  cli.add_flag("--autoplay", options.autoplay,
               "Play by itself: steer the joystick near the shelter and after the enemies, and press the win "
               "or lose popup's button a second after it opens, level after level");
  // Zero seconds is a valid request, so "not given" has to be a negative number, which the
  // option's own check refuses from the user.
  double resumeAfter = -1;
  cli.add_option("--resume-after", resumeAfter,
                 "Headless: pause the app right after its launch and resume it after this many seconds of "
                 "(simulated) real time, as a trip to the background and back")
      ->check(CLI::NonNegativeNumber);
  std::string now;
  cli.add_option("--journal", options.journalFile, "Write every call into and notification out of the outside services here");
  cli.add_option("--services", options.servicesFile, "JSON file: how the outside services' stand-ins behave");
  cli.add_flag("--offline", options.offline, "No network: the connectivity probe fails without a request");
  cli.add_flag("--dev", options.developmentBuild, "Run as a development build");
  cli.add_option("--now", now, "Start the wall clock at this local time, YYYY-MM-DDTHH:MM:SS");
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // CLI11 reports --help through the same exception as a mistake; exit() prints the fitting text
    // and returns 0 for help and non-zero for an error.
    return cli.exit(e);
  }
  // Main would set both devices on the same PointerInput, so the pair is refused before any world
  // exists.
  if (options.autoplay && !options.replayFile.empty()) {
    platform::Log::Error("--autoplay and --replay both drive the pointer: give one of them");
    return 2;
  }
  if (frames > 0) options.frames = frames;
  if (seconds > 0) options.seconds = seconds;
  if (resumeAfter >= 0) {
    if (!options.headless) {
      platform::Log::Error("--resume-after is for headless runs: a window has its own focus");
      return 2;
    }
    options.resumeAfter = resumeAfter;
  }
  // The text is turned into a time point only here; an unreadable one ends with code 2 rather than
  // starting the run at the present time.
  if (!now.empty()) {
    options.now = platform::WallClock::ParseIso(now);
    if (!options.now) {
      platform::Log::Error("--now \"{}\": expected a local time YYYY-MM-DDTHH:MM:SS", now);
      return 2;
    }
  }
  // `logLevel` starts as "info", so this also succeeds when the option is absent.
  if (!platform::Log::ParseLevel(logLevel, options.logLevel)) {
    platform::Log::Error("Unknown log level \"{}\"", logLevel);
    return 2;
  }
  return -1;
}

}  // namespace app
