#pragma once
// Bindable event fields in content: a list of persistent calls (format in BindableEvent.h).
// A field of the wrong shape, or a target naming an id the file does not have, fails the read
// like any other. A call naming a component type that is not registered is reported here,
// once per instance, and skipped: the rest of the entity is fine. What only the live target
// can tell (is the component there, has it the step) is found on the first raise.
#include "platform/content/JsonRefs.h"
#include "platform/core/BindableEvent.h"

namespace platform {

void ReadValue(const Json& j, BindableEvent& out, ReadContext& ctx);
Json WriteValue(const BindableEvent& v);

}  // namespace platform
