// The layering of src/, read from the includes themselves: every include that crosses from one
// module to another must be an edge of the table below. A module is a folder of
// src/platform (the files at its top are "platform", the one place that knows every module),
// or game, monetization, app.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Who may include whom. Inside the platform, lower modules never reach up: the core knows no
// content, storage or services; content knows none of the modules whose components it reads.
const std::map<std::string, std::set<std::string>> kAllowed = {
    {"platform/math", {}},
    {"platform/time", {}},
    {"platform/routines", {"platform/core", "platform/time"}},
    {"platform/core", {"platform/math", "platform/routines", "platform/time"}},
    {"platform/content", {"platform/core", "platform/math"}},
    {"platform/storage", {"platform/core", "platform/content"}},
    {"platform/physics", {"platform/core", "platform/math"}},
    {"platform/navigation", {"platform/core", "platform/math", "platform/physics"}},
    {"platform/input", {"platform/core", "platform/math", "platform/time"}},
    {"platform/ui", {"platform/core", "platform/math", "platform/input"}},
    {"platform/visuals", {"platform/core", "platform/math"}},
    {"platform/effects", {"platform/core", "platform/math", "platform/time", "platform/visuals"}},
    {"platform/animation", {"platform/core", "platform/math", "platform/time", "platform/content", "platform/routines"}},
    {"platform/audio", {"platform/core", "platform/storage", "platform/time"}},
    {"platform/services", {"platform/core", "platform/content", "platform/storage", "platform/time", "platform/routines"}},
    {"platform/render", {"platform/core", "platform/math", "platform/time", "platform/ui", "platform/visuals",
                         "platform/effects"}},
    {"platform", {"platform/core", "platform/math", "platform/content", "platform/physics", "platform/navigation",
                  "platform/ui", "platform/visuals", "platform/effects", "platform/animation", "platform/audio"}},
};

// The game and the monetization layer use any platform module but the renderer; the app
// puts everything together.
std::set<std::string> Allowed(const std::string& module) {
  if (auto it = kAllowed.find(module); it != kAllowed.end()) return it->second;
  std::set<std::string> all;
  for (auto& [m, _] : kAllowed)
    if (m.starts_with("platform/") && m != "platform/render") all.insert(m);
  if (module == "game" || module == "monetization") return all;
  if (module == "app") {
    all.insert({"platform", "platform/render", "game", "monetization"});
    return all;
  }
  return {};
}

bool Known(const std::string& module) {
  return kAllowed.count(module) || module == "game" || module == "monetization" || module == "app";
}

/// The module of a path below src/ ("platform/core/World.h" -> "platform/core").
std::string ModuleOf(const fs::path& relative) {
  auto it = relative.begin();
  std::string top = it->string();
  if (top != "platform") return top;
  ++it;
  auto next = std::next(it);
  return next == relative.end() ? "platform" : "platform/" + it->string();
}

const fs::path kSource = fs::path(KELMONT_TEST_FIXTURES).parent_path().parent_path() / "src";

TEST(Layering, EveryIncludeFollowsTheTable) {
  const std::regex include(R"(^\s*#\s*include\s+"([^"]+)\")");
  std::vector<std::string> wrong;
  size_t files = 0;
  for (auto& entry : fs::recursive_directory_iterator(kSource)) {
    if (!entry.is_regular_file()) continue;
    const fs::path relative = fs::relative(entry.path(), kSource);
    const std::string from = ModuleOf(relative);
    ++files;
    if (!Known(from)) {
      wrong.push_back(relative.string() + ": module \"" + from + "\" is not in the table");
      continue;
    }
    const std::set<std::string> allowed = Allowed(from);
    std::ifstream in(entry.path());
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      std::smatch m;
      if (!std::regex_search(line, m, include)) continue;
      const std::string to = ModuleOf(fs::path(m[1].str()));
      if (to != from && !allowed.count(to))
        wrong.push_back(relative.string() + ":" + std::to_string(number) + ": " + from + " includes " + to + " (" +
                        m[1].str() + ")");
    }
  }
  EXPECT_GT(files, 100u) << "the sources were not found under " << kSource;
  for (const std::string& w : wrong) ADD_FAILURE() << w;
}

TEST(Layering, TheTableCatchesAnEdgeUpward) {
  // The rule itself: the core reaching into content or the platform into the game is refused.
  EXPECT_FALSE(Allowed("platform/core").count("platform/content"));
  EXPECT_FALSE(Allowed("platform/physics").count("game"));
  EXPECT_EQ(ModuleOf("platform/core/World.h"), "platform/core");
  EXPECT_EQ(ModuleOf("platform/PlatformRegistration.h"), "platform");
  EXPECT_EQ(ModuleOf("game/flow/LevelManager.h"), "game");
}

}  // namespace
