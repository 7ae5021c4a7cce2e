// Camera, Light, RenderSettings and WaterSurface: behaviour and registration.
#include <cmath>

#include "engine/assets.h"
#include "engine/engine.h"
#include "engine/gfx/camera.h"
#include "engine/gfx/light.h"
#include "engine/gfx/render_settings.h"
#include "engine/gfx/water_surface.h"
#include "engine/registry.h"

#include <glm/gtc/matrix_transform.hpp>

namespace sd {

// Built from position and rotation only, so the object's scale has no effect. With the camera
// unrotated at (0, 2, -10), the world point (3, 2, 0) becomes (3, 0, -10) in eye space: three to
// the right and ten in front.
glm::mat4 Camera::viewMatrix() const {
  const Transform& t = transform();
  glm::quat q = t.rotation();
  glm::vec3 r = q * glm::vec3(1, 0, 0), u = q * glm::vec3(0, 1, 0), f = q * glm::vec3(0, 0, 1);
  glm::vec3 e = t.position();
  // Rows: right, up, -forward. Our world is left-handed (X right, Y up, Z forward)
  // and GL eye space looks down -Z, so the view carries the mirror.
  glm::mat4 v(1.0f);
  // glm indexes by column first, so v[3][0] is the last column of the top row. Each line here
  // fills one row: an axis, then the offset that brings the camera's position to the origin.
  v[0][0] = r.x; v[1][0] = r.y; v[2][0] = r.z; v[3][0] = -glm::dot(r, e);
  v[0][1] = u.x; v[1][1] = u.y; v[2][1] = u.z; v[3][1] = -glm::dot(u, e);
  v[0][2] = -f.x; v[1][2] = -f.y; v[2][2] = -f.z; v[3][2] = glm::dot(f, e);
  return v;
}

glm::mat4 Camera::projectionMatrix(float aspect) const {
  // The clamps keep the divisions in the projection away from zero when a scene sets a zero near
  // plane, a far plane at or before the near one, or an output with no width.
  float n = std::max(nearClipPlane, 1e-3f), fa = std::max(farClipPlane, n + 1e-3f);
  aspect = std::max(aspect, 1e-3f);
  if (orthographic) {
    // The size is half the height, so 30 at an aspect of 2 shows 60 units up and down and 120
    // across.
    float h = orthographicSize, w = h * aspect;
    return glm::ortho(-w, w, -h, h, n, fa);
  }
  return glm::perspective(glm::radians(std::clamp(fieldOfView, 1.0f, 179.0f)), aspect, n, fa);
}

// Goes from world to eye to clip space, divides by w, then maps -1..1 to pixels with y flipped.
// For the default 60 degree view at 1280x720 from (0, 2, -10), the point (0, 4, 0) has ndc.y of
// about 0.346 and lands at y of about 235, above the centre at 360.
glm::vec3 Camera::worldToScreenPoint(const glm::vec3& world, int width, int height) const {
  glm::vec4 eye = viewMatrix() * glm::vec4(world, 1);
  glm::vec4 clip = projectionMatrix(static_cast<float>(width) / static_cast<float>(std::max(height, 1))) * eye;
  // In perspective w is zero for points in the camera's own plane and negative behind it, where x
  // and y come out mirrored. Callers must check that z is positive before using the position.
  float w = std::abs(clip.w) > 1e-6f ? clip.w : 1e-6f;
  glm::vec2 ndc(clip.x / w, clip.y / w);
  return {(ndc.x * 0.5f + 0.5f) * static_cast<float>(width),
          (0.5f - ndc.y * 0.5f) * static_cast<float>(height), -eye.z};
}

// The comparison is strict, so among cameras of equal depth the one earliest in the live list
// wins.
Camera* Camera::main() {
  Camera* best = nullptr;
  for (Camera* c : LiveList<Camera>::all())
    if (c->targetTexture.empty() && (!best || c->depth > best->depth)) best = c;
  return best;
}

std::vector<Camera*> Camera::textureCameras() {
  std::vector<Camera*> out;
  for (Camera* c : LiveList<Camera>::all())
    if (!c->targetTexture.empty()) out.push_back(c);
  return out;
}

// The last light in the live list wins: one enabled later takes over, and the earlier one returns
// when it is disabled.
Light* Light::sun() {
  auto& all = LiveList<Light>::all();
  return all.empty() ? nullptr : all.back();
}

// If the lookup throws, the assignment never happens, so the previous skybox stays and the error
// is only logged.
void RenderSettings::SetSky(const std::string& name) {
  try {
    skybox = Assets::get().find<Material>(name);
  } catch (const std::exception& e) {
    logError(std::string("RenderSettings.SetSky: ") + e.what());
  }
}

RenderSettings* RenderSettings::current() {
  auto& all = LiveList<RenderSettings>::all();
  return all.empty() ? nullptr : all.back();
}

const RenderSettings& RenderSettings::defaults() {
  static const RenderSettings* d = new RenderSettings();  // never freed: outlives handles
  return *d;
}

// Waves move without any transform changing, so the visible stamp has to be told. When game time
// stands still the surface does too, and no mark is made.
void WaterSurface::onFrame() {
  if (deltaTime() > 0) engine().markVisibleChange();
}

// Sums two sine waves running in different directions. Their weights add up to 1, so the offset
// stays within waveHeight either way.
float WaterSurface::waveOffset(glm::vec2 p, float time) const {
  // k is radians per unit of distance; the floor on the length avoids dividing by zero.
  float k = 6.2831853f / std::max(waveLength, 0.1f);
  // The deep-water relation, where longer waves travel faster. A length of 10 gives k of about
  // 0.63 and w of about 2.5 radians a second at waveSpeed 1, a period of roughly 2.5 seconds. The
  // second wave has 1.7 times the k and 1.3 times the w, close to the square root of 1.7, so it
  // follows the same relation.
  float w = std::sqrt(9.81f * k) * waveSpeed;
  return waveHeight * (0.6f * std::sin(k * (0.8f * p.x + 0.6f * p.y) + w * time) +
                       0.4f * std::sin(1.7f * k * (-0.4f * p.x + 0.9f * p.y) + 1.3f * w * time));
}

// The strings are the registered names and are independent of the C++ members, so renaming a
// member leaves its registered name as it was.
SD_COMPONENT(Camera) {
  t.field("fieldOfView", &Camera::fieldOfView);
  t.field("nearClipPlane", &Camera::nearClipPlane);
  t.field("farClipPlane", &Camera::farClipPlane);
  t.field("depth", &Camera::depth);
  t.field("orthographic", &Camera::orthographic);
  t.field("orthographicSize", &Camera::orthographicSize);
  t.field("clearToSky", &Camera::clearToSky);
  t.field("backgroundColor", &Camera::backgroundColor);
  t.field("targetTexture", &Camera::targetTexture);
  t.field("targetWidth", &Camera::targetWidth);
  t.field("targetHeight", &Camera::targetHeight);
  t.field("drawEffects", &Camera::drawEffects);
}

SD_COMPONENT(Light) {
  t.field("color", &Light::color);
  t.field("intensity", &Light::intensity);
  t.field("shadows", &Light::shadows);
  t.field("shadowStrength", &Light::shadowStrength);
}

SD_COMPONENT(RenderSettings) {
  t.field("skyTop", &RenderSettings::skyTop);
  t.field("skyHorizon", &RenderSettings::skyHorizon);
  t.field("skyBottom", &RenderSettings::skyBottom);
  t.field("skybox", &RenderSettings::skybox);
  t.field("fog", &RenderSettings::fog);
  t.field("fogFromSky", &RenderSettings::fogFromSky);
  t.field("fogColor", &RenderSettings::fogColor);
  t.field("fogStart", &RenderSettings::fogStart);
  t.field("fogEnd", &RenderSettings::fogEnd);
  t.field("fogDensity", &RenderSettings::fogDensity);
  t.field("ambientSky", &RenderSettings::ambientSky);
  t.field("ambientGround", &RenderSettings::ambientGround);
  t.field("ambientIntensity", &RenderSettings::ambientIntensity);
  t.field("shadowDistance", &RenderSettings::shadowDistance);
  t.method("SetSky", &RenderSettings::SetSky);
}

SD_COMPONENT(WaterSurface) {
  t.field("size", &WaterSurface::size);
  t.field("shallowColor", &WaterSurface::shallowColor);
  t.field("deepColor", &WaterSurface::deepColor);
  t.field("waveHeight", &WaterSurface::waveHeight);
  t.field("waveLength", &WaterSurface::waveLength);
  t.field("waveSpeed", &WaterSurface::waveSpeed);
  t.field("transparency", &WaterSurface::transparency);
  t.field("resolution", &WaterSurface::resolution);
}

}  // namespace sd
