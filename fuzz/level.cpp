// Level files (Kelmont/Configuration/Levels/level_N.json) through the reader the level start
// uses, then every accessor the level manager reads.
#include <cmath>

#include "FuzzSupport.h"
#include "game/configuration/LevelData.h"
#include "platform/content/JsonRead.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (fuzz::Quiet(), true);
  (void)quiet;
  // Input the reader refuses ends the run without complaint; the checks below apply only to a
  // level it accepted. A level with no waves passes, since the loop has nothing to visit.
  auto level = platform::ReadJsonText<Kelmont::LevelData>(fuzz::Text(data, size), "level_fuzz.json");
  if (!level) return 0;
  for (const auto& wave : level->Waves()) {
    if (wave.Units().empty()) fuzz::Broken("a wave without entries survived the cleaning");
    if (!std::isfinite(wave.DelayBeforeNextWave())) fuzz::Broken("a delay that is not finite");
    for (const auto& unit : wave.Units()) {
      if (unit.SourceID().empty()) fuzz::Broken("an entry without a source id survived the cleaning");
      // Together with the empty wave check above, this means each wave that is read asks for at
      // least one unit.
      if (unit.Amount() < 1) fuzz::Broken("an entry spawns nothing");
      if (!std::isfinite(unit.DelayFromWaveStart())) fuzz::Broken("a delay that is not finite");
      (void)unit.SpotIndex();
    }
  }
  (void)level->LevelEnvSceneName().size();
  return 0;
}
