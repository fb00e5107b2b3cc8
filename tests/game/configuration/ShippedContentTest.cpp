/*
 * Checks the content files the game ships with, using the real readers, templates and animation
 * controllers. Level and attraction files are read twice, once cleaned and once as raw JSON, so
 * that anything the cleaning drops shows up as a difference in counts. Units are then spawned from
 * their templates, or a bare animator is put on a small rig, and the world is stepped in time to
 * see which states and clip events follow. A separate boot test follows the start-up scene into
 * the main one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "app/Application.h"
#include "game/ai/Health.h"
#include "game/ai/Mover.h"
#include "game/ai/TargetTracker.h"
#include "game/ai/animation/AnimatorHandler.h"
#include "game/ai/animation/StateMachineEventSender.h"
#include "game/player/PlayerMovementController.h"
#include "game/configuration/Constants.h"
#include "game/configuration/DataKeeper.h"
#include "platform/animation/Animator.h"
#include "platform/content/Instantiate.h"
#include "platform/content/JsonRead.h"
#include "platform/content/ResourceLoader.h"
#include "platform/core/Entity.h"
#include "platform/core/Log.h"
#include "platform/navigation/NavigationAgent.h"
#include "platform/physics/CharacterBody.h"
#include "support/Content.h"
#include "support/Frames.h"
#include "support/TempDir.h"

using Kelmont::Constants;
using Kelmont::Configuration::DataKeeper;
using platform::LogCapture;
using platform::LogLevel;

namespace {

class ShippedContent : public ::testing::Test {
 protected:
  ShippedContent() {
    // The loader has to be in the world before a test asks for a level or a template, so it is
    // registered in the constructor.
    game.world.EmplaceService<platform::ResourceLoader>(KELMONT_CONTENT_DIR);
    game.world.CreateScene("Main");
  }
  // Parses the file directly, without the cleaning the game's own types apply, to give the counts
  // that the cleaned data is compared with.
  static platform::Json Raw(const std::string& name) {
    std::ifstream in(std::string(KELMONT_CONTENT_DIR "/") + name);
    std::stringstream text;
    text << in.rdbuf();
    return platform::Json::parse(text.str());
  }
  test::GameWorld game;
};

}  // namespace

TEST_F(ShippedContent, EveryLevelReadsCleanlyAndNamesOnlyKnownSources) {
  // Kept apart from the allies because only these count towards a level's size and towards a wave
  // having something to fight.
  const std::set<std::string> enemies{"Zombie", "ZombieFast", "ZombieBoss"};
  const std::set<std::string> allies{"Soldier", "Bomber", "Medic", "Mechanic"};
  size_t previousSize = 0;
  for (int number = 1; number <= 10; ++number) {
    // Created anew for each level, so a logged line is blamed on the level that caused it.
    LogCapture log;
    auto level = DataKeeper::LoadLevelData(number);
    ASSERT_TRUE(level) << "level " << number;
    EXPECT_EQ(log.Lines().size(), 0u) << "level " << number;
    // Cleaning drops nothing from shipped files.
    auto raw = Raw("Kelmont/Configuration/Levels/level_" + std::to_string(number) + ".json");
    // An assertion, because the loop below indexes the cleaned waves with the raw count.
    ASSERT_EQ(level->Waves().size(), raw["waves"].size()) << "level " << number;
    EXPECT_FALSE(level->LevelEnvSceneName().empty());
    size_t size = 0;
    for (size_t w = 0; w < raw["waves"].size(); ++w) {
      const auto& wave = level->Waves()[w];
      EXPECT_EQ(wave.Units().size(), raw["waves"][w]["units"].size()) << "level " << number << " wave " << w;
      EXPECT_GE(wave.DelayBeforeNextWave(), 0);
      bool hasEnemy = false;
      for (const auto& unit : wave.Units()) {
        EXPECT_TRUE(enemies.count(unit.SourceID()) || allies.count(unit.SourceID())) << unit.SourceID();
        // The reader takes spot indices as written, so the range 0 to 3 is enforced for shipped
        // files only here.
        EXPECT_GE(unit.SpotIndex(), 0);
        EXPECT_LE(unit.SpotIndex(), 3);
        EXPECT_GE(unit.DelayFromWaveStart(), 0);
        hasEnemy = hasEnemy || enemies.count(unit.SourceID());
        // Size counts single enemies, not entries: an entry with amount 3 adds 3, and allies add
        // nothing.
        if (enemies.count(unit.SourceID())) size += unit.Amount();
      }
      EXPECT_TRUE(hasEnemy) << "level " << number << " wave " << w << " has nothing to fight";
    }
    // Growth must be strict. With the start value of 0, level 1 also needs at least one enemy.
    EXPECT_GT(size, previousSize) << "level " << number << " is no larger than the one before";
    previousSize = size;
  }
  // Level 10 is the last one, and asking for the next gives an empty result. When adding a level,
  // move this number and the loop's bound together.
  EXPECT_FALSE(DataKeeper::LoadLevelData(11));
}

TEST_F(ShippedContent, TheAttractionFileReadsWhole) {
  LogCapture log;
  // The table is asked for only after this component has been added, and the log is already being
  // captured at that point.
  game.world.CreateEntity("DataKeeper")->AddComponent<DataKeeper>();
  EXPECT_EQ(log.Lines().size(), 0u);
  const auto* table = DataKeeper::AttractionDependencies();
  ASSERT_NE(table, nullptr);

  auto raw = Raw("Kelmont/Configuration/attractions.json");
  // The loop below pairs cleaned and raw entries by index, which holds only while nothing has been
  // dropped.
  ASSERT_EQ(table->Attractions().size(), raw["attractions"].size()) << "cleaning dropped an attraction";
  std::set<int> seekers;
  for (size_t i = 0; i < raw["attractions"].size(); ++i) {
    const auto& a = table->Attractions()[i];
    // The second member of insert's result is false when the layer is already in the set, which
    // means a seeker has two entries.
    EXPECT_TRUE(seekers.insert(a.TargetLayer()).second) << a.TargetLayerName() << " is listed twice";
    EXPECT_EQ(a.Dependencies().size(), raw["attractions"][i]["dependencies"].size()) << a.TargetLayerName();
    // The bound of 57 used below is the diagonal of a 40 m square, 40 × 1.414 = 56.6, rounded up.
    for (const auto& d : a.Dependencies()) {
      EXPECT_NE(d.TargetLayer(), a.TargetLayer()) << a.TargetLayerName() << " would seek its own kind";
      // The field is about 40 m across: no radius needs to reach beyond its diagonal.
      EXPECT_LE(d.Parameters()->MaxDetectionRange(), 57.f);
    }
  }
  for (auto layer : {Constants::Layers::zombie, Constants::Layers::zombieBoss, Constants::Layers::player,
                     Constants::Layers::soldier, Constants::Layers::bomber, Constants::Layers::medic,
                     Constants::Layers::mechanic})
    EXPECT_TRUE(seekers.count(layer.number)) << layer.name << " has no attraction entry";

  // Looks up the seeker's entry and tests the target's bit in its mask. For zombie, layer 18, that
  // is 1u << 18 = 262144. A seeker without an entry counts as seeking nothing, so the negative
  // checks at the end rely on the loop above having found an entry for each helper.
  auto seeks = [&](const Constants::Layer& seeker, const Constants::Layer& target) {
    for (const auto& a : table->Attractions())
      if (a.TargetLayer() == seeker.number) return (a.TargetMask() & (1u << target.number)) != 0;
    return false;
  };
  using Ls = Constants::Layers;
  for (auto enemy : {Ls::zombie, Ls::zombieBoss})
    for (auto target : {Ls::shelter, Ls::player, Ls::soldier, Ls::bomber, Ls::medic, Ls::mechanic})
      EXPECT_TRUE(seeks(enemy, target)) << enemy.name << " -> " << target.name;
  for (auto fighter : {Ls::soldier, Ls::bomber, Ls::player})
    for (auto enemy : {Ls::zombie, Ls::zombieBoss}) EXPECT_TRUE(seeks(fighter, enemy)) << fighter.name << " -> " << enemy.name;
  // Healers look for the player and the fighters. Medic and mechanic are not checked as targets of
  // one another.
  for (auto ally : {Ls::player, Ls::soldier, Ls::bomber}) {
    EXPECT_TRUE(seeks(Ls::medic, ally)) << "medic -> " << ally.name;
    EXPECT_TRUE(seeks(Ls::mechanic, ally)) << "mechanic -> " << ally.name;
  }
  // The reverse matters as much: a helper whose mask held an enemy bit would go after zombies
  // instead of its own side.
  for (auto helper : {Ls::medic, Ls::mechanic})
    for (auto enemy : {Ls::zombie, Ls::zombieBoss}) EXPECT_FALSE(seeks(helper, enemy)) << helper.name << " -> " << enemy.name;
}

// Uses no fixture, because ConfigureWorld has to set up the services and scenes itself, as at a
// real start.
TEST(ShippedBoot, TheBootSceneReadsTheAttractionTableWhichOutlivesIt) {
  test::GameWorld game;
  app::Options options;
  options.contentDir = KELMONT_CONTENT_DIR;
  test::TempDir data;
  options.dataDir = data.Path();
  LogCapture log;
  ASSERT_TRUE(app::ConfigureWorld(game.world, options));
  // Index 0 is the boot scene, and it is loaded at once, so the table can be asked for without
  // stepping a frame.
  ASSERT_TRUE(game.world.LoadSceneNow(0, platform::SceneLoadMode::Single));
  const auto* table = DataKeeper::AttractionDependencies();
  ASSERT_NE(table, nullptr);
  EXPECT_GT(table->Attractions().size(), 0u);
  test::StepFrames(game.world, 10);  // the boot scene gives way to the main scene
  EXPECT_TRUE(game.world.IsSceneLoaded("MainScene"));
  EXPECT_FALSE(game.world.IsSceneLoaded("Boot"));
  EXPECT_NE(game.world.PersistentScene().FindRoot("DataKeeper"), nullptr);
  // Comparing the pointer and not just the contents shows that the table was neither reloaded nor
  // moved when the boot scene went away. That fits with its keeper being found in the persistent
  // scene.
  EXPECT_EQ(DataKeeper::AttractionDependencies(), table);
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

namespace {

using Kelmont::AI::Health;
using Kelmont::AI::Mover;
using Kelmont::AI::TargetTracker;
using Kelmont::AI::Animation::AnimatorHandler;
using Kelmont::AI::Animation::StateMachineEventSender;
using Kelmont::Player::PlayerMovementController;
using platform::Animator;
using platform::AnimatorController;
using platform::Entity;
using platform::NameHash;

// Each name is used both for the template under Sources and for the controller under Animation, so
// a new unit needs both files under the same name.
const std::vector<std::string> kUnits{"Zombie", "ZombieFast", "ZombieBoss", "Soldier",
                                      "Bomber", "Medic",      "Mechanic",   "Player"};

/// The names of every shipped animation controller, read from the folder.
/// The units' controllers: each unit kind's, named after it (the popups have their own).
std::vector<std::string> ShippedControllers() {
  std::vector<std::string> names;
  for (const std::string& unit : kUnits) {
    // A missing file is reported but its name is still added, so the tests that load controllers
    // fail for that unit as well.
    EXPECT_TRUE(std::filesystem::exists(KELMONT_CONTENT_DIR "/Kelmont/Animation/" + unit + ".controller.json")) << unit;
    names.push_back("Kelmont/Animation/" + unit);
  }
  return names;
}

/// Keeps the arguments of the clip events its entity receives, in order.
class EventLog : public platform::Component {
 public:
  std::vector<std::string> events;
  void OnCreate() override {
    // Clip events arrive through the step registered under this name, with their text argument,
    // such as "AttackHit" or "DeathEnd".
    RegisterStep("OnAnimationEvent", [this](const std::string& argument) { events.push_back(argument); });
  }
};

class ShippedUnits : public ShippedContent {
 protected:
  // Templates name their components by type, so the types must be registered before the first one
  // is instantiated.
  ShippedUnits() { test::RegisterAllComponents(); }
  // Gives null when the template cannot be loaded or instantiated, which is why callers assert the
  // result before using it.
  Entity* Spawn(const std::string& name) {
    auto file = game.world.Resources().LoadTemplate("Kelmont/Sources/" + name);
    if (!file) return nullptr;
    Entity* unit = platform::Instantiate(game.world, *file);
    if (unit) unit->SetActive(true);
    return unit;
  }
  /// An animator alone on an entity with the bones the unit clips address.
  Animator* Bare(const std::string& controller) {
    // The rig is built inactive so that the event log can be added before the animator starts, and
    // no early clip event is missed. The child names must match the bones that the clips address,
    // since the motion test finds the legs under Body by name.
    Entity* e = test::InstantiateJson(game.world, R"({"name": "Rig", "active": false, "components": [
        {"type": "Animator", "controller": ")" + controller + R"("}], "children": [{"name": "Body", "children": [
        {"name": "Head"}, {"name": "ArmL"}, {"name": "ArmR"}, {"name": "LegL"}, {"name": "LegR"}]}]})");
    // Points at the log of the newest rig only, so read the events before calling Bare again.
    log = e->AddComponent<EventLog>();
    e->SetActive(true);
    return e->GetComponent<Animator>();
  }
  void Seconds(double seconds) { test::StepSeconds(game.world, seconds); }
  EventLog* log = nullptr;
};

}  // namespace

TEST_F(ShippedUnits, EveryUnitTemplateIsWholeAnimatedAndLooksForTargets) {
  for (const std::string& name : kUnits) {
    SCOPED_TRACE(name);
    LogCapture capture;
    Entity* unit = Spawn(name);
    ASSERT_NE(unit, nullptr);
    test::StepFrames(game.world, 3);
    // The message is evaluated only when the check fails, so front is not called on an empty list.
    EXPECT_EQ(capture.Lines().size(), 0u) << capture.Lines().front().text;

    EXPECT_NE(unit->GetComponent<TargetTracker>(), nullptr);
    const bool player = name == "Player";
    // The player is driven by its own controller and a character body. The other units need a
    // mover and a navigation agent, and neither kind may carry the other's parts.
    EXPECT_EQ(unit->GetComponent<PlayerMovementController>() != nullptr, player);
    EXPECT_EQ(unit->GetComponent<Mover>() != nullptr, !player);
    EXPECT_EQ(unit->GetComponent<platform::NavigationAgent>() != nullptr, !player);
    EXPECT_EQ(unit->GetComponent<platform::CharacterBody>() != nullptr, player);

    auto* animator = unit->GetComponent<Animator>();
    auto* handler = unit->GetComponent<AnimatorHandler>();
    ASSERT_NE(animator, nullptr);
    ASSERT_NE(handler, nullptr);
    EXPECT_TRUE(animator->HasController());
    EXPECT_EQ(handler->GetAnimator(), animator);
    // The handler sets the walk variant on activation, after the animator's fresh start.
    auto at = [&](const platform::Component* c) {
      // Finds the component's position in the entity's list. One that is not there gives the
      // component count, which is past the last valid index.
      size_t i = 0;
      while (i < unit->ComponentCount() && unit->ComponentAt(i) != c) ++i;
      return i;
    };
    EXPECT_LT(at(animator), at(handler));

    // The bar lives in a nested template; a hit shows it.
    Entity* bar = unit->FindChild("HealthBar");
    ASSERT_NE(bar, nullptr);
    // Checked while still hidden, because otherwise the check after the hit would pass for a bar
    // that is simply shown from the start.
    EXPECT_FALSE(bar->ActiveSelf());
    unit->GetComponent<Health>()->TakeDamage(1);
    EXPECT_TRUE(bar->ActiveSelf());
  }
}

TEST_F(ShippedUnits, EverySpeedTableNamesStatesOfItsUnitsController) {
  for (const std::string& name : kUnits) {
    SCOPED_TRACE(name);
    Entity* unit = Spawn(name);
    ASSERT_NE(unit, nullptr);
    const AnimatorController* controller = unit->GetComponent<Animator>()->Controller();
    ASSERT_NE(controller, nullptr);
    // The speed table is read from the raw template, since the state names are needed as written
    // there.
    auto raw = Raw("Kelmont/Sources/" + name + ".entity.json");
    size_t entries = 0;
    for (const auto& component : raw["components"]) {
      if (component["type"] != "AnimatorHandler") continue;
      for (const auto& entry : component["playbackSpeedForStates"]) {
        // Counted so that a template without a handler or with an empty speed table fails, instead
        // of passing because nothing was compared.
        ++entries;
        // A negative index means that layer 0 has no such state, so the speed given for it could
        // not take effect.
        EXPECT_GE(controller->FindState(0, entry["name"].get<std::string>()), 0) << entry["name"];
      }
    }
    EXPECT_GT(entries, 0u);
  }
}

TEST_F(ShippedUnits, TheFastZombieWalksFasterThanItsClipsOnceItHasPickedItsWalk) {
  Entity* unit = Spawn("ZombieFast");
  ASSERT_NE(unit, nullptr);
  auto* animator = unit->GetComponent<Animator>();
  // Gives the controller time to leave "Pick" for a walk state; the speed is checked only after
  // that.
  test::StepFrames(game.world, 3);
  EXPECT_FALSE(animator->IsCurrentState("Pick"));
  EXPECT_FLOAT_EQ(animator->Speed(), 1.6f);
}

TEST_F(ShippedUnits, EveryControllerFeedsTheHandlerAndEveryStateReportsItsEntry) {
  const auto controllers = ShippedControllers();
  EXPECT_EQ(controllers.size(), kUnits.size());
  for (const std::string& name : controllers) {
    SCOPED_TRACE(name);
    LogCapture capture;
    Animator* animator = Bare(name);
    ASSERT_TRUE(animator->HasController());
    EXPECT_EQ(capture.Lines().size(), 0u);
    const AnimatorController& c = *animator->Controller();
    // These parameters are looked up by hash, so a renamed one would show up here as a negative
    // index.
    for (const char* needed : {"VelocityX", "VelocityZ", "Interact", "Death"})
      EXPECT_GE(c.FindParameter(NameHash(needed)), 0) << needed;
    for (const auto& layer : c.layers)
      for (const auto& state : layer.states) {
        // One sender among the state's behaviours is enough. The cast is needed because they are
        // held as pointers to a common base.
        const bool reports = std::any_of(state.behaviours.begin(), state.behaviours.end(), [](auto* b) {
          return dynamic_cast<StateMachineEventSender*>(b) != nullptr;
        });
        EXPECT_TRUE(reports) << state.fullPath << " would keep the speed of the state before it";
      }
  }
}

TEST_F(ShippedUnits, DeathFallsOnceAndEndsWithDeathEndWhateverTheUnitWasDoing) {
  for (const std::string& name : ShippedControllers()) {
    // Death is asked for both from standing and from a walk in variant 9, since a missing
    // transition out of one of these states would go unnoticed in the other.
    for (const bool walking : {false, true}) {
      SCOPED_TRACE(name + (walking ? " walking" : " standing"));
      Animator* animator = Bare(name);
      animator->SetFloat(NameHash("VelocityZ"), walking ? 1.f : 0.f);
      animator->SetFloat(NameHash("WalkIndex"), walking ? 9.f : 0.f);
      Seconds(1.5);
      // Neither standing nor walking may send clip events, or the exact list checked after death
      // would not hold.
      EXPECT_TRUE(log->events.empty());
      animator->SetTrigger(NameHash("Death"));
      Seconds(0.5);
      EXPECT_TRUE(animator->IsCurrentState("Die"));
      // A shot or strike asked for as it dies does not bring it back up.
      animator->SetTrigger(NameHash("Interact"));
      // Long enough for the fall to finish and for a repeat to show: a clip that looped or was
      // entered again would send a second "DeathEnd".
      Seconds(3);
      EXPECT_TRUE(animator->IsCurrentState("Die"));
      EXPECT_EQ(log->events, std::vector<std::string>{"DeathEnd"});
      // Each case uses a fresh rig, so neither triggers nor events carry over to the next.
      animator->GetEntity().Destroy();
    }
  }
}

TEST_F(ShippedUnits, EveryZombieStrikesHitThenEndAndWalksOnInTheVariantItHad) {
  for (const char* name : {"Zombie", "ZombieFast", "ZombieBoss"}) {
    // The two variants make it visible if a zombie returned to some default walk after its attack
    // instead of the one it had.
    for (const float variant : {0.f, 9.f}) {
      SCOPED_TRACE(std::string(name) + " variant " + std::to_string(variant));
      Animator* animator = Bare(std::string("Kelmont/Animation/") + name);
      animator->SetFloat(NameHash("WalkIndex"), variant);
      animator->SetFloat(NameHash("VelocityZ"), 1);
      Seconds(0.5);
      // Every walk state is "Walk"; the variant is the sub-machine it is in.
      const std::string walk(animator->CurrentStateInfo().fullPath);
      EXPECT_EQ(animator->CurrentStateInfo().shortName, "Walk");
      animator->SetTrigger(NameHash("Interact"));
      // The strike has begun but must not have landed yet, so the event list is still empty here.
      Seconds(0.2);
      EXPECT_TRUE(animator->IsCurrentState("Attack"));
      EXPECT_EQ(log->events, std::vector<std::string>{});
      // By now 2.2 seconds have passed since the trigger, and the attack has to be over. The
      // events must come in this order, each exactly once.
      Seconds(2);
      EXPECT_EQ(log->events, (std::vector<std::string>{"AttackHit", "AttackEnd"}));
      // The full path is compared because the short name "Walk" is the same in each variant and
      // would hide a change of variant.
      EXPECT_TRUE(animator->IsCurrentState(walk));
      animator->GetEntity().Destroy();
    }
  }
}

TEST_F(ShippedUnits, HealersWorkWhileTheInteractionLastsAndWalkAgainAfter) {
  for (const char* name : {"Medic", "Mechanic"}) {
    SCOPED_TRACE(name);
    Animator* animator = Bare(std::string("Kelmont/Animation/") + name);
    Seconds(0.2);
    // A bool and not a trigger: the healing state is held for as long as it is true, here for two
    // seconds, and left after it is cleared.
    animator->SetBool(NameHash("Interaction"), true);
    Seconds(2);
    EXPECT_TRUE(animator->IsCurrentState("Heal"));
    animator->SetBool(NameHash("Interaction"), false);
    Seconds(0.5);
    EXPECT_TRUE(animator->IsCurrentState("Walk"));
    animator->GetEntity().Destroy();
  }
}
TEST_F(ShippedUnits, EveryUnitVisiblyWalksAndStandsStillWhenItStops) {
  // The angle between the legs and the rise and fall of the body over two seconds.
  struct Motion {
    float legs = 0, bob = 0;
  };
  auto watch = [&](Animator* animator) {
    Entity* body = animator->GetEntity().FindChild("Body");
    Entity* legL = body->FindChild("LegL");
    Entity* legR = body->FindChild("LegR");
    Motion m;
    // Start values beyond any real height, so the first frame sets both.
    float low = 1e9f, high = -1e9f;
    // 120 frames at 60 a second make up the two seconds.
    for (int frame = 0; frame < 120; ++frame) {
      test::StepFrames(game.world, 1);
      const auto a = legL->LocalRotation(), b = legR->LocalRotation();
      // For unit quaternions this dot product is the cosine of half the angle between them. The
      // absolute value is taken because q and -q are the same rotation, and the cap at 1 keeps
      // rounding from pushing acos out of its domain.
      const float dot = std::min(1.f, std::abs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w));
      // Doubled to get the whole angle, then turned into degrees. A dot of 0.9763 gives acos
      // 0.218, so about 25 degrees, the least a walk must reach.
      m.legs = std::max(m.legs, 2 * std::acos(dot) * 57.29578f);
      low = std::min(low, body->LocalPosition().y);
      high = std::max(high, body->LocalPosition().y);
    }
    m.bob = high - low;
    return m;
  };
  for (const std::string& name : ShippedControllers()) {
    for (const float variant : {0.f, 5.f, 9.f}) {
      SCOPED_TRACE(name + " variant " + std::to_string(variant));
      Animator* animator = Bare(name);
      animator->SetFloat(NameHash("WalkIndex"), variant);
      animator->SetFloat(NameHash("VelocityZ"), 1);
      const Motion walking = watch(animator);
      EXPECT_GE(walking.legs, 25.f);
      EXPECT_GE(walking.bob, 0.02f);
      animator->SetFloat(NameHash("VelocityZ"), 0);
      // Lets the walk blend out first, so its last strides are not measured as part of standing.
      test::StepFrames(game.world, 10);
      const Motion standing = watch(animator);
      EXPECT_LE(standing.legs, 10.f);
      // A standing unit may still move a little, as long as its body rises and falls less than in
      // its walk.
      EXPECT_LT(standing.bob, walking.bob);
      animator->GetEntity().Destroy();
    }
  }
}
