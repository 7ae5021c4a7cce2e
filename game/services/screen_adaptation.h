// Fitting the interface to the screen.
//
//   ScreenResolutionHandler  at creation, sets how every canvas scaler loaded at
//                            that moment (active or not) matches width or height,
//                            from the screen's aspect ratio: wider than
//                            `referenceAspectRatio` gets 0 (scale by width) up to
//                            1.7, 0.8 above 1.7 and 1 from 2:1 on; narrower
//                            screens keep the scene's setting. It logs
//                            "Aspect Ratio : A , width : W , height : H".
//   GUIManager               draws the minimap (a camera's render texture) in
//                            the upper-left corner: 3% of the screen width from
//                            the left, 5% of its height from the top, 18% of the
//                            width wide and 28% of the height tall, every frame
//                            for the screen size of that frame, except while
//                            one of its `hiddenWhile` panels is shown. The
//                            camera drawing the map draws it at the size it is
//                            shown at (never larger than its own target size):
//                            a bigger picture only costs pixels the screen
//                            averages away.
//   CursorLockHide           hides the pointer at start and keeps it locked.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/gfx/camera.h"
#include "engine/instance.h"
#include "engine/object.h"
#include "engine/ui/rect_transform.h"

namespace sd {

struct Material;

class ScreenResolutionHandler;
using ScreenResolutionHandlerSlot = Instance<ScreenResolutionHandler>;

class ScreenResolutionHandler : public Component {
 public:
  float referenceAspectRatio = 1.5f;
  static constexpr ScreenResolutionHandlerSlot Instance{};

  // The match value for a screen of this aspect ratio; nullopt: leave the scalers.
  static std::optional<float> matchFor(float aspect, float referenceAspectRatio);
  void setCanvasScalers();

  void onCreate() override;
  void onDestroy() override { Instance.release(this); }
};

class GUIManager : public Component {
 public:
  // The render texture the minimap camera draws into (its targetTexture).
  std::string MiniMapTexture = "minimap";
  // Tints the map (its colour; white when unset).
  std::shared_ptr<Material> MiniMapMaterial;
  // The map is drawn over every canvas, so it steps aside while any of these is
  // shown (the pause dialog, the loading screen, ...).
  std::vector<Ref<GameObject>> hiddenWhile;

  // The minimap's rectangle on a screen of this size, in pixels from the top left.
  static UiRect minimapRect(float screenWidth, float screenHeight);
  // The map's picture size for its camera's own target size (the largest it is
  // drawn at) on a screen of this size: the size it is shown at, in the camera's
  // proportions.
  static glm::ivec2 mapPictureSize(glm::ivec2 own, float screenWidth, float screenHeight);

  void onStart() override;
  void onLateFrame() override;

 private:
  void fitCamera();
  Ref<Camera> camera_;
  glm::ivec2 ownSize_{0};  // the camera's target size as the scene set it
};

class CursorLockHide : public Component {
 public:
  void onStart() override;
  void onFrame() override;
};

}  // namespace sd
