// Reads the input as cooked collision-mesh bytes stored with a mesh asset (first byte: bit 0 picks
// convex or triangle bytes) through the physics module, as mesh loading does. A mesh that comes
// back keeps its counts within the kit's limits and its indices within its vertices, and a shape
// made from it has a geometry the kit accepts and finite bounds.
#include "Fuzz/FuzzTarget.h"
#include "Platform/PhysicsKit/Physics.h"
#include "Platform/PhysicsKit/RigidActor.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Modules/IPhysics.h"
#include "Runtime/Modules/ModuleInterfaces.h"

#include <cmath>
#include <cstdint>

namespace
{
bool Finite(const PhysicsKit::Bounds3& b)
{
    return std::isfinite(b.minimum.x) && std::isfinite(b.minimum.y) && std::isfinite(b.minimum.z) &&
           std::isfinite(b.maximum.x) && std::isfinite(b.maximum.y) && std::isfinite(b.maximum.z);
}

void CheckIndices(const uint16_t* indices, uint32_t count, uint32_t vertices)
{
    for (uint32_t i = 0; i < count; ++i)
        fuzz::Require(indices[i] < vertices);
}

void CheckShape(const PhysicsKit::Geometry& geometry)
{
    fuzz::Require(geometry.isValid());
    PhysicsKit::RigidStatic* actor = GetPhysics()->createRigidStatic({});
    PhysicsKit::Shape* shape = actor->createShape(geometry, nullptr);
    fuzz::Require(shape != nullptr);
    fuzz::Require(Finite(actor->getWorldBounds(1.0f)));
    actor->release();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    fuzz::StartEngineClasses();
    fuzz::Require(GetPhysics() != nullptr && GetPhysicsModule() != nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t selector = 0;
    if (!fuzz::TakeLeading(data, size, selector))
        return 0;
    const dynamic_array<uint8_t> input = fuzz::CopyInput(data, size);
    IPhysics& physics = *GetPhysicsModule();
    const bool convex = (selector & 1) != 0;
    void* mesh = physics.CreateMeshFromCookedData(convex, input.data(), input.size());
    if (mesh == nullptr)
        return 0;
    if (convex)
    {
        auto* hull = static_cast<PhysicsKit::ConvexMesh*>(mesh);
        fuzz::Require(hull->getNbVertices() >= 1 && hull->getNbVertices() <= 256);
        CheckIndices(hull->getTriangles(), hull->getNbTriangles() * 3, hull->getNbVertices());
        float mass = 0.0f;
        float inertia[9];
        PhysicsKit::Vec3 centre;
        hull->getMassInformation(mass, inertia, centre);
        fuzz::Require(std::isfinite(mass) && Finite(hull->getLocalBounds()));
        CheckShape(PhysicsKit::Geometry::Convex(hull));
        physics.ReleaseConvexMesh(mesh);
    }
    else
    {
        auto* triangles = static_cast<PhysicsKit::TriangleMesh*>(mesh);
        fuzz::Require(triangles->getNbVertices() >= 1 && triangles->getNbVertices() <= 65536);
        fuzz::Require(triangles->getNbTriangles() >= 1);
        CheckIndices(triangles->getTriangles(), triangles->getNbTriangles() * 3, triangles->getNbVertices());
        fuzz::Require(Finite(triangles->getLocalBounds()));
        CheckShape(PhysicsKit::Geometry::Triangles(triangles));
        physics.ReleaseTriangleMesh(mesh);
    }
    fuzz::Require(GetPhysics()->getNbCollisionMeshes() == 0);
    return 0;
}
