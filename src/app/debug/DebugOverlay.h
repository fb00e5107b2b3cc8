#pragma once
// The developer's overlay, toggled with F3: frame and fixed-tick times with their graphs, the
// time scale, units per layer, the entity tree with a settings editor that edits each component's
// settings, and the tail of the service journal when one is written. Hidden it costs nothing:
// Dear ImGui is set up the first time it is shown, and its timing hooks are in the loop only
// while it shows.
#include <array>
#include <chrono>
#include <vector>

#include "platform/core/World.h"

struct SDL_Window;
union SDL_Event;

namespace app::debug {

class DebugOverlay {
 public:
  DebugOverlay(platform::World& world, SDL_Window* window, void* glContext);
  ~DebugOverlay();
  DebugOverlay(const DebugOverlay&) = delete;
  DebugOverlay& operator=(const DebugOverlay&) = delete;

  /// Sees each window event before the game. True when the overlay keeps it: F3, and presses
  /// or keys that land on its windows while it shows.
  bool HandleEvent(const SDL_Event& event);
  /// Draws over the frame; nothing while hidden.
  void Draw();
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr size_t kHistory = 120;
  struct Series {
    std::array<float, kHistory> values{};
    size_t next = 0;
    void Add(float v) { values[next++ % kHistory] = v; }
    float Average() const;
    float Max() const;
  };

  void DrawTimes();
  void DrawUnits();
  void DrawTree();
  void DrawEntityNode(platform::Entity& entity);
  void DrawSettingsEditor();
  void DrawJournal();

  platform::World& world_;
  SDL_Window* window_;
  void* glContext_;
  bool visible_ = false;
  bool started_ = false;  // Dear ImGui is set up
  std::vector<platform::HookHandle> hooks_;

  Clock::time_point frameBegan_{}, lastDraw_{}, fixedBegan_{};
  bool inFixedTicks_ = false;
  int fixedTicks_ = 0;
  double fixedMs_ = 0;
  Series frameMs_, updateMs_, fixedMsSeries_;
  std::vector<platform::Entity*> roots_;
  platform::Ref<platform::Entity> selected_;
};

}  // namespace app::debug
