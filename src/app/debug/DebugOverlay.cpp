/*
 * Measures the frame loop through world hooks and draws the results with Dear ImGui, together with
 * unit counts, an entity tree, a settings editor and the service journal. SetVisible adds and
 * removes the hooks and sets Dear ImGui up on first use. While the overlay shows, the hooks gather
 * one frame's timings, and Draw, called from the render hook, stores them in ring buffers and
 * builds the windows. A click in the tree picks the entity whose components the editor lists, and
 * a changed widget is written back to its component at once.
 */
#include "app/debug/DebugOverlay.h"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <numeric>
#include <string>

#include "app/debug/SettingRows.h"
#include "platform/content/ComponentRegistry.h"
#include "platform/core/Entity.h"
#include "platform/core/Layers.h"
#include "platform/services/ServiceJournal.h"

namespace app::debug {
using namespace platform;

namespace {
double Milliseconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

/// One setting's widget; true when the user changed it, with the new value in `value`.
bool EditRow(const SettingRow& row, Json& value) {
  using Kind = SettingRow::Kind;
  // "##" keeps the text out of sight while still using it as the widget's identity. The setting's
  // pointer tells rows of one component apart; DrawSettingsEditor pushes the component's address
  // to tell components apart.
  const std::string id = "##" + row.pointer;
  if (!row.editable) ImGui::BeginDisabled();
  bool changed = false;
  switch (row.kind) {
    case Kind::Bool: {
      bool b = row.value.get<bool>();
      if ((changed = ImGui::Checkbox(id.c_str(), &b))) value = b;
      break;
    }
    case Kind::Integer: {
      int i = row.value.get<int>();
      // With EnterReturnsTrue a typed number is reported on Enter and not at each digit, so
      // half-typed values never reach the component. The text case below works the same way.
      if ((changed = ImGui::InputInt(id.c_str(), &i, 1, 10, ImGuiInputTextFlags_EnterReturnsTrue))) value = i;
      break;
    }
    case Kind::Number: {
      float f = row.value.get<float>();
      if ((changed = ImGui::DragFloat(id.c_str(), &f, 0.01f, 0, 0, "%.3f"))) value = f;
      break;
    }
    case Kind::Vector: {
      // Room for four numbers: a Vector row must not hold more, as the loop below copies every
      // element without a bound of its own.
      float v[4] = {};
      const int n = static_cast<int>(row.value.size());
      for (int k = 0; k < n; ++k) v[k] = row.value[static_cast<size_t>(k)].get<float>();
      if ((changed = ImGui::DragScalarN(id.c_str(), ImGuiDataType_Float, v, n, 0.01f, nullptr, nullptr, "%.2f"))) {
        // The whole array is rebuilt even when one number was dragged, because the setting is
        // written as a single value.
        value = Json::array();
        for (int k = 0; k < n; ++k) value.push_back(v[k]);
      }
      break;
    }
    case Kind::Text: {
      std::string s = row.value.get<std::string>();
      if ((changed = ImGui::InputText(id.c_str(), &s, ImGuiInputTextFlags_EnterReturnsTrue))) value = s;
      break;
    }
    case Kind::Fixed:
      ImGui::TextDisabled("%s", row.value.dump().c_str());
      break;
    // A group has no value of its own; the caller has already drawn its label, and the rows below
    // it are indented by their depth.
    case Kind::Group:
      break;
  }
  if (!row.editable) ImGui::EndDisabled();
  return changed;
}
}  // namespace

// Until the ring is full only the first `next` slots hold samples, so only those count: after 3
// samples it divides by 3, after 500 by 120. An empty series gives 0 instead of dividing by zero.
float DebugOverlay::Series::Average() const {
  const size_t n = std::min(next, kHistory);
  return n ? std::accumulate(values.begin(), values.begin() + static_cast<long>(n), 0.0f) / static_cast<float>(n) : 0.0f;
}

// Slots not yet written are 0, which cannot exceed a measured time, so the whole array can be
// searched from the start.
float DebugOverlay::Series::Max() const { return *std::max_element(values.begin(), values.end()); }

DebugOverlay::DebugOverlay(World& world, SDL_Window* window, void* glContext)
    : world_(world), window_(window), glContext_(glContext) {}

// The hooks capture `this`, so they must leave the world before the overlay dies. The backends are
// then shut down before the context they live in, and only if they were ever set up. RunWindowed
// declares the window first, so the GL context still exists here.
DebugOverlay::~DebugOverlay() {
  SetVisible(false);
  if (!started_) return;
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
}

void DebugOverlay::SetVisible(bool visible) {
  // Without this return, showing an overlay that is already shown would add a second set of hooks
  // and count each fixed tick twice.
  if (visible == visible_) return;
  visible_ = visible;
  // Hiding removes the hooks only; Dear ImGui stays set up for the next showing, until the
  // destructor.
  if (!visible) {
    for (HookHandle h : hooks_) world_.RemoveHook(h);
    hooks_.clear();
    return;
  }
  if (!started_) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;  // nothing written beside the game
    ImGui::StyleColorsDark();
    ImGui_ImplSDL2_InitForOpenGL(window_, glContext_);
    ImGui_ImplOpenGL3_Init("#version 330 core");
    started_ = true;
  }
  // The work of a frame up to its drawing, and the part of it spent in fixed ticks: from the
  // first fixed tick's start to the frame tick's.
  hooks_.push_back(world_.AddHook(LoopHook::FrameStart, [this] {
    // Everything measured per frame is reset here, so a frame without a fixed tick reports 0 ticks
    // and 0 ms.
    frameBegan_ = Clock::now();
    fixedTicks_ = 0;
    fixedMs_ = 0;
    inFixedTicks_ = false;
  }));
  hooks_.push_back(world_.AddHook(LoopHook::BeforeFixedTick, [this] {
    // Only the first fixed tick of a frame takes the start time; later ones just raise the count.
    // With three ticks the span covers all three and whatever runs between them.
    if (!inFixedTicks_) fixedBegan_ = Clock::now();
    inFixedTicks_ = true;
    ++fixedTicks_;
  }));
  hooks_.push_back(world_.AddHook(LoopHook::BeforeFrameTick, [this] {
    if (inFixedTicks_) fixedMs_ = Milliseconds(Clock::now() - fixedBegan_);
    inFixedTicks_ = false;
  }));
  // A zero time point makes the next Draw skip its frame interval. Otherwise the time spent hidden
  // would be stored as one frame: 10 seconds hidden would give a 10000 ms peak.
  lastDraw_ = Clock::time_point{};
}

