/*
 * Turns key, pointer and touch reports into held states and one-frame edges. Setters compare each
 * report with the held state, so a repeated press makes no second edge. Keyboard keys pass through
 * the key map and then join the same path as direct setKey calls. Reports must come before the
 * frame's readers, and endFrame after them.
 */
#include "engine/input.h"

#include <algorithm>

namespace sd {

namespace {
struct KeyNameEntry {
  Key key;
  const char* name;
};
const KeyNameEntry kNames[] = {
    {Key::Up, "Up"},         {Key::Down, "Down"},          {Key::Left, "Left"},
    {Key::Right, "Right"},   {Key::Space, "Space"},        {Key::LeftShift, "LeftShift"},
    {Key::RightShift, "RightShift"}, {Key::LeftCtrl, "LeftCtrl"}, {Key::Return, "Return"},
    {Key::Escape, "Escape"}, {Key::Tab, "Tab"},            {Key::Backspace, "Backspace"},
    {Key::F1, "F1"},   {Key::F2, "F2"},   {Key::F3, "F3"},   {Key::F4, "F4"},
    {Key::F5, "F5"},   {Key::F6, "F6"},   {Key::F7, "F7"},   {Key::F8, "F8"},
    {Key::F9, "F9"},   {Key::F10, "F10"}, {Key::F11, "F11"}, {Key::F12, "F12"},
};
}  // namespace

Key keyFromName(std::string_view name) {
  if (name.size() == 1) {
    char c = name[0];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    // Relies on the letters being consecutive in Key: 'c' folds to 'C' and gives Key::A + 2.
    if (c >= 'A' && c <= 'Z') return static_cast<Key>(static_cast<int>(Key::A) + (c - 'A'));
    if (c >= '0' && c <= '9') return static_cast<Key>(static_cast<int>(Key::Num0) + (c - '0'));
  }
  for (auto& e : kNames)
    if (name == e.name) return e.key;
  if (name == "Shift") return Key::LeftShift;
  if (name == "Esc") return Key::Escape;
  return Key::None;
}

const char* keyName(Key k) {
  static const char* letters[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
                                  "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};
  static const char* digits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
  int i = static_cast<int>(k);
  if (k >= Key::A && k <= Key::Z) return letters[i - static_cast<int>(Key::A)];
  if (k >= Key::Num0 && k <= Key::Num9) return digits[i - static_cast<int>(Key::Num0)];
  for (auto& e : kNames)
    if (e.key == k) return e.name;
  return "None";
}

void Input::setKey(Key k, bool pressed) {
  size_t i = idx(k);
  // A press and release within one frame leave both edges set though held_ ends false, so a quick
  // tap is still seen.
  if (pressed && !held_[i]) down_[i] = true;
  if (!pressed && held_[i]) up_[i] = true;
  held_[i] = pressed;
}

void Input::setPhysicalKey(Key k, bool pressed) {
  // Recorded before the map is applied, so even a key bound to nothing can be chosen for
  // rebinding.
  if (pressed) physicalDown_ = k;
  if (Key g = keyMap_[idx(k)]; g != Key::None) setKey(g, pressed);
}

Input::KeyMap Input::identityKeyMap() {
  KeyMap m{};
  for (size_t i = 0; i < m.size(); ++i) m[i] = static_cast<Key>(i);
  return m;
}

void Input::setKeyMap(const KeyMap& map) {
  // Starts at 1 to skip Key::None. Without this, a key held across the change would be released
  // under its new meaning and its old one would stay held.
  for (size_t i = 1; i < N; ++i)
    if (held_[i]) setKey(static_cast<Key>(i), false);
  keyMap_ = map;
}

float Input::virtualAxis(const std::string& name) const {
  auto it = virtualAxes_.find(name);
  return it == virtualAxes_.end() ? 0.0f : it->second;
}

float Input::getAxis(std::string_view name) const {
  float v = 0;
  if (name == "Horizontal") {
    if (getKey(Key::Right) || getKey(Key::D)) v += 1;
    if (getKey(Key::Left) || getKey(Key::A)) v -= 1;
  } else if (name == "Vertical") {
    if (getKey(Key::Up) || getKey(Key::W)) v += 1;
    if (getKey(Key::Down) || getKey(Key::S)) v -= 1;
  }
  v += virtualAxis(std::string(name));
  // Right held plus a virtual 0.5 makes 1.5, clamped to 1. Other axis names get just their virtual
  // value.
  return std::clamp(v, -1.0f, 1.0f);
}

void Input::setPointerButton(bool held) {
  if (held && !pointerHeld_) pointerDown_ = true;
  if (!held && pointerHeld_) pointerUp_ = true;
  pointerHeld_ = held;
}

void Input::setTouch(int64_t id, glm::vec2 position, bool down) {
  auto it = std::find_if(touches_.begin(), touches_.end(),
                         [&](const Touch& t) { return t.id == id && !t.ended; });
  if (it == touches_.end()) {
    if (down) touches_.push_back({id, position, true, false});
    return;
  }
  it->position = position;
  if (!down) it->ended = true;
}

void Input::endFrame() {
  // Only lifted fingers and edges go; held keys, the held pointer and virtual axes carry over.
  std::erase_if(touches_, [](const Touch& t) { return t.ended; });
  for (auto& t : touches_) t.began = false;
  down_.fill(false);
  up_.fill(false);
  physicalDown_ = Key::None;
  pointerDown_ = pointerUp_ = false;
  pointerDelta_ = glm::vec2(0);
}

}  // namespace sd
