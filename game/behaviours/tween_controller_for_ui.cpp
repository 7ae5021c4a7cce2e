/*
 * Builds one tween request from the component's fields at each enabling and starts it on the
 * component's own object. The operation is chosen first, then the target, then the shared options.
 * Nothing is cached, so changed fields or a moved reference object count from the next enabling
 * on. Fields that give no plan start no tween.
 */
#include "game/behaviours/tween_controller_for_ui.h"

#include "engine/audio/audio_source.h"
#include "engine/registry.h"

namespace sd {

std::optional<TweenControllerForUi::Plan> TweenControllerForUi::plan() const {
  Plan p;
  const char* key = nullptr;
  switch (_type) {
    case type::MoveTo: p.kind = TweenKind::MoveTo; key = "position"; break;
    case type::RotateBy: p.kind = TweenKind::RotateBy; key = "rotation"; break;
    case type::RotateTo: p.kind = TweenKind::RotateTo; key = "rotation"; break;
    case type::ScaleTo: p.kind = TweenKind::ScaleTo; key = "scale"; break;
    // An enum class can hold a number outside its named values, such as 7 from a cast; that ends
    // here without a plan.
    default: return std::nullopt;
  }
  switch (_transformType) {
    case transformType::obj: {
      if (!_pos) return std::nullopt;
      // Both rotations take the last branch and pass a quaternion, while the vector3 source passes
      // degrees under the same "rotation" key.
      if (p.kind == TweenKind::MoveTo) p.options.emplace_back(key, _pos->position());
      else if (p.kind == TweenKind::ScaleTo) p.options.emplace_back(key, _pos->localScale());
      else p.options.emplace_back(key, _pos->rotation());
      break;
    }
    case transformType::vector3: p.options.emplace_back(key, _vec3); break;
    // The axis name replaces the key chosen above: ScaleTo with `_xyz` "y" and `_val` 2 gives the
    // pair ("y", 2).
    case transformType::val: p.options.emplace_back(_xyz, _val); break;
    default: return std::nullopt;
  }
  p.options.emplace_back("time", speed_time);
  p.options.emplace_back("delay", delay);
  p.options.emplace_back("islocal", islocal);
  p.options.emplace_back("ignoretimescale", ignoretimescale);
  p.options.emplace_back("easetype", easetype);
  p.options.emplace_back("looptype", looptypes);
  return p;
}

void TweenControllerForUi::onEnable() {
  if (auto p = plan()) Tween::start(p->kind, gameObject(), p->options);
}

void TweenControllerForUi::playSound() {
  if (auto* s = getComponent<AudioSource>()) s->Play();
}

SD_COMPONENT(TweenControllerForUi) {
  t.field("_type", &TweenControllerForUi::_type);
  t.field("_transformType", &TweenControllerForUi::_transformType);
  t.field("_pos", &TweenControllerForUi::_pos);
  t.field("_vec3", &TweenControllerForUi::_vec3);
  t.field("_xyz", &TweenControllerForUi::_xyz);
  t.field("_val", &TweenControllerForUi::_val);
  t.field("speed_time", &TweenControllerForUi::speed_time);
  t.field("delay", &TweenControllerForUi::delay);
  t.field("islocal", &TweenControllerForUi::islocal);
  t.field("ignoretimescale", &TweenControllerForUi::ignoretimescale);
  t.field("easetype", &TweenControllerForUi::easetype);
  t.field("looptypes", &TweenControllerForUi::looptypes);
  t.method("playSound", &TweenControllerForUi::playSound);
}

}  // namespace sd
