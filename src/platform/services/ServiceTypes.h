#pragma once
// Small types shared by the outside-service interfaces.
//
// How callers reach a service: every interface has `static I& Of(World&)`, which gives the
// world's implementation of it (its local stand-in, a world service the app makes at start;
// in a world that made none, one made on first use with default behaviour). Code outside
// the platform names only the interfaces; the stand-ins' own knobs are for the app and tests.
//
// Timing, for every service: nothing a call causes is reported inside that call. Results and
// notifications arrive later on the main thread, at the start of a frame (through the world's
// main-thread queue), after delays measured in real time: a service does not stop while the
// game is paused or its time scale is 0.
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace platform {

class World;

/// One named value of an analytics event: text or a number.
struct ServiceParameter {
  std::string name;
  std::variant<std::string, double> value;
};
/// Named values in the order given; the services that take a dictionary ignore the order.
using ServiceParameters = std::vector<ServiceParameter>;

/// An asynchronous operation of a service, polled by its caller (a routine may wait with
/// WaitUntilTrue on isDone). Written only on the main thread, when the operation completes.
struct ServiceOperation {
  bool isDone = false;
  /// 0 when the operation succeeded; otherwise the service's error code (see each service).
  int error = 0;
  bool Succeeded() const { return isDone && error == 0; }
};

}  // namespace platform
