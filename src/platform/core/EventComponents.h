#pragma once
// Components that turn moments of the run into bindable events, for authored content to call
// operations on them.
#include "platform/core/BindableEvent.h"
#include "platform/core/Component.h"

namespace platform {

/// Raises onSceneStarted once, before its first tick: for an entity of a loaded scene, in the
/// scene's first frame, once every entity of the scene exists.
class SceneStartedEvent : public Component {
 public:
  BindableEvent onSceneStarted;

  template <class V> void Describe(V& v) { v("onSceneStarted", onSceneStarted); }
  void OnStart() override { onSceneStarted.Raise(); }
};

/// While active, raises onPause and onResume as the application is paused and resumed, and
/// onQuit as it is about to exit.
class ApplicationEvents : public Component {
 public:
  BindableEvent onPause;
  BindableEvent onResume;
  BindableEvent onQuit;

  template <class V> void Describe(V& v) {
    v("onPause", onPause);
    v("onResume", onResume);
    v("onQuit", onQuit);
  }
  void OnActivate() override;
  void OnDeactivate() override;

 private:
  void Paused(bool paused) { paused ? onPause.Raise() : onResume.Raise(); }
  void Quitting() { onQuit.Raise(); }
};

}  // namespace platform
