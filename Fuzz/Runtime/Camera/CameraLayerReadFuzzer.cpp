// Reads the input as the stored data of a camera's flare layer or GUI layer (bit 4 of the first
// byte picks which) in the kind the first byte picks (native, byte-swapped, or converting through
// the class's own type tree); what was read must write and read back to the same bytes.
#include "Fuzz/FuzzStoredRead.h"
#include "Fuzz/FuzzTarget.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Camera/GUILayer.h"

#include <cstdint>

namespace
{
fuzz::StoredObjectReader<FlareLayer>* s_FlareLayers = nullptr;
fuzz::StoredObjectReader<GUILayer>* s_GUILayers = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    fuzz::StartEngineClasses();
    s_FlareLayers = new fuzz::StoredObjectReader<FlareLayer>();
    s_GUILayers = new fuzz::StoredObjectReader<GUILayer>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    if ((data[0] & 0x10) != 0)
    {
        if (s_GUILayers->Read(data, size) != nullptr)
            s_GUILayers->RequireRewritesSame();
    }
    else if (s_FlareLayers->Read(data, size) != nullptr)
        s_FlareLayers->RequireRewritesSame();
    return 0;
}
