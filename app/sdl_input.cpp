/*
 * Translates SDL events and polled controller state into the engine's Input. Keyboard, mouse,
 * touch and focus arrive one event at a time through feedSdlEvent(), while sticks, triggers and
 * pad buttons are read once a frame by updateGamepad(), which writes only differences from the
 * values it wrote last. Both share one SdlInputState per engine, holding the open controllers, the
 * finger that drives the pointer and those last values. syncCursor() goes the other way, from
 * Input to the SDL cursor.
 */
#include "app/sdl_input.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <unordered_map>

#include "engine/engine.h"

namespace sd {

namespace {

// Scancodes name physical key positions, so the mapping doesn't follow the keyboard layout. The
// ranges rely on Key listing its letters, digits and function keys in the same order as SDL:
// SDL_SCANCODE_C is A + 2 and becomes Key::A + 2. SDL puts 0 after 9, so zero is handled in the
// switch.
Key keyFromScancode(SDL_Scancode sc) {
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
    return static_cast<Key>(static_cast<int>(Key::A) + (sc - SDL_SCANCODE_A));
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9)
    return static_cast<Key>(static_cast<int>(Key::Num1) + (sc - SDL_SCANCODE_1));
  if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9)
    return static_cast<Key>(static_cast<int>(Key::Num1) + (sc - SDL_SCANCODE_KP_1));
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12)
    return static_cast<Key>(static_cast<int>(Key::F1) + (sc - SDL_SCANCODE_F1));
  switch (sc) {
    case SDL_SCANCODE_0:
    case SDL_SCANCODE_KP_0: return Key::Num0;
    case SDL_SCANCODE_UP: return Key::Up;
    case SDL_SCANCODE_DOWN: return Key::Down;
    case SDL_SCANCODE_LEFT: return Key::Left;
    case SDL_SCANCODE_RIGHT: return Key::Right;
    case SDL_SCANCODE_SPACE: return Key::Space;
    case SDL_SCANCODE_LSHIFT: return Key::LeftShift;
    case SDL_SCANCODE_RSHIFT: return Key::RightShift;
    case SDL_SCANCODE_LCTRL: return Key::LeftCtrl;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return Key::Return;
    case SDL_SCANCODE_ESCAPE: return Key::Escape;
    case SDL_SCANCODE_TAB: return Key::Tab;
    case SDL_SCANCODE_BACKSPACE: return Key::Backspace;
    default: return Key::None;
  }
}

// Controller buttons and the keys they press.
struct ButtonKey {
  SDL_GameControllerButton button;
  Key key;
};
// Two buttons may share a key, as X and the right shoulder do; updateGamepad() holds the key down
// while either is pressed.
const ButtonKey kButtonKeys[] = {
    {SDL_CONTROLLER_BUTTON_A, Key::F},
    {SDL_CONTROLLER_BUTTON_B, Key::Space},
    {SDL_CONTROLLER_BUTTON_X, Key::LeftShift},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, Key::LeftShift},
    {SDL_CONTROLLER_BUTTON_Y, Key::K},
    {SDL_CONTROLLER_BUTTON_START, Key::Escape},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, Key::Up},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, Key::Down},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, Key::Left},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, Key::Right},
};

// Rescales what lies beyond the dead zone so that the output starts at 0 instead of jumping to dz.
// With dz = 0.15, v = -0.575 gives (0.575 - 0.15) / 0.85 = 0.5, and copysign makes it -0.5.
float deadZone(float v, float dz) {
  float a = std::abs(v);
  if (a <= dz) return 0;
  return std::copysign(std::min(1.0f, (a - dz) / (1 - dz)), v);
}
float axisValue(SDL_GameController* c, SDL_GameControllerAxis a) {
  // SDL axes run from -32768 to 32767, so the lowest value would land just below -1 without the
  // max.
  return std::max(-1.0f, static_cast<float>(SDL_GameControllerGetAxis(c, a)) / 32767.0f);
}

