// Collider: a collision shape on an object, solid or a trigger.
//
// Shapes (scene field "shape"): 0 box (`size`), 1 sphere (`radius`), 2 capsule
// (`radius`, `height` including the caps, along axis `direction` 0 x / 1 y / 2 z),
// 3 mesh (the triangles of the mesh asset named in "mesh", loaded when the object
// first becomes active, or `vertices` and
// `indices` given in code). All are offset by `center` and scaled by the object's
// world scale. A static or trigger mesh collides with its exact triangles; a mesh
// on a moving body collides as the convex hull of its vertices.
//
// A collider belongs to the nearest enabled RigidBody on its object or above it;
// with none it is static (it may still be moved by game code, e.g. a spinning
// pickup). Disabling the component (or deactivating its object) takes it out of
// the world and out of every contact; enabling puts it back. Fields changed at
// run time (size, radius, isTrigger, ...) take effect at the next physics step.
//
// Triggers report onTriggerEnter / onTriggerStay / onTriggerExit to the
// components of both objects; see physics_world.h for the rules.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/gfx/mesh.h"
#include "engine/gfx/mesh_name.h"
#include "engine/object.h"
#include "engine/physics/physics_world.h"

namespace sd {

enum class ColliderShape { Box = 0, Sphere = 1, Capsule = 2, Mesh = 3 };

class Collider : public Component {
 public:
  ColliderShape shape = ColliderShape::Box;
  glm::vec3 size{1.0f};    // box edge lengths
  glm::vec3 center{0.0f};  // offset in the object's local frame
  float radius = 0.5f;     // sphere and capsule
  float height = 2.0f;     // capsule, caps included
  int direction = 1;       // capsule axis: 0 x, 1 y, 2 z
  bool isTrigger = false;
  // Surface: Bullet multiplies the frictions of two touching objects; restitution
  // (bounciness) likewise. For a body, its first collider's values count.
  float friction = 0.6f;
  float bounciness = 0.0f;
  // Mesh shape: an asset by name, or triangles given in code (these win).
  std::shared_ptr<Mesh> mesh;
  // The scene's "mesh", loaded into `mesh` when the object first becomes active.
  MeshName sceneMesh;
  std::vector<glm::vec3> vertices;
  std::vector<uint32_t> indices;

  // Replaces the triangles of a mesh collider (three indices per triangle).
  void setTriangles(std::vector<glm::vec3> verts, std::vector<uint32_t> idx);

  // The rigid body this collider is part of, nullptr when static or not in the world.
  RigidBody* attachedRigidbody() const;
  // Whether it is in the physics world now.
  bool inWorld() const;
  // Bumped by setTriangles so the world rebuilds the shape.
  uint32_t meshVersion() const { return meshVersion_; }

  ~Collider() override;
  Collider() = default;
  Collider(const Collider&) = default;

  void onEnable() override;
  void onDisable() override;

 private:
  friend struct physics_detail::Impl;
  friend class PhysicsWorld;
  physics_detail::FreshPtr<physics_detail::ColliderRec> rec_;
  uint32_t meshVersion_ = 0;
};

}  // namespace sd
