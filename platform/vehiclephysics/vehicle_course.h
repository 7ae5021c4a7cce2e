// A driving course and cars built in code: a long flat slab with ramps across
// it, and a car with a box shell, a rigid body, a VehicleController and four
// wheel objects. The vehicle tests and the vehicle benchmark drive the same
// scenes; tools may use them to try a tuning.
#pragma once

#include <glm/glm.hpp>

#include "engine/world.h"
#include "platform/vehiclephysics/vehicle_controller.h"

namespace sd {

struct CourseOptions {
  float length = 1500;      // the slab runs from z = -50 to z = length; its top is y = 0
  float width = 60;         // centred on x = 0
  int ramps = 0;            // ramps across the whole width
  float firstRamp = 150;    // z where the first ramp starts
  float rampSpacing = 300;  // z from one ramp's start to the next
  float rampAngle = 12;     // degrees
  float rampLength = 8;     // along z
};

// Builds the course under a new root object "Course" and returns that root.
GameObject& buildCourse(World& world, const CourseOptions& options = {});

// A car named `name` with `tuning`, standing at `position` (the shell's centre;
// y = 0.6 puts it on the slab) facing `heading` degrees (0 = +Z).
VehicleController& spawnCar(World& world, const VehicleTuning& tuning, const glm::vec3& position,
                            float heading = 0, const std::string& name = "Car");

}  // namespace sd
