// Input as the game reads it: keys held / pressed / released this frame, the
// "Horizontal" and "Vertical" axes, the pointer (mouse or touch) and virtual
// buttons pressed by on-screen controls. The window layer (or a headless script)
// feeds it at the start of a frame; edges are cleared at the end of the frame.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>

namespace sd {

enum class Key : uint8_t {
  None,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
  Up, Down, Left, Right, Space, LeftShift, RightShift, LeftCtrl, Return, Escape, Tab, Backspace,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Count
};

// "F", "Space", "LeftShift", "Up", ... ; Key::None when unknown.
Key keyFromName(std::string_view name);
const char* keyName(Key k);

class Input {
 public:
  bool getKey(Key k) const { return held_[idx(k)]; }
  bool getKeyDown(Key k) const { return down_[idx(k)]; }
  bool getKeyUp(Key k) const { return up_[idx(k)]; }
  void setKey(Key k, bool pressed);

  // A key as the keyboard reports it: pressed as the game key the player has
  // bound it to (the window feeds keys this way; scripts and gamepads press game
  // keys with setKey). With no bindings every key is itself.
  void setPhysicalKey(Key k, bool pressed);
  // The keyboard key pressed this frame before rebinding (None: none), for the
  // screen that asks the player for a new key.
  Key physicalKeyDown() const { return physicalDown_; }
  // The game key each keyboard key presses (Key::None: nothing). Releases every
  // key held, so nothing stays pressed under its old meaning.
  using KeyMap = std::array<Key, static_cast<size_t>(Key::Count)>;
  void setKeyMap(const KeyMap& map);
  static KeyMap identityKeyMap();

  // -1..1. Keyboard (arrows / WASD) plus whatever virtual source is set
  // (on-screen steering, tilt, gamepad stick), clamped.
  float getAxis(std::string_view name) const;
  // A virtual axis contribution kept until changed (set 0 to release).
  void setVirtualAxis(const std::string& name, float value) { virtualAxes_[name] = value; }
  float virtualAxis(const std::string& name) const;

  // Pointer in window pixels; button 0 is the left button or the first touch.
  glm::vec2 pointer() const { return pointer_; }
  bool pointerHeld() const { return pointerHeld_; }
  bool pointerDown() const { return pointerDown_; }
  bool pointerUp() const { return pointerUp_; }
  void setPointer(glm::vec2 p) { pointer_ = p; }
  void setPointerButton(bool held);
  // Drag since the last frame, in pixels.
  glm::vec2 pointerDelta() const { return pointerDelta_; }
  void addPointerDelta(glm::vec2 d) { pointerDelta_ += d; }

  // Fingers on a touch screen, in screen pixels, for controls held at the same
  // time (pedals and steering). A finger that lifts stays listed with `ended`
  // until the end of the frame; `began` is true in the frame it touched down.
  // The window also mirrors the first finger into the pointer above.
  struct Touch {
    int64_t id = 0;
    glm::vec2 position{0};
    bool began = false;
    bool ended = false;
  };
  const std::vector<Touch>& touches() const { return touches_; }
  // Adds or moves finger `id` (down) or lifts it (!down).
  void setTouch(int64_t id, glm::vec2 position, bool down);

  bool cursorVisible() const { return cursorVisible_; }
  void setCursorVisible(bool v) { cursorVisible_ = v; }
  bool cursorLocked() const { return cursorLocked_; }
  void setCursorLocked(bool v) { cursorLocked_ = v; }

  // Clears the per-frame edges; called by the engine at the end of every frame.
  void endFrame();

 private:
  static size_t idx(Key k) { return static_cast<size_t>(k); }
  static constexpr size_t N = static_cast<size_t>(Key::Count);
  std::array<bool, N> held_{}, down_{}, up_{};
  KeyMap keyMap_ = identityKeyMap();
  Key physicalDown_ = Key::None;
  std::unordered_map<std::string, float> virtualAxes_;
  std::vector<Touch> touches_;
  glm::vec2 pointer_{0}, pointerDelta_{0};
  bool pointerHeld_ = false, pointerDown_ = false, pointerUp_ = false;
  bool cursorVisible_ = true, cursorLocked_ = false;
};

}  // namespace sd
