#pragma once
// Where real time comes from: the machine's steady clock, or a simulated one that moves only
// when told (headless runs and tests).
#include <chrono>

namespace platform {

class Clock {
 public:
  virtual ~Clock() = default;
  /// Seconds since some fixed origin.
  virtual double Now() = 0;
  virtual bool IsSimulated() const = 0;
};

class RealClock final : public Clock {
 public:
  double Now() override {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - origin_).count();
  }
  bool IsSimulated() const override { return false; }

 private:
  std::chrono::steady_clock::time_point origin_ = std::chrono::steady_clock::now();
};

class SimulatedClock final : public Clock {
 public:
  explicit SimulatedClock(double stepSeconds = 1.0 / 60.0) : step_(stepSeconds) {}
  double Now() override { return now_; }
  bool IsSimulated() const override { return true; }
  void Advance(double seconds) { now_ += seconds; }
  /// Advances by the per-frame step.
  void Tick() { now_ += step_; }
  double Step() const { return step_; }
  void SetStep(double s) { step_ = s; }

 private:
  double now_ = 0;
  double step_;
};

}  // namespace platform
