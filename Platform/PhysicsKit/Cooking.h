#pragma once

#include "Platform/PhysicsKit/CollisionMesh.h"
#include "Platform/PhysicsKit/Foundation.h"

#include <cstdint>

// The cooker: turns points and triangles into the kit's cooked mesh bytes, which the physics
// object's mesh factory reads back (Physics::createConvexMesh, Physics::createTriangleMesh).
//
//   PhysicsKit::Cooking* cooking = PhysicsKit::CreateCooking(PhysicsKit::kVersion, *foundation, {});
//   PhysicsKit::ConvexMeshDesc desc;
//   desc.points = {positions, 12, count};
//   desc.flags = PhysicsKit::kConvexComputeConvex;
//   if (cooking->cookConvexMesh(desc, stream)) mesh = physics->createConvexMesh(stream);
//
// Cooked bytes are the kit's own format (a header with its kind, version and sizes, then the
// arrays); the factory answers null for bytes of another kind, version or size.
namespace PhysicsKit
{

// Where cooked bytes go; write answers the bytes taken.
class OutputStream
{
public:
    virtual uint32_t write(const void* source, uint32_t count) = 0;

protected:
    ~OutputStream() = default;
};

// Where bytes come from; read answers the bytes copied, fewer at the end.
class InputStream
{
public:
    virtual uint32_t read(void* destination, uint32_t count) = 0;

protected:
    ~InputStream() = default;
};

// An input that knows how many bytes it holds, so that a reader checks every count against them
// before it trusts it.
class InputData : public InputStream
{
public:
    virtual uint32_t getLength() const = 0;
    virtual uint32_t tell() const = 0;

protected:
    ~InputData() = default;
};

// Strided elements.
struct BoundedData
{
    const void* data = nullptr;
    uint32_t stride = 0;
    uint32_t count = 0;
};

enum ConvexFlag : uint16_t
{
    kConvex16BitIndices = 1,
    // The points are any cloud; the cooker computes their hull. Without it they must be a hull.
    kConvexComputeConvex = 4,
};

struct ConvexMeshDesc
{
    BoundedData points;
    BoundedData polygons;
    BoundedData indices;
    uint16_t flags = 0;
    // At most this many hull vertices (4 ... 256); a larger hull is reduced to fit.
    uint16_t vertexLimit = 256;
};

struct TriangleMeshDesc
{
    BoundedData points;
    // Three indices per triangle: 16-bit when the flags say so, else 32-bit.
    BoundedData triangles;
    BoundedData materialIndices;
    uint16_t flags = 0;
    float convexEdgeThreshold = 0.001f;
};

// How the cooker builds; the first field is the one a caller may swap for a cooking pass.
struct CookingParams
{
    // 1: the triangle mesh's bounding-volume tree stores quantised boxes (compact); 0: full floats.
    int32_t midphaseQuantization = 1;
    // Triangles with two equal corners are dropped.
    bool removeDegenerateTriangles = true;
};

// One per foundation; cooking is not thread-safe across one cooker. Points must be finite and
// within +-1e7: other points take no part in a hull, and triangles that use one are dropped.
class Cooking
{
public:
    bool cookConvexMesh(const ConvexMeshDesc& desc, OutputStream& stream) const;
    bool cookTriangleMesh(const TriangleMeshDesc& desc, OutputStream& stream) const;
    const CookingParams& getParams() const;
    void setParams(const CookingParams& params);
    void release();

protected:
    Cooking() = default;
    ~Cooking() = default;
};

// Null for another version.
Cooking* CreateCooking(uint32_t version, Foundation& foundation, const CookingParams& params);

} // namespace PhysicsKit
