#pragma once

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Loading/AsyncOperation.h"

#include <atomic>
#include <cstdint>

// The finishing half of an asset bundle load: the archive's check and the steps that produce the bundle.

class ArchiveStorageReader;
class AssetBundle;

// The half of a bundle load that does not care where the bytes came from: the result code with its
// message, the opening and CRC check of the finished archive, and the loading steps that mount it,
// open its serialized files, check them and produce the AssetBundle. The loading steps are the
// operation's main-thread completion: its owner queues it with the preload manager once the data
// is in place, and the loading thread only passes it on.
//
// Starts with two references (the creator's two handles); the last release deletes it and with it
// any data that no bundle took over. The result code and the bundle's id are published with
// release order for other threads to poll; the message is guarded by m_ErrorMutex.
class AssetBundleLoadFromAsyncOperation : public PreloadManagerOperation
{
public:
    enum Result : int32_t
    {
        kResultNone = 0,
        kResultCancelled = 1,
        kResultInvalidCRC = 2,
        kResultCacheFailed = 3,
        kResultNotAnAssetBundle = 4,
        kResultNoSerializedData = 5,
        kResultIncompatible = 6,
        kResultAlreadyLoaded = 7,
        kResultReadFailed = 8,
        kResultDecompressFailed = 9,
    };

    explicit AssetBundleLoadFromAsyncOperation(const core::string& displayName);

    // Only the first code sticks; without a message the table's text for the code is used.
    void SetResult(int32_t code, const char* message = nullptr);
    int32_t GetResult() const { return m_Result.load(std::memory_order_acquire); }
    core::string GetErrorMessage() const;
    // The table's text for a code, with the display name.
    static core::string GetResultText(int32_t code, const char* displayName);

    // 0 until the bundle is loaded.
    InstanceID GetAssetBundleInstanceID() const { return m_AssetBundleInstanceID.load(std::memory_order_acquire); }
    const core::string& GetDisplayName() const { return m_DisplayName; }
    void SetExpectedCRC(uint32_t crc) { m_ExpectedCRC = crc; }
    uint32_t GetExpectedCRC() const { return m_ExpectedCRC; }
    void DisableCompatibilityChecks() { m_CompatibilityChecks = false; }
    bool GetCompatibilityChecks() const { return m_CompatibilityChecks; }
    const core::string& GetPath() const { return m_Path; }
    bool IsCached() const { return m_IsCached; }
    bool HasArchive() const { return m_ArchiveStorage != nullptr; }

    // Nothing to do on the loading thread, and nothing to integrate.
    void RunOnLoadingThread() override {}
    // Runs the loading steps; a failure other than a cancel is logged here, once.
    void CompleteOnMainThread() override;

protected:
    ~AssetBundleLoadFromAsyncOperation() override;

    // Reads the archive's headers; true only when it can be read directly (no compressed streamed
    // block) and passes the CRC check.
    bool OpenArchive(const core::string& path, uint64_t offset);
    // The CRC-32 of the archive's uncompressed data against m_ExpectedCRC (0: nothing to check).
    bool CheckArchiveCRC();
    void ReportCRCMismatch(uint32_t computed);
    bool RunLoadingSteps();
    // Deletes data in m_Path that no bundle took over.
    void DeleteUnclaimedData();

    core::string m_Path;
    bool m_IsCached = false;
    ArchiveStorageReader* m_ArchiveStorage = nullptr;
    std::atomic<InstanceID> m_AssetBundleInstanceID{0};
    uint32_t m_ExpectedCRC = 0;
    std::atomic<int32_t> m_Result{kResultNone};
    core::string m_ErrorMessage;
    mutable Mutex m_ErrorMutex;
    core::string m_DisplayName;
    bool m_CompatibilityChecks = true;
};

// What unloads a bundle (with all its loaded objects) that fails its runtime-compatibility check
// after it was made: installed by the player's start-up, which owns the unloading of bundles.
using AssetBundleUnloadFunction = void (*)(AssetBundle& bundle, bool unloadAllLoadedObjects);
void SetAssetBundleUnloadFunction(AssetBundleUnloadFunction function);
