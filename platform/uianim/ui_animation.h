// UiAnimation: the play-in and play-out animations of one UI element, and an
// optional idle loop (a pulse or a shake) that runs while the component is
// enabled.
//
// Panels and notices animate in when they are shown and out before they are
// hidden; a highlighted choice button or the "next day" entry of the daily
// calendar pulses while its animation component is enabled. Enabling or
// disabling the component (setEnabled) is how a scene switches an element's
// animation on or off: a disabled component draws its element at rest.
//
// Effects (each for in and out separately):
//   slideLeft / slideRight / slideTop / slideBottom
//             the element enters from (or leaves to) that edge of the screen;
//             it travels `slideDistance` canvas units, or, when that is 0, the
//             canvas width (height), which takes any on-screen element fully off
//             the screen
//   fade      the alpha of every Image and Text in the element goes 0 -> 1 (in)
//             or 1 -> 0 (out)
//   scale     the element grows from 0 to its rest scale (in) or shrinks to 0
//             (out); with easeOutBack / easeInBack this is the "pop"
//   none      no motion: the phase still takes its duration (a pure delay)
//
// The pose is written to the object's Transform (local position x/y, local
// scale, rotation about z), which the UI layout adds to the RectTransform, so
// the layout itself is never disturbed. The rest pose is the Transform as it is
// when a phase starts from rest (so code that moves an idle element moves where
// it rests); the component leaves the Transform alone while the element is at
// rest and no loop runs.
//
// Time: real time by default (`unscaledTime`), so a pause panel animates while
// the game's time scale is 0.
//
// playIn / playOut:
//   - restart the phase from its beginning (a playOut during a play-in starts
//     the out from the current pose's phase start; there is no blending);
//   - wait `inDelay` / `outDelay` first (the element already shows the start pose);
//   - at the end call the done callback given to the call, then the scene
//     bindings `onPlayInDone` / `onPlayOutDone`;
//   - at the end of a play-out, deactivate the object when `deactivateOnPlayOut`.
// When the component is not active-and-enabled (disabled, or its object
// hidden), playOut completes at once (end pose, callbacks, deactivation), so a
// notice still hides; playIn arms the play-in, which runs from its start the
// next time the component is live.
// Disabling the component or hiding its object mid-phase puts the element at
// rest; an interrupted play-out counts as finished (its callbacks run), an
// interrupted play-in does not.
#pragma once

#include <functional>
#include <vector>

#include <glm/glm.hpp>

#include "engine/object.h"
#include "engine/registry.h"
#include "engine/ui/enum_field.h"
#include "engine/ui/graphics.h"
#include "engine/ui/pointer.h"
#include "platform/tween/easing.h"

namespace sd {

enum class UiEffect { None, SlideLeft, SlideRight, SlideTop, SlideBottom, Fade, Scale };
SD_UI_ENUM_FIELD(UiEffect, "none", "slideLeft", "slideRight", "slideTop", "slideBottom", "fade",
                 "scale");

// Idle loops: pulse scales the element by 1 +- loopAmount (a fraction); shake
// turns it by +- loopAmount degrees; bob moves it up and down by loopAmount
// canvas units. One cycle every loopPeriod seconds.
enum class UiLoop { None, Pulse, Shake, Bob };
SD_UI_ENUM_FIELD(UiLoop, "none", "pulse", "shake", "bob");

class UiAnimation : public Component {
 public:
  enum class Phase { Idle, In, Out };

  UiEffect inEffect = UiEffect::Scale;
  Ease inEasing = Ease::EaseOutBack;
  float inDuration = 0.35f;
  float inDelay = 0.0f;
  UiEffect outEffect = UiEffect::Scale;
  Ease outEasing = Ease::EaseInBack;
  float outDuration = 0.25f;
  float outDelay = 0.0f;
  // Canvas units a slide travels; 0: the canvas width or height.
  float slideDistance = 0.0f;
  // Plays in each time the object is enabled.
  bool playInOnEnable = true;
  // Deactivates the object when a play-out ends.
  bool deactivateOnPlayOut = true;
  // Counts real time (true) or game time.
  bool unscaledTime = true;
  UiLoop loopEffect = UiLoop::None;
  float loopPeriod = 1.0f;
  float loopAmount = 0.08f;
  // Scene bindings run when a phase ends.
  Callbacks onPlayInDone;
  Callbacks onPlayOutDone;

  void playIn() { playIn(nullptr); }
  void playOut() { playOut(nullptr); }
  void playIn(std::function<void()> done);
  void playOut(std::function<void()> done);
  // Jumps to rest (Idle), dropping the pending done callback.
  void stop();

  Phase phase() const { return state_->phase; }
  bool isPlaying() const { return state_->phase != Phase::Idle; }
  // 0..1 through the current phase (after its delay); 0 while idle.
  float progress() const;

  void onCreate() override;
  void onEnable() override;
  void onDisable() override;
  void onFrame() override;

 private:
  struct Graphic {
    Ref<Component> widget;  // an Image or a Text
    float alpha = 1;
  };
  struct State {
    bool hasRest = false;
    bool posed = false;  // the Transform shows an animated pose, not the rest pose
    glm::vec3 restPosition{0};
    glm::vec3 restScale{1};
    glm::quat restRotation{1, 0, 0, 0};
    Phase phase = Phase::Idle;
    float elapsed = 0;  // seconds into the phase, delay included
    float loopTime = 0;
    std::function<void()> done;
    std::vector<Graphic> faded;  // base alphas while a fade owns them
  };

  void captureRest();
  void toRest();
  void begin(Phase p, std::function<void()> done);
  void finish();
  void apply();
  void applyEffect(UiEffect effect, float visible);  // visible: 0 gone .. 1 at rest
  void setAlpha(float a);
  void restoreAlpha();
  glm::vec2 canvasSize() const;

  Fresh<State> state_;  // a copy (an instantiated template) starts fresh
};

}  // namespace sd
