#pragma once
// An event that content can bind. Beside the listeners code adds, it carries persistent calls
// read from the file, each running a named step on a component of an entity of the same file:
//
//   "onClick": [
//     { "target": {"ref": "popup"}, "component": "LosePopup", "operation": "OnCloseButtonPressed" },
//     { "target": {"ref": "tools"}, "component": "PlayerPrefsHelper", "operation": "InitInt",
//       "arguments": ["coins", 5] },
//     { "target": {"ref": "tools"}, "component": "SceneLoader", "operation": "LoadScene",
//       "arguments": [{"pref": "levelNumber", "default": 1}] } ]
//
// A target is an entity of the same file ({"ref": "id"}) or, for the services that live on
// through scene loads, a persistent entity named by its name ({"persistent": "Services"}):
// a file cannot hold a ref to an entity another scene made. The name is looked up among the
// persistent roots on the first raise, once, like the component and the step.
//
// An argument is a constant (a string, number or true/false, passed as its text) or the value a
// preferences key holds when the event is raised ("default" when the key is absent, else
// nothing). A step takes one string, so the arguments of a call reach it joined by commas and
// a step taking several splits them with SplitStepArguments; an argument of a call with more
// than one therefore holds no comma.
//
// Raising runs the persistent calls first, in file order, then the code listeners. Removing
// every listener (UnsubscribeAll) leaves the persistent calls: they belong to the content.
// A call finds its component (by registered type name, the first on the target) and its step
// on the first raise and keeps both; from then on a raise is a ref check and a call. A call
// whose target, component or step is missing says so once, in one error line naming the file
// and the call, and does nothing from then on. A target destroyed later only silences its call.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Entity.h"
#include "platform/core/Event.h"

namespace platform {

/// Where a call's argument reads a stored value: the world's preferences store sets `read`
/// while it exists. Without one, such arguments read as absent.
struct SettingReader {
  std::function<std::optional<std::string>(const std::string& key)> read;
  const void* owner = nullptr;  // who set `read`, so only it clears it
};

struct CallArgument {
  std::string text;  // the constant; for a stored value, what an absent key gives
  std::string pref;  // a preferences key read at each raise; empty for a constant
};

class PersistentCall {
 public:
  Ref<Entity> target;
  std::string persistentTarget;  // the name of a persistent root entity, in place of `target`
  std::string component;  // registered type name
  std::string operation;  // the step's name
  std::vector<CallArgument> arguments;
  std::string where;      // file and place, for the error line

  /// A call found bad while it was read (it said why): it never runs and stays quiet.
  void MarkBroken() { state_ = State::Broken; }
  /// Looks the component and step up if that has not been done; true when the call can run.
  bool Resolve();
  void Run();

 private:
  enum class State : uint8_t { Unresolved, Ready, Broken };
  bool Fail(std::string_view problem);
  const std::string& Argument();

  State state_ = State::Unresolved;
  bool readsPrefs_ = false;
  int step_ = -1;
  Ref<Component> resolved_;
  std::string joined_;  // the arguments as the step gets them; kept when all are constants
};

class BindableEvent : private Event<> {
 public:
  using Event<>::Subscribe;
  using Event<>::Unsubscribe;
  /// Removes the listeners added in code; the persistent calls stay.
  using Event<>::UnsubscribeAll;

  void Raise();
  void operator()() { Raise(); }

  size_t ListenerCount() const { return Event<>::Count(); }
  const std::vector<PersistentCall>& PersistentCalls() const { return calls_; }
  /// For the content reader, which fills the list in place (its refs are fixed up by address).
  std::vector<PersistentCall>& MutablePersistentCalls() { return calls_; }

 private:
  std::vector<PersistentCall> calls_;
};

/// The arguments of a call with several, as its step gets them: split at every comma.
std::vector<std::string_view> SplitStepArguments(std::string_view joined);
/// A whole number or a number, written as content writes them; none for anything else.
std::optional<int> ParseIntArgument(std::string_view text);
std::optional<float> ParseFloatArgument(std::string_view text);

}  // namespace platform
