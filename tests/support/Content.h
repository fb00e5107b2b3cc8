#pragma once
// Entity trees written inline in a test, in the content format.
#include <gtest/gtest.h>

#include <string_view>

#include "game/GameRegistration.h"
#include "monetization/MonetizationRegistration.h"
#include "platform/content/EntityTemplate.h"
#include "platform/content/Instantiate.h"
#include "platform/PlatformRegistration.h"
#include "platform/content/JsonRead.h"
#include "platform/content/ResourceLoader.h"
#include "platform/core/World.h"

namespace test {

/// Every component type content may name.
inline void RegisterAllComponents() {
  platform::RegisterPlatformComponents();
  Kelmont::RegisterGameComponents();
  Monetization::RegisterMonetizationComponents();
}

/// Instantiates `json` (one entity tree) under `parent`, or as a root of the active scene.
inline platform::Entity* InstantiateJson(platform::World& world, std::string_view json, platform::Entity* parent = nullptr) {
  RegisterAllComponents();
  auto root = platform::ParseJson(json, "inline");
  if (!root) {
    ADD_FAILURE() << "inline entity does not parse";
    return nullptr;
  }
  platform::EntityTemplate tree{"inline", "inline", *root};
  platform::Entity* entity = platform::Instantiate(world, tree, parent);
  if (!entity) ADD_FAILURE() << "inline entity does not instantiate";
  return entity;
}

}  // namespace test
