#include "game/ai/behaviours/ShotPoints.h"

#include "platform/core/Log.h"

namespace Kelmont::AI::Behaviours {

void ShotPoints::ReportIfEmpty(std::string_view behaviour, const platform::Entity& owner) const {
  if (points.empty()) platform::Log::Error("{} on \"{}\" has no shot points: it will not fire", behaviour, owner.Name());
}

}  // namespace Kelmont::AI::Behaviours
