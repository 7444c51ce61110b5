// Reads the input as the stored data of a mesh renderer in the kind its first byte picks (native,
// byte-swapped, or converting through the renderer's own type tree), repairs it the way loading
// does and gives it a mesh of two sub-meshes. Afterwards the lists are no longer than the input
// could hold, the local box is finite whatever sub-set indices were stored, a node made from it
// holds and gives back its references, and what was read writes and reads back to the same bytes.
#include "Fuzz/FuzzStoredRead.h"
#include "Fuzz/FuzzTarget.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Player/RegisterAllClasses.h"

#include <cmath>
#include <cstdint>

namespace
{
// A stored object reference is a file id and a path id.
constexpr size_t kStoredReferenceSize = 12;

fuzz::StoredObjectReader<MeshRenderer>* s_Reader = nullptr;
Mesh* s_Mesh = nullptr;

bool IsFinite(const AABB& box)
{
    for (int axis = 0; axis < 3; ++axis)
        if (!std::isfinite(box.m_Center[axis]) || !std::isfinite(box.m_Extent[axis]))
            return false;
    return true;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    RegisterAllClasses();
    InitializeClassRegistry();
    MessageRegistry::Initialize();
    RunClassInitCallbacks();
    GetMessageHandler()->BuildTables();
    s_Reader = new fuzz::StoredObjectReader<MeshRenderer>();
    // Two sub-meshes far apart, so that every stored index is checked against a real count.
    s_Mesh = static_cast<Mesh*>(ProduceObject(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    const Vector3f positions[6] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {10, 0, 0}, {11, 0, 0}, {10, 1, 0}};
    s_Mesh->SetVertices(positions, 6);
    s_Mesh->SetSubMeshCount(2);
    const int32_t first[3] = {0, 1, 2};
    const int32_t second[3] = {3, 4, 5};
    fuzz::Require(s_Mesh->SetTrianglesFromScript(first, 3, 0) && s_Mesh->SetTrianglesFromScript(second, 3, 1));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MeshRenderer* renderer = s_Reader->Read(data, size);
    if (renderer == nullptr)
        return 0;
    fuzz::RequireFits(renderer->GetMaterials().size(), kStoredReferenceSize, size);
    fuzz::RequireFits(renderer->GetSubsetIndices().size(), 4, size);
    renderer->CheckConsistency();
    const size_t slots = renderer->GetMaterials().size();
    const size_t subsets = renderer->GetSubsetIndices().size();
    fuzz::Require(subsets == 0 || subsets == slots);
    renderer->InitializeAfterLoad(0xD);
    // A stored reference names whatever it names; only a mesh counts.
    (void)renderer->GetAdditionalVertexStreams();
    // The mesh arrives after the load, as the filter hands it over: the stored indices stay.
    renderer->SetSharedMesh(PPtr<Mesh>(s_Mesh->GetInstanceID()));
    fuzz::Require(renderer->GetSubsetIndices().size() == subsets);
    AABB local;
    renderer->GetLocalAABB(local);
    fuzz::Require(IsFinite(local));
    {
        RenderNodeQueue queue;
        const int32_t node = renderer->AddToRenderNodeQueue(queue, -1, -1, 0);
        if (node >= 0)
        {
            fuzz::Require(queue.nodes[node].staticBatchKey == (subsets == 0 ? 0 : s_Mesh->GetInstanceID()));
            // The node holds the mesh once more, and once again when the stored extra streams
            // name that same mesh.
            const int32_t held = renderer->GetAdditionalVertexStreams() == s_Mesh ? 3 : 2;
            fuzz::Require(s_Mesh->GetSharedData().GetRefCount() == held);
        }
    }
    fuzz::Require(s_Mesh->GetSharedData().GetRefCount() == 1);
    renderer->SetSharedMesh(PPtr<Mesh>(0));
    s_Reader->RequireRewritesSame();
    // A stored game object that did not list the renderer (the hidden one a batched renderer's
    // transform lives on, say) took it in; it lets go before the reader frees the renderer.
    if (GameObject* gameObject = renderer->GetGameObjectPtr())
    {
        const int index = gameObject->GetComponentIndex(renderer);
        if (index >= 0)
            gameObject->RemoveComponentAtIndex(index);
    }
    return 0;
}
