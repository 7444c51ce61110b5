// Loads the input as the stored data of a mesh (the first byte picks the native or the byte-swapped
// read, as the mesh read target's inputs do) into the mesh of a skinned mesh
// renderer with two bones and a weight on every channel, then skins it on the CPU into the
// renderer's own output at each of 1, 2 and 4 bones per vertex. However the mesh's layout, skin
// and blend shapes are damaged, a record is made only for what fits, and skinning reads and writes
// nothing outside the mesh's arrays and the output, which holds the first stream exactly.
#include "Fuzz/FuzzTarget.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Transform/Transform.h"

#include <cstdint>

namespace
{
TypeTree s_Tree;
Mesh* s_Mesh = nullptr;
GameObject* s_Bones[2] = {};
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    fuzz::StartEngineClasses();
    s_Mesh = static_cast<Mesh*>(ProduceObject(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    fuzz::Require(s_Mesh != nullptr);
    for (GameObject*& bone : s_Bones)
        bone = &CreateGameObject("bone", "Transform", nullptr);
    s_Bones[1]->GetTransform().SetPosition(Vector3f(1, 2, 3));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t selector = 0;
    if (!fuzz::TakeLeading(data, size, selector))
        return 0;
    const dynamic_array<uint8_t> input = fuzz::CopyInput(data, size);
    s_Mesh->Clear(false);
    fuzz::ReadStored(*s_Mesh, input, selector & 1, s_Tree);
    GameObject& gameObject = CreateGameObject("skinned", "Transform", nullptr);
    auto* renderer = static_cast<SkinnedMeshRenderer*>(AddComponent(gameObject, SkinnedMeshRenderer::kClassID));
    fuzz::Require(renderer != nullptr);
    renderer->SetSharedMesh(s_Mesh);
    dynamic_array<PPtr<Transform>> bones;
    for (GameObject* bone : s_Bones)
        bones.push_back(PPtr<Transform>(bone->GetTransform().GetInstanceID()));
    renderer->SetBones(bones);
    for (int32_t c = 0; c < renderer->GetBlendShapeChannelCount(); ++c)
        renderer->SetBlendShapeWeight(uint32_t(c), float(c % 3) * 60.0f);
    for (int32_t quality : {1, 2, 4})
    {
        renderer->SetQuality(quality);
        SkinMeshInfo* info = renderer->PrepareSkin(kSkinKeepVertexBuffer | kSkinIntoCPUOutput);
        if (info == nullptr)
            continue;
        fuzz::Require(renderer->GetCPUSkinOutput().size() ==
                      size_t(info->vertexCount) * size_t(info->outputStride));
        SkinJob(info);
    }
    DestroyObjectHighLevel(&gameObject);
    return 0;
}
