// Reads the input as the stored data of a skinned mesh renderer in the kind its first byte picks
// (native, byte-swapped, or converting through the renderer's own type tree); what was read must
// write and read back to the same bytes. Whatever ids and counts it names, the renderer resolves
// its mesh to a mesh or nothing, reads every weight index in range or as 0, and prepares its skin
// without a mesh to nothing.
#include "Fuzz/FuzzStoredRead.h"
#include "Fuzz/FuzzTarget.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/SkinnedMeshRenderer.h"

#include <cstdint>

namespace
{
fuzz::StoredObjectReader<SkinnedMeshRenderer>* s_Reader = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    fuzz::StartEngineClasses();
    s_Reader = new fuzz::StoredObjectReader<SkinnedMeshRenderer>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SkinnedMeshRenderer* renderer = s_Reader->Read(data, size);
    if (renderer == nullptr)
        return 0;
    const Mesh* mesh = renderer->GetMesh();
    fuzz::Require(mesh == nullptr || IsDerivedFrom(*mesh, Mesh::kClassID));
    const size_t stored = renderer->GetBlendShapeWeights().size();
    for (uint32_t index : {0u, uint32_t(stored), uint32_t(stored) + 1, 0xFFFFFFFFu})
        fuzz::Require(renderer->GetBlendShapeWeight(index) == 0.0f || index < stored);
    renderer->SetBlendShapeWeight(0xFFFFFFFFu, 1.0f);
    fuzz::Require(renderer->GetBlendShapeWeights().size() == stored);
    if (renderer->GetCachedMesh() == nullptr)
        fuzz::Require(renderer->PrepareSkin(kSkinKeepVertexBuffer | kSkinIntoCPUOutput) == nullptr);
    s_Reader->RequireRewritesSame();
    return 0;
}
