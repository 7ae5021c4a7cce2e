// A quick answer to "does this box touch that triangle mesh?" for trigger
// contacts, before Bullet's exact contact test (which runs GJK and EPA on every
// triangle near the box: a car's trigger boxes lying on a road mesh cost more
// than the rest of the step).
//
// The answer is one of three: touching (some triangle cuts into the box by more
// than `band`), apart (every triangle is further than `slop + band` from it), or
// unsure (anything in between, where only the exact test may decide). Distances
// come from separating-axis tests, which never overestimate the gap, so a sure
// answer is the one Bullet's test gives with `slop` as its touch distance.
#pragma once

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>

namespace sd {

enum class QuickOverlap { Touching, Apart, Unsure };

QuickOverlap boxMeshOverlap(const btBoxShape& box, const btTransform& boxPose,
                            const btBvhTriangleMeshShape& mesh, const btTransform& meshPose, float slop,
                            float band);

}  // namespace sd
