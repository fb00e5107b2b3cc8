#pragma once
// What a run leaves for tests and bug reports: every active entity that carries a Target,
// with where it stands, its health, what it goes for, whether it walks and which state its
// animator plays, as one JSON array.
#include <filesystem>

#include <nlohmann/json.hpp>

namespace platform {
class World;
}

namespace Kelmont {

nlohmann::json DumpState(platform::World& world);
/// Writes DumpState to `file`; false (with an error line) when it cannot be written.
bool WriteStateDump(platform::World& world, const std::filesystem::path& file);

}  // namespace Kelmont
