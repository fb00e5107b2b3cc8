// The preferences file (prefs.json in the data directory). A file that loads is saved again
// and must load to a store that saves the very same text; one that does not load is set
// aside, never left in place.
#include <sstream>

#include "FuzzSupport.h"
#include "platform/storage/Preferences.h"

namespace {
std::string Slurp(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (fuzz::Quiet(), true);
  (void)quiet;
  static fuzz::ScratchDir dir;
  const std::filesystem::path file = dir.Path() / "prefs.json";
  std::filesystem::remove_all(dir.Path());
  fuzz::WriteFile(file, fuzz::Text(data, size));
  {
    platform::Preferences prefs(file);
    if (!std::filesystem::exists(file)) return 0;  // set aside: the store starts empty
    // A store that loaded has something to write: make it dirty and save.
    prefs.SetInt("fuzz.touched", 1);
    if (!prefs.Save()) fuzz::Broken("a loaded store cannot be saved");
  }
  const std::string first = Slurp(file);
  {
    platform::Preferences again(file);
    if (!std::filesystem::exists(file)) fuzz::Broken("a file the store wrote does not load: " + first);
    again.SetInt("fuzz.touched", 2);
    again.SetInt("fuzz.touched", 1);
    if (!again.Save()) fuzz::Broken("a reloaded store cannot be saved");
  }
  if (Slurp(file) != first) fuzz::Broken("saving a loaded file changed it");
  return 0;
}
