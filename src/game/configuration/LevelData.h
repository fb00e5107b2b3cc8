#pragma once
// One level as its file describes it: the environment scene and the waves of spawn entries.
// The level manager owns these (and names them as its own nested types); the run state
// (start and completion times, spawned flags) lives here too, so a fresh read starts clean.
#include <string>
#include <string_view>

#include "game/configuration/ReadList.h"

namespace Kelmont {

class LevelData {
 public:
  static constexpr std::string_view FILE_NAME = "level_";

  class Wave {
   public:
    class Unit {
     public:
      const std::string& SourceID() const { return Configuration::TextOf(sourceID); }
      int SpotIndex() const { return spotIndex; }
      /// Never less than 1: an entry always spawns something.
      int Amount() const { return amount >= 2 ? amount : 1; }
      float DelayFromWaveStart() const { return delayFromWaveStart; }
      bool AlreadySpawned() const { return alreadySpawned; }
      void SetAlreadySpawned(bool value) { alreadySpawned = value; }

      template <class V> void Describe(V& v) {
        v("sourceID", sourceID);
        v("spotIndex", spotIndex);
        v("amount", amount);
        v("delayFromWaveStart", delayFromWaveStart);
      }

     private:
      Configuration::ReadText sourceID;
      int spotIndex = 0;
      int amount = 0;
      float delayFromWaveStart = 0;
      bool alreadySpawned = false;
    };

    auto Units() const { return Configuration::Entries(units); }
    auto Units() { return Configuration::Entries(units); }
    float DelayBeforeNextWave() const { return delayBeforeNextWave; }
    float StartTime() const { return startTime; }
    void SetStartTime(float time) { startTime = time; }
    float CompletionTime() const { return completionTime; }
    void SetCompletionTime(float time) { completionTime = time; }

    template <class V> void Describe(V& v) {
      v("units", units);
      v("delayBeforeNextWave", delayBeforeNextWave);
    }
    /// Drops entries without a source id.
    void AfterRead();

   private:
    friend class LevelData;
    Configuration::ReadList<Unit> units = std::vector<std::optional<Unit>>{};
    float delayBeforeNextWave = 0;
    float startTime = 0;
    float completionTime = 0;
  };

  const std::string& LevelEnvSceneName() const { return Configuration::TextOf(levelEnvSceneName); }
  auto Waves() const { return Configuration::Entries(waves); }
  auto Waves() { return Configuration::Entries(waves); }

  template <class V> void Describe(V& v) {
    v("levelEnvSceneName", levelEnvSceneName);
    v("waves", waves);
  }
  /// Drops waves left without entries.
  void AfterRead();

 private:
  Configuration::ReadText levelEnvSceneName;
  Configuration::ReadList<Wave> waves = std::vector<std::optional<Wave>>{};
};

}  // namespace Kelmont
