/*
 * Queues reference fields during a read, each with its id, assign callback and path, so they can
 * be filled once their targets exist and still be named in messages.
 */
#include "platform/content/JsonRefs.h"

namespace platform {

std::string RefFixups::Where(const Fixup& f, std::string_view label) const {
  ReadContext at;
  at.label = label;
  at.path.assign(paths.begin() + f.pathBegin, paths.begin() + f.pathEnd);
  return at.Where();
}

void ResolveFixupLater(ReadContext& ctx, const Json& j, std::function<bool(Object*, Entity*)> assign) {
  if (!ctx.fixups) return ctx.Fail("references are not resolved here");
  auto ref = j.is_object() ? j.find("ref") : j.end();
  if (ref == j.end() || !ref->is_string()) return ctx.Fail("expected a reference {\"ref\": \"id\"}");
  RefFixups& f = *ctx.fixups;
  // Steps are copied because ctx.path changes as reading goes on; three steps after five stored
  // ones give the range 5 to 8, end excluded.
  auto begin = static_cast<uint32_t>(f.paths.size());
  f.paths.insert(f.paths.end(), ctx.path.begin(), ctx.path.end());
  f.list.push_back({ref->get_ref<const std::string&>(), begin, static_cast<uint32_t>(f.paths.size()), std::move(assign)});
}

}  // namespace platform
