#include "platform/vehiclephysics/mobile_controller_settings.h"

#include <string>

#include "engine/engine.h"
#include "engine/registry.h"

namespace sd {

int MobileControllerSettings::type_ = MobileControllerSettings::Buttons;

void MobileControllerSettings::setControlType(int type) {
  if (type < Buttons || type > SteeringWheel) {
    logError("unknown control type " + std::to_string(type) + " (0 buttons, 1 tilt, 2 steering wheel)");
    return;
  }
  type_ = type;
}

SD_COMPONENT(MobileControllerSettings) { t.method("setControlType", &MobileControllerSettings::selectControlType); }

}  // namespace sd
