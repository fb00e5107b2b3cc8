#include "platform/services/ServiceSettings.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/content/JsonRead.h"
#include "platform/content/ResourceLoader.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"

namespace platform {

namespace {
constexpr const char* kAccountsResource = "Quillon/Accounts";
}

const std::string& AccountSettings::TokenOf(std::string_view key) const {
  // Static, because the function returns a reference that must outlive the call. With duplicate
  // keys the first entry wins.
  static const std::string none;
  for (const auto& t : attributionTokens)
    if (t.key == key) return t.token;
  return none;
}

ServiceSettings::ServiceSettings(World& world) : world_(world) {
  if (world_.FindService<ResourceLoader>()) LoadAccounts();
}

bool ServiceSettings::LoadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    Log::Error("Cannot read the services file {}: {}", file.string(), std::strerror(errno));
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  auto read = ReadJsonText<ServiceBehaviour>(text.str(), file.string());
  if (!read) return false;
  // The web timeout becomes whole seconds for the connection; a day is far beyond any use,
  // and a larger number would not fit.
  constexpr double kLongestTimeout = 86400;
  // Written as a negated "at most" so that a NaN would be refused too; 86400 passes, 86401 does
  // not.
  if (!(read->web.timeoutSeconds <= kLongestTimeout)) {
    Log::Error("{}: /web/timeoutSeconds: value {} out of range (at most {} seconds)", file.string(),
               read->web.timeoutSeconds, kLongestTimeout);
    return false;
  }
  behaviour_ = std::move(*read);
  return true;
}

bool ServiceSettings::LoadAccounts() {
  auto* loader = world_.FindService<ResourceLoader>();
  if (!loader) return false;
  auto text = loader->LoadText(kAccountsResource);
  if (!text) return false;
  // The path only names the source in messages; without one the resource name serves.
  auto file = loader->Resolve(kAccountsResource, ".json");
  auto read = ReadJsonText<AccountSettings>(*text, file ? file->string() : kAccountsResource);
  if (!read) return false;
  accounts_ = std::move(*read);
  return true;
}

}  // namespace platform
