#pragma once

#include "Platform/PhysicsKit/PhysicsKitTypes.h"

#include <cstdint>

namespace PhysicsKit
{

class Material;
class RigidActor;

// A sphere (radius), a capsule along the local x axis (radius and the half height of its
// cylinder) or a box (half extents).
struct Geometry
{
    GeometryType type = kGeometrySphere;
    float radius = 0.5f;
    float halfHeight = 0.0f;
    Vec3 halfExtents;

    static Geometry Sphere(float radius) { return {kGeometrySphere, radius, 0.0f, {}}; }
    static Geometry Capsule(float radius, float halfHeight) { return {kGeometryCapsule, radius, halfHeight, {}}; }
    static Geometry Box(Vec3 halfExtents) { return {kGeometryBox, 0.0f, 0.0f, halfExtents}; }
    // Finite positive sizes (a capsule's half height may be 0).
    bool isValid() const;
};

// One collision volume of an actor, at a local pose in the actor's frame. Created by its actor and
// released by detaching it. Main thread only, never while the scene simulates.
class Shape
{
public:
    GeometryType getGeometryType() const;
    const Geometry& getGeometry() const;
    // Invalid geometry of another type than the shape's, or with non-positive sizes, is refused.
    void setGeometry(const Geometry& geometry);
    Transform getLocalPose() const;
    void setLocalPose(const Transform& pose);
    FilterData getSimulationFilterData() const;
    void setSimulationFilterData(const FilterData& data);
    FilterData getQueryFilterData() const;
    void setQueryFilterData(const FilterData& data);
    // One material per shape; null selects the physics object's default material.
    void setMaterials(Material* const* materials, uint16_t count);
    uint16_t getNbMaterials() const;
    uint32_t getMaterials(Material** buffer, uint32_t bufferSize) const;
    uint32_t getFlags() const;
    void setFlag(ShapeFlag flag, bool value);
    void setFlags(uint32_t flags);
    float getContactOffset() const;
    void setContactOffset(float offset);
    float getRestOffset() const;
    void setRestOffset(float offset);
    RigidActor* getActor() const;
    // The order in which the physics object created its shapes; never reused, so it names the
    // shape even in a report of its removal.
    uint64_t getCreationIndex() const;

    void* userData = nullptr;

protected:
    Shape() = default;
    ~Shape() = default;
};

// The world box of a geometry at a pose, scaled about its centre by the inflation factor.
Bounds3 getGeometryWorldBounds(const Geometry& geometry, const Transform& pose, float inflation = 1.0f);

} // namespace PhysicsKit
