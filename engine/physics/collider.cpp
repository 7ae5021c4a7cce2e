/*
 * Ties a collider's lifetime to the physics world: enabling registers it, disabling or destruction
 * unregisters it, and its fields are bound to scene names.
 */
#include "engine/physics/collider.h"

#include "engine/registry.h"

namespace sd {
namespace {
// Null when no engine is current or it has no physics world, so teardown then skips unregistering.
PhysicsWorld* liveWorld() {
  Engine* e = Engine::current();
  return e ? e->findService<PhysicsWorld>() : nullptr;
}
}  // namespace

Collider::~Collider() {
  if (rec_.p)
    if (PhysicsWorld* w = liveWorld()) w->unregisterCollider(*this);
}

void Collider::onEnable() {
  // Loaded before registering, so the world can already find the triangles in `mesh`.
  loadSceneMesh(sceneMesh, mesh, gameObject().path());
  PhysicsWorld::get().registerCollider(*this);
}

void Collider::onDisable() {
  if (PhysicsWorld* w = liveWorld()) w->unregisterCollider(*this);
}

void Collider::setTriangles(std::vector<glm::vec3> verts, std::vector<uint32_t> idx) {
  vertices = std::move(verts);
  indices = std::move(idx);
  shape = ColliderShape::Mesh;
  // Assigning `vertices` or `indices` directly leaves this count unchanged.
  ++meshVersion_;
}

SD_COMPONENT(Collider) {
  t.field("shape", &Collider::shape);
  t.field("size", &Collider::size);
  t.field("center", &Collider::center);
  t.field("radius", &Collider::radius);
  t.field("height", &Collider::height);
  t.field("direction", &Collider::direction);
  t.field("isTrigger", &Collider::isTrigger);
  t.field("friction", &Collider::friction);
  t.field("bounciness", &Collider::bounciness);
  // Binds the asset name, not the `mesh` pointer, which onEnable fills from it.
  t.field("mesh", &Collider::sceneMesh);
  t.field("vertices", &Collider::vertices);
  t.field("indices", &Collider::indices);
  t.method("setEnabled", &Collider::setEnabled);
}

}  // namespace sd
