// MainMenuHandler: see selection.h for the static choices it carries between scenes.
#pragma once

#include "engine/object.h"
#include "game/frontend/selection.h"

namespace sd {

class MainMenuHandler : public Component, public MainMenuSelection {
 public:
};

}  // namespace sd
