/*
 * Fills an event's persistent calls from a JSON list and writes them back out. Reading descends
 * from the list to each call and its arguments, all sharing one ReadContext: its path places error
 * messages, and its failed flag ends the loops at the first problem. Targets given by reference
 * are only noted during the read and get their object later.
 */
#include "platform/content/JsonEvents.h"

#include "platform/content/ComponentRegistry.h"
#include "platform/core/Log.h"

namespace platform {
namespace {

/// A string field of a call; absent is empty.
void Text(const Json& call, const char* key, std::string& out, ReadContext& ctx) {
  auto it = call.find(key);
  if (it == call.end() || it->is_null()) return;
  ctx.Push(key);
  ReadValue(*it, out, ctx);
  ctx.Pop();
}

/// A constant as the step gets it: strings as they are, numbers and true/false as written.
bool ConstantText(const Json& j, std::string& out) {
  if (j.is_string()) out = j.get<std::string>();
  else if (j.is_boolean() || j.is_number()) out = j.dump();
  else return false;
  return true;
}

void Argument(const Json& j, CallArgument& out, ReadContext& ctx) {
  if (ConstantText(j, out.text)) return;
  auto pref = j.is_object() ? j.find("pref") : j.end();
  if (pref == j.end() || !pref->is_string() || pref->get_ref<const std::string&>().empty())
    return ctx.Fail("expected a constant or {\"pref\": key}");
  out.pref = pref->get<std::string>();
  // The default shares the text field with plain constants: {"pref": "volume", "default": 3} gives
  // pref "volume" and text "3".
  if (auto fallback = j.find("default"); fallback != j.end() && !ConstantText(*fallback, out.text)) {
    ctx.Push("default");
    ctx.Fail("expected a constant");
    ctx.Pop();
  }
}

void Call(const Json& j, PersistentCall& out, ReadContext& ctx) {
  if (!j.is_object()) return ctx.Fail("expected a call {\"target\", \"component\", \"operation\"}");
  // Taken while the path still points at this call; the caller pops that step afterwards.
  out.where = ctx.Where();
  if (auto target = j.find("target"); target != j.end()) {
    ctx.Push("target");
    auto persistent = target->is_object() ? target->find("persistent") : target->end();
    // target->end() stands for both a non-object and an object without "persistent"; either is
    // read as a reference, where null resets it.
    if (persistent == target->end()) ReadValue(*target, out.target, ctx);
    else if (!persistent->is_string() || persistent->get_ref<const std::string&>().empty())
      ctx.Fail("expected the name of a persistent entity");
    else out.persistentTarget = persistent->get<std::string>();
    ctx.Pop();
  }
  Text(j, "component", out.component, ctx);
  Text(j, "operation", out.operation, ctx);
  if (auto args = j.find("arguments"); args != j.end() && !ctx.failed) {
    ctx.Push("arguments");
    if (!args->is_array()) ctx.Fail("expected a list of arguments");
    else out.arguments.resize(args->size());
    for (size_t i = 0; !ctx.failed && i < out.arguments.size(); ++i) {
      ctx.Push(i);
      Argument((*args)[i], out.arguments[i], ctx);
      ctx.Pop();
    }
    ctx.Pop();
  }
  // Logged without ctx.Fail, so later calls still load; an empty component name is not reported
  // here.
  if (!ctx.failed && !out.component.empty() && !ComponentRegistry::Instance().Find(out.component)) {
    Log::Error("{}: unknown component type \"{}\"; the call is skipped", out.where, out.component);
    out.MarkBroken();
  }
}

}  // namespace

void ReadValue(const Json& j, BindableEvent& out, ReadContext& ctx) {
  if (j.is_null()) return;
  if (!j.is_array()) return ctx.Fail("expected a list of calls");
  if (!ctx.Enter()) return;
  // In place: each call's target is fixed up later through its address.
  std::vector<PersistentCall>& calls = out.MutablePersistentCalls();
  // Clearing first gives every slot fresh default values; the single resize before the loop keeps
  // addresses steady while the calls are filled.
  calls.clear();
  calls.resize(j.size());
  for (size_t i = 0; i < j.size() && !ctx.failed; ++i) {
    ctx.Push(i);
    Call(j[i], calls[i], ctx);
    ctx.Pop();
  }
  ctx.Leave();
}

Json WriteValue(const BindableEvent& v) {
  Json list = Json::array();
  for (const PersistentCall& c : v.PersistentCalls()) {
    // A persistent name wins over a live target, which leaves only the marker "<ref>".
    Json target = !c.persistentTarget.empty() ? Json{{"persistent", c.persistentTarget}} : c.target ? Json("<ref>") : Json(nullptr);
    Json call = {{"target", std::move(target)}, {"component", c.component}, {"operation", c.operation}};
    if (!c.arguments.empty()) {
      Json args = Json::array();
      // A constant 5 was kept as "5" and is written as that string, which reads back to the same
      // text.
      for (const CallArgument& a : c.arguments)
        args.push_back(a.pref.empty() ? Json(a.text) : Json{{"pref", a.pref}, {"default", a.text}});
      call["arguments"] = std::move(args);
    }
    list.push_back(std::move(call));
  }
  return list;
}

}  // namespace platform