// F3 is tested before visibility, since it must also work while hidden. Key repeats are ignored,
// or holding the key would make the overlay flicker on and off.
bool DebugOverlay::HandleEvent(const SDL_Event& e) {
  if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F3 && !e.key.repeat) {
    SetVisible(!visible_);
    return true;
  }
  // Hidden may also mean never shown, and then there is no Dear ImGui context to pass the event
  // to.
  if (!visible_) return false;
  ImGui_ImplSDL2_ProcessEvent(&e);
  const ImGuiIO& io = ImGui::GetIO();
  // Presses on the overlay stay there; releases and motion reach the game too, so a drag of
  // the joystick that passes over a window still ends.
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEWHEEL:
    case SDL_FINGERDOWN:
      return io.WantCaptureMouse;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
      return io.WantCaptureKeyboard;
    default:
      return false;
  }
}

// Expects a current GL context with the world already drawn, as in RunWindowed's render hook,
// because the overlay is painted over what is there.
void DebugOverlay::Draw() {
  if (!visible_) return;
  const Clock::time_point now = Clock::now();
  if (lastDraw_ != Clock::time_point{}) frameMs_.Add(static_cast<float>(Milliseconds(now - lastDraw_)));
  lastDraw_ = now;
  // Runs from the frame-start hook to this call, so it includes the DrawWorld call that
  // RunWindowed makes just before.
  updateMs_.Add(static_cast<float>(Milliseconds(now - frameBegan_)));
  fixedMsSeries_.Add(static_cast<float>(fixedMs_));

  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  ImGui::SetNextWindowPos({10, 10}, ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize({380, 620}, ImGuiCond_FirstUseEver);
  if (ImGui::Begin("Debug (F3)")) {
    DrawTimes();
    DrawUnits();
    DrawTree();
    DrawJournal();
  }
  // End must be called even when Begin returned false for a collapsed window, so it stands outside
  // the condition.
  ImGui::End();
  // Comes after the tree, so an entity clicked this frame gets its editor in the same frame.
  DrawSettingsEditor();
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

void DebugOverlay::DrawTimes() {
  const Time& t = world_.GetTime();
  const float frame = frameMs_.Average();
  // The rate comes from the average interval: 16.67 ms gives about 60 fps. The test covers the
  // first draw after setup, when no interval has been stored yet.
  ImGui::Text("frame %.2f ms (%.0f fps)  worst %.2f ms", frame, frame > 0 ? 1000.0f / frame : 0.0f, frameMs_.Max());
  ImGui::SetNextItemWidth(-1);
  // The offset is the slot to be written next, which in a full ring is the oldest sample, so the
  // graph reads from old to new: with `next` at 125 it starts at slot 5. The scale is at least 20
  // ms, so small variations stay small.
  ImGui::PlotLines("##frame", frameMs_.values.data(), static_cast<int>(kHistory), static_cast<int>(frameMs_.next % kHistory),
                   "frame ms", 0, std::max(frameMs_.Max(), 20.0f), {0, 40});
  ImGui::Text("update %.2f ms, fixed ticks %.3f ms (%d this frame)", updateMs_.Average(), fixedMsSeries_.Average(),
              fixedTicks_);
  ImGui::SetNextItemWidth(-1);
  ImGui::PlotLines("##fixed", fixedMsSeries_.values.data(), static_cast<int>(kHistory),
                   static_cast<int>(fixedMsSeries_.next % kHistory), "fixed ms", 0, std::max(fixedMsSeries_.Max(), 5.0f),
                   {0, 40});
  ImGui::Text("time scale %.2f   game %.1f s   real %.1f s   frame %lld", t.TimeScale(), t.time, t.realtime,
              static_cast<long long>(t.frameCount));
}

void DebugOverlay::DrawUnits() {
  if (!ImGui::CollapsingHeader("Units per layer", ImGuiTreeNodeFlags_DefaultOpen)) return;
  const auto counts = UnitsPerLayer(world_);
  int total = 0;
  for (int layer = 0; layer < 32; ++layer) {
    if (!counts[static_cast<size_t>(layer)]) continue;
    total += counts[static_cast<size_t>(layer)];
    const std::string& name = LayerTable::LayerToName(layer);
    // A layer without a name shows its number; the temporary string lives until the call ends, so
    // its c_str() is still valid inside.
    ImGui::Text("%-22s %5d", name.empty() ? std::to_string(layer).c_str() : name.c_str(), counts[static_cast<size_t>(layer)]);
  }
  ImGui::Text("%-22s %5d", "all", total);
}

void DebugOverlay::DrawTree() {
  if (!ImGui::CollapsingHeader("Entities")) return;
  // Collected anew on every draw, because roots may come and go between frames; the clipper needs
  // them in a list it can index.
  roots_.clear();
  world_.ForEachRoot([this](Entity& root) { roots_.push_back(&root); });
  ImGui::BeginChild("tree", {0, 260}, true);
  // Only the rows in view are built: a thousand units are a thousand roots.
  ImGuiListClipper clipper;
  clipper.Begin(static_cast<int>(roots_.size()));
  while (clipper.Step())
    for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) DrawEntityNode(*roots_[static_cast<size_t>(i)]);
  ImGui::EndChild();
}

void DebugOverlay::DrawEntityNode(Entity& e) {
  ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
  if (!e.ChildCount()) flags |= ImGuiTreeNodeFlags_Leaf;
  if (selected_.Get() == &e) flags |= ImGuiTreeNodeFlags_Selected;
  // The pop below repeats this same test, so the style stack stays balanced.
  if (!e.ActiveInHierarchy()) ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  // The entity's address is the node's identity, so units that share a name open and close
  // separately.
  const bool open = ImGui::TreeNodeEx(&e, flags, "%s", e.Name().c_str());
  if (!e.ActiveInHierarchy()) ImGui::PopStyleColor();
  // A click that opened or closed the node does not also select it.
  if (ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen()) selected_ = &e;
  if (!open) return;
  for (size_t i = 0; i < e.ChildCount(); ++i) DrawEntityNode(*e.Child(i));
  // Needed for each node that reports itself open, and that includes leaves.
  ImGui::TreePop();
}

void DebugOverlay::DrawSettingsEditor() {
  Entity* e = selected_.Get();
  if (!e) return;
  ImGui::SetNextWindowPos({400, 10}, ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize({420, 520}, ImGuiCond_FirstUseEver);
  // Begin clears this when the close button is pressed; the selection is dropped only after End,
  // once `e` is no longer needed.
  bool open = true;
  if (ImGui::Begin("Settings", &open)) {
    Vector3 p = e->Position();
    ImGui::Text("%s   layer %s   %s", e->Name().c_str(), LayerTable::LayerToName(e->Layer()).c_str(),
                e->ActiveInHierarchy() ? "active" : "inactive");
    ImGui::Text("position %.2f %.2f %.2f", p.x, p.y, p.z);
    const auto& registry = ComponentRegistry::Instance();
    for (size_t i = 0; i < e->ComponentCount(); ++i) {
      Component* c = e->ComponentAt(i);
      const std::string& type = c->TypeName();
      // Two components of one type have the same setting pointers and table name; the address
      // keeps their widgets from acting as one.
      ImGui::PushID(c);
      if (ImGui::CollapsingHeader(type.empty() ? "(not from content)" : type.c_str(), ImGuiTreeNodeFlags_DefaultOpen)) {
        const auto rows = SettingRows(registry.Settings(*c));
        if (rows.empty()) ImGui::TextDisabled("no settings");
        if (ImGui::BeginTable("settings", 2, ImGuiTableFlags_SizingStretchProp)) {
          for (const SettingRow& row : rows) {
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            // Ten units per level, so depth 2 moves the label by 20; the same amount is taken back
            // before the value column.
            ImGui::Indent(static_cast<float>(row.depth) * 10.0f);
            ImGui::TextUnformatted(row.label.c_str());
            ImGui::Unindent(static_cast<float>(row.depth) * 10.0f);
            ImGui::TableNextColumn();
            ImGui::SetNextItemWidth(-1);
            Json value;
            if (EditRow(row, value)) WriteSetting(*c, row.pointer, value);
          }
          ImGui::EndTable();
        }
      }
      ImGui::PopID();
    }
  }
  ImGui::End();
  if (!open) selected_ = nullptr;
}

void DebugOverlay::DrawJournal() {
  const ServiceJournal* journal = world_.FindService<ServiceJournal>();
  if (!journal || !journal->IsOpen()) return;
  if (!ImGui::CollapsingHeader("Service journal")) return;
  ImGui::BeginChild("journal", {0, 180}, true, ImGuiWindowFlags_HorizontalScrollbar);
  for (const std::string& line : journal->Tail()) ImGui::TextUnformatted(line.c_str());
  // Follows new lines only when the view is already at the bottom, so a reader who has scrolled up
  // is not pulled away.
  if (ImGui::GetScrollY() >= ImGui::GetScrollMaxY()) ImGui::SetScrollHereY(1.0f);
  ImGui::EndChild();
}

}  // namespace app::debug
