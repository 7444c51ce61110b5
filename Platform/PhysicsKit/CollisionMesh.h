#pragma once

#include "Platform/PhysicsKit/PhysicsKitTypes.h"

#include <cstdint>

// The kit's collision meshes: convex hulls, triangle meshes and height fields. The physics object
// makes them (meshes from cooked bytes, height fields from a description); each starts with one
// reference, its creator's, and every shape that uses one holds another, so a mesh released while
// a shape still uses it lives until that shape goes. Whatever is left when the physics object is
// released goes with it. Main thread only.
namespace PhysicsKit
{

// A scale along the axes of a rotated frame, applied to a mesh where a shape uses it.
struct MeshScale
{
    Vec3 scale{1.0f, 1.0f, 1.0f};
    Quat rotation;
};

// Triangle mesh flags, as cooked and as a shape's geometry carries them.
enum MeshFlag : uint16_t
{
    kMeshFlipNormals = 1,
    kMesh16BitIndices = 2,
};

class ConvexMesh
{
public:
    uint32_t getNbVertices() const;
    const Vec3* getVertices() const;
    // The hull's surface as triangles, three indices each, wound outwards.
    uint32_t getNbTriangles() const;
    const uint16_t* getTriangles() const;
    // Mass, centre of mass and the inertia tensor about it (row major), at density 1.
    void getMassInformation(float& mass, float (&inertia)[9], Vec3& centreOfMass) const;
    Bounds3 getLocalBounds() const;
    uint32_t getReferenceCount() const;
    void release();

protected:
    ConvexMesh() = default;
    ~ConvexMesh() = default;
};

class TriangleMesh
{
public:
    uint32_t getNbVertices() const;
    const Vec3* getVertices() const;
    uint32_t getNbTriangles() const;
    // Three 16-bit indices per triangle.
    const uint16_t* getTriangles() const;
    uint16_t getTriangleMeshFlags() const;
    // For each triangle, the index of the cooker's input triangle it came from.
    const uint32_t* getTrianglesRemap() const;
    Bounds3 getLocalBounds() const;
    uint32_t getReferenceCount() const;
    void release();

protected:
    TriangleMesh() = default;
    ~TriangleMesh() = default;
};

// One sample of a height field: its height and, as the kit stores it, two material bytes whose
// top bit of the first marks the cell's tessellation.
struct HeightFieldSample
{
    int16_t height = 0;
    uint8_t materialIndex0 = 0;
    uint8_t materialIndex1 = 0;
};

// Rows run along x, columns along z; samples row by row.
struct HeightFieldDesc
{
    uint32_t nbRows = 0;
    uint32_t nbColumns = 0;
    const HeightFieldSample* samples = nullptr;
    uint32_t sampleStride = sizeof(HeightFieldSample);
    float thickness = -1.0f;
    float convexEdgeThreshold = 0.0f;
    uint32_t flags = 0;
    // At least two rows and columns, samples present, a stride that holds a sample.
    bool isValid() const;
};

class HeightField
{
public:
    uint32_t getNbRows() const;
    uint32_t getNbColumns() const;
    float getHeight(uint32_t row, uint32_t column) const;
    uint32_t getReferenceCount() const;
    void release();

protected:
    HeightField() = default;
    ~HeightField() = default;
};

} // namespace PhysicsKit
