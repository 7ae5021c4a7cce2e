#include "game/vehicle/nitro_custom1.h"

#include "engine/registry.h"
#include "engine/ui/graphics.h"

namespace sd {

void NitroCustom1::onCreate() {
  instance.claim(this);
}

void NitroCustom1::resetNitro() {
  if (GameObject* b = nitro_button.get()) b->setActive(true);
  Nitro_value = kFullTank;
  if (Image* g = nitrobtnimage.get()) g->setFillAmount(1);
}

SD_COMPONENT(NitroCustom1) {
  t.field("nitro_button", &NitroCustom1::nitro_button);
  t.field("nitrobtnimage", &NitroCustom1::nitrobtnimage);
  t.field("Nitro_value", &NitroCustom1::Nitro_value);
  t.method("resetNitro", &NitroCustom1::resetNitro);
}

}  // namespace sd
