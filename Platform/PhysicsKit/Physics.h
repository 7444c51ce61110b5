#pragma once

#include "Platform/PhysicsKit/CollisionMesh.h"
#include "Platform/PhysicsKit/Cooking.h"
#include "Platform/PhysicsKit/Foundation.h"
#include "Platform/PhysicsKit/Material.h"
#include "Platform/PhysicsKit/RigidActor.h"
#include "Platform/PhysicsKit/Scene.h"

#include <cstdint>

// The physics kit's physics object: the factory of scenes, actors, materials and meshes.

namespace PhysicsKit
{

// The factory of scenes, actors and materials. One per foundation; main thread only.
class Physics
{
public:
    void release();
    const TolerancesScale& getTolerancesScale() const;
    Scene* createScene(const SceneDesc& desc);
    uint32_t getNbScenes() const;
    // Null once 65535 materials exist.
    Material* createMaterial(float staticFriction, float dynamicFriction, float restitution);
    uint32_t getNbMaterials() const;
    // Materials by index, the default material (the first created) first.
    uint32_t getMaterials(Material** buffer, uint32_t bufferSize, uint32_t startIndex = 0) const;
    RigidStatic* createRigidStatic(const Transform& pose);
    RigidDynamic* createRigidDynamic(const Transform& pose);
    // Meshes read back from cooked bytes; null (with an invalid-parameter report) for bytes of
    // another kind or version, counts the bytes do not hold, indices past the vertices or values
    // that are not finite.
    ConvexMesh* createConvexMesh(InputData& stream);
    TriangleMesh* createTriangleMesh(InputData& stream);
    // Null for an invalid description.
    HeightField* createHeightField(const HeightFieldDesc& desc);
    // Meshes and height fields alive, of every kind.
    uint32_t getNbCollisionMeshes() const;

protected:
    Physics() = default;
    ~Physics() = default;
};

// Null for another version or without the foundation.
Physics* CreatePhysics(uint32_t version, Foundation& foundation, const TolerancesScale& scale);

} // namespace PhysicsKit
