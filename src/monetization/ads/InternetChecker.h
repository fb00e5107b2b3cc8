#pragma once
// The connectivity probe: a plain GET of a fixed page every five seconds of fixed ticks, one
// at a time. Offline until the first probe completes.
#include <string>

#include "platform/core/Component.h"

class InternetChecker : public platform::Component {
 public:
  bool IsInternetAvilable() const { return isInternetAvilable; }

  void OnFixedTick() override;

  float coldownTime = 5;

 private:
  bool isRequareInternetCheckRequest() const { return !probeInFlight.IsRunning() && counter >= coldownTime; }
  void SetIsInternetAvilable(bool value) { isInternetAvilable = value; }
  platform::Routine Probe();

  bool isInternetAvilable = false;
  platform::RoutineHandle probeInFlight;
  float counter = 0;
};
