#include "platform/storage/Preferences.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <utility>

#include "platform/content/JsonRead.h"
#include "platform/core/BindableEvent.h"
#include "platform/core/Log.h"

namespace platform {

namespace {
bool FitsInt(const nlohmann::json& v) {
  return v.is_number_unsigned() ? std::in_range<int>(v.get<uint64_t>()) : std::in_range<int>(v.get<int64_t>());
}
bool FitsFloat(const nlohmann::json& v) {
  double d = v.get<double>();
  return std::isfinite(d) && std::fabs(d) <= std::numeric_limits<float>::max();
}
}  // namespace

Preferences::Preferences(std::filesystem::path file) : file_(std::move(file)) { Load(); }

Preferences::Preferences(World& world, std::filesystem::path file) : world_(&world), file_(std::move(file)) {
  if (!file_.empty()) Load();
  // After the handlers of each moment, so what they changed is written with it. A scene load
  // is a step worth keeping, and a moment when a hitch goes unnoticed.
  hooks_[0] = world.AddHook(LoopHook::FrameEnd, [this] { SaveIfDue(world_->GetTime().realtime); });
  hooks_[1] = world.AddHook(LoopHook::AfterSceneChange, [this] { SaveIfChanged(); });
  hooks_[2] = world.AddHook(LoopHook::AfterApplicationPause, [this] { SaveIfChanged(); });
  hooks_[3] = world.AddHook(LoopHook::AfterApplicationQuit, [this] { Save(); });
  // Content's bound calls read their stored arguments from the world's store.
  auto& reader = world.Service<SettingReader>();
  reader.read = [this](const std::string& key) { return GetText(key); };
  reader.owner = this;
}

Preferences::~Preferences() {
  if (!world_) return;
  for (HookHandle h : hooks_) world_->RemoveHook(h);
  if (SettingReader* reader = world_->FindService<SettingReader>(); reader && reader->owner == this) *reader = {};
}

std::optional<std::string> Preferences::GetText(const std::string& key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return std::visit(
      [](const auto& v) -> std::string {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, std::string>) return v;
        else return fmt::format("{}", v);
      },
      it->second);
}

int Preferences::GetInt(const std::string& key, int fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  if (auto* v = std::get_if<int>(&it->second)) return *v;
  return fallback;
}

float Preferences::GetFloat(const std::string& key, float fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  if (auto* v = std::get_if<float>(&it->second)) return *v;
  return fallback;
}

std::string Preferences::GetString(const std::string& key, const std::string& fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  if (auto* v = std::get_if<std::string>(&it->second)) return *v;
  return fallback;
}

void Preferences::SetFloat(const std::string& key, float value) {
  // JSON has no infinity or NaN: written, it would make the whole file unreadable next start.
  if (!std::isfinite(value)) {
    Log::Error("preferences: \"{}\" refused a value that is not finite; it keeps its old one", key);
    return;
  }
  Set(key, value);
}

void Preferences::Load() {
  std::error_code ec;
  if (!std::filesystem::exists(file_, ec)) return;
  std::string problem;
  std::ifstream in(file_, std::ios::binary);
  std::stringstream buffer;
  if (in) buffer << in.rdbuf();
  if (!in) problem = "cannot be read";

  std::map<std::string, Value> read;
  if (problem.empty()) {
    auto doc = ParseJson(buffer.str(), file_.string(), &problem);
    if (doc && !doc->is_object()) problem = "the top level is not an object";
    if (doc && problem.empty()) {
      for (auto& [key, entry] : doc->items()) {
        if (!entry.is_object() || entry.size() != 1) { problem = "entry \"" + key + "\" is not {type: value}"; break; }
        auto first = entry.begin();
        const std::string& type = first.key();
        const auto& value = first.value();
        // A value no save of ours could have written (an int beyond 32 bits, a float beyond
        // float's range) means the file is not what we wrote: none of it is trusted.
        if (type == "int" && value.is_number_integer() && FitsInt(value)) read[key] = value.get<int>();
        else if (type == "float" && value.is_number() && FitsFloat(value)) read[key] = value.get<float>();
        else if (type == "string" && value.is_string()) read[key] = value.get<std::string>();
        else { problem = "entry \"" + key + "\" has a bad type or value"; break; }
      }
    }
  }
  if (problem.empty()) {
    values_ = std::move(read);
    return;
  }
  // Keep the bad file for inspection; the next save writes a fresh one beside it. Two set
  // aside within one second get a counter, so neither overwrites the other.
  auto stamp = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  std::filesystem::path aside = file_;
  aside += ".corrupt-" + std::to_string(stamp);
  for (int n = 2; std::filesystem::exists(aside, ec) || std::filesystem::is_symlink(aside, ec); ++n) {
    aside = file_;
    aside += ".corrupt-" + std::to_string(stamp) + "-" + std::to_string(n);
  }
  std::filesystem::rename(file_, aside, ec);
  Log::Error("{}: preferences file is unreadable ({}); kept aside as {}; starting empty", file_.string(), problem,
             ec ? std::string("(could not move it)") : aside.string());
}

bool Preferences::SaveIfDue(double now) {
  // The tolerance keeps a clock summed from 1/60 s frames from losing a frame to rounding.
  if (!dirty_ || (lastDueWrite_ && now - *lastDueWrite_ < kSaveInterval - 1e-9)) return false;
  // Counted from the attempt, so a disk that refuses is retried once per interval, not per frame.
  lastDueWrite_ = now;
  return Save();
}

bool Preferences::Save() {
  if (file_.empty()) {
    dirty_ = false;
    return true;
  }
  nlohmann::json doc = nlohmann::json::object();
  for (auto& [key, value] : values_) {
    if (auto* i = std::get_if<int>(&value)) doc[key] = {{"int", *i}};
    else if (auto* f = std::get_if<float>(&value)) doc[key] = {{"float", *f}};
    else doc[key] = {{"string", std::get<std::string>(value)}};
  }
  // A string that is not UTF-8 would make the library throw; it is kept with U+FFFD instead.
  std::string text = doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  std::error_code ec;
  if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);
  std::filesystem::path temp = file_;
  temp += ".tmp";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  bool ok = fd >= 0;
  if (ok) {
    const char* p = text.data();
    size_t left = text.size();
    while (ok && left > 0) {
      ssize_t n = ::write(fd, p, left);
      if (n <= 0) ok = false;
      else { p += n; left -= static_cast<size_t>(n); }
    }
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
  }
  if (ok) ok = std::rename(temp.c_str(), file_.c_str()) == 0;
  if (!ok) {
    Log::Error("{}: preferences could not be saved", file_.string());
    std::filesystem::remove(temp, ec);
  }
  if (ok) dirty_ = false;
  return ok;
}

}  // namespace platform
