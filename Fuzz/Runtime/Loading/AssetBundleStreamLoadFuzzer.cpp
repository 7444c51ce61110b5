// Feeds the input to a bundle stream operation in pieces whose sizes the first two bytes choose,
// finishes it and, when that succeeds, runs its loading steps through the preload manager, in
// memory. Whatever the bytes, the operation may only refuse with a result code or load a bundle,
// which is then unloaded again; nothing may crash, hang or be left mounted.
#include "Fuzz/FuzzTarget.h"
#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Files/Archive/AssetBundleFileSystem.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Loading/AssetBundleLoadFromStreamAsyncOperation.h"
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Player/UnloadResourceFile.h"

#include <algorithm>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    fuzz::StartEngineClasses();
    FillManagerClassIds();
    CreatePersistentManager();
    CreateFileSystem();
    fuzz::Require(GetFileSystem().AcquireMemoryFileSystem() != nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t choice[2];
    if (!fuzz::TakeLeading(data, size, choice))
        return 0;
    uint32_t pieceState = uint32_t(choice[0]) << 8 | choice[1];

    auto* operation = new AssetBundleLoadFromStreamAsyncOperation(core::string("fuzz"));
    bool fed = true;
    for (size_t at = 0; fed && at < size;)
    {
        pieceState = pieceState * 1103515245u + 12345u;
        const size_t piece = std::min<size_t>(size - at, 1 + (pieceState >> 16) % ((pieceState & 1) != 0 ? 64 : 40000));
        fed = operation->FeedData(data + at, piece);
        at += piece;
    }
    if (fed && operation->Finish())
    {
        GetPreloadManager().QueueOperation(*operation);
        GetPreloadManager().WaitForAllOperations();
    }
    fuzz::Require(operation->GetAssetBundleInstanceID() == 0 || operation->GetResult() == 0);
    if (auto* bundle = dynamic_cast<AssetBundle*>(FindObjectInInstanceIDMap(operation->GetAssetBundleInstanceID())))
    {
        UnloadResourceFile(*bundle, true);
        DestroySingleObject(bundle);
    }
    operation->Release();
    operation->Release();
    fuzz::Require(!GetAssetBundleFileSystem().IsRegistered());
    return 0;
}
