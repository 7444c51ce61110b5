// Reads the input as the stored data of a renderer (a least concrete subclass) in the kind its
// first byte picks (native, byte-swapped, or converting through the renderer's own type tree), then
// repairs it the way loading does. Afterwards the sub-set list is empty or as long as the slot list,
// every slot answers its sub-set, the light-probe mode is 0 or 1, the lists are no longer than the
// input could hold, and what was read writes and reads back to the same bytes.
#include "Fuzz/FuzzStoredRead.h"
#include "Fuzz/FuzzTarget.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Player/RegisterAllClasses.h"

#include <cstdint>

namespace
{
class FuzzDrawable : public Renderer
{
    MIREL_DECLARE_OBJECT_CLASS(FuzzDrawable, Renderer, 326)

public:
    explicit FuzzDrawable(MemoryLabel label) : Renderer(label, kRendererMesh) {}
    void Render(int32_t, const ShaderChannelBindings&) override {}
};
} // namespace

template <class TransferFunction>
void FuzzDrawable::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
MIREL_IMPLEMENT_OBJECT_TRANSFERS(FuzzDrawable)

namespace
{
// A stored object reference is a file id and a path id.
constexpr size_t kStoredReferenceSize = 12;

fuzz::StoredObjectReader<FuzzDrawable>* s_Reader = nullptr;

Object* ProduceDrawable(MemoryLabel label, ObjectCreationMode)
{
    return MIREL_NEW(FuzzDrawable, label, label);
}

void RegisterDrawable()
{
    AddClassRecord(FuzzDrawable::kClassID, Renderer::kClassID, "FuzzDrawable", int32_t(sizeof(FuzzDrawable)),
                   &ProduceDrawable, false);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    RegisterAllClasses();
    AddClassRegistration(FuzzDrawable::kClassID, &RegisterDrawable, nullptr, nullptr, nullptr);
    InitializeClassRegistry();
    MessageRegistry::Initialize();
    RunClassInitCallbacks();
    GetMessageHandler()->BuildTables();
    s_Reader = new fuzz::StoredObjectReader<FuzzDrawable>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzDrawable* drawable = s_Reader->Read(data, size);
    if (drawable == nullptr)
        return 0;
    fuzz::RequireFits(drawable->GetMaterials().size(), kStoredReferenceSize, size);
    fuzz::RequireFits(drawable->GetSubsetIndices().size(), 4, size);
    drawable->CheckConsistency();
    const size_t slots = drawable->GetMaterials().size();
    const size_t subsets = drawable->GetSubsetIndices().size();
    fuzz::Require(subsets == 0 || subsets == slots);
    for (int32_t i = 0; i < drawable->GetMaterialCount(); ++i)
        (void)drawable->GetSubsetIndex(i);
    fuzz::Require(drawable->GetLightProbeUsage() == 0 || drawable->GetLightProbeUsage() == 1);
    drawable->InitializeAfterLoad(0xD);
    AABB box;
    drawable->GetWorldAABB(box);
    s_Reader->RequireRewritesSame();
    return 0;
}
