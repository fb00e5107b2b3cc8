#pragma once
// What the fuzz targets share: a quiet log, the shipped content, a private copy of it in which
// one file is replaced by the input, and a world booted from such a copy.
//
// Each target is a libFuzzer entry point (LLVMFuzzerTestOneInput). A target that finds a
// broken invariant aborts with a message, so libFuzzer keeps the input as a crash.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>

#include "app/Application.h"
#include "game/GameRegistration.h"
#include "monetization/MonetizationRegistration.h"
#include "platform/PlatformRegistration.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"

namespace fuzz {

inline std::string_view Text(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

/// Error lines are the expected answer to most inputs; printing them would cost more than
/// the read.
inline void Quiet() { platform::Log::SetLevel(platform::LogLevel::Off); }

/// Stops the run with a message: libFuzzer keeps the input.
[[noreturn]] inline void Broken(std::string_view what) {
  std::fprintf(stderr, "invariant broken: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

inline std::filesystem::path ShippedContent() { return KELMONT_CONTENT_DIR; }

inline void WriteFile(const std::filesystem::path& file, std::string_view text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

/// A directory of this process's own, removed when the process ends normally.
class ScratchDir {
 public:
  ScratchDir() {
    const char* base = std::getenv("TMPDIR");
    path_ = std::filesystem::path(base && *base ? base : "/tmp") /
            ("kelmont-fuzz-" + std::to_string(::getpid()));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

/// The shipped content copied once per process, in which `file` (if any) is the input, with
/// an empty data directory for each run.
class ContentCopy {
 public:
  explicit ContentCopy(std::filesystem::path file = {}) : file_(std::move(file)) {
    root_ = scratch_.Path() / "content";
    std::filesystem::copy(ShippedContent(), root_, std::filesystem::copy_options::recursive);
  }
  const std::filesystem::path& Root() const { return root_; }
  const std::filesystem::path& DataDir() const { return data_; }
  void Use(std::string_view input) {
    if (!file_.empty()) WriteFile(root_ / file_, input);
    std::error_code ec;
    std::filesystem::remove_all(data_ = scratch_.Path() / "data", ec);
  }

 private:
  ScratchDir scratch_;
  std::filesystem::path file_, root_, data_;
};

/// Static state as a fresh process has it, before and after each world.
struct FreshStatics {
  FreshStatics() { Reset(); }
  ~FreshStatics() { Reset(); }
  static void Reset() {
    Kelmont::ResetGameStatics();
    Monetization::ResetMonetizationStatics();
    Kelmont::ConfigureGameLayers();
  }
};

/// The game as `kelmont --headless` starts it, from `content`: configured, `configured` run,
/// the boot scene loaded. False when the configuration or the boot scene was refused.
inline bool Boot(platform::World& world, const std::filesystem::path& content, const std::filesystem::path& data,
                 app::Options options = {}, const std::function<void(platform::World&)>& configured = {}) {
  options.headless = true;
  options.contentDir = content;
  options.dataDir = data;
  options.logLevel = platform::LogLevel::Off;
  if (!app::ConfigureWorld(world, options)) return false;
  if (configured) configured(world);
  return world.LoadSceneNow(0, platform::SceneLoadMode::Single);
}

}  // namespace fuzz