// Per-engine state of the SDL input bridge.
struct SdlInputState {
  explicit SdlInputState(Engine&) {}
  ~SdlInputState() {
    // After SDL_Quit the controllers are already gone.
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER))
      for (auto& [id, c] : controllers) SDL_GameControllerClose(c);
  }
  std::optional<SDL_FingerID> primaryFinger;
  std::unordered_map<SDL_JoystickID, SDL_GameController*> controllers;
  // Set once updateGamepad() has looked for controllers that were already plugged in.
  bool scanned = false;
  float horizontal = 0, vertical = 0;  // last values written
  // Which keys the controllers held down at the last update; a key is written again only when this
  // changes.
  std::array<bool, static_cast<size_t>(Key::Count)> padKeys{};

  void open(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) return;
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    // The first scan and an added event can both name the same controller; the instance id keeps
    // it from being opened twice.
    if (controllers.count(id)) return;
    if (SDL_GameController* c = SDL_GameControllerOpen(deviceIndex)) {
      controllers[id] = c;
      logInfo(std::string("game controller connected: ") +
              (SDL_GameControllerName(c) ? SDL_GameControllerName(c) : "unnamed"));
    }
  }
  // Keys and axes the controller held are not released here. The next updateGamepad() no longer
  // counts it, finds the totals changed and writes the releases.
  void close(SDL_JoystickID id) {
    auto it = controllers.find(id);
    if (it == controllers.end()) return;
    SDL_GameControllerClose(it->second);
    controllers.erase(it);
    logInfo("game controller disconnected");
  }
};

// Window coordinates to drawable pixels (they differ on high-density screens).
glm::vec2 toPixels(Engine& e, Uint32 windowId, float x, float y) {
  // A 1280-wide window with a 2560-pixel screen turns x = 100 into 200. If the window is gone or
  // has no size, the coordinates pass through unscaled, which also avoids a division by zero.
  SDL_Window* w = SDL_GetWindowFromID(windowId);
  if (!w) return {x, y};
  int ww = 0, wh = 0;
  SDL_GetWindowSize(w, &ww, &wh);
  if (ww <= 0 || wh <= 0) return {x, y};
  return {x * static_cast<float>(e.screenWidth()) / static_cast<float>(ww),
          y * static_cast<float>(e.screenHeight()) / static_cast<float>(wh)};
}

void releaseAll(Engine& e, SdlInputState& s) {
  Input& in = e.input();
  for (int k = 1; k < static_cast<int>(Key::Count); ++k) in.setKey(static_cast<Key>(k), false);
  in.setPointerButton(false);
  // A copy, since setTouch() is called on the same Input while the loop runs.
  std::vector<Input::Touch> touches = in.touches();
  for (auto& t : touches) in.setTouch(t.id, t.position, false);
  s.primaryFinger.reset();
  // Forgets the pad's keys as well, so a button still held counts as a new press at the next
  // updateGamepad().
  s.padKeys.fill(false);
}

}  // namespace

