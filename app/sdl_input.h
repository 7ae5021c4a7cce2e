// SDL events into sd::Input: keyboard, mouse, touch and game controllers.
//
// Pointer positions are in drawable pixels (the engine's screen size), so
// they match the UI layout on high-density screens too. Touch: every finger is
// an Input touch; the first finger down also drives the pointer. The mouse
// events SDL synthesises from touches are ignored (the fingers already count).
//
// Game controller mapping (any number of controllers; opened when plugged in):
//
//   | control              | game input                                   |
//   |----------------------|----------------------------------------------|
//   | left stick X         | axis "Horizontal" (steer / walk sideways)     |
//   | right trigger        | axis "Vertical" + (throttle)                  |
//   | left trigger         | axis "Vertical" - (brake, then reverse)       |
//   | left stick Y         | axis "Vertical" (walking; up is forward)      |
//   | D-pad                | arrow keys                                    |
//   | A                    | F (get in / out of the car)                   |
//   | B                    | Space (brake)                                 |
//   | X, right shoulder    | LeftShift (nitro)                             |
//   | Y                    | K (cinematic camera)                          |
//   | Start                | Escape (pause)                                |
//
// Sticks have a dead zone (0.15 on X, 0.25 on Y) rescaled to keep the full
// range. Axes and keys are written only when the controller's value changes,
// so an idle controller never overrides the keyboard or on-screen controls.
#pragma once

union SDL_Event;

namespace sd {

class Engine;

// Feeds one SDL event (call for every polled event, before Engine::tick).
void feedSdlEvent(Engine& engine, const SDL_Event& event);
// Reads the open game controllers into the input (once per frame, after the
// events). Needs SDL's game controller subsystem initialised; does nothing otherwise.
void updateGamepad(Engine& engine);
// Applies Input's cursorVisible / cursorLocked to the SDL cursor (once per frame).
void syncCursor(Engine& engine);

}  // namespace sd
