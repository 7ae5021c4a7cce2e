// Headless driving speed: one car lapping a flat course with ramps (and, in one
// scene, trigger gates across the road), stepped through the whole engine frame
// loop at 60 frames per second. The figure that matters is sim_s_per_wall_s,
// simulated seconds per wall-clock second (target: at least 200).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/testing/testing.h"
#include "platform/vehiclephysics/vehicle_course.h"

namespace sd {
namespace {

// Drives at a steady speed and keeps to the middle of the road.
struct LaneDriver : Component {
  float kmh = 90;
  void onPhysicsStep() override {
    auto* car = getComponent<VehicleController>();
    if (!car) return;
    glm::vec3 p = transform().position();
    glm::vec3 fwd = transform().forward();
    VehicleControls c;
    c.throttle = std::clamp((kmh - car->currentSpeed()) / 8.0f, -1.0f, 1.0f);
    c.steer = std::clamp(-0.15f * p.x - 2.0f * fwd.x, -1.0f, 1.0f);
    car->drive(c);
    // Back to the start before the road ends, keeping the car's speed.
    if (p.z > 2700) transform().setPosition({p.x, p.y, 0});
  }
};

struct Scene {
  const char* name;
  const char* tuning;
  int ramps;
  int gates;  // trigger gates across the road
  int props;  // static boxes beside the road, each with a small trigger pickup above it
};

// The named table the benchmarks print figures for.
const Scene kScenes[] = {
    {"light_ramps", "light", 8, 0, 0},
    {"sport_ramps", "sport", 8, 0, 0},
    {"heavy_ramps", "heavy", 8, 0, 0},
    {"light_ramps_gates", "light", 8, 20, 0},
    {"light_ramps_gates_props", "light", 8, 20, 500},
};

void BM_DriveCourse(benchmark::State& state) {
  const Scene& scene = kScenes[state.range(0)];
  state.SetLabel(scene.name);
  testing::TestEngine te;
  World& w = te->world();
  buildCourse(w, {.length = 3000, .ramps = scene.ramps, .firstRamp = 200, .rampSpacing = 300});
  for (int i = 0; i < scene.gates; ++i) {
    GameObject& gate = w.create("Gate" + std::to_string(i));
    gate.transform().setLocalPosition({0, 1.5f, 100.0f + i * 130.0f});
    auto& c = gate.addComponent<Collider>();
    c.size = {20, 3, 2};
    c.isTrigger = true;
  }
  for (int i = 0; i < scene.props; ++i) {
    float side = i % 2 ? 1.0f : -1.0f;
    GameObject& prop = w.create("Prop" + std::to_string(i));
    prop.transform().setLocalPosition({side * (15.0f + (i % 7)), 1, 5.0f * i});
    prop.addComponent<Collider>().size = {2, 2, 2};
    GameObject& pickup = w.create("Pickup", &prop);
    pickup.transform().setLocalPosition({0, 2, 0});
    auto& c = pickup.addComponent<Collider>();
    c.shape = ColliderShape::Sphere;
    c.isTrigger = true;
  }
  const VehicleTuning* tuning = VehicleTuning::find(scene.tuning);
  if (!tuning) {
    state.SkipWithError("no such vehicle tuning in content/vehicle_tunings.json");
    return;
  }
  VehicleController& car = spawnCar(w, *tuning, {0, 0.6f, 0});
  car.gameObject().addComponent<LaneDriver>();
  te.run(5);  // up to speed

  const int framesPerIteration = 60;  // one simulated second
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) te.frames(framesPerIteration);
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  double frames = static_cast<double>(state.iterations()) * framesPerIteration;
  state.counters["sim_s_per_wall_s"] = frames / 60.0 / wall;
  state.counters["us_per_frame"] = wall * 1e6 / frames;
  state.counters["kmh"] = car.currentSpeed();
}

BENCHMARK(BM_DriveCourse)->DenseRange(0, std::size(kScenes) - 1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sd
