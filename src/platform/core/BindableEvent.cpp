/*
 * Runs the calls that content attached to an event, and offers helpers that take their joined
 * arguments apart. The first run of a call goes through Resolve, which ends in Ready or, by way of
 * Fail, in Broken. A Ready call needs just its component ref and step index afterwards. Its
 * argument string is built once when made of constants and rebuilt on each run when a preference
 * takes part.
 */
#include "platform/core/BindableEvent.h"

#include <charconv>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/core/World.h"

namespace platform {

bool PersistentCall::Fail(std::string_view problem) {
  Log::Error("{}: {}", where, problem);
  state_ = State::Broken;
  resolved_.Reset();
  return false;
}

bool PersistentCall::Resolve() {
  // A Broken call returns false here without a second error line.
  if (state_ != State::Unresolved) return state_ == State::Ready;
  // A persistent name takes precedence and overwrites whatever `target` held.
  if (!persistentTarget.empty()) {
    World* world = World::Current();
    Entity* named = world ? world->PersistentScene().FindRoot(persistentTarget) : nullptr;
    if (!named || named->IsBeingDestroyed())
      return Fail(fmt::format("there is no persistent entity \"{}\"", persistentTarget));
    target = named;
  }
  Entity* entity = target.Get();
  if (!entity) return Fail("the call has no target entity (none given, or it is gone)");
  if (component.empty()) return Fail(fmt::format("the call on \"{}\" names no component", entity->Name()));
  Component* found = nullptr;
  for (size_t i = 0; i < entity->ComponentCount() && !found; ++i) {
    Component* c = entity->ComponentAt(i);
    // Passing over a component that is about to go lets a later one of the same type be found.
    if (!c->IsDestroyRequested() && c->TypeName() == component) found = c;
  }
  if (!found) return Fail(fmt::format("\"{}\" has no component \"{}\"", entity->Name(), component));
  step_ = found->FindStepIndex(operation);
  // Steps registered in OnCreate do not exist before the entity is first active, so this case gets
  // its own message.
  if (step_ < 0 && !found->IsCreated())
    return Fail(fmt::format("{} on \"{}\" has no operation \"{}\" yet: its entity has never been active",
                            component, entity->Name(), operation));
  if (step_ < 0)
    return Fail(fmt::format("{} on \"{}\" has no operation \"{}\"", component, entity->Name(), operation));
  resolved_ = found;
  for (const CallArgument& a : arguments) readsPrefs_ |= !a.pref.empty();
  // Must come before the state turns Ready: Argument would then return the still empty `joined_`
  // instead of building it.
  if (!readsPrefs_) joined_ = Argument();
  state_ = State::Ready;
  return true;
}

// Constants "coins" and "5" give "coins,5". An argument with a preferences key gives the stored
// value, or its `text` when the key or the settings service is absent.
const std::string& PersistentCall::Argument() {
  if (state_ == State::Ready && !readsPrefs_) return joined_;
  joined_.clear();
  const SettingReader* settings = readsPrefs_ ? resolved_->GetWorld().FindService<SettingReader>() : nullptr;
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (i) joined_ += ',';
    const CallArgument& a = arguments[i];
    std::optional<std::string> stored;
    if (!a.pref.empty() && settings && settings->read) stored = settings->read(a.pref);
    joined_ += stored ? *stored : a.text;
  }
  return joined_;
}

void PersistentCall::Run() {
  if (!Resolve()) return;
  Component* c = resolved_.Get();
  if (!c) return;  // destroyed since: like a listener on a destroyed object, it no longer runs
  c->RunStepAt(step_, Argument());
}

void BindableEvent::Raise() {
  // By index: nothing adds calls during a raise, but a step may raise this event again.
  for (size_t i = 0; i < calls_.size(); ++i) calls_[i].Run();
  Event<>::Raise();
}

// Empty parts are kept: "a,,b" gives three and an empty string gives one. The views point into
// `joined`, which must outlive them.
std::vector<std::string_view> SplitStepArguments(std::string_view joined) {
  std::vector<std::string_view> parts;
  size_t begin = 0;
  while (true) {
    size_t comma = joined.find(',', begin);
    parts.push_back(joined.substr(begin, comma == std::string_view::npos ? std::string_view::npos : comma - begin));
    if (comma == std::string_view::npos) return parts;
    begin = comma + 1;
  }
}

// The whole text must be consumed: "-12" parses, while "12x", " 12", "+12" and a value beyond int
// give none.
std::optional<int> ParseIntArgument(std::string_view text) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::optional<float> ParseFloatArgument(std::string_view text) {
  float value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars accepts "inf" and "nan", so the finite test is what turns them away.
  if (error != std::errc() || end != text.data() + text.size() || text.empty() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

}  // namespace platform
