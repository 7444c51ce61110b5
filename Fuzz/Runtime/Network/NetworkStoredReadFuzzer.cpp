// Reads the input as the stored data of the network manager's settings (even first byte) or of a
// network view (odd); the second byte picks the read (native, byte-swapped, or converting through
// the current layout). The prefab map holds no more entries than the bytes could state, a view's
// id comes without a level prefix, and each writes and reads again to the same bytes.
#include "Fuzz/FuzzStoredRead.h"
#include "Runtime/Network/Multiplayer/NetworkManager.h"
#include "Runtime/Network/Multiplayer/NetworkView.h"

#include <cstdint>

namespace
{
fuzz::StoredObjectReader<NetworkManager>* s_Managers = nullptr;
fuzz::StoredObjectReader<NetworkView>* s_Views = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    fuzz::StartEngineClasses();
    s_Managers = new fuzz::StoredObjectReader<NetworkManager>();
    s_Views = new fuzz::StoredObjectReader<NetworkView>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t kind = 0;
    if (!fuzz::TakeLeading(data, size, kind))
        return 0;
    if ((kind & 1) == 0)
    {
        NetworkManager* manager = s_Managers->Read(data, size);
        if (manager == nullptr)
            return 0;
        // Every stored entry takes at least 28 bytes.
        fuzz::Require(manager->GetAssetToPrefab().size() <= size / 28 + 1);
        s_Managers->RequireRewritesSame();
        return 0;
    }
    NetworkView* view = s_Views->Read(data, size);
    if (view == nullptr)
        return 0;
    fuzz::Require(view->GetViewID().levelPrefix == 0);
    s_Views->RequireRewritesSame();
    return 0;
}
