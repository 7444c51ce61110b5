// Reads the input as a stored controller asset in the kind its first byte picks (native,
// byte-swapped, or converting through the asset's own type tree), then asks it what its animators
// ask: its constant, the texts of its names, its clip bindings built after load. A constant that
// passed its checks writes and reads back to the same bytes.
#include "Fuzz/FuzzStoredRead.h"
#include "Fuzz/FuzzTarget.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/ClipSetBindings.h"
#include "Runtime/Veltrin/ControllerConstant.h"

namespace
{
fuzz::StoredObjectReader<AnimatorController>* s_Reader = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    fuzz::StartEngineClasses();
    s_Reader = new fuzz::StoredObjectReader<AnimatorController>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    AnimatorController* controller = s_Reader->Read(data, size);
    if (controller == nullptr)
        return 0;
    controller->CheckConsistency();
    controller->InitializeAfterLoad(0);
    const veltrin::ControllerConstant* constant = controller->GetAsset();
    fuzz::Require(constant != nullptr || controller->GetAnimationSetBindings() == nullptr);
    for (const auto& [id, text] : controller->GetNameTable())
        fuzz::Require(controller->StringFromID(id) == text);
    // Only a constant read whole and accepted is handed out, and only that one is rewritten.
    if (constant != nullptr)
        s_Reader->RequireRewritesSame();
    return 0;
}
