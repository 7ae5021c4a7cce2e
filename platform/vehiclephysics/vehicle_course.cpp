/*
 * Builds a straight test course and a complete car from box colliders and child objects. Both
 * builders create everything through the given world and return references into it. The ground's
 * top lies at y = 0, and each ramp is placed to meet that height.
 */
#include "platform/vehiclephysics/vehicle_course.h"

#include <cmath>

#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"

namespace sd {

namespace {
GameObject& box(World& w, const std::string& name, GameObject* parent, glm::vec3 pos, glm::vec3 size) {
  GameObject& o = w.create(name, parent);
  o.transform().setLocalPosition(pos);
  auto& c = o.addComponent<Collider>();
  c.shape = ColliderShape::Box;
  c.size = size;
  return o;
}
}  // namespace

GameObject& buildCourse(World& world, const CourseOptions& o) {
  GameObject& root = world.create("Course");
  // The extra 50 lies behind the origin: a length of 200 gives a slab centred at z = 75, spanning
  // -50 to 200.
  float len = o.length + 50;
  box(world, "Ground", &root, {0, -0.5f, o.length - len / 2}, {o.width, 1, len});
  // A ramp is a tilted slab whose top rises from the ground at its start.
  const float thick = 0.5f;
  float a = glm::radians(o.rampAngle);
  for (int i = 0; i < o.ramps; ++i) {
    float start = o.firstRamp + i * o.rampSpacing;
    float half = o.rampLength / 2;
    // Offsets the centre so that, once tilted, the slab's near top edge lands exactly on y = 0, z
    // = start; the thickness terms cancel the shift the tilt gives the top face.
    glm::vec3 centre(0, half * std::sin(a) - thick / 2 * std::cos(a), start + half * std::cos(a) + thick / 2 * std::sin(a));
    GameObject& r = box(world, "Ramp" + std::to_string(i), &root, centre, {o.width, thick, o.rampLength});
    r.transform().setLocalEulerAngles({-o.rampAngle, 0, 0});
  }
  return root;
}

VehicleController& spawnCar(World& world, const VehicleTuning& tuning, const glm::vec3& position, float heading,
                            const std::string& name) {
  GameObject& car = world.create(name);
  car.setTag("Player");
  car.transform().setLocalPosition(position);
  car.transform().setLocalEulerAngles({0, heading, 0});
  auto& shell = car.addComponent<Collider>();
  shell.shape = ColliderShape::Box;
  shell.size = {1.8f, 0.9f, 4.2f};
  shell.center = {0, 0.15f, 0};
  car.addComponent<RigidBody>();
  const char* names[4] = {"WheelFL", "WheelFR", "WheelRL", "WheelRR"};
  for (int i = 0; i < 4; ++i) {
    GameObject& w = world.create(names[i], &car);
    w.transform().setLocalPosition({i % 2 == 0 ? -0.8f : 0.8f, -0.25f, i < 2 ? 1.3f : -1.3f});
  }
  auto& vc = car.addComponent<VehicleController>();
  // Needs the RigidBody added above, because a tuning also sets the body's mass and centre of
  // mass.
  vc.applyTuning(tuning);
  return vc;
}

}  // namespace sd
