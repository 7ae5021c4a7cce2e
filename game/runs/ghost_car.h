// GhostCar: a see-through copy of the car that drives the player's best run of
// the level, step for step with the running clock, so the player races it.
//
// At the first frame it reads the level's ghost file (run_records.h, ghost_file.h)
// and builds its look from the meshes of the vehicle that set the record
// (Body, wheels, door panel), each with its own tinted, translucent material. It
// has no collider and no rigid body: it touches nothing and triggers nothing. It
// follows LevelRun's clock (nothing to show before the countdown ends; at its own
// finish it stays there) and is hidden while "GhostHidden" is 1, which
// ToggleGhost switches (the pause panel's ghost button). A replay shows no ghost:
// the player's car is the replay.
#pragma once

#include <optional>

#include <glm/glm.hpp>

#include "engine/handle.h"
#include "engine/instance.h"
#include "engine/object.h"
#include "game/runs/ghost_file.h"

namespace sd {

class Text;

class GhostCar : public Component {
 public:
  static constexpr Instance<GhostCar> instance{};

  glm::vec4 tint{0.55f, 0.85f, 1.0f, 1.0f};
  float transparency = 0.55f;  // 0 opaque .. 1 invisible
  Ref<Text> toggleLabel;       // the ghost button's caption: "GHOST: ON" / "GHOST: OFF"

  // Shows or hides the ghost and saves the choice.
  void ToggleGhost();
  bool hasRun() const { return run_.has_value(); }
  // The ghost's body is showing now.
  bool showing() const;
  GameObject* body() const { return body_.get(); }

  void onCreate() override;
  void onStart() override;
  void onLateFrame() override;

 private:
  void build(const GameObject& car);
  void updateLabel();

  std::optional<runs::GhostRun> run_;
  Ref<GameObject> body_;
};

}  // namespace sd
