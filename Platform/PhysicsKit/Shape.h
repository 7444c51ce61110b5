#pragma once

#include "Platform/PhysicsKit/CollisionMesh.h"
#include "Platform/PhysicsKit/PhysicsKitTypes.h"

#include <cstdint>

// The physics kit's shapes and their geometry: spheres, capsules, boxes, meshes and height fields.

namespace PhysicsKit
{

class Material;
class RigidActor;

// A sphere (radius), a capsule along the local x axis (radius and the half height of its
// cylinder), a box (half extents), a convex or triangle mesh under a mesh scale (a triangle mesh
// with its mesh flags), or a height field with its height, row and column scales.
struct Geometry
{
    GeometryType type = kGeometrySphere;
    float radius = 0.5f;
    float halfHeight = 0.0f;
    Vec3 halfExtents;
    ConvexMesh* convexMesh = nullptr;
    TriangleMesh* triangleMesh = nullptr;
    HeightField* heightField = nullptr;
    MeshScale meshScale;
    uint8_t meshFlags = 0;
    float heightScale = 1.0f;
    float rowScale = 1.0f;
    float columnScale = 1.0f;

    static Geometry Sphere(float radius) { return {kGeometrySphere, radius, 0.0f, {}}; }
    static Geometry Capsule(float radius, float halfHeight) { return {kGeometryCapsule, radius, halfHeight, {}}; }
    static Geometry Box(Vec3 halfExtents) { return {kGeometryBox, 0.0f, 0.0f, halfExtents}; }
    static Geometry Convex(ConvexMesh* mesh, const MeshScale& scale = {})
    {
        Geometry g;
        g.type = kGeometryConvexMesh;
        g.convexMesh = mesh;
        g.meshScale = scale;
        return g;
    }
    static Geometry Triangles(TriangleMesh* mesh, const MeshScale& scale = {}, uint8_t flags = 0)
    {
        Geometry g;
        g.type = kGeometryTriangleMesh;
        g.triangleMesh = mesh;
        g.meshScale = scale;
        g.meshFlags = flags;
        return g;
    }
    static Geometry Terrain(HeightField* field, float heightScale, float rowScale, float columnScale)
    {
        Geometry g;
        g.type = kGeometryHeightField;
        g.heightField = field;
        g.heightScale = heightScale;
        g.rowScale = rowScale;
        g.columnScale = columnScale;
        return g;
    }
    // Finite positive sizes (a capsule's half height may be 0); a mesh present with a finite,
    // non-zero scale (a triangle mesh's rotated scale must be uniform); a height field present
    // with finite non-zero scales.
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
