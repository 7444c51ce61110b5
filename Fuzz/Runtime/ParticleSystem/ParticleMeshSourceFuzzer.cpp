// Reads the input as the stored data of a mesh and emits particles from it through a particle
// system's shape module. The first byte picks the read (bits 0-1: native, byte-swapped or the
// converting read through the current layout) and the emission (bits 2-3 the placement, bit 4 the
// mesh's colours, bit 5 one sub-mesh, bit 6 a normal offset); the rest is the mesh's data. However
// damaged the mesh, the triangle list names only its vertices, emission reads nothing past its
// arrays and leaves every particle where the store holds it.
#include "Fuzz/FuzzTarget.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

#include <cstdint>

namespace
{
TypeTree s_MeshTree;
Mesh* s_Mesh = nullptr;
ParticleSystem* s_System = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    fuzz::StartEngineClasses();
    s_Mesh = static_cast<Mesh*>(ProduceObject(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    s_System =
        static_cast<ParticleSystem*>(ProduceObject(ParticleSystem::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    fuzz::Require(s_Mesh != nullptr && s_System != nullptr);
    TypeTreeBuildTransfer build(s_MeshTree, kNoTransferOptions, s_Mesh, sizeof(Mesh));
    s_Mesh->TransferGenerateTypeTree(build);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t selector = 0;
    if (!fuzz::TakeLeading(data, size, selector))
        return 0;
    const dynamic_array<uint8_t> input = fuzz::CopyInput(data, size);
    s_Mesh->Clear(false);
    fuzz::ReadStored(*s_Mesh, input, (selector & 3) % 3, s_MeshTree);

    ShapeModule& shape = s_System->GetShapeModule();
    shape.type = ShapeModule::kMesh;
    shape.placementMode = (selector >> 2) & 3; // 3 is no placement mode: nothing is placed
    shape.m_UseMeshColors = (selector & 0x10) != 0;
    shape.m_UseMeshMaterialIndex = (selector & 0x20) != 0;
    shape.m_MeshMaterialIndex = 1;
    shape.m_MeshNormalOffset = (selector & 0x40) != 0 ? 0.5f : 0.0f;
    shape.randomDirection = (selector & 0x80) != 0;
    shape.m_Mesh.SetInstanceID(s_Mesh->GetInstanceID());
    shape.InitializeAfterLoad(*s_System, s_System->GetMainParameters());

    const uint32_t vertexCount = s_Mesh->GetVertexCount();
    float area = 0.0f;
    for (const ShapeMeshTriangle& triangle : shape.GetTriangles())
    {
        for (uint16_t index : triangle.indices)
            fuzz::Require(index < vertexCount);
        area += triangle.area;
    }
    (void)area;

    Matrix4x4f identity;
    identity.SetIdentity();
    shape.AcquireMeshData(identity);
    ParticleStore& store = s_System->GetStore();
    fuzz::Require(store.Resize(16));
    for (size_t i = 0; i < 16; ++i)
    {
        store.position[i] = Vector3f(0, 0, 0);
        store.velocity[i] = Vector3f(0, 0, 1);
        store.color[i] = ColorRGBA32(255, 255, 255, 255);
    }
    shape.Start(s_System->GetMainParameters(), s_System->GetPlayState(), store, identity, 0, true);
    fuzz::Require(store.GetParticleCount() == 16);
    shape.ReleaseMeshData();
    store.Resize(0);
    return 0;
}