void feedSdlEvent(Engine& engine, const SDL_Event& ev) {
  Input& in = engine.input();
  SdlInputState& s = engine.service<SdlInputState>();
  switch (ev.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // Auto-repeat sends more key-down events while a key is held; only the real press and
      // release count.
      if (ev.key.repeat) break;
      Key k = keyFromScancode(ev.key.keysym.scancode);
      if (k != Key::None) in.setPhysicalKey(k, ev.type == SDL_KEYDOWN);
      break;
    }
    case SDL_MOUSEMOTION:
      if (ev.motion.which == SDL_TOUCH_MOUSEID) break;
      in.setPointer(toPixels(engine, ev.motion.windowID, static_cast<float>(ev.motion.x),
                             static_cast<float>(ev.motion.y)));
      // Movement can use the same conversion because it is a pure scale with no offset.
      in.addPointerDelta(toPixels(engine, ev.motion.windowID, static_cast<float>(ev.motion.xrel),
                                  static_cast<float>(ev.motion.yrel)));
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT) break;
      in.setPointer(toPixels(engine, ev.button.windowID, static_cast<float>(ev.button.x),
                             static_cast<float>(ev.button.y)));
      in.setPointerButton(ev.type == SDL_MOUSEBUTTONDOWN);
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // Finger positions are 0..1 across the window.
      glm::vec2 p(ev.tfinger.x * static_cast<float>(engine.screenWidth()),
                  ev.tfinger.y * static_cast<float>(engine.screenHeight()));
      bool down = ev.type != SDL_FINGERUP;
      in.setTouch(static_cast<int64_t>(ev.tfinger.fingerId), p, down);
      if (ev.type == SDL_FINGERDOWN && !s.primaryFinger) s.primaryFinger = ev.tfinger.fingerId;
      // An empty primaryFinger equals no id, so other fingers only update their own touch. When
      // the primary finger lifts, those still down don't take over the pointer; the next finger to
      // go down does.
      if (s.primaryFinger == ev.tfinger.fingerId) {
        if (ev.type == SDL_FINGERMOTION)
          in.addPointerDelta({ev.tfinger.dx * static_cast<float>(engine.screenWidth()),
                              ev.tfinger.dy * static_cast<float>(engine.screenHeight())});
        in.setPointer(p);
        in.setPointerButton(down);
        if (!down) s.primaryFinger.reset();
      }
      break;
    }
    case SDL_CONTROLLERDEVICEADDED:
      s.open(ev.cdevice.which);  // a device index
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      s.close(ev.cdevice.which);  // an instance id
      break;
    case SDL_WINDOWEVENT:
      // Keys released while another window had focus never reach us.
      if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) releaseAll(engine, s);
      break;
    default:
      break;
  }
}

void updateGamepad(Engine& engine) {
  if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) return;
  SdlInputState& s = engine.service<SdlInputState>();
  if (!s.scanned) {  // controllers plugged in before we started
    s.scanned = true;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) s.open(i);
  }
  Input& in = engine.input();
  // Controllers are added together: the right trigger fully pressed gives +1, and the left at
  // 0.525 takes off (0.525 - 0.05) / 0.95 = 0.5, leaving v = 0.5.
  float h = 0, v = 0;
  std::array<bool, static_cast<size_t>(Key::Count)> keys{};
  for (auto& [id, c] : s.controllers) {
    h += deadZone(axisValue(c, SDL_CONTROLLER_AXIS_LEFTX), 0.15f);
    v -= deadZone(axisValue(c, SDL_CONTROLLER_AXIS_LEFTY), 0.25f);  // stick up is negative
    v += deadZone(axisValue(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT), 0.05f);
    v -= deadZone(axisValue(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT), 0.05f);
    for (auto& bk : kButtonKeys)
      if (SDL_GameControllerGetButton(c, bk.button)) keys[static_cast<size_t>(bk.key)] = true;
  }
  // Several controllers, or a stick and a trigger together, can add up to more than 1.
  h = std::clamp(h, -1.0f, 1.0f);
  v = std::clamp(v, -1.0f, 1.0f);
  // The assignment inside the call stores the new value for the next comparison and passes it on.
  if (h != s.horizontal) in.setVirtualAxis("Horizontal", s.horizontal = h);
  if (v != s.vertical) in.setVirtualAxis("Vertical", s.vertical = v);
  for (size_t k = 0; k < keys.size(); ++k)
    if (keys[k] != s.padKeys[k]) {
      in.setKey(static_cast<Key>(k), keys[k]);
      s.padKeys[k] = keys[k];
    }
}

void syncCursor(Engine& engine) {
  const Input& in = engine.input();
  bool locked = in.cursorLocked();
  // SDL is called only when its mode differs from what Input asks for, so this can run every
  // frame.
  if ((SDL_GetRelativeMouseMode() == SDL_TRUE) != locked)
    SDL_SetRelativeMouseMode(locked ? SDL_TRUE : SDL_FALSE);
  // A locked cursor is hidden even when Input says it is visible.
  int shown = in.cursorVisible() && !locked ? SDL_ENABLE : SDL_DISABLE;
  // SDL_QUERY returns the current state without changing it.
  if (SDL_ShowCursor(SDL_QUERY) != shown) SDL_ShowCursor(shown);
}

}  // namespace sd
