#pragma once

namespace Kelmont {

/// The pool contract: an instance that may be handed out again once it reports ready.
class IReusable {
 public:
  virtual ~IReusable() = default;
  virtual bool ReadyForReuse() const = 0;
};

}  // namespace Kelmont
